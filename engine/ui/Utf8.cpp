/*
 * Converts between UTF-8 bytes and code points. The whole-string decoder and the counter both loop
 * over the single-step decoder, which moves `pos` on, so they agree on where each sequence ends.
 * Sanitizing is a decode followed by an encode.
 */
#include "engine/ui/Utf8.h"

namespace engine::ui {

// `pos` must be below `s.size()`, as the first byte is read unchecked.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 are left out because they could only start overlong forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        ++pos;
        return kReplacementChar;
    }
    size_t i = pos + 1;
    for (int k = 1; k < len; ++k, ++i) {
        if (i >= s.size()) {
            // A sequence cut off by the end of the text gives one replacement and ends the
            // caller's loop.
            pos = i;
            return kReplacementChar;
        }
        const unsigned char b = byte(i);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) {
            // For example, E2 41 gives U+FFFD and then 'A'.
            pos = i;  // the offending byte starts the next sequence
            return kReplacementChar;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    pos = i;
    return cp;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    // Enough for any input, since each code point uses at least one byte.
    out.reserve(s.size());
    for (size_t pos = 0; pos < s.size();) out.push_back(DecodeUtf8(s, pos));
    return out;
}

void AppendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values out of range are replaced here, so the bytes appended are well-formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string EncodeUtf8(std::u32string_view s) {
    std::string out;
    // A lower bound only: code points from 0x80 up take two to four bytes.
    out.reserve(s.size());
    for (char32_t c : s) AppendUtf8(out, c);
    return out;
}

size_t Utf8Length(std::string_view s) {
    size_t n = 0;
    for (size_t pos = 0; pos < s.size(); ++n) DecodeUtf8(s, pos);
    return n;
}

std::string SanitizeUtf8(std::string_view s) {
    return EncodeUtf8(DecodeUtf8(s));
}

}  // namespace engine::ui
