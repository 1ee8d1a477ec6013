#pragma once
// An offscreen colour target (RGBA8) with an optional depth buffer: a camera whose targetTexture is
// set draws into it instead of the screen. Its pixels can be read back and saved as PNG.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace engine {

class RenderTexture {
  public:
    RenderTexture(int width, int height, int depthBits = 24)
        : width_(width), height_(height), depth_(depthBits) {}
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    // Pooled targets for one-off captures; release them when done.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits = 24);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& rt);

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depth_; }

    // Copies what was last drawn into `into` (resized to fit), top row first. False when nothing can
    // be read (no renderer running).
    bool ReadPixels(render::Texture& into) const;
    std::shared_ptr<render::Texture> ReadPixels() const;
    // Writes the current contents as a PNG; false with `error` set when it cannot.
    bool SavePNG(const std::string& path, std::string* error = nullptr) const;

    // Owned by the render backend.
    uint32_t backendHandle = 0;
    // What the null backend "draws": the clear colour of the last camera that rendered here.
    uint8_t nullFill[4] = {0, 0, 0, 0};

  private:
    int width_, height_, depth_;
};

}  // namespace engine
