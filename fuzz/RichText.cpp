// The rich-text parser over any bytes (invalid UTF-8 included), with and without tags, and the
// colour values it reads.
#include "engine/ui/RichText.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t chars = 0;
    for (const auto& run : engine::ui::ParseRichText(text, true)) chars += run.text.size();
    (void)engine::ui::ParseRichText(text, false);
    (void)engine::ui::ParseColor(text.substr(0, 16));
    return chars > (1u << 30) ? 1 : 0;
}
