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

struct ReplayCheckLimits {
    int64_t maxFrames = 400000;        // frames a replay may hold
    int64_t maxPhysicsSteps = 200000;  // physics steps its frames may make (about 67 minutes)
    double maxCpuSeconds = 10;         // CPU time of the calling thread for one replay
    double maxWallSeconds = 30;
};

struct ReplayCheck {
    std::optional<int32_t> seed;           // the match's seed (empty: the replay's own is taken)
    std::optional<int64_t> claimedScore;   // the score the save claims the run ended with
    ReplayCheckLimits limits;
};

struct ReplayVerdict {
    bool verified = false;
    int64_t score = -1;      // the simulated score (-1 when the run was not played to its end)
    int64_t frames = 0;      // frames played
    int64_t physicsSteps = 0;
    double cpuSeconds = 0;   // CPU time spent on it
    std::string message;     // why it was refused, or "verified"
};

ReplayVerdict VerifyReplay(std::string_view bytes, const ReplayCheck& check);

}  // namespace content
