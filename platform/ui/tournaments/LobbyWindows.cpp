// The lobby and the tournament entry windows, built with the screen kit: the lobby (player bar,
// paged tournament cards, page dots and arrows, actions, the last tournament's table), the
// password dialog, the single-tournament window and the level list.
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutMarks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiFactory.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/KitArt.h"
#include "platform/ui/shell/KitLayouts.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/tournaments/LeaderboardScreens.h"
#include "platform/ui/tournaments/TournamentLobby.h"
#include "platform/ui/tournaments/TournamentWindows.h"

namespace platform {
namespace {

using engine::GameObject;
using engine::ui::TextAnchor;
using engine::ui::UiFactory;
using kit::Rect;

// ---- placing ----

// A band across the parent at `top` from its top edge, inset left and right.
void Band(GameObject& go, float left, float top, float right, float height) {
    // The anchors are the parent's two top corners, so the width follows the parent: sizeDelta.x
    // is minus both insets, and the centre moves by half their difference. With left 32 and right
    // 0 in a parent 200 wide, the width is 168 and the centre sits 16 right of the middle, so the
    // band spans 32 to 200.
    auto& r = Rect(go);
    r.anchorMin = {0, 1};
    r.anchorMax = {1, 1};
    r.pivot = {0.5f, 1};
    r.anchoredPosition = {(left - right) * 0.5f, -top};
    r.sizeDelta = {-(left + right), height};
}

ShellText& Text(engine::Transform& parent, const std::string& name, const std::string& text, float size,
                TextAnchor anchor, engine::Color color = kit::kText, bool bold = false) {
    return kit::TextIn(parent, name, text, size, anchor, color, bold);
}

GameObject& Icon(engine::Transform& parent, const std::string& name, std::shared_ptr<engine::render::Texture> tex,
                 engine::Vector2 size) {
    auto& img = UiFactory::CreatePanel(parent, name, engine::Color::white(), false);
    // Icons lie on buttons and cards, so they let a press through to whatever is beneath them.
    img.raycastTarget = false;
    img.preserveAspect = true;
    Rect(img.gameObject()).sizeDelta = size;
    img.gameObject().AddComponent<ShellImage>().texture = std::move(tex);
    return img.gameObject();
}

// A value label whose first child is the token icon at its left.
ShellText& TokenValue(engine::Transform& parent, const std::string& name, float size, engine::Color color) {
    auto& t = Text(parent, name, "", size, TextAnchor::MiddleLeft, color, true);
    auto& icon = Icon(t.transform(), "Icon", kit::TokenIcon(), {size, size});
    // The icon hangs outside the label's left edge with a gap of 6. At size 26 it begins 32 to the
    // left of the text, so a caller has to keep size + 6 free there, or the icon runs over its
    // neighbour or out of the cell.
    Rect(icon).Place({0, 0.5f}, {-size - 6, 0}, {size, size});
    return t;
}

// ---- the tournament card ----

constexpr float kPictureHeight = 136;  // portrait: the picture's height on top
constexpr float kPictureWidth = 170;   // landscape: its width at the left

// Chooses between the card's two shapes and whether it carries its own buttons. The
// single-tournament window turns the actions off, because it has a PLAY button outside the card.
struct CardOptions {
    bool landscape = false;
    bool actions = true;  // PLAY and DETAILS (the lobby's cards)
};

// Fills `card` (an image object) with a TournamentCardItem and its parts.
TournamentCardItem& BuildCard(GameObject& card, const CardOptions& o) {
    if (auto* img = card.GetComponent<engine::ui::Image>()) img->color = kit::kCard;
    // The item's references are filled in as the parts are made. Without o.actions,
    // joinTournamentButton and detailsButton stay unset, so code that uses a card has to allow for
    // that.
    auto& item = card.AddComponent<TournamentCardItem>();
    const float pad = 14;

    // The picture: on top in portrait, at the left in landscape.
    auto& pic = UiFactory::CreatePanel(card.transform(), "Picture", kit::kCardHighlight, true);
    pic.raycastTarget = false;
    if (o.landscape) {
        auto& r = Rect(pic.gameObject());
        // Pinned to the card's left edge over its full height, less the padding at both ends: a
        // card 290 high gets a picture 262 high, while the width stays 170.
        r.anchorMin = {0, 0};
        r.anchorMax = {0, 1};
        r.pivot = {0, 0.5f};
        r.anchoredPosition = {pad, 0};
        r.sizeDelta = {kPictureWidth, -2 * pad};
    } else {
        Band(pic.gameObject(), pad, pad, pad, kPictureHeight);
    }
    item.tournamentPicImg = pic.gameObject().AddComponent<ShellImage>();

    // The padlock marker of a tournament with a password, on the picture's corner.
    auto& lock = UiFactory::CreatePanel(pic.transform(), "PasswordLock", engine::Color(0.06f, 0.07f, 0.11f, 0.85f), false);
    lock.sprite = UiFactory::CircleSprite();
    lock.raycastTarget = false;
    Rect(lock.gameObject()).Place({1, 1}, {-10, -10}, {56, 56});
    auto& lockIcon = Icon(lock.transform(), "Icon", PadlockIcon(), {32, 32});
    Rect(lockIcon).Place({0.5f, 0.5f}, {0, 0}, {32, 32});
    // Built hidden, so a card that has no values yet shows no lock.
    lock.gameObject().SetActive(false);
    item.passwordLock = lock.gameObject();

    // The text side: right of the picture in landscape, below it in portrait.
    auto& info = UiFactory::CreateObject(card.transform(), "Info");
    // Stretch takes its insets in the order left, bottom, right, top. Landscape texts start 14 +
    // 170 + 16 = 200 from the card's left edge, and portrait ones 14 + 136 + 10 = 160 from its
    // top. The bands below are measured from this object's top, not the card's.
    if (o.landscape)
        Rect(info).Stretch(pad + kPictureWidth + 16, pad, pad, pad);
    else
        Rect(info).Stretch(pad + 4, pad, pad + 4, pad + kPictureHeight + 10);

    auto& title = Text(info.transform(), "Title", "", o.landscape ? 26 : 28, TextAnchor::MiddleLeft, kit::kText, true);
    Band(title.gameObject(), 0, 0, 0, 40);
    // A long tournament name shrinks to fit the line, but not below 18.
    title.gameObject().AddComponent<engine::ui::FitTextToWidth>().minFontSize = 18;
    item.titleTxt = title;

    // Prize, entry and winners, side by side.
    auto& stats = UiFactory::CreateObject(info.transform(), "Stats");
    Band(stats, 0, 44, 0, 58);
    auto& g = stats.AddComponent<engine::ui::HorizontalLayoutGroup>();
    g.spacing = 8;
    g.childControlWidth = g.childControlHeight = true;
    // Forced expansion shares the row's width among the three cells, whatever the length of their
    // values.
    g.childForceExpandWidth = g.childForceExpandHeight = true;
    // The return type is written out because a deduced one would drop the reference and hand back
    // a copy of the label, not the component that sits in the card.
    auto stat = [&](const char* name, const char* caption, bool withIcon) -> ShellText& {
        auto& cell = UiFactory::CreateObject(stats.transform(), name);
        auto& c = Text(cell.transform(), "Caption", caption, 14, TextAnchor::UpperLeft, kit::kFaintText, true);
        Band(c.gameObject(), 0, 0, 0, 20);
        c.gameObject().AddComponent<engine::ui::FitTextToWidth>().minFontSize = 10;  // a narrow card's cell
        const float size = o.landscape ? 22 : 26;
        ShellText& v = withIcon ? TokenValue(cell.transform(), "Value", size, kit::kGold)
                                : Text(cell.transform(), "Value", "", size, TextAnchor::MiddleLeft, kit::kText, true);
        // A long amount runs past its cell on one line instead of wrapping onto a second, which
        // the 36 high band has no room for.
        if (auto* t = v.gameObject().GetComponent<engine::ui::Text>())
            t->horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
        Band(v.gameObject(), 0, 22, 0, 36);
        // Makes room for the icon that TokenValue hangs to the left of the text: 26 + 6 = 32 in
        // portrait, 22 + 6 = 28 in landscape. The winners cell has no icon and needs none.
        if (withIcon) v.gameObject().AddComponent<IconInset>().inset = size + 6;
        return v;
    };
    item.prizeValueTxt = stat("Prize", "PRIZE", true);
    item.entryFeeValueTxt = stat("Entry", "ENTRY", true);
    item.winnersFeeValueTxt = stat("Winners", "WINNERS", false);

    // Time left.
    auto& endsIn = Text(info.transform(), "EndsIn", "ENDS IN", 14, TextAnchor::MiddleLeft, kit::kFaintText, true);
    Band(endsIn.gameObject(), 0, 106, 0, 20);
    auto& countdown = kit::Countdown(info.transform(), "Countdown", 24);
    Band(countdown, 0, 128, 0, 54);
    item.countdownTimer = countdown;

    if (o.actions) {
        // The buttons are pinned to the foot of the text side while the bands above are measured
        // from its top, so the card's height decides the gap between them. The countdown ends at
        // 128 + 54 = 182, and the buttons need 68 more, so the text side has to be at least 250
        // high.
        auto& actions = UiFactory::CreateObject(info.transform(), "Actions");
        auto& ar = Rect(actions);
        ar.anchorMin = {0, 0};
        ar.anchorMax = {1, 0};
        ar.pivot = {0.5f, 0};
        ar.anchoredPosition = {0, 0};
        ar.sizeDelta = {0, 68};
        auto& play = kit::Button(actions.transform(), "PlayButton", "PLAY");
        auto& pr = Rect(play.gameObject());
        pr.anchorMin = {0, 0};
        pr.anchorMax = {1, 1};
        pr.pivot = {0, 0.5f};
        pr.anchoredPosition = {0, 0};
        // PLAY fills the row except for the last 160. DETAILS takes 138 of those at the right
        // edge, which leaves a gap of 22 between the two.
        pr.sizeDelta = {-160, 0};
        if (auto* t = kit::Caption(play)) t->gameObject().GetComponent<engine::ui::Text>()->fontStyle =
                engine::ui::FontStyle::Bold;
        auto& anim = play.gameObject().AddComponent<engine::ui::Animator>();
        anim.AddState(engine::ui::AnimationClip::ScalePulse("Wiggle", 1.04f, 0.9f, true));
        anim.AddState(engine::ui::AnimationClip::Hold("Idle"));
        // The button rests in Idle. Wiggle is only made ready here, for other code to switch to by
        // its name.
        anim.SetDefaultState("Idle");
        item.joinTournamentButton = play;
        auto& details = kit::Button(actions.transform(), "DetailsButton", "DETAILS", kit::ButtonStyle::Secondary);
        Rect(details.gameObject()).Place({1, 0.5f}, {0, 0}, {138, 68});
        if (auto* t = details.gameObject().GetComponentInChildren<engine::ui::Text>(true)) t->fontSize = 20;
        item.detailsButton = details;
    }

    // The lock: a locked tournament shows when it opens, over the card's texts.
    auto& lockPanel = UiFactory::CreatePanel(card.transform(), "LockPanel", kit::kCard, true);
    // Below the title (which reads N/A) to the card's foot.
    if (o.landscape)
        Rect(lockPanel.gameObject()).Stretch(pad + kPictureWidth + 8, 2, 2, pad + 44);
    else
        Rect(lockPanel.gameObject()).Stretch(2, 2, 2, pad + kPictureHeight + 10 + 44);
    // The panel begins where the stats do. In portrait that is 14 + 136 + 10 + 44 = 204 from the
    // card's top: the text side's 160 plus the Stats band's offset of 44. Moving the title or the
    // stats means changing the panel's inset too.
    auto& bigLock = Icon(lockPanel.transform(), "Padlock", PadlockIcon(), {56, 56});
    Rect(bigLock).Place({0.5f, 1}, {0, -18}, {56, 56});
    auto& opens = Text(lockPanel.transform(), "OpensIn", "OPENS IN", 18, TextAnchor::MiddleCenter, kit::kMutedText, true);
    Band(opens.gameObject(), 0, 82, 0, 26);
    auto& unlock = kit::Countdown(lockPanel.transform(), "UnlockCountdown", 26);
    Band(unlock, 20, 112, 20, 60);
    item.unlockCountdownTimer = unlock;
    // Siblings draw in order, so as the card's last child the panel covers the stats, the
    // countdown and the buttons. It has to stay last, and it starts hidden.
    lockPanel.gameObject().SetActive(false);
    item.lockPanel = lockPanel.gameObject();
    return item;
}

// ---- the lobby ----

ShellButton& ActionButton(engine::Transform& row, const std::string& name, const std::string& caption,
                          kit::ButtonStyle style = kit::ButtonStyle::Secondary, float weight = 1, float size = 18) {
    auto& b = kit::Button(row, name, caption, style);
    // The weight sets the button's share of the row's spare width against its neighbours; the
    // lobby gives RANKINGS 1.2 against 1 for the two beside it.
    kit::SetFlexibleWidth(b.gameObject(), weight);
    kit::SetHeight(b.gameObject(), 56);
    if (auto* t = b.gameObject().GetComponentInChildren<engine::ui::Text>(true)) t->fontSize = size;
    return b;
}

// Builds the lobby from top to bottom and stores each part in TournamentLobbyUI as it is made. In
// portrait the cards and the side parts share one parent, so the order of the calls is the order
// on the screen. In landscape they go to two columns, and the order counts only within each.
void BuildLobby(GameObject& window, const PlatformCanvasLayout& layout) {
    // Portrait scrolls, so the page stays whole in a window of the other orientation.
    auto page = kit::BuildPage(window, "Tournaments", {.back = false, .close = true, .scroll = !layout.landscape});
    auto& lobby = window.AddComponent<TournamentLobbyUI>();
    // The close button can be read because the options above ask for it. They ask for no back
    // button, so page.back must not be used here.
    lobby.closeBtn = *page.close;
    lobby.coinsWarningIcon = kit::TokenIcon();
    // The container shows the entry dialogs, with the same icon.
    if (auto* parent = window.transform().parent())
        if (auto* c = parent->gameObject().GetComponent<TournamentLobbyScreenUI>()) c->coinsWarningIcon = lobby.coinsWarningIcon;
    const bool land = layout.landscape;
    if (!land) kit::SpreadWhenTallPage(page);  // a tall phone: no empty band under the buttons

    // Portrait: one column. Landscape: the cards at the left, the player and the actions in a
    // column at the right.
    GameObject* cardsParent = page.body;
    GameObject* sideParent = page.body;
    constexpr float kSide = 440;  // landscape: the side column's width (two captions a row)
    if (land) {
        // The page's own column is not used sideways. It is hidden, and both columns hang directly
        // from the window, below the title bar.
        page.body->SetActive(false);
        auto& left = kit::Column(window.transform(), "Cards", 10);
        Rect(left).Stretch(0, 0, kSide, kit::kTitleBarHeight);
        auto& right = kit::Column(window.transform(), "Side", 14);
        auto& rr = Rect(right);
        rr.anchorMin = {1, 0};
        // Anchored to the right edge over the full height. The negative offset and size take the
        // title bar's height off the top, so the column still reaches the window's foot. The
        // cards' column leaves the same kSide free at its right, so the two meet without
        // overlapping.
        rr.anchorMax = {1, 1};
        rr.pivot = {1, 1};
        rr.anchoredPosition = {0, -kit::kTitleBarHeight};
        rr.sizeDelta = {kSide, -kit::kTitleBarHeight};
        for (auto* col : {&left, &right}) {
            col->GetComponent<engine::ui::VerticalLayoutGroup>()->padding = {20, 20, 16, 16};
            // Keeps a layout group on the window from moving the columns away from the anchors set
            // above.
            if (auto* cw = col->GetComponent<engine::ui::LayoutElement>()) cw->ignoreLayout = true;
        }
        cardsParent = &left;
        sideParent = &right;
    }

    // The player: picture (edit profile), name (my account), balance (store).
    auto& bar = kit::Row(sideParent->transform(), "PlayerBar", 72, 14);
    auto& picBtn = kit::Button(bar.transform(), "ProfilePic", "", kit::ButtonStyle::Link);
    kit::SetWidth(picBtn.gameObject(), land ? 56 : 64);
    kit::SetHeight(picBtn.gameObject(), land ? 56 : 64);
    auto& picImg = UiFactory::CreatePanel(picBtn.transform(), "Picture", kit::kCardHighlight, false);
    picImg.sprite = UiFactory::CircleSprite();
    picImg.preserveAspect = true;  // round, whatever height the row gives the button
    picImg.raycastTarget = false;
    Rect(picImg.gameObject()).Stretch();
    auto& picShell = picImg.gameObject().AddComponent<ShellImage>();
    // A built-in picture, so the button is not blank before a profile picture is set.
    picShell.texture = GamePicture();
    lobby.profilePicImg = picShell;
    lobby.profilePicBtn = picBtn;

    auto& nameBtn = kit::Button(bar.transform(), "MyAccount", "", kit::ButtonStyle::Link);
    kit::SetFlexibleWidth(nameBtn.gameObject());
    // The button's own caption gives way to the Name and Account labels below. It is looked up
    // before they are added, so the search cannot land on one of them and hide it.
    if (auto* t = nameBtn.gameObject().GetComponentInChildren<engine::ui::Text>(true)) t->gameObject().SetActive(false);
    auto& name = Text(nameBtn.transform(), "Name", "", land ? 20 : 24, TextAnchor::UpperLeft, kit::kText, true);
    if (auto* t = name.gameObject().GetComponent<engine::ui::Text>())
        t->horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
    Rect(name.gameObject()).Stretch(0, 30, 0, 6);
    auto& account = Text(nameBtn.transform(), "Account", "My account  >", 17, TextAnchor::LowerLeft, kit::kAccentText);
    Rect(account.gameObject()).Stretch(0, 8, 0, 36);
    lobby.userNameTxt = name;
    lobby.myAccountBtn = nameBtn;

    auto& balance = kit::Button(bar.transform(), "Balance", "", kit::ButtonStyle::Secondary);
    kit::SetWidth(balance.gameObject(), land ? 116 : 140);
    kit::SetHeight(balance.gameObject(), 56);
    if (auto* t = balance.gameObject().GetComponentInChildren<engine::ui::Text>(true)) t->gameObject().SetActive(false);
    auto& tokens = TokenValue(balance.transform(), "Tokens", land ? 22 : 26, kit::kGold);
    // The left inset has to hold the icon as well as a margin: in portrait the icon takes 26 + 6 =
    // 32 of the 48, leaving 16, and in landscape 22 + 6 = 28 of the 42, leaving 14. The right
    // inset makes room for the plus sign.
    Rect(tokens.gameObject()).Stretch(land ? 42 : 48, 0, 30, 0);
    if (auto* t = tokens.gameObject().GetComponent<engine::ui::Text>())
        t->horizontalOverflow = engine::ui::HorizontalWrapMode::Overflow;
    tokens.gameObject().AddComponent<TokenBalanceLabel>();
    auto& plus = Text(balance.transform(), "Plus", "+", 30, TextAnchor::MiddleCenter, kit::kAccentText, true);
    Rect(plus.gameObject()).Place({1, 0.5f}, {-6, 0}, {28, 40});
    lobby.userTokensValueTxt = tokens;
    lobby.storeBtn = balance;

    // The card row.
    const float cardHeight = land ? 290 : 432;  // landscape: the page arrows fit under it on a 412 px phone
    auto& sv = UiFactory::CreateScrollView(cardsParent->transform(), "TournamentList", false, false);
    if (auto* img = sv.gameObject().GetComponent<engine::ui::Image>()) img->color = engine::Color::clear();
    kit::SetHeight(sv.gameObject(), cardHeight);
    sv.movementType = engine::ui::ScrollRect::MovementType::Elastic;
    // The list moves by pages, so a released drag must not coast on past the next card.
    sv.inertia = false;
    auto* content = sv.content.get();
    if (auto* hg = content->gameObject().GetComponent<engine::ui::HorizontalLayoutGroup>()) {
        // With no padding and no spacing the cards lie edge to edge, so for cards of equal width
        // the offset of card i is simply i widths. A gap added here would shift each later page a
        // little further.
        hg->padding = {0, 0, 0, 0};
        hg->spacing = 0;
        hg->childControlWidth = hg->childControlHeight = true;
        hg->childForceExpandHeight = true;
    }
    auto& listBox = sv.gameObject().AddComponent<ListBox>();
    listBox.listItemsHolder = content->gameObject();
    auto& position = sv.gameObject().AddComponent<ShellScrollView>();
    position.horizontal = true;
    position.vertical = false;
    position.elasticity = 0.1f;
    // The pager sits on the same object as the list box and the scroll components and holds
    // references to them. It and the lobby also refer to each other, so both links have to be set:
    // pager.lobby here and lobby.m_TournamentList below.
    auto& pager = sv.gameObject().AddComponent<TournamentPager>();
    pager.list = listBox;
    pager.scrollRect = sv;
    pager.position = position;
    pager.lobby = lobby;
    lobby.m_TournamentList = pager;

    // The notice hangs from the scroll view, not from its content, so it is neither laid out as a
    // card nor part of the list's items.
    auto& empty = Text(sv.transform(), "Empty", "No tournaments running right now", 24, TextAnchor::MiddleCenter,
                       kit::kMutedText);
    empty.gameObject().SetActive(false);
    lobby.emptyListTxt = empty;

    // Page dots between the arrows.
    auto& nav = kit::Row(cardsParent->transform(), "Pages", 44, 8);
    auto& prev = kit::SmallButton(nav.transform(), "Previous", "<", {56, 44});
    auto& dotsHolder = UiFactory::CreateObject(nav.transform(), "Dots");
    // The holder takes the width left between the arrows, which pushes them to the row's two ends
    // and keeps the dots in the middle.
    kit::SetFlexibleWidth(dotsHolder);
    auto& dg = dotsHolder.AddComponent<engine::ui::HorizontalLayoutGroup>();
    dg.spacing = 10;
    dg.childAlignment = TextAnchor::MiddleCenter;
    dg.childControlWidth = dg.childControlHeight = true;
    auto& next = kit::SmallButton(nav.transform(), "Next", ">", {56, 44});
    // The holder is still empty here; the pager gets it as the place for the dots.
    pager.dots = dotsHolder;
    // In this window backBtn and nextBtn are the arrows that page through the cards. Leaving the
    // lobby is closeBtn's part.
    lobby.backBtn = prev;
    lobby.nextBtn = next;

    // Actions: the focused tournament's, practice, more tokens and the list.
    const float captionSize = land ? 16 : 18;
    auto action = [&](GameObject& row, const char* name, const char* caption, float weight = 1,
                      kit::ButtonStyle style = kit::ButtonStyle::Secondary) -> ShellButton& {
        return ActionButton(row.transform(), name, caption, style, weight, captionSize);
    };
    auto& row1 = kit::Row(sideParent->transform(), "Tournament", 56, 10);
    lobby.leaderboardBtn = action(row1, "LeaderboardButton", "RANKINGS", 1.2f);
    lobby.scoresBtn = action(row1, "ScoresButton", "HISTORY");
    lobby.rulesBtn = action(row1, "RulesButton", "RULES");
    auto& row2 = kit::Row(sideParent->transform(), "Practice", 56, 10);
    lobby.practiceLeaderboardBtn = action(row2, "PracticeLeaderboardButton", "PRACTICE RANKINGS");
    lobby.practiceScoresBtn = action(row2, "PracticeScoresButton", "PRACTICE SCORES");
    auto& row3 = kit::Row(sideParent->transform(), "More", 56, 10);
    lobby.allTournamentsBtn = action(row3, "AllTournamentsButton", "ALL TOURNAMENTS");
    lobby.offerWallBtn = action(row3, "FreeTokensButton", "FREE TOKENS", 1, kit::ButtonStyle::Primary);

    // The card template.
    auto tmpl = kit::CardTemplate("TournamentCardItem");
    // The template has the same height as the scroll view, so a card fills the row exactly. In
    // portrait 432 leaves a text side of 432 - 160 - 14 = 258, and in landscape 290 leaves 262.
    // Both clear the 250 that the bands and the buttons need, so check that sum before lowering
    // either height.
    kit::SetHeight(tmpl->root(), cardHeight);
    BuildCard(tmpl->root(), {land, true});
    lobby.tournamentCardItemPrefab = tmpl;

    // The last tournament's table, over the lobby until closed.
    auto& view = UiFactory::CreatePanel(window.transform(), "LastTournamentView", engine::Color(0, 0, 0, 0.6f), false);
    // The view covers the whole window and dims it, so the panel and the table made below are its
    // children and are shown or hidden with it.
    Rect(view.gameObject()).Stretch();
    auto& panel = UiFactory::CreatePanel(view.transform(), "Panel", kit::kTitleBar, true);
    Rect(panel.gameObject()).sizeDelta = land ? engine::Vector2{600, 440} : engine::Vector2{480, 620};
    auto& heading = Text(panel.transform(), "Heading", "Your last tournament", kit::kHeadingSize,
                         TextAnchor::MiddleCenter, kit::kText, true);
    Band(heading.gameObject(), 60, 16, 60, 48);
    lobby.lastTournamentNameTxt = heading;
    auto& close = kit::SmallButton(panel.transform(), "Close", "X", {56, 56});
    Rect(close.gameObject()).Place({1, 1}, {-8, -12}, {56, 56});
    lobby.closeLastTournamentBtn = close;
    // The list box's parent object is the view itself: the table lies over the panel.
    auto& tableView = UiFactory::CreateScrollView(view.transform(), "Table", true, false);
    if (auto* img = tableView.gameObject().GetComponent<engine::ui::Image>()) img->color = engine::Color::clear();
    const engine::Vector2 panelSize = Rect(panel.gameObject()).sizeDelta;
    // The table is 32 narrower and 92 lower than the panel, with its centre 30 further down. In
    // landscape that is 568 by 348, spanning 76 to 424 of the panel's 440: the top clears the
    // heading, which ends at 64, and 16 stays free at the foot. Portrait gives the same margins.
    Rect(tableView.gameObject()).Place({0.5f, 0.5f}, {0, -30}, {panelSize.x - 32, panelSize.y - 92});
    tableView.movementType = engine::ui::ScrollRect::MovementType::Clamped;
    if (auto* g = tableView.content->gameObject().GetComponent<engine::ui::VerticalLayoutGroup>()) {
        g->spacing = 8;
        g->childControlWidth = true;
        g->childControlHeight = true;
        g->childForceExpandWidth = true;
    }
    auto& table = tableView.gameObject().AddComponent<ListBox>();
    table.listItemsHolder = tableView.content->gameObject();
    lobby.lastTournamentListBox = table;
    // Hidden only after its parts are built and wired, so the lobby opens without the table.
    view.gameObject().SetActive(false);

    // Its rows are the standings' rows.
    lobby.lastTournamentItemPrefab = StandingsRowTemplate();
}

// ---- the password dialog ----

void BuildPassword(GameObject& window, const PlatformCanvasLayout& layout) {
    // The window's own image is the dark layer behind the dialog, and the panel is a child of it.
    if (auto* img = window.GetComponent<engine::ui::Image>()) img->color = engine::Color(0, 0, 0, 0.6f);
    // The component has to sit on the window object itself: LevelSelectionWindowUI::Select finds
    // the window by name, asks it for this component and sets the tournament's id before showing
    // the overlay.
    auto& dialog = window.AddComponent<TournamentPasswordUI>();
    auto& panel = UiFactory::CreatePanel(window.transform(), "Panel", kit::kTitleBar, true);
    Rect(panel.gameObject()).sizeDelta = layout.landscape ? engine::Vector2{520, 430} : engine::Vector2{480, 430};
    auto& col = kit::Column(panel.transform(), "Body", 14);
    auto& lockRow = UiFactory::CreateObject(col.transform(), "Padlock");
    kit::SetHeight(lockRow, 56);
    auto& lockIcon = Icon(lockRow.transform(), "Icon", PadlockIcon(), {52, 52});
    Rect(lockIcon).Place({0.5f, 0.5f}, {0, 0}, {52, 52});
    auto& heading = kit::Heading(col.transform(), "Heading", "Private tournament");
    kit::SetHeight(heading.gameObject(), 36);
    auto& text = kit::Paragraph(col.transform(), "Message", "Enter the password to join.");
    kit::SetHeight(text.gameObject(), 30);
    auto& field = kit::Field(col.transform(), "PasswordInput", "Password", engine::ui::InputField::ContentType::Password);
    dialog.passwordInput = field;
    // The notice keeps its place while hidden, so the buttons do not move.
    auto& notice = UiFactory::CreateObject(col.transform(), "Notice");
    kit::SetHeight(notice, 28);
    auto& wrong = Text(notice.transform(), "WrongPassword", "Wrong password. Try again.", kit::kBodySize,
                       TextAnchor::MiddleCenter, kit::kDanger, true);
    // Only the text is switched off. Its holder stays active with a fixed height of 28, which is
    // what keeps the place.
    wrong.gameObject().SetActive(false);
    dialog.wrongPassword = wrong.gameObject();
    auto& buttons = kit::Row(col.transform(), "Buttons", kit::kButtonHeight, 12);
    auto& back = kit::Button(buttons.transform(), "BackButton", "BACK", kit::ButtonStyle::Secondary);
    kit::SetFlexibleWidth(back.gameObject());
    auto& join = kit::Button(buttons.transform(), "JoinButton", "JOIN");
    kit::SetFlexibleWidth(join.gameObject());
    dialog.backBtn = back;
    dialog.confirmBtn = join;
}

// ---- the single-tournament window ----

// A cell of a facts row: a caption over a token amount.
ShellText& TokenFact(engine::Transform& row, const std::string& name, const std::string& caption) {
    auto& cell = UiFactory::CreateObject(row, name);
    kit::SetFlexibleWidth(cell);
    auto& c = Text(cell.transform(), "Caption", caption, 14, TextAnchor::UpperLeft, kit::kFaintText, true);
    Band(c.gameObject(), 0, 0, 0, 20);
    auto& v = TokenValue(cell.transform(), "Value", 26, kit::kGold);
    // The left inset of 32 is the room the token icon needs: size 26 plus the gap of 6. A
    // different text size in the line above needs a different inset here.
    Band(v.gameObject(), 32, 24, 0, 36);
    return v;
}

// Builds the window for one tournament: a card without buttons, then the fee and the balance, then
// PLAY, the links and the payouts. The parts go into groups made by kit::ColumnGroup, whose last
// argument is false for the left column and true for the right.
void BuildSingleTournament(GameObject& window, const PlatformCanvasLayout& layout) {
    auto page = kit::BuildPage(window, "Tournament");
    auto& w = window.AddComponent<SingleTournamentLobbyWindow>();
    w.backBtn = *page.back;
    w.coinsWarningIcon = kit::TokenIcon();
    // Sideways the card and its facts go left, PLAY and the payouts right: PLAY shows as the
    // window opens.
    auto& columns = kit::TwoColumns(window, page);
    auto& body = kit::ColumnGroup(columns, page, "Tournament", false);

    auto& card = UiFactory::CreatePanel(body, "TournamentCard", kit::kCard, true);
    // The card's texts need 182, down to the countdown's end, and there are no buttons to add. In
    // portrait 358 - 160 - 14 leaves 184, just enough; in landscape 250 - 28 leaves 222.
    kit::SetHeight(card.gameObject(), layout.landscape ? 250 : 358);
    w.tournamentCard = BuildCard(card.gameObject(), {layout.landscape, false});

    auto& facts = kit::Card(body, "Facts");
    auto& factsRow = kit::Row(facts.transform(), "Row", 60, 12);
    w.entryFeeValueTxt = TokenFact(factsRow.transform(), "EntryFee", "ENTRY FEE");
    w.userTokensValueTxt = TokenFact(factsRow.transform(), "Balance", "YOUR BALANCE");
    w.userTokensValueTxt->gameObject().AddComponent<TokenBalanceLabel>();

    auto& actions = kit::ColumnGroup(columns, page, "Actions", true);
    w.playBtn = kit::Button(actions, "PlayButton", "PLAY");
    auto& row = kit::Row(actions, "Links", 60, 10);
    w.leaderboardBtn = ActionButton(row.transform(), "LeaderboardButton", "RANKINGS");
    w.scoresBtn = ActionButton(row.transform(), "ScoresButton", "HISTORY");
    w.rulesBtn = ActionButton(row.transform(), "RulesButton", "RULES");
    w.tokenBalanceBtn = kit::Button(actions, "TokenBalanceButton", "GET MORE TOKENS", kit::ButtonStyle::Link);

    auto& prizes = kit::Card(kit::ColumnGroup(columns, page, "Prizes", true), "Payouts");
    kit::Label(prizes.transform(), "Caption", "YOU COULD WIN IN");
    // Starts blank, since the tournament is not known while the window is built; the window fills
    // it through youCouldWinValueTxt.
    auto& ph = kit::Heading(prizes.transform(), "Tournament", "", TextAnchor::MiddleLeft);
    kit::SetHeight(ph.gameObject(), 36);
    w.youCouldWinValueTxt = ph;
    auto& list = UiFactory::CreateObject(prizes.transform(), "PayoutList");
    auto& lg = list.AddComponent<engine::ui::VerticalLayoutGroup>();
    lg.spacing = 4;
    lg.childControlWidth = lg.childControlHeight = true;
    lg.childForceExpandWidth = true;
    // The window keeps the object that holds the rows and the row template separately, so the rows
    // can be made once the payouts are known.
    w.payoutList = list;
    auto payout = engine::Template::Create("PayoutItem");
    // Added first, because the height and the children's anchors set below are relative to this
    // rectangle.
    payout->root().AddComponent<engine::ui::RectTransform>();
    kit::SetHeight(payout->root(), 30);
    auto& place = Text(payout->root().transform(), "Place", "", kit::kBodySize, TextAnchor::MiddleLeft, kit::kMutedText);
    Rect(place.gameObject()).Stretch(0, 0, 0, 0);
    // These calls replace part of what Stretch set: both anchors move to the left edge, so the
    // width becomes a fixed 64 while the height still follows the row. The value starts at 72,
    // which leaves a gap of 8. Stretch has to come first, or it would undo them.
    Rect(place.gameObject()).SetAnchors({0, 0}, {0, 1});
    Rect(place.gameObject()).pivot = {0, 0.5f};
    Rect(place.gameObject()).sizeDelta = {64, 0};
    auto& pt = Text(payout->root().transform(), "Value", "", kit::kBodySize, TextAnchor::MiddleLeft, kit::kText);
    Rect(pt.gameObject()).Stretch(72, 0, 0, 0);
    auto& item = payout->root().AddComponent<PayoutItem>();
    item.placeTxt = place;
    item.valueTxt = pt;
    w.payoutItemPrefab = payout;

}

// ---- the level list ----

void BuildLevelSelection(GameObject& window, const PlatformCanvasLayout&) {
    auto page = kit::BuildPage(window, "All tournaments");
    // LevelSelectionWindowUI works through the fields set below: Awake binds the two buttons,
    // OnEnable clears the balance and the list, and OnLevels clones levelItemPrefab into listBox.
    // If the list box or the template is not set, no rows appear.
    auto& w = window.AddComponent<LevelSelectionWindowUI>();
    w.backBtn = *page.back;
    w.coinsWarningIcon = kit::TokenIcon();
    auto& body = page.body->transform();

    auto& top = kit::Row(body, "Balance", 60, 12);
    auto& caption = kit::Paragraph(top.transform(), "Caption", "Your balance", TextAnchor::MiddleLeft,
                                   kit::kBodySize, kit::kMutedText);
    kit::SetWidth(caption.gameObject(), 150);
    if (auto* t = caption.gameObject().GetComponent<engine::ui::Text>()) t->fontSize = 20;
    auto& holder = UiFactory::CreateObject(top.transform(), "ValueBox");
    kit::SetFlexibleWidth(holder);
    auto& tokens = TokenValue(holder.transform(), "Value", 26, kit::kGold);
    // The icon takes 26 + 6 = 32 at the left, so the inset of 34 keeps it inside the holder with 2
    // to spare.
    Rect(tokens.gameObject()).Stretch(34, 0, 0, 0);
    w.userTokensTxt = tokens;
    auto& buy = kit::Button(top.transform(), "BuyButton", "BUY TOKENS", kit::ButtonStyle::Secondary);
    kit::SetWidth(buy.gameObject(), 180);
    kit::SetHeight(buy.gameObject(), 56);
    if (auto* t = buy.gameObject().GetComponentInChildren<engine::ui::Text>(true)) t->fontSize = 20;
    w.buyBtn = buy;

    auto& message = kit::Paragraph(body, "Message", "", TextAnchor::MiddleCenter);
    kit::SetHeight(message.gameObject(), 60);
    // Starts hidden. OnLevels writes the text and shows it when the reply holds no tournaments,
    // and hides it again when there are some.
    message.gameObject().SetActive(false);
    w.messageTxt = message;

    auto& list = UiFactory::CreateObject(body, "Levels");
    auto& lg = list.AddComponent<engine::ui::VerticalLayoutGroup>();
    lg.spacing = 10;
    lg.childControlWidth = lg.childControlHeight = true;
    lg.childForceExpandWidth = true;
    auto& box = list.AddComponent<ListBox>();
    // The list box puts its rows into the same object that carries the layout group, so they stack
    // under each other 10 apart. This list has no scroll view of its own.
    box.listItemsHolder = list;
    w.listBox = box;

    auto item = kit::CardTemplate("LevelItem");
    auto& root = item->root();
    kit::SetHeight(root, 84);
    auto& li = root.AddComponent<LevelItem>();
    auto& title = Text(root.transform(), "Title", "", 22, TextAnchor::MiddleLeft, kit::kText, true);
    // The right inset of 240 keeps the title clear of the fee and the button. From the row's right
    // edge the button spans 14 to 126, the fee 136 to 200, and the fee's icon reaches 22 + 6
    // further, to 228. That leaves 12 before the title, so a wider button or fee needs a larger
    // inset here.
    Rect(title.gameObject()).Stretch(20, 0, 240, 0);
    title.gameObject().AddComponent<engine::ui::FitTextToWidth>().minFontSize = 15;  // a long name, a narrow phone
    auto& fee = TokenValue(root.transform(), "Tokens", 22, kit::kGold);
    Rect(fee.gameObject()).Place({1, 0.5f}, {-136, 0}, {64, 40});
    auto& select = kit::Button(root.transform(), "SelectButton", "PLAY");
    Rect(select.gameObject()).Place({1, 0.5f}, {-14, 0}, {112, 56});
    if (auto* t = select.gameObject().GetComponentInChildren<engine::ui::Text>(true)) t->fontSize = 22;
    // These references point at the template's own labels and button. LevelItem::RemapReferences
    // lists the same three fields for cloning, so a new reference set here has to be added there
    // as well.
    li.titleTxt = title;
    li.tokensTxt = fee;
    li.selectBtn = select;
    w.levelItemPrefab = item;
}

}  // namespace

// Registers each builder under its window's name. The names are keys that other code uses: Select
// looks up "TournamentPasswordWindow" by the same text, so a rename has to be made in both places.
// The builders share one signature, which is why BuildLevelSelection takes a layout it does not
// use. Registering a name again replaces the earlier builder.
void RegisterLobbyWindows(WindowBuilders& builders) {
    builders["TournamentLobbyWindow"] = BuildLobby;
    builders["TournamentPasswordWindow"] = BuildPassword;
    builders["SingleTournamentLobbyWindow"] = BuildSingleTournament;
    builders["LevelSelectionWindow"] = BuildLevelSelection;
}

}  // namespace platform
