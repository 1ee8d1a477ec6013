// My Account, Edit Profile and Update Password through the real windows, against the embedded
// server: refusals, check order, link and password routes, and the three log-outs.
#include "engine/device/UrlLauncher.h"
#include "platform/core/QuorvixPrefs.h"
#include "sdk/facebook/FacebookSignInWindow.h"
#include "platform/ui/shell/ScreenKit.h"
#include "tests/platform/ui/account/ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>
#include <string>

namespace {

using platform::QuorvixPrefs;

// Adds no members of its own to the fixture. The tests share one pattern: they take Count() of a
// server path before an action and compare it afterwards, so requests made while reaching the page
// do not matter. A count that has not moved shows that a refusal was local or that a reply is
// still outstanding.
class ProfileAccountTest : public platformtest::ProfileFixture {};

TEST_F(ProfileAccountTest, EditProfileKeepsTheTypedNameOnARefusalAndSavesAValidOne) {
    RegisteredAtMyAccount();
    const std::string original = QuorvixPrefs::Username();
    TapControl("EditProfileButton");
    flow().AtWindow("EditProfileWindow");
    // The field has to show the stored name before anything is typed, so that each later check of
    // its text is about what the test typed and not about a form still being filled.
    flow().WaitUntil("profile name", [&] { return flow().Text(Control("NameField/Field")) == original; });

    // Empty: refused here, nothing sent.
    const size_t sent = Count("/edit_profile");
    TypeControl("NameField/Field", "");
    TapControl("SaveButton");
    EXPECT_EQ(flow().DismissPopup("ERROR"), "Please enter your name.");
    EXPECT_EQ(Count("/edit_profile"), sent);

    // Refused by the server: its message, the typed name kept, nothing stored.
    const std::string tooLong(65, 'x');
    // 65 characters is one more than the 64 the server's message allows, and the local check for
    // an empty name lets it through, so this refusal has to come from the server.
    TypeControl("NameField/Field", tooLong);
    TapControl("SaveButton");
    EXPECT_EQ(flow().DismissPopup("ERROR"), "Please enter a valid name (1 to 64 characters).");
    EXPECT_TRUE(LobbyShows("EditProfileWindow"));
    EXPECT_EQ(flow().Text(Control("NameField/Field")), tooLong);
    EXPECT_EQ(QuorvixPrefs::Username(), original);

    // Typing the stored name back saves that name, not the refused one again.
    TypeControl("NameField/Field", original);
    TapControl("SaveButton");
    flow().AtWindow("TournamentLobbyWindow");
    EXPECT_EQ(QuorvixPrefs::Username(), original);

    AtMyAccount();
    EXPECT_EQ(MyAccount().userNameLabel->text, original) << "the server kept the name";
    TapControl("EditProfileButton");
    flow().AtWindow("EditProfileWindow");
    flow().WaitUntil("profile name", [&] { return !flow().Text(Control("NameField/Field")).empty(); });
    TypeControl("NameField/Field", "Ava Racer");
    TapControl("SaveButton");
    flow().AtWindow("TournamentLobbyWindow");
    EXPECT_EQ(QuorvixPrefs::Username(), "Ava Racer");
    AtMyAccount();
    EXPECT_EQ(MyAccount().userNameLabel->text, "Ava Racer");
}

TEST_F(ProfileAccountTest, ASlowProfileAnswerDoesNotReplaceTheNameBeingTyped) {
    RegisteredAtMyAccount();
    const size_t answers = Count("/view_profile");
    // The path is worked out while My Account is still the current window, because waiting for
    // Edit Profile would run frames and could let the answer in. Swapping the window's name gives
    // the same field under EditProfileWindow. The name must occur in the path: if find() fails,
    // replace() throws.
    std::string field = flow().Path("Body/Viewport/Content/Name/NameField/Field");  // below My Account
    field.replace(field.find("MyAccountWindow"), std::string("MyAccountWindow").size(), "EditProfileWindow");
    UI().ShowEditProfileWindow();  // asks for the profile; the player types before any frame
    ASSERT_TRUE(engine::ui::UiTestDriver().Type(field, "Typed Name"));
    // An unchanged count shows that the typing came before the profile's answer, which is the
    // order this test depends on. The wait below then lets exactly that answer arrive.
    EXPECT_EQ(Count("/view_profile"), answers);
    WaitFor("/view_profile", answers + 1);
    EXPECT_EQ(engine::ui::UiTestDriver().GetText(field), "Typed Name");
}

// Linking Facebook from Edit Profile through the sign-in stand-in: a cancelled sign-in is the
// profile error and links nothing; a confirmed one links the identity and opens the lobby.
TEST_F(ProfileAccountTest, LinkFacebookFromEditProfile) {
    RegisteredAtMyAccount();
    const std::string window = std::string("/") + sdk::kFacebookSignInWindowName + "/Panel/";
    // The cancelled round goes first, while the account has no Facebook identity. After a
    // confirmed round the check that nothing was linked could no longer hold.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        TapControl("EditProfileButton");
        flow().AtWindow("EditProfileWindow");
        TapControl("LinkFacebookButton");
        flow().WaitUntil("the sign-in window", [] { return sdk::IsFacebookSignInWindowOpen(); });
        flow().Frames(2);
        if (!confirm) {
            flow().Tap(window + "Cancel");
            EXPECT_EQ(flow().DismissPopup("Error"), "Error updating profile.  Please try again.");
            EXPECT_TRUE(LobbyShows("EditProfileWindow"));
            // Besides refreshing the profile for the check below, this returns to the page that
            // has EditProfileButton, which the next round taps first.
            AtMyAccount();
            EXPECT_TRUE(QuorvixPrefs::FacebookID().empty());
            continue;
        }
        flow().Type(window + "Name", "Ava Linked");
        flow().Tap(window + "Continue");
        flow().AtWindow("TournamentLobbyWindow");
        AtMyAccount();  // the profile names the linked identity
        EXPECT_FALSE(QuorvixPrefs::FacebookID().empty());
    }
}

