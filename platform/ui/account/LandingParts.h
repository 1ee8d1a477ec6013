#pragma once
// What the landing container's screens share (LandingScreens.cpp, LoginScreens.cpp,
// RegistrationScreens.cpp, VerifyPhoneScreen.cpp): the service and the shell's popups, the
// refusal texts, the checks of what was entered, keeping a sign-in, and telling the platform that
// the player logged in or registered.
#include "engine/core/Log.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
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

// Shows the e-mail or the phone section of a window that offers both; the chosen section's tab is
// underlined and bright, the other dimmed.
inline void ShowEmailOrPhone(const engine::Ref<engine::GameObject>& emailSection,
                             const engine::Ref<engine::GameObject>& phoneSection,
                             const engine::Ref<ShellButton>& email, const engine::Ref<ShellButton>& phone,
                             bool emailShown) {
    SetActive(phoneSection, !emailShown);
    SetActive(emailSection, emailShown);
    for (auto [button, on] : {std::pair{email.get(), emailShown}, std::pair{phone.get(), !emailShown}})
        if (button)
            if (auto* tab = button->gameObject().GetComponent<CustomButton>()) {
                if (on)
                    tab->SelectBtn();
                else
                    tab->DeselectBtn();
            }
}

// An e-mail address and password fit to send; otherwise false, after a popup that says which is not.
inline bool CheckEmailAndPassword(const std::string& email, const std::string& password) {
    if (!QuorvixUtils::IsEmailValid(email)) {
        Popup("ERROR", "Please enter a valid email address.");
        return false;
    }
    if (!QuorvixUtils::IsPasswordValid(password)) {
        Popup("ERROR", "Password must be at least 8 characters long.");
        return false;
    }
    return true;
}

// The phone number entered (`digits`) with its country code; empty, after a popup asking for one,
// when it is not a number.
inline std::string EnteredPhoneNumber(const std::string& digits) {
    if (!QuorvixUtils::IsPhoneNumberValid(digits)) {
        Popup("ERROR", "Please enter your phone number.");
        return {};
    }
    return "+1" + digits;
}

// Keeps the account a sign-in was answered with: its id, picture and tokens.
inline void KeepSignIn(const LoginResponseData& d) {
    QuorvixPrefs::SetUserId(d.id);
    QuorvixPrefs::SetProfilePicUrl(d.image);
    QuorvixPrefs::SetAccessToken(d.token);
    QuorvixPrefs::SetRefreshToken(d.refresh);
}

// A Facebook sign-up refused (`reason` logged, `shown` in a popup): what the sign-in stored before
// sending belongs to no account.
inline void FBSignUpRefused(const std::string& reason, const std::string& shown) {
    engine::Log::Info("{}", reason);
    Popup("ERROR", shown);
    QuorvixPrefs::SetEmail("");
    QuorvixPrefs::SetUsername("");
}

// A change of the profile (a sign-in method linked) refused by the server, or not answered.
inline void EditProfileRefused(const std::string& message) {
    Popup("ERROR", message.empty() ? "Failed to save changes." : message);
}

inline void EditProfileFailed(const std::string& error) {
    engine::Log::Info("{}", error);
    Popup("Error", "Error updating profile.  Please try again.");
}

// A reply that claims success but carries no data cannot be acted upon: it is reported as a
// refusal with its message.
template <class R>
bool Succeeded(const R& r) {
    return r.IsSuccess() && r.data.has_value();
}

}  // namespace platform::landing
