/*
 * Fits windows to their shape by checking sizes in LateUpdate and adjusting the objects inside.
 * CompactWhenShort and TwoColumnsWhenWide remember their current mode and touch their objects only
 * when it flips, while SpreadWhenTall and ArtPageLayout work out their result afresh at each pass.
 * For two columns, TwoColumns comes first and builds the hidden halves, then ColumnGroup registers
 * each group in the single column, and the component moves them once the window turns out wide.
 */
#include "platform/ui/shell/KitLayouts.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace platform::kit {

using engine::Vector2;
using engine::ui::TextAnchor;
using engine::ui::UiFactory;

engine::GameObject& Section(engine::Transform& parent, const std::string& name) {
    auto& go = UiFactory::CreateObject(parent, name);
    auto& g = go.AddComponent<engine::ui::VerticalLayoutGroup>();
    g.spacing = kSpacing;
    g.childAlignment = TextAnchor::UpperCenter;
    g.childControlWidth = true;
    g.childControlHeight = true;
    g.childForceExpandWidth = true;
    g.childForceExpandHeight = false;
    return go;
}

// ---- compact when short ----

void CompactWhenShort::RemapReferences(const engine::CloneMap& map) {
    for (auto& e : extras) e = map.Remap(e);
    for (auto& b : buttons) b = map.Remap(b);
}

void CompactWhenShort::LateUpdate() {
    auto* rt = GetComponent<engine::ui::RectTransform>();
    if (!rt) return;
    const bool compact = rt->rect().height < kShortHeight;
    // applied_ lets the first pass through even when the window is tall and compact_ already reads
    // false. Between flips the extras are left alone, but a flip to tall shows them all.
    if (applied_ && compact == compact_) return;
    applied_ = true;
    compact_ = compact;
    for (auto& e : extras)
        if (auto* go = e.get()) go->SetActive(!compact);
    for (auto& b : buttons)
        if (auto* go = b.get()) SetHeight(*go, compact ? 64 : kButtonHeight);
}

// ---- two columns when wide ----

void TwoColumnsWhenWide::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(tallBody, tallContent, wideBody, wideLeft, wideRight);
    for (auto& g : groups) g.object = map.Remap(g.object);
}

void TwoColumnsWhenWide::LateUpdate() {
    auto* rt = GetComponent<engine::ui::RectTransform>();
    // A height of 0 with some width would pass the test below as wide and move the groups too
    // early.
    if (!rt || rt->rect().height <= 0) return;
    // 1280 x 600 is wide; 1280 x 800 is not, being 700 or more high, nor is a square window.
    const bool wide = rt->rect().width > rt->rect().height && rt->rect().height < kMaxWideHeight;
    if (wide == wide_) return;
    wide_ = wide;
    // The body the groups go to shows first, so that they stay active through the move (a form's
    // OnEnable would start it afresh).
    if (auto* b = (wide ? wideBody : tallBody).get()) b->SetActive(true);
    for (auto& g : groups) {
        auto* go = g.object.get();
        auto* parent = wide ? (g.right ? wideRight.get() : wideLeft.get()) : tallContent.get();
        if (go && parent) go->transform().SetParent(&parent->transform(), false);
        // A wide window is short: its groups pack as tight as the halves do.
        if (!go) continue;
        std::vector<engine::ui::VerticalLayoutGroup*> stacks;
        go->GetComponentsInChildren<engine::ui::VerticalLayoutGroup>(stacks, true);
        for (auto* v : stacks) {
            // emplace keeps an entry that is already there, so the spacing noted at the first move
            // survives later flips. That first move always goes to wide, as wide_ starts false, so
            // the value noted is the tall one.
            auto [it, added] = tallSpacing_.emplace(v->GetInstanceID(), v->spacing);
            v->spacing = wide ? std::min(it->second, kWideSpacing) : it->second;
        }
    }
    // Hidden only after the loop: earlier, it would deactivate the groups still inside it.
    if (auto* b = (wide ? tallBody : wideBody).get()) b->SetActive(false);
}

TwoColumnsWhenWide& TwoColumns(engine::GameObject& window, const Page& page) {
    auto& c = window.AddComponent<TwoColumnsWhenWide>();
    // The window must already have a child named "Body", and page.body must be set; both are
    // dereferenced here.
    c.tallBody = window.transform().Find("Body")->gameObject();
    c.tallContent = *page.body;
    auto& wide = UiFactory::CreateObject(window.transform(), "WideBody");
    Rect(wide).Stretch(0, 0, 0, kTitleBarHeight);
    auto& row = wide.AddComponent<engine::ui::HorizontalLayoutGroup>();
    row.childControlWidth = row.childControlHeight = true;
    row.childForceExpandWidth = row.childForceExpandHeight = true;
    c.wideBody = wide;
    // Two halves of equal width, whatever their contents would like.
    auto& left = Column(wide.transform(), "Left");
    auto& right = Column(wide.transform(), "Right");
    SetFlexibleWidth(left);
    SetFlexibleWidth(right);
    // A wide window is short: the halves pack tighter than the tall page.
    for (auto* half : {&left, &right})
        if (auto* g = half->GetComponent<engine::ui::VerticalLayoutGroup>()) {
            g->padding.top = g->padding.bottom = 12;
            g->spacing = 10;
        }
    c.wideLeft = left;
    c.wideRight = right;
    // Matches wide_ starting false: a tall window returns early from LateUpdate, so nothing there
    // would hide this body.
    wide.SetActive(false);
    return c;
}

