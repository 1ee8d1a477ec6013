// The landing window's three modes, the log-in window's e-mail and phone sections, and the
// Facebook sign-in through the stand-in, against the embedded server.
#include "tests/platform/ui/account/AccountFixture.h"

#include "engine/core/OffLoopWork.h"
#include "platform/ui/account/QuorvixFBHelper.h"

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace platformtest {
namespace {

using platform::QuorvixPrefs;

class LandingTest : public AccountFixture {};

// One opened platform serves the whole table: each row overwrites the stored state and shows the
// landing window again, so a row also checks that nothing from the previous mode stays on screen.
TEST_F(LandingTest, LayoutFollowsTheModeAndTheLinkedMethods) {
    // The fields up to sms are the state a row sets up; the rest is what the window must then
    // show. Where a button is expected to be hidden its text is "" and is not compared.
    struct Case {
        const char* name;
        bool isLogin, isLinking;
        std::string email;
        bool phoneVerified;
        std::string facebookId;
        bool sms;
        const char *fb, *mail, *phone, *question, *action;
        bool fbShown, mailShown, phoneShown, switchShown;
    };
    // Linked methods hide their buttons only in link mode. The second row has e-mail, phone and
    // Facebook all linked and still shows every button because log in wins, while "link, e-mail
    // only" hides just the e-mail button. Missing SMS hides the phone button even in sign-up.
    const Case cases[] = {
        {"log in", true, false, "", false, "", true, "Log in with FB", "Log in with email", "Log in with phone",
         "Need an account?", "REGISTER", true, true, true, true},
        {"log in and link: log in wins", true, true, "a@b.co", true, "77", true, "Log in with FB",
         "Log in with email", "Log in with phone", "Need an account?", "REGISTER", true, true, true, true},
        {"sign up", false, false, "", false, "", true, "Use FB", "Use email", "Use phone", "Have an account?",
         "LOG IN", true, true, true, true},
        {"link, e-mail only", false, true, "a@b.co", false, "", true, "Link FB", "Link email", "Link phone", "", "",
         true, false, true, false},
        {"link, everything linked", false, true, "a@b.co", true, "77", true, "", "", "", "", "", false, false,
         false, false},
        {"sign up without SMS", false, false, "", false, "", false, "Use FB", "Use email", "", "Have an account?",
         "LOG IN", true, true, false, true},
    };
    OpenPlatform();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four values are written for every row, empty ones included, because they outlive the
        // loop step: the "77" of the second row would otherwise still be stored in the e-mail-only
        // row and hide its Facebook button. They are set before the window is shown, so that it
        // opens with this row's state.
        QuorvixPrefs::SetEmail(c.email);
        QuorvixPrefs::SetIsPhoneVerified(c.phoneVerified);
        QuorvixPrefs::SetFacebookID(c.facebookId);
        QuorvixPrefs::SetSMSAvailable(c.sms);
        UI().ShowLandingWindow(c.isLogin, c.isLinking);
        flow().AtWindow("LandingWindow");
        EXPECT_EQ(Shown(In("FacebookButton")), c.fbShown);
        EXPECT_EQ(Shown(In("EmailButton")), c.mailShown);
        EXPECT_EQ(Shown(In("PhoneOption/PhoneButton")), c.phoneShown);
        EXPECT_EQ(Shown(In("SwitchButton")), c.switchShown);
        // Each mode says what it is for (linking kept the log-in or sign-up text of before).
        EXPECT_EQ(flow().Text(In("Description")),
                  c.isLogin     ? "Log in to your Quorvix account to get back into the tournament arena"
                  : c.isLinking ? "Add another way to sign in to your Quorvix account"
                                : "Choose the most convenient way to save your progress and create your Quorvix account");
        // The text checks are guarded because a hidden button's caption is of no interest; only
        // its absence is tested.
        if (c.fbShown) {
            EXPECT_EQ(flow().Text(In("FacebookButton")), c.fb);
        }
        if (c.mailShown) {
            EXPECT_EQ(flow().Text(In("EmailButton")), c.mail);
        }
        if (c.phoneShown) {
            EXPECT_EQ(flow().Text(In("PhoneOption/PhoneButton")), c.phone);
        }
        if (c.switchShown) {
            EXPECT_EQ(flow().Text(In("SwitchButton/Question")), c.question);
            EXPECT_EQ(flow().Text(In("SwitchButton/Text")), c.action);
        }
    }
}

// Walks one path through both modes: log-in, switch to sign-up, the registration window and back,
// switch to log-in, the log-in window and back, then close. Each step starts from the mode the
// last one left, so the order matters.
TEST_F(LandingTest, SwitchFlipsBetweenLogInAndSignUpAndTheButtonsLeadThere) {
    OpenLanding(true, false);
    EXPECT_EQ(flow().Text(In("Description")), "Log in to your Quorvix account to get back into the tournament arena");
    flow().Tap(In("SwitchButton"));
    flow().Frames(1);
    EXPECT_EQ(flow().Text(In("Description")),
              "Choose the most convenient way to save your progress and create your Quorvix account");
    EXPECT_EQ(flow().Text(In("EmailButton")), "Use email");
    flow().Tap(In("EmailButton"));  // sign-up: registration, not linking
    flow().AtWindow("RegistrationWindow");
    EXPECT_EQ(flow().Text("TitleBar/Title"), "Create your account");
    flow().Tap("TitleBar/Back");  // back to sign-up
    flow().AtWindow("LandingWindow");
    // Back returned to sign-up, so a single tap gives log-in. Had Back fallen back to the log-in
    // mode, this tap would lead to sign-up and the phone button would not open the log-in window
    // expected below.
    flow().Tap(In("SwitchButton"));
    flow().Tap(In("PhoneOption/PhoneButton"));  // log-in: the log-in window, phone section
    flow().AtWindow("LoginWindow");
    EXPECT_TRUE(Shown(In("PhoneSection/LoginButton")));
    EXPECT_FALSE(Shown(In("EmailSection/LoginButton")));
    flow().Tap("TitleBar/Back");
    flow().AtWindow("LandingWindow");
    flow().Tap("TitleBar/Close");
    flow().Frames(2);
    EXPECT_FALSE(UI().landingScreenUI->IsWindowActive("LandingWindow"));
    EXPECT_FALSE(UI().isUIenabled());
}

// ---- e-mail log-in ----

TEST_F(LandingTest, EmailLogInChecksTheAddressFirstThenThePasswordAndSendsNothingMeanwhile) {
    struct Case {
        const char *email, *password;
        bool enabled;
        const char* popup;
    };
    OpenLanding(true, false);
    flow().Tap(In("EmailButton"));
    flow().AtWindow("LoginWindow");
    // The reference stays good through the loop because the log-in window is never left: every row
    // ends in a popup over the same form.
    auto& form = Screen<platform::LoginEmailUI>(In("EmailSection"));
    EXPECT_FALSE(Interactable(In("EmailSection/LoginButton")));  // empty form
    // The first row has both fields wrong and expects the address message, which proves the order
    // of the checks. "1234567" is seven characters, one below the limit, and the last row shows
    // that a good password does not make up for a bad address.
    for (const Case& c : {Case{"not-an-address", "short", false, "ERROR: Please enter a valid email address."},
                          Case{"ann@example.com", "1234567", false, "ERROR: Password must be at least 8 characters long."},
                          // Four characters in eight bytes: characters count, not bytes.
                          Case{"ann@example.com", "\u00e9\u00e9\u00e9\u00e9", false,
                               "ERROR: Password must be at least 8 characters long."},
                          Case{"not-an-address", "long-enough-1", false, "ERROR: Please enter a valid email address."}}) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password);
        flow().Type(In("EmailSection/EmailField/Field"), c.email);
        flow().Type(In("EmailSection/PasswordRow/PasswordField/Field"), c.password);
        EXPECT_EQ(Interactable(In("EmailSection/LoginButton")), c.enabled);
        // Every row leaves the button disabled, so the handler is called directly to reach the
        // checks behind it. Popup also dismisses what it reads, which keeps one row's message from
        // being read as the next one's.
        form.LoginBtn_OnClick();
        EXPECT_EQ(Popup(), c.popup);
        EXPECT_FALSE(LoadingBarShown());
    }
    EXPECT_TRUE(QuorvixPrefs::Email().empty());
}

