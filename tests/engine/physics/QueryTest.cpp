// Queries: overlap spheres with layer masks, rays, collider bounds, and the camera's ground
// footprint through Plane.Raycast.
#include <cmath>

#include "tests/engine/physics/PhysicsTestUtil.h"

using namespace physics_test;

namespace {

std::vector<std::string> Names(const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->gameObject().name);
    return out;
}

class Queries : public PhysicsFixture {
  protected:
    void SetUp() override {
        Put<BoxCollider>("near0", {2, 0, 0}, 0);
        auto& car = Put<SphereCollider>("near8", {0, 0, 3}, 8);  // a kinematic trigger, like the player's car
        car.GetComponent<Collider>()->SetIsTrigger(true);
        car.AddComponent<Rigidbody>().SetIsKinematic(true);
        Put<CapsuleCollider>("near9", {-3, 0, 0}, 9);
        Put<BoxCollider>("far8", {10, 0, 0}, 8);
        Put<BoxCollider>("edge", {5.4f, 0, 0}, 0);         // nearest face 4.9 from the centre
        Put<SphereCollider>("justOut", {0, 0, -5.6f}, 0);  // nearest point 5.1 away
        Put<BoxCollider>("long9", {0, 0, -8}, 9).transform().SetLocalScale({1, 1, 8});  // reaches z = -4
        Steps(1);
    }
    template <class C>
    GameObject& Put(const std::string& name, Vector3 pos, int layer) {
        GameObject& go = Make(name, pos);
        go.SetLayer(layer);
        go.AddComponent<C>();
        return go;
    }
};

}  // namespace

TEST_F(Queries, OverlapSphereHonoursTheLayerMask) {
    struct Case {
        int mask;
        std::vector<std::string> expected;  // in creation order
    };
    const Case cases[] = {
        {Physics::AllLayers, {"near0", "near8", "near9", "edge", "long9"}},
        {1 << 8, {"near8"}},
        {(1 << 8) | (1 << 9), {"near8", "near9", "long9"}},
        {1 << 0, {"near0", "edge"}},
        {0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 5, c.mask)), c.expected) << c.mask;

    Physics::SetQueriesHitTriggers(false);
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 5, 1 << 8)), std::vector<std::string>{});
    Physics::SetQueriesHitTriggers(true);
}

TEST_F(Queries, OverlapSphereSeesCollidersWhereCodeLeftThemAndSkipsSwitchedOffOnes) {
    FindGameObject("far8")->transform().SetPosition({0, 0, 0});  // moved since the last step
    FindGameObject("near0")->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_EQ(Names(Physics::OverlapSphere({0, 0, 0}, 5, 1 << 8 | 1)),
              (std::vector<std::string>{"near8", "far8", "edge"}));
    // Bad input is refused with an empty answer.
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1).empty());
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, std::nanf("")).empty());
    EXPECT_TRUE(Physics::OverlapSphere({INFINITY, 0, 0}, 1).empty());
}

TEST_F(Queries, RaycastFindsTheNearestColliderInTheMask) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({-20, 0, 0}, {1, 0, 0}), hit));
    EXPECT_EQ(hit.collider->gameObject().name, "near9");  // capsule radius 0.5 at x = -3
    EXPECT_NEAR(hit.distance, 16.5f, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(hit.point, {-3.5f, 0, 0}), 0, 1e-3f);
    EXPECT_NEAR(Vector3::Distance(hit.normal, {-1, 0, 0}), 0, 1e-3f);

    ASSERT_TRUE(Physics::Raycast(Ray({-20, 0, 0}, {1, 0, 0}), hit, Mathf::Infinity, 1 << 8));
    EXPECT_EQ(hit.collider->gameObject().name, "far8");
    EXPECT_NEAR(hit.distance, 29.5f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast(Ray({-20, 0, 0}, {1, 0, 0}), 16.0f));  // too short
    EXPECT_TRUE(Physics::Raycast(Ray({-20, 0, 0}, {1, 0, 0}), 17.0f, hit));
    EXPECT_FALSE(Physics::Raycast(Ray({-20, 0, 0}, {-1, 0, 0}), hit));  // nothing behind
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 0}), hit));     // no direction
    // A ray starting inside a box does not hit that box.
    ASSERT_TRUE(Physics::Raycast(Ray({2, 0, 0}, {1, 0, 0}), hit));
    EXPECT_EQ(hit.collider->gameObject().name, "edge");
    EXPECT_NEAR(hit.distance, 2.9f, 1e-3f);
    // The kinematic trigger is hit and reports its body.
    ASSERT_TRUE(Physics::Raycast(Vector3{0, 10, 3}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider->gameObject().name, "near8");
    EXPECT_EQ(hit.rigidbody(), FindGameObject("near8")->GetComponent<Rigidbody>());
}

