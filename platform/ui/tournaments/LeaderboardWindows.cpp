// The post-match leaderboard and the rankings and history window, built with the screen kit.
// Portrait stacks each panel top-down in the kit's column; landscape splits it in two: what the
// player did on the left, the standings or the actions on the right.
#include "engine/ui/Image.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "platform/ui/shell/KitArt.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/tournaments/LeaderboardScreens.h"
#include "platform/ui/tournaments/TournamentLobby.h"
#include "platform/ui/tournaments/TournamentWindows.h"

#include <cmath>

namespace platform {
namespace {

// A tapped standings row asks the object four levels above it (rows sit under `rows`) to open
// that player's profile.
void AddProfileLink(engine::GameObject& rows) {
    // A row is a child of `rows`, so the first of its four levels is `rows` itself and the loop
    // climbs the other three. Call this only once `rows` hangs in its final place: the climb
    // follows the parents it has at that moment.
    engine::Transform* t = &rows.transform();
    for (int i = 0; i < 3 && t; ++i) t = t->parent();
    // With fewer than three ancestors `t` ends up null and no link is added. An object that
    // already has a link keeps that one, so calling this for two lists under the same ancestor
    // adds no second handler.
    if (t && !t->gameObject().GetComponent<PlayerProfileLink>()) t->gameObject().AddComponent<PlayerProfileLink>();
}

using engine::ui::TextAnchor;
using engine::ui::UiFactory;
namespace k = kit;

// The group sets both sizes of its children: they fill the width, while the height comes from each
// child's own layout values. Since heights are not force-expanded, spare height goes to children
// given a flexible height, see FlexibleHeight.
engine::ui::VerticalLayoutGroup& Vertical(engine::GameObject& go, float spacing, TextAnchor align = TextAnchor::UpperCenter) {
    auto& g = go.AddComponent<engine::ui::VerticalLayoutGroup>();
    g.spacing = spacing;
    g.childAlignment = align;
    g.childControlWidth = true;
    g.childControlHeight = true;
    g.childForceExpandWidth = true;
    g.childForceExpandHeight = false;
    return g;
}

// Lets an object take a share of the spare height in a Vertical group; `weight` 0 makes it take
// none. An existing LayoutElement is reused, so a height set earlier through the same element is
// not doubled by a second one.
void FlexibleHeight(engine::GameObject& go, float weight = 1) {
    auto* e = go.GetComponent<engine::ui::LayoutElement>();
    if (!e) e = &go.AddComponent<engine::ui::LayoutElement>();
    e->flexibleHeight = weight;
    // A negative minimum counts as unset and becomes 0, which lets the object shrink; a minimum
    // that was set before stays.
    if (e->minHeight < 0) e->minHeight = 0;
}

// A text sized by the layout it is in.
ShellText& Text(engine::Transform& parent, const std::string& name, const std::string& text, float size,
                engine::Color color, TextAnchor anchor, bool bold = false) {
    // Makes two components on one object: the toolkit text, which holds size, alignment and font
    // style, and the ShellText, which is returned and kept by the windows. Text and colour are
    // given to both so that they agree from the start. For overflow or alignment, callers have to
    // fetch the toolkit text with GetComponent.
    auto& t = UiFactory::CreateText(parent, name, text, size, color, anchor);
    if (bold) t.fontStyle = engine::ui::FontStyle::Bold;
    auto& s = t.gameObject().AddComponent<ShellText>();
    s.text = text;
    s.color = color;
    return s;
}

// A round badge with a glyph: the token, cash and prize marks, the trophy.
engine::GameObject& Mark(engine::Transform& parent, const std::string& name, engine::Color color,
                         const std::string& glyph, float size, engine::Color glyphColor = k::kBackground) {
    // A circle sprite on a plain panel, sized equally both ways. It stays round only where the
    // parent group does not force its height, which is why the rows holding a mark turn
    // childForceExpandHeight off.
    auto& img = UiFactory::CreatePanel(parent, name, color, false);
    img.sprite = UiFactory::CircleSprite();
    // Keeps the mark out of hit-testing, so a tap on it goes to what lies behind, such as a
    // standings row.
    img.raycastTarget = false;
    auto& go = img.gameObject();
    k::SetWidth(go, size);
    k::SetHeight(go, size);
    // The glyph is 0.58 of the badge, which leaves a margin inside the circle: a badge of 26 gets
    // a glyph of about 15, one of 84 about 49.
    auto& t = UiFactory::CreateText(go.transform(), "Glyph", glyph, size * 0.58f, glyphColor, TextAnchor::MiddleCenter);
    t.fontStyle = engine::ui::FontStyle::Bold;
    k::Rect(t.gameObject()).Stretch();
    return go;
}

// The token, as the lobby draws it: the one place this file makes the glyph.
engine::GameObject& TokenMark(engine::Transform& parent, const std::string& name, float size) {
    // The panel is white so that the icon's own colours show untinted, and the aspect is kept so
    // that an icon that is not square is not stretched into the square cell. The picture is set
    // through ShellImage, not as the panel's sprite.
    auto& img = UiFactory::CreatePanel(parent, name, engine::Color::white(), false);
    img.raycastTarget = false;
    img.preserveAspect = true;
    k::SetWidth(img.gameObject(), size);
    k::SetHeight(img.gameObject(), size);
    img.gameObject().AddComponent<ShellImage>().texture = kit::TokenIcon();
    return img.gameObject();
}

// The balance at the right of the title bar: the token mark and the amount.
ShellText& Balance(engine::GameObject& right) {
    // Fills the holder at the right of the title bar and packs mark and amount against its right
    // edge. The amount reads "N/A" until the window writes a balance into the returned text.
    auto& row = k::Row(right.transform(), "Balance", 72, 8);
    k::Rect(row).Stretch();
    if (auto* g = row.GetComponent<engine::ui::HorizontalLayoutGroup>()) {
        g->childAlignment = TextAnchor::MiddleRight;
        // Without this the 30-unit token mark would be stretched to the height of the row.
        g->childForceExpandHeight = false;
    }
    TokenMark(row.transform(), "TokenMark", 30);
    auto& value = Text(row.transform(), "Value", "N/A", k::kBodySize, k::kGold, TextAnchor::MiddleLeft, true);
    k::SetWidth(value.gameObject(), 64);
    k::SetHeight(value.gameObject(), 40);
    return value;
}

// Rects for the two halves of a landscape panel.
void LeftHalf(engine::GameObject& go) {
    // The panel is split at 46% of its width, with 24 units at the outer edges and 12 on each side
    // of the split. At a width of 1000 the left half runs from 24 to 448 and the right half from
    // 472 to 976. RightHalf uses the same 0.46, so the two have to change together.
    k::Rect(go).SetAnchors({0, 0}, {0.46f, 1});
    k::Rect(go).SetOffsets({24, 20}, {-12, -20});
}
void RightHalf(engine::GameObject& go) {
    k::Rect(go).SetAnchors({0.46f, 0}, {1, 1});
    k::Rect(go).SetOffsets({12, 20}, {-24, -20});
}

// ---- rows ----

// A row's cells side by side, each at its preferred width, centred in the row's height.
engine::ui::HorizontalLayoutGroup& RowCells(engine::GameObject& root, engine::ui::Padding padding,
                                            float spacing) {
    // Shared by the standings and history rows. The force-expand flags are left as the group has
    // them; the standings row turns the height one off for itself.
    auto& g = root.AddComponent<engine::ui::HorizontalLayoutGroup>();
    g.padding = padding;
    g.spacing = spacing;
    g.childAlignment = TextAnchor::MiddleLeft;
    g.childControlWidth = true;
    g.childControlHeight = true;
    return g;
}

// The highlighted cell at a row's left (rank, position) and the value in it.
ShellText& KeyCell(engine::GameObject& root, const std::string& name, float width) {
    // Returns the text, not the panel. The text is a direct child of the highlighted panel, and
    // StandingsRowTemplate relies on that when it takes the parent as the row's keyBG.
    auto& key = UiFactory::CreatePanel(root.transform(), name, k::kCardHighlight, true);
    key.raycastTarget = false;
    k::SetWidth(key.gameObject(), width);
    k::SetHeight(key.gameObject(), 48);
    auto& value = Text(key.transform(), "Value", "", k::kBodySize, k::kText, TextAnchor::MiddleCenter, true);
    k::Rect(value.gameObject()).Stretch();
    return value;
}

// The standings' columns, shared by the rows and their captions: the score column is as wide as
// the widest score the row shows (nine digits; the font's digits are all one width).
constexpr float kRankWidth = 42, kAvatarSize = 38, kPrizeWidth = 78, kCellSpacing = 8;
// Used both to draw the score and to measure its column in ScoreWidth; a score drawn at another
// size would no longer match the measured width.
constexpr float kScoreSize = k::kBodySize - 2;

// Measures nine digits in the score cell's own size and bold style, without wrapping, then adds 5%
// and 2 units and rounds up: a measured 90 gives 96.5, so 97. The row template and the captions
// both call it, which gives the two score columns the same starting width.
float ScoreWidth() {
    engine::ui::TextSettings s;
    s.fontSize = kScoreSize;
    s.fontStyle = engine::ui::FontStyle::Bold;
    s.horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
    const float w = engine::ui::LayoutText(engine::ui::ParseRichText("999999999", false), s, -1, -1, 1).width;
    // Glyphs hinted at another pixel size measure a little differently.
    return std::ceil(w * 1.05f + 2);
}

}  // namespace

// Builds one row as a template for the windows to copy. Children are laid out from left to right
// in the order they are created here: rank, avatar, flag, name, score, prize. The LeaderboardItem
// references point at the template's own objects, so a copy depends on RemapReferences to reach
// its own cells.
std::shared_ptr<engine::Template> StandingsRowTemplate() {
    auto tpl = k::CardTemplate("LeaderboardItem");
    auto& root = tpl->root();
    // The padding reads left, right, top, bottom. A row height of 64 less 8 above and 8 below
    // leaves 48, the height given to the rank, name, score and prize cells.
    RowCells(root, {8, 12, 8, 8}, kCellSpacing).childForceExpandHeight = false;
    k::SetHeight(root, 64);
    auto& item = root.AddComponent<LeaderboardItem>();
    item.valueBG = root;

    auto& rank = KeyCell(root, "Rank", kRankWidth);
    // KeyCell hands back the value text; its parent is the highlighted panel behind it.
    item.keyBG = rank.transform().parent()->gameObject();
    item.rankTxt = rank;

    auto& avatar = k::Picture(root.transform(), "Avatar", {kAvatarSize, kAvatarSize}, true);
    if (auto* img = avatar.GetComponent<engine::ui::Image>()) img->color = k::kOutline;
    item.avatarPic = avatar;
    auto& initial = Text(avatar.transform(), "Initial", "", k::kBodySize, k::kText, TextAnchor::MiddleCenter, true);
    k::Rect(initial.gameObject()).Stretch();
    item.avatarInitialTxt = initial;
    auto& flag = k::Picture(root.transform(), "Flag", {30, 20});
    // A hidden flag takes no room in the row, so the name starts 38 units further left: the flag's
    // 30 and one cell spacing of 8.
    flag.gameObject().SetActive(false);  // shown once a flag picture arrives
    item.flagPic = flag;

    // The name takes what the other cells leave, on one line: a long one ends in an ellipsis.
    auto& name = Text(root.transform(), "Name", "", k::kSmallSize, k::kText, TextAnchor::MiddleLeft);
    if (auto* t = name.GetComponent<engine::ui::Text>()) t->horizontalOverflow = engine::ui::HorizontalWrapMode::Ellipsis;
    k::SetHeight(name.gameObject(), 48);
    // This is the only cell with a flexible width, so it takes up every change in the others, such
    // as a flag appearing or a wider score column.
    k::SetFlexibleWidth(name.gameObject());
    item.userNameTxt = name;

    auto& score = Text(root.transform(), "Score", "", kScoreSize, k::kText, TextAnchor::MiddleRight, true);
    if (auto* t = score.GetComponent<engine::ui::Text>()) t->horizontalOverflow = engine::ui::HorizontalWrapMode::Ellipsis;
    // A fixed width together with right alignment puts the last digits of all rows under each
    // other. A score too wide for the cell ends in an ellipsis instead of pushing the prize slot
    // aside.
    k::SetWidth(score.gameObject(), ScoreWidth());
    k::SetHeight(score.gameObject(), 48);
    item.scoreTxt = score;

    // The prize cell sits in a slot of its own: a row without a prize hides the cell and keeps
    // the score in its column.
    auto& slot = UiFactory::CreateObject(root.transform(), "PrizeSlot");
    k::SetWidth(slot, kPrizeWidth);
    k::SetHeight(slot, 48);
    // The hideable cell lies inside the slot and is stretched over it. Hiding the slot itself
    // would give its width to the name and shift the score to the right.
    auto& prize = k::Row(slot.transform(), "Prize", 48, 4);
    k::Rect(prize).Stretch();
    if (auto* pg = prize.GetComponent<engine::ui::HorizontalLayoutGroup>()) {
        pg->childAlignment = TextAnchor::MiddleRight;
        pg->childForceExpandHeight = false;
    }
    auto& cash = Mark(prize.transform(), "CashIcon", engine::Color::Hex(0x3DD68C), "$", 26);
    auto& token = TokenMark(prize.transform(), "TokenIcon", 26);
    auto& trophy = Mark(prize.transform(), "PrizeIcon", engine::Color::Hex(0xB57BFF), "\u2605", 26, k::kText);
    // The three marks share the place before the prize value and all start hidden, so a fresh copy
    // shows none of them until its values are set.
    for (auto* icon : {&cash, &token, &trophy}) icon->SetActive(false);
    item.cashIcon = cash;
    item.tokenIcon = token;
    item.PrizeIcon = trophy;
    auto& prizeValue = Text(prize.transform(), "Value", "", k::kSmallSize, k::kGold, TextAnchor::MiddleRight, true);
    // A prize that is not a number shows as given: on one line too.
    if (auto* t = prizeValue.GetComponent<engine::ui::Text>()) t->horizontalOverflow = engine::ui::HorizontalWrapMode::Ellipsis;
    k::SetWidth(prizeValue.gameObject(), 52);
    k::SetHeight(prizeValue.gameObject(), 40);
    item.prizeTxt = prizeValue;
    return tpl;
}

namespace {

// The history counterpart of StandingsRowTemplate, with a fixed position cell and score cell and a
// flexible middle. A height of 72 less 16 of padding leaves 56, which the middle fills exactly:
// name 30, spacing 2, date 24.
std::shared_ptr<engine::Template> HistoryRowTemplate() {
    auto tpl = k::CardTemplate("HistoryItem");
    auto& root = tpl->root();
    RowCells(root, {8, 14, 8, 8}, 12);
    k::SetHeight(root, 72);
    auto& item = root.AddComponent<HistoryItem>();

    item.positionTxt = KeyCell(root, "Position", 48);

    auto& middle = UiFactory::CreateObject(root.transform(), "Details");
    Vertical(middle, 2, TextAnchor::MiddleLeft);
    k::SetFlexibleWidth(middle);
    k::SetHeight(middle, 56);
    auto& name = Text(middle.transform(), "Tournament", "", k::kBodySize, k::kText, TextAnchor::MiddleLeft, true);
    k::SetHeight(name.gameObject(), 30);
    item.trounamentNameTxt = name;
    auto& date = Text(middle.transform(), "Date", "", k::kSmallSize, k::kFaintText, TextAnchor::MiddleLeft);
    k::SetHeight(date.gameObject(), 24);
    item.dateTxt = date;

    auto& score = Text(root.transform(), "Score", "", k::kHeadingSize, k::kGold, TextAnchor::MiddleRight, true);
    k::SetWidth(score.gameObject(), 120);
    k::SetHeight(score.gameObject(), 48);
    item.scoreTxt = score;
    return tpl;
}

// The captions above the standings, aligned with the row's cells.
engine::GameObject& StandingsCaptions(engine::Transform& parent) {
    // Rank, score and prize captions repeat the widths, spacing and side padding of the rows,
    // which is what lines them up. From the right edge, padding 12, prize 78 and spacing 8 put the
    // end of the score column at 98 in both. Change a width in the row and the caption has to
    // follow.
    auto& row = k::Row(parent, "Columns", 28, kCellSpacing);
    if (auto* g = row.GetComponent<engine::ui::HorizontalLayoutGroup>()) g->padding = {8, 12, 0, 0};  // the rows' own
    // A width of 0 means the caption takes the spare width, as the name does in the rows.
    auto cell = [&](const char* name, const char* text, float width, TextAnchor a) {
        auto& t = Text(row.transform(), name, text, k::kSmallSize - 2, k::kFaintText, a, true);
        if (width > 0)
            k::SetWidth(t.gameObject(), width);
        else
            k::SetFlexibleWidth(t.gameObject());
    };
    cell("Rank", "#", kRankWidth, TextAnchor::MiddleCenter);
    // There is no caption for the avatar or the flag, so PLAYER starts where the avatar does:
    // padding 8, rank 42 and spacing 8 put both at 58.
    cell("Player", "PLAYER", 0, TextAnchor::MiddleLeft);
    cell("Score", "SCORE", ScoreWidth(), TextAnchor::MiddleRight);
    cell("Prize", "PRIZE", kPrizeWidth, TextAnchor::MiddleRight);
    return row;
}

// A vertical list in a scroll view; the content object holds the rows.
engine::GameObject& RowList(engine::Transform& parent, const std::string& name, engine::GameObject** content) {
    // Gives back two objects: the scroll view as the result, for sizing the list in its parent,
    // and through `content` the object that new rows go under. `content` must not be null, since
    // it is written without a test.
    auto& sv = UiFactory::CreateScrollView(parent, name, true, false);
    if (auto* img = sv.gameObject().GetComponent<engine::ui::Image>()) img->color = engine::Color::clear();
    sv.horizontal = false;
    // Clamped stops the list at its ends instead of letting it be pulled past them.
    sv.movementType = engine::ui::ScrollRect::MovementType::Clamped;
    auto& c = sv.content->gameObject();
    // Adjusts the layout group that the scroll view's content already has; the 8 units of bottom
    // padding keep the last row off the edge.
    if (auto* g = c.GetComponent<engine::ui::VerticalLayoutGroup>()) {
        g->padding = {0, 0, 0, 8};
        g->spacing = 8;
        g->childControlWidth = true;
        g->childControlHeight = true;
        g->childForceExpandWidth = true;
    }
    *content = &c;
    return sv.gameObject();
}

// Plain text without any animation. It is created visible, so each caller hides it and stores it
// as the window's loadingView, which RequestCurrentStandings shows while a request runs.
engine::GameObject& Spinner(engine::Transform& parent, const std::string& text) {
    auto& t = Text(parent, "Loading", text, k::kBodySize, k::kMutedText, TextAnchor::MiddleCenter);
    k::SetHeight(t.gameObject(), 40);
    return t.gameObject();
}

// ---- the post-match leaderboard ----

void BuildLeaderboardWindow(engine::GameObject& window, const PlatformCanvasLayout& layout) {
    // Builds both panels of the window, game-over and standings, in the same area and leaves them
    // hidden for LeaderboardWindowUI to show. The orientation is read once here, so the objects
    // fit only the layout they were built for.
    const bool wide = layout.landscape;
    auto page = k::BuildPage(window, "Results", {.back = true, .close = false, .scroll = false});
    // The component is added before its parts exist and its references are filled in as they are
    // made, so they are still empty at the moment of adding.
    auto& ui = window.AddComponent<LeaderboardWindowUI>();
    // Depends on `.back = true` in the page options above: the pointer is used without a test.
    ui.backBtn = *page.back;
    ui.userTokensValueTxt = Balance(*page.titleBarRight);
    ui.leaderboardItemPrefab = StandingsRowTemplate();

    // In landscape the panels fill the area under the title bar; in portrait they stack in the
    // kit's column.
    engine::Transform* area = &page.body->transform();
    if (wide) {
        // The kit's column is switched off because the panels get an area of their own; left on,
        // it would lie under or over them.
        page.body->SetActive(false);
        auto& a = UiFactory::CreateObject(window.transform(), "Panels");
        k::Rect(a).Stretch(0, 0, 0, k::kTitleBarHeight);
        area = &a.transform();
    }

    // ---- game-over panel ----
    auto& over = UiFactory::CreateObject(*area, "GameOverScreen");
    ui.GameOverScreen = over;
    // In landscape this panel has no layout group, so its children are placed by hand through
    // `leftAt` and RightHalf below; in portrait the vertical group places them in creation order.
    if (wide)
        k::Rect(over).Stretch();
    else {
        Vertical(over, 12, TextAnchor::MiddleCenter);
        FlexibleHeight(over);
    }
    auto& ribbon = Text(over.transform(), "Ribbon", "MATCH OVER", k::kSmallSize, k::kAccentText, TextAnchor::MiddleCenter, true);
    k::SetHeight(ribbon.gameObject(), 26);
    auto& trophyRow = k::Row(over.transform(), "Trophy", 84);
    if (auto* g = trophyRow.GetComponent<engine::ui::HorizontalLayoutGroup>()) g->childForceExpandHeight = false;
    Mark(trophyRow.transform(), "Cup", k::kGold, "\u2605", 84);
    // Made with CreateText and not with Text, since RichLabel supplies what this toolkit text
    // shows; a ShellText on the same object would be a second source for it.
    auto& headerText = UiFactory::CreateText(over.transform(), "Header", "", k::kBodySize, k::kMutedText, TextAnchor::MiddleCenter);
    headerText.fontStyle = engine::ui::FontStyle::Bold;
    headerText.color = k::kText;
    k::SetHeight(headerText.gameObject(), 110);
    headerText.gameObject().AddComponent<RichLabel>();

    auto& scoreBlock = k::Card(over.transform(), "ScoreBlock", k::kCard);
    auto& caption = Text(scoreBlock.transform(), "Caption", "YOUR SCORE", k::kSmallSize, k::kFaintText, TextAnchor::MiddleCenter, true);
    k::SetHeight(caption.gameObject(), 24);
    auto& scoreValue = Text(scoreBlock.transform(), "Value", "0", 76, k::kGold, TextAnchor::MiddleCenter, true);
    k::SetHeight(scoreValue.gameObject(), 96);
    ui.scoreValueText = scoreValue;

    auto& actions = UiFactory::CreateObject(over.transform(), "Actions");
    Vertical(actions, 14, wide ? TextAnchor::MiddleCenter : TextAnchor::UpperCenter);
    if (wide) {
        // Left: what the player did; right: the offer and the way on.
        auto leftAt = [](engine::GameObject& go, float anchorY, float y, engine::Vector2 size) {
            // 0.23 is the middle of the left 46%. The pivot has the same height as the anchor, so
            // `y` counts from the top edge for 1 and from the bottom edge for 0. The trophy row at
            // -54 with a height of 72 covers 54 to 126 below the top, and the header follows at
            // 128.
            auto& r = k::Rect(go);
            r.SetAnchors({0.23f, anchorY}, {0.23f, anchorY});
            r.pivot = {0.5f, anchorY};
            r.anchoredPosition = {0, y};
            r.sizeDelta = size;
        };
        leftAt(ribbon.gameObject(), 1, -22, {400, 26});
        leftAt(trophyRow, 1, -54, {400, 72});
        leftAt(headerText.gameObject(), 1, -128, {420, 100});
        leftAt(scoreBlock, 0, 22, {380, 150});
        RightHalf(actions);
    }

    // The offer badge: its first child holds the caption, the multiplier and the resulting score.
    auto& badge = UiFactory::CreateObject(actions.transform(), "HasNotWatchedDoublerAd");
    k::SetHeight(badge, 56);
    auto& offer = k::Row(badge.transform(), "Offer", 56, 10);
    k::Rect(offer).Stretch();
    // Label and Result have the same flexible width, so they share the spare room equally on both
    // sides of the 70-unit multiplier.
    Text(offer.transform(), "Label", "SCORE BOOST", k::kSmallSize, k::kMutedText, TextAnchor::MiddleRight, true)
        .gameObject().AddComponent<engine::ui::LayoutElement>().flexibleWidth = 1;
    auto& mult = Text(offer.transform(), "Multiplier", "x2", k::kHeadingSize + 6, k::kGold, TextAnchor::MiddleCenter, true);
    k::SetWidth(mult.gameObject(), 70);
    auto& result = Text(offer.transform(), "Result", "0", k::kHeadingSize, k::kText, TextAnchor::MiddleLeft, true);
    result.gameObject().AddComponent<engine::ui::LayoutElement>().flexibleWidth = 1;
    ui.HasNotWatchedDoublerAd = badge;

    // The watch-video button: caption, then the multiplier and the resulting score.
    auto& doubleBtn = k::Button(actions.transform(), "DoublePointsWithAd", "\u25B6  WATCH VIDEO");
    auto& dgo = doubleBtn.gameObject();
    if (auto* img = dgo.GetComponent<engine::ui::Image>()) img->color = k::kGold;
    if (auto* cap = dgo.transform().Find("Text")) {
        // Keeps 20 units free on the left and 150 on the right of the caption, where the
        // multiplier and the resulting score are placed next.
        k::Rect(cap->gameObject()).Stretch(20, 0, 150, 0);
        if (auto* t = cap->gameObject().GetComponent<engine::ui::Text>()) {
            t->color = k::kBackground;
            t->fontStyle = engine::ui::FontStyle::Bold;
            t->alignment = TextAnchor::MiddleLeft;
        }
    }
    auto& dMult = UiFactory::CreateText(dgo.transform(), "Multiplier", "x2", k::kButtonTextSize, k::kBackground, TextAnchor::MiddleCenter);
    dMult.fontStyle = engine::ui::FontStyle::Bold;
    k::Rect(dMult.gameObject()).Place({1, 0.5f}, {-96, 0}, {60, 60});
    dMult.gameObject().AddComponent<ShellText>().text = "x2";
    auto& dResult = UiFactory::CreateText(dgo.transform(), "Result", "0", k::kBodySize, k::kBackground, TextAnchor::MiddleRight);
    dResult.fontStyle = engine::ui::FontStyle::Bold;
    k::Rect(dResult.gameObject()).Place({1, 0.5f}, {-16, 0}, {84, 60});
    dResult.gameObject().AddComponent<ShellText>().text = "0";
    ui.DoublePointsWithAd = dgo;
    ui.doubleBtn = doubleBtn;

    auto& watched = Text(actions.transform(), "WatchedDoublerAd", "Your score is in. See where you stand!",
                         k::kBodySize, k::kMutedText, TextAnchor::MiddleCenter);
    // As high as the offer badge, so one can replace the other without moving the buttons below.
    k::SetHeight(watched.gameObject(), 56);
    ui.WatchedDoublerAd = watched.gameObject();

    ui.continueBtn = k::Button(actions.transform(), "ContinueButton", "CONTINUE");
    // Badge, video button and message all start hidden, which leaves Continue alone. This matches
    // VideoOffer, whose action is Hide unless something else is decided.
    badge.SetActive(false);
    dgo.SetActive(false);
    watched.gameObject().SetActive(false);

    // ---- standings panel ----
    auto& board = UiFactory::CreateObject(*area, "LeaderboardScreen");
    ui.LeaderboardScreen = board;
    // Both pointers name the board in portrait, so creation order decides the stack: score card,
    // captions, list, buttons. In landscape they name the two halves, with the card and buttons on
    // the left and the captions and list on the right.
    engine::Transform* summaryParent = &board.transform();
    engine::Transform* listParent = &board.transform();
    if (wide) {
        k::Rect(board).Stretch();
        auto& left = UiFactory::CreateObject(board.transform(), "Summary");
        LeftHalf(left);
        Vertical(left, 14, TextAnchor::MiddleCenter);
        auto& right = UiFactory::CreateObject(board.transform(), "List");
        RightHalf(right);
        Vertical(right, 8);
        summaryParent = &left.transform();
        listParent = &right.transform();
    } else {
        Vertical(board, 12);
        FlexibleHeight(board);
    }
    auto& summary = k::Card(*summaryParent, "ScoreCard", k::kCard);
    auto& tname = Text(summary.transform(), "Tournament", "", k::kHeadingSize, k::kText, TextAnchor::MiddleCenter, true);
    k::SetHeight(tname.gameObject(), 36);
    ui.tournamentNameTxt = tname;
    auto& line = UiFactory::CreateText(summary.transform(), "CurrentScore", "", k::kHeadingSize, k::kMutedText, TextAnchor::MiddleCenter);
    k::SetHeight(line.gameObject(), 40);
    ui.leaderboardPanelScoreValueText = line.gameObject().AddComponent<RichLabel>();

    // Called once per build, at one of two places: after the score card in landscape, after the
    // list in portrait. In portrait the buttons share a row and split its spare width 1.4 to 1, so
    // 600 units would go 350 to Play Again and 250 to Lobby.
    auto buttons = [&](engine::Transform& parent) {
        engine::Transform* p = &parent;
        if (!wide) {
            auto& row = k::Row(parent, "Actions", k::kButtonHeight, 14);
            if (auto* g = row.GetComponent<engine::ui::HorizontalLayoutGroup>()) g->childForceExpandWidth = true;
            p = &row.transform();
        }
        auto& again = k::Button(*p, "PlayAgainButton", "PLAY AGAIN");
        auto& lobby = k::Button(*p, "LobbyButton", "LOBBY", k::ButtonStyle::Secondary);
        if (!wide) {
            k::SetFlexibleWidth(again.gameObject(), 1.4f);
            k::SetFlexibleWidth(lobby.gameObject(), 1);
        }
        ui.playAgainBtn = again;
        ui.lobbyBtn = lobby;
    };
    if (wide) buttons(*summaryParent);

    // The captions sit beside the scroll view and not in it, so they stay in sight while the rows
    // scroll. The rankings window does it the other way and puts them into the list's content.
    ui.columnCaptions = StandingsCaptions(*listParent);
    engine::GameObject* rows = nullptr;
    auto& list = RowList(*listParent, "Standings", &rows);
    FlexibleHeight(list);
    // HighScoreView is the content object that the rows go under, not the scroll view around it.
    ui.HighScoreView = *rows;
    AddProfileLink(*rows);
    auto& loading = Spinner(list.transform(), "Loading standings...");
    // Laid over the list, 20 units below its top centre, and not put among the rows, so showing or
    // hiding it moves none of them.
    k::Rect(loading).Place({0.5f, 1}, {0, -20}, {400, 40});
    loading.SetActive(false);
    ui.loadingView = loading;
    if (!wide) buttons(*listParent);

    // Both panels ask for the flexible height of the same column in portrait, and in landscape
    // both cover the whole area. Only one should therefore be active at a time, and the window
    // starts with neither.
    over.SetActive(false);
    board.SetActive(false);
}

// ---- rankings and history ----

void BuildRankingWindow(engine::GameObject& window, const PlatformCanvasLayout& layout) {
    // Builds one column with a heading, the messages, both lists and the invitation. They take
    // turns: what is hidden takes no room, and the visible list gets the height that is left.
    const bool wide = layout.landscape;
    auto page = k::BuildPage(window, "Rankings", {.back = true, .close = false, .scroll = false});
    auto& ui = window.AddComponent<TournamentRankingAndHistoryWindowUI>();
    ui.backBtn = *page.back;
    ui.userTokensValueTxt = Balance(*page.titleBarRight);
    ui.leaderboardItemPrefab = StandingsRowTemplate();
    ui.historyItemPrefab = HistoryRowTemplate();

    engine::Transform* body = &page.body->transform();
    if (wide) {
        // A wider column than the kit's: the rows have room for their cells.
        page.body->SetActive(false);
        auto& col = UiFactory::CreateObject(window.transform(), "Panel");
        // A centred column 660 units wide, 330 to each side of the middle, ending 16 above the
        // bottom and 12 below the title bar.
        k::Rect(col).SetAnchors({0.5f, 0}, {0.5f, 1});
        k::Rect(col).SetOffsets({-330, 16}, {330, -k::kTitleBarHeight - 12});
        Vertical(col, 10);
        body = &col.transform();
    }
    auto& heading = UiFactory::CreateObject(*body, "Heading");
    Vertical(heading, 2, TextAnchor::MiddleLeft);
    auto& panelTitle = Text(heading.transform(), "PanelTitle", "LEADERBOARD", k::kSmallSize, k::kAccentText,
                            TextAnchor::MiddleLeft, true);
    k::SetHeight(panelTitle.gameObject(), 26);
    ui.panelTitleTxt = panelTitle;
    auto& title = Text(heading.transform(), "TournamentName", "", k::kHeadingSize, k::kText, TextAnchor::MiddleLeft, true);
    k::SetHeight(title.gameObject(), 40);
    ui.leaderboardTitleTxt = title;
    k::Divider(*body);

    // Puts the ListBox on the scroll view's object and points it at the content that holds the
    // items. Only the standings get a profile link and captions; history rows have no tap handler
    // to send a message.
    auto makeList = [&](const char* name, bool standings) -> ListBox& {
        engine::GameObject* content = nullptr;
        auto& sv = RowList(*body, name, &content);
        FlexibleHeight(sv);
        auto& box = sv.AddComponent<ListBox>();
        box.listItemsHolder = *content;
        if (standings) AddProfileLink(*content);
        if (standings) {
            // The captions are the first child of the content, ahead of any row, and scroll with
            // the list. The box is told of them as its header, which sets them apart from its
            // items.
            box.header = StandingsCaptions(content->transform());
            ui.columnCaptions = *box.header;
        }
        return box;
    };
    // Created before the lists, so in the column this message and the loading text stand directly
    // under the divider and not below a list that fills the rest.
    auto& empty = Text(*body, "Empty", "", k::kBodySize, k::kMutedText, TextAnchor::MiddleCenter);
    k::SetHeight(empty.gameObject(), 48);
    empty.gameObject().SetActive(false);
    ui.emptyTxt = empty;

    auto& loading = Spinner(*body, "Loading...");
    loading.SetActive(false);
    ui.loadingView = loading;
    ui.rankingListBox = makeList("RankingList", true);
    ui.historyListBox = makeList("HistoryList", false);
    // Both lists have the same flexible height and would split the column in half if they were
    // active together, so the window starts with the rankings alone.
    ui.historyListBox->gameObject().SetActive(false);


    // The invitation to register (guests) or verify, in place of the history.
    auto& invite = k::Card(*body, "VerifyAccount", k::kCard);
    // Weight 0 keeps the card at the height of its contents instead of stretching it as the lists
    // are.
    FlexibleHeight(invite, 0);
    auto& markRow = k::Row(invite.transform(), "MarkRow", 72);
    if (auto* g = markRow.GetComponent<engine::ui::HorizontalLayoutGroup>()) g->childForceExpandHeight = false;
    Mark(markRow.transform(), "Mark", k::kAccent, "\u2605", 72, k::kText);
    ui.verifyAcctViewTextLabel =
        k::Paragraph(invite.transform(), "Text", "Verify your account to view your game history", TextAnchor::MiddleCenter,
                     k::kBodySize, k::kText);
    engine::Ref<ShellText> caption;
    // The button call also fills `caption` with the button's text, which is kept so that the
    // wording can change between registering and verifying.
    ui.verifyAcctBtn = k::Button(invite.transform(), "VerifyButton", "Verify now", k::ButtonStyle::Primary, &caption);
    ui.verifyAcctViewButtonTextLabel = caption;
    invite.SetActive(false);
    ui.verifyAcctView = invite;
}

}  // namespace

// Adds the two builders under the names the windows are looked up by, so a renamed key has to be
// changed wherever the window is opened. Assigning through [] replaces a builder already stored
// under the same name.
void RegisterLeaderboardWindows(WindowBuilders& builders) {
    builders["LeaderboardWindow"] = &BuildLeaderboardWindow;
    builders["SingleTournamentRankingAndHistoryWindow"] = &BuildRankingWindow;
}

}  // namespace platform
