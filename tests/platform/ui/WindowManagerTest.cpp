// The window manager on a canvas made from its template, and the shared widgets.
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "platform/ads/AdsManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/ui/shell/PlatformCanvas.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/Widgets.h"
#include "tests/platform/PlatformTestStores.h"

#include <gtest/gtest.h>

namespace {

using platform::GameType;
using platform::QuorvixPrefs;
using platform::QuorvixUI;
using platform::RankingType;

// Drives the platform's window manager on a live canvas: SetUp builds the canvas into a template,
// instantiates it, and the tests then call QuorvixUI and read back which windows are active and
// what the ads manager was asked to do. Later suites test the countdown, list and input widgets on
// bare objects, and a parameterized suite raycasts the canvas to prove which layer is on top.
// Almost nothing is stepped unless an effect arrives with a frame, so a check right after a call
// also proves that the call acts at once.
class WindowManagerTest : public platformtest::StoresFixture {
  protected:
    void SetUp() override {
        StoresFixture::SetUp();
        rt_ = std::make_unique<engine::Runtime>();
        // Made before the canvas, so that the banner requests caused by EnableUI have a manager to
        // land in; the tests read them from bannerRequested.
        ads_ = &engine::GameObject::Create("Ads").AddComponent<platform::AdsManager>();
        // Kept as a member because one test instantiates it a second time.
        canvasTemplate_ = engine::Template::Create("Quorvix_Portrait");
        platform::BuildPlatformCanvas(canvasTemplate_->root(), false);
        canvas_ = &engine::Instantiate(*canvasTemplate_);
        // Looked up only after Instantiate, since the tests need the live copy's manager and not
        // the template's.
        ui_ = QuorvixUI::Instance();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use ui_
        // without checking it.
        ASSERT_NE(ui_, nullptr);
    }
    void TearDown() override {
        // The runtime goes before the stores are torn down. ads_, canvas_ and ui_ are plain
        // pointers that own nothing, so they must not be used after this.
        rt_.reset();
        StoresFixture::TearDown();
    }

    // Every window object of the three containers.
    std::vector<engine::GameObject*> AllWindows() const {
        // Collects the windows, overlays and background of each container. Only a missing
        // background is left out; a null window or overlay is passed on, so that the caller's null
        // check can catch it.
        std::vector<engine::GameObject*> out;
        // The casts give the braced list one element type; without them the loop could not deduce
        // its type from pointers to different containers.
        for (platform::ScreenContainer* c :
             {static_cast<platform::ScreenContainer*>(ui_->onboardingTutorialUI.get()),
              static_cast<platform::ScreenContainer*>(ui_->landingScreenUI.get()),
              static_cast<platform::ScreenContainer*>(ui_->tournamentLobbyScreenUI.get())}) {
            for (auto& w : c->windows) out.push_back(w.get());
            for (auto& w : c->overlays) out.push_back(w.get());
            if (c->background) out.push_back(c->background.get());
        }
        return out;
    }
    std::vector<std::string> Active() const {
        // Names come out container by container: onboarding, landing, lobby. Expected lists must
        // follow that order, whatever order the windows were opened in.
        std::vector<std::string> out;
        for (auto* c : {static_cast<platform::ScreenContainer*>(ui_->onboardingTutorialUI.get()),
                        static_cast<platform::ScreenContainer*>(ui_->landingScreenUI.get()),
                        static_cast<platform::ScreenContainer*>(ui_->tournamentLobbyScreenUI.get())})
            for (auto& n : c->ActiveWindows()) out.push_back(n);
        return out;
    }

