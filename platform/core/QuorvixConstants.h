#pragma once
// Fixed texts and codes shared by the platform screens and the web protocol.
#include <string>
#include <string_view>

namespace platform {

struct QuorvixConstants {
    static constexpr std::string_view SUCCESS_CODE = "true";
    static constexpr std::string_view UNAUTHORIZED_CODE = "401";
    static constexpr std::string_view RESOLVE_ERROR = "Cannot resolve";
    static constexpr std::string_view PHONE = "phone";
    static constexpr std::string_view FB = "fb";
    static constexpr std::string_view NOT_ENOUGH_TOKENS_WARNING =
        "You don't have enough tokens to enter this tournament.\n\nPurchase more tokens now?";
    static constexpr std::string_view UNREGISTERED_USER_WARNING =
        "Please complete your account in order to purchase Quorvix tokens and compete in tournaments.\n\n"
        "Complete registration now?";
    static constexpr std::string_view TERMS_OF_USE = "TERMS_OF_USE";
    static constexpr std::string_view PRIVACY_POLICY = "PRIVACY_POLICY";
    static constexpr std::string_view QuorvixSDKVersion = "1.0.1";

    // Addresses of the hosted pages: defaults here, replaced from the client configuration.
    static inline std::string TERMS_OF_USE_URL = "https://www.quorvix.com/terms-of-use";
    static inline std::string PRIVACY_POLICY_URL = "https://www.quorvix.com/privacy-policy";
    static inline std::string LEARN_MORE_URL = "https://www.quorvix.com";
};

}  // namespace platform
