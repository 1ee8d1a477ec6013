/*
 * Sorts the components of a UI object by the roles that layout and drawing code ask for, and keeps
 * the result in the rect until the component list changes.
 */
#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

const UiParts& RectTransform::parts() {
    const auto& comps = gameObject().components();
    bool same = comps.size() == parts_.ids.size();
    // Instance IDs are compared in component order, so adding, removing or reordering a component
    // forces a rebuild. A match skips all the casts below.
    for (size_t i = 0; same && i < comps.size(); ++i) same = comps[i]->GetInstanceID() == parts_.ids[i];
    if (same) return parts_;
    parts_ = UiParts{};
    for (const auto& c : comps) {
        Component* p = c.get();
        parts_.ids.push_back(p->GetInstanceID());
        if (auto* g = dynamic_cast<Graphic*>(p)) parts_.graphics.push_back(g);
        if (auto* s = dynamic_cast<ILayoutSource*>(p)) parts_.sources.emplace_back(p, s);
        if (auto* g = dynamic_cast<CanvasGroup*>(p)) parts_.groups.push_back(g);
        // The single slots keep the first match in component order, while one component may fill
        // several slots because each cast is tested separately.
        if (auto* g = dynamic_cast<LayoutGroup*>(p); g && !parts_.group) parts_.group = g;
        if (auto* f = dynamic_cast<ContentSizeFitter*>(p); f && !parts_.fitter) parts_.fitter = f;
        if (auto* m = dynamic_cast<RectMask2D*>(p); m && !parts_.mask) parts_.mask = m;
        if (auto* s = dynamic_cast<Selectable*>(p); s && !parts_.selectable) parts_.selectable = s;
        if (auto* e = dynamic_cast<LayoutElement*>(p); e && !parts_.element) parts_.element = e;
    }
    return parts_;
}

}  // namespace engine::ui
