#pragma once
// Headless autoplay: plays offline runs of "Main" with a simple bot driver on the virtual clock
// and reports each run. The same seed and tuning give the same lines on every run of a build.
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "content/game/GameTuning.h"
#include "engine/core/GameObject.h"

namespace content {

struct AutoplayRun {
    int score = 0;
    int coins = 0;       // coins gained during the run
    double seconds = 0;  // simulated seconds from the scene load to the game over
    int64_t physicsSteps = 0;
    bool finished = false;  // ended by a game over (not by the time cap)
};

// Plays `runs` runs, each in a fresh headless runtime seeded with seed + run index, with its own
// scratch settings store (nothing of the player's own is read or written), and prints one line per
// run to `out`:  run 1: score 123 coins 2 seconds 41.20 steps 2060
// Runs are capped at maxSeconds of simulated time.
std::vector<AutoplayRun> RunAutoplay(int seed, int runs, const GameTuning& tuning, std::ostream& out,
                                     double maxSeconds = 900);

namespace game {

// The bot: holds a turn away from the nearest pursuer ahead, otherwise weaves at random (its own
// generator, so the game's sequence is not disturbed), never holding one turn long enough for a
// grenade.
class AutoplayBot : public engine::ComponentT<AutoplayBot> {
  public:
    uint32_t seed = 1;
    int64_t physicsSteps = 0;

  protected:
    void FixedUpdate() override { ++physicsSteps; }
    void Update() override;

  private:
    uint32_t Next();
    float held_ = 0;      // seconds the current turn has been held
    float decideIn_ = 0;  // seconds until the next decision
    int side_ = 0;        // -1 left, +1 right, 0 straight
};

}  // namespace game
}  // namespace content
