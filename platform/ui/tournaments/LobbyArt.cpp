// The tournament screens' small pictures, drawn in code once and shared.
#include "platform/ui/tournaments/TournamentLobby.h"

#include "platform/ui/shell/KitArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {
namespace {

using kit::Box;
using kit::Circle;
using Canvas = kit::Painter;
using Rgba = kit::Painter::Rgba;

constexpr Rgba kGold{1.0f, 0.77f, 0.26f, 1};
constexpr Rgba kWhite{1, 1, 1, 1};

}  // namespace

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
