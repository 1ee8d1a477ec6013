/*
 * Pins down the conventions of the math types, the transform hierarchy and the random generator.
 * Most checks compare a result with a value worked out by hand, within a small tolerance where
 * rounding is expected. The transform checks build a small parent and child inside a runtime and
 * move the child between parents, so later expectations there depend on the poses set earlier. The
 * random checks restart the shared generator from a known seed before comparing sequences.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {
// The tolerance is absolute and applies to each component, so it has to suit the size of the
// values: units for points, degrees for angles.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Math, EulerReadBackInZeroTo360AndRoundTrips) {
    struct Case {
        Vector3 in, out;
    };
    const Case cases[] = {
        {{0, 0, -8}, {0, 0, 352}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-30, -45, 0}, {330, 315, 0}},
        {{0, 450, 0}, {0, 90, 0}},
        {{100, 0, 0}, {80, 180, 180}},  // pitch past 90 folds over
        {{90, 30, 0}, {90, 30, 0}},     // gimbal lock keeps yaw
    };
    for (const auto& c : cases) {
        const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        ExpectNear(e, c.out, 2e-3f);
        // Different angles can mean the same rotation: (80, 180, 180) turns a vector just as (100,
        // 0, 0) does. The rotations are therefore compared as well as the angles.
        EXPECT_TRUE(Quaternion::Euler(e) == Quaternion::Euler(c.in)) << c.in;
    }
}

TEST(Math, RotationsAreLeftHandedYUpZForward) {
    // +90 about y turns forward into right; Euler applies z, then x, then y.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::right(), Vector3::up());
    // In a product the rightmost rotation acts first, so this is z by 10, then x by 20, then y by
    // 30. Euler takes the same angles in x, y, z order.
    const Quaternion zxy = Quaternion::AngleAxis(30, Vector3::up()) * Quaternion::AngleAxis(20, Vector3::right()) *
                           Quaternion::AngleAxis(10, Vector3::forward());
    EXPECT_TRUE(Quaternion::Euler(20, 30, 10) == zxy);
    // The direction need not have unit length.
    ExpectNear(Quaternion::LookRotation({1, 0, 1}) * Vector3::forward(), Vector3{1, 0, 1}.normalized());
    EXPECT_NEAR(Quaternion::LookRotation(Vector3::left()).eulerAngles().y, 270, 1e-3f);
    ExpectNear(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
}

TEST(Math, VectorHelpers) {
    EXPECT_FLOAT_EQ(Vector3::Angle({1, 0, 0}, {0, 0, 1}), 90.0f);
    EXPECT_FLOAT_EQ(Vector3::Angle({1, 0, 0}, {-1, 0, 0}), 180.0f);
    // A zero vector has no direction; the angle is defined as 0 rather than NaN.
    EXPECT_FLOAT_EQ(Vector3::Angle({0, 0, 0}, {1, 0, 0}), 0.0f);
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
    // A step longer than the distance left stops at the target.
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
    // The fraction is clamped to 1, so 2 gives the end point and not (20, 0, 0).
    ExpectNear(Vector3::Lerp({0, 0, 0}, {10, 0, 0}, 2), {10, 0, 0});
    EXPECT_FLOAT_EQ((Vector3{3, 4, 0}).sqrMagnitude(), 25.0f);
    EXPECT_FLOAT_EQ(Mathf::Clamp01(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::Log(8, 2), 3.0f);
    EXPECT_NEAR(Mathf::Log(100, 12), 1.853257f, 1e-5f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(5, 0, 2), 3);
}

TEST(Math, RoundToIntRoundsHalvesToEven) {
    // Exact halves go to the even neighbour, unlike std::round, which moves them away from zero:
    // 2.5 gives 2 where std::round gives 3.
    const std::pair<float, int> cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0.5f, 0}, {1.5f, 2},
                                           {2.4f, 2}, {2.6f, 3}, {-0.5f, 0}, {-1.5f, -2}};
    for (auto [in, out] : cases) EXPECT_EQ(Mathf::RoundToInt(in), out) << in;
}

TEST(Math, PlaneRaycast) {
    const Plane ground(Vector3::up(), Vector3::zero());
    float enter = 0;
    EXPECT_TRUE(ground.Raycast(Ray({0, 10, 0}, {0, -1, 1}), enter));
    // The distance is measured along a unit direction. (0, -1, 1) has length sqrt(2), so dropping
    // 10 units takes 10 * sqrt(2), about 14.14, and not 10.
    EXPECT_NEAR(enter, 10 * std::sqrt(2.0f), 1e-4f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {1, 0, 0}), enter));  // parallel
    EXPECT_FALSE(ground.Raycast(Ray({0, 10, 0}, {0, 1, 0}), enter));  // plane behind
    // The distance is written even when the result is false; a negative one tells that the plane
    // lies behind the origin of the ray.
    EXPECT_LT(enter, 0);
}

TEST(Transforms, HierarchyPointsAndDirections) {
    Runtime rt;
    GameObject& parent = GameObject::Create("P");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    parent.transform().SetLocalScale({2, 2, 2});
    GameObject& child = parent.AddChild("C");
    child.transform().SetLocalPosition({0, 0, 1});
    // Scale, then rotation, then position: (0, 0, 1) becomes (0, 0, 2), then (2, 0, 0), then (12,
    // 0, 0).
    ExpectNear(child.transform().position(), {12, 0, 0});
    ExpectNear(child.transform().forward(), Vector3::right());
    // A direction is only rotated and keeps its length; a vector is scaled too, and neither takes
    // the position.
    ExpectNear(parent.transform().TransformDirection(Vector3::forward()), Vector3::right());
    ExpectNear(parent.transform().TransformVector(Vector3::forward()), {2, 0, 0});
    ExpectNear(parent.transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
    ExpectNear(parent.transform().InverseTransformDirection(Vector3::right()), Vector3::forward());
    ExpectNear(parent.transform().right(), Vector3::back());

    child.transform().SetPosition({10, 5, 0});
    // The offset from the parent is (0, 5, 0); the yaw leaves it alone and the scale of 2 halves
    // it.
    ExpectNear(child.transform().localPosition(), {0, 2.5f, 0});

    // Re-parenting keeps the world pose, or keeps the local values.
    GameObject& other = GameObject::Create("O");
    other.transform().SetPosition({0, 0, -5});
    child.transform().SetParent(&other.transform(), true);
    ExpectNear(child.transform().position(), {10, 5, 0});
    ExpectNear(child.transform().forward(), Vector3::right());
    child.transform().SetParent(&parent.transform(), false);
    // Under the other parent at (0, 0, -5) the local position was (10, 5, 5). Those numbers are
    // kept here, so the world pose changes.
    ExpectNear(child.transform().localPosition(), {10, 5, 5});
    EXPECT_EQ(parent.transform().childCount(), 1);
    EXPECT_EQ(other.transform().childCount(), 0);
    // Cycles are refused.
    parent.transform().SetParent(&child.transform());
    EXPECT_EQ(parent.transform().parent(), nullptr);
}

TEST(Random, SameSeedSameSequenceAndRangeBounds) {
    Random::InitState(42);
    std::vector<float> a;
    for (int i = 0; i < 50; ++i) a.push_back(Random::value());
    Random::InitState(42);
    // Compared exactly: the same seed must repeat the same bits, not merely close values.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::value(), a[i]);

    bool sawLow = false, sawHighMinusOne = false;
    for (int i = 0; i < 10000; ++i) {
        const int r = Random::Range(3, 7);
        ASSERT_GE(r, 3);
        ASSERT_LT(r, 7);  // upper bound excluded
        // Both ends of 3..6 must turn up. With 10000 draws from four values a miss is practically
        // impossible.
        sawLow |= r == 3;
        sawHighMinusOne |= r == 6;
        const float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        ASSERT_LE(Random::insideUnitSphere().sqrMagnitude(), 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHighMinusOne);
    // Equal bounds return that bound, although the integer range, with its upper end excluded, is
    // empty.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
    // The float range reaches both ends exactly.
    Random::SetState({0, 0, 0, 0});
    EXPECT_EQ(Random::Range(0.0f, 1.0f), 0.0f);
}
