#include "engine/core/Text.h"

namespace engine {
namespace {

bool Invisible(char32_t c) {
    if (c <= 0x20 || (c >= 0x7f && c <= 0xa0)) return true;  // controls and spaces, NBSP
    switch (c) {
        case 0x00ad:  // soft hyphen
        case 0x034f:  // combining grapheme joiner
        case 0x061c:  // Arabic letter mark
        case 0x115f: case 0x1160:  // Hangul fillers
        case 0x1680:  // Ogham space
        case 0x180e:  // Mongolian vowel separator
        case 0x2800:  // Braille blank
        case 0x3000:  // ideographic space
        case 0x3164:  // Hangul filler
        case 0xfeff:  // byte-order mark, zero width no-break space
        case 0xffa0:  // halfwidth Hangul filler
            return true;
        default: break;
    }
    return (c >= 0x2000 && c <= 0x200f) ||    // spaces, zero width space, joiners, marks
           (c >= 0x2028 && c <= 0x202f) ||    // separators, embedding controls, narrow NBSP
           (c >= 0x205f && c <= 0x206f) ||    // medium space, word joiner, invisible operators
           (c >= 0xfe00 && c <= 0xfe0f) ||    // variation selectors
           (c >= 0xfff0 && c <= 0xfff8) ||    // unassigned specials
           (c >= 0x1d173 && c <= 0x1d17a) ||  // musical formatting
           (c >= 0xe0000 && c <= 0xe0fff);    // tags, variation selectors supplement
}

}  // namespace

bool HasVisibleCharacter(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        char32_t c = len == 1 ? b : b & (0x7f >> len);
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            c = c << 6 | (cc & 0x3f);
        }
        if (!Invisible(c)) return true;
        i += len;
    }
    return false;
}

}  // namespace engine
