/*
 * Splits marked-up text into runs of one style each, and reads the size and colour values the tags
 * carry. The parser makes one pass over decoded code points, keeping counts of open bold and
 * italic tags and stacks of open sizes and colours. Each accepted tag changes that state first and
 * then closes the current run, so the text gathered so far keeps the style it was read under. Tags
 * may overlap: in "<b><i>x</b>y</i>" x is bold and italic, y only italic.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "engine/ui/Utf8.h"

namespace engine::ui {
namespace {

struct NamedColor {
    std::string_view name;
    uint32_t rgba;
};
// Names must stay lower case, since ParseColor lowers its input before comparing. The alpha is the
// lowest byte.
constexpr NamedColor kNamed[] = {
    {"aqua", 0x00FFFFFF},    {"black", 0x000000FF},    {"blue", 0x0000FFFF},      {"brown", 0xA52A2AFF},
    {"cyan", 0x00FFFFFF},    {"darkblue", 0x0000A0FF}, {"fuchsia", 0xFF00FFFF},   {"green", 0x008000FF},
    {"grey", 0x808080FF},    {"gray", 0x808080FF},     {"lightblue", 0xADD8E6FF}, {"lime", 0x00FF00FF},
    {"magenta", 0xFF00FFFF}, {"maroon", 0x800000FF},   {"navy", 0x000080FF},      {"olive", 0x808000FF},
    {"orange", 0xFFA500FF},  {"purple", 0x800080FF},   {"red", 0xFF0000FF},       {"silver", 0xC0C0C0FF},
    {"teal", 0x008080FF},    {"white", 0xFFFFFFFF},    {"yellow", 0xFFFF00FF},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

enum class TagKind { Bold, Italic, Size, Color };

// Strips one pair of matching quotes. The length check keeps a lone quote from counting as both
// its start and its end.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Only digits and dots pass, which shuts out signs, exponents, "inf" and "nan". The number must
// then use up the whole value, so "1.2.3" fails, as does 0. "999" is accepted and becomes 400.
std::optional<float> ParseSize(std::string_view v) {
    v = Unquote(v);
    if (v.empty() || v.size() > 8) return std::nullopt;
    for (char c : v)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return std::nullopt;
    float f = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
    if (ec != std::errc() || p != v.data() + v.size() || !(f > 0)) return std::nullopt;
    return std::min(f, kMaxRichTextSize);
}

}  // namespace

std::optional<Color> ParseColor(std::string_view v) {
    v = Unquote(v);
    if (!v.empty() && v[0] == '#') {
        if (v.size() != 7 && v.size() != 9) return std::nullopt;
        uint8_t c[4] = {0, 0, 0, 255};
        // i steps over digit pairs behind the '#', and i / 2 is the channel: "#FF8000" gives 255,
        // 128, 0 and keeps the preset alpha 255.
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            const int hi = HexDigit(v[i + 1]), lo = i + 2 < v.size() ? HexDigit(v[i + 2]) : -1;
            if (hi < 0 || lo < 0) return std::nullopt;
            c[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
        }
        return Color::FromRGBA8(c[0], c[1], c[2], c[3]);
    }
    std::string lower(v);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const auto& n : kNamed)
        if (n.name == lower)
            return Color::FromRGBA8((n.rgba >> 24) & 0xFF, (n.rgba >> 16) & 0xFF, (n.rgba >> 8) & 0xFF,
                                    n.rgba & 0xFF);
    return std::nullopt;
}

std::vector<RichRun> ParseRichText(std::string_view utf8, bool richText) {
    const std::u32string s = DecodeUtf8(utf8);
    std::vector<RichRun> runs;
    if (!richText) {
        if (!s.empty()) {
            RichRun r;
            r.text = s;
            runs.push_back(std::move(r));
        }
        return runs;
    }
    // Open tags per kind: a closing tag closes the latest of its kind, and the style is the
    // count of open <b>/<i> and the latest open size and colour (constant work per tag).
    int bold = 0, italic = 0;
    std::vector<float> sizes;
    std::vector<Color> colors;
    RichRun cur;
    // Call after the counts or stacks have changed. The finished run is stored with its old style,
    // and an empty one is dropped, so adjacent tags such as "<b><i>" leave no empty runs.
    const auto restyle = [&] {
        RichRun next;
        next.bold = bold > 0;
        next.italic = italic > 0;
        if (!sizes.empty()) next.size = sizes.back();
        if (!colors.empty()) next.color = colors.back();
        if (!cur.text.empty()) runs.push_back(std::move(cur));
        cur = std::move(next);
    };

    // Bounds the search for '>' so that a text full of stray '<' still takes linear time. A body
    // of up to 64 characters fits; a longer one is shown as text.
    constexpr size_t kMaxTag = 64;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != U'<') {
            cur.text.push_back(s[i]);
            continue;
        }
        // A candidate tag: up to the next '>' with no '<' in between, ASCII only.
        size_t end = i + 1;
        bool ascii = true;
        while (end < s.size() && end - i <= kMaxTag && s[end] != U'>' && s[end] != U'<') {
            if (s[end] >= 0x80) ascii = false;
            ++end;
        }
        bool handled = false;
        if (ascii && end < s.size() && s[end] == U'>') {
            std::string body;
            for (size_t k = i + 1; k < end; ++k) body.push_back(static_cast<char>(s[k]));
            const bool closing = !body.empty() && body[0] == '/';
            std::string_view name = closing ? std::string_view(body).substr(1) : std::string_view(body);
            std::string_view value;
            bool hasValue = false;
            if (const auto eq = name.find('='); eq != std::string_view::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                hasValue = true;
            }
            std::optional<TagKind> kind;
            // Tag names are case-sensitive, unlike colour names: "<B>" stays literal.
            if (name == "b")
                kind = TagKind::Bold;
            else if (name == "i")
                kind = TagKind::Italic;
            else if (name == "size")
                kind = TagKind::Size;
            else if (name == "color")
                kind = TagKind::Color;
            if (kind && closing && !hasValue) {
                switch (*kind) {
                    case TagKind::Bold:
                        // The assignment inside the condition is intended: with nothing open,
                        // handled stays false and the closing tag is shown as text.
                        if ((handled = bold > 0)) --bold;
                        break;
                    case TagKind::Italic:
                        if ((handled = italic > 0)) --italic;
                        break;
                    case TagKind::Size:
                        // Popping brings back the enclosing size: in
                        // "<size=20>a<size=30>b</size>c" the c is 20 again.
                        if ((handled = !sizes.empty())) sizes.pop_back();
                        break;
                    case TagKind::Color:
                        if ((handled = !colors.empty())) colors.pop_back();
                        break;
                }
            } else if (kind && !closing) {
                if (*kind == TagKind::Bold && !hasValue) {
                    ++bold, handled = true;
                } else if (*kind == TagKind::Italic && !hasValue) {
                    ++italic, handled = true;
                } else if (*kind == TagKind::Size && hasValue) {
                    // A value that fails to parse pushes nothing, so a later closing tag acts on
                    // an outer size if one is open.
                    if (auto f = ParseSize(value)) sizes.push_back(*f), handled = true;
                } else if (*kind == TagKind::Color && hasValue) {
                    if (auto c = ParseColor(value)) colors.push_back(*c), handled = true;
                }
            }
            if (handled) {
                restyle();
                // Leaves i on the '>', which the loop's increment then skips.
                i = end;
            }
        }
        // Only the '<' is emitted; scanning goes on with the next character, so a real tag inside
        // a failed candidate is still found, as the <b> in "<x<b>".
        if (!handled) cur.text.push_back(U'<');
    }
    if (!cur.text.empty()) runs.push_back(std::move(cur));
    return runs;
}

// Uses the same parser as drawing runs do, so malformed tags remain in the result as visible text.
std::string StripRichText(std::string_view utf8) {
    std::u32string all;
    for (const auto& r : ParseRichText(utf8)) all += r.text;
    return EncodeUtf8(all);
}

}  // namespace engine::ui