// Runs a table of bad forms through the save handler, then the masking toggle, then one real
// change of password. The real change comes last because the rows that reach the server rely on
// the registered password still being in force and different from theirs.
TEST_F(ProfileAccountTest, PasswordChecksRunInOrderAndTheSaveButtonFollowsTheForm) {
    RegisteredAtMyAccount();
    TapControl("ChangePasswordButton");
    flow().AtWindow("UpdatePasswordWindow");
    auto& form = Screen<platform::UpdatePasswordWindowUI>("UpdatePasswordWindow");
    struct Case {
        const char *oldPw, *newPw, *confirm;
        bool enabled;
        const char* popup;  // the local refusal; null: the request goes to the server
    };
    // The first row breaks two rules at once: its old password has seven characters, and its new
    // password differs from the confirmation. Expecting the message about the old password shows
    // that this check runs before the comparison. Each later local refusal has a valid old
    // password, so it reaches the next check.
    const Case cases[] = {
        {"short7!", "newpass12", "other123", false, "Must enter your last password"},
        {"oldpass12", "short", "short", false,
         "Please enter a new password.  New password must be at least 8 characters long."},
        // Four characters in eight bytes: characters count, not bytes.
        {"oldpass12", "\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9", false,
         "Please enter a new password.  New password must be at least 8 characters long."},
        {"oldpass12", "newpass12", "newpass13", false, "Password and confirm password do not match."},
        // The same password three times: the button stays off, the handler itself would send it.
        {"samepass1", "samepass1", "samepass1", false, nullptr},
        {"wrongpass1", "newpass12", "newpass12", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.oldPw) + " / " + c.newPw + " / " + c.confirm);
        TypeControl("OldPassword/Field", c.oldPw);
        TypeControl("NewPassword/Field", c.newPw);
        TypeControl("ConfirmPassword/Field", c.confirm);
        // The button's state is read after a frame, so the form has had a chance to react to all
        // three fields.
        flow().Frames(1);
        EXPECT_EQ(form.savePasswordBtn->interactable, c.enabled);
        const size_t sent = Count("/change_password");
        // The handler is called directly because a tap cannot press a button that is not
        // interactable, and five of the six rows expect it to be off. This tests the handler's own
        // checks apart from the button's state.
        form.UpdateBtn_OnClick();
        if (c.popup) {
            EXPECT_EQ(flow().DismissPopup("ERROR"), c.popup);
            EXPECT_EQ(Count("/change_password"), sent);
        } else {
            // The old password is not this player's: the server's refusal, the fields kept.
            EXPECT_EQ(flow().DismissPopup("ERROR"), "Your current password is incorrect.");
            // Exactly one request more than before: the handler sent the form once, and the popup
            // above is the answer to it.
            EXPECT_EQ(Count("/change_password"), sent + 1);
            EXPECT_EQ(flow().Text(Control("NewPassword/Field")), c.newPw);
        }
    }

    // The masking toggles.
    auto* field = form.oldPasswordField->textInput.get();
    using CT = engine::ui::InputField::ContentType;
    // The field starts masked, so the first tap shows plain text and the caption offers HIDE. The
    // second tap restores both, which leaves the field masked for the steps below.
    TapControl("ShowOldPassword");
    EXPECT_EQ(field->contentType, CT::Standard);
    EXPECT_EQ(platform::kit::Caption(*form.showCurrentPasswordBtn)->text, "HIDE");
    TapControl("ShowOldPassword");
    EXPECT_EQ(field->contentType, CT::Password);
    EXPECT_EQ(platform::kit::Caption(*form.showCurrentPasswordBtn)->text, "SHOW");

    TypeControl("OldPassword/Field", kPassword);
    TypeControl("NewPassword/Field", "Brand-new-pass");
    TypeControl("ConfirmPassword/Field", "Brand-new-pass");
    TapControl("SaveButton");
    EXPECT_EQ(flow().DismissPopup("SUCCESS"), "Successfully updated your password.");
    flow().AtWindow("MyAccountWindow");

    // The new password is the one the server takes now.
    auto ok = std::make_shared<std::optional<bool>>();
    // Both callbacks hold the shared result by value, so a reply that arrives late still writes to
    // live memory. The optional stays empty until one of them runs; false covers a refusal as well
    // as a transport error.
    platform::QuorvixWebService::Instance()->LoginEmail(
        "player@example.com", "Brand-new-pass", [ok](const platform::LoginResponse& r) { *ok = r.IsSuccess(); },
        [ok](const std::string&) { *ok = false; });
    flow().WaitUntil("log in with the new password", [&] { return ok->has_value(); });
    EXPECT_TRUE(**ok);
}