engine::Transform& ColumnGroup(TwoColumnsWhenWide& columns, const Page& page, const std::string& name, bool right) {
    // Starts in the single column, so add groups before the window goes wide; one added later
    // stays in the hidden body until the shape changes.
    auto& go = Section(page.body->transform(), name);
    columns.groups.push_back({go, right});
    return go.transform();
}

// ---- spread when tall ----

void SpreadWhenTall::LateUpdate() {
    auto* group = GetComponent<engine::ui::VerticalLayoutGroup>();
    auto* rt = GetComponent<engine::ui::RectTransform>();
    const engine::Transform* parent = transform().parent();
    auto* view = parent ? parent->gameObject().GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!group || !rt || !view || view->rect().height <= 0) return;
    // A negative base_ means not yet read; it must be taken before the spacing is first widened.
    if (base_ < 0) base_ = group->spacing;
    int shown = 0;
    for (int i = 0; i < transform().childCount(); ++i) shown += transform().GetChild(i).gameObject().activeSelf();
    if (shown < 2) return;
    const float gaps = static_cast<float>(shown - 1);
    // Takes out the widening already applied, so the result does not feed on itself. With base 16,
    // spacing 26, five children shown and a height of 640, natural is 640 - 10 * 4 = 600; a view
    // of 700 then gives 100 / 4 = 25 extra per gap, if maxExtra allows.
    const float natural = rt->rect().height - (group->spacing - base_) * gaps;
    const float extra = std::clamp((view->rect().height - natural) / gaps, 0.0f, maxExtra);
    // Differences of half a unit or less are ignored, so rounding does not keep changing the
    // layout.
    if (std::fabs(base_ + extra - group->spacing) > 0.5f) group->spacing = base_ + extra;
}

void SpreadWhenTallPage(const Page& page) {
    if (page.body && page.body->GetComponent<engine::ui::VerticalLayoutGroup>())
        page.body->AddComponent<SpreadWhenTall>();
}

// ---- a page of an illustration and its text ----

void ArtPageLayout::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(art, artScene, body, actions);
}

void ArtPageLayout::Apply() {
    auto* canvas = engine::ui::CanvasOf(gameObject());
    auto* a = art.get();
    auto* b = body.get();
    auto* c = actions.get();
    if (!canvas || !a || !b || !c) return;
    const Vector2 size = canvas->size();
    if (size.x <= 0 || size.y <= 0) return;
    const bool wide = size.x > size.y;
    auto& ar = Rect(*a);
    auto& br = Rect(*b);
    auto& cr = Rect(*c);
    const float top = kTitleBarHeight;
    const float split = 0.45f;
    Vector2 artArea;
    if (wide) {
        ar.SetAnchors({0, 0}, {split, 1});
        ar.SetOffsets({kMargin, kMargin}, {0, -top - kMargin});
        cr.SetAnchors({split, 0}, {1, 0});
        cr.SetOffsets({0, 20}, {0, 20 + actionsHeight});
        br.SetAnchors({split, 0}, {1, 1});
        br.SetOffsets({0, 20 + actionsHeight}, {0, -top});
        artArea = {size.x * split - kMargin, size.y - top - 2 * kMargin};
    } else {
        // The text column keeps the height its content asks for at the window's width; the
        // illustration takes two thirds of the rest, within bounds.
        const float free = size.y - top - actionsHeight - 24;
        // The 12 is the gap above the illustration. When the text's needs decide the height, the
        // column gets exactly its preferred height.
        const float bodyNeeds = engine::ui::GetObjectLayoutSizes(*b, 1, size.x).preferred + 12;
        // With free 600 and bodyNeeds 350, the smaller of 396 and 250 gives 250. With free 400 it
        // would be 50, so the floor of 120 wins and the text gets less than it asks for.
        const float artHeight = std::clamp(std::min(free * 0.66f, free - bodyNeeds), 120.0f, 440.0f);
        ar.SetAnchors({0, 1}, {1, 1});
        ar.SetOffsets({kMargin, -top - 12 - artHeight}, {-kMargin, -top - 12});
        cr.SetAnchors({0, 0}, {1, 0});
        cr.SetOffsets({0, 24}, {0, 24 + actionsHeight});
        br.SetAnchors({0, 0}, {1, 1});
        br.SetOffsets({0, 24 + actionsHeight}, {0, -top - 12 - artHeight});
        artArea = {size.x - 2 * kMargin, artHeight};
    }
    if (auto* s = artScene.get()) {
        // The smaller ratio keeps the proportions and fits both ways: 440 x 300 art in a 520 x 250
        // area scales by 250 / 300, about 0.83. Below the 0.3 floor the art can exceed its area.
        const float scale = std::clamp(std::min(artArea.x / artSize.x, artArea.y / artSize.y), 0.3f, 1.15f);
        s->transform().SetLocalScale({scale, scale, 1});
    }
}

}  // namespace platform::kit