    std::unique_ptr<engine::Runtime> rt_;
    platform::AdsManager* ads_ = nullptr;
    std::shared_ptr<engine::Template> canvasTemplate_;
    engine::GameObject* canvas_ = nullptr;
    QuorvixUI* ui_ = nullptr;
};

// Instantiating must redirect the manager's references to the copied objects. A reference left on
// the template would show up as IsTemplate, or as an object outside this canvas.
TEST_F(WindowManagerTest, CopiedCanvasRefersToItsOwnObjects) {
    ASSERT_TRUE(ui_->uiParent);
    EXPECT_FALSE(ui_->uiParent->IsTemplate());
    EXPECT_TRUE(ui_->uiParent->transform().IsChildOf(canvas_->transform()));
    EXPECT_TRUE(ui_->popupHandler->gameObject().transform().IsChildOf(canvas_->transform()));
    for (auto* w : AllWindows()) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->IsTemplate());
    }
    // A new canvas starts with the platform off: the flag and the parent object must agree.
    EXPECT_FALSE(ui_->isUIenabled());
    EXPECT_FALSE(ui_->uiParent->activeSelf());
}

TEST_F(WindowManagerTest, CreatesAnEventSystemWhenTheSceneHasNone) {
    auto* es = engine::ui::EventSystem::current();
    ASSERT_NE(es, nullptr);
    EXPECT_TRUE(es->transform().IsChildOf(canvas_->transform()));
    // A second canvas finds it and makes none.
    engine::Instantiate(*canvasTemplate_);
    // Two canvases are alive here, so a count of one proves that the second reused the event
    // system of the first.
    EXPECT_EQ(engine::FindObjectsOfType<engine::ui::EventSystem>().size(), 1u);
}

TEST_F(WindowManagerTest, EnableUIAndTheThreeContainers) {
    ui_->EnableUI(true);
    EXPECT_TRUE(ui_->uiParent->activeSelf());
    EXPECT_TRUE(ui_->isUIenabled());
    EXPECT_TRUE(Active().empty());  // no window by itself
    // The optional tells "asked to hide the banner" (false) apart from "never asked" (empty).
    EXPECT_EQ(ads_->bannerRequested, std::optional<bool>(false));

    ui_->ShowOnboardingStartWindow();
    ui_->ShowLandingWindow(true, false);
    // Opened on the container itself: ui_->ShowTournamentLobby would hide the windows of the other
    // two containers, as checked further down, and here one window in each is wanted.
    ui_->tournamentLobbyScreenUI->ShowTournamentLobby();
    EXPECT_EQ(Active(), (std::vector<std::string>{"StartWindow", "LandingWindow", "TournamentLobbyWindow"}));
    EXPECT_TRUE(ui_->landingScreenUI->landing.IsLogin);

    ui_->EnableUI(false);
    EXPECT_FALSE(ui_->uiParent->activeSelf());
    // activeSelf is each window's own switch, so this proves the windows were closed one by one
    // and not just hidden by their inactive parent. Otherwise they would reappear at the next
    // EnableUI(true).
    for (auto* w : AllWindows()) EXPECT_FALSE(w->activeSelf()) << w->name;
    EXPECT_EQ(ads_->bannerRequested, std::optional<bool>(true));

    ui_->EnableUI(true);
    ui_->ShowOnboardingStartWindow();
    ui_->ShowTournamentLobby();  // switching area hides the other containers' windows
    EXPECT_EQ(Active(), std::vector<std::string>{"TournamentLobbyWindow"});
    // Crossing from the lobby to the landing container must close the lobby window too; the
    // argument ends up in login.IsEmail.
    ui_->ShowLoginWindow(false);
    EXPECT_EQ(Active(), std::vector<std::string>{"LoginWindow"});
    EXPECT_FALSE(ui_->landingScreenUI->login.IsEmail);
    ui_->BackToGame();
    EXPECT_FALSE(ui_->isUIenabled());
}

