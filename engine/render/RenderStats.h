#pragma once
// What the renderer submitted in the last frame; the null backend counts the same as the GL one.
namespace engine {

struct RenderStats {
    int drawCalls = 0;         // every draw submitted (3D batches and 2D overlay commands)
    int overlayDrawCalls = 0;  // of which the overlay pass
    long long triangles = 0;
    int instances = 0;  // mesh instances drawn (one per renderer, particle or trail)
    int cameras = 0;    // cameras rendered
    int culled = 0;     // renderers skipped as outside a camera's view
};

}  // namespace engine
