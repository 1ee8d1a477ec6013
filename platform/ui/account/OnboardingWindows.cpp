// The onboarding tutorial's windows: each page is an illustration made of simple shapes, a big
// headline, a short text, the page dots and its buttons. In a tall canvas the illustration sits
// above the text; in a wide one it sits at the left and the text column at the right.
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "platform/ui/account/AccountWindows.h"
#include "platform/ui/account/OnboardingTutorial.h"
#include "platform/ui/shell/KitLayouts.h"
#include "platform/ui/shell/ScreenKit.h"

#include <string>

namespace platform {
namespace {

using engine::Color;
using engine::Vector2;
using engine::ui::TextAnchor;
using engine::ui::UiFactory;

// Indexes passed to PageDots run from 0 to 6. Adding a page means changing this count and the
// indexes of the pages after it together. The register-now page shows no dots and is not counted.
constexpr int kPageCount = 7;  // start, how, prizes, booster, leaderboard, free tokens, details
// The drawing functions place their pieces in this space, so x runs from -220 to 220 and y from
// -150 to 150 around the centre. ArtPageLayout gets the same size.
constexpr Vector2 kArtSize{440, 300};
constexpr Color kSilver = Color::Hex(0xC3CBDC);
constexpr Color kBronze = Color::Hex(0xD08A4E);
constexpr Color kDeepGold = Color::Hex(0xB8841A);
constexpr Color kNavy = Color::Hex(0x10131C);

// ---- illustration pieces (positions from the drawing's centre, y up) ----

engine::ui::Image& Shape(engine::Transform& parent, const std::string& name, Color color, Vector2 pos,
                         Vector2 size, bool round = false) {
    auto& img = UiFactory::CreatePanel(parent, name, color, true);
    // The circle sprite is stretched to the given size, so a round shape needs equal sides or it
    // turns into an ellipse.
    if (round) img.sprite = UiFactory::CircleSprite();
    // Pictures must not catch the pointer, or they would take taps and drags meant for what lies
    // behind them.
    img.raycastTarget = false;
    // The anchor is the parent's centre. A piece placed inside another shape therefore counts its
    // position from that shape, not from the whole drawing.
    kit::Rect(img.gameObject()).Place({0.5f, 0.5f}, pos, size);
    return img;
}

engine::ui::Text& Glyph(engine::Transform& parent, const std::string& name, const std::string& text, float size,
                        Color color, Vector2 pos, Vector2 box, bool bold = true) {
    auto& t = UiFactory::CreateText(parent, name, text, size, color, TextAnchor::MiddleCenter);
    if (bold) t.fontStyle = engine::ui::FontStyle::Bold;
    t.raycastTarget = false;
    // The box is centred on pos and the text is centred in the box. A caller that changes the
    // alignment afterwards, as StandingRow does, moves the text to an edge of the box while the
    // box stays where it is.
    kit::Rect(t.gameObject()).Place({0.5f, 0.5f}, pos, box);
    return t;
}

// A gold token with the platform's mark.
void Token(engine::Transform& parent, const std::string& name, Vector2 pos, float d) {
    // The other parts are children of the outer disc, so they move with it, and all sizes follow
    // from d. For d = 100 the rim is 78 and the face 66 across, which leaves a dark ring 6 wide.
    auto& outer = Shape(parent, name, kit::kGold, pos, {d, d}, true);
    Shape(outer.transform(), "Rim", kDeepGold, {0, 0}, {d * 0.78f, d * 0.78f}, true);
    Shape(outer.transform(), "Face", kit::kGold, {0, 0}, {d * 0.66f, d * 0.66f}, true);
    Glyph(outer.transform(), "Mark", "Q", d * 0.42f, kDeepGold, {0, 0}, {d, d});
}

// A trophy cup with a star, `s` times its natural size (120 wide).
void Trophy(engine::Transform& parent, Vector2 pos, float s) {
    auto& root = UiFactory::CreateObject(parent, "Trophy");
    // Each offset and size below is multiplied by s, and a new part has to do the same to stay in
    // proportion. At s = 1 the cup's rim tops out at 95 and the plinth ends at -88, inside the 200
    // of height.
    kit::Rect(root).Place({0.5f, 0.5f}, pos, {160 * s, 200 * s});
    auto& t = root.transform();
    // Handles come before the cup because later pieces are drawn on top: each handle spans 32 to
    // 84 from the middle, and the cup, reaching 56, covers the inner part.
    for (float side : {-1.0f, 1.0f}) {
        Shape(t, side < 0 ? "HandleL" : "HandleR", kit::kGold, {side * 58 * s, 42 * s}, {52 * s, 52 * s}, true);
        // A smaller disc in the window's colour turns the gold disc into a ring, (52 - 28) / 2 =
        // 12 wide at s = 1. It is painted, not cut out, so it shows that colour whatever lies
        // behind it.
        Shape(t, side < 0 ? "HoleL" : "HoleR", kit::kWindow, {side * 58 * s, 42 * s}, {28 * s, 28 * s}, true);
    }
    Shape(t, "Cup", kit::kGold, {0, 40 * s}, {112 * s, 100 * s});
    Shape(t, "Rim", kDeepGold, {0, 88 * s}, {124 * s, 14 * s});
    Glyph(t, "Star", "\xE2\x98\x85", 54 * s, kDeepGold, {0, 38 * s}, {100 * s, 80 * s}, false);
    Shape(t, "Stem", kDeepGold, {0, -26 * s}, {26 * s, 40 * s}, false);
    Shape(t, "Base", kit::kGold, {0, -54 * s}, {96 * s, 22 * s});
    Shape(t, "Plinth", kDeepGold, {0, -76 * s}, {120 * s, 24 * s});
}

void Sparkle(engine::Transform& parent, Vector2 pos, float size, Color color = kit::kAccentText) {
    // The box is 1.4 times the font size to leave the symbol some room: 42 for size 30.
    Glyph(parent, "Sparkle", "\xE2\x9C\xA6", size, color, pos, {size * 1.4f, size * 1.4f}, false);
}

// A rounded panel with a glyph above a caption.
void Tile(engine::Transform& parent, const std::string& name, Vector2 pos, const std::string& number,
          const std::string& glyph, const std::string& caption, Color accent) {
    auto& tile = Shape(parent, name, kit::kCard, pos, {118, 168});
    auto& t = tile.transform();
    // The parts are stacked without touching inside the tile's 168 of height: the badge spans 41
    // to 79, the glyph box -24 to 36 and the caption -69 to -43.
    auto& badge = Shape(t, "Badge", accent, {0, 60}, {38, 38}, true);
    Glyph(badge.transform(), "Number", number, 20, kNavy, {0, 0}, {38, 38});
    Glyph(t, "Glyph", glyph, 46, accent, {0, 6}, {110, 60}, false);
    Glyph(t, "Caption", caption, 17, kit::kText, {0, -56}, {110, 26});
}

// One leaderboard row: rank badge, name, score.
void StandingRow(engine::Transform& parent, const std::string& name, float y, const std::string& rank,
                 const std::string& player, const std::string& score, Color badge, bool you) {
    auto& row = Shape(parent, name, you ? kit::kAccent : kit::kCardHighlight, {0, y}, {340, 54});
    auto& t = row.transform();
    // The columns keep clear of each other within the row's half width of 170: the rank badge
    // spans -158 to -122, the name box -105 to 45 and the score box 60 to 160. A wider name box
    // would run into the score.
    auto& b = Shape(t, "Rank", badge, {-140, 0}, {36, 36}, true);
    Glyph(b.transform(), "Text", rank, 18, kNavy, {0, 0}, {36, 36});
    auto& n = Glyph(t, "Name", player, 20, kit::kText, {-30, 0}, {150, 30});
    // Left aligned so that names of different lengths start at the same x in each row.
    n.alignment = TextAnchor::MiddleLeft;
    auto& s = Glyph(t, "Score", score, 20, you ? kit::kText : kit::kGold, {110, 0}, {100, 30});
    // Right aligned so that the scores end on one line, digit under digit.
    s.alignment = TextAnchor::MiddleRight;
}

using ArtFn = void (*)(engine::Transform& scene);

void StartArt(engine::Transform& t) {
    // The order of the calls is the drawing order: the two glow discs first, then the trophy and
    // tokens over them.
    Shape(t, "Glow", kit::kCard, {0, 0}, {270, 270}, true);
    Shape(t, "GlowInner", kit::kCardHighlight, {0, 0}, {210, 210}, true);
    Trophy(t, {0, 6}, 1.0f);
    Token(t, "TokenA", {-150, -70}, 64);
    Token(t, "TokenB", {160, 60}, 52);
    Token(t, "TokenC", {130, -100}, 40);
    Sparkle(t, {-140, 90}, 30);
    Sparkle(t, {-100, 128}, 18, kit::kGold);
    Sparkle(t, {180, -30}, 20);
}

void HowArt(engine::Transform& t) {
    Tile(t, "Enter", {-150, 0}, "1", "\xE2\x98\xB0", "ENTER", kit::kAccentText);
    Tile(t, "Play", {0, 0}, "2", "\xE2\x96\xB6", "PLAY", kit::kAccentText);
    Tile(t, "Win", {150, 0}, "3", "\xE2\x98\x85", "WIN", kit::kGold);
    // The tiles are 118 wide and 150 apart, which leaves gaps of 32 centred on -75 and 75. The
    // arrow boxes, 30 wide, just fit there.
    Glyph(t, "ArrowA", "\xE2\x80\xBA", 40, kit::kFaintText, {-75, 0}, {30, 60});
    Glyph(t, "ArrowB", "\xE2\x80\xBA", 40, kit::kFaintText, {75, 0}, {30, 60});
}

void PrizesArt(engine::Transform& t) {
    // At 0.55 the trophy reaches from about 44 to 144, so it stands clear of the first step, whose
    // top is at 10, and stays under the upper edge at 150.
    Trophy(t, {0, 92}, 0.55f);
    const struct {
        const char* name;
        const char* rank;
        float x, height;
        Color color;
    } steps[] = {{"Second", "2", -120, 110, kSilver}, {"First", "1", 0, 150, kit::kGold}, {"Third", "3", 120, 80, kBronze}};
    for (const auto& s : steps) {
        // Adding half the height to -140 puts all three blocks on one base line. The first, 150
        // high, is centred at -65 and ends at 10; the third, 80 high, is centred at -100 and ends
        // at -60.
        auto& block = Shape(t, s.name, s.color, {s.x, -140 + s.height / 2}, {112, s.height}, false);
        // Counted from the block's own centre, this keeps the digit 30 below the top edge at any
        // height: at 45 in the first block, at 10 in the third.
        Glyph(block.transform(), "Rank", s.rank, 40, kNavy, {0, s.height / 2 - 30}, {100, 50});
    }
    Token(t, "TokenA", {-170, 70}, 44);
    Token(t, "TokenB", {175, 30}, 36);
    Sparkle(t, {-95, 110}, 22, kit::kGold);
    Sparkle(t, {100, 120}, 26);
}

void BoosterArt(engine::Transform& t) {
    auto& card = Shape(t, "ScoreCard", kit::kCard, {0, 40}, {420, 150});
    auto& c = card.transform();
    Glyph(c, "Caption", "YOUR SCORE", 16, kit::kFaintText, {0, 52}, {300, 24});
    Glyph(c, "Before", "1,250", 40, kit::kText, {-120, -4}, {150, 60});
    Glyph(c, "Arrow", "\xE2\x86\x92", 36, kit::kFaintText, {0, -4}, {60, 60}, false);
    // The figures belong together: 1,250 times the 3 in the badge below is 3,750. Change one and
    // the others have to follow.
    Glyph(c, "After", "3,750", 40, kit::kGold, {120, -4}, {150, 60});
    // A child of the scene, not of the card, and added after it, so it lies over the card's top
    // edge: the card ends at 115 and the badge spans 80 to 156.
    auto& badge = Shape(t, "Multiplier", kit::kGold, {150, 118}, {76, 76}, true);
    // The literal is split on purpose. A hex escape takes in all hex digits that follow, so with
    // the 3 in the same literal the compiler would read one escape too large for a char.
    Glyph(badge.transform(), "Text", "\xC3\x97" "3", 30, kNavy, {0, 0}, {76, 76});
    // Only a picture of a button: it has no listener and lets the pointer through.
    auto& video = Shape(t, "Video", kit::kAccent, {0, -90}, {230, 64});
    Glyph(video.transform(), "Text", "\xE2\x96\xB6  WATCH A VIDEO", 18, kit::kText, {0, 0}, {220, 40});
    Sparkle(t, {-180, 120}, 24, kit::kGold);
}

void LeaderboardArt(engine::Transform& t) {
    auto& card = Shape(t, "Board", kit::kCard, {0, 0}, {380, 300});
    auto& c = card.transform();
    Glyph(c, "Caption", "LEADERBOARD", 16, kit::kFaintText, {0, 124}, {300, 24});
    // Rows 54 high at steps of 60 leave 6 between them. The first ends at 101, below the caption,
    // and the fourth at -133, inside the board's lower edge at -150.
    StandingRow(c, "Row1", 74, "1", "Ace", "9,840", kit::kGold, false);
    StandingRow(c, "Row2", 14, "2", "You", "7,210", kSilver, true);
    StandingRow(c, "Row3", -46, "3", "Nova", "6,005", kBronze, false);
    StandingRow(c, "Row4", -106, "4", "Rex", "5,930", kit::kOutline, false);
}

void TokensArt(engine::Transform& t) {
    Shape(t, "Glow", kit::kCard, {-90, 0}, {230, 230}, true);
    Token(t, "Big", {-90, 30}, 110);
    // The small tokens stand 65 to either side of x = -90, the axis of the glow and the big token.
    // The other column, with the amount and the two labels, is centred on x = 110.
    Token(t, "SmallLeft", {-155, -68}, 68);
    Token(t, "SmallRight", {-25, -68}, 68);
    Glyph(t, "Plus", "+50", 54, kit::kGold, {110, 60}, {180, 70});
    auto& video = Shape(t, "Video", kit::kAccent, {110, -20}, {170, 52});
    Glyph(video.transform(), "Text", "\xE2\x96\xB6  VIDEOS", 17, kit::kText, {0, 0}, {160, 36});
    auto& offers = Shape(t, "Offers", kit::kCardHighlight, {110, -84}, {170, 52});
    Glyph(offers.transform(), "Text", "\xE2\x9C\x93  OFFERS", 17, kit::kAccentText, {0, 0}, {160, 36});
    Sparkle(t, {40, 120}, 24, kit::kGold);
}

void DetailsArt(engine::Transform& t) {
    auto& ticket = Shape(t, "Ticket", kit::kGold, {0, -20}, {400, 150});
    auto& k = ticket.transform();
    // Smaller than the ticket by 16 each way, so a gold border 8 wide stays visible on each side.
    Shape(k, "Inner", kit::kCard, {0, 0}, {384, 134});
    // The notches are centred on the ticket's left and right edges and painted in the window's
    // colour, so they look cut out. They have to come after Inner, which would otherwise cover
    // part of them.
    Shape(k, "NotchL", kit::kWindow, {-200, 0}, {44, 44}, true);
    Shape(k, "NotchR", kit::kWindow, {200, 0}, {44, 44}, true);
    Glyph(k, "Caption", "YOUR FIRST TOURNAMENT", 16, kit::kFaintText, {0, 38}, {340, 24});
    Glyph(k, "Free", "FREE ENTRY", 40, kit::kGold, {0, -10}, {340, 56});
    auto& avatar = Shape(t, "Avatar", kit::kAccent, {0, 112}, {96, 96}, true);
    Glyph(avatar.transform(), "Face", "\xE2\x98\xBA", 60, kit::kText, {0, 2}, {96, 96}, false);
}

void RegisterArt(engine::Transform& t) {
    Shape(t, "Glow", kit::kCard, {0, 0}, {260, 260}, true);
    auto& avatar = Shape(t, "Avatar", kit::kAccent, {0, 10}, {150, 150}, true);
    Glyph(avatar.transform(), "Face", "\xE2\x98\xBA", 96, kit::kText, {0, 2}, {150, 150}, false);
    // Its centre lies about 85 from the avatar's centre, whose radius is 75, so the check mark
    // sits across the avatar's rim. It is added later to be on top.
    auto& check = Shape(t, "Check", kit::kGold, {58, -52}, {56, 56}, true);
    Glyph(check.transform(), "Mark", "\xE2\x9C\x93", 32, kNavy, {0, 0}, {56, 56}, false);
    Token(t, "TokenA", {-160, -60}, 56);
    Token(t, "TokenB", {165, 70}, 46);
    Sparkle(t, {-150, 90}, 26, kit::kGold);
}

// ---- pages ----

struct Built {
    kit::Page page;
    // Both pointers refer to objects in the window's own tree and own nothing; the builders use
    // them only while they fill the window.
    engine::GameObject* body = nullptr;     // headline, text (and the details page's field)
    engine::GameObject* actions = nullptr;  // page dots and buttons
};

void PageDots(engine::Transform& parent, int current) {
    auto& row = kit::Row(parent, "PageDots", 16, 12);
    // current counts from 0 while the dot names count from 1, so current = 2 widens Dot3.
    for (int i = 0; i < kPageCount; ++i) {
        auto& dot = UiFactory::CreatePanel(row.transform(), "Dot" + std::to_string(i + 1),
                                           i == current ? kit::kAccent : kit::kOutline, true);
        dot.sprite = UiFactory::CircleSprite();
        dot.raycastTarget = false;
        kit::SetWidth(dot.gameObject(), i == current ? 28 : 12);
        kit::SetHeight(dot.gameObject(), 12);
        // The current dot is 28 by 12, and the circle sprite would be stretched to an ellipse at
        // that size, so it gets the rounded one.
        if (i == current) dot.sprite = UiFactory::RoundedSprite();
    }
}

// The frame every tutorial page shares: title bar with the tutorial's close button (and a back
// arrow where the page has one), the illustration, and the text column.
Built Frame(engine::GameObject& window, const std::string& title, ArtFn art, bool back, bool withLink) {
    Built b;
    // The close button is requested for each page, so builders may dereference page.close.
    // page.back may be used only by a builder that passed back = true, as BuildDetails does.
    b.page = kit::BuildPage(window, title, {.back = back, .close = true, .scroll = false});
    auto& artGo = UiFactory::CreateObject(window.transform(), "Art");
    // Two levels: Art is the area handed to the layout, and Picture inside it has the fixed
    // drawing size, so the art functions need not know the window's shape.
    auto& scene = UiFactory::CreateObject(artGo.transform(), "Picture");
    kit::Rect(scene).Place({0.5f, 0.5f}, {0, 0}, kArtSize);
    art(scene.transform());
    b.body = b.page.body;
    if (auto* g = b.body->GetComponent<engine::ui::VerticalLayoutGroup>()) {
        g->childAlignment = TextAnchor::MiddleCenter;
        g->spacing = 14;
        g->padding.top = g->padding.bottom = 12;
    }
    auto& actions = kit::Column(window.transform(), "Actions", 14);
    if (auto* g = actions.GetComponent<engine::ui::VerticalLayoutGroup>()) {
        // Gathered at the bottom, the last child keeps its place whether or not a link stands
        // above it.
        g->childAlignment = TextAnchor::LowerCenter;
        g->padding.top = g->padding.bottom = 0;
    }
    b.actions = &actions;
    auto& layout = window.AddComponent<kit::ArtPageLayout>();
    layout.artSize = kArtSize;
    layout.art = artGo;
    layout.artScene = scene;
    layout.body = *b.body;
    layout.actions = actions;
    // Has to match what the caller adds to the column: 16 for the dots, 14 for the gap, the
    // button, and 14 + 52 = 66 more for a link. A builder that adds a link must therefore pass
    // withLink as true.
    layout.actionsHeight = 16 + 14 + kit::kButtonHeight + (withLink ? 14 + 52 : 0);
    return b;
}

void Headline(engine::Transform& body, const std::string& text) {
    auto& h = kit::Title(body, "Headline", text);
    if (auto* t = h.gameObject().GetComponent<engine::ui::Text>()) {
        t->fontSize = 34;
        // Wrapping lets a long headline break into lines in a narrow column instead of running
        // past its sides.
        t->horizontalOverflow = engine::ui::HorizontalWrapMode::Wrap;
    }
}

ShellText& Blurb(engine::Transform& body, const std::string& name, const std::string& text) {
    return kit::Paragraph(body, name, text, TextAnchor::UpperCenter, kit::kBodySize, kit::kMutedText);
}

void BuildStart(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto b = Frame(window, "Welcome", &StartArt, false, true);
    auto& body = b.body->transform();
    auto& actions = b.actions->transform();
    Headline(body, "Play for real prizes");
    // The page's Awake writes the same text into this label again, so both take it from
    // OnboardingGameDescription.
    auto& description = Blurb(body, "GameDescription", OnboardingGameDescription());
    PageDots(actions, 0);
    // The link above the main button: a player tapping on through the pages meets the main one.
    auto& login = kit::Button(actions, "LoginButton", "Already have an account? Log in", kit::ButtonStyle::Link);
    auto& start = kit::Button(actions, "StartButton", "GET STARTED");
    // Swiping left clicks this very button, so it does what a tap on GET STARTED does.
    window.AddComponent<OnboardingPageSwipe>().next = start;
    auto& page = window.AddComponent<OnboardingTutorialStartUI>();
    // Awake hooks up the login and close buttons only where these references are set, so they have
    // to be filled in before the page wakes.
    page.gameDescriptionLabel = description;
    page.startBtn = start;
    page.loginBtn = login;
    page.closeBtn = *b.page.close;
}

// Page has to derive from OnboardingTimedPage, whose nextBtn and closeBtn are filled in below.
// index is the page's place among the dots, counted from 0.
template <class Page>
void BuildTimed(engine::GameObject& window, const std::string& title, ArtFn art, const std::string& headline,
                const std::string& text, int index) {
    // No back arrow on the timed pages; the way back is a swipe to the right.
    auto b = Frame(window, title, art, false, false);
    auto& body = b.body->transform();
    auto& actions = b.actions->transform();
    Headline(body, headline);
    Blurb(body, "Text", text);
    PageDots(actions, index);
    auto& next = kit::Button(actions, "NextButton", "NEXT");
    window.AddComponent<OnboardingPageSwipe>().next = next;
    auto& page = window.AddComponent<Page>();
    page.nextBtn = next;
    page.closeBtn = *b.page.close;
}

void BuildDetails(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto b = Frame(window, "Your name", &DetailsArt, true, true);
    auto& body = b.body->transform();
    auto& actions = b.actions->transform();
    Headline(body, "Pick your name");
    Blurb(body, "Text", "Other players see it on the leaderboards.");
    // The field is part of the text column, below the blurb. Its own isValidImage becomes the tick
    // that the page turns on and off as the player types.
    auto& field = kit::Field(body, "UsernameField", "Player name");
    PageDots(actions, kPageCount - 1);
    // The link above the main button, so NEXT's place on the other pages holds PLAY here.
    auto& login = kit::Button(actions, "LoginButton", "Already have an account? Log in", kit::ButtonStyle::Link);
    auto& play = kit::Button(actions, "PlayButton", "PLAY FOR FREE");
    window.AddComponent<OnboardingPageSwipe>();  // the last page: back only
    auto& page = window.AddComponent<OnboardingDetailsTutorialWindowUI>();
    page.usernameField = field;
    page.isValidUserName = field.isValidImage;
    page.playBtn = play;
    // Exists only because Frame was called with back = true above.
    page.backBtn = *b.page.back;
    page.loginBtn = login;
    page.closeBtn = *b.page.close;
}

void BuildRegisterNow(engine::GameObject& window, const PlatformCanvasLayout&) {
    auto b = Frame(window, "Register now", &RegisterArt, false, false);
    auto& body = b.body->transform();
    Headline(body, "Keep what you win");
    auto& description = Blurb(body, "GameDescription", OnboardingGameDescription());
    Blurb(body, "Text", "Create your free account to keep your tokens and prizes.");
    // Neither dots nor a swipe component here: this page is no step of the tutorial, so there is
    // no page before or after it to turn to.
    auto& signUp = kit::Button(b.actions->transform(), "SignUpButton", "SIGN UP");
    auto& page = window.AddComponent<OnboardingRegisterNowWindowUI>();
    page.gameDescriptionLabel = description;
    page.signUpBtn = signUp;
    page.closeBtn = *b.page.close;
}

}  // namespace

// Stores one builder for each window name and builds nothing yet. The keys are plain strings, so
// renaming one means changing it wherever the window is asked for by name.
void RegisterOnboardingWindows(WindowBuilders& builders) {
    builders["StartWindow"] = &BuildStart;
    // A lambda adapts BuildTimed, which needs texts, art and an index, to the two arguments a
    // builder receives. The index at the end must agree with the page's place in the chain of
    // NextBtn_OnClick handlers, or the dots would show the wrong step.
    builders["HowQuorvixWindow"] = [](engine::GameObject& w, const PlatformCanvasLayout&) {
        BuildTimed<OnboardingHowTutorialWindowUI>(
            w, "How it works", &HowArt, "Enter. Play. Win.",
            "Pick a tournament, play one run, and your score goes on the leaderboard.", 1);
    };
    builders["PrizesQuorvixWindow"] = [](engine::GameObject& w, const PlatformCanvasLayout&) {
        BuildTimed<OnboardingPrizesTutorialWindowUI>(
            w, "Real prizes", &PrizesArt, "The best scores win",
            "When a tournament ends, the top places share its prize.", 2);
    };
    builders["BoosterQuorvixWindow"] = [](engine::GameObject& w, const PlatformCanvasLayout&) {
        BuildTimed<OnBoardingBoostYourChanceWindowUI>(
            w, "Boosters", &BoosterArt, "Multiply your score",
            "Watch a short video after a run to multiply the score you just made.", 3);
    };
    builders["LeaderboardQuorvixWindow"] = [](engine::GameObject& w, const PlatformCanvasLayout&) {
        BuildTimed<OnBoardingCheckLeaderboardWindowUI>(
            w, "Leaderboards", &LeaderboardArt, "See where you stand",
            "Follow the standings while a tournament runs, and see who you need to beat.", 4);
    };
    builders["TokensQuorvixWindow"] = [](engine::GameObject& w, const PlatformCanvasLayout&) {
        BuildTimed<OnBoardingFreeTokensWindowUI>(
            w, "Free tokens", &TokensArt, "Tokens for free",
            "Tokens enter paid tournaments. Earn them by watching videos and trying offers.", 5);
    };
    builders["DetailsQuorvixWindow"] = &BuildDetails;
    builders["RegisterNowQuorvixWindow"] = &BuildRegisterNow;
}

}  // namespace platform