TEST_F(WindowManagerTest, HideLandingWindowKeepsTheUIOnlyWithTheLeaderboardOpen) {
    // With this status the leaderboard itself opens; the next test uses one that leads to the
    // register-now page instead.
    QuorvixPrefs::SetUserStatus(1);
    ui_->EnableUI(true);
    ui_->ShowLeaderboardWithScore(GameType::FREE, RankingType::LEADERBOARD, 500, "1", "tok");
    // The landing window opens over the leaderboard without closing it, which is why hiding it
    // again can leave the leaderboard showing.
    ui_->ShowLandingWindow(false, false);
    ui_->HideLandingWindow();
    EXPECT_TRUE(ui_->isUIenabled());
    EXPECT_TRUE(ui_->uiParent->activeSelf());
    EXPECT_EQ(Active(), std::vector<std::string>{"LeaderboardWindow"});
    EXPECT_EQ(ads_->bannerRequested, std::optional<bool>(false));

    // The lobby replaces the leaderboard. An open lobby does not keep the UI alive, so hiding the
    // landing window now switches the platform off and asks for the banner again.
    ui_->ShowTournamentLobby();
    ui_->ShowLandingWindow(false, false);
    ui_->HideLandingWindow();
    EXPECT_FALSE(ui_->isUIenabled());
    EXPECT_FALSE(ui_->uiParent->activeSelf());
    EXPECT_EQ(ads_->bannerRequested, std::optional<bool>(true));
}

TEST_F(WindowManagerTest, LeaderboardForAGuestShowsRegisterNowAndKeepsTheRememberedTypes) {
    ui_->EnableUI(true);
    QuorvixPrefs::SetUserStatus(11);
    // Sets the remembered pair to PAYED and HISTORY. The guest's call below passes FREE and
    // LEADERBOARD, so any overwriting would be visible.
    ui_->ShowLeaderboard(GameType::PAYED, RankingType::HISTORY);
    EXPECT_EQ(ui_->backToLeaderboardGameType, GameType::PAYED);
    EXPECT_EQ(ui_->backToLeaderboardRankingType, RankingType::HISTORY);
    EXPECT_TRUE(ui_->tournamentLobbyScreenUI->IsLeaderboardWindowActive());

    QuorvixPrefs::SetUserStatus(7);
    ui_->ShowLeaderboard(GameType::FREE, RankingType::LEADERBOARD);
    EXPECT_TRUE(ui_->onboardingTutorialUI->IsWindowActive("RegisterNowQuorvixWindow"));
    EXPECT_EQ(ui_->backToLeaderboardGameType, GameType::PAYED);
    EXPECT_EQ(ui_->backToLeaderboardRankingType, RankingType::HISTORY);

    // Going back uses the remembered pair, not the types of the guest's refused request, and
    // carries no score.
    ui_->BackFromUserProfile();
    ASSERT_TRUE(ui_->tournamentLobbyScreenUI->leaderboard);
    EXPECT_EQ(ui_->tournamentLobbyScreenUI->leaderboard->gameType, GameType::PAYED);
    EXPECT_EQ(ui_->tournamentLobbyScreenUI->leaderboard->score, 0);

    ui_->ShowUpdateProfileWindow();  // a guest again: register-now instead
    EXPECT_FALSE(ui_->tournamentLobbyScreenUI->IsWindowActive("UpdatePasswordWindow"));
}

TEST_F(WindowManagerTest, PopupIsReplacedNotQueuedAndOkHidesIt) {
    ui_->ShowPopup("ERROR", "first");
    // Shown while the first is still open. With a queue the heading would still read "ERROR", and
    // one OK would not be enough to leave the popup hidden.
    ui_->ShowPopup("Unauthorized", "second");
    auto& p = *ui_->popupHandler;
    EXPECT_TRUE(p.IsShown());
    EXPECT_EQ(p.headingTxt->text, "Unauthorized");
    EXPECT_EQ(p.messageTxt->text, "second");
    ASSERT_TRUE(p.okBtn);
    p.okBtn->Click();
    EXPECT_FALSE(p.IsShown());
    // The dialogs sit above the windows: after UIParent among the canvas's children.
    EXPECT_GT(p.transform().GetSiblingIndex(), ui_->uiParent->transform().GetSiblingIndex());
    // Siblings later in the list are drawn over earlier ones, so a greater index than UIParent's
    // keeps the dialogs in front.
    EXPECT_GT(ui_->alertDialogHandler->transform().GetSiblingIndex(),
              ui_->uiParent->transform().GetSiblingIndex());
    EXPECT_GT(ui_->loadingBar->transform().GetSiblingIndex(), ui_->uiParent->transform().GetSiblingIndex());
}