// CreateEmailPlayer leaves the account on the server but clears the client's stored values, so
// this log-in starts as on a device that has never seen the player.
TEST_F(LandingTest, EmailLogInRefusedKeepsTheFormThenSucceedsIntoTheLobby) {
    OpenPlatform();
    CreateEmailPlayer("ann@example.com", "Right-Password-1");
    UI().ShowLoginWindow(true);
    flow().AtWindow("LoginWindow");
    flow().Type(In("EmailSection/EmailField/Field"), "ann@example.com");
    flow().Type(In("EmailSection/PasswordRow/PasswordField/Field"), "Wrong-Password-1");
    flow().Tap(In("EmailSection/LoginButton"));
    EXPECT_EQ(AwaitPopup(), "ERROR: Invalid email/password.");
    EXPECT_EQ(flow().Text(In("EmailSection/EmailField/Field")), "ann@example.com");
    EXPECT_EQ(flow().Text(In("EmailSection/PasswordRow/PasswordField/Field")), "Wrong-Password-1");
    EXPECT_TRUE(QuorvixPrefs::Email().empty());  // a refused address is not kept

    // Only the password is typed again, as the address is still in its field. Type replaces the
    // field's content, so the wrong password does not stay in front of the right one.
    flow().Type(In("EmailSection/PasswordRow/PasswordField/Field"), "Right-Password-1");
    flow().Tap(In("EmailSection/LoginButton"));
    flow().AtWindow("TournamentLobbyWindow");
    // The stored values were cleared before the log-in, so a user id and a token here can only
    // come from its reply.
    EXPECT_GT(QuorvixPrefs::UserId(), 0);
    EXPECT_FALSE(QuorvixPrefs::AccessToken().empty());
    EXPECT_EQ(QuorvixPrefs::Email(), "ann@example.com");
    EXPECT_FALSE(UI().landingScreenUI->IsWindowActive("LoginWindow"));
}

