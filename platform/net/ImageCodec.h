#pragma once
// Pictures to and from bytes for the web service: fetched images (PNG, JPEG, GIF's first frame)
// and the PNG of an uploaded profile picture.
#include "engine/render/Texture.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Null with `error` set when the bytes are not a picture.
std::shared_ptr<engine::render::Texture> DecodeImage(std::string_view bytes, std::string* error = nullptr);
// The PNG encoding of the texture's RGBA pixels; "" with `error` set on failure.
std::string EncodePNG(const engine::render::Texture& texture, std::string* error = nullptr);

}  // namespace platform
