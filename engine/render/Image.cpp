/*
 * Converts between textures and image files through SDL surfaces, with four bytes per pixel in R,
 * G, B, A order. Saving wraps the texture's own memory in a surface, while loading decodes,
 * converts to that layout and copies into a new texture. Both report failure through the return
 * value and an optional message.
 */
#include "engine/render/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine::render {

bool SavePNG(const Texture& texture, const std::string& path, std::string* error) {
    if (texture.width() <= 0 || texture.height() <= 0) {
        if (error) *error = "the image is empty";
        return false;
    }
    // The surface only borrows the pixels.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(texture.pixels().data()), texture.width(),
                                           texture.height(), 32, texture.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = SDL_GetError();
        return false;
    }
    const int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        if (error) *error = std::string("cannot write ") + path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

std::shared_ptr<Texture> LoadImage(const std::string& path, std::string* error) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) {
        if (error) *error = std::string("cannot read ") + path + ": " + IMG_GetError();
        return nullptr;
    }
    // Conversion makes a separate surface, so `raw` can be freed before the result is checked.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) {
        if (error) *error = SDL_GetError();
        return nullptr;
    }
    auto tex = std::make_shared<Texture>(s->w, s->h);
    auto& px = tex->MutablePixels();
    SDL_LockSurface(s);
    // SDL may pad its rows, so `pitch` can exceed w * 4, while the texture's rows are packed.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(px.data() + size_t(y) * s->w * 4, static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch,
                    size_t(s->w) * 4);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    tex->name = path;
    return tex;
}

}  // namespace engine::render