TEST_F(PhysicsFixture, BoundsFollowSizeCentreScaleAndRotation) {
    GameObject& go = Make("box", {10, 0, 0});
    go.transform().SetLocalScale({1, 2, 3});
    go.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    auto& box = go.AddComponent<BoxCollider>();
    box.SetSize({2, 1, 1});
    box.SetCenter({1, 0, 0});
    const Bounds b = box.bounds();
    // Half sizes (1, 1, 1.5) turned a quarter about y; the centre (1, 0, 0) turns to -z.
    EXPECT_NEAR(Vector3::Distance(b.size(), {3, 2, 2}), 0, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(b.center, {10, 0, -1}), 0, 1e-4f);

    GameObject& s = Make("ball", {0, 0, 0});
    s.transform().SetLocalScale({1, 2, 3});
    EXPECT_NEAR(Vector3::Distance(s.AddComponent<SphereCollider>().bounds().size(), {3, 3, 3}), 0, 1e-4f);

    GameObject& c = Make("pill", {0, 0, 0});
    c.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    auto& cap = c.AddComponent<CapsuleCollider>();
    EXPECT_NEAR(Vector3::Distance(cap.bounds().size(), {1, 2, 1}), 0, 1e-4f);
    cap.SetDirection(2);  // along local z, turned to world x
    cap.SetHeight(4);
    EXPECT_NEAR(Vector3::Distance(cap.bounds().size(), {4, 1, 1}), 0, 1e-4f);
    cap.SetDirection(7);  // refused
    EXPECT_EQ(cap.direction(), 2);
}

// The ground footprint of a tilted perspective camera, as the ground controller computes it: a
// ray through each viewport corner meets the horizontal plane. There is no camera component in
// this module, so the rays are built from the camera's pose and field of view with engine math
// and the hits compared with the geometry of a camera pitched by `pitch` degrees.
TEST(PlaneRaycast, ViewportCornersOfATiltedCameraHitTheGroundWhereGeometrySays) {
    const Vector3 cam{0, 40, -20};
    const float fov = 60, aspect = 9.0f / 16.0f;
    const double ty = std::tan(fov / 2 * M_PI / 180), tx = ty * aspect;
    const Plane ground(Vector3::up(), Vector3::zero());
    struct Corner {
        const char* name;
        float u, v;
    };
    const Corner corners[] = {
        {"topLeft", 0, 1}, {"topRight", 1, 1}, {"bottomLeft", 0, 0}, {"bottomRight", 1, 0}};

    for (float pitch : {50.0f, 75.0f, 90.0f}) {
        SCOPED_TRACE(pitch);
        const Quaternion rot = Quaternion::Euler(pitch, 0, 0);
        const double th = pitch * M_PI / 180;
        Vector3 hits[4];
        for (int i = 0; i < 4; ++i) {
            const Corner& c = corners[i];
            const double x = (2 * c.u - 1) * tx, y = (2 * c.v - 1) * ty;
            const Ray ray(cam, rot * Vector3(static_cast<float>(x), static_cast<float>(y), 1));
            float enter = 0;
            ASSERT_TRUE(ground.Raycast(ray, enter)) << c.name;
            hits[i] = ray.GetPoint(enter);
            // Pitched down by th: right (1,0,0), up (0, cos, sin), forward (0, -sin, cos).
            const double dy = y * std::cos(th) - std::sin(th), dz = y * std::sin(th) + std::cos(th);
            const double t = cam.y / -dy;
            const Vector3 expected{static_cast<float>(x * t), 0, static_cast<float>(cam.z + dz * t)};
            EXPECT_NEAR(Vector3::Distance(hits[i], expected), 0, 1e-3f * static_cast<float>(t)) << c.name;
            EXPECT_NEAR(hits[i].y, 0, 1e-3f) << c.name;
        }
        // Symmetric about x = 0 and farther at the top of the screen; a trapezoid wider at the top
        // unless the camera looks straight down (a rectangle).
        EXPECT_NEAR(hits[0].x, -hits[1].x, 1e-3f);
        EXPECT_NEAR(hits[2].x, -hits[3].x, 1e-3f);
        EXPECT_GT(hits[0].z, hits[2].z);
        if (pitch < 90)
            EXPECT_GT(hits[1].x - hits[0].x, hits[3].x - hits[2].x + 1);
        else
            EXPECT_NEAR(hits[1].x - hits[0].x, hits[3].x - hits[2].x, 1e-3f);
    }

    // Pitched only 20 degrees down, the top edge looks above the horizon: no hit, and the
    // plane lies behind the ray.
    const Quaternion shallow = Quaternion::Euler(20, 0, 0);
    float enter = 0;
    EXPECT_FALSE(ground.Raycast(Ray(cam, shallow * Vector3(0, static_cast<float>(ty), 1)), enter));
    EXPECT_LT(enter, 0);
    EXPECT_TRUE(ground.Raycast(Ray(cam, shallow * Vector3(0, static_cast<float>(-ty), 1)), enter));
}
