/*
 * Culls coloured rects and adds them as quads to the canvas draw list, and tells whether a subtree
 * may be interacted with. Solid and canvas-unit quads both end in AddPixelQuad, so culling is done
 * once.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Font.h"

namespace engine::ui {

void UiDrawContext::AddQuad(const std::shared_ptr<render::Texture>& tex, const Rect& units, Vector2 uv0,
                            Vector2 uv1, Color c) const {
    AddPixelQuad(tex, ToPixels(units), uv0, uv1, c);
}

void UiDrawContext::AddPixelQuad(const std::shared_ptr<render::Texture>& tex, const Rect& px, Vector2 uv0,
                                 Vector2 uv1, Color c) const {
    if (c.a <= 0.0f || px.width <= 0 || px.height <= 0) return;
    // Rects that only touch the clip edge are dropped as well; partly covered ones are passed on
    // whole, together with the clip rect.
    if (clip.width > 0 &&
        (px.xMax() <= clip.x || px.x >= clip.xMax() || px.yMax() <= clip.y || px.y >= clip.yMax()))
        return;
    list->AddQuad(tex, clip, {px.x, px.y}, {px.xMax(), px.yMax()}, uv0, uv1, c);
}

void UiDrawContext::AddSolid(const Rect& units, Color c) const {
    FontLibrary& lib = FontLibrary::Instance();
    const Vector2 uv = lib.whiteUV();
    AddQuad(lib.whiteTexture(), units, uv, uv, c);
}

bool GroupsAllowInteraction(const GameObject& go) {
    // Disabled groups are ignored, and the walk starts at the object itself.
    for (const Transform* t = &go.transform(); t; t = t->parent())
        for (auto* g : t->gameObject().GetComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

}  // namespace engine::ui
