/*
 * Lays out short strings and checks the lines, glyphs, caret stops and sizes that come back.
 * Expected widths are largely measured from other layouts in the same font, so the checks compare
 * relations instead of relying on exact glyph metrics. Lay joins markup parsing and layout in one
 * call, and Lines turns a layout's character ranges back into strings. The layout tests need an
 * available font library but no runtime; the component test builds a canvas through the UI fixture
 * and counts what reaches the draw list.
 */
#include <cmath>
#include <limits>
#include <string>

#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/Utf8.h"
#include "tests/engine/ui/UiFixture.h"

using namespace uitest;

namespace {

// A width or height of -1 sets no limit, which is how the tests measure natural sizes. The
// settings are taken by value, so a test can go on changing its own copy between calls.
TextLayout Lay(const std::string& s, float width, TextSettings st = {}, float height = -1, float scale = 1) {
    return LayoutText(ParseRichText(s, st.richText), st, width, height, scale);
}

std::vector<std::string> Lines(const std::string& s, const TextLayout& l) {
    // Line ranges count code points of the text without its tags, so the string is stripped and
    // decoded before slicing; byte offsets would drift after a non-ASCII character.
    const std::u32string u = DecodeUtf8(StripRichText(s));
    std::vector<std::string> out;
    for (const auto& line : l.lines) {
        // A range may take in the space or line break that ended the line. Trimming those lets the
        // expected strings hold the words alone, and an empty line becomes "".
        std::u32string piece =
            u.substr(static_cast<size_t>(line.firstChar), static_cast<size_t>(line.charEnd - line.firstChar));
        while (!piece.empty() && (piece.back() == U' ' || piece.back() == U'\n')) piece.pop_back();
        out.push_back(EncodeUtf8(piece));
    }
    return out;
}

}  // namespace

class TextLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so a missing font gives one
        // clear message instead of a string of wrong widths.
        ASSERT_TRUE(FontLibrary::Instance().available()) << FontLibrary::Instance().error();
    }
};

TEST_F(TextLayoutTest, WrapsAtSpacesAndBreaksWordsThatCannotFit) {
    TextSettings st;
    st.fontSize = 20;
    const float wordW = Lay("word", -1, st).width;
    // Room for two words and a space, not three.
    const float width = Lay("word word", -1, st).width + 1;
    const std::string s = "word word word word word";
    EXPECT_EQ(Lines(s, Lay(s, width, st)), (std::vector<std::string>{"word word", "word word", "word"}));
    // Explicit line breaks, empty lines kept.
    const std::string b = "one\n\ntwo";
    EXPECT_EQ(Lines(b, Lay(b, 1000, st)), (std::vector<std::string>{"one", "", "two"}));
    // One long word breaks inside.
    const std::string w = "abcdefghijklmnopqrstuvwxyz";
    // The limit is the width of a four-letter word, so 26 letters need about six or seven lines;
    // more than three leaves room for narrow letters.
    const TextLayout lw = Lay(w, wordW, st);
    EXPECT_GT(lw.lines.size(), 3u);
    for (const auto& line : lw.lines) EXPECT_LE(line.width, wordW + 0.01f);
    // No wrapping when overflowing horizontally.
    st.horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(Lay(s, width, st).lines.size(), 1u);
}

