#pragma once
// A scroll bar: a handle inside the bar's rect whose length is `size` (0..1 of the bar) and whose
// place is `value` (0..1; for BottomToTop, 1 is the top). Dragging the handle or setting the
// value raises onValueChanged; a ScrollRect that has it as a scroll bar follows it.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {

class ScrollRect;

class Scrollbar : public ComponentT<Scrollbar, Selectable>, public IBeginDragHandler, public IDragHandler {
  public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> handleRect;
    Direction direction = Direction::BottomToTop;
    Event<float> onValueChanged;

    Scrollbar() = default;
    // A copy keeps the values and listeners, not the scroll view the original drives.
    Scrollbar(const Scrollbar& o)
        : ComponentT<Scrollbar, Selectable>(o),
          handleRect(o.handleRect),
          direction(o.direction),
          onValueChanged(o.onValueChanged),
          value_(o.value_),
          size_(o.size_) {}
    void RemapReferences(const CloneMap& map) override {
        Selectable::RemapReferences(map);
        handleRect = map.Remap(handleRect);
    }
    // The scroll view this bar moves (set by the scroll view that has it as a scroll bar).
    void BindScrollView(ScrollRect* view, int axis);

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float size() const { return size_; }
    void SetSize(float s);

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;

  protected:
    void LateUpdate() override;

  private:
    int axis() const {
        return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    }
    bool reversed() const {
        return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    }
    void UpdateHandle();
    float ValueAt(Vector2 canvasPoint) const;
    float value_ = 0, size_ = 0.2f;
    Ref<ScrollRect> boundView_;
    int boundAxis_ = 1;
    float grabOffset_ = 0;
};

}  // namespace engine::ui
