#pragma once
// Pictures to and from bytes for the web service: fetched images (PNG, JPEG, GIF's first frame)
// and the PNG of an uploaded profile picture.
#include "engine/render/Texture.h"

#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The longest side a decoded picture may have.
inline constexpr unsigned kMaxImageSide = 4096;

// A GIF's frames, each composed at the size of its logical screen, and their delays as the file
// gives them (milliseconds).
struct GifFrames {
    std::vector<std::shared_ptr<engine::render::Texture>> frames;
    std::vector<int> delaysMs;
};
// The first `maxFrames` frames (0: all); nullopt with `error` set as DecodeImage does.
std::optional<GifFrames> DecodeGifFrames(std::string_view bytes, std::string* error = nullptr, int maxFrames = 0);

// The width and height a PNG, JPEG or GIF header states (0 x 0 for anything else).
std::pair<unsigned, unsigned> ImageHeaderSize(std::string_view bytes);

// PNG, JPEG or GIF (its first frame); null with `error` set when the bytes are none of these,
// are damaged, or state a side longer than kMaxImageSide.
std::shared_ptr<engine::render::Texture> DecodeImage(std::string_view bytes, std::string* error = nullptr);
// The PNG encoding of the texture's RGBA pixels; "" with `error` set on failure.
std::string EncodePNG(const engine::render::Texture& texture, std::string* error = nullptr);

}  // namespace platform
