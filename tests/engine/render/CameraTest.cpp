#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;

namespace {

struct CameraTest : render_test::NullRenderFixture {};

void ExpectNear(Vector3 a, Vector3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace

// Viewport -> world -> viewport and screen -> viewport -> screen return where they started, for
// perspective and orthographic cameras, full-screen and in a sub-rectangle.
TEST_F(CameraTest, ProjectionRoundTrips) {
    struct Case {
        bool ortho;
        Rect rect;
    };
    const Case cases[] = {{false, {0, 0, 1, 1}},
                          {true, {0, 0, 1, 1}},
                          {false, {0.25f, 0.1f, 0.5f, 0.8f}},
                          {true, {0.5f, 0.5f, 0.5f, 0.5f}}};
    for (const auto& c : cases) {
        Camera& cam = MakeCamera({3, 8, -6}, {0, 0, 2});
        cam.orthographic = c.ortho;
        cam.orthographicSize = 7;
        cam.rect = c.rect;
        for (Vector3 v :
             {Vector3(0.5f, 0.5f, 10), Vector3(0, 0, 1), Vector3(1, 1, 50), Vector3(0.2f, 0.9f, 3)}) {
            const Vector3 world = cam.ViewportToWorldPoint(v);
            ExpectNear(cam.WorldToViewportPoint(world), v, 1e-3f, "viewport round trip");
            const Vector3 screen = cam.ViewportToScreenPoint(v);
            ExpectNear(cam.ScreenToViewportPoint(screen), v, 1e-4f, "screen round trip");
            ExpectNear(cam.ScreenToWorldPoint(screen), world, 1e-3f, "screen to world");
            ExpectNear(cam.WorldToScreenPoint(world), screen, 0.05f, "world to screen");
            // The ray through the point passes through the world point at that depth.
            const Ray ray = cam.ViewportPointToRay(v);
            const Vector3 toPoint = world - ray.origin;
            EXPECT_LT(Vector3::Cross(ray.direction, toPoint.normalized()).magnitude(), 1e-3f);
        }
        DestroyImmediate(cam.gameObject());
    }
}

// The four viewport corners of a camera tilted 45 degrees down meet the ground where geometry
// says: 10 up and 10 back, 60 degree vertical field of view, a 540x960 screen.
TEST_F(CameraTest, ViewportCornersOnTheGroundPlane) {
    GameObject& go = GameObject::Create("Cam");
    auto& cam = go.AddComponent<Camera>();
    cam.fieldOfView = 60;
    go.transform().SetPosition({0, 10, -10});
    go.transform().SetEulerAngles({45, 0, 0});
    const Plane ground(Vector3::up(), Vector3::zero());
    struct Corner {
        Vector2 viewport;
        Vector3 hit;
    };
    // Hand-worked: the corner directions (±0.5625·tan30°, ±tan30°, 1) pitched down by 45°.
    const Corner corners[] = {{{0, 0}, {-2.912f, 0, -7.321f}},
                              {{1, 0}, {2.912f, 0, -7.321f}},
                              {{0, 1}, {-10.87f, 0, 27.32f}},
                              {{1, 1}, {10.87f, 0, 27.32f}},
                              {{0.5f, 0.5f}, {0, 0, 0}}};
    for (const auto& c : corners) {
        const Ray ray = cam.ViewportPointToRay(Vector3(c.viewport));
        float enter = 0;
        ASSERT_TRUE(ground.Raycast(ray, enter));
        ExpectNear(ray.GetPoint(enter), c.hit, 0.02f, "corner hit");
        const Vector3 back = cam.WorldToViewportPoint(c.hit);
        EXPECT_NEAR(back.x, c.viewport.x, 1e-3f);
        EXPECT_NEAR(back.y, c.viewport.y, 1e-3f);
    }
    // Screen points name the same corners in pixels, origin bottom-left.
    const Ray topRight = cam.ScreenPointToRay({540, 960, 0});
    float enter = 0;
    ASSERT_TRUE(ground.Raycast(topRight, enter));
    ExpectNear(topRight.GetPoint(enter), {10.87f, 0, 27.32f}, 0.02f, "screen corner");
    // A point behind the camera reports a negative depth.
    EXPECT_LT(cam.WorldToViewportPoint({0, 20, -30}).z, 0);
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMain) {
    Camera& other = MakeCamera({0, 0, 0}, {0, 0, 1}, "Untagged");
    Camera& first = MakeCamera({0, 1, 0}, {0, 0, 1});
    Camera& second = MakeCamera({0, 2, 0}, {0, 0, 1});
    (void)other;
    EXPECT_EQ(Camera::main(), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &second);
    second.gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    first.SetEnabled(true);
    EXPECT_EQ(Camera::main(), &first);

    first.depth = 5;
    other.depth = -1;
    const auto all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], &other);
    EXPECT_EQ(all[1], &first);
}
