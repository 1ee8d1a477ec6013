/*
 * Runs callbacks posted to a persistent root object once per frame and draws a test purchase sheet
 * on that root's canvas. The root has to exist first, since the window is built as two of its
 * children: a backdrop that catches taps, and the sheet itself. Opening closes whatever window is
 * there, fits the sheet to the screen and hands the two actions to the buttons; closing finds the
 * children again by name. Those names are the only link between opening and closing, so they must
 * match in both.
 */
#include "sdk/purchases/PurchaseWindow.h"

#include "engine/ui/BackKey.h"

#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"

#include <algorithm>

namespace sdk::purchases {
namespace {

using engine::Color;
using engine::ui::TextAnchor;
using engine::ui::UiFactory;

// The store's own look: a light sheet, as a phone's store shows it, distinct from the app.
constexpr Color kSheet = Color::Hex(0xFFFFFF);
constexpr Color kInk = Color::Hex(0x202124);
constexpr Color kMuted = Color::Hex(0x5F6368);
constexpr Color kLine = Color::Hex(0xDADCE0);
constexpr Color kBuy = Color::Hex(0x01875F);
constexpr Color kIcon = Color::Hex(0xFFC542);
constexpr Color kBadge = Color::Hex(0xE8F0FE);
constexpr Color kBadgeText = Color::Hex(0x1A73E8);

engine::ui::RectTransform& Rect(engine::GameObject& go) {
    return *go.GetComponent<engine::ui::RectTransform>();
}

engine::ui::Text& TextAt(engine::GameObject& parent, const char* name, const std::string& text, float size,
                         Color color, TextAnchor anchor, bool bold, engine::Vector2 anchorPivot,
                         engine::Vector2 position, engine::Vector2 extent) {
    auto& t = UiFactory::CreateText(parent.transform(), name, text, size, color, anchor);
    if (bold) t.fontStyle = engine::ui::FontStyle::Bold;
    t.raycastTarget = false;
    Rect(t.gameObject()).Place(anchorPivot, position, extent);
    return t;
}

// y counts from the parent's top edge and is negative going down. The anchors span the full width
// and the size takes 48 off it, 24 at each side, which is the margin the sheet's other parts use.
engine::GameObject& Line(engine::GameObject& parent, float y) {
    auto& l = UiFactory::CreatePanel(parent.transform(), "Line", kLine, false);
    l.raycastTarget = false;
    auto& r = Rect(l.gameObject());
    r.SetAnchors({0, 1}, {1, 1});
    r.pivot = {0.5f, 1};
    r.anchoredPosition = {0, y};
    r.sizeDelta = {-48, 2};
    return l.gameObject();
}

// A tap only runs the action and leaves the window open, so an action that ends the purchase has
// to call ClosePurchaseWindow itself.
engine::ui::Button& ButtonAt(engine::GameObject& parent, const char* name, const char* caption, Color fill,
                             Color ink, engine::Vector2 anchorPivot, engine::Vector2 position,
                             engine::Vector2 extent, std::function<void()> action) {
    auto& b = UiFactory::CreateButton(parent.transform(), name, caption);
    auto& go = b.gameObject();
    Rect(go).Place(anchorPivot, position, extent);
    if (auto* img = go.GetComponent<engine::ui::Image>()) img->color = fill;
    if (auto* t = go.GetComponentInChildren<engine::ui::Text>(true)) {
        t->fontSize = 24;
        t->fontStyle = engine::ui::FontStyle::Bold;
        t->color = ink;
    }
    b.onClick.Add(std::move(action));
    return b;
}

}  // namespace

// Takes the whole queue before running it. A callback may post another one: that lands in the
// emptied queue_ and runs at the next Update, and the loop never walks a vector that push_back is
// growing.
void SandboxPump::Update() {
    auto due = std::move(queue_);
    queue_.clear();
    for (auto& fn : due) fn();
}

engine::GameObject& CreateSandboxRoot(const char* name) {
    auto& canvas = UiFactory::CreateCanvas(name, 1000);
    auto& go = canvas.gameObject();
    go.AddComponent<SandboxPump>();
    engine::DontDestroyOnLoad(go);
    return go;
}

void OpenPurchaseWindow(engine::GameObject& root, const Product& product, const std::string& packageName,
                        std::function<void()> onBuy, std::function<void()> onCancel) {
    ClosePurchaseWindow(root);
    // The sheet is at most 516 units wide and leaves 12 at each side of a narrow screen.
    float width = 516;
    if (auto* canvas = root.GetComponent<engine::ui::Canvas>()) {
        canvas->referenceResolution =
            engine::Screen::isLandscape() ? engine::Vector2{960, 540} : engine::Vector2{540, 960};
        // On a screen 1000 pixels wide at scale 2 the canvas is 500 units wide, so the sheet gets
        // 500 - 24 = 476 instead of 516. A screen that reports no size keeps 516.
        const int w = engine::Screen::width(), h = engine::Screen::height();
        if (w > 0 && h > 0) width = std::min(width, w / canvas->ScaleFor(w, h) - 24);
    }
    // The width between the 24-unit margins: 516 gives 468. Title and kind then get 468 - 100 -
    // 140 = 228, which leaves room for the icon on the left and the price on the right.
    const float inner = width - 48;

    // The backdrop takes every tap that misses the sheet: the app behind waits for the answer.
    auto& dim = UiFactory::CreatePanel(root.transform(), "Backdrop", Color(0, 0, 0, 0.6f), false);
    Rect(dim.gameObject()).Stretch();

    auto& sheetImg = UiFactory::CreatePanel(root.transform(), "Sheet", kSheet, true);
    auto& sheet = sheetImg.gameObject();
    Rect(sheet).Place({0.5f, 0}, {0, 12}, {width, 420});

    TextAt(sheet, "Store", "Sandbox Store", 22, kInk, TextAnchor::MiddleLeft, true, {0, 1}, {24, -18}, {300, 36});
    auto& badge = UiFactory::CreatePanel(sheet.transform(), "Badge", kBadge, true);
    badge.raycastTarget = false;
    Rect(badge.gameObject()).Place({1, 1}, {-24, -20}, {150, 32});
    auto& badgeText = UiFactory::CreateText(badge.transform(), "Text", "TEST MODE", 16, kBadgeText,
                                            TextAnchor::MiddleCenter);
    badgeText.fontStyle = engine::ui::FontStyle::Bold;
    badgeText.raycastTarget = false;
    Rect(badgeText.gameObject()).Stretch();
    Line(sheet, -68);

    auto& icon = UiFactory::CreatePanel(sheet.transform(), "Icon", kIcon, true);
    icon.raycastTarget = false;
    Rect(icon.gameObject()).Place({0, 1}, {24, -92}, {80, 80});
    auto& glyph = UiFactory::CreateText(icon.transform(), "Glyph", "Q", 40, Color::Hex(0x7A4B00),
                                        TextAnchor::MiddleCenter);
    glyph.fontStyle = engine::ui::FontStyle::Bold;
    glyph.raycastTarget = false;
    Rect(glyph.gameObject()).Stretch();
    TextAt(sheet, "Title", product.title.empty() ? product.storeSpecificId : product.title, 26, kInk,
           TextAnchor::MiddleLeft, true, {0, 1}, {124, -96}, {inner - 100 - 140, 40});
    TextAt(sheet, "Kind", "In-app purchase", 19, kMuted, TextAnchor::MiddleLeft, false, {0, 1}, {124, -136},
           {inner - 100 - 140, 32});
    TextAt(sheet, "Price", product.localizedPriceString, 28, kInk, TextAnchor::MiddleRight, true, {1, 1},
           {-24, -108}, {130, 44});
    Line(sheet, -196);

    TextAt(sheet, "Note",
           "A test purchase for " + packageName + ": nothing is charged. The app receives a signed receipt.",
           18, kMuted, TextAnchor::UpperLeft, false, {0, 1}, {24, -214}, {inner, 60});

    // Cancel and Buy take 42% and 52% of the inner width, so at 468 they are about 197 and 243
    // wide with 28 between them.
    auto& cancel = ButtonAt(sheet, "Cancel", "Cancel", Color::clear(), kBuy, {0, 0}, {24, 28}, {inner * 0.42f, 68},
                            std::move(onCancel));
    sheet.AddComponent<engine::ui::BackAction>().controls.emplace_back(cancel.gameObject());  // back cancels
    ButtonAt(sheet, "Buy", "Buy", kBuy, Color::white(), {1, 0}, {-24, 28}, {inner * 0.52f, 68}, std::move(onBuy));
}

void ClosePurchaseWindow(engine::GameObject& root) {
    for (const char* name : {"Backdrop", "Sheet"})
        if (auto* t = root.transform().Find(name)) {
            auto& go = t->gameObject();
            // Hidden and renamed before it is destroyed: should the object stay under the root a
            // little longer, it is neither seen nor found, and a window opened straight afterwards
            // is the only match for these names.
            go.SetActive(false);
            go.name += "-closed";
            engine::Destroy(go);
        }
}

}  // namespace sdk::purchases
