#pragma once
// A texture as the engine sees it: RGBA8 pixels on the CPU side, uploaded by the render backend
// whenever its version changes. Shared between materials, sprites and glyph atlases.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine::render {

class Texture {
public:
    enum class Filter { Nearest, Linear };
    enum class Wrap { Clamp, Repeat };

    Texture(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height * 4, 0) {}
    Texture(int width, int height, std::vector<uint8_t> rgba) : width_(width), height_(height), pixels_(std::move(rgba)) {
        pixels_.resize(size_t(width) * height * 4, 0);
    }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Gives write access and marks the texture for upload.
    std::vector<uint8_t>& MutablePixels() {
        ++version_;
        return pixels_;
    }
    void Resize(int width, int height) {
        width_ = width;
        height_ = height;
        pixels_.assign(size_t(width) * height * 4, 0);
        ++version_;
    }
    uint64_t version() const { return version_; }

    Filter filter = Filter::Linear;
    Wrap wrap = Wrap::Clamp;
    bool mipmaps = false;
    std::string name;

    // Owned by the render backend: its handle and the version it last uploaded.
    uint32_t backendHandle = 0;
    uint64_t uploadedVersion = 0;

private:
    int width_, height_;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 1;
};

}  // namespace engine::render
