/*
 * Builds the token store window and the purchase success screen from kit parts and hands their
 * elements to the components that run them. Small helpers make the coin, the text lines and the
 * list entries. The store window gets three entry templates under a hidden object, and
 * StoreWindowUI copies them into the list when products are known. Both builders take the canvas
 * layout and rearrange or shrink parts in landscape, where height is short.
 */
#include "platform/ui/store/StoreWindows.h"

#include "engine/ui/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "platform/ui/shell/KitArt.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/store/StoreScreens.h"

namespace platform {
namespace {

using engine::ui::TextAnchor;
using engine::ui::UiFactory;

// The kit's token, `size` across. The free entry's mark is a coin of the same shape in the accent
// colour with a "+".
engine::GameObject& Coin(engine::Transform& parent, const std::string& name, float size, bool free = false) {
    if (!free) {
        auto& token = UiFactory::CreatePanel(parent, name, engine::Color::white(), false);
        token.sprite = nullptr;
        token.texture = kit::TokenIcon();
        token.preserveAspect = true;  // round also where a row makes it taller
        // The mark is decoration, so it must not catch taps meant for what lies around it.
        token.raycastTarget = false;
        kit::SetWidth(token.gameObject(), size);
        kit::SetHeight(token.gameObject(), size);
        return token.gameObject();
    }
    constexpr engine::Color kGoldDark{0.80f, 0.55f, 0.10f, 1};
    const engine::Color rim = free ? engine::Color::Hex(0x148A80) : kGoldDark;
    auto& disc = UiFactory::CreatePanel(parent, name, rim, true);
    disc.sprite = UiFactory::CircleSprite();
    disc.preserveAspect = true;  // round also where a row makes it taller
    disc.raycastTarget = false;
    auto& go = disc.gameObject();
    kit::SetWidth(go, size);
    kit::SetHeight(go, size);
    auto& face = UiFactory::CreatePanel(go.transform(), "Face", free ? kit::kAccent : kit::kGold, true);
    face.sprite = UiFactory::CircleSprite();
    face.preserveAspect = true;
    face.raycastTarget = false;
    // The face is drawn 8% in from each edge so that the disc shows as a rim: at a size of 56 that
    // is about 4.5 units on each side.
    const float inset = size * 0.08f;
    kit::Rect(face.gameObject()).Stretch(inset, inset, inset, inset);
    // The mark scales with the coin: 0.46 of a size of 56 gives a font of about 26.
    auto& t = UiFactory::CreateText(go.transform(), "Mark", free ? "+" : "Q", size * 0.46f,
                                    free ? kit::kBackground : kGoldDark, TextAnchor::MiddleCenter);
    t.fontStyle = engine::ui::FontStyle::Bold;
    t.raycastTarget = false;
    kit::Rect(t.gameObject()).Stretch();
    return go;
}

// A vertical stack inside a row: it takes the width the row leaves.
engine::GameObject& Stack(engine::Transform& parent, const std::string& name) {
    auto& go = UiFactory::CreateObject(parent, name);
    auto& g = go.AddComponent<engine::ui::VerticalLayoutGroup>();
    g.spacing = 2;
    g.childAlignment = TextAnchor::MiddleLeft;
    g.childControlWidth = true;
    g.childControlHeight = true;
    g.childForceExpandWidth = true;
    // Lines keep the heights set on them and sit together; with expansion on, spare height would
    // be spread between them.
    g.childForceExpandHeight = false;
    // Lets the stack fill what the coin and the buy button leave, which pushes the button to the
    // right edge of the row.
    kit::SetFlexibleWidth(go);
    return go;
}

ShellText& Line(engine::Transform& parent, const std::string& name, const std::string& text, float size,
                engine::Color color, bool bold, float height) {
    auto& t = UiFactory::CreateText(parent, name, text, size, color, TextAnchor::MiddleLeft);
    if (bold) t.fontStyle = engine::ui::FontStyle::Bold;
    t.raycastTarget = false;
    kit::SetHeight(t.gameObject(), height);
    // The ShellText sits on the same object as the drawn text, and other code changes the line
    // through it. It starts with the same string so that the two agree.
    auto& s = t.gameObject().AddComponent<ShellText>();
    s.text = text;
    return s;
}

// Chooses an entry's colours, wording and button style; the structure is shared apart from the
// best deal's frame and badge.
enum class EntryLook { Pack, BestDeal, Free };

// One entry of the list: a card with the token mark, the amount big, a line under it, and the
// buy button at the right with the price on it.
StoreItem& Entry(engine::Transform& parent, const std::string& name, EntryLook look) {
    const bool best = look == EntryLook::BestDeal;
    auto& card = kit::Card(parent, name, best ? kit::kCardHighlight : kit::kCard);
    if (best) {
        // The gold frame of the best deal: the card sits on a gold panel two units larger.
        if (auto* img = card.GetComponent<engine::ui::Image>()) img->color = kit::kGold;
        auto& inner = UiFactory::CreatePanel(card.transform(), "Inner", kit::kCardHighlight, true);
        inner.raycastTarget = false;
        // The card stacks its children, so the panel has to opt out of the layout to lie over the
        // whole card instead of taking a row.
        inner.gameObject().AddComponent<engine::ui::LayoutElement>().ignoreLayout = true;
        // Inset by 3 on each side, which leaves a gold rim 3 units wide around the highlighted
        // face.
        kit::Rect(inner.gameObject()).Stretch(3, 3, 3, 3);
        auto& badgeRow = kit::Row(card.transform(), "BadgeRow", 30, 8);
        auto& badge = UiFactory::CreatePanel(badgeRow.transform(), "Badge", kit::kGold, true);
        badge.raycastTarget = false;
        kit::SetWidth(badge.gameObject(), 132);
        auto& bt = UiFactory::CreateText(badge.transform(), "Text", "BEST DEAL", kit::kSmallSize, kit::kBackground,
                                         TextAnchor::MiddleCenter);
        bt.fontStyle = engine::ui::FontStyle::Bold;
        bt.raycastTarget = false;
        kit::Rect(bt.gameObject()).Stretch();
        // An empty filler takes the rest of the row, so the badge keeps its width of 132 at the
        // left.
        auto& fill = UiFactory::CreateObject(badgeRow.transform(), "Fill");
        kit::SetFlexibleWidth(fill);
    }
    // The component belongs on the card itself: FillList and AddFreeEntry read StoreItem from the
    // root of the copy and use it without a null check.
    auto& item = card.AddComponent<StoreItem>();
    auto& row = kit::Row(card.transform(), "Row", 72, 12);
    Coin(row.transform(), "Icon", 56, look == EntryLook::Free);
    auto& stack = Stack(row.transform(), "Texts");
    // For packs this is a placeholder that SetValues overwrites with, for example, "100 tokens".
    // The free entry keeps its text, because its SetValues overload changes nothing but the tap
    // action.
    const char* qty = look == EntryLook::Free ? "Free tokens" : "0 tokens";
    const char* sub = look == EntryLook::Free ? "Videos, offers" : best ? "Best value" : "Token pack";
    item.qtyTxt = Line(stack.transform(), "Quantity", qty, 26, look == EntryLook::Free ? kit::kAccentText : kit::kGold,
                       true, 36);
    Line(stack.transform(), "Note", sub, kit::kSmallSize, kit::kMutedText, false, 26);
    // Receives the button's label from kit::Button, so that StoreItem can write the price on the
    // button itself.
    engine::Ref<ShellText> caption;
    auto& buy = kit::Button(row.transform(), "BuyButton", look == EntryLook::Free ? "FREE" : "$0.00",
                            look == EntryLook::Free ? kit::ButtonStyle::Secondary : kit::ButtonStyle::Primary,
                            &caption);
    kit::SetWidth(buy.gameObject(), 124);
    kit::SetHeight(buy.gameObject(), 64);
    if (look == EntryLook::Free)
        if (auto* t = buy.gameObject().GetComponentInChildren<engine::ui::Text>(true)) t->fontSize = kit::kBodySize;
    item.buyBtn = buy;
    item.priceTxt = caption;
    return item;
}

void BuildStoreWindow(engine::GameObject& window, const PlatformCanvasLayout& layout) {
    auto page = kit::BuildPage(window, "Token store");
    auto& ui = window.AddComponent<StoreWindowUI>();
    ui.freeEntryFirst = layout.landscape;  // sideways the list's end is below the fold
    ui.backBtn = *page.back;
    auto& body = page.body->transform();

    // The balance: a card above the packs in portrait; in landscape, where height is short, at
    // the right of the title bar, so that the packs fill the window.
    engine::GameObject* balanceRow = nullptr;
    if (layout.landscape) {
        // The title bar's right end becomes the row: children keep their own widths, stand at the
        // right and fill the bar's height.
        auto& right = *page.titleBarRight;
        auto& g = right.AddComponent<engine::ui::HorizontalLayoutGroup>();
        g.spacing = 10;
        g.childAlignment = TextAnchor::MiddleRight;
        g.childControlWidth = true;
        g.childControlHeight = true;
        g.childForceExpandWidth = false;
        g.childForceExpandHeight = true;
        balanceRow = &right;
    } else {
        auto& balance = kit::Card(body, "Balance");
        kit::Label(balance.transform(), "Caption", "YOUR TOKEN BALANCE");
        balanceRow = &kit::Row(balance.transform(), "Row", 60, 14);
    }
    Coin(balanceRow->transform(), "Icon", layout.landscape ? 40 : 52);
    auto& amount = UiFactory::CreateText(balanceRow->transform(), "Amount", "0", layout.landscape ? 34 : 44,
                                         kit::kGold, TextAnchor::MiddleLeft);
    amount.fontStyle = engine::ui::FontStyle::Bold;
    auto& amountShell = amount.gameObject().AddComponent<ShellText>();
    // Copies the starting "0" into the ShellText, through which StoreWindowUI later writes the
    // balance.
    amountShell.text = amount.text();
    // The title bar needs a fixed width for the amount; in portrait the amount can take the rest
    // of its row.
    if (layout.landscape)
        kit::SetWidth(amount.gameObject(), 110);
    else
        kit::SetFlexibleWidth(amount.gameObject());
    ui.userTokensTxt = amountShell;
    auto& check = UiFactory::CreatePanel(balanceRow->transform(), "Confirmation", kit::kAccent, true);
    check.sprite = UiFactory::CircleSprite();
    kit::SetWidth(check.gameObject(), 28);
    // Starts hidden and takes no part in showing the balance.
    check.gameObject().SetActive(false);
    ui.confirmationIcon = check.gameObject();

    // In landscape `messageTxt` stays unset, so code that uses it must allow for an empty
    // reference.
    if (!layout.landscape)
        ui.messageTxt = kit::Paragraph(body, "Message", "Pick a token pack. Tokens are added to your account at once.");

    // The list: the packs, then the free-tokens entry.
    auto& list = UiFactory::CreateObject(body, "List");
    auto& g = list.AddComponent<engine::ui::VerticalLayoutGroup>();
    g.spacing = 14;
    g.childAlignment = TextAnchor::UpperCenter;
    g.childControlWidth = true;
    g.childControlHeight = true;
    g.childForceExpandWidth = true;
    // Entries keep their own height and gather at the top; a short list would otherwise be
    // stretched over the free space.
    g.childForceExpandHeight = false;
    auto& box = list.AddComponent<ListBox>();
    // The same object is both the list and the holder of its items, so entries are laid out by the
    // vertical group set up above.
    box.listItemsHolder = list;
    ui.listBox = box;

    // The entry templates, kept out of sight; the list holds copies.
    auto& templates = UiFactory::CreateObject(window.transform(), "Templates");
    // The parent is switched off instead of the entries, so the templates stay hidden while a copy
    // placed under the list needs no switching on.
    templates.SetActive(false);
    ui.storeItemPrefab = Entry(templates.transform(), "StoreItem", EntryLook::Pack);
    ui.storeItemBestDealPrefab = Entry(templates.transform(), "StoreItemBestDeal", EntryLook::BestDeal);
    ui.storeItemFree = Entry(templates.transform(), "StoreItemFree", EntryLook::Free);
}

void BuildSuccessScreen(engine::GameObject& window, const PlatformCanvasLayout& layout) {
    // Neither a back nor a close button: CONTINUE, added at the end, is the way out the page
    // itself offers.
    auto page = kit::BuildPage(window, "Purchase complete", {.back = false, .close = false});
    auto& screen = window.AddComponent<BuyCoinsSuccessScreen>();
    auto& body = page.body->transform();
    // In landscape the coin is smaller, so that everything fits without scrolling.
    const float coin = layout.landscape ? 88 : 150;
    // Spacers and the closing note are portrait extras; landscape drops them along with the larger
    // coin.
    if (!layout.landscape) kit::Spacer(body, 24);
    auto& coinRow = kit::Row(body, "CoinRow", coin);
    auto& left = UiFactory::CreateObject(coinRow.transform(), "Left");
    // The two empty fillers have equal flexible widths, so they share the spare room and centre
    // the coin between them.
    kit::SetFlexibleWidth(left);
    Coin(coinRow.transform(), "Coin", coin);
    auto& right = UiFactory::CreateObject(coinRow.transform(), "Right");
    kit::SetFlexibleWidth(right);
    auto& amount = kit::Title(body, "Amount", "+0");
    // Adjusts the drawn text directly, because the font size has to go beyond the kit title's own;
    // the height of 72 set below leaves room for the 56-unit font.
    if (auto* t = amount.gameObject().GetComponent<engine::ui::Text>()) {
        t->fontSize = 56;
        t->color = kit::kGold;
    }
    // The colour is set on the ShellText as well as on the drawn text, so that the two do not
    // disagree.
    amount.color = kit::kGold;
    kit::SetHeight(amount.gameObject(), 72);
    screen.amountText = amount;
    // Empty until ShowQuantity fills it, along with the "+0" above: a credit of 100 shows "+100"
    // and the full sentence here.
    screen.descriptionText = kit::Paragraph(body, "Description", "", TextAnchor::UpperCenter, kit::kHeadingSize,
                                            kit::kText);
    kit::SetHeight(screen.descriptionText->gameObject(), 80);
    if (!layout.landscape) {
        kit::Paragraph(body, "Note", "Use them to enter tournaments and play for prizes.");
        kit::Spacer(body, 12);
    }
    screen.continueBtn = kit::Button(body, "ContinueButton", "CONTINUE");
}

}  // namespace

// Stores the builders under their window names without building anything; a window is built when
// its builder is called. An entry already stored under the same name is replaced.
void RegisterStoreWindows(WindowBuilders& builders) {
    builders["StoreWindow"] = BuildStoreWindow;
    builders["BuyCoinsSuccessScreen"] = BuildSuccessScreen;
}

}  // namespace platform
