// Pictures from outside reach a decoder only as PNG, JPEG or GIF of a sensible size.
#include "platform/net/ImageCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A w x h PNG made by the codec itself; `statedW` rewrites the width its header states.
std::string Png(int w, int h, unsigned statedW = 0) {
    engine::render::Texture t(w, h);
    std::string png = platform::EncodePNG(t);
    if (statedW)
        for (int i = 0; i < 4; ++i) png[16 + i] = static_cast<char>(statedW >> (24 - 8 * i));
    return png;
}

}  // namespace

TEST(ImageCodec, OnlyPngJpegAndGifOfASensibleSizeAreDecoded) {
    const std::string gif =
        std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
                    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                    43);
    struct Case {
        const char* name;
        std::string bytes;
        int width;             // 0: refused
        const char* because;   // part of the refusal
    };
    const Case cases[] = {
        {"png", Png(3, 2), 3, ""},
        {"gif", gif, 1, ""},
        {"svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>", 0, "not PNG, JPEG or GIF"},
        {"bmp", "BM" + std::string(60, '\0'), 0, "not PNG, JPEG or GIF"},
        {"empty", "", 0, "empty"},
        {"header only", Png(3, 2).substr(0, 20), 0, "no size"},
        {"huge stated size", Png(2, 2, 5000), 0, "too large"},
        {"truncated data", Png(3, 2).substr(0, 40), 0, "not a picture"},
        // A 1 x 1 screen whose first frame (after stray bytes, as decoders allow) is 5000 wide.
        {"gif frame larger than its screen",
         std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00\x02\x00\x2c\x00\x00\x00\x00\x88\x13\x01\x00\x00"
                     "\x02\x02\x44\x01\x00\x3b", 27),
         0, "too large"},
        // A 1 x 1 screen whose image descriptors name 20392 x 17993: no decoder sizes its canvas
        // by them.
        {"gif whose later descriptors are huge",
         std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x02\x00\x00\xf9\x04\x08\x00\x00\x00\x00\x00"
                     "\x2c\x28\x00\x00\x00\x7f\x00\x00\x00\x2c\x28\x00\x00\x02\x00\x02\x2c\x00\x44\x00\x00"
                     "\xa8\x4f\x49\x46\x01\x00\x3b", 51),
         0, "not a picture"},
        {"jpeg without a frame", std::string("\xff\xd8\xff\xe0\x00\x04\x00\x00", 8), 0, "no size"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto tex = platform::DecodeImage(c.bytes, &error);
        if (c.width) {
            ASSERT_TRUE(tex) << c.name << ": " << error;
            EXPECT_EQ(tex->width(), c.width) << c.name;
        } else {
            EXPECT_FALSE(tex) << c.name;
            EXPECT_NE(error.find(c.because), std::string::npos) << c.name << ": " << error;
        }
    }
}
