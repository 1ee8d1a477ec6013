// The picture conversions of QuorvixUtils: PNG as Base64 text and back, and loading a file into
// an image element.
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "platform/core/QuorvixUtils.h"
#include "tests/platform/PlatformTestStores.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

using platform::QuorvixUtils;

namespace {

// Fills every byte of the picture from its index, so a lost, swapped or shifted byte shows up in
// the comparison after a round trip.
std::shared_ptr<engine::render::Texture> Checker(int w, int h) {
    auto t = std::make_shared<engine::render::Texture>(w, h);
    auto& px = t->MutablePixels();
    // Byte 3 becomes 111, byte 4 becomes 148 + 1 = 149, and byte 7 becomes 259 + 1 = 260, which
    // the mask wraps to 4.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i * 37 + i / 4) & 0xFF);
    return t;
}

}  // namespace

TEST(QuorvixUtilsPictures, TextAndBackGivesTheSamePicture) {
    const auto original = Checker(5, 3);  // odd sizes and varied alpha
    const std::string text = QuorvixUtils::TextureToString(*original);
    // Checked with ASSERT first, because the next line dereferences the optional.
    ASSERT_TRUE(QuorvixUtils::Base64Decode(text).has_value());
    // The first byte of a PNG signature is not a letter, so the comparison starts at offset 1.
    EXPECT_EQ(QuorvixUtils::Base64Decode(text)->substr(1, 3), "PNG");
    const auto back = QuorvixUtils::StringToTexture(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width(), 5);
    EXPECT_EQ(back->height(), 3);
    EXPECT_EQ(back->pixels(), original->pixels());
}

TEST(QuorvixUtilsPictures, BadInputIsAnErrorForTheCaller) {
    EXPECT_THROW(QuorvixUtils::StringToTexture("not base64!"), std::invalid_argument);
    // This is valid Base64, so it passes the text stage and has to be refused when the bytes are
    // read as a picture.
    EXPECT_THROW(QuorvixUtils::StringToTexture(QuorvixUtils::Base64Encode("plain text, no picture")),
                 std::invalid_argument);
    EXPECT_THROW(QuorvixUtils::TextureToString(engine::render::Texture(0, 0)), std::invalid_argument);
}

TEST(QuorvixUtilsPictures, LoadPNGGivesTheImageTheLowerLeftSquare) {
    const auto dir = platformtest::FreshDir("pictures");
    const auto path = (dir / "picture.png").string();
    {
        // The inner block closes the stream, so the whole file is on disk before LoadPNG opens it.
        std::ofstream out(path, std::ios::binary);
        out << *QuorvixUtils::Base64Decode(QuorvixUtils::TextureToString(*Checker(200, 150)));
    }
    std::ofstream(dir / "broken.png") << "not a picture";

    engine::Runtime rt;
    auto& image = engine::GameObject::Create("Picture").AddComponent<engine::ui::Image>();
    // Both failures run while the sprite is still null, so the check below proves that neither set
    // one.
    EXPECT_FALSE(QuorvixUtils::LoadPNG((dir / "missing.png").string(), image));
    EXPECT_FALSE(QuorvixUtils::LoadPNG((dir / "broken.png").string(), image));
    EXPECT_EQ(image.sprite, nullptr);  // left as it was

    ASSERT_TRUE(QuorvixUtils::LoadPNG(path, image));
    ASSERT_NE(image.sprite, nullptr);
    // The texture keeps its full width of 200; the crop to a square lives in the sprite's rect
    // alone.
    EXPECT_EQ(image.sprite->texture->width(), 200);
    // Texel rows count from the top: the lower 128 rows of 150 start at row 22.
    EXPECT_EQ(image.sprite->rect.x, 0);
    EXPECT_EQ(image.sprite->rect.y, 22);
    EXPECT_EQ(image.sprite->rect.width, 128);
    EXPECT_EQ(image.sprite->rect.height, 128);
    EXPECT_EQ(image.sprite->pivot.x, 0);
    EXPECT_EQ(image.sprite->pivot.y, 0);
}
