#pragma once
// Drawable UI components and what shapes drawing and hit tests of a subtree.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Overlay2D.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Canvas;

// What a graphic draws into: the canvas's draw list, with the conversion from canvas units
// (y up) to pixels (y down), the clip rect of the enclosing masks and the group alpha.
struct UiDrawContext {
    render::DrawList2D* list = nullptr;
    float scale = 1;         // pixels per canvas unit
    float screenHeight = 0;  // pixels
    Rect clip{};             // pixels, y down; width <= 0: none
    float alpha = 1;

    Vector2 ToPixels(Vector2 units) const { return {units.x * scale, screenHeight - units.y * scale}; }
    // Canvas-unit rect to pixel rect (y down).
    Rect ToPixels(const Rect& r) const {
        return {r.x * scale, screenHeight - (r.y + r.height) * scale, r.width * scale, r.height * scale};
    }
    // A quad given in canvas units, with uvs for its top-left and bottom-right corners.
    void AddQuad(const std::shared_ptr<render::Texture>& tex, const Rect& units, Vector2 uvTopLeft,
                 Vector2 uvBottomRight, Color c) const;
    // A quad given in pixels (y down); skipped when it lies outside the clip rect.
    void AddPixelQuad(const std::shared_ptr<render::Texture>& tex, const Rect& px, Vector2 uvTopLeft,
                      Vector2 uvBottomRight, Color c) const;
    // A plain-colour rect in canvas units.
    void AddSolid(const Rect& units, Color c) const;
};

class Graphic : public Component {
  public:
    Color color = Color::white();
    bool raycastTarget = true;
    // Multiplied into the colour by selectables (hover, pressed, disabled looks).
    Color tint = Color::white();

    Color drawColor(const UiDrawContext& ctx) const {
        Color c = color * tint;
        c.a *= ctx.alpha;
        return c;
    }
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    virtual void Populate(UiDrawContext& ctx, const RectTransform& rt) = 0;
    // Whether a point (canvas units) hits this graphic; the rect by default.
    virtual bool Hit(Vector2 point, const RectTransform& rt) const { return rt.worldRect().Contains(point); }
};

// Fades, and blocks or passes raycasts and interaction for, a subtree.
class CanvasGroup : public ComponentT<CanvasGroup> {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

// Clips the subtree (drawing and hit tests) to this object's rect.
class RectMask2D : public ComponentT<RectMask2D> {};

// True when every CanvasGroup above (and on) the object allows interaction.
bool GroupsAllowInteraction(const GameObject& go);

}  // namespace engine::ui
