#pragma once
// The account screens' fixture: the platform opened on a fresh data folder (optionally with a
// guest, as the first start leaves it), a fresh Facebook sign-in stand-in, and short ways to
// reach a window's controls and read the popup.
#include "engine/ui/UiTestDriver.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/account/LandingScreens.h"
#include "sdk/facebook/Facebook.h"
#include "sdk/facebook/FacebookSignInWindow.h"
#include "tests/platform/ui/ScreenFixture.h"

#include <optional>
#include <string>
#include <utility>

namespace platformtest {

class AccountFixture : public ScreenFixture {
  protected:
    static constexpr const char* kBody = "Body/Viewport/Content/";

    void SetUp() override {
        ScreenFixture::SetUp();
        facebook_ = std::make_shared<sdk::DesktopFacebook>();
        sdk::Facebook::Install(facebook_);
    }
    void TearDown() override {
        sdk::Facebook::Install(nullptr);
        ScreenFixture::TearDown();
    }

    platform::QuorvixWebService& WS() { return *platform::QuorvixWebService::Instance(); }

    // Runs one web-service call to its end and returns its reply (fails the test without one).
    template <class R, class Call>
    R Await(Call call) {
        std::optional<R> reply;
        std::optional<std::string> failure;
        call([&](const R& r) { reply = r; }, [&](const std::string& e) { failure = e; });
        flow().WaitUntil("server call", [&] { return reply || failure; });
        EXPECT_FALSE(failure) << *failure;
        return reply.value_or(R{});
    }

    // Another guest, whose session replaces the stored one.
    void CreateGuest() {
        auto r = Await<platform::RegisterFirstTimeResponse>([&](auto ok, auto fail) { WS().RegisterNewUser(ok, fail); });
        ASSERT_TRUE(r.data);
        platform::QuorvixPrefs::SetAccessToken(r.data->token);
        platform::QuorvixPrefs::SetRefreshToken(r.data->refresh);
        platform::QuorvixPrefs::SetUsername(r.data->username);
        platform::QuorvixPrefs::SetUserId(r.data->userId);
        platform::QuorvixPrefs::SetSMSAvailable(r.data->sms);
    }

    // A player registered by e-mail on the server, then forgotten by the client.
    void CreateEmailPlayer(const std::string& email, const std::string& password) {
        CreateGuest();
        auto r = Await<platform::RegisterResponse>(
            [&](auto ok, auto fail) { WS().RegisterEmail(email, password, ok, fail); });
        ASSERT_TRUE(r.IsSuccess()) << r.message;
        platform::QuorvixPrefs::ClearPrefs();
    }

    // The platform opened on a fresh data folder: the tutorial's start page, with the guest it
    // registers.
    void OpenPlatform() {
        Open();
        flow().AtWindow("StartWindow");
        flow().WaitUntil("the tutorial's guest", [] { return !platform::QuorvixPrefs::AccessToken().empty(); });
    }

    // The platform open (with the tutorial's guest), then the landing window in that mode.
    void OpenLanding(bool isLogin, bool isLinking) {
        OpenPlatform();
        UI().ShowLandingWindow(isLogin, isLinking);
        flow().AtWindow("LandingWindow");
    }

    std::string In(const std::string& path) const { return kBody + path; }
    engine::GameObject* Find(const std::string& path) { return engine::ui::UiTestDriver().Find(flow().Path(path)); }
    template <class T>
    T& Screen(const std::string& path) {
        auto* go = Find(path);
        EXPECT_TRUE(go) << path;
        auto* t = go ? go->GetComponent<T>() : nullptr;
        EXPECT_TRUE(t) << path;
        return *t;
    }
    bool Shown(const std::string& path) {
        flow().Frames(1);
        return flow().Visible(path);
    }
    bool Interactable(const std::string& path) {
        auto* go = Find(path);
        auto* b = go ? go->GetComponent<platform::ShellButton>() : nullptr;
        return b && b->interactable;
    }
    // "HEADING: message" of the popup showing, then OK; "" when none shows.
    std::string Popup() {
        flow().Frames(1);
        if (!flow().PopupShown()) return "";
        auto& p = *UI().popupHandler;
        const std::string heading = p.headingTxt ? p.headingTxt->text : "";
        return heading + ": " + flow().DismissPopup();
    }
    // Waits for a popup and reads it.
    std::string AwaitPopup() {
        flow().WaitUntil("a popup", [&] { return flow().PopupShown(); });
        return Popup();
    }
    bool LoadingBarShown() { return UI().loadingBar && UI().loadingBar->IsShown(); }

    // The stand-in's window: sign in as `name` (and `email`), or cancel.
    void FacebookSignIn(const std::string& name, const std::string& email = "") {
        flow().WaitUntil("the Facebook sign-in window", [] { return sdk::IsFacebookSignInWindowOpen(); });
        flow().Frames(2);
        flow().Type("/FacebookSignIn/Panel/Name", name);
        flow().Type("/FacebookSignIn/Panel/Email", email);
        flow().Tap("/FacebookSignIn/Panel/Continue");
    }
    void FacebookCancel() {
        flow().WaitUntil("the Facebook sign-in window", [] { return sdk::IsFacebookSignInWindowOpen(); });
        flow().Frames(2);
        flow().Tap("/FacebookSignIn/Panel/Cancel");
    }

    std::shared_ptr<sdk::DesktopFacebook> facebook_;
};

}  // namespace platformtest
