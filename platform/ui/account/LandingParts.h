#pragma once
// What the landing container's screens share (LandingScreens.cpp, LoginScreens.cpp,
// RegistrationScreens.cpp, VerifyPhoneScreen.cpp): the service and the shell's popups, the
// refusal texts, and telling the platform that the player logged in or registered.
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/shell/ShellCalls.h"
#include "platform/ui/shell/ShellElements.h"
#include "platform/ui/shell/Widgets.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

namespace platform::landing {

using kit::HideLoadingBar;
using kit::Popup;
using kit::SetActive;
using kit::SetInteractable;
using kit::SetText;
using kit::SetVisible;
using kit::ShowLoadingBar;
using kit::TextOf;

inline QuorvixWebService* WS() {
    return QuorvixWebService::Instance();
}

inline std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

inline bool Is401(const std::string& error) {
    return Lower(error).find("401") != std::string::npos;
}

inline std::string StoredUserId() {
    return std::to_string(QuorvixPrefs::UserId());
}

// A fixed refusal text, followed by the server's own reason when it says something more.
inline std::string WithServerMessage(const std::string& fixed, const std::string& message) {
    if (message.empty() || message == fixed) return fixed;
    return fixed + "\n" + message;
}

inline void ReportLoggedIn() {
    if (auto* q = Quorvix::Instance()) q->ReportUserLoggedIn(StoredUserId());
}

inline void ReportRegistered() {
    if (auto* q = Quorvix::Instance()) q->ReportUserRegistered(StoredUserId());
}

// The chosen section's tab is underlined and bright, the other dimmed.
inline void SelectTabs(const engine::Ref<ShellButton>& email, const engine::Ref<ShellButton>& phone, bool emailShown) {
    for (auto [button, on] : {std::pair{email.get(), emailShown}, std::pair{phone.get(), !emailShown}})
        if (button)
            if (auto* tab = button->gameObject().GetComponent<CustomButton>()) {
                if (on)
                    tab->SelectBtn();
                else
                    tab->DeselectBtn();
            }
}

// A reply that claims success but carries no data cannot be acted upon: it is reported as a
// refusal with its message.
template <class R>
bool Succeeded(const R& r) {
    return r.IsSuccess() && r.data.has_value();
}

}  // namespace platform::landing