TEST_F(WindowManagerTest, AlertDialogForms) {
    auto& a = *ui_->alertDialogHandler;
    std::vector<std::string> ran;
    // The form without a close action: the negative button is hidden although its label is still
    // filled in, and the cross takes over the negative action.
    ui_->ShowAlertDialog(
        nullptr, "Alert", "msg", "Yes", "No", [&] { ran.push_back("positive"); },
        [&] { ran.push_back("negative"); });
    EXPECT_TRUE(a.IsShown());
    EXPECT_TRUE(a.positiveBtn->gameObject().activeSelf());
    EXPECT_FALSE(a.negativeBtn->gameObject().activeSelf());
    EXPECT_TRUE(a.closeBtn->gameObject().activeSelf());
    EXPECT_EQ(a.positiveBtnTxt->text, "Yes");
    EXPECT_EQ(a.negativeBtnTxt->text, "No");
    // Three clicks give two entries: the cross runs "negative", the hidden button adds nothing,
    // and the positive button runs "positive".
    a.closeBtn->Click();
    a.negativeBtn->Click();  // hidden: a tap cannot reach it
    a.positiveBtn->Click();
    EXPECT_EQ(ran, (std::vector<std::string>{"negative", "positive"}));
    EXPECT_TRUE(a.IsShown());  // the actions decide whether to hide it

    ran.clear();
    // With a third action the cross runs that one and no longer the negative one.
    ui_->ShowAlertDialog(
        nullptr, "Alert", "msg", "Yes", "No", [&] { ran.push_back("positive2"); },
        [&] { ran.push_back("negative2"); }, [&] { ran.push_back("close2"); });
    a.closeBtn->Click();
    a.positiveBtn->Click();
    EXPECT_EQ(ran, (std::vector<std::string>{"close2", "positive2"}));  // earlier listeners are gone
    // Each showing must replace the listeners. If they piled up, one tap on the second dialog
    // would also run "positive" from the first.
    EXPECT_EQ(a.positiveBtn->listenerCount(), 1u);
    ui_->HideAlertDialog();
    EXPECT_FALSE(a.IsShown());
}

TEST_F(WindowManagerTest, LoadingBarIsASingleSwitch) {
    // Shown twice and hidden once: the bar does not count its callers, so a single hide ends it
    // however many asked for it.
    ui_->ShowLoadingBar();
    ui_->ShowLoadingBar();
    EXPECT_TRUE(ui_->loadingBar->IsShown());
    ui_->HideLoadingBar();
    EXPECT_FALSE(ui_->loadingBar->IsShown());
}

TEST_F(WindowManagerTest, BannerClickAreaIsSwitchedOffWhilePlatformWindowsShow) {
    auto& button = engine::GameObject::Create("BannerButton");
    ads_->redirectionButtonBanner = button;
    ui_->EnableUI(true);
    // The button is switched off during a frame and not by EnableUI alone, so the step is needed
    // before the check.
    rt_->Step();
    EXPECT_FALSE(button.activeSelf());
    ui_->EnableUI(false);
    // Switched on by hand, because the test only claims that a frame no longer turns the button
    // off once the platform is closed.
    button.SetActive(true);
    rt_->Step();
    EXPECT_TRUE(button.activeSelf());
}

