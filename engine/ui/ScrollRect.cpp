/*
 * Scrolls a content rect behind a view by changing the content's anchoredPosition. Drags, wheel
 * steps, code and the per-frame motion each work out a wanted position and hand it to
 * SetContentPosition, which drops locked axes, refreshes the bars and raises onValueChanged.
 * CalculateOffset supplies the correction that brings the content back to the view's edges, and
 * the movement type decides how much of it is used. LateUpdate carries on after a drag with the
 * velocity it measured during that drag. Bounds come from currentRect(), so a move counts at once,
 * before the next layout pass.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Scrollbar.h"

namespace engine::ui {
namespace {

float Axis(const Vector2& v, int a) {
    return a == 0 ? v.x : v.y;
}
// Returns a reference so that loops over both axes can write through it; 0 is x, any other index
// is y.
float& Axis(Vector2& v, int a) {
    return a == 0 ? v.x : v.y;
}
float Min(const Rect& r, int a) {
    return a == 0 ? r.x : r.y;
}
float Size(const Rect& r, int a) {
    return a == 0 ? r.width : r.height;
}

// Turns the distance dragged past an edge into the distance shown, which grows ever more slowly
// and stays below viewSize. With a view of 400, 100 units past the edge show as about 48.
float RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return over;
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

}  // namespace

// Moves current towards target as a damped spring and updates velocity, which the caller must keep
// between calls. The polynomial in e approximates exp(-x), which keeps long frames stable.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float originalTo = target;
    const float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step passed the target, or when it was already there: it then lands exactly on
    // it and stops, so the spring cannot swing to the other side.
    if ((originalTo - current > 0) == (out > originalTo)) {
        out = originalTo;
        velocity = dt > 0 ? (out - originalTo) / dt : 0;
    }
    return out;
}

Rect ScrollRect::ViewBounds() const {
    if (RectTransform* v = viewport.get()) return v->rect();
    if (auto* rt = GetComponent<RectTransform>()) return rt->rect();
    return {};
}

Rect ScrollRect::ContentBounds() const {
    RectTransform* c = content.get();
    if (!c) return {};
    Rect b = c->currentRect();
    const Rect view = ViewBounds();
    // Content smaller than the view counts as view-sized, kept at its pivot side.
    for (int a = 0; a < 2; ++a) {
        // Padding small content to the view's size makes the edge tests hold it in place. A
        // content 100 high at 300..400 in a view 0..400, pivot y 1, has excess 300 and center 350
        // - 150 = 200, so it counts as 0..400 and its top edge stays.
        const float excess = Size(view, a) - Size(b, a);
        if (excess > 0) {
            const float pivot = a == 0 ? c->pivot.x : c->pivot.y;
            const float center = Min(b, a) + Size(b, a) / 2 - excess * (pivot - 0.5f);
            const float size = Size(view, a);
            if (a == 0)
                b.x = center - size / 2, b.width = size;
            else
                b.y = center - size / 2, b.height = size;
        }
    }
    return b;
}

// Returns what must be added to the position, after a move by delta, to close a gap between
// content and view edge; zero when there is none or movement is Unrestricted. Since ContentBounds
// is at least view-sized, one axis cannot have a gap at both ends.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted || !content) return offset;
    const Rect view = ViewBounds();
    const Rect b = ContentBounds();
    if (horizontal) {
        const float minOff = view.x - (b.x + delta.x), maxOff = view.xMax() - (b.xMax() + delta.x);
        if (minOff < -0.001f)
            offset.x = minOff;
        else if (maxOff > 0.001f)
            offset.x = maxOff;
    }
    if (vertical) {
        const float maxOff = view.yMax() - (b.yMax() + delta.y), minOff = view.y - (b.y + delta.y);
        if (maxOff > 0.001f)
            offset.y = maxOff;
        else if (minOff < -0.001f)
            offset.y = minOff;
    }
    return offset;
}

float ScrollRect::NormalizedPosition(int a) const {
    if (!content) return 0;
    const Rect view = ViewBounds(), b = ContentBounds();
    const float hidden = Size(b, a) - Size(view, a);
    // Nothing is hidden, so dividing would blow up; the answer is just one end or the other.
    if (hidden <= 0.001f) return Min(view, a) > Min(b, a) + 0.001f ? 1.0f : 0.0f;
    // 0 shows the left or bottom end, 1 the right or top. With a view 0..400 and a content 1000
    // high starting at -150, it is 150 / 600 = 0.25.
    return (Min(view, a) - Min(b, a)) / hidden;
}

void ScrollRect::SetNormalizedPosition(float value, int a) {
    RectTransform* c = content.get();
    if (!c) return;
    if (movementType == MovementType::Clamped) value = Mathf::Clamp01(value);
    const Rect view = ViewBounds(), b = ContentBounds();
    const float hidden = Size(b, a) - Size(view, a);
    if (hidden <= 0) return;
    const float wantMin = Min(view, a) - value * hidden;
    Vector2 p = c->anchoredPosition;
    // The rect moves one for one with anchoredPosition, so the difference between the wanted and
    // present edge can be added directly.
    Axis(p, a) += wantMin - Min(b, a);
    Axis(velocity, a) = 0;
    const bool h = horizontal, v = vertical;
    horizontal = vertical = true;  // code may set an axis the player cannot drag
    SetContentPosition(p);
    horizontal = h, vertical = v;
}

void ScrollRect::ScrollIntoView(const RectTransform& target) {
    RectTransform* c = content.get();
    if (!c) return;
    // The world rects below date from the last layout, so it has to be brought up to date first.
    if (Canvas* canvas = CanvasOf(gameObject())) canvas->UpdateLayout();
    const RectTransform* v = viewport.get() ? viewport.get() : GetComponent<RectTransform>();
    if (!v) return;
    const Rect view = v->worldRect(), t = target.worldRect();
    Vector2 p = c->anchoredPosition;
    for (int a = 0; a < 2; ++a) {
        if (a == 0 ? !horizontal : !vertical) continue;
        const float vMin = Min(view, a), vMax = vMin + Size(view, a), tMin = Min(t, a), tMax = tMin + Size(t, a);
        float shift = 0;
        if (Size(t, a) > Size(view, a))
            shift = a == 0 ? vMin - tMin : vMax - tMax;  // too big to show whole: its left or top edge
        else if (tMin < vMin)
            shift = vMin - tMin;
        else if (tMax > vMax)
            shift = vMax - tMax;
        Axis(p, a) += shift;
    }
    velocity = {};
    SetContentPosition(p);
    if (movementType == MovementType::Clamped) {
        // Showing a target near the end may pull the content past its edge; Clamped takes that
        // back here, while Elastic leaves it to the spring in LateUpdate.
        const Vector2 back = CalculateOffset({});
        SetContentPosition(c->anchoredPosition + back);
    }
}

void ScrollRect::SetContentPosition(Vector2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) p.x = c->anchoredPosition.x;
    if (!vertical) p.y = c->anchoredPosition.y;
    // A move too small to matter raises no event, so a content at rest stays silent.
    if (std::fabs(p.x - c->anchoredPosition.x) < 1e-4f && std::fabs(p.y - c->anchoredPosition.y) < 1e-4f)
        return;
    c->anchoredPosition = p;
    UpdateScrollbars();
    onValueChanged.Raise(normalizedPosition());
}

Vector2 ScrollRect::PointerUnits(const PointerEventData& e) const {
    const Canvas* canvas = CanvasOf(gameObject());
    return canvas ? canvas->PixelToCanvas(e.position) : e.position;
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!content) return;
    BindScrollbars();
    velocity = {};
    pointerStart_ = PointerUnits(e);
    contentStart_ = content->anchoredPosition;
    dragging_ = true;
    onBeginDrag.Raise(e);
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* c = content.get();
    if (!dragging_ || !c) return;
    // Measured from where the drag began, not from the last event, so the rubber-band reduction
    // does not add up from one event to the next.
    Vector2 pos = contentStart_ + (PointerUnits(e) - pointerStart_);
    if (!horizontal) pos.x = c->anchoredPosition.x;
    if (!vertical) pos.y = c->anchoredPosition.y;
    const Vector2 offset = CalculateOffset(pos - c->anchoredPosition);
    // This puts the content exactly at the edge; Elastic then gives back the reduced part of the
    // overshoot.
    pos += offset;
    if (movementType == MovementType::Elastic) {
        const Rect view = ViewBounds();
        if (offset.x != 0) pos.x -= RubberDelta(offset.x, view.width);
        if (offset.y != 0) pos.y -= RubberDelta(offset.y, view.height);
    }
    SetContentPosition(pos);
    onDrag.Raise(e);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (!dragging_) return;
    dragging_ = false;
    onEndDrag.Raise(e);
}

void ScrollRect::OnScroll(PointerEventData& e) {
    RectTransform* c = content.get();
    if (!c) return;
    Vector2 d = e.scrollDelta;
    d.y = -d.y;
    // A view that scrolls one way takes whichever wheel axis is stronger, so a sideways wheel
    // still moves a vertical list.
    if (vertical && !horizontal) {
        if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
        d.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
        d.y = 0;
    }
    Vector2 pos = c->anchoredPosition + d * scrollSensitivity;
    if (movementType == MovementType::Clamped) pos += CalculateOffset(pos - c->anchoredPosition);
    SetContentPosition(pos);
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity = {};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.get();
    BindScrollbars();
    if (!c) return;
    const float dt = Time::unscaledDeltaTime();
    // The drag velocity below divides by dt.
    if (dt <= 0) return;
    const Vector2 offset = CalculateOffset({});
    if (!dragging_ && (offset.x != 0 || offset.y != 0 || velocity.x != 0 || velocity.y != 0)) {
        Vector2 pos = c->anchoredPosition;
        for (int a = 0; a < 2; ++a) {
            float& v = Axis(velocity, a);
            // The spring starts from the present velocity, so a fling runs on past the edge before
            // it returns.
            if (movementType == MovementType::Elastic && Axis(offset, a) != 0) {
                float speed = v;
                Axis(pos, a) = SmoothDamp(Axis(pos, a), Axis(pos, a) + Axis(offset, a), speed, elasticity,
                                          Mathf::Infinity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                v = speed;
            } else if (inertia) {
                // Raising the rate to dt makes the slowdown independent of frame rate: at a rate
                // of 0.1, a speed of 1000 is 100 after one second. Below 1 unit per second it
                // becomes zero, which ends the motion.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                Axis(pos, a) += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            const Vector2 o = CalculateOffset(pos - c->anchoredPosition);
            pos += o;
        }
        SetContentPosition(pos);
    }
    if (dragging_ && inertia && hasPrev_) {
        const Vector2 nv = (c->anchoredPosition - prevPosition_) / dt;
        // Blending in a share of each frame's speed (about a sixth at 60 frames per second)
        // smooths jitter in the release speed.
        velocity = Vector2::Lerp(velocity, nv, dt * 10);
    }
    // Recorded on frames without a drag too, so a new drag's first measurement spans one frame
    // only.
    prevPosition_ = c->anchoredPosition;
    hasPrev_ = true;
    UpdateScrollbars();
}

void ScrollRect::BindScrollbars() {
    if (Scrollbar* h = horizontalScrollbar.get()) h->BindScrollView(this, 0);
    if (Scrollbar* v = verticalScrollbar.get()) v->BindScrollView(this, 1);
}

void ScrollRect::UpdateScrollbars() {
    if (!content) return;
    updatingBars_ = true;
    const Rect view = ViewBounds(), b = ContentBounds();
    if (Scrollbar* h = horizontalScrollbar.get()) {
        // The handle's size is the visible share: a view of 400 over a content of 1000 gives 0.4.
        h->SetSize(b.width > 0 ? Mathf::Clamp01(view.width / b.width) : 1);
        // Set without notifying, so that a bar following the content does not report this as a
        // change of its own.
        h->SetValueWithoutNotify(horizontalNormalizedPosition());
    }
    if (Scrollbar* v = verticalScrollbar.get()) {
        v->SetSize(b.height > 0 ? Mathf::Clamp01(view.height / b.height) : 1);
        v->SetValueWithoutNotify(verticalNormalizedPosition());
    }
    updatingBars_ = false;
}

}  // namespace engine::ui
