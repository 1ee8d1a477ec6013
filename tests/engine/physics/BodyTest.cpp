// Rigid bodies: set velocities, kinematic bodies, transforms moved by code, gravity and
// impulses, physical contacts, and repeatable runs.
#include <cstring>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "tests/engine/physics/PhysicsTestUtil.h"

using namespace physics_test;

TEST_F(PhysicsFixture, KinematicBodyStaysPutWhileDynamicOneMovesUnderItsSetVelocity) {
    GameObject& dyn = Mover<BoxCollider>("dyn", {0, 0, 0}, {3, 0, 4}, false);
    GameObject& kin = Mover<BoxCollider>("kin", {0, 0, 10}, {3, 0, 4}, false);
    kin.GetComponent<Rigidbody>()->SetIsKinematic(true);
    kin.GetComponent<Rigidbody>()->SetUseGravity(true);  // no effect on a kinematic body
    Steps(50);                                           // 1 s
    EXPECT_NEAR(Vector3::Distance(dyn.transform().position(), {3, 0, 4}), 0, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(dyn.GetComponent<Rigidbody>()->position(), {3, 0, 4}), 0, 1e-4f);
    EXPECT_EQ(kin.transform().position(), Vector3(0, 0, 10));
    EXPECT_EQ(kin.GetComponent<Rigidbody>()->position(), Vector3(0, 0, 10));

    // Made dynamic (as the player's car is when a run starts), it moves from where it stands.
    kin.GetComponent<Rigidbody>()->SetIsKinematic(false);
    kin.GetComponent<Rigidbody>()->SetUseGravity(false);
    Steps(25);
    EXPECT_NEAR(Vector3::Distance(kin.transform().position(), {1.5f, 0, 12}), 0, 1e-4f);
}

TEST_F(PhysicsFixture, BodyFollowsItsTransformWhenCodeMovesIt) {
    GameObject& dyn = Mover<SphereCollider>("dyn", {0, 0, 0}, {0, 0, 5}, false);
    Steps(10);
    EXPECT_NEAR(dyn.transform().position().z, 1.0f, 1e-4f);
    dyn.transform().SetPosition({20, 0, 0});
    dyn.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    Steps(10);
    EXPECT_NEAR(Vector3::Distance(dyn.transform().position(), {20, 0, 1}), 0, 1e-4f);
    EXPECT_TRUE(dyn.GetComponent<Rigidbody>()->rotation() == Quaternion::Euler(0, 90, 0));

    // A kinematic body moved by MovePosition lands on the target at the next step.
    GameObject& kin = Make("kin", {0, 0, 0});
    kin.AddComponent<Rigidbody>().SetIsKinematic(true);
    kin.AddComponent<BoxCollider>();
    kin.GetComponent<Rigidbody>()->MovePosition({0, 5, 0});
    kin.GetComponent<Rigidbody>()->MoveRotation(Quaternion::Euler(0, 0, 45));
    Steps(1);
    EXPECT_EQ(kin.transform().position(), Vector3(0, 5, 0));
    EXPECT_TRUE(kin.transform().rotation() == Quaternion::Euler(0, 0, 45));
}

// Angular velocity is in rad/s about world axes, with the engine's handedness: a positive turn
// about +y takes +z towards +x. Fast spins (pursuers turn at up to 70 rad/s) are integrated exactly.
TEST_F(PhysicsFixture, AngularVelocityTurnsByRadiansPerSecondAlsoWhenFast) {
    struct Case {
        float rate;  // rad/s about +y
        int steps;
        bool solid;  // a solid body lives in the dynamics world, a trigger-only one beside it
    };
    for (Case c : {Case{Mathf::PI / 2, 50, false}, Case{10, 7, false}, Case{70, 3, false}, Case{-70, 5, true},
                   Case{100, 3, false}, Case{100, 3, true}}) {
        SCOPED_TRACE(testing::Message() << c.rate << (c.solid ? " solid" : " trigger"));
        GameObject& car = Mover<BoxCollider>("car", {0, 0, 0}, {0, 0, 0}, !c.solid);
        car.GetComponent<Driver>()->angularVelocity = {0, c.rate, 0};
        car.GetComponent<Rigidbody>()->SetAngularDrag(0);
        Steps(c.steps);
        const float angle = c.rate * 0.02f * c.steps;
        const Vector3 expected{std::sin(angle), 0, std::cos(angle)};
        EXPECT_NEAR(Vector3::Distance(car.transform().forward(), expected), 0, 1e-4f);
        EXPECT_NEAR(car.GetComponent<Rigidbody>()->angularVelocity().y, c.rate, 1e-4f);
        DestroyImmediate(car);
    }
}

