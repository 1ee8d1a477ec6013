// Pictures from outside: fetched tournament pictures and own ads (PNG, JPEG, GIF) and profile
// pictures as the stored Base64 text.
#include "engine/core/Log.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/ImageCodec.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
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
    // Every picture goes through the decoder: its budget refuses the costly ones before the work.
    std::string error;
    if (auto tex = platform::DecodeImage(bytes, &error)) {
        if (tex->width() <= 0 || tex->height() <= 0) __builtin_trap();
        if (static_cast<size_t>(tex->width()) * tex->height() > platform::kMaxImagePixels) __builtin_trap();
        // The encoder takes the profile picture, at most 750 a side: larger ones only cost time.
        if (tex->width() <= 1024 && tex->height() <= 1024) (void)platform::EncodePNG(*tex, &error);
    } else if (error.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    // Every frame of a GIF, as the ad player decodes it.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "GIF") {
        error.clear();
        if (auto gif = platform::DecodeGifFrames(bytes, &error)) {
            if (gif->frames.empty() || gif->frames.size() > platform::kMaxGifFrames ||
                gif->frames.size() != gif->delaysMs.size())
                __builtin_trap();
        } else if (error.empty()) {
            __builtin_trap();
        }
    }
    // The stored profile picture's path (Base64 around the same decoder), for the sizes it has.
    if (size > 256 * 1024) return 0;
    try {
        (void)platform::QuorvixUtils::StringToTexture(platform::QuorvixUtils::Base64Encode(bytes));
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
