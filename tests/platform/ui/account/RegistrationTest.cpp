// The registration window's e-mail and phone sections in create and link mode, the one-time
// code window and the registration success window, against the embedded server.
#include "engine/device/UrlLauncher.h"
#include "tests/platform/ui/account/AccountFixture.h"

namespace platformtest {
namespace {

using platform::QuorvixPrefs;

// Drives the registration, code and success windows through taps and typed text, and reads the
// outcome from popups, visible controls and the values kept in QuorvixPrefs. The helpers at the
// top open the form as a fresh guest, fill in the e-mail section and fetch a code from the
// development outbox. Refusals made by the form itself are read with Popup, while answers that
// need an exchange are awaited with AwaitPopup or by waiting for the next window. Create mode and
// link mode share the same windows, so many checks compare what one mode shows and the other
// hides.
class RegistrationTest : public AccountFixture {
  protected:
    // The guest must exist before the window opens, because registering and linking both build on
    // the current account. The first flag picks the e-mail or phone section, the second link mode
    // over create mode.
    void OpenRegistration(bool email, bool linking) {
        OpenPlatform();
        CreateGuest();
        UI().ShowRegistrationWindow(email, linking);
        flow().AtWindow("RegistrationWindow");
    }
    // Fills the two fields and stops there; ticking the terms and pressing the button stay with
    // the caller, so a test can leave either out.
    void FillEmail(const std::string& email, const std::string& password) {
        flow().Type(In("EmailSection/EmailField/Field"), email);
        flow().Type(In("EmailSection/PasswordField/Field"), password);
    }
    // Each message overwrites the one before, so the last one listed wins. The code is taken as
    // the final six characters of the body, which ties this helper to the wording of the message.
    // With no message for the number the result is empty.
    std::string LatestCode(const std::string& phone) {
        std::string code;
        for (const auto& m : flow().DevOutbox(phone)) code = m.body.substr(m.body.size() - 6);
        return code;
    }
};

// The rows are ordered by how far they get: address, then password, then terms. The first row has
// both a bad address and a short password and must report the address, which proves the order. The
// link rows stop at the password, since a valid one would pass on to a real request.
TEST_F(RegistrationTest, EmailChecksRunInOrderAndTheTermsOnlyInCreateMode) {
    struct Case {
        bool linking;
        const char *email, *password;
        bool terms;
        const char* popup;
    };
    // Eight é are eight characters in sixteen bytes and reach the terms check. Four é fill eight
    // bytes, so a check that counted bytes would wrongly let them through.
    const Case cases[] = {
        {false, "bad", "short", false, "ERROR: Please enter a valid email address."},
        {false, "ann@example.com", "1234567", false, "ERROR: Password must be at least 8 characters long."},
        {false, "ann@example.com", "12345678", false, "ERROR: Please accept our Terms of Use and Privacy Policy."},
        {true, "ann@example.com", "1234567", false, "ERROR: Password must be at least 8 characters long."},
        // Four characters in eight (or twelve) bytes: characters count, not bytes.
        {false, "ann@example.com", "\u00e9\u00e9\u00e9\u00e9", false, "ERROR: Password must be at least 8 characters long."},
        {true, "ann@example.com", "\u20ac\u20ac\u20ac\u20ac", false, "ERROR: Password must be at least 8 characters long."},
        {false, "ann@example.com", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", false,
         "ERROR: Please accept our Terms of Use and Privacy Policy."},
    };
    OpenPlatform();
    CreateGuest();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password + (c.linking ? " linking" : ""));
        UI().ShowRegistrationWindow(true, c.linking);
        flow().AtWindow("RegistrationWindow");
        EXPECT_EQ(flow().Text("TitleBar/Title"), c.linking ? "Link your account" : "Create your account");
        EXPECT_EQ(flow().Text(In("EmailSection/ContinueButton")), c.linking ? "LINK ACCOUNT" : "CREATE ACCOUNT");
        EXPECT_EQ(Shown(In("EmailSection/Terms/AgreementCheckbox")), !c.linking);
        // Linking is not signing up: no "Sign up with Facebook", no "Have an account? LOG IN".
        EXPECT_EQ(Shown(In("FacebookButton")), !c.linking);
        EXPECT_EQ(Shown(In("Links/LoginLinkEmail")), !c.linking);
        FillEmail(c.email, c.password);
        flow().Frames(1);
        // The password's tick: eight characters or more.
        auto* form = engine::FindObjectOfType<platform::RegistrationEmailUI>();
        // ASSERT leaves the test here, so the tick is not dereferenced below when the form or its
        // object is missing.
        ASSERT_TRUE(form && form->isValidPassword.get());
        const std::string_view popup = c.popup;
        // The expected tick is derived from the expected popup. For "12345678" the popup is about
        // the terms, so the tick must be on; for "1234567" it is about the password, so the tick
        // must be off. A row that fails on the address says nothing about its password and is
        // skipped.
        if (popup.find("valid email") == std::string_view::npos) {  // past the address: the password decides
            EXPECT_EQ(form->isValidPassword->activeSelf(), popup.find("Password must") == std::string_view::npos);
        }
        flow().Tap(In("EmailSection/ContinueButton"));
        EXPECT_EQ(Popup(), c.popup);
        // A local refusal must not leave the window in its loading state.
        EXPECT_FALSE(LoadingBarShown());
    }
    EXPECT_TRUE(QuorvixPrefs::Email().empty());
}

