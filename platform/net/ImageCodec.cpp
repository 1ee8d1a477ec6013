#include "platform/net/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace platform {
namespace {

// An SDL stream that appends what is written to a string.
struct StringSink {
    static Sint64 Size(SDL_RWops* rw) { return static_cast<Sint64>(Out(rw).size()); }
    static Sint64 Seek(SDL_RWops* rw, Sint64 offset, int whence) {
        auto& pos = Pos(rw);
        const Sint64 size = static_cast<Sint64>(Out(rw).size());
        Sint64 next = whence == RW_SEEK_SET ? offset : whence == RW_SEEK_CUR ? pos + offset : size + offset;
        if (next < 0) return -1;
        pos = next;
        return pos;
    }
    static size_t Read(SDL_RWops*, void*, size_t, size_t) { return 0; }
    static size_t Write(SDL_RWops* rw, const void* data, size_t size, size_t n) {
        auto& out = Out(rw);
        auto& pos = Pos(rw);
        const size_t bytes = size * n;
        if (static_cast<size_t>(pos) + bytes > out.size()) out.resize(static_cast<size_t>(pos) + bytes);
        std::memcpy(out.data() + pos, data, bytes);
        pos += static_cast<Sint64>(bytes);
        return n;
    }
    static int Close(SDL_RWops* rw) {
        SDL_FreeRW(rw);
        return 0;
    }
    static std::string& Out(SDL_RWops* rw) { return *static_cast<std::string*>(rw->hidden.unknown.data1); }
    static Sint64& Pos(SDL_RWops* rw) { return *static_cast<Sint64*>(rw->hidden.unknown.data2); }
};

}  // namespace

std::shared_ptr<engine::render::Texture> DecodeImage(std::string_view bytes, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<engine::render::Texture> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("empty image");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail(SDL_GetError());
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return fail(std::string("not a picture: ") + IMG_GetError());
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return fail(SDL_GetError());
    auto tex = std::make_shared<engine::render::Texture>(rgba->w, rgba->h);
    auto& px = tex->MutablePixels();
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(px.data() + size_t(y) * rgba->w * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch, size_t(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return tex;
}

std::string EncodePNG(const engine::render::Texture& texture, std::string* error) {
    if (texture.width() <= 0 || texture.height() <= 0) {
        if (error) *error = "empty picture";
        return {};
    }
    std::vector<uint8_t> pixels = texture.pixels();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), texture.width(), texture.height(), 32,
                                                        texture.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = SDL_GetError();
        return {};
    }
    std::string out;
    Sint64 pos = 0;
    SDL_RWops* rw = SDL_AllocRW();
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = StringSink::Size;
    rw->seek = StringSink::Seek;
    rw->read = StringSink::Read;
    rw->write = StringSink::Write;
    rw->close = StringSink::Close;
    rw->hidden.unknown.data1 = &out;
    rw->hidden.unknown.data2 = &pos;
    const int rc = IMG_SavePNG_RW(s, rw, 1);
    SDL_FreeSurface(s);
    if (rc != 0) {
        if (error) *error = IMG_GetError();
        return {};
    }
    return out;
}

}  // namespace platform
