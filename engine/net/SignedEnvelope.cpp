/*
 * Signs and verifies short messages with HMAC-SHA256 under a shared secret, using libsodium. A
 * receipt travels as JSON with its signature as a field, a Facebook assertion as base64url
 * payload, dot and hex MAC, and a postback body has its MAC passed separately. For the first two,
 * signer and verifier must agree on one newline-separated payload, so any change to its order or
 * prefix invalidates what was signed before. Signing reports failure with an empty string,
 * verification with nullopt or false.
 */
#include "engine/net/SignedEnvelope.h"

#include <sodium.h>
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <vector>

namespace engine::net {
namespace {

// libsodium must be initialised before use. The static runs sodium_init once and remembers the
// outcome; 1 means it was already initialised, so only negative values are failures.
bool SodiumReady() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Uses the init, update and final form because it accepts a secret of any length, where the
// one-call form expects a key of fixed size.
std::array<unsigned char, crypto_auth_hmacsha256_BYTES> Hmac(std::string_view message,
                                                             std::string_view secret) {
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    crypto_auth_hmacsha256_final(&st, mac.data());
    return mac;
}

std::string ToHex(const unsigned char* data, size_t n) {
    // sodium_bin2hex also writes a terminating NUL, hence the extra byte, which the resize drops
    // again.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, n);
    out.resize(n * 2);
    return out;
}

// Constant-time comparison of a received hex MAC with the expected one.
bool MacMatches(std::string_view hex,
                const std::array<unsigned char, crypto_auth_hmacsha256_BYTES>& expected) {
    // A 32-byte MAC needs exactly 64 hex digits; other lengths are refused before decoding.
    if (hex.size() != expected.size() * 2) return false;
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> got{};
    size_t len = 0;
    // With no end pointer given, a character that is not a hex digit fails the decoding. Upper and
    // lower case are both accepted.
    if (sodium_hex2bin(got.data(), got.size(), hex.data(), hex.size(), nullptr, &len, nullptr) != 0 ||
        len != got.size())
        return false;
    return crypto_verify_32(got.data(), expected.data()) == 0;
}

// Guards the fields of the newline-separated payloads: without it, "a\nb" followed by "c" would
// give the same bytes as "a" followed by "b\nc", and one signature would fit both.
bool HasLineBreak(std::string_view s) {
    return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

// The exact bytes the receipt's MAC covers; accountId comes last with no newline after it.
std::string ReceiptPayload(const Receipt& r) {
    return "quorvix-receipt-v2\n" + r.productId + "\n" + r.transactionId + "\n" + r.packageName + "\n" +
           std::to_string(r.purchaseTime) + "\n" + r.accountId;
}

// VerifyFacebookAssertion splits this back by position, so its line count and indexes must change
// together with the order here.
std::string FacebookPayload(const FacebookAssertion& a) {
    return "quorvix-fb-v2\n" + a.facebookUserId + "\n" + std::to_string(a.issuedAt) + "\n" +
           std::to_string(a.expiresAt) + "\n" + a.id;
}

std::string Base64UrlEncode(std::string_view s) {
    std::string out(sodium_base64_encoded_len(s.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // The length reported by libsodium includes the NUL: 5 input bytes need 8, of which 7 are
    // text.
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view s) {
    // Decoded data is never longer than its base64 text, and the extra bytes keep the buffer
    // non-empty for empty input.
    std::vector<unsigned char> buf(s.size() + 3);
    size_t len = 0;
    if (sodium_base642bin(buf.data(), buf.size(), s.data(), s.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(buf.data()), len);
}

bool ParseInt64(std::string_view s, std::int64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be used up, so "12x" is refused, as is a number beyond 64 bits.
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::string HmacSha256Hex(std::string_view message, std::string_view secret) {
    if (!SodiumReady()) return {};
    auto mac = Hmac(message, secret);
    return ToHex(mac.data(), mac.size());
}

std::string SignReceipt(const Receipt& r, std::string_view secret) {
    if (!SodiumReady() || HasLineBreak(r.productId) || HasLineBreak(r.transactionId) ||
        HasLineBreak(r.packageName) || HasLineBreak(r.accountId))
        return {};
    // Field order in the JSON does not matter, since the MAC covers ReceiptPayload and not this
    // text.
    nlohmann::json j = {{"v", 2},
                        {"productId", r.productId},
                        {"transactionId", r.transactionId},
                        {"packageName", r.packageName},
                        {"purchaseTime", r.purchaseTime},
                        {"accountId", r.accountId},
                        {"signature", HmacSha256Hex(ReceiptPayload(r), secret)}};
    return j.dump();
}

// Rebuilds the payload from the parsed fields and checks the MAC over it, so fields outside the
// payload are neither covered nor returned. An empty secret is refused outright.
std::optional<Receipt> VerifyReceipt(std::string_view text, std::string_view secret) {
    if (!SodiumReady() || secret.empty()) return std::nullopt;
    // With exceptions turned off, malformed text yields a discarded value, which the is_object
    // test rejects.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    // Returns null for a missing key or a non-string value. The pointers refer into j, which has
    // to outlive them.
    auto str = [&](const char* k) -> const std::string* {
        auto it = j.find(k);
        return it != j.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
    };
    const std::string* product = str("productId");
    const std::string* transaction = str("transactionId");
    const std::string* package = str("packageName");
    const std::string* account = str("accountId");
    const std::string* signature = str("signature");
    auto time = j.find("purchaseTime");
    auto version = j.find("v");
    if (!product || !transaction || !package || !account || !signature || time == j.end() ||
        !time->is_number_integer() || version == j.end() || *version != 2)
        return std::nullopt;
    Receipt r{*product, *transaction, *package, time->get<std::int64_t>(), *account};
    if (HasLineBreak(r.productId) || HasLineBreak(r.transactionId) || HasLineBreak(r.packageName) ||
        HasLineBreak(r.accountId))
        return std::nullopt;
    if (!MacMatches(*signature, Hmac(ReceiptPayload(r), secret))) return std::nullopt;
    return r;
}

std::string SignFacebookAssertion(const FacebookAssertion& a, std::string_view secret) {
    if (!SodiumReady() || HasLineBreak(a.facebookUserId) || HasLineBreak(a.id)) return {};
    FacebookAssertion withId = a;
    // Verification refuses an empty id, so one is generated: 16 random bytes make 32 hex digits
    // plus the NUL. The caller's assertion is not changed; the id appears only in the signed text.
    if (withId.id.empty()) {
        unsigned char bytes[16];
        randombytes_buf(bytes, sizeof bytes);
        char hex[33];
        sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
        withId.id = hex;
    }
    const std::string payload = FacebookPayload(withId);
    return Base64UrlEncode(payload) + "." + HmacSha256Hex(payload, secret);
}

std::optional<FacebookAssertion> VerifyFacebookAssertion(std::string_view text, std::string_view secret,
                                                         std::int64_t now) {
    if (!SodiumReady() || secret.empty()) return std::nullopt;
    // The base64url alphabet has no dot, so the first one is the separator.
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto payload = Base64UrlDecode(text.substr(0, dot));
    // The MAC is checked over the decoded bytes before any field is read from them.
    if (!payload || !MacMatches(text.substr(dot + 1), Hmac(*payload, secret))) return std::nullopt;
    // Split the signed payload into its five lines.
    std::vector<std::string_view> lines;
    std::string_view rest = *payload;
    while (true) {
        const size_t nl = rest.find('\n');
        // When no newline is left, nl is npos and substr takes the remainder, so a payload ending
        // in a newline yields an empty last line.
        lines.push_back(rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    if (lines.size() != 5 || lines[0] != "quorvix-fb-v2" || lines[1].empty() || lines[4].empty())
        return std::nullopt;
    FacebookAssertion a;
    a.facebookUserId = std::string(lines[1]);
    a.id = std::string(lines[4]);
    if (!ParseInt64(lines[2], a.issuedAt) || !ParseInt64(lines[3], a.expiresAt)) return std::nullopt;
    // Allows the signer's clock to be up to 60 ahead, while the expiry itself is exclusive: issued
    // at 1000 and expiring at 1600, it is accepted from 940 to 1599.
    if (now < a.issuedAt - 60 || now >= a.expiresAt) return std::nullopt;
    return a;
}

std::string SignPostbackBody(std::string_view body, std::string_view secret) {
    return HmacSha256Hex(body, secret);
}

// The MAC covers the body byte for byte, so it has to be the text as received; parsing and writing
// it out again can break the match.
bool VerifyPostbackBody(std::string_view body, std::string_view signatureHex, std::string_view secret) {
    if (!SodiumReady() || secret.empty()) return false;
    return MacMatches(signatureHex, Hmac(body, secret));
}

}  // namespace engine::net
