#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "content/Scenes.h"
#include "content/game/Autoplay.h"
#include "content/game/GameTemplates.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/store/SettingsStore.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/ParticleSystem.h"
#include "game/run/CoinManager.h"
#include "game/run/GameManager.h"
#include "game/run/ScoreManager.h"
#include "game/shell/RevivalUIController.h"
#include "game/run/CarController.h"
#include "game/shell/Character.h"

using namespace content;

// Runs capped at 40 s: the same seed gives the same lines, another seed other lines, and the bot
// lasts the whole 40 s in most runs (a bot that only turns away from the nearest pursuer is
// wrecked within about 8 s).
TEST(Autoplay, SameSeedGivesTheSameLinesAndTheBotSurvives) {
    constexpr double cap = 40;
    std::ostringstream a, b, c;
    const auto first = RunAutoplay(7, 2, GameTuning{}, a, cap);
    RunAutoplay(7, 2, GameTuning{}, b, cap);
    const auto other = RunAutoplay(8, 1, GameTuning{}, c, cap);
    EXPECT_EQ(a.str(), b.str());
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(other.size(), 1u);
    int lasted = 0;
    for (const auto& r : {first[0], first[1], other[0]}) {
        EXPECT_GT(r.score, 0);
        EXPECT_GT(r.physicsSteps, 100);
        EXPECT_NEAR(r.seconds, r.physicsSteps * 0.02, 1.0);
        // A run ends at its wreck, or at the cap.
        EXPECT_EQ(r.finished, r.seconds < cap) << r.seconds;
        lasted += !r.finished;
    }
    EXPECT_GE(lasted, 2);
    EXPECT_NE(a.str().substr(0, a.str().find('\n')), c.str().substr(0, c.str().find('\n')));
    std::cout << a.str() << c.str();
}

namespace {

// Weaves: holds right, lets go, holds left, lets go, in steps of its own (a pattern that gets the
// car hit within seconds), and folds the car's position at every physics step into `track`.
class Weave : public engine::ComponentT<Weave> {
  public:
    uint64_t track = 1469598103934665603ull;
    int64_t steps = 0;

