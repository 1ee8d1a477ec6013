#pragma once
// The platform's persisted account state: the session tokens (protected store) and a cached copy
// of the account (settings store). Every setter writes through at once.
#include <string>
#include <string_view>

namespace platform {

class QuorvixPrefs {
  public:
    static int UserId();
    static void SetUserId(int value);
    static std::string AccessToken();
    static void SetAccessToken(std::string_view value);
    static std::string RefreshToken();
    static void SetRefreshToken(std::string_view value);
    static std::string Email();
    static void SetEmail(std::string_view value);
    static std::string FacebookID();
    static void SetFacebookID(std::string_view value);
    static std::string Username();
    static void SetUsername(std::string_view value);
    static std::string PhoneNumber();
    static void SetPhoneNumber(std::string_view value);
    static std::string ProfilePicUrl();
    static void SetProfilePicUrl(std::string_view value);
    // Base64 of a PNG image.
    static std::string ProfilePic();
    static void SetProfilePic(std::string_view value);
    static int UserStatus();
    static void SetUserStatus(int value);
    static bool SMSAvailable();
    static void SetSMSAvailable(bool value);
    static float CurrentTokenBalance();
    static void SetCurrentTokenBalance(float value);
    static bool IsPhoneVerified();
    static void SetIsPhoneVerified(bool value);
    static bool HasShownSignUpWindow();
    static void SetHasShownSignUpWindow(bool value);
    // The last finished tournament whose prize was announced to this player ("<user>:<tournament>").
    static std::string AnnouncedPrize();
    static void SetAnnouncedPrize(std::string_view value);

    // Removes the session and the account copy; UserId, SMSAvailable and IsPhoneVerified stay.
    static void ClearPrefs();
    // Status 1, 5, 11 or 13; every other status is a guest or an unfinished account.
    static bool IsRegisteredQuorvixUser();

    struct Keys {
        static constexpr std::string_view UserId = "Quorvix_UserId";
        static constexpr std::string_view AccessToken = "Quorvix_AccessToken";
        static constexpr std::string_view RefreshToken = "Quorvix_RefreshToken";
        static constexpr std::string_view Email = "Quorvix_Email";
        static constexpr std::string_view FacebookID = "Quorvix_FacebookID";
        static constexpr std::string_view Username = "Quorvix_Username";
        static constexpr std::string_view PhoneNumber = "Quorvix_PhoneNumber";
        static constexpr std::string_view ProfilePicUrl = "Quorvix_ProfilePicUrl";
        static constexpr std::string_view ProfilePic = "Quorvix_ProfilePic";
        static constexpr std::string_view UserStatus = "Quorvix_UserStatus";
        static constexpr std::string_view SMSAvailable = "Quorvix_SMSAvailable";
        static constexpr std::string_view CurrentTokenBalance = "Quorvix_CurrentTokenBalance";
        static constexpr std::string_view IsPhoneVerified = "Quorvix_IsPhoneVerified";
        static constexpr std::string_view HasShownSignUpWindow = "Quorvix_HasShownSignUpScreen";
        static constexpr std::string_view AnnouncedPrize = "Quorvix_AnnouncedPrize";
    };
};

}  // namespace platform