// Writes the account's state straight into the stored preferences instead of linking each method
// for real, then checks where the link button leads.
TEST_F(ProfileAccountTest, LinkButtonOffersLinkingUntilEveryMethodIsLinked) {
    RegisteredAtMyAccount();
    struct Case {
        const char* email;
        bool phoneVerified;
        const char* facebook;
        int status;
        bool alreadyLinked;
        bool linkMode;
    };
    // The first row has e-mail, verified phone and Facebook, so there is nothing left to link.
    // Each of the next three lacks exactly one of them, which shows that a single gap is enough to
    // offer linking. The last row lacks all three, yet its status 7 makes the landing window open
    // for sign-up, not linking.
    const Case cases[] = {
        {"player@example.com", true, "fb-1", 1, true, false},
        {"", true, "fb-1", 11, false, true},
        {"player@example.com", false, "fb-1", 1, false, true},
        {"player@example.com", true, "", 1, false, true},
        {"", false, "", 7, false, false},  // a guest: sign-up mode
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " " + c.facebook + " " + std::to_string(c.status));
        // The page is opened before the preferences are written, so that nothing stored while it
        // opens can replace the row's values before the tap. It also brings the test back from the
        // landing window of the previous row.
        AtMyAccount();
        QuorvixPrefs::SetEmail(c.email);
        QuorvixPrefs::SetIsPhoneVerified(c.phoneVerified);
        QuorvixPrefs::SetFacebookID(c.facebook);
        QuorvixPrefs::SetUserStatus(c.status);
        TapControl("LinkAccountButton");
        if (c.alreadyLinked) {
            EXPECT_EQ(flow().DismissPopup("Already Linked"), "Your account is already linked.");
            continue;
        }
        flow().WaitUntil("landing", [&] { return UI().landingScreenUI->IsWindowActive("LandingWindow"); });
        EXPECT_FALSE(UI().landingScreenUI->landing.IsLogin);
        EXPECT_EQ(UI().landingScreenUI->landing.IsLinking, c.linkMode);
    }
}

