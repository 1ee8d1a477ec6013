#pragma once
// A recorded run: everything the run read from outside, so that the same build plays it again
// bit for bit (docs/fairplay.md describes the format and what it proves).
//
// Per frame: the clock's seconds (exact bits), the time scale the frame advanced with, the
// window's size when it changed and a revival taken in that frame. Per steering read (the car
// asks once per physics step while it is driven): which half of the screen was held. Every
// kCheckpointFrames frames a digest of the clock and one of the run's state, so that a replay that
// leaves the recorded run is told apart by where and how it leaves it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/DetMath.h"

namespace game {

// Names the simulation a replay belongs to; a replay of another version is refused, not
// mis-verified. It has three parts:
//   kRulesRevision: the game's and the engine's own code. Bump it with every change that can alter
//     a run's outcome for the same inputs (rules, tuning, templates, colliders, the physics
//     system, spawning, the order of the frame loop, floating-point settings).
//   kMathsRevision: the maths functions' revision (engine/math/DetMath.h), taken from there.
//   kPhysicsRevision: the Bullet source the build compiles, kPhysicsSource. The build checks that
//     it is the one cmake/BulletFromSource.cmake pins: a new Bullet needs a new revision here.
inline constexpr uint32_t kRulesRevision = 2;  // 2: the start's countdown
inline constexpr uint32_t kMathsRevision = engine::det::kRevision;
inline constexpr uint32_t kPhysicsRevision = 1;
inline constexpr const char* kPhysicsSource = "bullet 3.24+dfsg-2";
static_assert(kRulesRevision < 4000 && kMathsRevision < 1000 && kPhysicsRevision < 1000);
// rules * 10^6 + maths * 10^3 + physics (version 1 was the single number of the builds before).
inline constexpr uint32_t kSimulationVersion = kRulesRevision * 1000000 + kMathsRevision * 1000 + kPhysicsRevision;

inline constexpr int kCheckpointFrames = 64;
inline constexpr size_t kMaxSecretBytes = 64;

struct ReplayFrame {
    double seconds = 0;       // what the clock gave the frame
    float timeScale = 1.0f;   // the time scale it advanced with
    int screenWidth = 0, screenHeight = 0;
    bool revival = false;     // the player took the revival offer in this frame
};

struct ReplayCheckpoint {
    uint32_t clock = 0;  // digest of the runtime's clock after the frame
    uint32_t state = 0;  // digest of the run (score, car, generator) after the frame
};

// The runtime's clock when the run's scene was built.
struct ReplayClock {
    double time = 0, unscaledTime = 0, fixedTime = 0, realtime = 0, fixedAccumulator = 0;
    float fixedDeltaTime = 0.02f, maximumDeltaTime = 1.0f / 3.0f;
    int firstFrame = 0;  // the frame count of the run's first frame
    int targetFrameRate = -1;
};

struct Replay {
    uint32_t simulationVersion = kSimulationVersion;
    int32_t seed = 0;
    // The match's secret, issued by the server with the entry: the replay belongs to that match
    // only (it also goes into every checkpoint's state digest). At most kMaxSecretBytes.
    std::string secret;
    int64_t score = 0;  // the score the run ended with, as the recorder saw it
    int car = 0;        // the chosen car
    ReplayClock clock;
    std::vector<ReplayFrame> frames;
    std::vector<int8_t> steering;  // per read: -1 left half held, +1 right, 0 none
    std::vector<ReplayCheckpoint> checkpoints;  // after frames kCheckpointFrames, 2x, ... before the last
};

// What a decoder accepts at most; a replay beyond them is refused before any work.
struct ReplayLimits {
    int64_t maxFrames = 400000;            // about 1.8 hours at 60 frames per second
    int64_t maxSteeringReads = 2000000;
    double maxFrameSeconds = 3600;         // one frame (a paused or backgrounded app) at most
    float maxTimeScale = 100;
};

std::string EncodeReplay(const Replay& replay);

struct ReplayDecodeResult {
    std::optional<Replay> replay;
    std::string error;  // why it was refused (empty when decoded)
};

// Safe against any bytes: a malformed, truncated or over-limit input gives an error, never a
// crash or an allocation beyond the limits. The simulation version is reported, not checked.
ReplayDecodeResult DecodeReplay(std::string_view bytes, const ReplayLimits& limits = {});

// A digest of what the run is made of, whatever the file says beside it: the simulation version,
// the seed, the car, every frame's scaled step of game time (at most the largest frame time) with
// its screen and revival, and every steering read. Two replays with the same digest are one run
// (the secret, the claimed score, the checkpoints and the clock's ignored fields are left out).
// 32 hex digits.
std::string ReplayInputsDigest(const Replay& replay);

// Why a replay of simulation version `version` is refused by this build: both versions with their
// parts, and which part differs.
std::string SimulationVersionMismatch(uint32_t version);

// CRC-32 (the zlib polynomial), the replay's checksum.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

}  // namespace game
