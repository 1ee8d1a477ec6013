/*
 * Offers one press of the back key to the enabled canvases, topmost first, searching each tree in
 * reverse drawing order until a handler returns true. A screen's own handler presses the first
 * usable button in its list and otherwise answers with `blocks`. An inactive object hides its
 * whole subtree from the search.
 */
#include "engine/ui/BackKey.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

bool BackAction::OnBack() {
    for (const Ref<GameObject>& c : controls) {
        GameObject* go = c.get();
        if (!go || !go->activeInHierarchy()) continue;
        if (auto* b = go->GetComponent<Button>(); b && b->IsInteractable()) {
            b->Press();
            return true;
        }
    }
    return blocks;
}

void BackAction::RemapReferences(const CloneMap& map) {
    for (auto& c : controls) c = map.Remap(c);
}

namespace {

// Drawn last first: the later children (and what is under them) before the earlier ones, a
// child before its parent.
bool Visit(GameObject& go) {
    if (!go.activeSelf()) return false;
    Transform& t = go.transform();
    for (int i = t.childCount() - 1; i >= 0; --i)
        if (Visit(t.GetChild(i).gameObject())) return true;
    for (Component* c : go.GetComponents<Component>())
        if (auto* h = dynamic_cast<IBackHandler*>(c); h && c->enabled() && h->OnBack()) return true;
    return false;
}

}  // namespace

bool DispatchBack() {
    // Visit looks only at activeSelf from the canvas down, so an inactive parent above the canvas
    // is ruled out here.
    for (Canvas* c : Canvas::SortedForRaycast())
        if (c->gameObject().activeInHierarchy() && Visit(c->gameObject())) return true;
    return false;
}

}  // namespace engine::ui
