/*
 * Rasterizes characters with SDL_ttf and packs their alpha into texture pages. FontLibrary exists
 * once per thread and opens one FontFace for each style and pixel size asked for. A face
 * rasterizes a character on its first Get, hands the bitmap to FontLibrary::Pack and turns the
 * returned page and position into texture coordinates. Init runs once, on first need; if it fails,
 * no faces are given out, but the white texture still works.
 */
#include "engine/ui/Font.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/ui/Utf8.h"

namespace engine::ui {
namespace {
// SDL_ttf's start and its opening and closing of faces share one FreeType library: one thread at a
// time (each thread draws with faces of its own).
std::mutex& TtfFaces() {
    // One mutex for the whole process, in contrast to the library instances, which are per thread.
    static std::mutex m;
    return m;
}
}  // namespace
namespace {
// Indexed by the integer value of FontStyle, so the order must match that enum.
constexpr const char* kFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                   "DejaVuSans-BoldOblique.ttf"};
constexpr int kMaxPixelSize = 512;
constexpr char32_t kMissing = kReplacementChar;
}  // namespace

FontFace::FontFace(TTF_Font* font, int pixelSize) : font_(font), pixelSize_(pixelSize) {
    ascent_ = TTF_FontAscent(font_);
    descent_ = TTF_FontDescent(font_);
    lineSkip_ = TTF_FontLineSkip(font_);
}

FontFace::~FontFace() {
    // A face may outlive SDL_ttf at shutdown, and closing a font after TTF_Quit is not valid.
    if (font_ && TTF_WasInit()) {
        std::lock_guard<std::mutex> lock(TtfFaces());
        TTF_CloseFont(font_);
    }
}

// ASCII uses a flat array with ready flags, the rest a map. Substitutes for missing characters are
// stored under the requested character too, so the search for them runs once.
const Glyph& FontFace::Get(char32_t c) {
    if (c < 128) {
        if (!asciiReady_[c]) {
            ascii_[c] = Rasterize(c);
            asciiReady_[c] = true;
        }
        return ascii_[c];
    }
    auto it = others_.find(c);
    if (it == others_.end()) it = others_.emplace(c, Rasterize(c)).first;
    return it->second;
}