TEST_F(WindowManagerTest, StoreTermsAndRulesOverlays) {
    // Set before the store opens, as the store's balance is filled from the preferences when it is
    // shown.
    QuorvixPrefs::SetCurrentTokenBalance(12.5f);
    ui_->EnableUI(true);
    ui_->ShowTournamentLobby();
    ui_->ShowStoreWindow();
    EXPECT_FLOAT_EQ(ui_->tournamentLobbyScreenUI->storeBalance, 12.5f);
    // The store is an overlay: the lobby stays active beneath it, and going back closes only the
    // store.
    EXPECT_TRUE(ui_->tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));
    EXPECT_TRUE(ui_->tournamentLobbyScreenUI->IsWindowActive("StoreWindow"));
    ui_->BackFromStoreWindow();
    EXPECT_FALSE(ui_->tournamentLobbyScreenUI->IsWindowActive("StoreWindow"));

    // The flag picks the container that shows the text: true the landing screens, false the
    // lobby's. Both copies are opened here, and one call back must close both.
    ui_->ShowTermsOfUseOrPrivacyWindow("PRIVACY_POLICY", true);
    EXPECT_EQ(ui_->landingScreenUI->informationType, "PRIVACY_POLICY");
    ui_->ShowTermsOfUseOrPrivacyWindow("TERMS_OF_USE", false);
    EXPECT_EQ(ui_->tournamentLobbyScreenUI->informationType, "TERMS_OF_USE");
    ui_->BackFromTermsOfUseOrRulesWindow();
    EXPECT_FALSE(ui_->tournamentLobbyScreenUI->IsWindowActive("TermsOfUseOrPrivacyWindow"));
    EXPECT_FALSE(ui_->landingScreenUI->IsWindowActive("TermsOfUseOrPrivacyWindow"));
}

TEST_F(WindowManagerTest, VerifyPhoneWindowKeepsItsOpenerAndBackFromVerifyOTPOnlyClosesIt) {
    ui_->EnableUI(true);
    int back = 0;
    ui_->ShowVerifyPhoneWindowFromEdit("+15551234567", [&] { ++back; });
    // A reference, so the checks after the second opening read the new values; that opening must
    // clear IsLinking as well as set IsRegistering.
    auto& state = ui_->landingScreenUI->verifyPhone;
    EXPECT_TRUE(state.IsLinking);
    EXPECT_FALSE(state.IsRegistering);
    // A later phone log-in or registration is not a profile edit any more.
    ui_->ShowVerifyPhoneWindow("+15551234567", true, [&] { ++back; });
    EXPECT_TRUE(ui_->landingScreenUI->IsWindowActive("VerifyPhoneWindow"));
    EXPECT_TRUE(state.IsRegistering);
    EXPECT_FALSE(state.IsLinking);
    EXPECT_EQ(state.PhoneNumberToVerify, "+15551234567");
    ui_->BackFromVerifyOTP();
    EXPECT_EQ(back, 0);  // the window's back button runs the action, not this
    EXPECT_FALSE(ui_->landingScreenUI->IsWindowActive("VerifyPhoneWindow"));
    EXPECT_FALSE(ui_->landingScreenUI->background->activeSelf());
}

// ---------------------------------------------------------------------------------------------

TEST(CountdownTimerLabels, SplitIntoUnits) {
    // One row per input: the seconds given and the four two-digit labels expected from them.
    struct Case {
        int seconds;
        const char *d, *h, *m, *s;
    };
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit, so swapped divisors would show. 3599 is 59
    // * 60 + 59, the last second before an hour. Negative time gives zeros in all four labels, and
    // ten days check that days are not padded to "010" or wrapped.
    for (const Case& c :
         {Case{90061, "01", "01", "01", "01"}, Case{86400, "01", "00", "00", "00"},
          Case{3599, "00", "00", "59", "59"}, Case{7, "00", "00", "00", "07"}, Case{0, "00", "00", "00", "00"},
          Case{-5, "00", "00", "00", "00"}, Case{10 * 86400 + 7 * 3600, "10", "07", "00", "00"}}) {
        const auto l = platform::CountdownTimer::Split(c.seconds);
        EXPECT_EQ(l.days, c.d) << c.seconds;
        EXPECT_EQ(l.hours, c.h) << c.seconds;
        EXPECT_EQ(l.minutes, c.m) << c.seconds;
        EXPECT_EQ(l.seconds, c.s) << c.seconds;
    }
}

// A runtime and nothing else: no stores, ads manager or canvas. A test that needs more builds it
// itself, and gtest makes a new fixture, and so a new runtime, for each test.
class WidgetTest : public ::testing::Test {
  protected:
    engine::Runtime rt_;
};