  protected:
    void FixedUpdate() override {
        auto* gm = ::game::GameManager::Instance();
        engine::GameObject* car = gm ? gm->PlayerObject() : nullptr;
        if (!car || gm->State() != ::game::GameState::Playing) return;
        const engine::Vector3 p = car->transform().position();
        const auto* b = reinterpret_cast<const unsigned char*>(&p);
        for (size_t i = 0; i < sizeof p; ++i) track = (track ^ b[i]) * 1099511628211ull;
        const int phase = static_cast<int>(steps++ % 120);
        const int side = phase < 25 ? 1 : phase < 60 ? 0 : phase < 85 ? -1 : 0;
        const float x = side < 0 ? 0.2f : 0.8f;
        engine::Input::SimulatePointer({x * static_cast<float>(engine::Screen::width()),
                                        static_cast<float>(engine::Screen::height()) * 0.3f},
                                       side != 0);
    }
};

struct Outcome {
    int score = 0, coins = 0;
    int64_t steps = 0, frames = 0;
    uint64_t track = 0;
    bool wrecked = false, revived = false;
    size_t effectsSeen = 0;  // particle systems that were on at some frame
};

// One weaving run of "Main" on the virtual clock, with or without its visuals and sound, to the
// game over or the cap. The balance covers one revival, taken a second into the offer; the run
// goes on from the wreck and ends at the next.
Outcome WeaveRun(bool visuals, int seed, double cap) {
    const auto dir = std::filesystem::temp_directory_path() / ("vanto-weave-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Prefs::Install(engine::SettingsStore::Open(dir / "settings.db"),
                           engine::ProtectedStore::Open(dir / "secure"));
    engine::Input::Reset();
    ::game::GameManager::isRestart = true;
    ::game::GameManager::SetGameCount(0);
    engine::Random::InitState(seed);
    Outcome out;
    {
        engine::RuntimeOptions options;
        options.simulationOnly = !visuals;
        engine::Runtime rt(options);
        rt.AddSystem(std::make_shared<engine::InputSystem>());
        if (visuals) {
            engine::AudioSystemOptions audio;
            audio.openDevice = false;
            rt.AddSystem(engine::AudioSystem::Create(audio));
        }
        EXPECT_TRUE(rt.LoadSceneNow("Main"));
        auto& weave = engine::GameObject::Create("Weave").AddComponent<Weave>();
        ::game::CoinManager::Instance()->AddCoins(25);
        std::set<const engine::ParticleSystem*> effects;
        while (engine::Time::timeAsDouble() < cap) {
            rt.Step();
            ++out.frames;
            for (auto* ps : engine::FindObjectsOfType<engine::ParticleSystem>())
                if (ps->isActiveAndEnabled()) effects.insert(ps);
            auto* gm = ::game::GameManager::Instance();
            if (gm && weave.steps > 0 && gm->State() != ::game::GameState::Playing) out.wrecked = true;
            auto* offer = ::game::RevivalUIController::Instance();
            if (!out.revived && offer && offer->remaining() > 0 && offer->remaining() < offer->countdownSeconds - 1) {
                offer->Continue();
                out.revived = true;
            }
            if (gm && gm->State() == ::game::GameState::GameOver) break;
        }
        out.score = ::game::ScoreManager::Instance()->Score();
        out.coins = ::game::CoinManager::Instance()->Coins();
        out.steps = weave.steps;
        out.track = weave.track;
        out.effectsSeen = effects.size();
    }
    engine::Input::Reset();
    ::game::GameManager::isRestart = false;
    engine::Prefs::Reset();
    std::filesystem::remove_all(dir);
    return out;
}

}  // namespace

// A run gives the same result whether its visuals and sound run (as in the game, which records
// the run) or not (as when the run is checked): score, coins, frames and the car's track, step by
// step. The weaving car is hit and wrecked, so the camera shakes, the wreck tumbles, sparks fly
// and the revival offer comes and goes; the bot's run reads the scene as it plays.
TEST(Autoplay, VisualsDoNotChangeTheRun) {
    GameTuning crowded;
    std::string error;
    ASSERT_TRUE(ApplyTuningOverride(crowded, "increasingDiffValue=1.5", error));
    ASSERT_TRUE(ApplyTuningOverride(crowded, "maxEnemySpawn=12", error));
    RegisterScenes();
    const GameTuning saved = Tuning();
    for (int seed : {5, 6}) {
        SCOPED_TRACE(seed);
        Tuning() = seed == 5 ? GameTuning{} : crowded;
        const Outcome with = WeaveRun(true, seed, 90);
        const Outcome without = WeaveRun(false, seed, 90);
        EXPECT_TRUE(with.wrecked);
        EXPECT_TRUE(with.revived);
        EXPECT_EQ(with.score, without.score);
        EXPECT_EQ(with.coins, without.coins);
        EXPECT_EQ(with.steps, without.steps);
        EXPECT_EQ(with.frames, without.frames);
        EXPECT_EQ(with.track, without.track);
        EXPECT_GT(with.effectsSeen, 0u);  // the visuals did run in the one, and not in the other
        EXPECT_EQ(without.effectsSeen, 0u);
        std::cout << "weave " << seed << ": score " << with.score << " steps " << with.steps << " frames "
                  << with.frames << " effects " << with.effectsSeen << "\n";
    }
    Tuning() = saved;

    std::ostringstream withLines, withoutLines;
    const auto bot = RunAutoplay(11, 1, GameTuning{}, withLines, 40, true);
    const auto botWithout = RunAutoplay(11, 1, GameTuning{}, withoutLines, 40, false);
    ASSERT_EQ(bot.size(), 1u);
    ASSERT_EQ(botWithout.size(), 1u);
    EXPECT_EQ(withLines.str(), withoutLines.str());
    EXPECT_EQ(bot[0].track, botWithout[0].track);
}

