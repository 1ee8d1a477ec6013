#pragma once
// A text label: rich-text markup, wrapping, alignment, overflow and line spacing, drawn from the
// shared glyph atlases at the canvas's pixel scale. Layouts are cached and redone only when the
// text, its settings, its rect or the scale change; drawing skips lines outside the clip rect,
// so long texts cost their layout once.
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

namespace engine::ui {

class Text : public ComponentT<Text, Graphic>, public ILayoutSource {
  public:
    Text() = default;
    explicit Text(std::string text) : text_(std::move(text)) {}

    float fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    float lineSpacing = 1.0f;
    bool richText = true;
    int ellipsisTail = 0;  // with HorizontalWrapMode::Ellipsis: the last characters kept after it
    // Shifts the drawn glyphs (canvas units); input fields scroll long text with it.
    Vector2 drawOffset;

    const std::string& text() const { return text_; }
    void SetText(std::string t);

    TextSettings settings() const;
    // The layout for a rect of this size at a pixel scale (cached).
    const TextLayout& GetLayout(float width, float height, float pixelScale);
    // The layout for the rect from the last canvas layout.
    const TextLayout& CurrentLayout();
    const std::vector<RichRun>& runs();
    float preferredWidth();
    float preferredHeight();  // at the current width

    LayoutSizes GetLayoutSizes(int axis, float otherSize) override;
    void Populate(UiDrawContext& ctx, const RectTransform& rt) override;

  private:
    float PixelScale() const;
    struct Cached {
        bool valid = false;
        TextSettings s;
        float w = 0, h = 0, scale = 0;
        uint64_t version = 0;
        TextLayout layout;
    };
    const TextLayout& Lookup(Cached& slot, float w, float h, float scale);

    std::string text_;
    uint64_t version_ = 1;
    bool runsValid_ = false;
    bool runsRich_ = true;
    std::vector<RichRun> runs_;
    Cached fit_, measure_, heightMeasure_;
};

}  // namespace engine::ui
