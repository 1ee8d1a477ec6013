// The fonts of a build without a font library (the simulation-only builds for other targets,
// cmake/VantoSimulationCore.cmake): no face opens, so texts lay out empty, as they do where the
// font files are missing; plain-colour quads still get their white block.
#include <algorithm>
#include <cstring>
#include <cstdlib>

#include "engine/ui/Font.h"

namespace engine::ui {

FontFace::~FontFace() = default;
const Glyph& FontFace::Get(char32_t) {
    return ascii_[0];  // no face is ever made: never reached
}

FontLibrary& FontLibrary::Instance() {
    thread_local FontLibrary lib;
    return lib;
}

std::string FontLibrary::FontDirectory() {
    if (const char* env = std::getenv("VANTO_FONT_DIR"); env && *env) return env;
    return "/usr/share/fonts/truetype/dejavu";
}

bool FontLibrary::available() {
    tried_ = true;
    error_ = "this build has no font library";
    return false;
}

FontFace* FontLibrary::Face(FontStyle, int) {
    available();
    return nullptr;
}

void FontLibrary::AddPage() {
    pages_.push_back(std::make_shared<render::Texture>(kPageSize, kPageSize));
}

void FontLibrary::EnsureFirstPage() {
    if (!pages_.empty()) return;
    AddPage();
    auto& px = pages_[0]->MutablePixels();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) std::memset(&px[(static_cast<size_t>(y) * kPageSize + x) * 4], 255, 4);
}

std::shared_ptr<render::Texture> FontLibrary::whiteTexture() {
    EnsureFirstPage();
    return pages_[0];
}

int FontLibrary::Pack(int, int, const unsigned char*, int, int& outX, int& outY) {
    EnsureFirstPage();
    outX = outY = 0;
    return 0;
}

}  // namespace engine::ui
