/*
 * Wraps libsodium for random strings, token digests, sealing, password hashing and Base64, and
 * keeps a secret key in a file. Init has to succeed before the rest is used, because libsodium
 * must be initialised first. A token serves two separate purposes: HashToken gives a digest that
 * can be compared or looked up, while SealForToken and OpenWithToken derive a different key from
 * the same token through TokenKey. Short secrets go through HashShortSecret, which also needs the
 * key that LoadOrCreateCodeKey returns. Failures come back as false, nullopt or an empty string,
 * except for the key file, which throws.
 */
#include "server/Crypto.h"
#include <stdexcept>
#include <cstring>
#include <cstdio>
#include <cerrno>
#include <unistd.h>
#include <fcntl.h>

#include <sodium.h>

#include <vector>

namespace server::crypto {

bool Init() {
    // sodium_init returns 1 when the library is already initialised, so a repeated call still
    // counts as success.
    return sodium_init() >= 0;
}

std::string RandomToken() {
    unsigned char buf[32];
    randombytes_buf(buf, sizeof buf);
    // The encoded length includes the terminating NUL, which lets the array convert straight to a
    // string.
    char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, buf, sizeof buf, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return out;
}

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> buf(bytes);
    randombytes_buf(buf.data(), bytes);
    // sodium_bin2hex also writes a NUL, so there is one extra char that the resize drops: 16 bytes
    // need 33 chars and give 32.
    std::string out(bytes * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), buf.data(), bytes);
    out.resize(bytes * 2);
    return out;
}

std::string RandomDigits(int count) {
    std::string s;
    // randombytes_uniform gives each digit the same chance, which a plain remainder of a random
    // byte would not. Leading zeros stay, and a count of 0 or less gives an empty string.
    for (int i = 0; i < count; ++i) s += static_cast<char>('0' + randombytes_uniform(10));
    return s;
}

std::string RandomCode(int count) {
    // I, O, 0 and 1 are left out because they are easily confused, leaving 32 symbols. The "- 1"
    // below keeps the array's NUL from being drawn.
    static const char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string s;
    for (int i = 0; i < count; ++i) s += kAlphabet[randombytes_uniform(sizeof kAlphabet - 1)];
    return s;
}

Digest HashToken(std::string_view token) {
    Digest d{};
    crypto_generichash(d.data(), d.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return d;
}

namespace {
// Hashes a fixed prefix before the token, so the key differs from HashToken of the same token and
// a stored digest does not open the box. Changing the prefix makes existing boxes unreadable.
Digest TokenKey(std::string_view token) {
    static constexpr std::string_view kContext = "vanto token-sealed box\x01";
    Digest k{};
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, k.size());
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(kContext.data()), kContext.size());
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    crypto_generichash_final(&st, k.data(), k.size());
    return k;
}
}  // namespace

std::string SealForToken(std::string_view token, std::string_view plain) {
    Digest key = TokenKey(token);
    // Layout is nonce (24 bytes), then MAC (16), then ciphertext as long as the plain text; an
    // empty text gives 40 bytes. OpenWithToken relies on this order.
    std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    // A fresh nonce for each call lets one token seal several texts, since a nonce must not repeat
    // under the same key.
    randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), bytes, key.data());
    sodium_memzero(key.data(), key.size());
    return out;
}

std::optional<std::string> OpenWithToken(std::string_view token, std::string_view sealed) {
    // Checked first because the unsigned subtractions below would wrap around on a shorter input.
    // Exactly 40 bytes can still open, to an empty string, which is distinct from nullopt.
    if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    Digest key = TokenKey(token);
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string plain(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The MAC is verified here, so a wrong token or a changed byte gives nullopt and no partial
    // text.
    const bool ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                               bytes + crypto_secretbox_NONCEBYTES,
                                               sealed.size() - crypto_secretbox_NONCEBYTES, bytes, key.data()) == 0;
    sodium_memzero(key.data(), key.size());
    if (!ok) return std::nullopt;
    return plain;
}

Digest HashShortSecret(const CodeKey& key, std::string_view secret, std::string_view context) {
    Digest d{};
    crypto_generichash_state st;
    crypto_generichash_init(&st, key.data(), key.size(), d.size());
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(context.data()), context.size());
    // The zero byte marks where the context ends. Without it, context "ab" with secret "c" would
    // hash like "a" with "bc". This holds as long as contexts contain no NUL.
    const unsigned char sep = 0;
    crypto_generichash_update(&st, &sep, 1);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
    crypto_generichash_final(&st, d.data(), d.size());
    return d;
}

bool DigestEquals(const Digest& a, const Digest& b) {
    // sodium_memcmp takes the same time wherever the first difference lies, unlike ==.
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool TextEquals(std::string_view a, std::string_view b) {
    // Hashing first gives both sides 32 bytes, so texts of different lengths can go through the
    // fixed-size comparison.
    return DigestEquals(HashToken(a), HashToken(b));
}

std::string HashPassword(std::string_view password, PasswordCost cost) {
    char out[crypto_pwhash_STRBYTES];
    // Each zero field falls back on its own, so a caller may set ops and leave mem at the default.
    const unsigned long long ops = cost.ops ? cost.ops : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const size_t mem = cost.mem ? cost.mem : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return out;
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    // An empty hash is what HashPassword returns on failure; no password matches it. The cost
    // needs no parameter here because the hash string carries it.
    if (hash.empty()) return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    // Three bytes per four characters, plus three for a partial group: 8 characters get 9 bytes.
    // The real length comes back in len.
    std::vector<unsigned char> buf(text.size() / 4 * 3 + 3);
    size_t len = 0;
    // With no ignore list and no end pointer, whitespace, missing padding or trailing characters
    // make the whole decode fail.
    if (sodium_base642bin(buf.data(), buf.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(buf.data()), len);
}

std::string Base64Encode(std::string_view data) {
    std::string out(sodium_base64_ENCODED_LEN(data.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(data.data()),
                      data.size(), sodium_base64_VARIANT_ORIGINAL);
    // Drops the NUL counted in the encoded length: one input byte gives 5 chars, cut to 4.
    out.resize(out.size() - 1);
    return out;
}

CodeKey LoadOrCreateCodeKey(const std::string& path) {
    CodeKey key{};
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        const size_t n = std::fread(key.data(), 1, key.size(), f);
        // Reading one byte past the key detects a longer file, so 33 bytes are refused just as 31
        // are.
        const bool more = std::fgetc(f) != EOF;
        std::fclose(f);
        if (n != key.size() || more)
            throw std::runtime_error("code key file " + path + " is not a 32-byte key");
        return key;
    }
    randombytes_buf(key.data(), key.size());
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("code key file " + tmp + " cannot be created: " + std::strerror(errno));
    // A short write counts as failure, and fsync comes before the link so that the contents reach
    // the disk before the final name exists.
    const bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // Linked into place, not renamed over: a key another process made first wins.
    if (!written || ::link(tmp.c_str(), path.c_str()) != 0) {
        // Saved now because unlink may overwrite errno.
        const int err = errno;
        ::unlink(tmp.c_str());
        if (written && err == EEXIST) return LoadOrCreateCodeKey(path);
        throw std::runtime_error("code key file " + path + " cannot be written: " + std::strerror(err));
    }
    ::unlink(tmp.c_str());
    return key;
}

}  // namespace server::crypto