TEST_F(WidgetTest, CountdownCountsOncePerSecondAndShowsItsLabels) {
    auto& go = engine::GameObject::Create("Countdown");
    auto& t = go.AddComponent<platform::CountdownTimer>();
    auto label = [&](const char* name) {
        return engine::Ref<platform::ShellText>(go.AddChild(name).AddComponent<platform::ShellText>());
    };
    t.daysTextLabel = label("d");
    t.hoursTextLabel = label("h");
    t.minutesTextLabel = label("m");
    t.secondsTextLabel = label("s");
    // Stops the clock on purpose, so that the check after Init proves that Init sets the time
    // scale back to 1.
    engine::Time::SetTimeScale(0.0f);
    t.Init(90061, false);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    // Init writes no label itself; the texts appear with the first frame.
    EXPECT_EQ(t.secondsTextLabel->text, "");
    rt_.Step();
    EXPECT_EQ(t.daysTextLabel->text, "01");
    EXPECT_EQ(t.hoursTextLabel->text, "01");
    EXPECT_EQ(t.minutesTextLabel->text, "01");
    EXPECT_EQ(t.secondsTextLabel->text, "01");
    rt_.RunFrames(61);  // a little over one second at 60 frames per second
    // 61 frames are about 1.02 seconds, so exactly one second is taken off: 90061 becomes 90060,
    // and the seconds label goes from "01" to "00".
    EXPECT_EQ(t.secondsRemaining, 90060);
    EXPECT_EQ(t.secondsTextLabel->text, "00");

    t.Init(2, false);  // restarting replaces the running countdown
    // Five seconds of frames for a countdown of two: it must stop at zero and not run on to -3.
    rt_.RunFrames(60 * 5);
    EXPECT_EQ(t.secondsRemaining, 0);
    t.Init(-3, false);
    rt_.RunFrames(120);
    // A negative start is neither counted nor corrected: the field keeps -3, and only the labels
    // show zero.
    EXPECT_EQ(t.secondsRemaining, -3);
    EXPECT_EQ(t.secondsTextLabel->text, "00");  // a time already past shows as zero
    EXPECT_EQ(t.daysTextLabel->text, "00");
}