// The first player exists to occupy the address; the guest created after it is the one that
// registers.
TEST_F(RegistrationTest, EmailRegistrationOpensTheSuccessWindowOverTheLobbyAndARefusalKeepsTheForm) {
    OpenPlatform();
    CreateEmailPlayer("taken@example.com", "Some-Password-1");
    CreateGuest();
    UI().ShowRegistrationWindow(true, false);
    flow().AtWindow("RegistrationWindow");
    FillEmail("taken@example.com", "Another-Pass-1");
    flow().Tap(In("EmailSection/Terms/AgreementCheckbox"));
    flow().Tap(In("EmailSection/ContinueButton"));
    EXPECT_EQ(AwaitPopup(),
              "ERROR: Sorry there was an issue with your email or password.  Please try again.\n"
              "This e-mail address is already registered.");
    EXPECT_FALSE(LoadingBarShown());
    EXPECT_EQ(flow().Text(In("EmailSection/EmailField/Field")), "taken@example.com");
    EXPECT_EQ(flow().Text(In("EmailSection/PasswordField/Field")), "Another-Pass-1");

    // Just the address is retyped. Success therefore also shows that the refused form kept its
    // password and its ticked terms.
    flow().Type(In("EmailSection/EmailField/Field"), "new@example.com");
    flow().Tap(In("EmailSection/ContinueButton"));
    flow().AtWindow("RegistrationSuccessWindow");
    EXPECT_TRUE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));
    EXPECT_EQ(QuorvixPrefs::Email(), "new@example.com");
    EXPECT_TRUE(Shown(In("EmailInstructions")));
    flow().Tap(In("ResendEmailButton"));  // the mail just went: the server asks to wait
    EXPECT_EQ(AwaitPopup(), "ERROR: Please wait before requesting another e-mail.");
    EXPECT_FALSE(LoadingBarShown());
    flow().Tap(In("ContinueButton"));  // tappable above the lobby
    flow().AtWindow("TournamentLobbyWindow");
    // The lobby was already active beneath the success window, so reaching it does not prove that
    // the window closed; this does.
    EXPECT_FALSE(UI().landingScreenUI->IsWindowActive("RegistrationSuccessWindow"));
}

TEST_F(RegistrationTest, LinkingAnEmailSendsOnlyTheAddressAndEndsInTheLobby) {
    OpenRegistration(true, true);
    FillEmail("linked@example.com", "12345678");
    flow().Tap(In("EmailSection/ContinueButton"));
    flow().AtWindow("TournamentLobbyWindow");
    EXPECT_EQ(QuorvixPrefs::Email(), "linked@example.com");
    // The password was not set: it does not log in.
    std::optional<std::string> failure;
    // A successful log-in is ignored, so the wait below can end only through the failure callback.
    // That callback writes to a local variable, which is why the test waits for it before
    // returning.
    WS().LoginEmail("linked@example.com", "12345678", [](const auto&) {}, [&](const std::string& e) { failure = e; });
    flow().WaitUntil("log-in answer", [&] { return failure.has_value(); });
}

