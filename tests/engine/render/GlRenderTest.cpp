// The OpenGL ES backend on a real context (SDL's offscreen driver when there is no display).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/render/Image.h"
#include "engine/render/Overlay2D.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Window.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;

namespace {

class GlRenderTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* d = std::getenv("DISPLAY");
        if (!(d && *d) && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions o;
        o.width = 128;
        o.height = 96;
        o.hidden = true;
        WindowError err;
        window_ = Window::Open(o, err).release();
        if (!window_) skipReason_ = new std::string(err.message);
    }
    static void TearDownTestSuite() {
        delete window_;
        window_ = nullptr;
        SDL_Quit();
    }
    void SetUp() override {
        if (!window_) GTEST_SKIP() << "no GL context can be created here: " << *skipReason_;
        Screen::Set(window_->drawableWidth(), window_->drawableHeight());
        RenderSettings::Reset();
        rt = std::make_unique<Runtime>();
        std::string error;
        auto backend = CreateGlBackend(&error);
        ASSERT_TRUE(backend) << error;
        rs = std::make_shared<RenderSystem>(std::move(backend));
        rt->AddSystem(rs);
    }
    void TearDown() override {
        rt.reset();
        rs.reset();
    }

    Camera& MakeCamera(Color bg) {
        GameObject& go = GameObject::Create("Camera");
        go.SetTag("MainCamera");
        auto& cam = go.AddComponent<Camera>();
        cam.backgroundColor = bg;
        go.transform().SetPosition({0, 0, -5});
        return cam;
    }
    static const uint8_t* At(const render::Texture& t, int x, int y) {
        return &t.pixels()[(size_t(y) * t.width() + x) * 4];
    }

    static Window* window_;
    static std::string* skipReason_;
    std::unique_ptr<Runtime> rt;
    std::shared_ptr<RenderSystem> rs;
};
Window* GlRenderTest::window_ = nullptr;
std::string* GlRenderTest::skipReason_ = nullptr;

struct SolidOverlay : render::OverlayProvider {
    SolidOverlay() { render::OverlayRegistry::Add(this); }
    ~SolidOverlay() override { render::OverlayRegistry::Remove(this); }
    int overlaySortOrder() const override { return 0; }
    void BuildOverlay(render::DrawList2D& out, int, int) override {
        out.AddQuad(nullptr, {}, {0, 0}, {16, 8}, {0, 0}, {1, 1}, Color::green());
        // Clipped away entirely except a 4x4 corner.
        out.AddQuad(nullptr, {40, 0, 4, 4}, {0, 0}, {100, 100}, {0, 0}, {1, 1}, Color(1, 0, 1, 1));
    }
};

}  // namespace

