#pragma once
// Headless autoplay: plays offline runs of "Main" with a simple bot driver on the virtual clock
// and reports each run. The same seed and tuning give the same lines on every run of a build.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "content/game/GameTuning.h"
#include "engine/core/GameObject.h"

namespace game {
class PlayerController;
}

namespace content {

struct AutoplayRun {
    int score = 0;
    int coins = 0;             // coins gained during the run
    double seconds = 0;        // simulated seconds from the scene load to the wreck (or the time cap)
    int64_t physicsSteps = 0;  // physics steps up to the wreck
    bool finished = false;     // ended by a wreck (not by the time cap)
    uint64_t track = 0;        // digest of the car's position at every physics step of the run
};

// Plays `runs` runs, each in a fresh headless runtime seeded with seed + 1000003 x run index, with
// its own scratch settings store (nothing of the player's own is read or written), and prints one
// line per run to `out`:  run 1: score 123 coins 2 seconds 41.20 steps 2060
// A run lasts until the car is wrecked, at most maxSeconds of simulated time. The runtime only
// simulates (no trails, particles, shake, look-only objects or sound) unless `withVisuals`; the
// lines are the same either way.
//
// With `replay` given, the first run is played as a platform match (no revival offer; it ends when
// the match is over) and recorded: `replay` receives the encoded recording of it. The bot plays
// that run for `recordSeconds` of game time, then lets go until the car is wrecked; `secret` is
// the match's (from the server's entry).
std::vector<AutoplayRun> RunAutoplay(int seed, int runs, const GameTuning& tuning, std::ostream& out,
                                     double maxSeconds = 300, bool withVisuals = false,
                                     std::string* replay = nullptr, double recordSeconds = 180,
                                     const std::string& secret = {});

// A bot's platform match recorded the way a client of our own could record one: every knob of the
// recording (the clock's settings and frames, the screen, the car) is the caller's, so that tests
// and benches write the replays a cheating player could write, with the game's own recorder.
struct MatchRecording {
    int seed = 0;
    std::string secret;            // the match's secret (the entry's), written into the replay
    double botSeconds = 20;        // game time the bot steers; then it lets go until the wreck
    uint32_t botSeed = 0;          // the bot's own generator (its ties); 0: from the seed
    double maxSeconds = 600;       // game time at most (the run is then cut off: no replay)
    float fixedStep = 0.02f;       // the physics step the run is made with
    float maximumFrame = 1.0f / 3.0f;
    double startTime = 0;          // the runtime's clock (time, fixed time) when the scene is built
    int screenWidth = 540, screenHeight = 960;
    int car = 0;
    // Frame i's clock seconds and time scale (default: 60 frames per second at scale 1).
    std::function<double(int64_t)> frameSeconds;
    std::function<float(int64_t)> timeScale;
};

// The encoded replay of that match ("" when it did not end within maxSeconds).
std::string RecordMatch(const MatchRecording& how);

namespace game {

// The bot. Every few physics steps it looks at the pursuers and the landed or landing obstacles
// around the car and plays control plans (hold left, hold right or release, then switch once)
// about two thirds of a second forward with the pursuers' own homing rule: first the plan in hand
// and the steady ones, and when none of them is free of risk a few dozen more. It keeps the plan
// whose outcome is best: no straight or steep hit and no obstacle, a glancing hit or two pursuers
// crashing into each other where one can be had, and room around the car at the end. It only
// holds or releases the left or right half of the screen, reads the scene and never holds one turn
// long enough for a grenade. Its choices are deterministic: ties between plans are broken by its
// own generator (from `seed`), and it reads no clock.
class AutoplayBot : public engine::ComponentT<AutoplayBot> {
  public:
    uint32_t seed = 1;
    int64_t physicsSteps = 0;
    uint64_t track = 1469598103934665603ull;  // FNV-1a over the car's position, step by step
    // From this game time on (seconds, when not negative) the bot lets go and steers no more, so
    // that a recorded run of a set length ends with a wreck.
    double retireAt = -1;

    // A plan: hold `first` (-1 left, 0 release, +1 right) for `firstSteps` steps, then `then`.
    struct Plan {
        int8_t first = 0, then = 0;
        int16_t firstSteps = 0;
        int Control(int step) const { return step < firstSteps ? first : then; }
    };

  protected:
    void FixedUpdate() override;
    void Update() override;

  private:
    struct Pursuer {
        float x, z, fx, fz, speed, turn;
        float speedStep, turnStep, maxSpeed, maxTurn, flank, follow2;
    };
    struct Block {
        float x, z, hx, hz;
        int landsIn;  // physics steps until it can hurt (0: landed)
    };

    uint32_t Next();
    void Scan(const engine::Vector3& carPos);
    void Replan(const engine::GameObject& car, const ::game::PlayerController& pc, int applied);
    float Score(const Plan& plan, int applied, float carX, float carZ, float carFx, float carFz, float turnC,
                float turnS, float carStep, bool* risky) const;
    void Press(int side);

    std::vector<engine::Ref<engine::GameObject>> pursuerObjects_, obstacleObjects_;
    std::vector<Pursuer> pursuers_;
    std::vector<Block> blocks_;
    Plan plan_;
    int planStep_ = 0;
    int replanIn_ = 0;
    int scanIn_ = 0;
    int steadyIn_ = 0;
    int side_ = 0;  // the control held now
};

}  // namespace game
}  // namespace content