// A one-line label in a table: what fits is kept as it is, a longer text is cut at the rect's
// width and ends in the ellipsis, line breaks included.
TEST_F(TextLayoutTest, EllipsisKeepsOneLineAndCutsWhatDoesNotFit) {
    TextSettings st;
    st.fontSize = 20;
    st.horizontalOverflow = HorizontalWrapMode::Ellipsis;
    const std::string name = "Bartholomew Longname";
    const float full = Lay(name, -1, st).width;
    const float dots = Lay("\u2026", -1, st).width;
    ASSERT_GT(dots, 0);
    const TextLayout fits = Lay(name, full + 1, st);
    EXPECT_EQ(fits.lines.size(), 1u);
    EXPECT_FALSE(fits.elided);
    // The name is plain ASCII, so its byte size equals its character count, 20.
    EXPECT_EQ(fits.charCount, static_cast<int>(name.size()));
    for (const std::string& s : {name, std::string("Bartholomew\nLongname")}) {
        SCOPED_TRACE(s);
        const float width = full / 2;
        const TextLayout cut = Lay(s, width, st);
        ASSERT_EQ(cut.lines.size(), 1u);
        EXPECT_TRUE(cut.elided);
        EXPECT_FALSE(cut.truncated);
        EXPECT_LE(cut.width, width + 0.01f);
        // The cut may lose the room taken by the ellipsis plus less than one more letter, and W
        // serves as a generous bound for that letter.
        EXPECT_GT(cut.width, width - dots - Lay("W", -1, st).width);  // as much as fits is kept
        EXPECT_LT(cut.charCount, static_cast<int>(s.size()));
    }
    // A kept tail stays whole after the ellipsis; the cut comes out of what is before it.
    {
        TextSettings tailed = st;
        // Six is the length of " (you)", counting its leading space.
        tailed.ellipsisTail = 6;
        const std::string own = name + " (you)";
        const float width = Lay(own, -1, st).width * 0.6f;
        const TextLayout cut = Lay(own, width, tailed);
        ASSERT_EQ(cut.lines.size(), 1u);
        EXPECT_TRUE(cut.elided);
        EXPECT_LE(cut.width, width + 0.01f);
        // caretX[charCount] is the stop after the last character, so the stop six earlier lies
        // just before the tail, and the difference is the tail's width.
        EXPECT_NEAR(cut.caretX[cut.charCount] - cut.caretX[cut.charCount - 6], Lay(" (you)", -1, st).width, 1.0f);
        EXPECT_FALSE(Lay(own, Lay(own, -1, st).width + 1, tailed).elided);
    }
    // Far too narrow: the ellipsis alone; the measured width is the whole text's.
    EXPECT_EQ(Lay(name, 1, st).charCount, 1);
    EXPECT_FLOAT_EQ(Lay(name, -1, st).width, full);
}

TEST_F(TextLayoutTest, AlignmentLineSpacingAndTruncation) {
    TextSettings st;
    st.fontSize = 20;
    st.alignment = TextAnchor::MiddleCenter;
    // In a 200 by 100 box the line's middle must fall at 100, 50.
    const TextLayout c = Lay("hi", 200, st, 100);
    ASSERT_EQ(c.lines.size(), 1u);
    EXPECT_NEAR(c.lines[0].x + c.lines[0].width / 2, 100, 1.0f);
    EXPECT_NEAR(c.lines[0].top + c.lines[0].height / 2, 50, 1.0f);
    st.alignment = TextAnchor::LowerRight;
    const TextLayout r = Lay("hi", 200, st, 100);
    EXPECT_NEAR(r.lines[0].x + r.lines[0].width, 200, 1.0f);
    EXPECT_NEAR(r.lines[0].top + r.lines[0].height, 100, 1.0f);

    st.alignment = TextAnchor::UpperLeft;
    const float single = Lay("a\nb", 200, st).height;
    st.lineSpacing = 2;
    // Doubling holds for the total of two lines, so the spacing scales the height of both and not
    // just the gap between them.
    EXPECT_NEAR(Lay("a\nb", 200, st).height, single * 2, 2.0f);

    st.lineSpacing = 1;
    st.verticalOverflow = VerticalWrapMode::Truncate;
    const float lineH = Lay("a", 200, st).height;
    // Room for 2.5 lines: the third would end at 3 line heights, so it is dropped whole and two
    // remain.
    const TextLayout t = Lay("1\n2\n3\n4", 200, st, lineH * 2.5f);
    EXPECT_EQ(t.lines.size(), 2u);
    EXPECT_TRUE(t.truncated);
}

TEST_F(TextLayoutTest, RichRunsUseTheirFacesAndColours) {
    TextSettings st;
    st.fontSize = 20;
    const TextLayout plain = Lay("MMMM", -1, st), bold = Lay("<b>MMMM</b>", -1, st),
                     big = Lay("<size=40>MMMM</size>", -1, st);
    EXPECT_GT(bold.width, plain.width);
    // Size 40 is twice the base of 20, so the width should roughly double.
    EXPECT_NEAR(big.width, plain.width * 2, plain.width * 0.15f);
    EXPECT_GT(big.height, plain.height * 1.6f);
    const TextLayout col = Lay("a<color=#FF0000>b</color>", -1, st);
    // Tags yield neither glyphs nor characters, so only a and b count.
    ASSERT_EQ(col.glyphs.size(), 2u);
    EXPECT_FALSE(col.glyphs[0].hasColor);
    EXPECT_TRUE(col.glyphs[1].hasColor);
    EXPECT_EQ(col.glyphs[1].color, Color(1, 0, 0, 1));
    EXPECT_EQ(col.charCount, 2);
}

