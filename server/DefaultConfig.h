#pragma once
// The built-in configuration: what a server started without one serves (free and paid
// tournaments, the token packs, and the development keys of the purchase, Facebook sign-in and
// mediation stand-ins; a server that does not accept development keys drops those).
#include <string>

namespace server {

// The development key of the Facebook sign-in stand-in (the same as in the sample configurations).
inline constexpr const char* kDevelopmentFacebookKey = "DEVELOPMENT-KEY-facebook-sandbox-7f3c91d2";
// The development key of the reward postbacks (postbackSecret).
inline constexpr const char* kDevelopmentPostbackKey = "DEVELOPMENT-KEY-mediation-postback-7f3a91c2";
// The development key of the purchase receipts (receiptSecret).
inline constexpr const char* kDevelopmentReceiptKey = "DEVELOPMENT-KEY-purchase-sandbox-receipts-not-for-production";

std::string DefaultConfigJson();

}  // namespace server
