#pragma once
// A scroll view: a content rect moved inside a viewport by dragging, the wheel or code.
// Normalized positions run 0..1 per axis (horizontal 0 = left edge shown, vertical 0 = bottom
// edge shown, 1 = top). Movement past the ends is refused (Clamped), pulled back like a spring
// (Elastic, with `elasticity` seconds of smoothing and rubber-band resistance while dragged),
// or allowed (Unrestricted). With inertia the content keeps moving after a drag and slows by
// decelerationRate per second. Drag begin / drag / end are also raised as events, and any other
// component on this object implementing the drag handler interfaces receives them too.
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

class Scrollbar;

class ScrollRect : public ComponentT<ScrollRect>,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // this object's rect when empty
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 20;
    Ref<Scrollbar> horizontalScrollbar;
    Ref<Scrollbar> verticalScrollbar;

    Event<Vector2> onValueChanged;  // the normalized position after a move
    Event<PointerEventData&> onBeginDrag;
    Event<PointerEventData&> onDrag;
    Event<PointerEventData&> onEndDrag;

    Vector2 velocity;  // canvas units per second

    float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
    float verticalNormalizedPosition() const { return NormalizedPosition(1); }
    Vector2 normalizedPosition() const { return {NormalizedPosition(0), NormalizedPosition(1)}; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }
    void SetNormalizedPosition(Vector2 v) { SetNormalizedPosition(v.x, 0), SetNormalizedPosition(v.y, 1); }
    void StopMovement() { velocity = {}; }
    // Moves the content the least that shows all of `target` (a rect inside the content), as far
    // as the content reaches; lays the canvas out first, so rows added this frame count.
    void ScrollIntoView(const RectTransform& target);
    bool dragging() const { return dragging_; }

    // How far the content is past its ends (canvas units; zero when inside).
    Vector2 OverscrollOffset() const { return CalculateOffset({}); }

    void RemapReferences(const CloneMap& map) override {
        map.RemapAll(content, viewport, horizontalScrollbar, verticalScrollbar);
    }

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

  protected:
    void OnEnable() override { BindScrollbars(); }
    void LateUpdate() override;
    void OnDisable() override;

  private:
    float NormalizedPosition(int axis) const;
    void SetNormalizedPosition(float value, int axis);
    Rect ViewBounds() const;
    Rect ContentBounds() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentPosition(Vector2 p);
    Vector2 PointerUnits(const PointerEventData& e) const;
    void BindScrollbars();
    void UpdateScrollbars();

    bool dragging_ = false;
    Vector2 pointerStart_, contentStart_, prevPosition_;
    bool hasPrev_ = false;
    bool updatingBars_ = false;
};

// Smoothly moves `current` towards `target` like a critically damped spring.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);

}  // namespace engine::ui