TEST_F(LandingTest, ShowPasswordUnmasksAndMasksAgainAndResetPasswordAnswersWithTheServersText) {
    OpenLanding(true, false);
    flow().Tap(In("EmailButton"));
    flow().AtWindow("LoginWindow");
    // A plain pointer into the open window's field; it is used only while that window stays up.
    // The button's caption names what the next tap does, so it reads HIDE while the password is
    // readable.
    auto* field = Screen<platform::LoginEmailUI>(In("EmailSection")).passwordField->textInput.get();
    using CT = engine::ui::InputField::ContentType;
    EXPECT_EQ(field->contentType, CT::Password);
    flow().Tap(In("EmailSection/PasswordRow/ShowPassword"));
    EXPECT_EQ(field->contentType, CT::Standard);
    EXPECT_EQ(flow().Text(In("EmailSection/PasswordRow/ShowPassword")), "HIDE");
    flow().Tap(In("EmailSection/PasswordRow/ShowPassword"));
    EXPECT_EQ(field->contentType, CT::Password);
    EXPECT_EQ(flow().Text(In("EmailSection/PasswordRow/ShowPassword")), "SHOW");

    flow().Type(In("EmailSection/EmailField/Field"), "nobody");
    flow().Tap(In("EmailSection/ForgotPassword"));
    EXPECT_EQ(Popup(), "ERROR: Please enter a valid email address.");
    // No player in this test has this address, yet the answer is a success: the text does not tell
    // whether an account exists.
    flow().Type(In("EmailSection/EmailField/Field"), "nobody@example.com");
    flow().Tap(In("EmailSection/ForgotPassword"));
    EXPECT_EQ(AwaitPopup(),
              "SUCCESS: If an account exists for this address, we have sent a link to reset the password.");
    EXPECT_TRUE(UI().landingScreenUI->IsWindowActive("LoginWindow"));
}

TEST_F(LandingTest, FailureTextsOfTheLogInPaths) {
    struct Case {
        const char* error;
        const char* email;     // what the e-mail log-in shows
        const char* facebook;  // what the Facebook log-in shows ("" nothing)
    };
    OpenPlatform();
    // The failure handlers are called directly, without a server or a log-in window, so this bare
    // component is enough. A 401 is recognised at the start or the end of the text; other errors
    // are shown as they are by the e-mail log-in and not at all by the Facebook one.
    platform::LoginEmailUI email;
    for (const Case& c : {Case{"401 Unauthorized", "ERROR: Invalid email/password.", "ERROR: You need to register first."},
                          Case{"HTTP 401", "ERROR: Invalid email/password.", "ERROR: You need to register first."},
                          Case{"500 Internal Server Error", "ERROR: 500 Internal Server Error", ""},
                          Case{"Facebook login failed/cancelled.", "ERROR: Facebook login failed/cancelled.", ""}}) {
        SCOPED_TRACE(c.error);
        email.OnLoginEmailFailure(c.error);
        EXPECT_EQ(Popup(), c.email);
        platform::LandingWindowUI::OnLoginFBFailure(c.error);
        EXPECT_EQ(Popup(), c.facebook);
    }
}

