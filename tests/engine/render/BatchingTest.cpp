#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Overlay2D.h"
#include "engine/render/RenderTexture.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;

namespace {

struct BatchingTest : render_test::NullRenderFixture {
    // n boxes in rows of 40 centred on x = 0, `spacing` apart.
    void Boxes(int n, const std::shared_ptr<Material>& mat, int layer = 0, float spacing = 1.0f) {
        for (int i = 0; i < n; ++i) {
            GameObject& go = CreatePrimitive(PrimitiveType::Box, mat);
            go.SetLayer(layer);
            go.transform().SetPosition(
                {(static_cast<float>(i % 40) - 19.5f) * spacing, 0, static_cast<float>(i / 40) * spacing});
        }
    }
};

struct RecordingOverlay : render::OverlayProvider {
    int order;
    std::vector<int>* log;
    RecordingOverlay(int o, std::vector<int>* l) : order(o), log(l) { render::OverlayRegistry::Add(this); }
    ~RecordingOverlay() override { render::OverlayRegistry::Remove(this); }
    int overlaySortOrder() const override { return order; }
    void BuildOverlay(render::DrawList2D& out, int w, int h) override {
        log->push_back(order);
        out.AddQuad(nullptr, {}, {0, 0}, {float(w), float(h)}, {0, 0}, {1, 1}, Color::white());
        auto tex = std::make_shared<render::Texture>(2, 2);
        out.AddQuad(tex, {}, {0, 0}, {10, 10}, {0, 0}, {1, 1}, Color::white());
    }
};

}  // namespace

// Identical boxes share one instanced draw whatever their number; each further material (or a
// renderer's own material copy) adds exactly one draw.
TEST_F(BatchingTest, DrawCallsStayFlatWithIdenticalObjects) {
    MakeCamera({0, 30, -30}, {0, 0, 10});
    auto red = Material::Create(ShaderKind::Lit, Color::red());
    Boxes(10, red, 0, 0.1f);
    rt->Step();
    const RenderStats ten = rs->stats();
    EXPECT_EQ(ten.drawCalls, 1);
    EXPECT_EQ(ten.instances, 10);

    Boxes(990, red);
    rt->Step();
    const RenderStats thousand = rs->stats();
    EXPECT_EQ(thousand.drawCalls, 1);
    EXPECT_EQ(thousand.instances + thousand.culled, 1000);
    EXPECT_GT(thousand.instances, 500);
    EXPECT_EQ(thousand.triangles, 12LL * thousand.instances);

    auto blue = Material::Create(ShaderKind::Unlit, Color::blue());
    Boxes(5, blue, 0, 0.1f);
    CreatePrimitive(PrimitiveType::Box, red).GetComponent<MeshRenderer>()->material().color = Color::green();
    rt->Step();
    EXPECT_EQ(rs->stats().drawCalls, 3);
}

// A camera draws only the layers in its mask; objects outside its view are culled.
TEST_F(BatchingTest, CullingMaskAndFrustum) {
    Camera& cam = MakeCamera({0, 0, -10}, {0, 0, 0});
    auto mat = Material::Create();
    Boxes(3, mat, 0, 0.1f);
    GameObject& chooser = CreatePrimitive(PrimitiveType::Sphere, mat);
    chooser.SetLayer(8);
    GameObject& behind = CreatePrimitive(PrimitiveType::Cylinder, mat);
    behind.transform().SetPosition({0, 0, -20});

    rt->Step();
    EXPECT_EQ(rs->stats().drawCalls, 2);  // boxes and the sphere; the cylinder is behind the camera
    EXPECT_EQ(rs->stats().culled, 1);

    cam.cullingMask = 1 << 8;
    rt->Step();
    EXPECT_EQ(rs->stats().drawCalls, 1);
    EXPECT_EQ(rs->stats().instances, 1);

    chooser.SetActive(false);
    rt->Step();
    EXPECT_EQ(rs->stats().drawCalls, 0);
}

// Overlays draw after the cameras in ascending sort order, registration order breaking ties, and
// their commands count as draw calls.
TEST_F(BatchingTest, OverlaysInSortOrder) {
    MakeCamera({0, 0, -10}, {0, 0, 0});
    std::vector<int> log;
    RecordingOverlay late(10, &log), early(-5, &log), middle(0, &log);
    rt->Step();
    EXPECT_EQ(log, (std::vector<int>{-5, 0, 10}));
    EXPECT_EQ(rs->stats().overlayDrawCalls, 6);
    EXPECT_EQ(rs->stats().drawCalls, 6);
    EXPECT_EQ(rs->stats().cameras, 1);
}

// A camera with a target texture draws there; the null backend reads back its clear colour, and
// the screen capture hands over the screen-sized picture.
TEST_F(BatchingTest, RenderTargetsAndCaptureWorkHeadless) {
    Camera& cam = MakeCamera({0, 0, -10}, {0, 0, 0});
    cam.backgroundColor = Color(1, 0, 0, 1);
    auto rtex = RenderTexture::GetTemporary(64, 32);
    cam.targetTexture = rtex;
    EXPECT_EQ(cam.pixelWidth(), 64);
    rt->Step();
    auto px = rtex->ReadPixels();
    ASSERT_TRUE(px);
    EXPECT_EQ(px->width(), 64);
    EXPECT_EQ(px->pixels()[0], 255);
    EXPECT_EQ(px->pixels()[1], 0);
    cam.targetTexture.reset();
    RenderTexture::ReleaseTemporary(rtex);
    EXPECT_EQ(RenderTexture::GetTemporary(64, 32), rtex);

    int w = 0;
    rs->CaptureScreen([&](const render::Texture& t) { w = t.width(); });
    rt->Step();
    EXPECT_EQ(w, 540);
}
