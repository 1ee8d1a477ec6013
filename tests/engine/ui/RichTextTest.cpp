/*
 * Checks how markup is split into styled runs and how broken UTF-8 is decoded. Parsed runs are
 * converted to a plain comparable form, with text as UTF-8 and colour as a hex string, so that a
 * table of inputs can be compared with short literals. Tags that do not parse must come through as
 * ordinary text, in the same run as the text around them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/RichText.h"
#include "engine/ui/Utf8.h"

using namespace engine;
using namespace engine::ui;

namespace {

// A run written compactly: text, then flags "b", "i", size and colour.
struct Want {
    // The defaults let a case name only the flags it needs; size 0 and an empty colour stand for a
    // run that sets neither.
    Want(std::string t, bool b = false, bool i = false, float sz = 0, std::string c = {})
        : text(std::move(t)), bold(b), italic(i), size(sz), color(std::move(c)) {}
    std::string text;
    bool bold, italic;
    float size;
    std::string color;  // "#RRGGBBAA" or empty
};

std::string Hex(const Color& c) {
    // Room for '#', eight hex digits and the terminator. Channels are expected in 0..1 and rounded
    // to the nearest step, so 0.5 gives 127.5 + 0.5 = 128, printed as 80.
    char buf[10];
    const auto b = [](float f) { return static_cast<unsigned>(f * 255 + 0.5f); };
    snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", b(c.r), b(c.g), b(c.b), b(c.a));
    return buf;
}

std::vector<Want> Describe(const std::vector<RichRun>& runs) {
    std::vector<Want> out;
    for (const auto& r : runs)
        out.push_back({EncodeUtf8(r.text), r.bold, r.italic, r.size, r.color ? Hex(*r.color) : ""});
    return out;
}

bool operator==(const Want& a, const Want& b) {
    return a.text == b.text && a.bold == b.bold && a.italic == b.italic && a.size == b.size &&
           a.color == b.color;
}
// Lets gtest print readable runs when a comparison fails. It has to stay in the namespace of Want
// to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Want& w) {
    return os << "{\"" << w.text << "\"" << (w.bold ? " b" : "") << (w.italic ? " i" : "")
              << (w.size > 0 ? " size=" + std::to_string(w.size) : "")
              << (w.color.empty() ? "" : " " + w.color) << "}";
}

struct Case {
    const char* input;
    std::vector<Want> want;
};

}  // namespace

TEST(RichText, ParsesNestedAndMalformedMarkup) {
    const Case cases[] = {
        {"plain", {{"plain"}}},
        {"a <b>bold</b> word", {{"a "}, {"bold", true}, {" word"}}},
        {"<b>x<i>y</i></b>z", {{"x", true}, {"y", true, true}, {"z"}}},
        // Closing out of order closes the matching tag only.
        {"<b><i>x</b>y</i>z", {{"x", true, true}, {"y", false, true}, {"z"}}},
        {"<size=40>big</size>", {{"big", false, false, 40}}},
        {"<color=#FF0000>r</color>", {{"r", false, false, 0, "#FF0000FF"}}},
        {"<color=#00FF0080>g</color>", {{"g", false, false, 0, "#00FF0080"}}},
        {"<color=orange>o</color>", {{"o", false, false, 0, "#FFA500FF"}}},
        {"<color=red><color=blue>in</color>out</color>",
         {{"in", false, false, 0, "#0000FFFF"}, {"out", false, false, 0, "#FF0000FF"}}},
        // Left open: runs to the end.
        {"<b>open", {{"open", true}}},
        // Malformed or unknown: literal.
        {"a < b > c", {{"a < b > c"}}},
        {"<br>line<h1>", {{"<br>line<h1>"}}},
        {"</b>stray", {{"</b>stray"}}},
        {"<b=1>x", {{"<b=1>x"}}},
        {"<size=>x", {{"<size=>x"}}},
        {"<size=-3>x", {{"<size=-3>x"}}},
        {"<size=abc>x", {{"<size=abc>x"}}},
        {"<color=#12345>x", {{"<color=#12345>x"}}},
        {"<color=#GG0000>x", {{"<color=#GG0000>x"}}},
        {"<color=chartreuse>x", {{"<color=chartreuse>x"}}},
        {"<B>upper</B>", {{"<B>upper</B>"}}},
        {"trailing <", {{"trailing <"}}},
        {"<b", {{"<b"}}},
        {"<<b>x", {{"<"}, {"x", true}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Describe(ParseRichText(c.input)), c.want);
    }
}

TEST(RichText, HugeSizesAreClampedAndRichTextOffIsLiteral) {
    // A size that is too large is still a valid tag and gets clamped, unlike a negative one, which
    // stays literal text.
    const auto runs = ParseRichText("<size=99999>x</size>");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].size, kMaxRichTextSize);
    EXPECT_EQ(Describe(ParseRichText("<b>x</b>", false)), (std::vector<Want>{{"<b>x</b>"}}));
    EXPECT_EQ(StripRichText("<b>a</b><i>b</i><color=red>c</color>"), "abc");
}

TEST(RichText, InvalidUtf8BecomesReplacementCharacters) {
    const std::string R = "\xEF\xBF\xBD";  // U+FFFD
    // The number of replacements matters: a truncated but so far valid sequence gives one, while
    // bytes that can never form a character give one each. When adding cases, split the literal if
    // a hex digit follows an escape, since \x takes in every hex digit after it.
    const struct {
        std::string in, out;
    } cases[] = {
        {"ok \xC3\xA9", "ok \xC3\xA9"},            // valid two-byte
        {"a\xFFz", "a" + R + "z"},                 // stray byte
        {"a\xC3", "a" + R},                        // truncated at the end
        {"\xE2\x82z", R + "z"},                    // truncated three-byte: one replacement
        {"\xC0\xAF", R + R},                       // overlong
        {"\xED\xA0\x80", R + R + R},               // surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},       // above U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // emoji, valid
        {"<b>\xFF</b>", R},                        // inside tags too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(StripRichText(c.in), c.out);
    }
    // Four bytes make three characters: the letter, the two-byte character and one replacement for
    // the stray byte.
    EXPECT_EQ(Utf8Length("a\xC3\xA9\xFF"), 3u);
}
