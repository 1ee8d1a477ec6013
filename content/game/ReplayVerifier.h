#pragma once
// The server's check of a match score: plays a recorded run again headless (a fresh
// simulation-only runtime on the calling thread, the recorded clock and steering, a scratch
// settings store in memory) and tells
// whether it ends with the claimed score. Safe to run on several threads at once, also beside the
// game on the main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace content {

// The CPU time the calling thread has spent, in seconds; nothing where the target keeps none. A
// WebAssembly build reads the process's CPU time under node (its one thread runs the check) and
// has none in a browser.
std::optional<double> ThreadCpuSeconds();

struct ReplayCheckLimits {
    int64_t maxFrames = 400000;        // frames a replay may hold
    // The longest run of game time; the physics steps a replay may make follow from it (the
    // build's step), and so does most of what a check can cost.
    double maxRunSeconds = 900;
    double maxCpuSeconds = 10;         // CPU time of the calling thread for one replay
    double maxWallSeconds = 30;
    // The clock maxCpuSeconds reads. Without one (no value at the start of the check) the CPU limit
    // holds on the wall time the check took, which is never less, and the verdict says so.
    std::optional<double> (*cpuClock)() = ThreadCpuSeconds;
};

// The rules of a run are this build's, never the replay's: a replay made with other ones is
// refused before it is played, each rule with its own reason.
struct RunRulesOfThisBuild {
    static float PhysicsStep();        // the engine's fixed step
    static float LargestFrameTime();   // the engine's largest frame time
    // Time scales the game runs with: 1, and 0 while the platform's screens cover it.
    static bool TimeScaleUsed(float scale);
    static constexpr double kFastestFrameRate = 250;  // frames a second, over any 64 frames
    static constexpr double kLatestStartClock = 1e6;  // seconds of the app running (11 days)
    static constexpr int kSmallestScreenSide = 64, kLargestScreenSide = 16384;
    static constexpr double kNarrowestAspect = 0.25, kWidestAspect = 4;  // width / height
    static int Cars();
};

struct ReplayCheck {
    std::optional<int32_t> seed;           // the match's seed (empty: the replay's own is taken)
    std::optional<std::string> secret;     // the match's secret (empty: none is asked for)
    std::optional<int64_t> claimedScore;   // the score the save claims the run ended with
    // Wall time from the match's entry to its save: the replay's clock may claim at most this
    // plus clockAllowanceSeconds.
    std::optional<double> secondsSinceEntry;
    double clockAllowanceSeconds = 10;
    ReplayCheckLimits limits;
};

struct ReplayVerdict {
    bool verified = false;
    int64_t score = -1;      // the simulated score (-1 when the run was not played to its end)
    int64_t frames = 0;      // frames played
    int64_t physicsSteps = 0;
    double cpuSeconds = 0;   // CPU time spent on it (wall time where there is no CPU clock)
    std::string message;     // why it was refused, or "verified"
    std::string runDigest;   // ReplayInputsDigest of the decoded replay ("" when not decoded)
};

ReplayVerdict VerifyReplay(std::string_view bytes, const ReplayCheck& check);

}  // namespace content
