/*
 * Keeps the account state as key/value pairs in two stores: the session tokens go through
 * Secrets(), everything else through Store(). Each getter asks its store at call time and holds no
 * copy here, so a value written by a setter is what the next getter call works from. A key that
 * was never written, or that ClearPrefs removed, reads as an empty text, zero or false.
 * IsRegisteredQuorvixUser is derived from the stored status and has no key of its own.
 */
#include "platform/core/QuorvixPrefs.h"

#include "engine/store/SettingsStore.h"

namespace platform {
namespace {

engine::SettingsStore& Store() {
    return engine::Prefs::Settings();
}
engine::ProtectedStore& Secrets() {
    return engine::Prefs::Protected();
}

// An absent key and a stored empty text look the same to the caller; both come back as "".
std::string GetText(std::string_view key) {
    return Store().GetString(key, "");
}
void SetText(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
}
// Written as 1 or 0; anything but exactly 1 (2, a float, a text) reads as false.
bool GetFlag(std::string_view key) {
    // The default 0 makes an absent key read as false.
    return Store().GetInt(key, 0) == 1;
}
void SetFlag(std::string_view key, bool value) {
    Store().SetInt(key, value ? 1 : 0);
}

using K = QuorvixPrefs::Keys;

}  // namespace

// 0 stands for no stored id, so a caller cannot tell it from a stored 0.
int QuorvixPrefs::UserId() {
    return Store().GetInt(K::UserId, 0);
}
void QuorvixPrefs::SetUserId(int value) {
    Store().SetInt(K::UserId, value);
}
std::string QuorvixPrefs::AccessToken() {
    return Secrets().Get(K::AccessToken, "");
}
void QuorvixPrefs::SetAccessToken(std::string_view value) {
    Secrets().Set(K::AccessToken, value);
}
std::string QuorvixPrefs::RefreshToken() {
    return Secrets().Get(K::RefreshToken, "");
}
void QuorvixPrefs::SetRefreshToken(std::string_view value) {
    Secrets().Set(K::RefreshToken, value);
}
std::string QuorvixPrefs::Email() {
    return GetText(K::Email);
}
void QuorvixPrefs::SetEmail(std::string_view value) {
    SetText(K::Email, value);
}
std::string QuorvixPrefs::FacebookID() {
    return GetText(K::FacebookID);
}
void QuorvixPrefs::SetFacebookID(std::string_view value) {
    SetText(K::FacebookID, value);
}
std::string QuorvixPrefs::Username() {
    return GetText(K::Username);
}
void QuorvixPrefs::SetUsername(std::string_view value) {
    SetText(K::Username, value);
}
std::string QuorvixPrefs::PhoneNumber() {
    return GetText(K::PhoneNumber);
}
void QuorvixPrefs::SetPhoneNumber(std::string_view value) {
    SetText(K::PhoneNumber, value);
}
std::string QuorvixPrefs::ProfilePicUrl() {
    return GetText(K::ProfilePicUrl);
}
void QuorvixPrefs::SetProfilePicUrl(std::string_view value) {
    SetText(K::ProfilePicUrl, value);
}
std::string QuorvixPrefs::ProfilePic() {
    return GetText(K::ProfilePic);
}
void QuorvixPrefs::SetProfilePic(std::string_view value) {
    SetText(K::ProfilePic, value);
}
int QuorvixPrefs::UserStatus() {
    return Store().GetInt(K::UserStatus, 0);
}
void QuorvixPrefs::SetUserStatus(int value) {
    Store().SetInt(K::UserStatus, value);
}
bool QuorvixPrefs::SMSAvailable() {
    return GetFlag(K::SMSAvailable);
}
void QuorvixPrefs::SetSMSAvailable(bool value) {
    SetFlag(K::SMSAvailable, value);
}
float QuorvixPrefs::CurrentTokenBalance() {
    return Store().GetFloat(K::CurrentTokenBalance, 0.0f);
}
void QuorvixPrefs::SetCurrentTokenBalance(float value) {
    Store().SetFloat(K::CurrentTokenBalance, value);
}
bool QuorvixPrefs::IsPhoneVerified() {
    return GetFlag(K::IsPhoneVerified);
}
void QuorvixPrefs::SetIsPhoneVerified(bool value) {
    SetFlag(K::IsPhoneVerified, value);
}
// The key text behind this flag ends in "Screen", not "Window"; changing it would leave values
// already saved on a device unread.
bool QuorvixPrefs::HasShownSignUpWindow() {
    return GetFlag(K::HasShownSignUpWindow);
}
void QuorvixPrefs::SetHasShownSignUpWindow(bool value) {
    SetFlag(K::HasShownSignUpWindow, value);
}

std::string QuorvixPrefs::AnnouncedPrize() {
    return GetText(K::AnnouncedPrize);
}
void QuorvixPrefs::SetAnnouncedPrize(std::string_view value) {
    SetText(K::AnnouncedPrize, value);
}

// Afterwards UserStatus reads 0, so IsRegisteredQuorvixUser turns false, and the sign-up window
// counts as not yet shown. AnnouncedPrize is also kept. The list is explicit: a new account key
// survives this call until it is added here.
void QuorvixPrefs::ClearPrefs() {
    // The tokens live in the protected store, so deleting keys from Store() would not reach them.
    Secrets().Delete(K::AccessToken);
    Secrets().Delete(K::RefreshToken);
    for (std::string_view key :
         {K::Username, K::PhoneNumber, K::ProfilePicUrl, K::ProfilePic, K::Email, K::UserStatus,
          K::CurrentTokenBalance, K::FacebookID, K::HasShownSignUpWindow})
        Store().DeleteKey(key);
}

bool QuorvixPrefs::IsRegisteredQuorvixUser() {
    // Reads the stored status on each call, so a SetUserStatus takes effect at the next check.
    switch (UserStatus()) {
        case 1:
        case 5:
        case 11:
        case 13:
            return true;
        default:
            return false;
    }
}

}  // namespace platform
