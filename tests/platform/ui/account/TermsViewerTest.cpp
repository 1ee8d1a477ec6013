// The terms, privacy and rules viewer: the HTML turned into the toolkit's rich text, the lines as
// text boxes reused across openings, and the three modes in both containers.
#include "platform/facade/EmbeddedServer.h"
#include "platform/core/QuorvixPrefs.h"
#include "tests/platform/ui/account/ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::TermsOfUseAndRulesWindow;

// One table row: the markup given and the exact text expected back. Both loops stream `in` into
// the failure message, so a failing row names itself.
struct Conversion {
    const char* in;
    const char* out;
};

// Pins the first pass, which swaps literal, case-sensitive strings: `<p>` goes but `<P>` stays,
// and `<br>`, headings and `<ul>` pass through untouched. A non-breaking space is dropped, not
// turned into a blank, so "two&nbsp;words" gives "twowords". Each result starts with two newlines,
// even for empty input, and the viewer tests below count on those two blank lines.
TEST(TermsText, HtmlBecomesRichTextByTheFixedReplacements) {
    const Conversion cases[] = {
        // Paragraphs and list items end their line (they used to run into each other).
        {"<p>two&nbsp;words</p>", "\n\ntwowords\n"},
        {"<strong>bold</strong> plain", "\n\n<b>bold</b> plain"},
        {"<span class=\"x\">a</span><li id=\"1\">b</li><a href=\"https://q.example\">c</a>", "\n\nab\nc"},
        {"<ul><li>one</li><li>two</li></ul>", "\n\n<ul>one\ntwo\n</ul>"},
        {"<ol><li>x</li></ol><em>e</em><u>u</u>", "\n\nx\neu"},
        {"<P>upper</P> <SPAN>kept</SPAN>", "\n\n<P>upper</P> <SPAN>kept</SPAN>"},
        {"a &ndash; &ldquo;q&rdquo;", "\n\na \xE2\x80\x93 \"q\""},
        {"<br><h1>h</h1><i>i</i>", "\n\n<br><h1>h</h1><i>i</i>"},
        // An opening tag left open cannot be stripped: the text stays as it is.
        {"tail <span class=", "\n\ntail <span class="},
        {"ends with <", "\n\nends with <"},
        {"", "\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(TermsOfUseAndRulesWindow::HTMLDataToText(c.in), c.out) << c.in;
}

// Pins the pass that deals with tags the first one leaves, in either case. Closing an outer style
// closes the inner one first and reopens it: in `<b><i>x</b>y</i>` the `</b>` yields `</i></b>`,
// then `<i>` starts again for y. A `<` that begins no tag stays as text, and a decoded `&lt;b&gt;`
// is not taken for an open style, so no `</b>` is added at the end.
TEST(TermsText, WhatTheToolkitCannotDrawBecomesLinesOrGoes) {
    const Conversion cases[] = {
        {"<h1>Title</h1>Body", "<size=40><color=#F2F4F8><b>Title</b></color></size>\nBody"},
        {"a<br>b<br/>c<BR />d", "a\nb\nc\nd"},
        {"<ul>list</ul>after", "list\nafter"},
        // A text box holds one line: styles close at its end and open again on the next.
        {"<b>one\ntwo</b>", "<b>one</b>\n<b>two</b>"},
        {"<b><i>x</b>y</i>", "<b><i>x</i></b><i>y</i>"},
        {"<b>never closed", "<b>never closed</b>"},
        {"</b>stray <P>upper</P> <div>d</div>", "stray upper\n d\n"},
        // A heading starts its own line.
        {"intro<h2>Head</h2>body", "intro\n<size=40><color=#F2F4F8><b>Head</b></color></size>\nbody"},
        {"<i>it</i> <EM>em</EM>", "<i>it</i> <i>em</i>"},
        {"1 < 2 &amp; 3 &lt;b&gt;", "1 < 2 & 3 <b>"},
        {"a <3 b", "a <3 b"},
    };
    for (const auto& c : cases) EXPECT_EQ(TermsOfUseAndRulesWindow::ToToolkitRichText(c.in), c.out) << c.in;
}

class TermsViewerTest : public platformtest::ProfileFixture {
  protected:
    // A null box is listed as "<destroyed>" instead of being skipped, so indexes still match
    // `textBoxes` and a comparison fails with a readable entry.
    static std::vector<std::string> Lines(const TermsOfUseAndRulesWindow& w) {
        std::vector<std::string> out;
        for (const auto& b : w.textBoxes) out.push_back(b ? b->text() : "<destroyed>");
        return out;
    }
    // The same window name exists in the lobby and the landing container, so the caller picks the
    // container. Nothing is checked for null here: the window and its component must exist.
    TermsOfUseAndRulesWindow& Viewer(platform::ScreenContainer& c, const char* window) {
        return *c.Window(window)->GetComponent<TermsOfUseAndRulesWindow>();
    }
};

TEST_F(TermsViewerTest, TermsFromMyAccountShowTheServersTextAndClosingEmptiesIt) {
    RegisteredAtMyAccount();
    TapControl("TermsButton");
    flow().AtWindow("TermsOfUseOrPrivacyWindow");
    auto& viewer = Viewer(*UI().tournamentLobbyScreenUI, "TermsOfUseOrPrivacyWindow");
    // The converted text starts with two blank lines, so a third box means real content has
    // arrived.
    flow().WaitUntil("the terms", [&] { return viewer.textBoxes.size() > 2; });
    EXPECT_EQ(viewer.headerLabelTxt->text, "Terms of Use");
    const auto lines = Lines(viewer);
    // Stops the test before the fixed indexes up to 3 are read.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "<size=40><color=#F2F4F8><b>Quorvix Terms of Use</b></color></size>");
    // `rfind` with position 0 can only match at the start, which makes this a prefix test.
    EXPECT_EQ(lines[3].rfind("By playing in Quorvix tournaments", 0), 0u) << lines[3];
    for (const auto& b : viewer.textBoxes) EXPECT_EQ(b->fontSize, 32);
    EXPECT_TRUE(LobbyShows("MyAccountWindow")) << "the viewer opens over the window";

    flow().Tap("TitleBar/Close");
    EXPECT_FALSE(UI().tournamentLobbyScreenUI->IsWindowActive("TermsOfUseOrPrivacyWindow"));
    // Closing hides the window without destroying the viewer, so the reference still works.
    // `lines` was copied while it was open, which lets the next check compare the box counts
    // before and after.
    for (const auto& line : Lines(viewer)) EXPECT_EQ(line, "");
    EXPECT_EQ(viewer.textBoxes.size(), lines.size()) << "the boxes stay for the next text";
}

// Paragraphs, headings and list items of the server's terms each get their own lines.
class TermsBlocksTest : public TermsViewerTest {
  protected:
    // The configuration is changed in the constructor because gtest runs it before `SetUp`.
    TermsBlocksTest() {
        std::string json = platform::EmbeddedServer::DefaultConfigJson();
        const std::string from = "\"guestStartingBalance\": 20,";
        // The new key is spliced in right after an existing one, each with its own trailing comma,
        // so the JSON stays valid. `from` must occur verbatim in the default configuration:
        // otherwise `find` returns `npos` and `replace` throws.
        json.replace(json.find(from), from.size(),
                     from + R"( "termsHtml": "<p>One</p><p>Two</p><h2>Head</h2><ul><li>Item one</li><li>Item two</li></ul>",)");
        serverOptions_.configJson = json;
    }
};

TEST_F(TermsBlocksTest, ParagraphsHeadingsAndListItemsAreLinesOfTheirOwn) {
    RegisteredAtMyAccount();
    TapControl("TermsButton");
    flow().AtWindow("TermsOfUseOrPrivacyWindow");
    auto& viewer = Viewer(*UI().tournamentLobbyScreenUI, "TermsOfUseOrPrivacyWindow");
    flow().WaitUntil("the terms", [&] { return viewer.textBoxes.size() > 2; });
    std::vector<std::string> shown;
    // Blank lines, such as the two leading ones, are left out, so the check covers only the
    // content and order of the visible lines.
    for (const auto& line : Lines(viewer))
        if (!line.empty()) shown.push_back(line);
    EXPECT_EQ(shown, (std::vector<std::string>{"One", "Two", "<size=40><color=#F2F4F8><b>Head</b></color></size>",
                                               "Item one", "Item two"}));
}

TEST_F(TermsViewerTest, PrivacyOpensInTheLandingContainerAndRulesInTheLobby) {
    RegisteredAtMyAccount();
    // The flag chooses the container: true opens the viewer in the landing screen, while false,
    // used further down, opens it in the lobby.
    UI().ShowTermsOfUseOrPrivacyWindow("PRIVACY_POLICY", true);
    auto& landing = Viewer(*UI().landingScreenUI, "TermsOfUseOrPrivacyWindow");
    flow().WaitUntil("the privacy policy", [&] { return landing.textBoxes.size() > 2; });
    EXPECT_EQ(landing.headerLabelTxt->text, "Privacy Policy");
    EXPECT_NE(Lines(landing)[2].find("Quorvix Privacy Policy"), std::string::npos);
    UI().BackFromTermsOfUseOrRulesWindow();
    EXPECT_FALSE(UI().landingScreenUI->IsWindowActive("TermsOfUseOrPrivacyWindow"));

    // The first tournament of the listing, with its rules.
    auto levels = std::make_shared<std::optional<platform::LevelsResponse>>();
    // The callback holds its own share of `levels`, so a reply that comes after the test has
    // returned still has valid storage to write to. An error is swallowed here and leaves the
    // optional empty for the wait below.
    platform::QuorvixWebService::Instance()->GetLevels(
        platform::QuorvixWebService::Instance()->GameUID(), platform::GameType::OFFLINE,
        [levels](const platform::LevelsResponse& r) { *levels = r; }, [](const std::string&) {});
    flow().WaitUntil("the tournaments", [&] { return levels->has_value(); });
    ASSERT_FALSE((*levels)->data.empty());
    const auto& tournament = (*levels)->data.front();
    UI().ShowRulesWindow(tournament);
    auto& rules = Viewer(*UI().tournamentLobbyScreenUI, "RulesWindow");
    const size_t before = Count("/rules");
    WaitFor("/rules", before + 1);
    EXPECT_EQ(rules.headerLabelTxt->text, "Tournament Rules");
    const auto lines = Lines(rules);
    // The rules text has one blank line in front where the terms have two, so its first sentence
    // is at index 1.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "");
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines[1], "One run per entry.");
}

TEST_F(TermsViewerTest, BoxesAreReusedInOrderAndTheTopShowsTwoFramesAfterANewText) {
    RegisteredAtMyAccount();
    // With no request made, no reply can overwrite the lines set by hand below.
    UI().ShowTermsOfUseOrPrivacyWindow("NO_SUCH_TEXT", false);  // the viewer, asking for nothing
    auto& viewer = Viewer(*UI().tournamentLobbyScreenUI, "TermsOfUseOrPrivacyWindow");
    viewer.SetTextBoxes("a\nb\nc");
    ASSERT_EQ(viewer.textBoxes.size(), 3u);
    // Addresses are kept because equal text could not tell a reused box from a new one.
    const auto* first = viewer.textBoxes[0].get();
    const auto* second = viewer.textBoxes[1].get();
    viewer.SetTextBoxes("1\n2\n3\n4\n5");
    EXPECT_EQ((Lines(viewer)), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(viewer.textBoxes[0].get(), first);
    for (const auto& b : viewer.textBoxes) EXPECT_EQ(b->fontSize, 32);
    // Shrinking from five lines to two also shortens `textBoxes`, unlike closing the window, which
    // keeps the boxes and blanks them.
    viewer.SetTextBoxes("x\ny");
    EXPECT_EQ((Lines(viewer)), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(viewer.textBoxes[1].get(), second);
    // The hierarchy gets two frames before its children are counted, whereas the list above is
    // checked at once.
    flow().Frames(2);
    EXPECT_EQ(viewer.contentHolderForText->transform().childCount(), 2);

    std::string longText;
    for (int i = 0; i < 80; ++i) longText += "Rule line " + std::to_string(i) + "\n";
    viewer.SetTextBoxes(longText);
    flow().Frames(2);
    // The canvas lays itself out when it draws or is hit-tested; without a window, ask for it.
    const auto layOut = [&] { flow().Visible("TitleBar/Title"); };
    layOut();
    auto& scroll = *viewer.scrollbarForText;
    // Position 0 is the bottom and 1 the top. Starting at the bottom makes the later jump visible;
    // if the text fitted the view, the checks after it would prove nothing.
    scroll.SetVerticalNormalizedPosition(0);
    ASSERT_LT(scroll.verticalNormalizedPosition(), 0.01f) << "the text is taller than the view";
    // Setting the identical text again must still bring back the top, so the reset depends on the
    // call and not on a changed text.
    viewer.SetTextBoxes(longText);
    // Single steps separate the two frames: after the first the view is still at the bottom, after
    // the second it is at the top.
    rt().Step();
    layOut();
    EXPECT_LT(scroll.verticalNormalizedPosition(), 0.01f) << "not in the first frame";
    rt().Step();
    layOut();
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 1.0f, 1e-3);
}

}  // namespace
