/*
 * Stateless helpers for the account and tournament screens: input checks, display texts, and
 * conversions between bytes and text. Texts are handled as UTF-8 bytes, so a length is either a
 * byte count or, through CharacterCount, a count of code points. The one thing shared between
 * calls is the compiled e-mail pattern, built on first use and only read after that. Bad input is
 * answered with false, nullopt or a substitute character, while a month out of range throws.
 */
#include "platform/core/QuorvixUtils.h"

#include "engine/core/Text.h"

// Must come before the include: pcre2.h uses it to map the unsuffixed pcre2_ names to the 8-bit
// functions, which take UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace platform {
namespace {

// Lets unique_ptr release the pattern through PCRE2, which allocated it; plain delete would be
// wrong here.
struct CodeDeleter {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};

// The function-local static compiles the pattern once, even if several threads arrive together. If
// compiling throws, the static stays uninitialised and the next call tries again.
const pcre2_code* EmailRegex() {
    static const std::unique_ptr<pcre2_code, CodeDeleter> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* c = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(QuorvixUtils::ValidEmailPattern.data()),
                                      QuorvixUtils::ValidEmailPattern.size(), PCRE2_CASELESS | PCRE2_UTF,
                                      &error, &offset, nullptr);
        if (!c) throw std::logic_error("e-mail pattern does not compile");
        return std::unique_ptr<pcre2_code, CodeDeleter>(c);
    }();
    return code.get();
}

}  // namespace

bool QuorvixUtils::IsUsernameValid(std::string_view username) {
    return engine::HasVisibleCharacter(username);  // the server's rule too
}
bool QuorvixUtils::IsPasswordValid(std::string_view password) {
    // At least 8 code points, not bytes: eight two-byte letters pass, four of them do not.
    return CharacterCount(password) > 7;
}
std::string QuorvixUtils::WithFee(std::string_view caption, float entryFee) {
    // Written as a negated comparison so that NaN, like zero and negative fees, yields the bare
    // caption. A fee of 2.5 appends " (2.5 TOKENS)", a fee of 1 appends " (1 TOKEN)".
    if (!(entryFee > 0)) return std::string(caption);
    return std::string(caption) + " (" + FormatGeneral(entryFee) + (entryFee == 1.0f ? " TOKEN)" : " TOKENS)");
}
size_t QuorvixUtils::CharacterCount(std::string_view text) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; counting all the others counts one per code
    // point.
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
bool QuorvixUtils::IsPhoneNumberValid(std::string_view phoneNumber) {
    // Ten bytes or more; the content is not looked at, so a plus sign or spaces count too.
    return phoneNumber.size() > 9;
}
bool QuorvixUtils::IsPhoneNumberPrefixValid(std::string_view phoneNumber) {
    return !phoneNumber.empty();
}

bool QuorvixUtils::IsEmailValid(std::string_view email) {
    const pcre2_code* re = EmailRegex();
    // Match data is created per call because a match writes its results there, while the compiled
    // pattern is shared.
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
    if (!md) return false;
    // A negative result is no match or an error such as invalid UTF-8: either way not valid.
    const int rc =
        pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(email.data()), email.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    return rc >= 0;
}

std::string QuorvixUtils::GetNameOfMonth(int month) {
    static constexpr std::array<const char*, 12> kNames = {"January",   "February", "March",    "April",
                                                           "May",       "June",     "July",     "August",
                                                           "September", "October",  "November", "December"};
    if (month < 1 || month > 12) throw std::out_of_range("month must be 1 to 12");
    return kNames[static_cast<size_t>(month - 1)];
}

std::string QuorvixUtils::GetCurrentDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's struct, unlike localtime, whose static result other threads
    // could overwrite.
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    return buf;
}

std::string QuorvixUtils::FormatGeneral(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Also catches negative zero, which to_chars would write as "-0".
    if (value == 0.0f) return "0";
    char buf[48];
    // Seven significant digits at most, without trailing zeros: 2.5 gives "2.5", while 12345678
    // gives "1.234568e+07", whose e is raised below.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    if (ec != std::errc()) return "0";
    std::string out(buf, end);
    const size_t e = out.find('e');
    if (e != std::string::npos) {
        // to_chars writes e+07; the general format wants E+07 (two exponent digits at least).
        out[e] = 'E';
    }
    return out;
}

std::string QuorvixUtils::ToAsciiBytes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Sequence length from the lead byte. Stray continuation bytes and the leads C0 and C1 get
        // 0 and so count as invalid.
        size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        bool valid = len > 0 && i + len <= s.size();
        for (size_t k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (!valid) {
            out += '?';
            // Only the bad byte is skipped, so the next one is judged afresh: E2 41 becomes "?A".
            ++i;
            continue;
        }
        // A four-byte character is a surrogate pair in UTF-16, and gets one question mark per code
        // unit.
        out += len == 4 ? "??" : "?";
        i += len;
    }
    return out;
}

std::string QuorvixUtils::Base64Encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Without the unsigned casts, bytes from 0x80 up would sign-extend where char is signed
        // and spoil the neighbouring bits.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over. A single "M" (0x4D) gives indices 19 and 16, then padding:
    // "TQ==".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict decoding: line breaks, spaces and missing padding give nullopt, while an empty text
// decodes to an empty string.
std::optional<std::string> QuorvixUtils::Base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<size_t>(k)];
            // Padding is accepted only in the last two places of the final group; anywhere else
            // '=' falls through to value() and is rejected.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) return std::nullopt;  // data after padding
            v[k] = value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const unsigned n = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                           (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        out += static_cast<char>((n >> 16) & 0xFF);
        // Each padding sign drops one output byte: "TQ==" has two, so only 0x4D is written.
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

}  // namespace platform
