// How a run begins in the real game scene: a countdown the player sees before the car moves,
// during which nothing spawns and nothing can hit the car, and a new player's first run shows the
// controls over it.
#include <gtest/gtest.h>

#include <memory>

#include "content/Scenes.h"
#include "content/game/GameScenes.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiTestDriver.h"
#include "game/run/EnemyController.h"
#include "game/run/GameManager.h"
#include "game/run/Obstacle.h"
#include "game/run/PlatformLink.h"
#include "game/run/PlayerController.h"
#include "game/run/ScoreManager.h"
#include "tests/game/GameTestSupport.h"

using namespace game;

namespace {

class RunStart : public gametest::StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        content::RegisterScenes();
        PlatformLink::ResetHooks();
        GameManager::isRestart = false;
        GameManager::SetGameCount(0);
        Load();
    }
    void TearDown() override {
        driver.reset();
        rt.reset();
        PlatformLink::ResetHooks();
        GameManager::isRestart = false;
        StoreFixture::TearDown();
    }
    void Load() {
        driver.reset();
        rt.reset();
        rt = std::make_unique<engine::Runtime>();
        rt->AddSystem(std::make_shared<engine::RenderSystem>(engine::CreateNullBackend()));
        ASSERT_TRUE(rt->LoadSceneNow(content::game::kMainScene));
        rt->RunFrames(2);
        driver = std::make_unique<engine::ui::UiTestDriver>();
    }
    GameManager& gm() { return *GameManager::Instance(); }
    PlayerController& car() { return *gm().PlayerObject()->GetComponent<PlayerController>(); }
    void Seconds(double s) { rt->RunFrames(static_cast<int>(s * 30 + 0.5)); }
    static int Spawned() {
        return static_cast<int>(engine::FindObjectsOfType<EnemyController>().size() +
                                engine::FindObjectsOfType<Obstacle>().size());
    }
    bool Visible(const char* path) const { return driver->IsVisible(path); }

    std::unique_ptr<engine::Runtime> rt;
    std::unique_ptr<engine::ui::UiTestDriver> driver;
};

}  // namespace

// A new player's first run, then a second run (PLAY AGAIN, which starts in the scene's first
// frame): each counts down with the car parked, nothing on the road and every heart kept; the
// controls show on the first run only.
TEST_F(RunStart, TheCarWaitsForTheCountdownAndTheFirstRunShowsTheControls) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 0) {
            ASSERT_TRUE(driver->Click("MainCanvas/Play"));
        } else {
            GameManager::isRestart = true;  // PLAY AGAIN reloads the scene, whose run starts at once
            Load();
        }
        rt->RunFrames(2);
        ASSERT_EQ(gm().State(), GameState::Playing);
        const engine::Vector3 p0 = car().transform().position();
        EXPECT_TRUE(Visible("MainCanvas/RunStart/Count"));
        EXPECT_EQ(driver->GetText("MainCanvas/RunStart/Count"), "3");
        EXPECT_EQ(Visible("MainCanvas/RunStart/Controls/Left"), run == 0);
        EXPECT_EQ(Visible("MainCanvas/RunStart/Controls/Right"), run == 0);
        Seconds(1.0);
        EXPECT_EQ(driver->GetText("MainCanvas/RunStart/Count"), "2");
        Seconds(1.2);
        // Still the countdown: parked, nothing spawned, nothing scored, no heart lost.
        EXPECT_EQ(car().transform().position(), p0);
        EXPECT_EQ(Spawned(), 0);
        EXPECT_EQ(ScoreManager::Instance()->Score(), 0);
        EXPECT_EQ(car().currentHealth, car().playerHealth());
        Seconds(1.0);
        EXPECT_GT((car().transform().position() - p0).magnitude(), 5.0f);  // driving
        EXPECT_FALSE(Visible("MainCanvas/RunStart/Controls/Left"));
        Seconds(3);
        EXPECT_FALSE(Visible("MainCanvas/RunStart/Count"));
        EXPECT_GT(Spawned(), 0);
        car().TakeDamage(car().currentHealth);
        Seconds(3);
    }
}