TEST_F(ProfileAccountTest, WithdrawOpensTheConfiguredAddressInTheBrowser) {
    auto browser = std::make_shared<engine::RecordingUrlLauncher>();
    engine::UrlLauncher::Install(browser);
    GuestAtMyAccount();
    TapControl("WithdrawButton");
    // The recorder is taken out before the checks, so it does not stay installed for later tests.
    // The local pointer keeps the recorded list alive.
    engine::UrlLauncher::Install(nullptr);
    EXPECT_EQ(browser->opened, (std::vector<std::string>{config_.withdrawURL}));
    // Without this, an empty configured address would match an empty recorded one and the check
    // above would prove nothing.
    EXPECT_FALSE(config_.withdrawURL.empty());
}

TEST_F(ProfileAccountTest, PasswordButtonRoutesByAccount) {
    RegisteredAtMyAccount();
    // Registered with an e-mail address: the password form.
    TapControl("ChangePasswordButton");
    flow().AtWindow("UpdatePasswordWindow");

    // Registered without one: first link an e-mail address ("Link Later" closes, "Link Now" links).
    AtMyAccount();
    // Clearing the stored address is enough to make this account look as if it had registered
    // without one; the server's record is not touched.
    QuorvixPrefs::SetEmail("");
    TapControl("ChangePasswordButton");
    flow().WaitUntil("the dialog", [&] { return UI().alertDialogHandler->IsShown(); });
    // It has no icon of its own: none shows (not a white square).
    EXPECT_TRUE(UI().alertDialogHandler->icon->texture || !UI().alertDialogHandler->icon->gameObject().activeInHierarchy());
    flow().AnswerAlert("Link Email", false);
    EXPECT_TRUE(LobbyShows("MyAccountWindow"));
    TapControl("ChangePasswordButton");
    flow().AnswerAlert("Link Email", true);
    flow().WaitUntil("landing", [&] { return UI().landingScreenUI->IsWindowActive("LandingWindow"); });
    EXPECT_TRUE(UI().landingScreenUI->landing.IsLinking);

    // A guest: the register-now page.
    AtMyAccount();
    // Status 7 marks a guest, as in the last row of the link button's table. The e-mail is still
    // empty from the step above, so this also shows that the guest route wins over the offer to
    // link an address.
    QuorvixPrefs::SetUserStatus(7);
    TapControl("ChangePasswordButton");
    flow().WaitUntil("register now", [&] {
        return UI().onboardingTutorialUI->IsWindowActive("RegisterNowQuorvixWindow");
    });
}

// My Account's log-out is local at once and the start page registers the next guest at once; the
// log-out's reply, whenever it comes, leaves that guest stored.
TEST_F(ProfileAccountTest, MyAccountLogOutIsLocalAtOnceAndEndsAsAFreshGuest) {
    RegisteredAtMyAccount();
    const int player = QuorvixPrefs::UserId();
    // Both counts are taken before the tap, because the log-out and the next guest's registration
    // are separate requests and each is awaited by its own count.
    const size_t logouts = Count("/logout"), guests = Count("/register_newuser");
    ASSERT_TRUE(TapNow("LogoutButton"));
    EXPECT_TRUE(QuorvixPrefs::Email().empty());
    EXPECT_TRUE(StartPageShown());
    EXPECT_EQ(Count("/logout"), logouts) << "the reply is still on its way";
    WaitFor("/logout", logouts + 1);
    WaitFor("/register_newuser", guests + 1);
    // A few more frames give reply handlers still pending the chance to run, so a clean-up that
    // wrongly removed the new guest would show in the checks below.
    flow().Frames(5);
    EXPECT_FALSE(QuorvixPrefs::AccessToken().empty());
    EXPECT_NE(QuorvixPrefs::UserId(), player);
    EXPECT_NE(QuorvixPrefs::UserId(), 0);
}