// The length check counts characters, not digits: "555123456" has nine and is refused, while "555
// 123 456" has nine digits but eleven characters and passes.
TEST_F(RegistrationTest, PhoneNeedsTenCharactersAndStoresTheNumberBeforeTheTermsCheck) {
    OpenRegistration(false, false);
    EXPECT_TRUE(Shown(In("PhoneSection/PhoneRow/PrefixField/IsValid")));
    flow().Type(In("PhoneSection/PhoneRow/PhoneField/Field"), "555123456");
    EXPECT_FALSE(Shown(In("PhoneSection/PhoneRow/PhoneField/IsValid")));
    flow().Tap(In("PhoneSection/ContinueButton"));
    EXPECT_EQ(Popup(), "ERROR: Please enter your phone number.");
    EXPECT_TRUE(QuorvixPrefs::PhoneNumber().empty());
    flow().Type(In("PhoneSection/PhoneRow/PhoneField/Field"), "555 123 456");  // as typed, no clean-up
    EXPECT_TRUE(Shown(In("PhoneSection/PhoneRow/PhoneField/IsValid")));
    flow().Tap(In("PhoneSection/ContinueButton"));
    EXPECT_EQ(Popup(), "ERROR: Please accept our Terms of Use and Privacy Policy.");
    // The number is stored with the +1 prefix although the terms check then refused the form.
    EXPECT_EQ(QuorvixPrefs::PhoneNumber(), "+1555 123 456");
}

TEST_F(RegistrationTest, PhoneRegistrationVerifiesTheCodeAndBackReturnsToTheLinkForm) {
    OpenRegistration(false, false);
    flow().Type(In("PhoneSection/PhoneRow/PhoneField/Field"), "5552223333");
    flow().Tap(In("PhoneSection/Terms/AgreementCheckbox"));
    flow().Tap(In("PhoneSection/ContinueButton"));
    flow().AtWindow("VerifyPhoneWindow");
    EXPECT_EQ(flow().Text(In("PhoneNumber")), "+15552223333");

    auto& verify = Screen<platform::VerifyPhoneWindowUI>("");
    // Calling the handler directly shows that the empty-code check sits in the handler itself.
    verify.VerifyBtn_OnClick();  // empty code
    EXPECT_EQ(Popup(), "ERROR: Please enter your OTP.");
    flow().Type(In("OtpField/Field"), "000000");
    flow().Tap(In("VerifyButton"));
    EXPECT_EQ(AwaitPopup(), "ERROR: Invalid OTP.");
    EXPECT_EQ(flow().Text(In("OtpField/Field")), "000000");

    // Back: the phone section in link mode, whatever the mode was, with the number cleared.
    flow().Tap("TitleBar/Back");
    flow().AtWindow("RegistrationWindow");
    EXPECT_EQ(flow().Text("TitleBar/Title"), "Link your account");
    EXPECT_EQ(flow().Text(In("PhoneSection/ContinueButton")), "LINK ACCOUNT");
    EXPECT_FALSE(Shown(In("PhoneSection/Terms/AgreementCheckbox")));
    EXPECT_EQ(flow().Text(In("PhoneSection/PhoneRow/PhoneField/Field")), "");
    EXPECT_TRUE(QuorvixPrefs::PhoneNumber().empty());

    // Reopened with the number, the code from the outbox registers the phone.
    UI().ShowVerifyPhoneWindow("+15552223333", true, [] {});
    flow().AtWindow("VerifyPhoneWindow");
    EXPECT_EQ(flow().Text(In("OtpField/Field")), "");  // cleared when shown
    // The guest's id and token are kept to compare after the code is accepted: adding a phone must
    // not switch to another account.
    const int guest = QuorvixPrefs::UserId();
    const std::string token = QuorvixPrefs::AccessToken();
    flow().Type(In("OtpField/Field"), LatestCode("+15552223333"));
    flow().Tap(In("VerifyButton"));
    flow().AtWindow("TournamentLobbyWindow");
    EXPECT_FALSE(UI().landingScreenUI->IsWindowActive("RegistrationSuccessWindow"));
    EXPECT_EQ(QuorvixPrefs::UserId(), guest);
    EXPECT_EQ(QuorvixPrefs::AccessToken(), token);  // the account that added the phone
}

