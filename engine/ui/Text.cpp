/*
 * Turns a label's string into pixel quads through two cached stages: the markup parse in runs()
 * and the layouts kept by Lookup. Three layout slots keep the drawn rect, the unbounded
 * measurement and the wrapped-height measurement from evicting one another. SetText makes both
 * stages stale, while the public setting fields are compared by value on each lookup, so they can
 * be written directly. Populate takes the layout for the current rect, scales it to pixels and
 * emits the glyphs of lines within the clip range.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"

namespace engine::ui {

void Text::SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    // Stales all three layout slots at once, since each remembers the version it was built from.
    ++version_;
    runsValid_ = false;
}

TextSettings Text::settings() const {
    return {fontSize, fontStyle, alignment, horizontalOverflow, verticalOverflow, lineSpacing, richText, ellipsisTail};
}

const std::vector<RichRun>& Text::runs() {
    // richText is a plain field with no setter, so the flag used for the last parse is remembered
    // and compared here.
    if (!runsValid_ || runsRich_ != richText) {
        runs_ = ParseRichText(text_, richText);
        runsValid_ = true;
        runsRich_ = richText;
    }
    return runs_;
}

const TextLayout& Text::Lookup(Cached& c, float w, float h, float scale) {
    const TextSettings s = settings();
    // Sizes are compared exactly, so even 200 to 200.5 lays out again. The returned reference
    // stays in the slot and is overwritten by that slot's next miss.
    if (!c.valid || c.version != version_ || !(c.s == s) || c.w != w || c.h != h || c.scale != scale) {
        c.layout = LayoutText(runs(), s, w, h, scale);
        c.valid = true;
        c.version = version_;
        c.s = s;
        c.w = w;
        c.h = h;
        c.scale = scale;
    }
    return c.layout;
}

const TextLayout& Text::GetLayout(float width, float height, float pixelScale) {
    // Every negative width becomes the same -1, -1 key, and the height is ignored.
    if (width < 0) return Lookup(measure_, -1, -1, pixelScale);
    return Lookup(fit_, width, height, pixelScale);
}

float Text::PixelScale() const {
    if (const float s = Canvas::CurrentLayoutScale(); s > 0) return s;
    const Canvas* c = CanvasOf(gameObject());
    return c ? c->scale() : 1;
}

const TextLayout& Text::CurrentLayout() {
    const RectTransform* rt = rectTransform();
    const Rect r = rt ? rt->rect() : Rect{};
    return GetLayout(r.width, r.height, PixelScale());
}

float Text::preferredWidth() {
    return GetLayout(-1, -1, PixelScale()).width;
}

float Text::preferredHeight() {
    const RectTransform* rt = rectTransform();
    const float w = rt && horizontalOverflow == HorizontalWrapMode::Wrap ? rt->rect().width : -1;
    return w < 0 ? GetLayout(-1, -1, PixelScale()).height
                 : Lookup(heightMeasure_, w, -1, PixelScale()).height;
}

LayoutSizes Text::GetLayoutSizes(int axis, float otherSize) {
    const float scale = PixelScale();
    // Rounded up so that a slot of this width is not a fraction too narrow, which could wrap the
    // last word: 100.2 asks for 101.
    if (axis == 0) return {0, std::ceil(GetLayout(-1, -1, scale).width), 0};
    const float w = horizontalOverflow == HorizontalWrapMode::Wrap && otherSize >= 0 ? otherSize : -1;
    // Measured with no height limit, in a slot of its own so that drawing keeps its layout.
    const TextLayout& l = w < 0 ? GetLayout(-1, -1, scale) : Lookup(heightMeasure_, w, -1, scale);
    return {0, std::ceil(l.height), 0};
}

void Text::Populate(UiDrawContext& ctx, const RectTransform& rt) {
    const Rect r = rt.rect();
    if (text_.empty() || (r.width <= 0 && horizontalOverflow != HorizontalWrapMode::Overflow)) return;
    const TextLayout& l = GetLayout(r.width, r.height, ctx.scale);
    const Rect world = rt.worldRect();
    // Ratio of drawn to laid-out size: 150 world units for a 100-unit rect gives 1.5. An empty
    // side uses 1 to avoid dividing by zero.
    const float kx = r.width > 0 ? world.width / r.width : 1, ky = r.height > 0 ? world.height / r.height : 1;
    // Top-left of the text in pixels; whole pixels when unscaled, so glyphs stay crisp.
    Vector2 origin = ctx.ToPixels(Vector2{world.x + drawOffset.x * kx, world.yMax() + drawOffset.y * ky});
    const bool unscaled = std::fabs(kx - 1) < 1e-4f && std::fabs(ky - 1) < 1e-4f;
    if (unscaled) origin = {std::round(origin.x), std::round(origin.y)};
    const float sx = ctx.scale * kx, sy = ctx.scale * ky;
    const Color base = drawColor(ctx);
    FontLibrary& lib = FontLibrary::Instance();

    // Lines that can be visible.
    size_t first = 0, last = l.lines.size();
    if (ctx.clip.width > 0) {
        // Clip edges in layout units below the text's top: clip.y 300, origin.y 100 and sy 2 give
        // 100.
        const float top = (ctx.clip.y - origin.y) / sy, bottom = (ctx.clip.yMax() - origin.y) / sy;
        // The binary searches need line tops in ascending order. With 20-unit lines and top 100,
        // the line spanning 80 to 100 is the first kept.
        first = static_cast<size_t>(
            std::lower_bound(l.lines.begin(), l.lines.end(), top,
                             [](const TextLine& ln, float v) { return ln.top + ln.height < v; }) -
            l.lines.begin());
        last = static_cast<size_t>(std::upper_bound(l.lines.begin(), l.lines.end(), bottom,
                                                    [](float v, const TextLine& ln) { return v < ln.top; }) -
                                   l.lines.begin());
    }
    for (size_t li = first; li < last && li < l.lines.size(); ++li) {
        const TextLine& line = l.lines[li];
        for (int gi = line.firstGlyph; gi < line.glyphEnd; ++gi) {
            const LaidGlyph& g = l.glyphs[static_cast<size_t>(gi)];
            Color c = base;
            if (g.hasColor)
                c = Color{g.color.r * tint.r, g.color.g * tint.g, g.color.b * tint.b, g.color.a * base.a};
            const Rect px{origin.x + g.quad.x * sx, origin.y + g.quad.y * sy, g.quad.width * sx,
                          g.quad.height * sy};
            ctx.AddPixelQuad(lib.Page(g.page), px, g.uv0, g.uv1, c);
        }
    }
}

}  // namespace engine::ui