// The reply's clean-up, for the order of arrival the server does not let a test choose.
TEST_F(ProfileAccountTest, TheLogOutReplyCleansUpOnlyWhileNoNewSessionIsStored) {
    GuestAtMyAccount();
    // The round with a new session has to come first: it expects no start page, while the other
    // round opens it.
    for (const bool newSession : {true, false}) {
        SCOPED_TRACE(newSession ? "a new guest stored before the reply" : "nothing stored since");
        QuorvixPrefs::ClearPrefs();  // as the log-out left it
        // 77 is a marker for the clean-up. With a session stored it must survive the reply; with
        // none it must be back to 0.
        QuorvixPrefs::SetUserId(77);
        if (newSession) QuorvixPrefs::SetAccessToken("the-new-guest-session");
        platform::MyAccountWindowUI::OnLogoutResponse("");
        EXPECT_EQ(QuorvixPrefs::AccessToken(), newSession ? "the-new-guest-session" : "");
        EXPECT_EQ(QuorvixPrefs::UserId(), newSession ? 77 : 0);
        EXPECT_EQ(StartPageShown(), !newSession) << "the new guest's tutorial is not restarted";
    }
}

TEST_F(ProfileAccountTest, GuestLogOutAsksFirstAndCancelChangesNothing) {
    GuestAtMyAccount();
    const std::string session = QuorvixPrefs::AccessToken();
    TapControl("LogoutButton");
    auto& alert = *UI().alertDialogHandler;
    ASSERT_TRUE(alert.IsShown());
    EXPECT_EQ(alert.messageTxt->text,
              "You are about to logout without saving your progress.  If you don't save your account, all progress, "
              "tokens, and history will be lost. \n<color=#FF4500>Are you sure you want to logout?</color>");
    EXPECT_EQ(alert.positiveBtnTxt->text, "Log Out");
    EXPECT_TRUE(alert.icon->texture || !alert.icon->gameObject().activeInHierarchy());  // no white square
    flow().AnswerAlert("Confirmation", false);
    EXPECT_EQ(QuorvixPrefs::AccessToken(), session);
    EXPECT_TRUE(LobbyShows("MyAccountWindow"));
    // Zero is the total for the whole test so far, so neither opening the dialog nor cancelling it
    // sent a log-out.
    EXPECT_EQ(Count("/logout"), 0u);

    TapControl("LogoutButton");
    flow().AnswerAlert("Confirmation", true);
    // Compared with the old session rather than with an empty string, since the start page may
    // already have stored the next guest. The log-out's reply is awaited only afterwards, so this
    // does not depend on it.
    EXPECT_NE(QuorvixPrefs::AccessToken(), session);
    EXPECT_TRUE(StartPageShown());
    WaitFor("/logout", 1);
}

TEST_F(ProfileAccountTest, EditProfileLogOutWaitsForTheServer) {
    RegisteredAtMyAccount();
    TapControl("EditProfileButton");
    flow().AtWindow("EditProfileWindow");
    const std::string session = QuorvixPrefs::AccessToken();
    ASSERT_TRUE(TapNow("LogoutButton"));
    // Unlike My Account's log-out, the tap alone changes nothing: the session and the window stay
    // until the server has answered.
    EXPECT_EQ(QuorvixPrefs::AccessToken(), session);
    EXPECT_TRUE(LobbyShows("EditProfileWindow"));
    WaitFor("/logout", 1);
    EXPECT_NE(QuorvixPrefs::AccessToken(), session);
    EXPECT_TRUE(QuorvixPrefs::Email().empty());
    EXPECT_TRUE(StartPageShown());
}

