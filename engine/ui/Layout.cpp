/*
 * Measures and places the children of rows and columns. Measuring runs upward: a group asks
 * GetObjectLayoutSizes about its children, and that function asks the components on the child, so
 * nested groups recurse. Placing runs downward: Arrange turns those sizes into anchors, sizes and
 * positions of the direct children only. Both directions pick children through the same filter, so
 * a group measures the objects it later places. Heights may depend on widths, so a width is
 * settled before the matching height is asked for.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {
namespace {

// Whoever passes here has a RectTransform, which is why the group code below dereferences that
// component without a null check. A disabled LayoutElement cannot exclude its object.
bool TakesPart(GameObject& go) {
    if (!go.activeSelf()) return false;
    auto* rt = go.GetComponent<RectTransform>();
    if (!rt) return false;
    const LayoutElement* le = rt->parts().element;
    return !(le && le->enabled() && le->ignoreLayout);
}

std::vector<GameObject*> LayoutChildren(GameObject& go) {
    std::vector<GameObject*> out;
    Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (GameObject& c = t.GetChild(i).gameObject(); TakesPart(c)) out.push_back(&c);
    return out;
}

// The size an object has by its own anchors and sizeDelta inside a parent of the given size.
float OwnSize(const RectTransform& rt, int axis, const Rect& parent) {
    // The anchors claim a share of the parent and sizeDelta is added to it: anchors 0 to 1 in a
    // parent 200 wide with sizeDelta -20 give 180. With coinciding anchors the size is sizeDelta
    // alone.
    return axis == 0 ? (rt.anchorMax.x - rt.anchorMin.x) * parent.width + rt.sizeDelta.x
                     : (rt.anchorMax.y - rt.anchorMin.y) * parent.height + rt.sizeDelta.y;
}

Rect ParentRect(GameObject& go) {
    const Transform* p = go.transform().parent();
    const RectTransform* prt = p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
    return prt ? prt->rect() : Rect{};
}

}  // namespace

// Several sources on one object are merged by taking the largest value of each size, not the sum.
// An object whose sources are all disabled counts as having none.
LayoutSizes GetObjectLayoutSizes(GameObject& go, int axis, float otherSize) {
    LayoutSizes s;
    bool any = false;
    auto* rt = go.GetComponent<RectTransform>();
    if (!rt) return s;
    const UiParts& parts = rt->parts();
    for (const auto& [comp, src] : parts.sources) {
        if (!comp->enabled()) continue;
        {
            const LayoutSizes o = src->GetLayoutSizes(axis, otherSize);
            s.min = std::max(s.min, o.min);
            s.preferred = std::max(s.preferred, o.preferred);
            s.flexible = std::max(s.flexible, o.flexible);
            any = true;
        }
    }
    if (!any) s.preferred = OwnSize(*rt, axis, ParentRect(go));
    // Overrides replace the merged value even when they are smaller; zero is a valid override.
    if (LayoutElement* le = parts.element; le && le->enabled()) {
        if (le->minWidth >= 0 && axis == 0) s.min = le->minWidth;
        if (le->minHeight >= 0 && axis == 1) s.min = le->minHeight;
        if (le->preferredWidth >= 0 && axis == 0) s.preferred = le->preferredWidth;
        if (le->preferredHeight >= 0 && axis == 1) s.preferred = le->preferredHeight;
        if (le->flexibleWidth >= 0 && axis == 0) s.flexible = le->flexibleWidth;
        if (le->flexibleHeight >= 0 && axis == 1) s.flexible = le->flexibleHeight;
    }
    // Keeps preferred >= min, which Arrange's shrinking step relies on: a minimum of 50 with a
    // preferred size of 30 yields 50 for both.
    s.preferred = std::max(s.preferred, s.min);
    return s;
}

// Sizes add up along the main axis and the largest child decides across it. Three children
// preferring 20 each, with spacing 5 and padding 4 on both ends, report 60 + 10 + 8 = 78. A group
// without children reports its padding.
LayoutSizes LayoutGroup::GetLayoutSizes(int axis, float otherSize) {
    const auto kids = LayoutChildren(gameObject());
    const bool main = axis == mainAxis();
    const float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    // A child's width when its height is asked for: what Arrange will give it.
    const float innerOther = otherSize >= 0 ? otherSize - (axis == 1 ? padding.left + padding.right : 0) : -1;
    const auto* self = GetComponent<RectTransform>();
    const Rect selfRect = self ? self->rect() : Rect{};
    LayoutSizes s;
    for (size_t i = 0; i < kids.size(); ++i) {
        GameObject& k = *kids[i];
        float other = -1;
        if (axis == 1) {
            auto* rt = k.GetComponent<RectTransform>();
            other = OwnSize(*rt, 0, selfRect);
            if (childControlWidth) {
                const LayoutSizes cw = GetObjectLayoutSizes(k, 0, -1);
                other = cw.preferred;
                // In a column of known width, a stretching child gets the full inner width, others
                // at most that, and the child's minimum wins over both.
                if (mainAxis() == 1 && innerOther >= 0)
                    other = std::max(cw.min, (childForceExpandWidth || cw.flexible > 0)
                                                 ? innerOther
                                                 : std::min(cw.preferred, innerOther));
            }
        }
        LayoutSizes c;
        if (control) {
            c = GetObjectLayoutSizes(k, axis, other);
        } else {
            // Equal minimum and preferred sizes mean that an uncontrolled child is never reported
            // as shrinkable.
            c.min = c.preferred = OwnSize(*k.GetComponent<RectTransform>(), axis, selfRect);
        }
        if (main) {
            s.min += c.min;
            s.preferred += c.preferred;
            if (i > 0) s.min += spacing, s.preferred += spacing;
        } else {
            s.min = std::max(s.min, c.min);
            s.preferred = std::max(s.preferred, c.preferred);
        }
        s.flexible = std::max(s.flexible, c.flexible);
    }
    s.min += pad;
    s.preferred += pad;
    return s;
}

void LayoutGroup::Arrange(const Rect& rect) {
    const auto kids = LayoutChildren(gameObject());
    // Also protects the spacing sum below, where size() - 1 would wrap around for zero slots.
    if (kids.empty()) return;
    const int m = mainAxis(), x = 1 - m;
    const Rect inner{rect.x + padding.left, rect.y + padding.bottom,
                     rect.width - padding.left - padding.right, rect.height - padding.top - padding.bottom};
    const float availMain = m == 0 ? inner.width : inner.height;
    const float availCross = x == 0 ? inner.width : inner.height;
    const bool controlMain = m == 0 ? childControlWidth : childControlHeight;
    const bool controlCross = x == 0 ? childControlWidth : childControlHeight;
    const bool expandMain = m == 0 ? childForceExpandWidth : childForceExpandHeight;
    const bool expandCross = x == 0 ? childForceExpandWidth : childForceExpandHeight;
    // The alignment value is read as row * 3 + column: 5 gives column 2 and row 1, so fractions 1
    // across and 0.5 down.
    const int col = static_cast<int>(childAlignment) % 3, row = static_cast<int>(childAlignment) / 3;
    // Alignment fractions from the start of each axis: x from the left, y from the top.
    const float alignMain = (m == 0 ? col : row) * 0.5f, alignCross = (x == 0 ? col : row) * 0.5f;

    struct Slot {
        RectTransform* rt = nullptr;
        float cross = 0, main = 0;
        LayoutSizes ms;
    };
    std::vector<Slot> slots;
    slots.reserve(kids.size());
    // Cross sizes first: in a vertical group the widths decide wrapped texts' heights.
    for (GameObject* k : kids) {
        Slot s;
        s.rt = k->GetComponent<RectTransform>();
        // Read before the last loop rewrites the anchors, and against the full rect, padding
        // included.
        const Rect cur{0, 0, OwnSize(*s.rt, 0, rect), OwnSize(*s.rt, 1, rect)};
        if (controlCross) {
            const LayoutSizes cs = GetObjectLayoutSizes(*k, x, -1);
            s.cross = (expandCross || cs.flexible > 0) ? availCross : std::min(cs.preferred, availCross);
            s.cross = std::max(s.cross, cs.min);
        } else {
            s.cross = x == 0 ? cur.width : cur.height;
        }
        if (controlMain) {
            s.ms = GetObjectLayoutSizes(*k, m, m == 1 ? s.cross : -1);
            // Forced expansion gives each child a weight of at least 1, so larger flexible values
            // still take a larger share.
            if (expandMain) s.ms.flexible = std::max(s.ms.flexible, 1.0f);
        } else {
            s.ms.min = s.ms.preferred = m == 0 ? cur.width : cur.height;
        }
        slots.push_back(s);
    }
    float sumMin = 0, sumPref = 0, sumFlex = 0;
    for (const auto& s : slots) sumMin += s.ms.min, sumPref += s.ms.preferred, sumFlex += s.ms.flexible;
    const float spaceTotal = spacing * static_cast<float>(slots.size() - 1);
    const float room = availMain - spaceTotal;
    for (auto& s : slots) {
        if (!controlMain) {
            s.main = s.ms.preferred;
        } else if (room >= sumPref) {
            // Spare room is split by flexible weight: preferred 60 and 80 in a room of 200 with
            // weights 1 and 3 become 75 and 125. Without weights it stays free for the alignment.
            s.main = s.ms.preferred + (sumFlex > 0 ? (room - sumPref) * s.ms.flexible / sumFlex : 0);
        } else if (sumPref > sumMin && room > sumMin) {
            // Each child gives up the same fraction of its range above the minimum: minimums 20
            // and 40, preferred 60 and 80, room 100 give 40 and 60.
            s.main = s.ms.min + (s.ms.preferred - s.ms.min) * (room - sumMin) / (sumPref - sumMin);
        } else {
            // Children keep their minimum even when the sum exceeds the room, so they run past the
            // end.
            s.main = s.ms.min;
        }
    }
    float used = spaceTotal;
    for (const auto& s : slots) used += s.main;
    // Clamped so that overflowing content starts at the inner edge whatever the alignment. The
    // cross position has no such clamp: a centred child 140 wide in 100 starts at -20.
    float pos = std::max(0.0f, availMain - used) * alignMain;
    for (auto& s : slots) {
        const float crossPos = (availCross - s.cross) * alignCross;
        // Offsets from the inner rect's top-left corner (x right, y down).
        const float left = m == 0 ? pos : crossPos, down = m == 0 ? crossPos : pos;
        const float w = m == 0 ? s.main : s.cross, h = m == 0 ? s.cross : s.main;
        RectTransform& rt = *s.rt;
        // Both anchors go to the parent's top-left corner, so sizeDelta becomes the size itself
        // and an uncontrolled axis keeps its size on the next pass.
        rt.anchorMin = rt.anchorMax = {0, 1};
        rt.sizeDelta = {w, h};
        const float px = inner.x - rect.x + left,
                    py = (rect.y + rect.height) - (inner.y + inner.height) + down;
        // The position is that of the pivot, with y pointing up: px 10, width 40 and pivot 0.5
        // give x 30; py 10, height 20 and pivot 0.5 give y -20.
        rt.anchoredPosition = {px + w * rt.pivot.x, -py - h * (1 - rt.pivot.y)};
        pos += s.main + spacing;
    }
}

}  // namespace engine::ui
