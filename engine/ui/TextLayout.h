#pragma once
// Laying out rich text into positioned glyphs: line breaking at spaces (or inside a word that
// does not fit a line by itself), alignment, line spacing, vertical truncation. Units are
// canvas units; glyphs are rasterized at units × pixelScale pixels so that text stays crisp.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Font.h"
#include "engine/ui/RichText.h"

namespace engine::ui {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};
// Ellipsis: one line; text wider than the rect is cut and ends in "…" (a name in a table).
enum class HorizontalWrapMode { Wrap, Overflow, Ellipsis };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
    float fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Overflow;
    float lineSpacing = 1.0f;
    bool richText = true;
    int ellipsisTail = 0;  // Ellipsis: this many last characters stay after the ellipsis (" (you)")
    bool operator==(const TextSettings&) const = default;
};

struct LaidGlyph {
    Rect quad;  // units, relative to the text rect's top-left corner, y down
    Vector2 uv0, uv1;
    int page = 0;
    bool hasColor = false;  // a <color> tag's colour, else the text's own
    Color color;
    int charIndex = 0;
};

struct TextLine {
    float top = 0, height = 0, width = 0, x = 0;  // units; x: the alignment offset
    int firstGlyph = 0, glyphEnd = 0;
    int firstChar = 0, charEnd = 0;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    std::vector<TextLine> lines;
    float width = 0, height = 0;  // the laid-out block: widest line, total line height
    int charCount = 0;            // visible characters (tags removed)
    bool truncated = false;       // lines were dropped for lack of height
    bool elided = false;          // the end was replaced by the ellipsis (a cut by design)
    // Caret stops 0..charCount: x (units, alignment applied) and line of the gap before char i.
    std::vector<float> caretX;
    std::vector<int> caretLine;
};

// rectWidth < 0 lays out with no width limit (measuring); rectHeight < 0: no height limit.
TextLayout LayoutText(const std::vector<RichRun>& runs, const TextSettings& settings, float rectWidth,
                      float rectHeight, float pixelScale);

}  // namespace engine::ui
