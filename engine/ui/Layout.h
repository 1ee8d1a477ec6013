#pragma once
// Automatic layout: sizes that components report (texts, images, groups), layout groups that
// place their children in a row or a column, and fitters that size an object to its content.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/TextLayout.h"

namespace engine::ui {

class RectTransform;

struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};

// Implemented by components that have a natural size (Text, Image, layout groups).
// axis 0 is the width, 1 the height; `otherSize` is the width when asking for a height (a
// wrapped text's height depends on it), or a negative value when not known.
class ILayoutSource {
  public:
    virtual ~ILayoutSource() = default;
    virtual LayoutSizes GetLayoutSizes(int axis, float otherSize) = 0;
};

// Overrides the sizes of its object for the enclosing layout group (negative: not set).
class LayoutElement : public ComponentT<LayoutElement> {
  public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
};

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component, public ILayoutSource {
  public:
    Padding padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = true;
    bool childControlHeight = true;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;

    virtual int mainAxis() const = 0;
    LayoutSizes GetLayoutSizes(int axis, float otherSize) override;
    // Places the children inside `inner` (canvas units).
    void Arrange(const Rect& rect);
};

class HorizontalLayoutGroup : public ComponentT<HorizontalLayoutGroup, LayoutGroup> {
  public:
    int mainAxis() const override { return 0; }
};

class VerticalLayoutGroup : public ComponentT<VerticalLayoutGroup, LayoutGroup> {
  public:
    int mainAxis() const override { return 1; }
};

class ContentSizeFitter : public ComponentT<ContentSizeFitter> {
  public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

// The sizes of an object along an axis: its sources, then its LayoutElement's overrides;
// an object with no source reports its current size as preferred.
LayoutSizes GetObjectLayoutSizes(GameObject& go, int axis, float otherSize);

}  // namespace engine::ui
