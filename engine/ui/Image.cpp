/*
 * Builds sprites from texture regions and draws an image as one quad or up to nine. Populate
 * settles the source first (sprite, then raw texture, then the white texel), fits the rect to the
 * aspect ratio if asked, and then branches on the image type. Rects have y up while texture
 * coordinates have y down, so the vertical cases pair the top of the rect with the smaller v.
 * NativeSize feeds the layout size, SetNativeSize and the aspect fit.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Font.h"

namespace engine::ui {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<render::Texture> texture, Rect rect, Vector2 pivot,
                                       Vector4 border, float pixelsPerUnit) {
    if (!texture) return nullptr;
    // Both edges are clamped rather than the size, so a rect at x -10 with width 30 becomes x 0
    // with width 20. The border insets are stored as given.
    const float x0 = std::clamp(rect.x, 0.0f, static_cast<float>(texture->width()));
    const float y0 = std::clamp(rect.y, 0.0f, static_cast<float>(texture->height()));
    const float x1 = std::clamp(rect.xMax(), 0.0f, static_cast<float>(texture->width()));
    const float y1 = std::clamp(rect.yMax(), 0.0f, static_cast<float>(texture->height()));
    if (x1 <= x0 || y1 <= y0) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(texture);
    s->rect = {x0, y0, x1 - x0, y1 - y0};
    s->pivot = pivot;
    s->border = border;
    // The scale is a divisor in size() and in the slicing, so zero or a negative value is replaced
    // by 1.
    s->pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 1;
    return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<render::Texture> texture) {
    if (!texture) return nullptr;
    const Rect r{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    return Create(std::move(texture), r);
}

Vector2 Sprite::UV(float tx, float ty) const {
    return {(rect.x + tx) / static_cast<float>(texture->width()),
            (rect.y + ty) / static_cast<float>(texture->height())};
}

Vector2 Image::NativeSize() const {
    if (sprite) return sprite->size();
    if (texture) return {texture->width() * uvRect.width, texture->height() * uvRect.height};
    return {};
}

void Image::SetNativeSize() {
    auto* rt = rectTransform();
    if (!rt) return;
    const Vector2 n = NativeSize();
    // With neither sprite nor texture the size is zero, and the rect is left as it was.
    if (n.x <= 0) return;
    if (sprite) rt->pivot = sprite->pivot;
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = n;
}

LayoutSizes Image::GetLayoutSizes(int axis, float) {
    const Vector2 n = NativeSize();
    return {0, axis == 0 ? n.x : n.y, 0};
}

void Image::Populate(UiDrawContext& ctx, const RectTransform& rt) {
    Rect r = rt.worldRect();
    const Color c = drawColor(ctx);
    if (c.a <= 0 || r.width <= 0 || r.height <= 0) return;

    std::shared_ptr<render::Texture> tex;
    Vector2 uv0, uv1;  // top-left, bottom-right
    if (sprite && sprite->texture) {
        tex = sprite->texture;
        uv0 = sprite->UV(0, 0);
        uv1 = sprite->UV(sprite->rect.width, sprite->rect.height);
    } else if (texture) {
        tex = texture;
        uv0 = {uvRect.x, uvRect.y};
        uv1 = {uvRect.xMax(), uvRect.yMax()};
    } else {
        FontLibrary& lib = FontLibrary::Instance();
        tex = lib.whiteTexture();
        // Both corners share one coordinate, so the whole quad samples a single white texel and
        // shows just the colour.
        uv0 = uv1 = lib.whiteUV();
    }

    if (preserveAspect) {
        const Vector2 n = NativeSize();
        if (n.x > 0 && n.y > 0) {
            const float aspect = n.x / n.y;
            // The longer side is shrunk and the pivot shares out the spare room: a square picture
            // in a 200 by 100 rect becomes 100 wide, and a pivot of 0.5 moves it right by 50.
            if (r.width / r.height > aspect) {
                const float w = r.height * aspect;
                r.x += (r.width - w) * rt.pivot.x;
                r.width = w;
            } else {
                const float h = r.width / aspect;
                r.y += (r.height - h) * rt.pivot.y;
                r.height = h;
            }
        }
    }

    if (type == Type::Filled) {
        const float f = Mathf::Clamp01(fillAmount);
        if (f <= 0) return;
        if (fillMethod == FillMethod::Horizontal) {
            const float w = r.width * f, du = (uv1.x - uv0.x) * f;
            if (fillOrigin == 0) {
                r.width = w;
                uv1.x = uv0.x + du;
            } else {
                // The left edge has to move before the width changes, because xMax depends on the
                // width. At a fill of 0.25, a 200 wide rect keeps its right 50 units and the right
                // quarter of the texture.
                r.x = r.xMax() - w;
                r.width = w;
                uv0.x = uv1.x - du;
            }
        } else {
            const float h = r.height * f, dv = (uv1.y - uv0.y) * f;
            if (fillOrigin == 0) {  // from the bottom: keep the lower part of the texture
                r.height = h;
                uv0.y = uv1.y - dv;
            } else {
                r.y = r.yMax() - h;
                r.height = h;
                uv1.y = uv0.y + dv;
            }
        }
        ctx.AddQuad(tex, r, uv0, uv1, c);
        return;
    }

    if (type == Type::Sliced && sprite && sprite->texture) {
        const Sprite& s = *sprite;
        const float ppu = s.pixelsPerUnit;
        // Border sizes in units, shrunk together when the rect is too small for them.
        float bl = s.border.x / ppu, bb = s.border.y / ppu, br = s.border.z / ppu, bt = s.border.w / ppu;
        // With left and right borders of 10 each in a rect 10 wide, the factor is 0.5: both become
        // 5 and the middle column vanishes. Borders that sum to zero never reach the division, as
        // the rect's size is positive here.
        const float kx = bl + br > r.width ? r.width / (bl + br) : 1,
                    ky = bb + bt > r.height ? r.height / (bb + bt) : 1;
        bl *= kx, br *= kx, bb *= ky, bt *= ky;
        const float xs[4] = {r.x, r.x + bl, r.xMax() - br, r.xMax()};
        const float ys[4] = {r.yMax(), r.yMax() - bt, r.y + bb, r.y};  // top to bottom
        // Texel cuts use the unshrunk borders, so a shrunk corner is squeezed, not cropped.
        const float txs[4] = {0, s.border.x, s.rect.width - s.border.z, s.rect.width};
        const float tys[4] = {0, s.border.w, s.rect.height - s.border.y, s.rect.height};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const Rect q{xs[i], ys[j + 1], xs[i + 1] - xs[i], ys[j] - ys[j + 1]};
                // Columns or rows without a border have no extent and add no quad.
                if (q.width <= 0 || q.height <= 0) continue;
                ctx.AddQuad(tex, q, s.UV(txs[i], tys[j]), s.UV(txs[i + 1], tys[j + 1]), c);
            }
        return;
    }
    // A sliced image without a sprite also ends here and is stretched as one quad.
    ctx.AddQuad(tex, r, uv0, uv1, c);
}

}  // namespace engine::ui
