#pragma once
// Small pictures of the platform's look, drawn in code: a painter of anti-aliased shapes given by
// their signed distance, and the pictures every screen shares (the token).
#include "engine/render/Texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::kit {

class Painter {
  public:
    struct Rgba {
        float r, g, b, a;
    };
    explicit Painter(int size);
    int size() const { return size_; }
    // Blends a colour over pixel (x, y) with coverage `c` (0..1).
    void Blend(int x, int y, Rgba col, float c);
    // A shape given by its signed distance (negative inside), anti-aliased over one pixel.
    template <class F>
    void Fill(Rgba col, F distance) {
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) Blend(x, y, col, 0.5f - distance(x + 0.5f, y + 0.5f));
    }
    std::shared_ptr<engine::render::Texture> Done();

  private:
    int size_;
    std::vector<uint8_t> px_;
};

// Signed distances: a circle, and a box with rounded corners.
float Circle(float x, float y, float cx, float cy, float r);
float Box(float x, float y, float x0, float y0, float x1, float y1, float radius);

// The token: a gold coin with a rim and the Q mark (64 x 64, drawn once).
std::shared_ptr<engine::render::Texture> TokenIcon();

}  // namespace platform::kit