TEST(GameContent, ScenesAreRegisteredAndCarsHaveFourWheelsAndPrices) {
    RegisterScenes();
    EXPECT_TRUE(engine::SceneManager::IsRegistered("Menu"));
    EXPECT_TRUE(engine::SceneManager::IsRegistered("Main"));
    const auto& t = content::game::Templates();
    ASSERT_GE(t.characters.size(), 8u);
    int free = 0;
    for (const auto& car : t.characters) {
        auto* ch = car->root().GetComponent<::game::Character>();
        ASSERT_NE(ch, nullptr);
        free += ch->isFree;
        const engine::Transform& holder = car->root().transform().GetChild(0);
        int wheels = 0;
        for (int i = 0; i < holder.childCount(); ++i)
            wheels += holder.GetChild(i).gameObject().name.find("wheel") != std::string::npos;
        EXPECT_EQ(wheels, 4) << ch->characterName;
    }
    EXPECT_GT(free, 0);
    EXPECT_LT(free, static_cast<int>(t.characters.size()));
    EXPECT_EQ(t.pursuers.size(), 3u);
    EXPECT_EQ(t.groundMaterials.size(), 4u);
    for (const auto& p : t.pursuers)
        EXPECT_NE(p->root().transform().Find(::game::CarController::CAR_MODEL_NAME), nullptr);
}

TEST(GameContent, TuningOverridesAreCheckedByNameAndKind) {
    GameTuning t;
    std::string error;
    EXPECT_TRUE(ApplyTuningOverride(t, "maxEnemySpawn=200", error));
    EXPECT_EQ(t.maxEnemySpawn, 200);
    EXPECT_TRUE(ApplyTuningOverride(t, "spawnDelayTime=0.5", error));
    EXPECT_FLOAT_EQ(t.spawnDelayTime, 0.5f);
    EXPECT_FALSE(ApplyTuningOverride(t, "maxEnemySpawn=lots", error));
    EXPECT_NE(error.find("maxEnemySpawn"), std::string::npos);
    EXPECT_FALSE(ApplyTuningOverride(t, "warpSpeed=9", error));
    EXPECT_FALSE(ApplyTuningOverride(t, "maxEnemySpawn", error));
    EXPECT_EQ(t.maxEnemySpawn, 200);
}

TEST(GameContent, ObstacleLeavingTheBoundaryIsRemovedAndCarsDoNotMeetIt) {
    RegisterScenes();
    const auto dir =
        std::filesystem::temp_directory_path() / ("vanto-game-boundary-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    engine::Prefs::Install(engine::SettingsStore::Open(dir / "settings.db"),
                           engine::ProtectedStore::Open(dir / "secure"));
    {
        engine::Runtime rt;
        ASSERT_TRUE(rt.LoadSceneNow("Main"));
        rt.RunFrames(3);
        const auto& t = content::game::Templates();
        engine::Ref<engine::GameObject> crate(engine::Instantiate(*t.obstacles[0], {30, 100, 30}, {}));
        rt.RunFrames(150);  // landed: its collider is on (it is off while the crate falls)
        ASSERT_TRUE(crate);
        EXPECT_TRUE(crate->GetComponent<engine::Collider>()->enabled());
        engine::GameObject* zone = engine::FindGameObject("Zone");
        ASSERT_NE(zone, nullptr);
        zone->transform().SetPosition({2000, 2, 2000});  // the boundary moves on without it
        rt.RunFrames(3);
        EXPECT_FALSE(crate);
        engine::GameObject* boundary = engine::FindGameObject("Boundary");
        ASSERT_NE(boundary, nullptr);
        EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(boundary->layer(), 0));
    }
    engine::Prefs::Reset();
    std::filesystem::remove_all(dir);
}
