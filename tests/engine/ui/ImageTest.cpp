#include <algorithm>

#include "engine/ui/Image.h"
#include "tests/engine/ui/UiFixture.h"

using namespace uitest;

class ImageTest : public UiTest {
  protected:
    // The single quad an image draws: pixel rect (y down) and uvs.
    struct Quad {
        Rect px;
        Vector2 uv0, uv1;
    };
    // Takes vertices 0 and 2 as opposite corners of the quad. The canvas must hold nothing else
    // that draws, as exactly four vertices are expected; with fewer it returns an empty Quad
    // instead of reading past the end.
    Quad Draw(Image& img) {
        render::DrawList2D list;
        canvas->BuildOverlay(list, 540, 960);
        EXPECT_EQ(list.vertices.size(), 4u);
        if (list.vertices.size() < 4) return {};
        const auto& a = list.vertices[0];
        const auto& c = list.vertices[2];
        (void)img;
        return {{a.x, a.y, c.x - a.x, c.y - a.y}, {a.u, a.v}, {c.u, c.v}};
    }
    std::shared_ptr<render::Texture> tex = std::make_shared<render::Texture>(200, 100);
};

TEST_F(ImageTest, SpriteRegionPivotAndNativeSize) {
    // The last argument is the pixels per unit: a 40 by 60 region at 2 gives a size of 20 by 30.
    auto sprite = Sprite::Create(tex, {50, 20, 40, 60}, {0.25f, 0}, {}, 2);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->size(), Vector2(20, 30));
    EXPECT_FALSE(Sprite::Create(tex, {300, 0, 10, 10}));  // outside the texture
    EXPECT_FALSE(Sprite::Create(nullptr, {0, 0, 1, 1}));
    RectTransform& r = Add("icon");
    Image& img = r.gameObject().AddComponent<Image>();
    img.sprite = sprite;
    img.SetNativeSize();
    EXPECT_EQ(r.pivot, Vector2(0.25f, 0));
    r.anchoredPosition = {0, 0};
    const Quad q = Draw(img);
    // Pivot at the screen centre (270, 480): a quarter of the width to its left, all of it above.
    EXPECT_NEAR(q.px.x, 270 - 5, 0.01f);
    EXPECT_NEAR(q.px.yMax(), 480, 0.01f);
    EXPECT_NEAR(q.px.width, 20, 0.01f);
    EXPECT_NEAR(q.uv0.x, 50 / 200.0f, 1e-5f);
    // The region starts at 20 and is 60 high, so it ends at 80 of the texture's 100 rows.
    EXPECT_NEAR(q.uv1.y, 80 / 100.0f, 1e-5f);
}

TEST_F(ImageTest, FilledAndAspectPreservingRawTextures) {
    RectTransform& r = Add("bar");
    r.Place({0, 0}, {0, 0}, {200, 20});
    Image& img = r.gameObject().AddComponent<Image>();
    img.texture = tex;
    img.type = Image::Type::Filled;
    // A quarter of the 200 wide rect is 50 pixels. Filled from the right, those are the last 50,
    // starting at x 150 and u 0.75.
    img.fillAmount = 0.25f;
    Quad q = Draw(img);
    EXPECT_NEAR(q.px.width, 50, 0.01f);
    EXPECT_NEAR(q.uv1.x, 0.25f, 1e-5f);
    img.fillOrigin = 1;  // from the right
    q = Draw(img);
    EXPECT_NEAR(q.px.x, 150, 0.01f);
    EXPECT_NEAR(q.uv0.x, 0.75f, 1e-5f);
    img.fillAmount = 0;
    render::DrawList2D none;
    canvas->BuildOverlay(none, 540, 960);
    EXPECT_TRUE(none.vertices.empty());

    img.type = Image::Type::Simple;
    img.preserveAspect = true;  // 2:1 texture in a 200×20 rect: 40×20, centred by the pivot
    r.Place({0, 0}, {100, 10}, {200, 20});
    r.pivot = {0.5f, 0.5f};  // the rect stays at x 0..200
    q = Draw(img);
    EXPECT_NEAR(q.px.width, 40, 0.01f);
    // The rect's centre is x 100, and half of the 40 wide image lies to its left.
    EXPECT_NEAR(q.px.x, 80, 0.01f);
}

TEST_F(ImageTest, SlicedKeepsCornersAndTintMultiplies) {
    RectTransform& r = Add("frame");
    r.Place({0, 0}, {0, 0}, {300, 100});
    Image& img = r.gameObject().AddComponent<Image>();
    img.sprite = Sprite::Create(tex, {0, 0, 60, 60}, {0.5f, 0.5f}, {10, 10, 10, 10});
    img.type = Image::Type::Sliced;
    img.color = Color{1, 0.5f, 1, 1};
    img.tint = Color{0.5f, 1, 1, 1};
    render::DrawList2D list;
    canvas->BuildOverlay(list, 540, 960);
    // Borders on four sides cut the sprite into three by three quads of four vertices.
    ASSERT_EQ(list.vertices.size(), 9u * 4);
    const auto& corner = list.vertices[0];
    const auto& cornerEnd = list.vertices[2];
    EXPECT_NEAR(cornerEnd.x - corner.x, 10, 0.01f);  // a corner keeps its texel size
    // Colour and tint multiply per channel: red is 1 × 0.5 and green 0.5 × 1, both 127.5 on the
    // byte scale and rounded to 128.
    EXPECT_EQ(corner.r, 128);
    EXPECT_EQ(corner.g, 128);
    EXPECT_EQ(corner.b, 255);
    EXPECT_EQ(list.commands.size(), 1u);
}

// The circle every round shape is drawn with keeps a clear ring inside its texels: where its disc
// reached the edge of its box, the texture sampling cut it there and a large circle (an avatar, a
// glow) came out with four flat sides, a quarter of its width each.
TEST_F(ImageTest, TheCircleSpriteLeavesItsEdgeTexelsClear) {
    const auto circle = UiFactory::CircleSprite();
    ASSERT_TRUE(circle && circle->texture);
    const render::Texture& t = *circle->texture;
    const int x0 = static_cast<int>(circle->rect.x), y0 = static_cast<int>(circle->rect.y);
    const int w = static_cast<int>(circle->rect.width), h = static_cast<int>(circle->rect.height);
    auto alpha = [&](int x, int y) { return t.pixels()[(static_cast<size_t>(y0 + y) * t.width() + x0 + x) * 4 + 3]; };
    int edge = 0;
    for (int i = 0; i < w; ++i) edge = std::max({edge, int(alpha(i, 0)), int(alpha(i, h - 1))});
    for (int j = 0; j < h; ++j) edge = std::max({edge, int(alpha(0, j)), int(alpha(w - 1, j))});
    EXPECT_EQ(edge, 0) << "the disc touches its box";
    EXPECT_EQ(alpha(w / 2, h / 2), 255);
    EXPECT_EQ(w, h);
}