// Through the web service, as the lobby's join and the game-over screen do it: one score in a
// free tournament, which counts as practice.
void PlayFreeTournament(content::flows::Flow& flow, float score) {
    auto* ws = platform::QuorvixWebService::Instance();
    auto levels = std::make_shared<std::optional<platform::LevelsResponse>>();
    // The error callback does nothing, so a failed request leaves the optional empty and shows up
    // as the wait below not being met.
    ws->GetLevels(ws->GameUID(), platform::GameType::OFFLINE, [levels](const platform::LevelsResponse& r) { *levels = r; },
                  [](const std::string&) {});
    flow.WaitUntil("the tournaments", [&] { return levels->has_value(); });
    // 0 stands for no match found. The loop does not stop at the first hit, so with several free,
    // running tournaments that need no password the last in the list is joined.
    int id = 0;
    for (const auto& t : (*levels)->data)
        if (t.entryFee == 0.0f && t.secondsLeft > 0 && !t.askPassword) id = t.id;
    ASSERT_NE(id, 0);
    auto token = std::make_shared<std::string>();
    // An empty token means no answer yet, so a failure stores "-" to end the wait at once. The
    // assertion after the wait then tells a failure from a real token.
    ws->JoinTournament(id, [token](const platform::JoinMatchResponse& r) { *token = r.data ? r.data->token : "-"; },
                       [token](const std::string&) { *token = "-"; });
    flow.WaitUntil("the match", [&] { return !token->empty(); });
    ASSERT_NE(*token, "-");
    auto saved = std::make_shared<std::optional<bool>>();
    ws->SaveScore(*token, score, [saved](const platform::SaveScoreResponse& r) { *saved = r.IsSuccess(); },
                  [saved](const std::string&) { *saved = false; });
    flow.WaitUntil("the score saved", [&] { return saved->has_value(); });
    ASSERT_TRUE(**saved);
}

TEST_F(ProfileAccountTest, ProfileViewTabsSwitchStatisticsAndAskOnceForEachChange) {
    RegisteredAtMyAccount();
    PlayFreeTournament(flow(), 1234);
    UI().tournamentLobbyScreenUI->ShowViewProfileWindow("");
    flow().AtWindow("ViewProfileWindow");
    auto& view = Screen<platform::ViewProfileWindowUI>("ViewProfileWindow");
    flow().WaitUntil("the profile", [&] { return view.currentProfileData.has_value(); });
    EXPECT_EQ(view.userNameTxt->text, QuorvixPrefs::Username());
    EXPECT_EQ(view.profileTournamentType->text, "Tournaments");
    // A free tournament's match is a tournament match: its score is the tournament history.
    EXPECT_EQ(view.profileHighestScore->text, "1234");
    auto* rows = view.listBox->GetItem();
    flow().WaitUntil("the tournament scores", [&] { return rows->transform().childCount() == 1; });
    EXPECT_EQ(rows->transform().GetChild(0).Find("Score")->gameObject().GetComponent<platform::ShellText>()->text,
              "1234");

    // The baseline is taken once the tournament scores are in. From here the first tap on Practice
    // adds one request, the second adds none, and going back to Tournaments makes it two.
    const int asked = view.scoreboardRequests;
    TapControl("PracticeTab");
    EXPECT_EQ(view.profileTournamentType->text, "Practices");
    EXPECT_EQ(view.gameType, platform::GameType::FREE);
    // No practice (a match without a tournament) was played.
    EXPECT_EQ(view.profileHighestScore->text, "0");
    // The text for an empty list is the sign that the practice answer has arrived, so the row
    // count below is not read while the request is still running.
    flow().WaitUntil("the practice scores", [&] { return view.noScoresTxt->gameObject().activeSelf(); });
    EXPECT_EQ(rows->transform().childCount(), 0);
    TapControl("PracticeTab");
    EXPECT_EQ(view.scoreboardRequests, asked + 1) << "the tab already shown asks nothing";
    TapControl("TournamentsTab");
    EXPECT_EQ(view.profileTournamentType->text, "Tournaments");
    EXPECT_EQ(view.scoreboardRequests, asked + 2);
}

}  // namespace