// The wreck of the player's car: velocity zeroed, gravity switched on, an upward impulse. The
// simulation integrates velocity before position (semi-implicit Euler), which lies below the
// closed form by g t dt / 2.
TEST_F(PhysicsFixture, GravityAndAnUpwardImpulseFollowTheBallisticArc) {
    const float mass = 2.0f, impulse = 30.0f, g = 9.81f, dt = 0.02f;
    GameObject& car = Mover<BoxCollider>("car", {0, 1, 0}, {0, 0, 0}, true);
    auto& rb = *car.GetComponent<Rigidbody>();
    rb.SetMass(mass);
    Steps(5);
    car.GetComponent<Driver>()->SetEnabled(false);
    rb.SetVelocity({0, 0, 0});
    rb.SetUseGravity(true);
    rb.AddForce(Vector3::up() * impulse, ForceMode::Impulse);
    rb.SetAngularVelocity({0, 0, 0});
    const float v0 = impulse / mass;  // 15 units/s
    float top = 0;
    int topStep = 0;
    for (int n = 1; n <= 150; ++n) {
        Steps(1);
        const float t = n * dt;
        const float y = car.transform().position().y;
        const float closed = 1 + v0 * t - 0.5f * g * t * t;
        ASSERT_NEAR(y, closed, 0.5f * g * t * dt + 1e-3f) << "step " << n;
        if (y > top) top = y, topStep = n;
    }
    EXPECT_NEAR(top, 1 + v0 * v0 / (2 * g), v0 * dt);
    EXPECT_NEAR(topStep * dt, v0 / g, dt);
    EXPECT_NEAR(rb.velocity().y, v0 - g * 150 * dt, 1e-3f);

    // Another gravity, set for the world, applies to bodies already there.
    Physics::SetGravity({0, -1, 0});
    const float vBefore = rb.velocity().y;
    Steps(10);
    EXPECT_NEAR(rb.velocity().y, vBefore - 0.2f, 1e-4f);
}

TEST_F(PhysicsFixture, ForceModesChangeVelocityAsNamed) {
    struct Case {
        ForceMode mode;
        float expected;  // velocity after one step of a 2 kg body pushed with 10
    };
    for (Case c : {Case{ForceMode::Force, 10 / 2.0f * 0.02f}, Case{ForceMode::Acceleration, 10 * 0.02f},
                   Case{ForceMode::Impulse, 10 / 2.0f}, Case{ForceMode::VelocityChange, 10}}) {
        GameObject& go = Make("b", {0, 0, 0});
        auto& rb = go.AddComponent<Rigidbody>();
        rb.SetUseGravity(false);
        rb.SetMass(2);
        rb.AddForce({10, 0, 0}, c.mode);
        Steps(1);
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-5f) << static_cast<int>(c.mode);
        Steps(1);  // a force lasts one step only
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-5f) << static_cast<int>(c.mode);
        DestroyImmediate(go);
    }
}

TEST_F(PhysicsFixture, SolidBodiesCollideAndRestOnStaticColliders) {
    // Two balls rolling into each other do not pass through.
    GameObject& a = Make("a", {-3, 0, 0});
    a.AddComponent<Rigidbody>().SetUseGravity(false);
    a.AddComponent<SphereCollider>();
    a.GetComponent<Rigidbody>()->SetVelocity({5, 0, 0});
    GameObject& b = Make("b", {3, 0, 0});
    b.AddComponent<Rigidbody>().SetUseGravity(false);
    b.AddComponent<SphereCollider>();
    b.GetComponent<Rigidbody>()->SetVelocity({-5, 0, 0});
    // A box dropped on a static floor comes to rest on it.
    GameObject& floor = Make("floor", {0, -10, 0});
    floor.AddComponent<BoxCollider>().SetSize({20, 1, 20});
    GameObject& box = Make("box", {0, -7, 0});
    box.AddComponent<Rigidbody>();
    box.AddComponent<BoxCollider>();
    Steps(100);
    EXPECT_LT(a.transform().position().x, b.transform().position().x - 0.9f);
    EXPECT_LT(std::fabs(a.GetComponent<Rigidbody>()->velocity().x), 1.0f);  // stopped: no bounciness
    EXPECT_NEAR(box.transform().position().y, -9.0f, 0.05f);
    // Layers set to ignore each other let the box fall through.
    Physics::IgnoreLayerCollision(0, 3);
    floor.SetLayer(3);
    Steps(40);
    EXPECT_LT(box.transform().position().y, -11.0f);
}