// A camera draws into a render texture: the box in the middle, the clear colour around it; a
// material swapped at run time shows in the next frame; the PNG holds the same pixels.
TEST_F(GlRenderTest, CameraIntoRenderTextureAndPng) {
    Camera& cam = MakeCamera(Color(0, 0, 1, 1));
    auto target = std::make_shared<RenderTexture>(64, 64);
    cam.targetTexture = target;
    auto red = Material::Create(ShaderKind::Unlit, Color::red());
    GameObject& box = CreatePrimitive(PrimitiveType::Box, red);
    rt->Step();

    render::Texture px(1, 1);
    ASSERT_TRUE(target->ReadPixels(px));
    ASSERT_EQ(px.width(), 64);
    EXPECT_GT(At(px, 32, 32)[0], 240);
    EXPECT_LT(At(px, 32, 32)[2], 10);
    EXPECT_LT(At(px, 1, 1)[0], 10);
    EXPECT_GT(At(px, 1, 1)[2], 240);

    box.GetComponent<MeshRenderer>()->SetMaterial(Material::Create(ShaderKind::Unlit, Color::green()));
    rt->Step();
    ASSERT_TRUE(target->ReadPixels(px));
    EXPECT_GT(At(px, 32, 32)[1], 240);
    EXPECT_LT(At(px, 32, 32)[0], 10);

    const auto dir =
        std::filesystem::path(std::getenv("VANTO_TEST_TMP") ? std::getenv("VANTO_TEST_TMP") : "/tmp") /
        "gl-render-test";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "target.png").string();
    std::string error;
    ASSERT_TRUE(target->SavePNG(file, &error)) << error;
    auto loaded = render::LoadImage(file, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->pixels(), px.pixels());
    EXPECT_FALSE(render::SavePNG(px, (dir / "missing-folder" / "x.png").string(), &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

// Lit faces: the side facing the light is brighter than the side facing away, and fog pulls a far
// object towards the fog colour.
TEST_F(GlRenderTest, LightingAndFog) {
    Camera& cam = MakeCamera(Color::black());
    auto target = std::make_shared<RenderTexture>(64, 64);
    cam.targetTexture = target;
    GameObject& sun = GameObject::Create("Sun");
    sun.AddComponent<Light>();
    sun.transform().SetEulerAngles({0, 90, 0});  // shines along +x: lights the -x face
    RenderSettings::ambientLight = Color(0.1f, 0.1f, 0.1f);
    GameObject& box = CreatePrimitive(PrimitiveType::Box, Material::Create(ShaderKind::Lit, Color::white()));
    box.transform().SetEulerAngles({0, 45, 0});  // shows its -x and -z faces to the camera
    rt->Step();
    render::Texture px(1, 1);
    ASSERT_TRUE(target->ReadPixels(px));
    const int lit = At(px, 26, 32)[0], dark = At(px, 38, 32)[0];  // left half: the -x face
    EXPECT_GT(lit, dark + 60) << "lit " << lit << " dark " << dark;

    RenderSettings::fog = true;
    RenderSettings::fogColor = Color(0, 1, 0);
    RenderSettings::fogStartDistance = 0;
    RenderSettings::fogEndDistance = 5;
    rt->Step();
    ASSERT_TRUE(target->ReadPixels(px));
    EXPECT_GT(At(px, 32, 32)[1], 200);
    EXPECT_LT(At(px, 32, 32)[0], 60);
}

// A thousand identical boxes are one draw call on the GL backend too; overlays land at their pixel
// positions (origin top-left) with clipping, over the 3D picture.
TEST_F(GlRenderTest, InstancingAndOverlayOnScreen) {
    Camera& cam = MakeCamera(Color(0.5f, 0.5f, 0.5f, 1));
    cam.transform().SetPosition({0, 40, -40});
    cam.transform().LookAt(Vector3(0, 0, 10));
    auto mat = Material::Create(ShaderKind::Lit, Color(1, 0.5f, 0));
    for (int i = 0; i < 1000; ++i)
        CreatePrimitive(PrimitiveType::Box, mat)
            .transform()
            .SetPosition({float(i % 40) - 20, 0, float(i / 40)});
    SolidOverlay overlay;
    render::Texture shot(1, 1);
    rs->CaptureScreen([&](const render::Texture& t) { shot = t; });
    rt->Step();
    EXPECT_EQ(rs->stats().drawCalls, 1 + 2);
    EXPECT_GT(rs->stats().instances, 900);
    ASSERT_EQ(shot.width(), Screen::width());
    EXPECT_GT(At(shot, 4, 4)[1], 240);  // the green quad, top-left
    EXPECT_LT(At(shot, 4, 4)[0], 10);
    EXPECT_GT(At(shot, 42, 2)[0], 240);  // the clipped magenta corner
    EXPECT_GT(At(shot, 42, 2)[2], 240);
    EXPECT_FALSE(At(shot, 50, 20)[0] > 240 && At(shot, 50, 20)[2] > 240);  // clipped away
}

// The chooser set-up: a second camera, later in depth, clears only depth and draws one layer over
// the main camera's picture; the main camera leaves that layer out.
TEST_F(GlRenderTest, SecondCameraDrawsOneLayerOnTop) {
    Camera& mainCam = MakeCamera(Color(0, 0, 1, 1));
    auto target = std::make_shared<RenderTexture>(64, 64);
    mainCam.targetTexture = target;
    constexpr int kChooserLayer = 9;
    mainCam.cullingMask = ~(1 << kChooserLayer);
    GameObject& chooserObj = GameObject::Create("Chooser camera");
    auto& chooser = chooserObj.AddComponent<Camera>();
    chooser.depth = 1;
    chooser.clearFlags = CameraClearFlags::Depth;
    chooser.cullingMask = 1 << kChooserLayer;
    chooser.orthographic = true;
    chooser.orthographicSize = 2;
    chooser.targetTexture = target;
    chooserObj.transform().SetPosition({100, 0, -5});

    GameObject& world =
        CreatePrimitive(PrimitiveType::Box, Material::Create(ShaderKind::Unlit, Color::red()));
    world.transform().SetLocalScale({4, 4, 1});  // fills the middle of the main view
    GameObject& car =
        CreatePrimitive(PrimitiveType::Sphere, Material::Create(ShaderKind::Unlit, Color::green()));
    car.SetLayer(kChooserLayer);
    car.transform().SetPosition({100, 0, 0});
    GameObject& hidden =
        CreatePrimitive(PrimitiveType::Box, Material::Create(ShaderKind::Unlit, Color::white()));
    hidden.SetLayer(kChooserLayer);
    hidden.transform().SetPosition({0, 0, -2});  // in front of the main camera, but not on its layers
    rt->Step();

    render::Texture px(1, 1);
    ASSERT_TRUE(target->ReadPixels(px));
    EXPECT_GT(At(px, 32, 32)[1], 240) << "the chooser's car on top";
    EXPECT_LT(At(px, 32, 32)[0], 10);
    EXPECT_GT(At(px, 32, 12)[0], 240) << "the main camera's red box kept around it";
    EXPECT_GT(At(px, 1, 1)[2], 240) << "the main camera's clear colour in the corner";
    // Beside the round car, where the white box would be if the main camera drew the chooser layer.
    EXPECT_GT(At(px, 25, 25)[0], 240);
    EXPECT_LT(At(px, 25, 25)[1], 10);
    EXPECT_EQ(rs->stats().cameras, 2);
}
