/*
 * Keeps a value and a handle length, both 0 to 1, and shows them through the handle's anchors.
 * Drags become values through ValueAt and SetValue, which moves the bound scroll view; the view
 * reports back through SetValueWithoutNotify, which breaks the loop.
 */
#include "engine/ui/Scrollbar.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"

namespace engine::ui {

void Scrollbar::BindScrollView(ScrollRect* view, int axis) {
    boundView_ = view;
    boundAxis_ = axis;
}

void Scrollbar::SetValue(float v) {
    v = Mathf::Clamp01(v);
    const bool changed = v != value_;
    // Stored before the view is told, because the view may write value_ back during that call; the
    // event then reports the settled value.
    value_ = v;
    UpdateHandle();
    if (!changed) return;
    if (ScrollRect* s = boundView_.get()) {
        if (boundAxis_ == 0)
            s->SetHorizontalNormalizedPosition(value_);
        else
            s->SetVerticalNormalizedPosition(value_);
    }
    onValueChanged.Raise(value_);
}

void Scrollbar::SetValueWithoutNotify(float v) {
    value_ = Mathf::Clamp01(v);
    UpdateHandle();
}

void Scrollbar::SetSize(float s) {
    size_ = Mathf::Clamp01(s);
    UpdateHandle();
}

void Scrollbar::LateUpdate() {
    UpdateHandle();
    Selectable::LateUpdate();
}

void Scrollbar::UpdateHandle() {
    RectTransform* h = handleRect.get();
    if (!h) return;
    const float f = reversed() ? 1 - value_ : value_;
    // Value 0.5 with size 0.2 starts at 0.4 and ends at 0.6.
    const float start = f * (1 - size_);
    if (axis() == 0) {
        h->anchorMin = {start, 0};
        h->anchorMax = {start + size_, 1};
    } else {
        h->anchorMin = {0, start};
        h->anchorMax = {1, start + size_};
    }
    h->anchoredPosition = {};
    h->sizeDelta = {};
}

float Scrollbar::ValueAt(Vector2 p) const {
    const auto* rt = GetComponent<RectTransform>();
    if (!rt) return value_;
    const Rect r = rt->rect();
    const int a = axis();
    const float len = (a == 0 ? r.width : r.height) * (1 - size_);
    if (len <= 0) return value_;
    // A 200 bar with size 0.2 has 160 of travel; grabbed 10 in, a pointer at 90 gives 0.5.
    const float f = ((a == 0 ? p.x - r.x : p.y - r.y) - grabOffset_) / len;
    return Mathf::Clamp01(reversed() ? 1 - f : f);
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    const Canvas* canvas = CanvasOf(gameObject());
    RectTransform* h = handleRect.get();
    if (!canvas || !h || !IsInteractable()) return;
    const Vector2 p = canvas->PixelToCanvas(e.pressPosition);
    const Rect hr = h->rect();
    const int a = axis();
    const float along = a == 0 ? p.x - hr.x : p.y - hr.y;
    const float len = a == 0 ? hr.width : hr.height;
    // A press outside the handle centres it on the pointer.
    grabOffset_ = along >= 0 && along <= len ? along : len / 2;
}

void Scrollbar::OnDrag(PointerEventData& e) {
    const Canvas* canvas = CanvasOf(gameObject());
    if (!canvas || !IsInteractable()) return;
    SetValue(ValueAt(canvas->PixelToCanvas(e.position)));
}

}  // namespace engine::ui
