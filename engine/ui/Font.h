#pragma once
// Fonts for texts: the DejaVu faces (regular, bold, oblique, bold oblique) rasterized by SDL2_ttf
// into shared glyph atlas pages, one face per style and pixel size. Page 0 also holds a white
// block, so plain-colour quads batch with text into one draw command.
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::ui {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

struct Glyph {
    int page = 0;
    Vector2 uv0, uv1;
    int x = 0, y = 0;  // bitmap top-left relative to the pen on the baseline, pixels, y down
    int w = 0, h = 0;
    float advance = 0;
};

class FontFace {
  public:
    FontFace(TTF_Font* font, int pixelSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const Glyph& Get(char32_t c);
    int pixelSize() const { return pixelSize_; }
    int ascent() const { return ascent_; }
    int descent() const { return descent_; }  // negative
    int lineSkip() const { return lineSkip_; }

  private:
    Glyph Rasterize(char32_t c);
    TTF_Font* font_;
    int pixelSize_, ascent_ = 0, descent_ = 0, lineSkip_ = 0;
    std::array<Glyph, 128> ascii_{};
    std::array<bool, 128> asciiReady_{};
    std::unordered_map<char32_t, Glyph> others_;
};

class FontLibrary {
  public:
    static FontLibrary& Instance();

    // Null when the font files cannot be opened (logged once, with the folder searched).
    FontFace* Face(FontStyle style, int pixelSize);
    bool available();
    const std::string& error() const { return error_; }

    // Folder of the DejaVu fonts: $VANTO_FONT_DIR, else the Debian location.
    static std::string FontDirectory();

    std::shared_ptr<render::Texture> Page(int index) { return pages_.at(static_cast<size_t>(index)); }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    // A texel of page 0 that is opaque white: plain-colour quads sample it.
    std::shared_ptr<render::Texture> whiteTexture();
    Vector2 whiteUV() const { return {2.0f / kPageSize, 2.0f / kPageSize}; }

    // Places a w×h alpha bitmap in a page; returns the page and the top-left texel.
    int Pack(int w, int h, const unsigned char* alpha, int pitch, int& outX, int& outY);

    static constexpr int kPageSize = 1024;

  private:
    FontLibrary() = default;
    bool Init();
    void AddPage();
    void EnsureFirstPage();

    bool tried_ = false, ok_ = false;
    std::string error_;
    std::array<std::string, 4> paths_;
    std::unordered_map<int, std::unique_ptr<FontFace>> faces_;  // key: size * 4 + style
    std::vector<std::shared_ptr<render::Texture>> pages_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

}  // namespace engine::ui