Glyph FontFace::Rasterize(char32_t c) {
    Glyph g;
    if (c == U'\t') {
        // A tab is a space with four times the advance: 8 pixels become 32.
        g = Get(U' ');
        g.advance *= 4;
        return g;
    }
    if (c < 0x20 || c == 0x7F) return g;  // other control characters take no room
    if (!TTF_GlyphIsProvided32(font_, c)) {
        // Falls back to the replacement character, then to '?', then to an empty glyph. The
        // comparisons with c end the recursion when a fallback is itself missing from the font.
        if (c != kMissing && TTF_GlyphIsProvided32(font_, kMissing)) return Get(kMissing);
        if (c != U'?') return Get(U'?');
        return g;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    TTF_GlyphMetrics32(font_, c, &minx, &maxx, &miny, &maxy, &advance);
    g.advance = static_cast<float>(advance);
    SDL_Surface* s = TTF_RenderGlyph32_Blended(font_, c, SDL_Color{255, 255, 255, 255});
    if (!s) return g;
    // Fixes the layout to 32 bits with alpha in the top byte, which the shift by 24 below relies
    // on.
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!conv) return g;
    SDL_LockSurface(conv);
    const auto* px = static_cast<const uint8_t*>(conv->pixels);
    const auto alphaAt = [&](int x, int y) {
        // The pitch is in bytes and may exceed 4 * w, so the row is found on the byte pointer
        // before indexing pixels.
        return static_cast<const uint32_t*>(static_cast<const void*>(px + y * conv->pitch))[x] >> 24;
    };
    // The bounds start inverted. If no pixel has alpha, as for a space, x1 stays -1, nothing is
    // packed and the glyph keeps only its advance.
    int x0 = conv->w, y0 = conv->h, x1 = -1, y1 = -1;
    for (int y = 0; y < conv->h; ++y)
        for (int x = 0; x < conv->w; ++x)
            if (alphaAt(x, y)) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 >= x0) {
        // Both bounds are inclusive: x0 = 3 and x1 = 7 give a width of 5.
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        std::vector<unsigned char> alpha(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                alpha[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(alphaAt(x0 + x, y0 + y));
        int ax = 0, ay = 0;
        g.page = FontLibrary::Instance().Pack(w, h, alpha.data(), w, ax, ay);
        const float inv = 1.0f / FontLibrary::kPageSize;
        g.uv0 = {ax * inv, ay * inv};
        g.uv1 = {(ax + w) * inv, (ay + h) * inv};
        g.w = w;
        g.h = h;
        // SDL_ttf starts the surface at the left bearing when it is negative, and puts the
        // baseline at the ascent.
        g.x = x0 + std::min(0, minx);
        // Measured downwards from the baseline: with an ascent of 20 and the first inked row at
        // 12, y is -8, eight pixels above it.
        g.y = y0 - ascent_;
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    return g;
}

FontLibrary& FontLibrary::Instance() {
    thread_local FontLibrary lib;  // per thread: its pages belong to the thread that draws them
    return lib;
}

std::string FontLibrary::FontDirectory() {
    if (const char* env = std::getenv("VANTO_FONT_DIR"); env && *env) return env;
    return "/usr/share/fonts/truetype/dejavu";
}

bool FontLibrary::Init() {
    // Set before anything can fail, so a failed start is neither repeated nor logged again on each
    // call.
    tried_ = true;
    const std::string dir = FontDirectory();
    for (int i = 0; i < 4; ++i) {
        paths_[i] = (std::filesystem::path(dir) / kFiles[i]).string();
        std::error_code ec;
        if (!std::filesystem::exists(paths_[i], ec)) {
            error_ =
                "font file " + paths_[i] + " not found (install fonts-dejavu-core, or set VANTO_FONT_DIR)";
            Log::Error("ui: {}; texts are not drawn", error_);
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(TtfFaces());
    // Another thread's library may have started SDL_ttf already; the lock makes the check and the
    // start one step.
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error_ = std::string("SDL_ttf could not start: ") + TTF_GetError();
        Log::Error("ui: {}", error_);
        return false;
    }
    EnsureFirstPage();
    ok_ = true;
    return true;
}

bool FontLibrary::available() {
    if (!tried_) Init();
    return ok_;
}

void FontLibrary::EnsureFirstPage() {
    if (!pages_.empty()) return;
    AddPage();
    // The white block that plain-colour quads sample.
    auto& px = pages_[0]->MutablePixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) std::memset(&px[(static_cast<size_t>(y) * kPageSize + x) * 4], 255, 4);
    // Packing continues after the 4-pixel block and a 1-pixel gap, so the block is not
    // overwritten.
    shelfX_ = 5;
    shelfH_ = 4;
}

std::shared_ptr<render::Texture> FontLibrary::whiteTexture() {
    if (!tried_) Init();
    EnsureFirstPage();  // also without fonts, plain quads need it
    return pages_[0];
}

FontFace* FontLibrary::Face(FontStyle style, int pixelSize) {
    if (!available()) return nullptr;
    // Clamped before the key is built, so sizes 512 and 600 share one face.
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // The four styles fill the gap between sizes: size 24 with style 1 gives 97, and size 25
    // starts at 100.
    const int key = pixelSize * 4 + static_cast<int>(style);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second.get();
    TTF_Font* f = nullptr;
    {
        std::lock_guard<std::mutex> lock(TtfFaces());
        f = TTF_OpenFont(paths_[static_cast<int>(style)].c_str(), pixelSize);
    }
    if (!f) {
        Log::Error("ui: cannot open {}: {}", paths_[static_cast<int>(style)], TTF_GetError());
        // Remembers the failure as a null entry, which the lookup above returns without trying to
        // open the file again.
        faces_[key] = nullptr;
        return nullptr;
    }
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    auto face = std::make_unique<FontFace>(f, pixelSize);
    FontFace* raw = face.get();
    faces_[key] = std::move(face);
    return raw;
}

void FontLibrary::AddPage() {
    auto tex = std::make_shared<render::Texture>(kPageSize, kPageSize);
    tex->name = "ui-glyphs-" + std::to_string(pages_.size());
    tex->filter = render::Texture::Filter::Linear;
    // Transparent white, so that bilinear edges fade to white rather than black.
    auto& px = tex->MutablePixels();
    for (size_t i = 0; i < px.size(); i += 4) px[i] = px[i + 1] = px[i + 2] = 255;
    pages_.push_back(std::move(tex));
    shelfX_ = shelfY_ = shelfH_ = 0;
}

// Fills the page in rows, left to right, each row as high as its tallest bitmap. The 1-pixel gaps
// keep linear filtering from picking up a neighbour. After the white block, a bitmap 10 wide lands
// at x = 5 and the next at 16.
int FontLibrary::Pack(int w, int h, const unsigned char* alpha, int pitch, int& outX, int& outY) {
    EnsureFirstPage();
    w = std::min(w, kPageSize - 2);
    h = std::min(h, kPageSize - 2);
    if (shelfX_ + w + 1 > kPageSize) {
        shelfY_ += shelfH_ + 1;
        shelfX_ = 0;
        shelfH_ = 0;
    }
    // AddPage resets the shelf position, so outX and outY are read only after it. Earlier pages
    // are not filled further.
    if (shelfY_ + h + 1 > kPageSize) AddPage();
    outX = shelfX_;
    outY = shelfY_;
    auto& px = pages_.back()->MutablePixels();
    // Writes only the alpha byte; the colour stays the white set by AddPage.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[(static_cast<size_t>(outY + y) * kPageSize + outX + x) * 4 + 3] =
                alpha[static_cast<size_t>(y) * pitch + x];
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return static_cast<int>(pages_.size()) - 1;
}

}  // namespace engine::ui
