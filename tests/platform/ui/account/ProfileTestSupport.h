#pragma once
// The account-window tests' common ground: a registered player (or a guest) at My Account, the
// exchanges the web service completed, and the account windows' screen components.
#include "content/flows/Flows.h"
#include "content/flows/ProfileFlows.h"
#include "engine/ui/UiTestDriver.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/account/ProfileScreens.h"
#include "platform/ui/account/TermsViewer.h"
#include "tests/platform/ui/ScreenFixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace platformtest {

class ProfileFixture : public ScreenFixture {
  protected:
    static constexpr const char* kPassword = "Secret-pass-1";

    // A new guest from the tutorial's start page, registered by e-mail (confirmed), at My Account
    // with its profile shown.
    void RegisteredAtMyAccount(const std::string& email = "player@example.com") {
        OpenOnce();
        content::flows::RegisterByEmail(flow(), email, kPassword);
        AtMyAccount();
    }
    void GuestAtMyAccount() {
        OpenOnce();
        AtMyAccount();
    }
    // Opens My Account and waits for its profile answer.
    void AtMyAccount() {
        const size_t before = Count("/view_profile");
        content::flows::OpenMyAccount(flow());
        WaitFor("/view_profile", before + 1);
    }

    // Waits until `count` exchanges to paths containing `path` have completed, then lets their
    // callbacks run.
    void WaitFor(const std::string& path, size_t count) {
        flow().WaitUntil("exchange " + path, [&] { return Count(path) >= count; });
        flow().Frames(2);
    }
    size_t Count(const std::string& path) const {
        return static_cast<size_t>(std::count_if(exchanges_->begin(), exchanges_->end(),
                                                 [&](const std::string& u) { return u.find(path) != std::string::npos; }));
    }

    std::string Control(const std::string& name) { return content::flows::Control(flow(), name); }
    void TapControl(const std::string& name) { content::flows::ScrollAndTap(flow(), Control(name)); }
    void TypeControl(const std::string& name, const std::string& text) { flow().Type(Control(name), text); }
    // A tap through the real hit test with no frame after it.
    bool TapNow(const std::string& name) {
        return engine::ui::UiTestDriver().Click(flow().Path(Control(name)));
    }

    template <class T>
    T& Screen(const char* window) {
        return *UI().tournamentLobbyScreenUI->Window(window)->GetComponent<T>();
    }
    platform::MyAccountWindowUI& MyAccount() { return Screen<platform::MyAccountWindowUI>("MyAccountWindow"); }

    bool LobbyShows(const char* window) const { return UI().tournamentLobbyScreenUI->IsWindowActive(window); }
    bool StartPageShown() const { return UI().onboardingTutorialUI->IsWindowActive("StartWindow"); }

  private:
    void OpenOnce() {
        if (opened_) return;
        opened_ = true;
        content::flows::CreateGuest(flow());
        Record();
    }
    void Record() {
        auto log = exchanges_;
        platform::QuorvixWebService::Instance()->OnExchangeCompleted.Add(
            [log](const platform::ExchangeRecord& r) { log->push_back(r.url); });
    }
    bool opened_ = false;
    std::shared_ptr<std::vector<std::string>> exchanges_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace platformtest
