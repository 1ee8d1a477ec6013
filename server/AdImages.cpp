/*
 * Paints small advertising pictures into RGB buffers and turns them into PNG or animated GIF bytes
 * held in a std::string. DrawAd paints back to front, gradient, then band, then title, and sends
 * its pixels through Put, which clips at the picture's edge. EncodePng hands one picture to stb.
 * EncodeGif writes the GIF container itself: it first scans the frames for a shared palette, then
 * maps each frame to palette indices and compresses them with a fresh LzwWriter. Its frames must
 * all have the size of the first one, because that size goes into the header and drives the
 * indexing.
 */
#include "server/AdImages.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <unordered_map>

namespace server::ads {
namespace {

// 5x7 block letters; each row is 5 bits, the highest bit on the left.
const std::map<char, std::array<std::uint8_t, 7>>& Font() {
    // Built on the first call and shared afterwards. Lower-case letters have no entry, so DrawAd
    // upper-cases the title before looking it up.
    static const std::map<char, std::array<std::uint8_t, 7>> f = {
        {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
        {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
        {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
        {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
        {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
        {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
        {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
        {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
        {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
        {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
        {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
        {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
        {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
        {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
        {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
        {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
        {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
        {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
        {'!', {4, 4, 4, 4, 4, 0, 4}},        {'-', {0, 0, 0, 31, 0, 0, 0}},
        {' ', {0, 0, 0, 0, 0, 0, 0}},
    };
    return f;
}

// Pixels outside the picture are dropped, so DrawAd can let shadows and overlong titles run over
// the edge without checks of its own.
void Put(Image& img, int x, int y, std::uint32_t c) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    // The cast comes first so that the whole offset is computed in size_t. In a picture 320 wide,
    // x = 2, y = 1 gives (320 + 2) * 3 = byte 966.
    auto* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
    p[0] = static_cast<std::uint8_t>(c >> 16);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c);
}

// Scales each channel on its own, rounding down and stopping at 255 so that a percentage above 100
// cannot spill into the next channel. 200 at 61 percent becomes 122.
std::uint32_t Shade(std::uint32_t c, int percent) {
    auto ch = [&](int shift) {
        return static_cast<std::uint32_t>(std::min(255, int((c >> shift) & 255) * percent / 100));
    };
    return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

void Write(std::string* out, void* data, int size) {
    out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Variable-width LZW code stream of GIF, packed little-endian into bytes.
class LzwWriter {
  public:
    // Codes below 1 << minCodeSize stand for single pixels, so the pixel values passed to Encode
    // must stay below that bound.
    explicit LzwWriter(int minCodeSize) : min_(minCodeSize) { Reset(); }

    // prefix holds the code of the longest run matched so far, or -1 before the first pixel. For
    // pixels 7, 7, 7 with 8-bit codes, the second 7 emits 7 and stores the pair as 258; the third
    // finds that pair, and 258 is emitted after the loop.
    void Encode(const std::vector<std::uint8_t>& pixels) {
        Emit(clear_);
        int prefix = -1;
        for (std::uint8_t px : pixels) {
            if (prefix < 0) {
                prefix = px;
                continue;
            }
            // A run is its prefix code plus one more pixel. Codes stay below 4096, so the key
            // needs at most 20 bits.
            const int key = (prefix << 8) | px;
            auto it = table_.find(key);
            if (it != table_.end()) {
                prefix = it->second;
                continue;
            }
            Emit(prefix);
            table_[key] = next_++;
            // The decoder learns each entry one code later than the encoder, hence > and not >=:
            // with 9-bit codes the width grows once code 512 has been assigned and next_ is 513.
            // Growing a step earlier would put the two out of step.
            if (next_ > (1 << width_) && width_ < 12) ++width_;
            if (next_ == 4096) {  // table full: start over
                // The clear code must go out at the old 12-bit width, so it precedes Reset, which
                // returns to the starting width.
                Emit(clear_);
                Reset();
            }
            prefix = px;
        }
        if (prefix >= 0) Emit(prefix);
        Emit(clear_ + 1);
        // The last, partly filled byte goes out with zeros in its unused high bits.
        if (bits_ > 0) bytes_.push_back(static_cast<std::uint8_t>(acc_));
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  private:
    // Leaves acc_, bits_ and bytes_ alone, since the bit stream runs on across a clear code.
    void Reset() {
        table_.clear();
        clear_ = 1 << min_;
        // Two codes after the pixel values are reserved, clear and end: for 8 bits 256 and 257, so
        // the first run gets 258.
        next_ = clear_ + 2;
        width_ = min_ + 1;
    }
    // New bits go above those still waiting. At most 7 bits wait between calls and a code has at
    // most 12, so the 32-bit accumulator has room.
    void Emit(int code) {
        acc_ |= static_cast<std::uint32_t>(code) << bits_;
        bits_ += width_;
        while (bits_ >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(acc_ & 255));
            acc_ >>= 8;
            bits_ -= 8;
        }
    }
    int min_, clear_ = 0, next_ = 0, width_ = 0;
    std::unordered_map<int, int> table_;
    std::vector<std::uint8_t> bytes_;
    std::uint32_t acc_ = 0;
    int bits_ = 0;
};

// Low byte first, as GIF wants it: 320 becomes 0x40, 0x01. Values above 65535 lose their upper
// bits.
void U16(std::string& s, int v) {
    s += static_cast<char>(v & 255);
    s += static_cast<char>((v >> 8) & 255);
}

}  // namespace

Image DrawAd(int width, int height, std::uint32_t color, std::uint32_t accent, const std::string& title,
             int frame, int frames) {
    Image img{width, height, std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Put(img, x, y, Shade(color, 100 - 40 * y / std::max(1, height)));
    // A diagonal band sweeping across, one step per frame.
    const int band = std::max(8, width / 8);
    // With 320 x 50 and 10 frames, frame 5 puts the band's edge at 370 * 5 / 10 = 185. A single
    // frame has the band at a third of the width instead.
    const int offset = frames > 1 ? (width + height) * frame / frames : width / 3;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int d = x + y - offset;
            if (d >= 0 && d < band) Put(img, x, y, accent);
        }
    // Title, centred, in block letters scaled to the picture.
    std::string text;
    for (char ch : title) text += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const int glyphs = static_cast<int>(text.size());
    if (glyphs > 0) {
        // A glyph takes 6 columns, 5 plus a gap, and 2 more serve as margin. Four letters on 320 x
        // 50 give min(5, 320 / 26 = 12) = 5. The scale does not go below 1, so a very long title
        // is cut at both sides.
        const int scale = std::max(1, std::min(height / 10, width / (glyphs * 6 + 2)));
        const int textW = glyphs * 6 * scale, textH = 7 * scale;
        const int x0 = (width - textW) / 2, y0 = (height - textH) / 2;
        for (int g = 0; g < glyphs; ++g) {
            auto it = Font().find(text[g]);
            // A character without a glyph still takes up its 6 columns and shows as a gap.
            if (it == Font().end()) continue;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col) {
                    if (!(it->second[row] & (16 >> col))) continue;
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx) {
                            const int px = x0 + (g * 6 + col) * scale + dx, py = y0 + row * scale + dy;
                            // The shadow falls down and to the right, on a spot these loops reach
                            // later, so a lit pixel there is painted white over it.
                            Put(img, px + std::max(1, scale / 3), py + std::max(1, scale / 3),
                                0x202020);  // shadow
                            Put(img, px, py, 0xFFFFFF);
                        }
                }
        }
    }
    return img;
}

std::string EncodePng(const Image& image) {
    std::string out;
    // stb takes a plain function pointer, so the lambda captures nothing and the output string
    // travels through ctx. If stb fails to encode, the result stays empty.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) { Write(static_cast<std::string*>(ctx), data, size); }, &out,
        image.width, image.height, 3, image.rgb.data(), image.width * 3);
    return out;
}

std::string EncodeGif(const std::vector<Image>& frames, int delayCs) {
    if (frames.empty()) return {};
    const int w = frames[0].width, h = frames[0].height;
    // Shared palette: exact colours while they fit, otherwise 3-3-2 bits per channel.
    std::map<std::uint32_t, int> exact;
    // Collecting stops at 257 distinct colours, which is enough to know that 256 entries will not
    // do.
    for (const auto& f : frames)
        for (size_t i = 0; i < f.rgb.size() && exact.size() <= 256; i += 3)
            exact.emplace((std::uint32_t(f.rgb[i]) << 16) | (std::uint32_t(f.rgb[i + 1]) << 8) | f.rgb[i + 2],
                          0);
    const bool useExact = exact.size() <= 256;
    std::vector<std::uint32_t> palette;
    if (useExact) {
        // Replaces the placeholder 0 with the colour's palette position; the map is then the
        // lookup table for the frames.
        for (auto& [c, idx] : exact) {
            idx = static_cast<int>(palette.size());
            palette.push_back(c);
        }
    } else {
        // Index bits are rrrgggbb, and each part is stretched back to 0..255. Pixel (200, 100, 50)
        // maps to 6, 3, 0, index 204, and is shown as (218, 109, 0).
        for (int i = 0; i < 256; ++i)
            palette.push_back((std::uint32_t((i >> 5) * 255 / 7) << 16) |
                              (std::uint32_t(((i >> 2) & 7) * 255 / 7) << 8) |
                              std::uint32_t((i & 3) * 255 / 3));
    }
    // The header promises 256 entries, so a shorter palette is padded with black.
    palette.resize(256, 0);

    std::string s = "GIF89a";
    U16(s, w);
    U16(s, h);
    s += static_cast<char>(0xF7);  // global colour table, 8 bits per colour, 256 entries
    // Zero bytes are added as single characters, since a string literal would be cut at its first
    // NUL.
    s += '\0';
    s += '\0';
    for (std::uint32_t c : palette) {
        s += static_cast<char>(c >> 16);
        s += static_cast<char>(c >> 8);
        s += static_cast<char>(c);
    }
    // Loop forever.
    s += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    U16(s, 0);
    s += '\0';
    for (const auto& f : frames) {
        s += "\x21\xF9\x04";
        s += '\0';
        U16(s, delayCs);
        s += '\0';
        s += '\0';
        s += '\x2C';
        U16(s, 0);
        U16(s, 0);
        U16(s, w);
        U16(s, h);
        s += '\0';
        std::vector<std::uint8_t> indices(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < indices.size(); ++i) {
            const std::uint8_t r = f.rgb[i * 3], g = f.rgb[i * 3 + 1], b = f.rgb[i * 3 + 2];
            indices[i] =
                useExact
                    ? static_cast<std::uint8_t>(exact[(std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b])
                    : static_cast<std::uint8_t>((r >> 5) << 5 | (g >> 5) << 2 | (b >> 6));
        }
        // The 8 here and the code size byte written below must agree, or a decoder would read the
        // codes at the wrong width.
        LzwWriter lzw(8);
        lzw.Encode(indices);
        s += static_cast<char>(8);
        const auto& bytes = lzw.Bytes();
        // GIF carries image data in blocks of at most 255 bytes, each after its length, closed by
        // a zero length. 600 bytes become 255, 255 and 90.
        for (size_t i = 0; i < bytes.size(); i += 255) {
            const size_t n = std::min<size_t>(255, bytes.size() - i);
            s += static_cast<char>(n);
            s.append(reinterpret_cast<const char*>(bytes.data() + i), n);
        }
        s += '\0';
    }
    s += ';';
    return s;
}

}  // namespace server::ads
