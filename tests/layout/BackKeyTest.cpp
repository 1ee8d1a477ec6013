// The back key (Escape) closes what is on top, and only that, on every game screen and every
// platform window: one case a row, each pressing the key once on the screen the row sets up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/game/GameScenes.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/EventSystem.h"
#include "game/run/CoinManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerController.h"
#include "game/shell/CharacterScroller.h"
#include "game/shell/UIManager.h"
#include "platform/ads/AdsManager.h"
#include "sdk/ads/AdMediation.h"
#include "tests/platform/ui/ScreenFixture.h"

namespace {

using engine::GameObject;

// Drives the game and the platform on a real runtime with a null render backend, so a simulated
// key press reaches the screens through ordinary frames. The helpers step the runtime themselves,
// which is why a check can follow them directly.
class BackKey : public platformtest::ScreenFixture {
  protected:
    // The base set-up runs first because rt_ is used right after it. The restart flag and the game
    // count are static, so they are put back here to keep one test's run from shaping the next.
    void SetUp() override {
        ScreenFixture::SetUp();
        rt_->AddSystem(std::make_shared<engine::InputSystem>());
        rt_->AddSystem(std::make_shared<engine::RenderSystem>(engine::CreateNullBackend()));
        ::game::GameManager::isRestart = false;
        ::game::GameManager::SetGameCount(0);
    }
    void TearDown() override {
        // Input state is static too; resetting it keeps a simulated key from staying down into the
        // next test.
        engine::Input::Reset();
        ScreenFixture::TearDown();
    }
    // One press is a single frame with the key down, then the release and three frames for the
    // screens to settle. Without the release, the next row's press would not be a new one.
    void PressBack() {
        engine::ui::EventSystem::Ensure().readInput = true;  // a test driver switches it off
        engine::Input::SimulateKey(engine::Key::Escape, true);
        rt_->Step();
        engine::Input::SimulateKey(engine::Key::Escape, false);
        rt_->RunFrames(3);
    }
    // Counts unscaled time, so the wait ends even if the game's time scale is zero.
    void Seconds(double s) {
        const double end = engine::Time::unscaledTime() + s;
        while (engine::Time::unscaledTime() < end) rt_->Step();
    }
    // The result is the click's own, taken before the three frames that let its effect show.
    bool Tap(const std::string& path) {
        const bool ok = engine::ui::UiTestDriver().Click(path);
        rt_->RunFrames(3);
        return ok;
    }
    // An unset reference counts as off, and so does an object whose parent is hidden.
    static bool On(const engine::Ref<GameObject>& go) { return go && go->activeInHierarchy(); }
    ::game::UIManager& ui() { return *engine::FindObjectOfType<::game::UIManager>(); }
    ::game::GameManager& gm() { return *::game::GameManager::Instance(); }
    // Takes all the remaining health in one hit, so the car is wrecked whatever health it started
    // with.
    void Wreck() {
        auto* car = gm().PlayerObject()->GetComponent<::game::PlayerController>();
        car->TakeDamage(car->currentHealth);
    }
};

// A row's closed() may step time itself, as the chooser's and the revival's do, so it is called
// once, after the key press.
struct Case {
    const char* screen;
    std::function<void()> open;    // brings the screen up
    std::function<bool()> closed;  // after one back: what is on top closed, and nothing else
};

// Rows are not independent: each starts from the screen the one before left behind, so reordering
// or removing one breaks those after it.
TEST_F(BackKey, ClosesTheTopmostThingOnly) {
    ASSERT_TRUE(rt_->LoadSceneNow(content::game::kMenuScene));
    rt_->RunFrames(3);
    ASSERT_TRUE(rt_->LoadSceneNow(content::game::kMainScene));
    rt_->RunFrames(3);
    auto& med = sdk::AdMediation::Current();
    // The chain ends the run on purpose: revival leaves the game over screen, share opens from it
    // and returns to it, the next back leads to the start screen, and the last one asks to quit.
    const std::vector<Case> game = {
        {"settings", [&] { ASSERT_TRUE(Tap("MainCanvas/MenuButtons/Settings")); },
         [&] { return !On(ui().settingsUI) && On(ui().playBtn); }},
        {"store", [&] { ASSERT_TRUE(Tap("MainCanvas/MenuButtons/Store")); },
         [&] { return !On(ui().storeUI) && On(ui().playBtn); }},
        {"reward", [&] {
             ASSERT_TRUE(Tap("MainCanvas/DailyReward"));
             Seconds(8);
         },
         [&] { return !On(ui().rewardUI) && On(ui().playBtn); }},
        {"chooser", [&] {
             ASSERT_TRUE(Tap("MainCanvas/MenuButtons/Cars"));
             Seconds(0.5);
         },
         [&] {
             Seconds(0.5);
             return !engine::ui::UiTestDriver().IsVisible("CharacterSelection/ChooserCanvas/Back") &&
                    engine::ui::UiTestDriver().IsVisible("MainCanvas/Play");
         }},
        {"revival", [&] {
             ASSERT_TRUE(Tap("MainCanvas/Play"));
             Seconds(2);
             Wreck();
             Seconds(2.3);
             ASSERT_TRUE(On(ui().revivalUI));
         },
         [&] {
             // Backing out of the revival offer leads on to game over, whose restart button needs
             // this wait to appear.
             Seconds(2.5);
             return !On(ui().revivalUI) && On(ui().restartBtn);
         }},
        {"share", [&] {
             ASSERT_TRUE(Tap("MainCanvas/ShareRun"));
             Seconds(0.5);
             ASSERT_TRUE(On(ui().shareUI));
         },
         [&] { return !On(ui().shareUI) && On(ui().restartBtn); }},
        {"game over", [] {}, [&] { return !On(ui().restartBtn) && On(ui().playBtn); }},
        {"start screen", [] {}, [&] { return rt_->quitRequested(); }},
    };
    for (const Case& c : game) {
        SCOPED_TRACE(c.screen);
        // A failed ASSERT inside open() only leaves that lambda, so the key is still pressed and
        // the later rows still run.
        c.open();
        PressBack();
        EXPECT_TRUE(c.closed());
    }

    // The platform over the game: a popup over a window, then a rewarded video over the
    // leaderboard (the score multiplier's), which holds the key until its close control shows.
    Open();
    flow().AtWindow("StartWindow");
    flow().WaitIdle();  // the loading bar holds the key while the tutorial's guest registers
    platform::QuorvixUI* p = platform::QuorvixUI::Instance();
    ASSERT_NE(p, nullptr);
    // The two limits place the next rows: the first presses a few frames in, before the close
    // control at 2 s; the second waits 2.5 s more, past 2 but short of the video's end at 6.
    med.settings.rewardedVideoSeconds = 6;
    med.settings.rewardedVideoCloseSeconds = 2;
    const auto windows = [&] { return flow().OpenWindows(); };
    // Shared by the rows: the list taken before the video opens is also what the closable row
    // compares with.
    std::vector<std::string> before;
    const std::vector<Case> platform = {
        {"popup over a window", [&] {
             before = windows();
             p->ShowPopup("ERROR", "Something");
             rt_->RunFrames(2);
         },
         [&] { return !p->popupHandler->IsShown() && p->isUIenabled() && windows() == before; }},
        {"rewarded video before its close shows", [&] {
             p->ShowLeaderboard(platform::GameType::FREE, platform::RankingType::LEADERBOARD);
             rt_->RunFrames(3);
             before = windows();
             // The bound keeps the test from hanging when no video becomes available.
             for (int i = 0; i < 600 && !med.IsRewardedVideoAvailable(); ++i) rt_->Step();
             med.ShowRewardedVideo();
             rt_->RunFrames(3);
         },
         [&] { return med.showing() == sdk::AdMediation::Showing::RewardedVideo && windows() == before; }},
        {"rewarded video, closable: asks first", [&] { Seconds(2.5); },
         [&] {
             return engine::ui::UiTestDriver().IsVisible("AdMediationSandbox/RewardedVideo/Warning") &&
                    windows() == before;
         }},
        {"the question: keep watching", [] {},
         [&] {
             return med.showing() == sdk::AdMediation::Showing::RewardedVideo &&
                    !engine::ui::UiTestDriver().IsVisible("AdMediationSandbox/RewardedVideo/Warning");
         }},
        {"a platform window", [&] {
             // The previous back dismissed the question and left the video playing, so Close has
             // to raise it again before CloseVideo can be tapped.
             ASSERT_TRUE(Tap("AdMediationSandbox/RewardedVideo/Close"));
             ASSERT_TRUE(Tap("AdMediationSandbox/RewardedVideo/Warning/Card/CloseVideo"));
             before = windows();
             // With no window open, the comparison after the key press would have nothing to see
             // close.
             ASSERT_FALSE(before.empty());
         },
         [&] { return windows() != before; }},
    };
    for (const Case& c : platform) {
        SCOPED_TRACE(c.screen);
        c.open();
        PressBack();
        EXPECT_TRUE(c.closed());
    }
}

}  // namespace
