/*
 * Draws an icon in code: a square RGBA buffer starts transparent, shapes given as signed distances
 * (negative inside) are laid over it in order, and the pixels then become a texture.
 */
#include "platform/ui/shell/KitArt.h"

#include <algorithm>
#include <cmath>

namespace platform::kit {

Painter::Painter(int size) : size_(size), px_(static_cast<size_t>(size) * size * 4, 0) {}

// Lays a colour over the pixel with coverage `c`; positions outside the buffer are ignored.
// Dividing by the resulting alpha keeps edge colours undimmed: half coverage of opaque white on a
// transparent pixel stores 255 with alpha 127.
void Painter::Blend(int x, int y, Rgba col, float c) {
    if (x < 0 || y < 0 || x >= size_ || y >= size_ || c <= 0) return;
    c = std::min(c, 1.0f) * col.a;
    uint8_t* p = &px_[(static_cast<size_t>(y) * size_ + x) * 4];
    const float a0 = p[3] / 255.0f;
    const float a = c + a0 * (1 - c);
    auto mix = [&](uint8_t dst, float src) {
        if (a <= 0) return uint8_t(0);
        return static_cast<uint8_t>(std::clamp((src * 255 * c + dst * a0 * (1 - c)) / a, 0.0f, 255.0f));
    };
    p[0] = mix(p[0], col.r);
    p[1] = mix(p[1], col.g);
    p[2] = mix(p[2], col.b);
    p[3] = static_cast<uint8_t>(std::clamp(a * 255, 0.0f, 255.0f));
}

// Moves the pixels out, so it must be the painter's last call.
std::shared_ptr<engine::render::Texture> Painter::Done() {
    return std::make_shared<engine::render::Texture>(size_, size_, std::move(px_));
}

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float Box(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // The half-sizes shrink by the radius, which is subtracted again at the end. Box 37..47 by
    // 40..48 with radius 2 has 3 and 2, so (47, 44) gives 2 - 2 = 0, on the edge.
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    const float dx = std::max(std::fabs(x - cx) - hx, 0.0f), dy = std::max(std::fabs(y - cy) - hy, 0.0f);
    return std::hypot(dx, dy) - radius;
}

std::shared_ptr<engine::render::Texture> TokenIcon() {
    // Drawn on the first call; later calls share that texture.
    static const auto texture = [] {
        constexpr Painter::Rgba kGold{1.0f, 0.77f, 0.26f, 1}, kGoldDark{0.80f, 0.55f, 0.10f, 1};
        Painter c(64);
        // Later fills cover earlier ones: radius 25 over 30 leaves a dark rim 5 wide.
        c.Fill(kGoldDark, [](float x, float y) { return Circle(x, y, 32, 32, 30); });
        c.Fill(kGold, [](float x, float y) { return Circle(x, y, 32, 32, 25); });
        // A "Q" mark: a ring with a tail.
        c.Fill(kGoldDark, [](float x, float y) { return std::fabs(Circle(x, y, 32, 33, 11)) - 3.5f; });
        c.Fill(kGoldDark, [](float x, float y) { return Box(x, y, 37, 40, 47, 48, 2); });
        return c.Done();
    }();
    return texture;
}

}  // namespace platform::kit
