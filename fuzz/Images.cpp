// Pictures from outside: fetched tournament pictures and own ads (PNG, JPEG, GIF) and profile
// pictures as the stored Base64 text.
#include "engine/core/Log.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/ImageCodec.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    // SDL keeps its error text in a buffer made the first time an error is set, for the life of
    // the thread: made here, it is not taken for a leak of the first input that fails.
    SDL_SetError("start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Every picture goes through the decoder once: its budget refuses the costly ones before the
    // work. Up to the sizes a stored profile picture has, it goes the stored way (Base64 around
    // the same decoder); larger ones straight to the decoder, as a fetched picture does.
    std::string error;
    std::shared_ptr<engine::render::Texture> tex;
    if (size <= 256 * 1024) {
        try {
            tex = platform::QuorvixUtils::StringToTexture(platform::QuorvixUtils::Base64Encode(bytes));
        } catch (const std::invalid_argument& e) {
            error = e.what();
        }
    } else {
        tex = platform::DecodeImage(bytes, &error);
    }
    if (tex) {
        if (tex->width() <= 0 || tex->height() <= 0) __builtin_trap();
        if (static_cast<size_t>(tex->width()) * tex->height() > platform::kMaxImagePixels) __builtin_trap();
        // The encoder takes the profile picture, at most 750 a side: larger ones only cost time.
        if (tex->width() <= 1024 && tex->height() <= 1024) (void)platform::EncodePNG(*tex, &error);
    } else if (error.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    // Every frame of a GIF, as the ad player decodes it (straight to the frame decoder, without
    // the picture decoder's look at the header first).
    if (bytes.substr(0, 3) == "GIF") {
        error.clear();
        if (auto gif = platform::DecodeGifFrames(bytes, &error)) {
            if (gif->frames.empty() || gif->frames.size() > platform::kMaxGifFrames ||
                gif->frames.size() != gif->delaysMs.size() || (tex && gif->frames.front()->pixels() != tex->pixels()))
                __builtin_trap();
        } else if (error.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
