#pragma once
// PNG files for textures (SDL2_image).
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace engine::render {

bool SavePNG(const Texture& texture, const std::string& path, std::string* error = nullptr);
// Null with `error` set when the file cannot be read or decoded.
std::shared_ptr<Texture> LoadImage(const std::string& path, std::string* error = nullptr);

}  // namespace engine::render
