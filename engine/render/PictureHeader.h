#pragma once
// What a PNG, JPEG or GIF file says of itself before anything is decoded: its format and the
// width and height its header states (for a GIF, its logical screen). Every decoder of outside
// pictures refuses a picture on these numbers before the decoder does the work.
#include <cstddef>
#include <string_view>
#include <utility>

namespace engine::render {

enum class PictureFormat { Unknown, Png, Jpeg, Gif };

inline PictureFormat SniffPicture(std::string_view b) {
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return PictureFormat::Png;
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return PictureFormat::Jpeg;
    if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return PictureFormat::Gif;
    return PictureFormat::Unknown;
}

// 0 x 0 when the header is cut short, the bytes are no PNG, JPEG or GIF, or (JPEG) no frame
// header is found.
inline std::pair<unsigned, unsigned> PictureHeaderSize(std::string_view b) {
    auto at = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
    switch (SniffPicture(b)) {
        case PictureFormat::Png:
            if (b.size() < 24) return {0, 0};
            return {at(16) << 24 | at(17) << 16 | at(18) << 8 | at(19), at(20) << 24 | at(21) << 16 | at(22) << 8 | at(23)};
        case PictureFormat::Gif:
            // The logical screen: frames are composed onto it and clipped to it.
            if (b.size() < 10) return {0, 0};
            return {at(6) | at(7) << 8, at(8) | at(9) << 8};
        case PictureFormat::Jpeg:
            // Walk the marker segments to the first frame header (SOF0-SOF15 but DHT, JPG, DAC).
            for (size_t i = 2; i + 9 < b.size();) {
                if (at(i) != 0xFF) return {0, 0};
                const unsigned marker = at(i + 1);
                if (marker == 0xFF) {
                    ++i;
                    continue;
                }
                const size_t length = at(i + 2) << 8 | at(i + 3);
                if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                    return {at(i + 7) << 8 | at(i + 8), at(i + 5) << 8 | at(i + 6)};
                if (length < 2) return {0, 0};
                i += 2 + length;
            }
            return {0, 0};
        case PictureFormat::Unknown:
            break;
    }
    return {0, 0};
}

}  // namespace engine::render