// ---- phone log-in ----

TEST_F(LandingTest, PhoneLogInSendsPlusOneAndTheDigitsAndShowsTheServersRefusal) {
    OpenPlatform();
    // Without SMS the phone button is hidden, so this has to be set before the landing window is
    // shown.
    QuorvixPrefs::SetSMSAvailable(true);
    UI().ShowLandingWindow(true, false);
    flow().AtWindow("LandingWindow");
    flow().Tap(In("PhoneOption/PhoneButton"));
    flow().AtWindow("LoginWindow");
    // Nine digits, one short of the ten the form wants. The button is disabled, so the handler is
    // called directly, and the short number must not be stored.
    flow().Type(In("PhoneSection/PhoneRow/PhoneField/Field"), "555123456");  // 9
    EXPECT_FALSE(Interactable(In("PhoneSection/LoginButton")));
    Screen<platform::LoginPhoneUI>(In("PhoneSection")).ContinueBtn_OnClick();
    EXPECT_EQ(Popup(), "ERROR: Please enter your phone number.");
    EXPECT_TRUE(QuorvixPrefs::PhoneNumber().empty());

    flow().Type(In("PhoneSection/PhoneRow/PhoneField/Field"), "5551234567");
    EXPECT_TRUE(Interactable(In("PhoneSection/LoginButton")));
    flow().Tap(In("PhoneSection/LoginButton"));
    // Checked before the reply is awaited: the number is stored as soon as it is sent, with +1 in
    // front of 5551234567, and stays stored after the refusal. The e-mail log-in differs, as it
    // keeps no refused address.
    EXPECT_EQ(QuorvixPrefs::PhoneNumber(), "+15551234567");
    EXPECT_EQ(AwaitPopup(), "ERROR: No account is registered with this phone number.");
    EXPECT_EQ(flow().Text(In("PhoneSection/PhoneRow/PhoneField/Field")), "5551234567");
}

// The server's clock is the test's: a second code for a number is sent only after a pause.
class PhoneLogInTest : public AccountFixture {
  protected:
    // Set in the constructor, which runs before SetUp and so before any test can open the
    // platform. The clock reads now_ at each call, so adding to it moves the server's time at
    // once.
    PhoneLogInTest() {
        serverOptions_.clock = [this] { return now_->load(); };
    }
    std::shared_ptr<std::atomic<std::int64_t>> now_ = std::make_shared<std::atomic<std::int64_t>>(1'800'000'000);
};

// Three codes go to the same number: one from registering, one from logging in and one from the
// resend. The clock is moved by 60 before the second and the third, or the server would hold them
// back.
TEST_F(PhoneLogInTest, PhoneLogInWithTheCodeFromTheOutboxOpensTheLobbyAsTheSamePlayer) {
    // A player with a verified phone, made through the registration flow, then logged out.
    content::flows::Flow reg(rt(), {{"phone", "5550001111"}}, &log_);
    content::flows::FindFlow("register-phone")->run(reg);
    const int player = QuorvixPrefs::UserId();
    QuorvixPrefs::ClearPrefs();

    *now_ += 60;
    UI().ShowLoginWindow(false);
    flow().AtWindow("LoginWindow");
    flow().Type(In("PhoneSection/PhoneRow/PhoneField/Field"), "5550001111");
    flow().Tap(In("PhoneSection/LoginButton"));
    flow().AtWindow("VerifyPhoneWindow");
    EXPECT_EQ(flow().Text(In("PhoneNumber")), "+15550001111");
    flow().Tap("TitleBar/Back");  // the opener's way back: the log-in window
    flow().AtWindow("LoginWindow");
    // Opened by hand this time, with an empty way back because Back is not tapped again. The
    // number must be the one the log-in used, since the code is looked up and checked for it.
    UI().ShowVerifyPhoneWindow("+15550001111", false, [] {});
    flow().AtWindow("VerifyPhoneWindow");
    *now_ += 60;
    flow().Tap(In("ResendButton"));
    EXPECT_EQ(AwaitPopup(), "OTP RESENT: OTP has been resent successfully.");
    std::string code;
    // Each message overwrites the code, so the last one in the outbox, the resent one, is used.
    // The code is taken as the last six characters of the body.
    for (const auto& m : flow().DevOutbox("+15550001111")) code = m.body.substr(m.body.size() - 6);
    flow().Type(In("OtpField/Field"), code);
    flow().Tap(In("VerifyButton"));
    flow().AtWindow("TournamentLobbyWindow");
    EXPECT_EQ(QuorvixPrefs::UserId(), player);
    EXPECT_FALSE(QuorvixPrefs::AccessToken().empty());
}

// ---- Facebook ----

TEST_F(LandingTest, FacebookSignUpThenLogInAsTheSamePlayerAndCancelShowsWhy) {
    OpenLanding(false, false);
    // Kept to tell an upgraded guest from a new player: signing up and logging in later must both
    // end with this id.
    const int guest = QuorvixPrefs::UserId();
    flow().Tap(In("FacebookButton"));
    EXPECT_TRUE(LoadingBarShown());
    FacebookCancel();
    // This is the sign-up mode, which shows the reason; the log-in's failure handler stays silent
    // for the same text. The time scale is checked afterwards so that a cancelled sign-in cannot
    // leave the game paused.
    EXPECT_EQ(AwaitPopup(), "ERROR: Facebook login failed/cancelled.");
    EXPECT_FALSE(LoadingBarShown());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);

