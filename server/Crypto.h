#pragma once
// Random tokens, token digests, Argon2id password hashes and Base64, all through libsodium.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server::crypto {

bool Init();  // sodium_init; false when libsodium cannot start

using Digest = std::array<unsigned char, 32>;

// 32 random bytes as URL-safe Base64 (43 characters).
std::string RandomToken();
std::string RandomHex(size_t bytes);
std::string RandomDigits(int count);
std::string RandomCode(int count);  // upper-case letters and digits
// BLAKE2b-256 of a token: what the database keeps in place of the token itself.
Digest HashToken(std::string_view token);
using CodeKey = std::array<unsigned char, 32>;
// Keyed digest of a short secret (one-time codes), bound to a context such as the phone number:
// without the key, a stored digest of a 6-digit code cannot be searched in a second.
Digest HashShortSecret(const CodeKey& key, std::string_view secret, std::string_view context);
// The server's code key: `path` holds 32 random bytes, made (mode 0600) when absent; a file
// that is not a key is an error naming it (replacing it would void every pending code).
CodeKey LoadOrCreateCodeKey(const std::string& path);
bool DigestEquals(const Digest& a, const Digest& b);
// Seals `plain` under a key derived from `token` (not from its stored digest): only someone who
// presents the token again can open it. Nonce and box in one string.
std::string SealForToken(std::string_view token, std::string_view plain);
std::optional<std::string> OpenWithToken(std::string_view token, std::string_view sealed);
// Compares two texts without leaking where they differ.
bool TextEquals(std::string_view a, std::string_view b);

struct PasswordCost {
    unsigned long long ops = 0;  // 0: interactive
    size_t mem = 0;
};
// Argon2id in libsodium's self-describing string form; "" when hashing failed (out of memory).
std::string HashPassword(std::string_view password, PasswordCost cost);
bool VerifyPassword(const std::string& hash, std::string_view password);

std::optional<std::string> Base64Decode(std::string_view text);  // standard alphabet, padded
std::string Base64Encode(std::string_view data);

}  // namespace server::crypto
