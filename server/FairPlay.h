#pragma once
// Fair play: a match score is checked by playing its recorded run again. The server does not know
// the game: the program that runs it hands it a ReplayVerifier at start-up (ServerOptions), and the
// server runs it on a small pool of its own threads so that checks neither hold the database nor
// take every request thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace server {

// What one check may spend at most; a replay beyond them is refused, not played on.
struct ReplayLimits {
    std::int64_t maxFrames = 400000;
    double maxRunSeconds = 900;   // the longest run of game time; the check's step budget follows
    double maxCpuSeconds = 10;
    double maxWallSeconds = 30;
};

struct ReplayRequest {
    std::string replay;                       // the recorded run's bytes
    std::optional<std::int32_t> seed;         // the match's seed; empty: the replay's own (practice)
    std::optional<std::string> secret;        // the match's secret, issued with its entry
    std::optional<std::int64_t> claimedScore; // the score the run must end with
    std::optional<double> secondsSinceEntry;  // wall time from the entry to the save
    double clockAllowanceSeconds = 10;        // what the replay's clock may claim beyond it
    double gameSeconds = -1;                  // the game time it claims (-1: not known, taken as short)
    ReplayLimits limits;
};

struct ReplayVerdict {
    bool verified = false;
    std::int64_t score = -1;  // simulated score (-1: not played to its end)
    std::int64_t frames = 0;
    double cpuSeconds = 0;
    std::string message;      // "verified", or why it was refused
    std::string runDigest;    // what the run is made of (two replays with one digest are one run)
};

// Runs on a pool thread, possibly on several at once: it keeps its state on its own thread.
using ReplayVerifier = std::function<ReplayVerdict(const ReplayRequest&)>;

// A fixed number of threads taking checks from a bounded queue. Verify blocks its caller until
// the check is done; a full queue refuses at once. Waiting checks are queued per player; a free
// thread takes the first waiting check of the player who spent the least CPU time on checks lately
// (halved every minute), the earliest of equals first: a player flooding the pool with costly
// replays waits behind everyone who did not. With two threads or more, one of them checks only runs
// of a match's length (the request's gameSeconds) of players who spent less than a second lately,
// so that an honest save does not wait for long checks to end. A full queue gives the place of the heaviest player's last waiting check to a
// player who spent less (that caller is told busy). A player may have at most maxQueuedPerPlayer
// waiting.
class ReplayVerifierPool {
  public:
    ReplayVerifierPool(ReplayVerifier verifier, int workers, int maxQueued, int maxQueuedPerPlayer = 2);
    ~ReplayVerifierPool();
    ReplayVerifierPool(const ReplayVerifierPool&) = delete;
    ReplayVerifierPool& operator=(const ReplayVerifierPool&) = delete;

    // Empty when the queue (or the player's share of it) is full.
    std::optional<ReplayVerdict> Verify(ReplayRequest request, const std::string& player = {});
    // Checks waiting for a thread.
    std::size_t Waiting();

  private:
    struct Job;
    void Work(bool light);
    // The light thread's checks: runs of at most this game time (a match's length and some) of
    // players who spent less than kLightCpuSeconds lately.
    static constexpr double kLightRunSeconds = 300, kLightCpuSeconds = 1.0;

    ReplayVerifier verifier_;
    std::size_t maxQueued_, maxPerPlayer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, std::deque<Job*>> waiting_;  // per player
    std::deque<std::string> turns_;                     // players with checks waiting, in turn
    std::size_t queued_ = 0;
    struct Spent {
        double cpu = 0;  // CPU seconds of the player's checks, halved every minute
        std::chrono::steady_clock::time_point at{};
    };
    std::map<std::string, Spent> spent_;
    double SpentNow(const std::string& player, std::chrono::steady_clock::time_point now);
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