    // The picture the sign-in stored is uploaded with the registration, decoded nowhere on the way
    // (the stored PNG is sent as it is).
    engine::OffLoopWorkWatch decodes;
    flow().Tap(In("FacebookButton"));
    FacebookSignIn("Fay Tester");  // no e-mail: the registration goes on without one
    flow().AtWindow("TournamentLobbyWindow");
    flow().WaitIdle();
    EXPECT_EQ(QuorvixPrefs::UserId(), guest);  // the guest became the Facebook player
    EXPECT_EQ(QuorvixPrefs::Username(), "Fay Tester");
    EXPECT_FALSE(QuorvixPrefs::ProfilePic().empty());
    // The lobby can open before the upload is done, so the server's profile is asked again and
    // again until its image is a path under /images/.
    flow().WaitUntil("the picture's upload", [&] {
        const auto profile = Await<platform::ViewProfileResponse>([&](auto ok, auto fail) { WS().ViewProfile("", ok, fail); });
        return profile.data && profile.data->image.find("/images/") != std::string::npos;
    });
    // The watch was made before the tap, so it covers the whole sign-in and upload. An empty list
    // means none of the watched work ran on the test's own thread.
    EXPECT_EQ(decodes.RanOn(std::this_thread::get_id()), std::vector<std::string>{});
    EXPECT_FALSE(UI().landingScreenUI->IsWindowActive("RegistrationSuccessWindow"));

    // The Facebook session and the stored player are separate, so both are dropped. The name typed
    // next differs in case and outer spaces but must lead to the same player.
    WS().FBLogout();
    QuorvixPrefs::ClearPrefs();
    UI().ShowLandingWindow(true, false);
    flow().AtWindow("LandingWindow");
    flow().Tap(In("FacebookButton"));
    FacebookSignIn("  fay tester ");  // the same identity
    flow().AtWindow("TournamentLobbyWindow");
    EXPECT_EQ(QuorvixPrefs::UserId(), guest);
}

// Log-in and link both set: the log-in action, so an unknown identity is not linked to the guest.
TEST_F(LandingTest, FacebookLogInOfAnUnregisteredIdentityTellsToRegisterFirst) {
    OpenLanding(true, true);
    flow().Tap(In("FacebookButton"));
    FacebookSignIn("Nobody Yet");
    EXPECT_EQ(AwaitPopup(), "ERROR: You need to register first.");
    // Waits for remaining work first, so that a lobby opening late would still be caught by the
    // checks below.
    flow().WaitIdle();
    EXPECT_TRUE(UI().landingScreenUI->IsWindowActive("LandingWindow"));
    EXPECT_FALSE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));
}

