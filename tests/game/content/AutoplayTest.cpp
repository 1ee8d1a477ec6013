#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "content/Scenes.h"
#include "content/game/Autoplay.h"
#include "content/game/GameTemplates.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/store/SettingsStore.h"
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