TEST_F(TextLayoutTest, GlyphsAreRasterizedAtThePixelScale) {
    TextSettings st;
    st.fontSize = 20;
    const TextLayout one = Lay("Hg", -1, st, -1, 1), two = Lay("Hg", -1, st, -1, 2);
    // Same size in units, twice the texels behind each glyph.
    EXPECT_NEAR(two.width, one.width, one.width * 0.1f);
    ASSERT_EQ(one.glyphs.size(), 2u);
    ASSERT_EQ(two.glyphs.size(), 2u);
    // The uv values are fractions of a glyph page; multiplying by the page size gives texels.
    const auto texels = [](const LaidGlyph& g) { return (g.uv1.y - g.uv0.y) * FontLibrary::kPageSize; };
    EXPECT_NEAR(texels(two.glyphs[0]), texels(one.glyphs[0]) * 2, 2.0f);
    // H sits on the baseline, g hangs below it.
    EXPECT_GT(one.glyphs[1].quad.yMax(), one.glyphs[0].quad.yMax() + 2);
}

TEST_F(TextLayoutTest, CaretStopsFollowTheCharacters) {
    TextSettings st;
    st.fontSize = 20;
    const TextLayout l = Lay("ab\ncd", 500, st);
    // Five characters, the line break included, give six stops: one before each and one at the
    // end.
    ASSERT_EQ(l.caretX.size(), 6u);
    EXPECT_EQ(l.caretX[0], 0);
    EXPECT_LT(l.caretX[1], l.caretX[2]);
    EXPECT_EQ(l.caretLine[2], 0);  // before the line break
    EXPECT_EQ(l.caretLine[3], 1);
    EXPECT_EQ(l.caretX[3], 0);
    EXPECT_EQ(l.caretLine[5], 1);
}

class TextComponent : public UiTest {};

TEST_F(TextComponent, ReportsPreferredSizesAndDrawsOnlyVisibleLines) {
    Text& t = UiFactory::CreateText(*root, "label", "hello world", 24);
    t.GetComponent<RectTransform>()->sizeDelta = {400, 40};
    Layout();
    EXPECT_GT(t.preferredWidth(), 50);
    EXPECT_LT(t.preferredWidth(), 400);

    // A long text in a clipped viewport: only the lines inside are drawn.
    std::string longText;
    // These lines hold 14,890 letters and digits, so the bound of 200 quads below fails unless
    // lines outside the view are skipped.
    for (int i = 0; i < 2000; ++i) longText += "line " + std::to_string(i) + "\n";
    RectTransform& view = Add("view");
    view.Place({0, 0}, {0, 0}, {300, 200});
    view.gameObject().AddComponent<RectMask2D>();
    Text& big = UiFactory::CreateText(view.transform(), "big", longText, 20);
    big.GetComponent<RectTransform>()->Stretch();
    // Overflow keeps the lines past the rect in the layout, leaving it to the mask's clipping to
    // limit what is drawn.
    big.verticalOverflow = VerticalWrapMode::Overflow;
    render::DrawList2D list;
    // The first label is hidden so that its quads are not counted.
    t.gameObject().SetActive(false);
    canvas->BuildOverlay(list, 540, 960);
    // Each quad is two triangles, six indices.
    const size_t quads = list.indices.size() / 6;
    EXPECT_GT(quads, 20u);
    EXPECT_LT(quads, 200u);
    // Text and plain quads share the glyph page: one draw command for the clipped text.
    EXPECT_EQ(list.commands.size(), 1u);
}

TEST_F(TextLayoutTest, BadSizesAndScalesStillLayOut) {
    // NaN fails every ordered comparison, so a plain range check can let it through, and a size of
    // 0 times the infinite scale is NaN as well. Both characters must still be laid out with a
    // finite height.
    for (float size : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
        TextSettings st;
        st.fontSize = size;
        const TextLayout l = Lay("ok", 100, st, -1, std::numeric_limits<float>::infinity());
        EXPECT_EQ(l.charCount, 2);
        EXPECT_TRUE(std::isfinite(l.height));
    }
}
