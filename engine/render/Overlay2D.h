#pragma once
// Screen-space drawing for canvases: providers (UI canvases) fill a draw list of textured,
// coloured triangles in pixel coordinates (origin top-left, y down); the renderer draws every
// provider's list after the 3D cameras, in ascending sort order.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine::render {

struct Vertex2D {
    float x, y;
    float u, v;
    uint8_t r, g, b, a;
};

struct DrawCmd2D {
    std::shared_ptr<Texture> texture;  // null: plain colour (white texel)
    Rect clip;                         // pixels; width <= 0 means no clipping
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

struct DrawList2D {
    std::vector<Vertex2D> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawCmd2D> commands;

    void Clear() {
        vertices.clear();
        indices.clear();
        commands.clear();
    }
    // Adds a quad (corners in pixels, uv rectangle) merging with the previous command when the
    // texture and clip match.
    void AddQuad(const std::shared_ptr<Texture>& tex, Rect clip, Vector2 p0, Vector2 p1, Vector2 uv0, Vector2 uv1,
                 Color color) {
        AddQuad(tex, clip, {p0.x, p0.y}, {p1.x, p0.y}, {p1.x, p1.y}, {p0.x, p1.y}, uv0, uv1, color);
    }
    void AddQuad(const std::shared_ptr<Texture>& tex, Rect clip, Vector2 tl, Vector2 tr, Vector2 br, Vector2 bl,
                 Vector2 uv0, Vector2 uv1, Color color) {
        const auto c = [](float f) { return static_cast<uint8_t>(Mathf::Clamp01(f) * 255.0f + 0.5f); };
        const uint8_t r = c(color.r), g = c(color.g), b = c(color.b), a = c(color.a);
        const uint32_t base = static_cast<uint32_t>(vertices.size());
        vertices.push_back({tl.x, tl.y, uv0.x, uv0.y, r, g, b, a});
        vertices.push_back({tr.x, tr.y, uv1.x, uv0.y, r, g, b, a});
        vertices.push_back({br.x, br.y, uv1.x, uv1.y, r, g, b, a});
        vertices.push_back({bl.x, bl.y, uv0.x, uv1.y, r, g, b, a});
        if (commands.empty() || commands.back().texture != tex || !(commands.back().clip == clip))
            commands.push_back({tex, clip, static_cast<uint32_t>(indices.size()), 0});
        for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
        commands.back().indexCount += 6;
    }
};

class OverlayProvider {
public:
    virtual ~OverlayProvider() = default;
    virtual int overlaySortOrder() const = 0;
    // Fills `out` (already cleared) for a screen of the given pixel size.
    virtual void BuildOverlay(DrawList2D& out, int screenWidth, int screenHeight) = 0;
};

// Providers register while they are enabled. Kept in registration order within one sort order.
class OverlayRegistry {
public:
    static void Add(OverlayProvider* p) { List().push_back(p); }
    static void Remove(OverlayProvider* p) {
        auto& l = List();
        for (auto it = l.begin(); it != l.end(); ++it)
            if (*it == p) {
                l.erase(it);
                return;
            }
    }
    static const std::vector<OverlayProvider*>& Providers() { return List(); }

private:
    static std::vector<OverlayProvider*>& List() {
        thread_local std::vector<OverlayProvider*> l;  // per thread, like the runtime
        return l;
    }
};

}  // namespace engine::render