namespace {

// A small busy scene: cars with set velocities and turns, wrecks thrown up under gravity,
// solid balls bouncing, triggers everywhere; returns every pose bit and every call-back in order.
struct RunRecord {
    std::vector<float> poses;
    std::vector<std::string> calls;
};

RunRecord BusyRun(int steps) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
    RunRecord rec;
    Random::InitState(1234);
    std::vector<GameObject*> all;
    for (int i = 0; i < 24; ++i) {
        std::string name = "o";  // (not "o" + to_string: GCC 12 warns falsely at -O3)
        name += std::to_string(i);
        GameObject& go = GameObject::Create(name);
        go.transform().SetPosition({Random::Range(-20.0f, 20.0f), 0, Random::Range(-20.0f, 20.0f)});
        auto& rb = go.AddComponent<Rigidbody>();
        rb.SetUseGravity(false);
        if (i % 3 == 0) {
            go.AddComponent<SphereCollider>();  // solid ball
            rb.SetVelocity(Random::insideUnitSphere() * 10);
            rb.SetConstraints(RigidbodyConstraints::FreezePositionY);
        } else {
            go.AddComponent<BoxCollider>().SetIsTrigger(true);
            auto& d = go.AddComponent<Driver>();
            d.velocity = Vector3{Random::Range(-1.0f, 1.0f), 0, Random::Range(-1.0f, 1.0f)} * 15;
            d.angularVelocity = {0, Random::Range(-3.0f, 3.0f), 0};
            d.onFixed = [](Driver& self) {
                // Turn the velocity with the body, like a car.
                auto* body = self.GetComponent<Rigidbody>();
                if (!body->useGravity())
                    body->SetVelocity(self.transform().forward() * self.velocity.magnitude());
            };
        }
        go.AddComponent<TriggerLog>(&rec.calls).hook = [](TriggerLog& self, const char* kind, Collider&) {
            if (std::string(kind) != "Enter") return;
            auto* body = self.GetComponent<Rigidbody>();
            if (body->useGravity() || !self.GetComponent<Driver>()) return;
            self.GetComponent<Driver>()->SetEnabled(false);
            body->SetUseGravity(true);
            body->AddForce(Vector3::up() * 8 + self.transform().forward() * -3, ForceMode::Impulse);
        };
        all.push_back(&go);
    }
    for (int s = 0; s < steps; ++s) rt.Step();
    for (GameObject* go : all) {
        const Vector3 p = go->transform().position();
        const Quaternion q = go->transform().rotation();
        for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) rec.poses.push_back(f);
    }
    return rec;
}

}  // namespace

TEST(PhysicsDeterminism, TwoRunsWithTheSameInputsMatchBitForBitAfter1000Steps) {
    const RunRecord first = BusyRun(1000);
    const RunRecord second = BusyRun(1000);
    ASSERT_EQ(first.poses.size(), second.poses.size());
    EXPECT_EQ(std::memcmp(first.poses.data(), second.poses.data(), first.poses.size() * sizeof(float)), 0);
    EXPECT_EQ(first.calls, second.calls);
    // The scene is busy enough to mean something.
    EXPECT_GT(std::count_if(first.calls.begin(), first.calls.end(),
                            [](const std::string& s) { return s.find(".Enter:") != s.npos; }),
              10);
}

// Non-finite values would poison Bullet's broadphase for every body; they are refused.
TEST_F(PhysicsFixture, NonFiniteInputIsRefusedAndTheWorldGoesOn) {
    GameObject& car = Mover<BoxCollider>("car", {0, 0, 0}, {0, 0, 5}, true);
    auto& rb = *car.GetComponent<Rigidbody>();
    Steps(1);
    const float nan = std::nanf("");
    car.GetComponent<Driver>()->SetEnabled(false);
    rb.SetVelocity({nan, 0, 0});
    rb.SetAngularVelocity({0, INFINITY, 0});
    rb.AddForce({0, nan, 0}, ForceMode::Impulse);
    rb.SetPosition({nan, 0, 0});
    rb.SetMass(nan);
    Physics::SetGravity({0, nan, 0});
    Physics::IgnoreLayerCollision(40, 0);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(40, 0));
    Steps(10);
    EXPECT_NEAR(Vector3::Distance(car.transform().position(), {0, 0, 1.1f}), 0, 1e-4f);
    EXPECT_EQ(rb.mass(), 1.0f);
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));
}

// A scene load destroys every object while contacts are live: the exits go nowhere and nothing
// is left behind.
TEST_F(PhysicsFixture, ASceneLoadTakesEveryColliderOut) {
    SceneManager::Register("physics-empty", [](Scene&) {});
    Mover<BoxCollider>("car", {0, 0, 0}, {1, 0, 0}, false);
    Static<BoxCollider>("zone", {0.5f, 0, 0});
    Steps(2);
    ASSERT_EQ(PhysicsSystem::Get().triggerPairCount(), 1u);
    log.clear();
    ASSERT_TRUE(rt.LoadSceneNow("physics-empty"));
    Steps(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(PhysicsSystem::Get().colliderCount(), 0u);
    EXPECT_EQ(PhysicsSystem::Get().bodyCount(), 0u);
    EXPECT_EQ(PhysicsSystem::Get().triggerPairCount(), 0u);
}
