// The account flows: registering a guest by e-mail or phone, logging in by e-mail on a fresh
// data folder, and Facebook sign-up then log-in with the sign-in stand-in.
#include "content/flows/Flow.h"
#include "content/flows/Flows.h"
#include "engine/core/GameObject.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiTestDriver.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "sdk/facebook/Facebook.h"
#include "sdk/facebook/FacebookSignInWindow.h"

#include <cctype>
#include <optional>
#include <regex>

namespace content::flows {
namespace {

using platform::QuorvixPrefs;

constexpr const char* kBody = "Body/Viewport/Content/";

std::string In(std::string_view path) {
    return std::string(kBody) + std::string(path);
}

// Scrolls the window's body so that the control is well in view (a landscape window shows less
// of a long form): the middle of the scroll positions at which it shows.
void Reveal(Flow& flow, std::string_view path) {
    const std::string full = flow.Path(path);
    engine::ui::UiTestDriver d;
    auto* go = d.Find(full);
    auto* scroll = go ? go->GetComponentInParent<engine::ui::ScrollRect>() : nullptr;
    if (!scroll) return;
    std::vector<float> shown;
    for (int i = 0; i <= 20; ++i) {
        scroll->SetVerticalNormalizedPosition(1.0f - i / 20.0f);
        flow.Frames(1);
        if (d.IsVisible(full)) shown.push_back(1.0f - i / 20.0f);
    }
    if (shown.empty()) return;
    scroll->SetVerticalNormalizedPosition(shown[shown.size() / 2]);
    flow.Frames(1);
}

void Tap(Flow& flow, std::string_view path) {
    Reveal(flow, path);
    flow.Tap(path);
}

void Type(Flow& flow, std::string_view path, std::string_view text) {
    Reveal(flow, path);
    flow.Type(path, text);
}

platform::QuorvixWebService& Service(Flow& flow) {
    auto* ws = platform::QuorvixWebService::Instance();
    if (!ws) flow.Fail("web service", "the platform has no web service");
    return *ws;
}

// Runs one web-service call to its end; fails the flow with the failure text.
template <class R, class Call>
R Await(Flow& flow, std::string_view step, Call call) {
    std::optional<R> reply;
    std::optional<std::string> failure;
    call([&](const R& r) { reply = r; }, [&](const std::string& e) { failure = e; });
    flow.WaitUntil(step, [&] { return reply || failure; });
    if (failure) flow.Fail(step, *failure);
    if (!reply->IsSuccess()) flow.Fail(step, reply->message);
    return *reply;
}

// Runs `steps` as another player: a guest of its own, made through the game API, whose session
// replaces the stored one meanwhile; the stored session is put back afterwards.
template <class Steps>
void AsAnotherPlayer(Flow& flow, Steps steps) {
    const std::string access = QuorvixPrefs::AccessToken(), refresh = QuorvixPrefs::RefreshToken();
    const int userId = QuorvixPrefs::UserId();
    auto& ws = Service(flow);
    const auto r = Await<platform::RegisterFirstTimeResponse>(
        flow, "register a guest", [&](auto ok, auto fail) { ws.RegisterNewUser(ok, fail); });
    if (!r.data) flow.Fail("register a guest", "no account in the reply");
    QuorvixPrefs::SetAccessToken(r.data->token);
    QuorvixPrefs::SetRefreshToken(r.data->refresh);
    steps();
    QuorvixPrefs::SetAccessToken(access);
    QuorvixPrefs::SetRefreshToken(refresh);
    QuorvixPrefs::SetUserId(userId);
}

// The menu's PLAY on a fresh data folder: the tutorial's start page, which registers the guest.
void StartTutorial(Flow& flow) {
    Start(flow);
    flow.AtWindow("StartWindow");
    flow.WaitUntil("guest account created", [] { return !QuorvixPrefs::AccessToken().empty(); }, 10);
}

// From the tutorial's start page, its log-in link: the landing window in log-in mode, and with
// its switch, in sign-up mode.
void OpenLanding(Flow& flow, bool isLogin) {
    flow.Tap("Actions/LoginButton");
    flow.AtWindow("LandingWindow");
    if (!isLogin) {
        Tap(flow, In("SwitchButton"));
        if (flow.onWindow) {  // a picture of the sign-up mode too, with --shots
            flow.Frames(3);
            flow.onWindow("LandingWindow-signup");
        }
    }
    const std::string shown = flow.Text(In("SwitchButton/Text"));
    if (shown != (isLogin ? "REGISTER" : "LOG IN"))
        flow.Fail("landing mode", std::string("expected ") + (isLogin ? "log-in" : "sign-up") + " mode, the switch says " + shown);
}

// What My Account's log-out leaves behind: no session, no Facebook sign-in, and the tutorial's
// start page again (which registers a new guest).
void LogOut(Flow& flow) {
    auto& ws = Service(flow);
    Await<platform::LogoutResponse>(flow, "log out", [&](auto ok, auto fail) { ws.Logout(ok, fail); });
    ws.FBLogout();
    QuorvixPrefs::ClearPrefs();
    if (auto* ui = platform::QuorvixUI::Instance()) ui->ShowOnboardingStartWindow();
    flow.AtWindow("StartWindow");
    flow.WaitUntil("guest account created", [] { return !QuorvixPrefs::AccessToken().empty(); }, 10);
}

std::string Confirmation(Flow& flow, const std::string& email) {
    for (const auto& m : flow.DevOutbox(email)) {
        const size_t at = m.body.find("http");
        if (m.channel == "mail" && at != std::string::npos && m.body.find("confirm_email") != std::string::npos)
            return m.body.substr(at);
    }
    flow.Fail("read the confirmation mail", "no confirmation link was sent to " + email);
}

std::string LatestCode(Flow& flow, const std::string& phone) {
    std::string code;
    const std::regex digits("([0-9]{6})");
    for (const auto& m : flow.DevOutbox(phone)) {
        std::smatch match;
        if (m.channel == "sms" && std::regex_search(m.body, match, digits)) code = match[1];
    }
    if (code.empty()) flow.Fail("read the one-time code", "no code was sent to " + phone);
    return code;
}

void TapCheckbox(Flow& flow, const std::string& section) {
    Tap(flow, In(section + "/Terms/AgreementCheckbox"));
}

// Signs in as `name` (with `email`, "" for none) in the stand-in's window and confirms.
void FacebookSignIn(Flow& flow, const std::string& name, const std::string& email) {
    const std::string window = std::string("/") + sdk::kFacebookSignInWindowName + "/Panel/";
    flow.WaitUntil("the Facebook sign-in window", [] { return sdk::IsFacebookSignInWindowOpen(); });
    flow.Frames(2);
    if (flow.onWindow) flow.onWindow(sdk::kFacebookSignInWindowName);  // its picture, with --shots
    flow.Type(window + "Name", name);
    flow.Type(window + "Email", email);
    flow.Tap(window + "Continue");
}

void RegisterEmail(Flow& flow) {
    const std::string email = flow.Arg("email"), password = flow.Arg("password");
    StartTutorial(flow);
    OpenLanding(flow, false);
    Tap(flow, In("EmailButton"));
    flow.AtWindow("RegistrationWindow");
    Type(flow, In("EmailSection/EmailField/Field"), email);
    Type(flow, In("EmailSection/PasswordField/Field"), password);
    TapCheckbox(flow, "EmailSection");
    Tap(flow, In("EmailSection/ContinueButton"));
    flow.AtWindow("RegistrationSuccessWindow");
    const std::string link = Confirmation(flow, email);
    const int status = flow.Get(link);
    if (status != 200) flow.Fail("open the confirmation link", "HTTP " + std::to_string(status));
    Tap(flow, In("ContinueButton"));
    flow.AtWindow("TournamentLobbyWindow");
    flow.Result("user", std::to_string(QuorvixPrefs::UserId()));
    flow.Result("email", QuorvixPrefs::Email());
    flow.Result("confirmed", "yes");
}

void RegisterPhone(Flow& flow) {
    const std::string phone = flow.Arg("phone");
    StartTutorial(flow);
    OpenLanding(flow, false);
    Tap(flow, In("PhoneOption/PhoneButton"));
    flow.AtWindow("RegistrationWindow");
    Type(flow, In("PhoneSection/PhoneRow/PhoneField/Field"), phone);
    TapCheckbox(flow, "PhoneSection");
    Tap(flow, In("PhoneSection/ContinueButton"));
    flow.AtWindow("VerifyPhoneWindow");
    const std::string number = "+1" + phone;
    Type(flow, In("OtpField/Field"), LatestCode(flow, number));
    Tap(flow, In("VerifyButton"));
    flow.AtWindow("TournamentLobbyWindow");
    flow.Result("user", std::to_string(QuorvixPrefs::UserId()));
    flow.Result("phone", QuorvixPrefs::PhoneNumber());
}

// With create=yes the player is made first, through the game API as another guest that registers
// by e-mail: the log-in then starts from a client that has only the tutorial's new guest.
void LoginEmail(Flow& flow) {
    const std::string email = flow.Arg("email"), password = flow.Arg("password");
    const std::string create = flow.Arg("create", "no");
    StartTutorial(flow);
    if (create == "yes")
        AsAnotherPlayer(flow, [&] {
            Await<platform::RegisterResponse>(flow, "register the player by e-mail", [&](auto ok, auto fail) {
                Service(flow).RegisterEmail(email, password, ok, fail);
            });
        });
    OpenLanding(flow, true);
    Tap(flow, In("EmailButton"));
    flow.AtWindow("LoginWindow");
    Type(flow, In("EmailSection/EmailField/Field"), email);
    Type(flow, In("EmailSection/PasswordRow/PasswordField/Field"), password);
    Tap(flow, In("EmailSection/LoginButton"));
    flow.AtWindow("TournamentLobbyWindow");
    flow.Result("user", std::to_string(QuorvixPrefs::UserId()));
}

// A registered player (by e-mail, through the game API) adds a phone from the landing window in
// link mode, as My Account's link button opens it.
void LinkPhone(Flow& flow) {
    const std::string email = flow.Arg("email"), password = flow.Arg("password"), phone = flow.Arg("phone");
    StartTutorial(flow);
    Await<platform::RegisterResponse>(flow, "register the player by e-mail", [&](auto ok, auto fail) {
        Service(flow).RegisterEmail(email, password, ok, fail);
    });
    QuorvixPrefs::SetEmail(email);
    if (auto* ui = platform::QuorvixUI::Instance()) ui->ShowLandingWindow(false, true);
    flow.AtWindow("LandingWindow");
    if (flow.Visible(In("EmailButton"))) flow.Fail("link mode", "the e-mail button shows for a player with an e-mail");
    Tap(flow, In("PhoneOption/PhoneButton"));
    flow.AtWindow("RegistrationWindow");
    Type(flow, In("PhoneSection/PhoneRow/PhoneField/Field"), phone);
    Tap(flow, In("PhoneSection/ContinueButton"));
    flow.AtWindow("VerifyPhoneWindow");
    Type(flow, In("OtpField/Field"), LatestCode(flow, "+1" + phone));
    Tap(flow, In("VerifyButton"));
    flow.AtWindow("TournamentLobbyWindow");
    flow.Result("user", std::to_string(QuorvixPrefs::UserId()));
    flow.Result("phone", QuorvixPrefs::PhoneNumber());
}

void FacebookFlow(Flow& flow) {
    const std::string name = flow.Arg("name"), email = flow.Arg("email", "");
    StartTutorial(flow);
    OpenLanding(flow, false);
    Tap(flow, In("FacebookButton"));
    FacebookSignIn(flow, name, email);
    flow.AtWindow("TournamentLobbyWindow");
    flow.WaitIdle();
    const int registered = QuorvixPrefs::UserId();
    LogOut(flow);
    OpenLanding(flow, true);
    Tap(flow, In("FacebookButton"));
    FacebookSignIn(flow, name, email);
    flow.AtWindow("TournamentLobbyWindow");
    if (QuorvixPrefs::UserId() != registered)
        flow.Fail("log in again", "logged in as " + std::to_string(QuorvixPrefs::UserId()) + ", registered as " +
                                      std::to_string(registered));
    flow.Result("user", std::to_string(registered));
    const auto token = sdk::Facebook::Current().CurrentAccessToken();
    flow.Result("facebook", token ? token->userId : std::string());
}

}  // namespace

void RegisterLoginFlows() {
    RegisterFlow("register-email", "email=... password=...", RegisterEmail);
    RegisterFlow("register-phone", "phone=<10 digits>", RegisterPhone);
    RegisterFlow("login-email", "email=... password=... [create=yes]", LoginEmail);
    RegisterFlow("facebook", "name=... [email=...]", FacebookFlow);
    RegisterFlow("link-phone", "email=... password=... phone=<10 digits>", LinkPhone);
}

}  // namespace content::flows
