/*
 * Plays the real main scene through a wreck and checks what comes after: the paid offer to
 * continue, the game over, and the share preview of the captured picture. The fixture builds a
 * fresh runtime and scene, clicks through the interface by path with the test driver, and reads
 * the results from the game's own managers. Time passes only when a test runs frames, so each wait
 * is a frame count, not a real delay. Static game state and platform hooks outlive a scene, so
 * they are reset around each one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "content/Scenes.h"
#include "content/game/GameScenes.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiTestDriver.h"
#include "game/run/CoinManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLink.h"
#include "game/run/PlayerController.h"
#include "game/run/ScoreManager.h"
#include "game/shell/RevivalUIController.h"
#include "game/shell/ScreenshotSharer.h"
#include "game/shell/ShareUIController.h"
#include "game/shell/UIManager.h"
#include "tests/game/GameTestSupport.h"

using namespace game;

namespace {

// The real game scene "Main" with its screens, on the null renderer.
class MainScene : public gametest::StoreFixture {
  protected:
    // The hooks, restart flag and game count are cleared before the scene loads, because a restart
    // flag left set would start a run at once instead of showing Play. Two frames run before the
    // UI manager is looked up.
    void SetUp() override {
        StoreFixture::SetUp();
        content::RegisterScenes();
        PlatformLink::ResetHooks();
        GameManager::isRestart = false;
        GameManager::SetGameCount(0);
        rt = std::make_unique<engine::Runtime>();
        rt->AddSystem(std::make_shared<engine::RenderSystem>(engine::CreateNullBackend()));
        ASSERT_TRUE(rt->LoadSceneNow(content::game::kMainScene));
        rt->RunFrames(2);
        ui = engine::FindObjectOfType<UIManager>();
        ASSERT_NE(ui, nullptr);
        driver = std::make_unique<engine::ui::UiTestDriver>();
    }
    // The driver and runtime go before the base fixture is torn down. A test may also call this
    // itself, followed by SetUp, to get a new scene midway.
    void TearDown() override {
        driver.reset();
        rt.reset();
        PlatformLink::ResetHooks();
        StoreFixture::TearDown();
    }
    GameManager& gm() { return *GameManager::Instance(); }
    PlayerController& car() { return *gm().PlayerObject()->GetComponent<PlayerController>(); }
    // Counts 30 frames to the second, and the added half rounds to the nearest frame: 1.9 s gives
    // 57 frames and 2.1 s gives 63.
    void Seconds(double s) { rt->RunFrames(static_cast<int>(s * 30 + 0.5)); }
    // Adds the difference, which is negative when the purse holds more than n, so the balance ends
    // at n whatever it was before.
    void SetCoins(int n) { CoinManager::Instance()->AddCoins(n - CoinManager::Instance()->Coins()); }
    // A failed ASSERT here leaves only this helper, and the calling test carries on. Damage equal
    // to the current health wrecks the car in one hit.
    void StartAndWreck() {
        ASSERT_TRUE(driver->Click("MainCanvas/Play"));
        rt->RunFrames(2);
        ASSERT_EQ(gm().State(), GameState::Playing);
        Seconds(1 + gm().startCountdown);  // a second's drive after the start's countdown
        car().TakeDamage(car().currentHealth);
    }
    bool Visible(const char* path) const { return driver->IsVisible(path); }

    std::unique_ptr<engine::Runtime> rt;
    std::unique_ptr<engine::ui::UiTestDriver> driver;
    // Not owned: it points into the loaded scene, so it is stale after TearDown until SetUp finds
    // the new one.
    UIManager* ui = nullptr;
};

}  // namespace

TEST_F(MainScene, ContinueForCoinsRestoresTheCarAndTheRunGoesOn) {
    SetCoins(50);
    StartAndWreck();
    EXPECT_EQ(gm().State(), GameState::PreGameOver);
    EXPECT_EQ(GameManager::GameCount(), 0);
    // The offer is held back after the wreck: still absent at 57 frames, showing at 63.
    Seconds(1.9);
    EXPECT_FALSE(Visible("MainCanvas/Revival"));
    Seconds(0.2);
    ASSERT_TRUE(Visible("MainCanvas/Revival/Card/Continue"));
    EXPECT_EQ(driver->GetText("MainCanvas/Revival/Card/Ring/Disc/Count"), "5");
    EXPECT_EQ(driver->GetText("MainCanvas/Revival/Card/Continue/Price"), "20");
    // About 3.6 s after the wreck, some 3.4 s of the five remain, which the ring shows rounded up
    // as 4.
    Seconds(1.5);
    EXPECT_EQ(driver->GetText("MainCanvas/Revival/Card/Ring/Disc/Count"), "4");

    const int score = ScoreManager::Instance()->Score();
    ASSERT_TRUE(driver->Click("MainCanvas/Revival/Card/Continue"));
    EXPECT_EQ(CoinManager::Instance()->Coins(), 30);
    // The panel closes within the click, while the return to Playing is checked a frame later.
    EXPECT_FALSE(ui->revivalUI->activeSelf());
    rt->RunFrames(1);
    EXPECT_EQ(gm().State(), GameState::Playing);
    EXPECT_EQ(gm().currentRevivalAmount, 0);
    EXPECT_EQ(car().currentHealth, car().playerHealth());
    EXPECT_TRUE(car().carCollider->enabled());
    EXPECT_TRUE(ui->hearts[0]->activeSelf() && ui->hearts[1]->activeSelf());
    const engine::Vector3 p0 = car().transform().position();
    Seconds(2);
    EXPECT_GT((car().transform().position() - p0).magnitude(), 20.0f);  // driving again
    EXPECT_GT(ScoreManager::Instance()->Score(), score);

    // The one revival of the run is spent: the next wreck ends it.
    car().TakeDamage(car().currentHealth);
    EXPECT_EQ(gm().State(), GameState::GameOver);
    EXPECT_EQ(GameManager::GameCount(), 1);
}

TEST_F(MainScene, NoThanksOrTheCountdownEndsTheRunAndAMatchOrAnEmptyPurseGetsNoOffer) {
    enum class Way { NoThanks, Timeout, Match, TooFewCoins };
    for (Way way : {Way::NoThanks, Way::Timeout, Way::Match, Way::TooFewCoins}) {
        SCOPED_TRACE(static_cast<int>(way));
        // The test framework has already set up once, so each way starts by replacing that scene,
        // and no coins, hooks or game count carry over from the way before.
        TearDown();
        SetUp();
        bool match = way == Way::Match;
        PlatformLink::Hooks hooks;
        // Both hooks share match by reference, so going offline changes what the next match query
        // answers.
        hooks.inPlatformMatch = [&] { return match; };
        hooks.setOffline = [&] { match = false; };
        PlatformLink::SetHooks(hooks);
        // The price is 20, so 19 is one coin short, while the match case can pay and is refused
        // for the match alone.
        SetCoins(way == Way::TooFewCoins ? 19 : 20);
        StartAndWreck();
        if (way == Way::Match || way == Way::TooFewCoins) {
            EXPECT_EQ(gm().State(), GameState::GameOver);
            Seconds(2.1);
            EXPECT_FALSE(ui->revivalUI->activeSelf());
            EXPECT_TRUE(ui->menuButtons->activeSelf());  // the game-over screen
            continue;
        }
        Seconds(2.1);
        ASSERT_TRUE(ui->revivalUI->activeSelf());
        if (way == Way::NoThanks) {
            ASSERT_TRUE(driver->Click("MainCanvas/Revival/Card/NoThanks"));
        } else {
            // That makes 207 frames since the wreck, just inside the two-second wait plus
            // five-second count. Nine more pass the 210 where it runs out.
            Seconds(4.8);
            EXPECT_EQ(gm().State(), GameState::PreGameOver);
            Seconds(0.3);
        }
        EXPECT_EQ(gm().State(), GameState::GameOver);
        EXPECT_FALSE(ui->revivalUI->activeSelf());
        EXPECT_EQ(CoinManager::Instance()->Coins(), 20);  // nothing paid
        EXPECT_EQ(GameManager::GameCount(), 1);
        Seconds(2.1);
        EXPECT_TRUE(ui->menuButtons->activeSelf());
        EXPECT_TRUE(ui->restartBtn->activeSelf());
    }
}

TEST_F(MainScene, GameOverOffersTheSharePreviewOfTheWreck) {
    StartAndWreck();  // no coins: straight to the game over
    ScreenshotSharer* sharer = ScreenshotSharer::Instance();
    ASSERT_NE(sharer, nullptr);
    Seconds(2.1);
    ASSERT_NE(sharer->CapturedScreenshot(), nullptr);
    EXPECT_EQ(sharer->CapturedScreenshot()->width(), 540);
    EXPECT_EQ(sharer->CapturedScreenshot()->height(), 960);
    ASSERT_TRUE(Visible("MainCanvas/ShareRun"));
    ASSERT_TRUE(driver->Click("MainCanvas/ShareRun"));
    ASSERT_TRUE(Visible("MainCanvas/Share/Container/StaticImage"));
    EXPECT_FALSE(Visible("MainCanvas/Share/Container/NoImageMsg"));
    ShareUIController* share = ui->shareUIController.get();
    ASSERT_NE(share, nullptr);
    // Compares the texture itself, not its pixels: the preview must show the very capture the
    // sharer holds.
    EXPECT_EQ(share->ImgTex, sharer->CapturedScreenshot());
    EXPECT_EQ(share->staticImage->sprite->texture, sharer->CapturedScreenshot());
    const std::string msg = driver->GetText("MainCanvas/Share/Message");
    rt->RunFrames(1);
    EXPECT_EQ(driver->GetText("MainCanvas/Share/Message"),
              "Awesome! I've just scored " + std::to_string(ScoreManager::Instance()->Score()) +
                  " in Vanto! #Vanto");
    ASSERT_TRUE(driver->Click("MainCanvas/Share/Toolbar/Close"));
    EXPECT_FALSE(ui->shareUI->activeSelf());

    // With sharing switched off the share control is not offered and opens nothing.
    sharer->disableSharing = true;
    // Called directly rather than through the button, so the refusal has to come from the manager
    // itself.
    ui->ShowShareUI();
    EXPECT_FALSE(ui->shareUI->activeSelf());
    sharer->disableSharing = false;
}
