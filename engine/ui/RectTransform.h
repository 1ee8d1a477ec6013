#pragma once
// The rectangle of a UI object, next to its Transform: anchors (fractions of the parent's rect,
// (0,0) bottom-left, (1,1) top-right), a pivot (fraction of its own rect), the pivot's offset
// from the anchors and the size beyond the anchors' span. Units are canvas units, y up.
// The canvas computes `rect` from these every layout pass; layout groups and size fitters
// write the fields of the rects they drive.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine::ui {

class Graphic;
class LayoutGroup;
class ContentSizeFitter;
class RectMask2D;
class CanvasGroup;
class Selectable;
class LayoutElement;
class ILayoutSource;

// The UI components of one object, looked up once and reused while the object's component list
// stays the same (checked by instance ids, so a replaced component is never mistaken for another).
struct UiParts {
    std::vector<uint64_t> ids;
    std::vector<Graphic*> graphics;
    std::vector<std::pair<Component*, ILayoutSource*>> sources;
    std::vector<CanvasGroup*> groups;
    LayoutGroup* group = nullptr;
    ContentSizeFitter* fitter = nullptr;
    RectMask2D* mask = nullptr;
    Selectable* selectable = nullptr;
    LayoutElement* element = nullptr;
};

class RectTransform : public ComponentT<RectTransform> {
  public:
    RectTransform() = default;
    RectTransform(const RectTransform& o)
        : ComponentT<RectTransform>(o),
          anchorMin(o.anchorMin),
          anchorMax(o.anchorMax),
          pivot(o.pivot),
          anchoredPosition(o.anchoredPosition),
          sizeDelta(o.sizeDelta) {}

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    // Edges relative to the anchors: offsetMin is the lower-left corner's, offsetMax the upper-right's.
    Vector2 offsetMin() const { return anchoredPosition - Vector2::Scale(sizeDelta, pivot); }
    Vector2 offsetMax() const { return anchoredPosition + Vector2::Scale(sizeDelta, Vector2::one() - pivot); }
    void SetOffsets(Vector2 min, Vector2 max);
    void SetAnchors(Vector2 min, Vector2 max) { anchorMin = min, anchorMax = max; }
    // Fills the parent, inset by the given margins.
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    // Anchored at one point of the parent (anchors and pivot both there), with a size.
    void Place(Vector2 anchorAndPivot, Vector2 position, Vector2 size);

    // Canvas units from the last layout: the laid-out rect, and where it shows after the scales
    // of the transforms above (used for drawing and hit tests).
    Rect rect() const { return rect_; }
    Rect worldRect() const { return world_; }
    Vector2 size() const { return rect_.size(); }

    // The object's UI components (drawing and layout use this instead of searching each time).
    const UiParts& parts();

    // Layout pass internals.
    Rect Compute(const Rect& parent) const;
    void SetComputed(Rect r, Rect world) { rect_ = r, world_ = world, laidOutPosition_ = anchoredPosition; }
    // rect() moved by the change of anchoredPosition since the last layout.
    Rect currentRect() const {
        const Vector2 d = anchoredPosition - laidOutPosition_;
        return {rect_.x + d.x, rect_.y + d.y, rect_.width, rect_.height};
    }

  private:
    Rect rect_{}, world_{};
    Vector2 laidOutPosition_;
    UiParts parts_;
};

}  // namespace engine::ui
