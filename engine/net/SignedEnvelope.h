#pragma once
// Signed texts shared by the game API and the desktop stand-ins that issue them:
//  - purchase receipts of the in-app purchase sandbox,
//  - Facebook sign-in assertions of the sign-in sandbox,
//  - offerwall / rewarded-video postbacks of the ad-mediation sandbox.
// Every signature is HMAC-SHA256 (libsodium crypto_auth_hmacsha256) keyed with a secret that the
// issuer and the server share through their configuration. Only libsodium and nlohmann json are
// needed (library vanto_engine_net_signed): the server and the client's stand-ins both link it,
// and neither includes the other.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::net {

// A purchase receipt as the purchase sandbox delivers it to the client. The receipt text is a
// JSON object:
//   {"v":2,"productId":"...","transactionId":"...","packageName":"...","purchaseTime":<unix s>,
//    "accountId":"...","signature":"<lower-case hex of HMAC-SHA256>"}
// The signature covers the canonical text
//   "quorvix-receipt-v2\n" productId "\n" transactionId "\n" packageName "\n" purchaseTime "\n" accountId
// so no member may contain a line break. `accountId` is the account reference the app gave the
// store when the purchase started (the game server's user id): the purchase belongs to it.
struct Receipt {
    std::string productId;
    std::string transactionId;
    std::string packageName;
    std::int64_t purchaseTime = 0;
    std::string accountId;
};

// Returns the receipt text, or "" when a member contains a line break.
std::string SignReceipt(const Receipt& receipt, std::string_view secret);
// Parses and checks the receipt text; nothing when it is malformed or the signature is wrong.
std::optional<Receipt> VerifyReceipt(std::string_view receiptText, std::string_view secret);

// A Facebook sign-in assertion: the sign-in sandbox vouches that the player signed in as
// facebookUserId. Text form: base64url(payload) "." hex(HMAC-SHA256(payload)), where payload is
//   "quorvix-fb-v2\n" facebookUserId "\n" issuedAt "\n" expiresAt "\n" id
// The id (32 random hex digits, made by SignFacebookAssertion when empty) tells two assertions
// apart, so that the server can take each one once.
struct FacebookAssertion {
    std::string facebookUserId;
    std::int64_t issuedAt = 0;
    std::int64_t expiresAt = 0;
    std::string id;
};

std::string SignFacebookAssertion(const FacebookAssertion& assertion, std::string_view secret);
// Checks the signature and that `now` lies in [issuedAt - 60, expiresAt).
std::optional<FacebookAssertion> VerifyFacebookAssertion(std::string_view text, std::string_view secret,
                                                         std::int64_t now);

// Offerwall and rewarded-video postbacks come from the mediation service, never from a player's
// client: the raw request body is signed, and the hex HMAC-SHA256 travels in the header below.
inline constexpr const char* kPostbackSignatureHeader = "X-Quorvix-Signature";
std::string SignPostbackBody(std::string_view body, std::string_view secret);
bool VerifyPostbackBody(std::string_view body, std::string_view signatureHex, std::string_view secret);

// Lower-case hex of HMAC-SHA256(secret, message).
std::string HmacSha256Hex(std::string_view message, std::string_view secret);

}  // namespace engine::net
