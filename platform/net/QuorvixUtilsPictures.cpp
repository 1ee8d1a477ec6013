// The picture conversions of QuorvixUtils, on the web service's picture codec.
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/ImageCodec.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace platform {

std::string QuorvixUtils::TextureToString(const engine::render::Texture& tex) {
    std::string error;
    const std::string png = EncodePNG(tex, &error);
    if (png.empty()) throw std::invalid_argument("picture not encoded: " + error);
    return Base64Encode(png);
}

std::shared_ptr<engine::render::Texture> QuorvixUtils::StringToTexture(std::string_view imageString) {
    const auto bytes = Base64Decode(imageString);
    if (!bytes) throw std::invalid_argument("picture text is not Base64");
    std::string error;
    auto tex = DecodeImage(*bytes, &error);
    if (!tex) throw std::invalid_argument("picture not decoded: " + error);
    return tex;
}

bool QuorvixUtils::LoadPNG(const std::string& filePath, engine::ui::Image& imageToReturn) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(filePath, ec)) return false;
    std::ifstream in(filePath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    auto tex = DecodeImage(bytes, &error);
    if (!tex) {
        engine::Log::Warning("LoadPNG: {} is not a picture: {}", filePath, error);
        return false;
    }
    // Sprite regions count texels from the top; the region wanted is the lower left one.
    const float size = 128;
    const float top = std::max(0.0f, static_cast<float>(tex->height()) - size);
    auto sprite = engine::ui::Sprite::Create(tex, engine::Rect{0, top, size, size}, engine::Vector2{0, 0});
    if (!sprite) return false;
    imageToReturn.sprite = std::move(sprite);
    return true;
}

}  // namespace platform
