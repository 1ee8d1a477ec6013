#pragma once
// The run's one seam to the outside: what it reads from the player and the clock passes through
// here, so that a platform match can be recorded and a recording played back (the server's check
// of a match score). Off (an offline run) it only reads the live input.
//
// A recording or a playback is asked for before the game scene is built; the scene's builder
// calls SceneStarting first thing, which seeds the generator and starts it. Each thread has its
// own tape, like its own runtime.
#include <cstdint>
#include <memory>
#include <string>

#include "game/run/Replay.h"

namespace engine {
struct TimeState;
}

namespace game {

class RunTape {
  public:
    // The next build of the game scene is a platform match seeded with `seed`: record its run.
    // `secret` is the match's, from the server's entry reply (it goes into the replay).
    static void RecordNextRun(int seed, std::string secret = {});
    // The next build of the game scene plays `replay` back (seeded from it, steering from it).
    static void PlayNextRun(std::shared_ptr<const Replay> replay);
    // Ends a recording or a playback (its frame hook leaves the current runtime).
    static void Stop();
    // First thing of the game scene's build.
    static void SceneStarting();

    static bool Recording();
    static bool Playing();

    // The steering as the run reads it, once per physics step while the car is driven: -1 while
    // the left half of the screen is held, +1 the right half, 0 nothing.
    static int Steering();
    // The player took the revival offer.
    static void RevivalTaken();

    // The match is over with `score`: the recording is finished and kept for TakeFinished.
    static void FinishRecording(int64_t score);
    // The encoded replay of the last finished recording (empty if none), once.
    static std::string TakeFinished();

    // Playback: the first departure from the recording seen so far (empty while none).
    static const std::string& PlaybackFault();
    // Playback: steering reads taken so far.
    static int64_t SteeringReads();

    // The digests kept at every checkpoint.
    static uint32_t ClockDigest(const engine::TimeState& time);
    // The state digest is keyed with the match's secret (the recording's or the playback's).
    static uint32_t StateDigest();
};

}  // namespace game
