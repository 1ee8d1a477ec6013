// Draws nothing; render textures and the screen read back as their last clear colour.
#include <algorithm>

#include "engine/render/RenderSystem.h"

namespace engine {
namespace {

// Adding 0.5 rounds to the nearest byte instead of truncating: 0.5 becomes 128, and 1 stays 255.
uint8_t ToByte(float f) {
    return static_cast<uint8_t>(Mathf::Clamp01(f) * 255.0f + 0.5f);
}

// Stands in for a real renderer by remembering sizes and one fill colour per surface. The screen's
// colour lives here, a render texture's in its own nullFill, so each target keeps its colour
// between passes.
class NullBackend final : public RenderBackend {
  public:
    const char* name() const override { return "null"; }
    bool drawsPixels() const override { return false; }
    void BeginFrame(int w, int h) override {
        width_ = w;
        height_ = h;
    }
    void BeginCamera(const CameraPass& pass) override {
        // Other clear modes leave the earlier colour in place.
        if (pass.clearFlags != CameraClearFlags::SolidColor) return;
        uint8_t* fill = pass.target ? pass.target->nullFill : screenFill_;
        fill[0] = ToByte(pass.background.r);
        fill[1] = ToByte(pass.background.g);
        fill[2] = ToByte(pass.background.b);
        fill[3] = ToByte(pass.background.a);
    }
    void Draw(const DrawBatch&) override {}
    int DrawOverlay(const render::DrawList2D& list, int, int) override {
        // Counts the commands that have something to draw; empty ones are not included.
        return static_cast<int>(std::count_if(list.commands.begin(), list.commands.end(),
                                              [](const render::DrawCmd2D& c) { return c.indexCount > 0; }));
    }
    bool ReadPixels(const RenderTexture* target, render::Texture& out) override {
        const int w = target ? target->width() : width_, h = target ? target->height() : height_;
        const uint8_t* fill = target ? target->nullFill : screenFill_;
        // The output takes the target's size, or that of the latest BeginFrame for the screen,
        // before its pixels are filled four bytes at a time.
        if (out.width() != w || out.height() != h) out.Resize(w, h);
        auto& px = out.MutablePixels();
        for (size_t i = 0; i + 3 < px.size(); i += 4) std::copy(fill, fill + 4, px.begin() + i);
        return true;
    }

  private:
    int width_ = 0, height_ = 0;
    uint8_t screenFill_[4] = {0, 0, 0, 255};
};

}  // namespace

std::unique_ptr<RenderBackend> CreateNullBackend() {
    return std::make_unique<NullBackend>();
}

}  // namespace engine