// Stands in for the system's launcher: it notes each address in order and reports success without
// opening anything.
class RecordingLauncher : public engine::UrlLauncher {
  public:
    std::vector<std::string> opened;
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
};

TEST_F(RegistrationTest, LinksOpenTheTermsOverTheFormThePublicPageAndTheLogIn) {
    auto launcher = std::make_shared<RecordingLauncher>();
    // The launcher is installed globally, so it must be removed at the end of the test; the shared
    // pointer held here lets the test read what was opened.
    engine::UrlLauncher::Install(launcher);
    OpenRegistration(false, false);
    for (auto [link, type] : {std::pair{"PhoneSection/Terms/Links/TermsOfUse", "TERMS_OF_USE"},
                              std::pair{"PhoneSection/Terms/Links/PrivacyPolicy", "PRIVACY_POLICY"}}) {
        flow().Tap(In(link));
        EXPECT_EQ(UI().landingScreenUI->informationType, type);
        EXPECT_TRUE(UI().landingScreenUI->IsWindowActive("TermsOfUseOrPrivacyWindow"));
        EXPECT_TRUE(UI().landingScreenUI->IsWindowActive("RegistrationWindow"));  // under it
        // Closes the terms so that the next link on the form underneath can be tapped.
        UI().BackFromTermsOfUseOrRulesWindow();
    }
    flow().Tap(In("LearnMore"));
    // The exact list also shows that the two terms links did not go through the launcher.
    EXPECT_EQ(launcher->opened, std::vector<std::string>{"https://www.quorvix.com"});
    flow().Tap(In("Links/LoginLinkPhone"));
    flow().AtWindow("LoginWindow");
    EXPECT_TRUE(Shown(In("PhoneSection/LoginButton")));
    engine::UrlLauncher::Install(nullptr);
}

TEST_F(RegistrationTest, SuccessWindowShowsTheResendPartsOnlyForEmail) {
    OpenPlatform();
    // E-mail comes first, so the second pass proves that the parts are hidden again after having
    // been shown.
    for (bool email : {true, false}) {
        SCOPED_TRACE(email);
        UI().ShowRegistrationSuccessWindow(email);
        flow().AtWindow("RegistrationSuccessWindow");
        EXPECT_EQ(Shown(In("ResendEmailButton")), email);
        EXPECT_EQ(Shown(In("EmailInstructions")), email);
    }
}

TEST_F(RegistrationTest, FacebookButtonRegistersAndGreetsThePlayerOverTheLobby) {
    OpenRegistration(true, false);
    flow().Tap(In("FacebookButton"));
    FacebookSignIn("Reg Istrant", "reg@example.com");
    EXPECT_EQ(AwaitPopup(), "SUCCESS: You have registered successfully.");
    flow().AtWindow("TournamentLobbyWindow");
    EXPECT_EQ(QuorvixPrefs::Email(), "reg@example.com");

    // The same Facebook identity cannot register a second account; what it stored is dropped.
    CreateGuest();
    UI().ShowRegistrationWindow(true, false);
    flow().AtWindow("RegistrationWindow");
    flow().Tap(In("FacebookButton"));
    // A different e-mail is used, so the refusal must come from the Facebook identity and not from
    // a taken address.
    FacebookSignIn("Reg Istrant", "other@example.com");
    EXPECT_EQ(AwaitPopup(), "ERROR: There was an error: This Facebook account is already registered.");
    EXPECT_TRUE(QuorvixPrefs::Email().empty());
    EXPECT_TRUE(QuorvixPrefs::Username().empty());
}

}  // namespace
}  // namespace platformtest
