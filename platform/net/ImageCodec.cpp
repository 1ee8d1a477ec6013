#include "platform/net/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>

// GIFs decode through stb_image, whose canvas is the logical screen that the header states (and
// this file checks): SDL_image's GIF loader sizes its picture by whatever frame descriptor it
// comes across, which a few hostile bytes make gigabytes. Every allocation stb makes is capped
// too. Static, so the server's own copy of stb in the same program does not clash.
namespace platform::gifdetail {
constexpr size_t kMaxDecodeBytes = 256u << 20;
inline void* Malloc(size_t n) {
    return n > kMaxDecodeBytes ? nullptr : std::malloc(n);
}
inline void* Realloc(void* p, size_t n) {
    return n > kMaxDecodeBytes ? nullptr : std::realloc(p, n);
}
}  // namespace platform::gifdetail
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_MALLOC(n) platform::gifdetail::Malloc(n)
#define STBI_REALLOC(p, n) platform::gifdetail::Realloc(p, n)
#define STBI_FREE(p) std::free(p)
#include <stb/stb_image.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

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

enum class Format { Unknown, Png, Jpeg, Gif };

Format Sniff(std::string_view b) {
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return Format::Png;
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return Format::Jpeg;
    if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return Format::Gif;
    return Format::Unknown;
}

unsigned Byte(std::string_view b, size_t i) {
    return static_cast<unsigned char>(b[i]);
}

// The picture's size as its header states it, before anything is decoded (0 x 0 when the header
// is cut short or, for JPEG, no frame header is found).
std::pair<unsigned, unsigned> HeaderSize(Format f, std::string_view b) {
    switch (f) {
        case Format::Png:
            if (b.size() < 24) return {0, 0};
            return {Byte(b, 16) << 24 | Byte(b, 17) << 16 | Byte(b, 18) << 8 | Byte(b, 19),
                    Byte(b, 20) << 24 | Byte(b, 21) << 16 | Byte(b, 22) << 8 | Byte(b, 23)};
        case Format::Gif: {
            // The logical screen, and the first frame (the one decoded), which may be larger.
            if (b.size() < 13) return {0, 0};
            unsigned w = Byte(b, 6) | Byte(b, 7) << 8, h = Byte(b, 8) | Byte(b, 9) << 8;
            size_t i = 13;
            if (Byte(b, 10) & 0x80) i += 3u << ((Byte(b, 10) & 7) + 1);
            while (i < b.size()) {
                const unsigned block = Byte(b, i);
                if (block == 0x2C) {
                    if (i + 9 > b.size()) return {0, 0};
                    const unsigned left = Byte(b, i + 1) | Byte(b, i + 2) << 8;
                    const unsigned top = Byte(b, i + 3) | Byte(b, i + 4) << 8;
                    const unsigned fw = Byte(b, i + 5) | Byte(b, i + 6) << 8;
                    const unsigned fh = Byte(b, i + 7) | Byte(b, i + 8) << 8;
                    return {std::max(w, left + fw), std::max(h, top + fh)};
                }
                if (block == 0x3B) return {w, h};  // the trailer: no frame
                if (block != 0x21) {
                    ++i;  // decoders step over stray bytes between blocks, so this walk does too
                    continue;
                }
                i += 2;  // extension introducer and label, then its sub-blocks
                while (i < b.size() && Byte(b, i) != 0) i += 1 + Byte(b, i);
                ++i;
            }
            return {w, h};
        }
        case Format::Jpeg:
            // Walk the marker segments to the first frame header (SOF0-SOF15 but DHT, JPG, DAC).
            for (size_t i = 2; i + 9 < b.size();) {
                if (Byte(b, i) != 0xFF) return {0, 0};
                const unsigned marker = Byte(b, i + 1);
                if (marker == 0xFF) {
                    ++i;
                    continue;
                }
                const size_t length = Byte(b, i + 2) << 8 | Byte(b, i + 3);
                if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                    return {Byte(b, i + 7) << 8 | Byte(b, i + 8), Byte(b, i + 5) << 8 | Byte(b, i + 6)};
                if (length < 2) return {0, 0};
                i += 2 + length;
            }
            return {0, 0};
        case Format::Unknown:
            break;
    }
    return {0, 0};
}

}  // namespace

std::optional<GifFrames> DecodeGifFrames(std::string_view bytes, std::string* error, int maxFrames) {
    auto fail = [&](std::string why) -> std::optional<GifFrames> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (Sniff(bytes) != Format::Gif) return fail("not a picture: not a GIF");
    const auto [w, h] = HeaderSize(Format::Gif, bytes);
    if (w == 0 || h == 0) return fail("not a picture: no size in its header");
    if (w > kMaxImageSide || h > kMaxImageSide)
        return fail("picture too large: " + std::to_string(w) + " x " + std::to_string(h));
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return fail("picture too large");
    int* delays = nullptr;
    int x = 0, y = 0, z = 0, comp = 0;
    stbi_uc* pixels = stbi_load_gif_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &delays, &x, &y, &z, &comp, 4);
    if (!pixels || x <= 0 || y <= 0 || z <= 0) {
        std::free(pixels);
        std::free(delays);
        return fail(std::string("not a picture: ") + (stbi_failure_reason() ? stbi_failure_reason() : "damaged GIF"));
    }
    GifFrames out;
    const size_t frameBytes = static_cast<size_t>(x) * static_cast<size_t>(y) * 4;
    for (int i = 0; i < z && (maxFrames <= 0 || i < maxFrames); ++i) {
        auto tex = std::make_shared<engine::render::Texture>(x, y);
        std::memcpy(tex->MutablePixels().data(), pixels + frameBytes * static_cast<size_t>(i), frameBytes);
        out.frames.push_back(std::move(tex));
        out.delaysMs.push_back(delays ? delays[i] : 0);
    }
    std::free(pixels);
    std::free(delays);
    return out;
}

std::pair<unsigned, unsigned> ImageHeaderSize(std::string_view bytes) {
    return HeaderSize(Sniff(bytes), bytes);
}

std::shared_ptr<engine::render::Texture> DecodeImage(std::string_view bytes, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<engine::render::Texture> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("empty image");
    // Only the three formats pictures come in reach a decoder (SDL_image would also try SVG, TGA,
    // XCF... on anything), and only up to a size whose pixels fit in memory comfortably.
    const Format format = Sniff(bytes);
    if (format == Format::Unknown) return fail("not a picture: not PNG, JPEG or GIF");
    const auto [w, h] = HeaderSize(format, bytes);
    if (w == 0 || h == 0) return fail("not a picture: no size in its header");
    if (w > kMaxImageSide || h > kMaxImageSide)
        return fail("picture too large: " + std::to_string(w) + " x " + std::to_string(h));
    if (format == Format::Gif) {
        auto frames = DecodeGifFrames(bytes, error, 1);
        if (!frames) return nullptr;
        return frames->frames.front();
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail(SDL_GetError());
    SDL_Surface* loaded = format == Format::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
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
