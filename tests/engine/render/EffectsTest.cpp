#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine;

namespace {

struct EffectsTest : render_test::NullRenderFixture {};

// Moves its object along +x at a fixed speed.
struct Mover : ComponentT<Mover> {
    float speed = 6.0f;
    void Update() override { transform().Translate({speed * Time::deltaTime(), 0, 0}, Space::World); }
};

}  // namespace

// The ribbon grows behind a moving object, points die after `time`, maxLength cuts the tail, and
// with emitting off no new points come while the old ones fade away.
TEST_F(EffectsTest, TrailFollowsFadesAndStops) {
    MakeCamera({0, 20, -5}, {0, 0, 0});
    GameObject& go = GameObject::Create("Runner");
    go.AddComponent<Mover>();
    auto& trail = go.AddComponent<TrailRenderer>();
    trail.time = 0.5f;
    trail.minVertexDistance = 0.05f;
    trail.alignment = TrailAlignment::Flat;

    rt->RunFrames(20);  // 1/3 s at 6 units/s: about 2 units of ribbon
    const int grown = trail.positionCount();
    EXPECT_GT(grown, 10);
    EXPECT_LT(trail.GetPosition(0).x, trail.GetPosition(grown - 1).x);
    EXPECT_EQ(rs->stats().drawCalls, 1);
    ASSERT_TRUE(trail.BuildMesh({0, 20, -5}));
    for (const auto& n : trail.mesh()->normals) EXPECT_EQ(n, Vector3::up());  // flat on the ground

    rt->RunFrames(40);  // after 1 s only the last half second is left
    const float span = trail.GetPosition(trail.positionCount() - 1).x - trail.GetPosition(0).x;
    EXPECT_NEAR(span, 3.0f, 0.35f);

    trail.maxLength = 1.0f;
    rt->Step();
    const float cut = go.transform().position().x - trail.GetPosition(0).x;
    EXPECT_LE(cut, 1.0f + 0.15f);

    trail.emitting = false;
    trail.maxLength = 0;
    const int before = trail.positionCount();
    rt->Step();
    EXPECT_LE(trail.positionCount(), before);
    rt->RunFrames(40);
    EXPECT_EQ(trail.positionCount(), 0);
    EXPECT_EQ(rs->stats().drawCalls, 0);

    // Emitting again starts a new ribbon rather than bridging the gap.
    trail.emitting = true;
    rt->RunFrames(5);
    EXPECT_GT(trail.positionCount(), 1);
    EXPECT_GT(trail.GetPosition(0).x, 8.0f);
}

// A burst emits its count at once (capped by maxParticles); particles die at their lifetime, fall
// under gravity, and one emitter is one draw call however many particles it has.
TEST_F(EffectsTest, ParticleBurstsLifetimeAndGravity) {
    MakeCamera({0, 5, -20}, {0, 0, 0});
    GameObject& go = GameObject::Create("Blast");
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.emissionRate = 0;
    ps.loop = false;
    ps.duration = 1;
    ps.bursts = {{0.0f, 50}, {0.5f, 500}};
    ps.maxParticles = 300;
    ps.startLifetime = {0.8f};
    ps.startSpeed = {2.0f};
    ps.gravityModifier = 1.0f;
    ps.endColor = Color(1, 1, 1, 0);
    ps.Play();

    rt->Step();
    EXPECT_EQ(ps.particleCount(), 50);
    rt->Step();
    EXPECT_EQ(rs->stats().drawCalls, 1);
    EXPECT_EQ(rs->stats().instances, 50);

    rt->RunFrames(30);  // past 0.5 s: the big burst is capped
    EXPECT_EQ(ps.particleCount(), 300);
    for (const auto& p : ps.particles()) {
        EXPECT_LT(p.age, p.lifetime);
        EXPECT_LE(p.color.a, 1.0f);
    }
    float meanVy = 0;
    for (const auto& p : ps.particles()) meanVy += p.velocity.y;
    EXPECT_LT(meanVy / ps.particleCount(), -1.0f);  // gravity wins over the spread

    rt->RunFrames(60);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isAlive());
}

// Continuous emission follows the rate; two systems with the same seed give the same particles.
TEST_F(EffectsTest, ContinuousEmissionIsSteadyAndRepeatable) {
    auto make = [&](uint32_t seed) -> ParticleSystem& {
        GameObject& go = GameObject::Create("Sparks");
        auto& ps = go.AddComponent<ParticleSystem>();
        ps.emissionRate = 30;
        ps.startLifetime = {10.0f};
        ps.shape = ParticleShape::Cone;
        ps.startSpeed = {1.0f, 3.0f};
        ps.SetSeed(seed);
        return ps;
    };
    ParticleSystem& a = make(42);
    ParticleSystem& b = make(42);
    rt->RunFrames(60);  // one second
    EXPECT_NEAR(a.particleCount(), 30, 1);
    ASSERT_EQ(a.particleCount(), b.particleCount());
    for (int i = 0; i < a.particleCount(); ++i)
        EXPECT_EQ(a.particles()[i].position, b.particles()[i].position);
    // Cone particles head forward (+z of the object).
    for (const auto& p : a.particles()) EXPECT_GT(p.velocity.z, 0);

    a.Stop();
    const int stopped = a.particleCount();
    rt->RunFrames(10);
    EXPECT_EQ(a.particleCount(), stopped);
    a.Stop(true);
    EXPECT_EQ(a.particleCount(), 0);
}