TEST_F(LandingTest, LinkingFacebookToARegisteredPlayerEndsInTheLobby) {
    OpenPlatform();
    CreateGuest();
    auto r = Await<platform::RegisterResponse>(
        [&](auto ok, auto fail) { WS().RegisterEmail("link@example.com", "Some-Password-1", ok, fail); });
    ASSERT_TRUE(r.IsSuccess());
    // The e-mail was registered straight through the web service, past the windows that would
    // store it, so it is stored here by hand. The landing window hides its e-mail button because
    // of it. The Facebook e-mail used below is a different one, which does not prevent linking.
    QuorvixPrefs::SetEmail("link@example.com");
    UI().ShowLandingWindow(false, true);
    flow().AtWindow("LandingWindow");
    EXPECT_FALSE(Shown(In("EmailButton")));
    flow().Tap(In("FacebookButton"));
    FacebookSignIn("Lin Ker", "lin@example.com");
    EXPECT_EQ(AwaitPopup(), "SUCCESS: Successfully linked your account");
    flow().AtWindow("TournamentLobbyWindow");
}

// Requests the stand-in cannot answer end through the failure callback: the loading bar goes.
class NoUserFacebook : public sdk::DesktopFacebook {
  public:
    // The sign-in window still works and can be completed, but whoever asks afterwards finds no
    // user.
    bool IsLoggedIn() const override { return false; }
};

TEST_F(LandingTest, FacebookRequestsThatCannotFinishTakeTheLoadingBarAway) {
    OpenLanding(true, false);
    // An SDK that has not finished starting.
    sdk::Facebook::Install(std::make_shared<sdk::DesktopFacebook>());
    flow().Tap(In("FacebookButton"));
    flow().Frames(2);
    EXPECT_FALSE(LoadingBarShown());
    EXPECT_FALSE(sdk::IsFacebookSignInWindowOpen());

    // A sign-in after which no user is reported.
    auto noUser = std::make_shared<NoUserFacebook>();
    sdk::Facebook::Install(noUser);
    noUser->Init({"", "k"}, {}, {});
    flow().Frames(2);
    flow().Tap(In("FacebookButton"));
    FacebookSignIn("Ghost");
    flow().WaitIdle(5);
    EXPECT_EQ(Popup(), "");  // log-in shows nothing for it
}

// The profile answer decides the outcome: a name alone is enough (no e-mail), neither name nor
// e-mail is a failure with the answer's empty error text.
class ScriptedProfileFacebook : public sdk::DesktopFacebook {
  public:
    std::map<std::string, std::string> profile;
    void API(const std::string& query, GraphCallback done) override {
        if (query.rfind("/me?", 0) != 0) return DesktopFacebook::API(query, std::move(done));
        sdk::FacebookGraphResult r;
        r.resultDictionary = profile;
        done(r);
    }
};

TEST_F(LandingTest, FacebookProfileAnswersDecideBetweenRegisteringAndFailing) {
    struct Case {
        std::map<std::string, std::string> profile;
        const char* outcome;
    };
    OpenPlatform();
    for (const Case& c : {Case{{{"id", "1"}, {"name", "Nia"}}, "register Nia <>"},
                          Case{{{"id", "1"}, {"email", "n@x.io"}}, "register  <n@x.io>"},
                          Case{{{"id", "1"}}, "failure ''"}}) {
        auto fb = std::make_shared<ScriptedProfileFacebook>();
        fb->profile = c.profile;
        sdk::Facebook::Install(fb);
        fb->Init({"", "k"}, {}, {});
        flow().Frames(2);
        auto helper = platform::QuorvixFBHelper::Create("k");
        // Empty means no answer yet, which is what the wait below tests. The failure text is
        // therefore wrapped in words and quotes, or an empty error would look like no answer. The
        // callbacks write to it by reference, so it has to outlive the wait.
        std::string outcome;
        helper->RegisterRequest(
            [&](const std::string&, const std::string& email, const std::string& name, auto picture) {
                outcome = "register " + name + " <" + email + ">";
                EXPECT_TRUE(picture);
            },
            [&](const std::string& e) { outcome = "failure '" + e + "'"; });
        FacebookSignIn("Whoever");
        flow().WaitUntil("the helper's answer", [&] { return !outcome.empty(); });
        EXPECT_EQ(outcome, c.outcome);
    }
}

}  // namespace
}  // namespace platformtest