TEST_F(WidgetTest, ListBoxHeaderFooterAndPaging) {
    auto& go = engine::GameObject::Create("List");
    auto& list = go.AddComponent<platform::ListBox>();
    auto& scroll = go.AddComponent<platform::ShellScrollView>();
    auto& holder = go.AddChild("Items");
    list.listItemsHolder = holder;
    list.header = holder.AddChild("Header");
    list.footer = holder.AddChild("Footer");
    // Header and footer are already in the holder, so each row has to be inserted before the
    // footer: Header, Row0, Row1, Row2, Footer.
    for (int i = 0; i < 3; ++i) list.AddItem(engine::GameObject::Create("Row" + std::to_string(i)));
    ASSERT_EQ(holder.transform().childCount(), 5);
    EXPECT_EQ(list.GetItem(0)->name, "Header");
    // Indexes count the holder's children, header included, so the first row is 1. Outside 0 to 4
    // the result is null, and without an index it is the holder itself.
    EXPECT_EQ(list.GetItem(1)->name, "Row0");
    EXPECT_EQ(list.GetItem(4)->name, "Footer");
    EXPECT_EQ(list.GetItem(5), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItem(), &holder);
    EXPECT_EQ(list.Header(), list.header.get());
    list.ClearList();
    // No frame has run since ClearList, so the rows must leave the holder at once; header and
    // footer survive.
    ASSERT_EQ(holder.transform().childCount(), 2);
    EXPECT_EQ(list.GetItem(0)->name, "Header");
    EXPECT_EQ(list.GetItem(1)->name, "Footer");

    list.SetUpForScreenCount(3);
    // Evenly spaced scroll positions, i / (n - 1): three screens give 0, 1/2 and 1.
    EXPECT_EQ(list.points, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_FALSE(scroll.inertia);
    list.next();
    list.next();
    EXPECT_EQ(list.currentIndex, 2);
    // Already on the last page: next must stay at 2 and not wrap or run past the points.
    list.next();
    EXPECT_EQ(list.currentIndex, 2);
    // Paging changes currentIndex immediately, but the scroll position glides there over frames.
    // Two seconds are enough to arrive within the tolerance, and LerpH goes off at the end of the
    // glide.
    rt_.RunFrames(120);
    EXPECT_NEAR(scroll.horizontalNormalizedPosition, 1.0f, 0.011f);
    EXPECT_FALSE(list.LerpH);
    list.back();
    EXPECT_EQ(list.currentIndex, 1);

    scroll.horizontalNormalizedPosition = 0.2f;
    // Dragging has to leave LerpH off even straight after back(), or the glide would pull against
    // the finger.
    list.OnDrag();
    EXPECT_FALSE(list.LerpH);
    list.DragEnd();
    // Letting go snaps to the nearest point: 0.2 is 0.2 away from the first and 0.3 from the
    // second, so page 0.
    EXPECT_EQ(list.currentIndex, 0);
    scroll.horizontalNormalizedPosition = 0.25f;  // a tie: the earlier point wins
    list.DragEnd();
    EXPECT_EQ(list.currentIndex, 0);
    scroll.horizontalNormalizedPosition = 0.8f;
    list.DragEnd();
    // 0.8 is 0.3 from the middle point and 0.2 from the last, so the list may jump from page 0 to
    // 2 in one drag.
    EXPECT_EQ(list.currentIndex, 2);

    for (int n : {0, -2}) {
        list.SetUpForScreenCount(n);
        EXPECT_TRUE(list.points.empty());
    }
    list.SetUpForScreenCount(1);
    // One screen is the special case of the spacing, as n - 1 would be a zero divisor; it gets the
    // single point 0.
    EXPECT_EQ(list.points, std::vector<float>{0.0f});
    list.SetUpForScreenCount(0);
    // Set by hand so that the final check does not depend on the paging above. With no points, the
    // three calls below must neither read the empty list nor move the index.
    list.currentIndex = 0;
    list.next();
    list.DragEnd();
    list.ManualDrag(1);
    EXPECT_EQ(list.currentIndex, 0);
}

TEST_F(WidgetTest, CustomInputAndButton) {
    auto& go = engine::GameObject::Create("Input");
    auto& in = go.AddComponent<platform::CustomInput>();
    auto& hi = go.AddChild("Hi");
    auto& lo = go.AddChild("Lo");
    // Starts in the state opposite to the one expected, so the check proves that the handler
    // really swaps the two images.
    hi.SetActive(false);
    in.highlightedImage = hi;
    in.unhighlightedImage = lo;
    in.onTextInputChange();
    EXPECT_TRUE(hi.activeSelf());
    EXPECT_FALSE(lo.activeSelf());

    auto& b = go.AddComponent<platform::CustomButton>();
    b.btnTxt = go.AddChild("Text").AddComponent<platform::ShellText>();
    auto& line = go.AddChild("Underline");
    b.underline = line;
    b.SelectBtn();
    // Compared with the button's own colour field and not a literal, so a new palette does not
    // break the test. Only the red channel is looked at.
    EXPECT_EQ(b.btnTxt->color.r, b.selectedClr.r);
    EXPECT_TRUE(line.activeSelf());
    b.DeselectBtn();
    EXPECT_EQ(b.btnTxt->color.r, b.deselectedClr.r);
    EXPECT_FALSE(line.activeSelf());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawn over the windows: on the platform canvas the dialogs take the topmost place, in both
// orientations.

namespace {

// The parameter is true for landscape and false for portrait.
class CanvasOrderTest : public platformtest::StoresFixture, public ::testing::WithParamInterface<bool> {};

// The name of the direct child of the canvas that owns the topmost graphic at the screen centre.
std::string TopmostAt(engine::ui::Canvas& canvas, int w, int h) {
    // The layout is worked out again on each call, so the raycast sees the windows as they are
    // after the latest show or hide.
    canvas.UpdateLayout(w, h);
    engine::ui::Graphic* g = canvas.Raycast({w / 2.0f, h / 2.0f});
    if (!g) return "";
    // Climbs from the graphic that was hit to the ancestor directly below the canvas: a hit on a
    // text deep inside the popup is reported as "Popup".
    const engine::Transform* t = &g->transform();
    while (t->parent() && t->parent() != &canvas.transform()) t = t->parent();
    // No parent means that the climb never met a child of the canvas, for example when the hit
    // graphic sits on the canvas object itself; that counts as no layer.
    return t->parent() ? t->gameObject().name : "";
}

TEST_P(CanvasOrderTest, DialogsAreAboveTheWindows) {
    const bool landscape = GetParam();
    const int w = landscape ? 960 : 540, h = landscape ? 540 : 960;
    // Local to the test, so it is destroyed when the body ends, before the fixture tears down the
    // stores.
    engine::Runtime rt;
    auto tmpl = engine::Template::Create("canvas");
    platform::BuildPlatformCanvas(tmpl->root(), landscape);
    auto& root = engine::Instantiate(*tmpl);
    auto* canvas = root.GetComponent<engine::ui::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->referenceResolution.x, landscape ? 960.0f : 540.0f);
    auto* ui = QuorvixUI::Instance();
    ui->EnableUI(true);
    ui->ShowTournamentLobby();
    EXPECT_EQ(TopmostAt(*canvas, w, h), "UIParent");
    // From here each layer is opened with the earlier ones still showing, which proves the whole
    // order: loading bar over alert dialog over popup over windows.
    ui->ShowPopup("ERROR", "Something went wrong. Please try later.");
    EXPECT_EQ(TopmostAt(*canvas, w, h), "Popup");
    ui->ShowAlertDialog(
        nullptr, "Alert", "msg", "Buy Now", "Later", [] {}, [] {});
    EXPECT_EQ(TopmostAt(*canvas, w, h), "AlertDialog");
    ui->ShowLoadingBar();
    EXPECT_EQ(TopmostAt(*canvas, w, h), "LoadingBar");
    ui->HideLoadingBar();
    ui->HideAlertDialog();
    ui->popupHandler->HidePopup();
    EXPECT_EQ(TopmostAt(*canvas, w, h), "UIParent");
    // With the platform off, a transport popup still shows over the game.
    ui->EnableUI(false);
    // With the platform off, no graphic is left at the centre to catch a tap meant for the game.
    EXPECT_EQ(TopmostAt(*canvas, w, h), "");
    // The popup is a sibling of UIParent and not its child, so it can show while UIParent is
    // inactive.
    ui->ShowPopup("ERROR", "x");
    EXPECT_EQ(TopmostAt(*canvas, w, h), "Popup");
    rt.Step();  // the texts reach the toolkit's labels
    // The toolkit's own label on the same object as the shell text: the message must reach what is
    // drawn, not just the shell's field.
    auto* shown = ui->popupHandler->messageTxt->gameObject().GetComponent<engine::ui::Text>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), "x");
}

// Names the two runs in the test output; gtest requires these suffixes to be unique and free of
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Orientations, CanvasOrderTest, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? std::string("Landscape") : std::string("Portrait");
});

TEST_F(WidgetTest, ToolkitButtonTapsReachTheShellButton) {
    auto tmpl = engine::Template::Create("canvas");
    platform::BuildPlatformCanvas(tmpl->root(), false);
    engine::Instantiate(*tmpl);
    auto* ui = QuorvixUI::Instance();
    int positive = 0;
    ui->ShowAlertDialog(
        nullptr, "Alert", "msg", "Yes", "No", [&] { ++positive; }, [] {});
    auto* button = ui->alertDialogHandler->positiveBtn->gameObject().GetComponent<engine::ui::Button>();
    ASSERT_NE(button, nullptr);
    // Raises the toolkit button's event instead of calling the shell button's Click, so the link
    // between the two is what gets tested. A count of exactly one also rules out a doubled
    // listener.
    button->onClick.Raise();
    EXPECT_EQ(positive, 1);
}

}  // namespace
