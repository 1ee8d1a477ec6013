/*
 * Converts anchors, pivot, offset and size into a rectangle within the parent's, and fills those
 * fields from edge margins or one anchor point.
 */
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void RectTransform::SetOffsets(Vector2 min, Vector2 max) {
    sizeDelta = max - min;
    // Depends on the current pivot, so a pivot changed afterwards shifts the edges set here.
    anchoredPosition = min + Vector2::Scale(sizeDelta, pivot);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    SetOffsets({left, bottom}, {-right, -top});
}

void RectTransform::Place(Vector2 anchorAndPivot, Vector2 position, Vector2 size) {
    anchorMin = anchorMax = pivot = anchorAndPivot;
    anchoredPosition = position;
    sizeDelta = size;
}

Rect RectTransform::Compute(const Rect& p) const {
    const Vector2 aMin{p.x + anchorMin.x * p.width, p.y + anchorMin.y * p.height};
    const Vector2 aMax{p.x + anchorMax.x * p.width, p.y + anchorMax.y * p.height};
    // Parent 200 wide, anchors 0 to 1, sizeDelta -20: width 180.
    const Vector2 size = (aMax - aMin) + sizeDelta;
    const Vector2 pivotPos = aMin + Vector2::Scale(aMax - aMin, pivot) + anchoredPosition;
    const Vector2 min = pivotPos - Vector2::Scale(size, pivot);
    return {min.x, min.y, size.x, size.y};
}

}  // namespace engine::ui
