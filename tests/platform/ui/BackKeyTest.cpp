// The phone's back key in the platform: dialogs first, then the topmost window's own way back,
// and at the root the game; a first back while typing only closes the keyboard.
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "platform/ads/AdsManager.h"
#include "platform/ui/shell/PlatformCanvas.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenKit.h"
#include "tests/platform/PlatformTestStores.h"

#include <gtest/gtest.h>

namespace {

using platform::QuorvixUI;

class BackKeyTest : public platformtest::StoresFixture {
  protected:
    void SetUp() override {
        StoresFixture::SetUp();
        rt_ = std::make_unique<engine::Runtime>();
        rt_->AddSystem(std::make_shared<engine::InputSystem>());  // keys reach the frame they are sent for
        engine::GameObject::Create("Ads").AddComponent<platform::AdsManager>();
        // The lobby has only a close cross, My Account and the store a back arrow.
        platform::WindowBuilders b;
        b["TournamentLobbyWindow"] = [](engine::GameObject& w, const platform::PlatformCanvasLayout&) {
            platform::kit::BuildPage(w, "Tournaments", {.back = false, .close = true});
        };
        for (const char* name : {"MyAccountWindow", "StoreWindow"})
            b[name] = [](engine::GameObject& w, const platform::PlatformCanvasLayout&) {
                platform::kit::BuildPage(w, "Page", {});
            };
        auto t = engine::Template::Create("Quorvix_Portrait");
        platform::BuildPlatformCanvas(t->root(), false, b);
        engine::Instantiate(*t);
        ui_ = QuorvixUI::Instance();
        ui_->EnableUI(true);
        // What the screens' controls do, bound on the live copy.
        auto* lobby = ui_->tournamentLobbyScreenUI.get();
        Button(*lobby->Window("TournamentLobbyWindow"), "TitleBar/Close").AddListener([] { QuorvixUI::Instance()->BackToGame(); });
        Button(*lobby->Window("MyAccountWindow"), "TitleBar/Back").AddListener([] { QuorvixUI::Instance()->ShowTournamentLobby(); });
        Button(*lobby->Window("StoreWindow"), "TitleBar/Back").AddListener([] { QuorvixUI::Instance()->BackFromStoreWindow(); });
        rt_->RunFrames(2);
    }
    void TearDown() override {
        engine::Input::Reset();
        rt_.reset();
        StoresFixture::TearDown();
    }
    static platform::ShellButton& Button(engine::GameObject& window, const char* path) {
        return *window.transform().Find(path)->gameObject().GetComponent<platform::ShellButton>();
    }
    // The key pressed and released, a frame each.
    void PressBack() {
        engine::Input::SimulateKey(engine::Key::Escape, true);
        rt_->Step();
        engine::Input::SimulateKey(engine::Key::Escape, false);
        rt_->Step();
    }
    std::vector<std::string> Open() const { return ui_->tournamentLobbyScreenUI->ActiveWindows(); }

    std::unique_ptr<engine::Runtime> rt_;
    QuorvixUI* ui_ = nullptr;
};

TEST_F(BackKeyTest, DialogsCloseFirstThenEachWindowGoesItsOwnWayBackAndTheRootReturnsToTheGame) {
    ui_->ShowTournamentLobby();
    ui_->ShowMyAccountWindow();
    ui_->ShowStoreWindow();
    ui_->ShowPopup("ERROR", "Something");
    bool closed = false;
    rt_->Step();

    PressBack();  // the popup
    EXPECT_FALSE(ui_->popupHandler->IsShown());
    EXPECT_EQ(Open(), (std::vector<std::string>{"MyAccountWindow", "StoreWindow"}));

    ui_->ShowAlertDialog(nullptr, "Tokens", "Not enough", "BUY", "", [] {}, [] {}, [&] {
        closed = true;
        QuorvixUI::Instance()->HideAlertDialog();
    });
    PressBack();  // the dialog, through its close action
    EXPECT_TRUE(closed);
    EXPECT_FALSE(ui_->alertDialogHandler->IsShown());

    PressBack();  // the store overlay on top
    EXPECT_EQ(Open(), std::vector<std::string>{"MyAccountWindow"});
    PressBack();  // My Account's back arrow
    EXPECT_EQ(Open(), std::vector<std::string>{"TournamentLobbyWindow"});
    PressBack();  // the lobby's close: the game has the screen
    EXPECT_FALSE(ui_->isUIenabled());
    PressBack();  // the game's own from here on
    EXPECT_FALSE(ui_->isUIenabled());
}

TEST_F(BackKeyTest, NothingWhileLoadingAndAWindowWithoutAWayBackReturnsToTheGame) {
    ui_->ShowLeaderboard(platform::GameType::FREE, platform::RankingType::LEADERBOARD);  // a placeholder
    ui_->ShowLoadingBar();
    EXPECT_FALSE(ui_->Back());
    ui_->HideLoadingBar();
    // A guest gets the register-now page, a placeholder here: its BACK TO GAME.
    ASSERT_EQ(ui_->onboardingTutorialUI->ActiveWindows(), std::vector<std::string>{"RegisterNowQuorvixWindow"});
    EXPECT_TRUE(ui_->Back());
    EXPECT_FALSE(ui_->isUIenabled());
}

TEST_F(BackKeyTest, FirstBackWhileTypingOnlyClosesTheKeyboard) {
    ui_->ShowTournamentLobby();
    ui_->ShowMyAccountWindow();
    rt_->Step();
    engine::Input::StartTextInput();
    rt_->Step();
    engine::Input::StopTextInput();  // what the field does with the key
    PressBack();
    EXPECT_EQ(Open(), std::vector<std::string>{"MyAccountWindow"});
    PressBack();
    EXPECT_EQ(Open(), std::vector<std::string>{"TournamentLobbyWindow"});
}

}  // namespace
