// The tournament screens' small pictures, drawn in code once and shared.
#include "platform/ui/tournaments/TournamentLobby.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {
namespace {

// Draws three small pictures pixel by pixel into RGBA byte buffers and wraps each in a texture.
// Shapes are signed distance functions: Canvas::Fill turns the distance at a pixel into coverage
// and Blend composites the colour over what is already there, so the order of the Fill calls is
// the stacking order. Each public function paints inside a static initialiser on its first call
// and returns the same shared texture from then on.
struct Rgba {
    float r, g, b, a;
};

class Canvas {
  public:
    // The buffer starts fully transparent. The cast comes first so that the product is computed in
    // size_t and not in int.
    explicit Canvas(int size) : size_(size), px_(static_cast<size_t>(size) * size * 4, 0) {}
    int size() const { return size_; }
    // Blends a colour over pixel (x, y) with coverage `c` (0..1).
    void Blend(int x, int y, Rgba col, float c) {
        if (x < 0 || y < 0 || x >= size_ || y >= size_ || c <= 0) return;
        // Coverage passed by Fill goes far above 1 inside a shape (a distance of -25 gives 25.5),
        // so it is clamped before the colour's alpha scales it.
        c = std::min(c, 1.0f) * col.a;
        uint8_t* p = &px_[(static_cast<size_t>(y) * size_ + x) * 4];
        const float a0 = p[3] / 255.0f;
        const float a = c + a0 * (1 - c);
        auto mix = [&](uint8_t dst, float src) {
            if (a <= 0) return uint8_t(0);
            // Colours are stored without alpha multiplied in, hence the division by the resulting
            // alpha. Half coverage of an opaque colour over an empty pixel keeps the full colour
            // and stores alpha 127.
            return static_cast<uint8_t>(std::clamp((src * 255 * c + dst * a0 * (1 - c)) / a, 0.0f, 255.0f));
        };
        p[0] = mix(p[0], col.r);
        p[1] = mix(p[1], col.g);
        p[2] = mix(p[2], col.b);
        p[3] = static_cast<uint8_t>(std::clamp(a * 255, 0.0f, 255.0f));
    }
    // A shape given by its signed distance (negative inside), anti-aliased over one pixel.
    template <class F>
    void Fill(Rgba col, F distance) {
        // Distance is sampled at pixel centres: -0.5 or less gives full coverage, 0 gives half and
        // 0.5 or more gives none.
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) Blend(x, y, col, 0.5f - distance(x + 0.5f, y + 0.5f));
    }
    std::shared_ptr<engine::render::Texture> Done() {
        // The pixels are moved out, so this must be the last call on a canvas.
        auto t = std::make_shared<engine::render::Texture>(size_, size_, std::move(px_));
        return t;
    }

  private:
    int size_;
    std::vector<uint8_t> px_;
};

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float Box(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // The half extents shrink by the radius and the final subtraction grows the shape back with
    // round corners. Inside the inner box the result is a flat -radius, so the radius must be at
    // least 0.5 for full coverage there.
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    const float dx = std::max(std::fabs(x - cx) - hx, 0.0f), dy = std::max(std::fabs(y - cy) - hy, 0.0f);
    return std::hypot(dx, dy) - radius;
}

constexpr Rgba kGold{1.0f, 0.77f, 0.26f, 1};
constexpr Rgba kGoldDark{0.80f, 0.55f, 0.10f, 1};
constexpr Rgba kWhite{1, 1, 1, 1};

}  // namespace

std::shared_ptr<engine::render::Texture> TokenIcon() {
    static const auto texture = [] {
        Canvas c(64);
        c.Fill(kGoldDark, [](float x, float y) { return Circle(x, y, 32, 32, 30); });
        c.Fill(kGold, [](float x, float y) { return Circle(x, y, 32, 32, 25); });
        // A "Q" mark: a ring with a tail.
        c.Fill(kGoldDark, [](float x, float y) { return std::fabs(Circle(x, y, 32, 33, 11)) - 3.5f; });
        c.Fill(kGoldDark, [](float x, float y) { return Box(x, y, 37, 40, 47, 48, 2); });
        return c.Done();
    }();
    return texture;
}

std::shared_ptr<engine::render::Texture> PadlockIcon() {
    static const auto texture = [] {
        Canvas c(64);
        // Texture rows run top-down: the shackle on top, the body below it.
        c.Fill(kWhite, [](float x, float y) {
            const float ring = std::fabs(Circle(x, y, 32, 26, 13)) - 4.0f;
            // Taking the larger distance intersects the ring with the area above row 28. The body
            // starts at row 26 and hides the cut.
            return y > 28 ? std::max(ring, y - 28) : ring;
        });
        c.Fill(kWhite, [](float x, float y) { return Box(x, y, 12, 26, 52, 60, 6); });
        c.Fill({0.15f, 0.18f, 0.27f, 1}, [](float x, float y) { return Circle(x, y, 32, 40, 5); });
        c.Fill({0.15f, 0.18f, 0.27f, 1}, [](float x, float y) { return Box(x, y, 30, 40, 34, 53, 1); });
        return c.Done();
    }();
    return texture;
}

std::shared_ptr<engine::render::Texture> GamePicture() {
    static const auto texture = [] {
        constexpr int n = 256;
        Canvas c(n);
        // Night arena: a gradient floor with a grid, the player's car and two pursuers closing in.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float t = static_cast<float>(y) / n;
                c.Blend(x, y, {0.07f + 0.10f * t, 0.09f + 0.12f * t, 0.16f + 0.22f * t, 1}, 1);
                if (x % 32 == 0 || y % 32 == 0) c.Blend(x, y, {0.3f, 0.7f, 0.75f, 1}, 0.25f);
            }
        auto car = [&](float cx, float cy, Rgba body, float angle) {
            const float ca = std::cos(angle), sa = std::sin(angle);
            c.Fill(body, [&](float x, float y) {
                // Turns the pixel into the car's own axes, so that a plain upright Box describes a
                // rotated car.
                const float lx = (x - cx) * ca + (y - cy) * sa, ly = -(x - cx) * sa + (y - cy) * ca;
                return Box(lx, ly, -14, -24, 14, 24, 6);
            });
            c.Fill({0.1f, 0.12f, 0.18f, 0.9f}, [&](float x, float y) {
                const float lx = (x - cx) * ca + (y - cy) * sa, ly = -(x - cx) * sa + (y - cy) * ca;
                return Box(lx, ly, -10, 2, 10, 14, 3);
            });
        };
        // The trail of the player's car: a loop.
        c.Fill({0.12f, 0.71f, 0.66f, 0.55f}, [](float x, float y) { return std::fabs(Circle(x, y, 118, 120, 62)) - 3; });
        // The cars are painted after the trail, so their bodies cover it where they meet.
        car(128, 182, {0.12f, 0.71f, 0.66f, 1}, -0.5f);
        car(58, 86, {0.90f, 0.28f, 0.30f, 1}, 0.9f);
        car(200, 70, {0.90f, 0.28f, 0.30f, 1}, -0.8f);
        // A coin left by a crash.
        c.Fill(kGold, [](float x, float y) { return Circle(x, y, 176, 132, 9); });
        return c.Done();
    }();
    return texture;
}

}  // namespace platform
