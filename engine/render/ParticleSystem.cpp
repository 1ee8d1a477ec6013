/*
 * Emits, moves and retires particles, and lists the enabled systems per thread. Update passes the
 * frame time to Simulate, which first ages and moves the living particles, then removes expired
 * ones, and only then fires bursts and continuous emission through Emit and SpawnOne. Play resets
 * the clock, burst cursor and emission remainder that Simulate advances. Random values come from
 * the system's own state, so the order of the draws is part of the result.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
std::vector<ParticleSystem*>& Registry() {
    thread_local std::vector<ParticleSystem*> r;  // per thread, like the runtime
    return r;
}

// Each system gets its own stream; the order of creation decides it, so runs repeat exactly.
uint32_t NextSeed() {
    static uint32_t counter = 0;
    uint32_t x = ++counter * 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    // A zero state would stay zero through every shift and xor in Rand01, so it is replaced.
    return x ? x : 1;
}
}  // namespace

ParticleSystem::ParticleSystem() : rng_(NextSeed()) {}

// Copies the settings but not the living particles or the playback state, and takes a new seed so
// that the copy does not mirror the original. The material remains shared.
ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : ComponentT(o),
      playOnAwake(o.playOnAwake),
      loop(o.loop),
      duration(o.duration),
      emissionRate(o.emissionRate),
      bursts(o.bursts),
      maxParticles(o.maxParticles),
      shape(o.shape),
      shapeRadius(o.shapeRadius),
      coneAngle(o.coneAngle),
      simulationSpace(o.simulationSpace),
      startLifetime(o.startLifetime),
      startSpeed(o.startSpeed),
      startSize(o.startSize),
      startRotation(o.startRotation),
      startColor(o.startColor),
      startColorAlt(o.startColorAlt),
      endColor(o.endColor),
      endSize(o.endSize),
      gravityModifier(o.gravityModifier),
      drag(o.drag),
      material(o.material),
      rng_(NextSeed()) {}

const std::vector<ParticleSystem*>& ParticleSystem::All() {
    return Registry();
}

const std::shared_ptr<Material>& ParticleSystem::DefaultMaterial() {
    static const std::shared_ptr<Material> m = [] {
        constexpr int n = 64;
        auto tex = std::make_shared<render::Texture>(n, n);
        auto& px = tex->MutablePixels();
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                const float d = std::sqrt(dx * dx + dy * dy);
                // Alpha falls to 0 at the rim and is squared for a softer edge: halfway out it is
                // 0.25, stored as 63. The corners lie beyond 1 and clamp to 0.
                const float a = Mathf::Clamp01(1 - d);
                uint8_t* p = &px[(size_t(y) * n + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<uint8_t>(a * a * 255.0f);
            }
        tex->name = "SoftDot";
        auto mat = Material::Create(ShaderKind::Unlit, Color::white());
        mat->mainTexture = tex;
        mat->blend = BlendMode::Additive;
        mat->fog = false;
        mat->doubleSided = true;
        mat->name = "Particle";
        return mat;
    }();
    return m;
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}
void ParticleSystem::OnEnable() {
    Registry().push_back(this);
}
void ParticleSystem::OnDisable() {
    std::erase(Registry(), this);
}
void ParticleSystem::Update() {
    Simulate(Time::deltaTime());
}

void ParticleSystem::Play() {
    // Simulate walks the bursts with a cursor and stops at the first one not yet due, so they must
    // be in time order. Living particles survive a restart.
    std::stable_sort(bursts.begin(), bursts.end(),
                     [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    playing_ = true;
    playTime_ = 0;
    emitDebt_ = 0;
    nextBurst_ = 0;
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) SpawnOne();
}

float ParticleSystem::Rand01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result can be 0 but never reaches 1.
    return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::SpawnOne() {
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    Vector3 dir;
    switch (shape) {
        case ParticleShape::Cone: {
            const float half = Mathf::Clamp(coneAngle * 0.5f, 0.0f, 180.0f) * Mathf::Deg2Rad;
            // Picking the cosine evenly, not the angle, spreads directions evenly over the cap
            // instead of crowding the axis. A coneAngle of 25 gives a half angle of 12.5 degrees
            // and cosines from about 0.976 to 1.
            const float cosT = 1 - Rand01() * (1 - std::cos(half));
            const float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
            const float phi = Rand01() * 2 * Mathf::PI;
            dir = {sinT * std::cos(phi), sinT * std::sin(phi), cosT};
            break;
        }
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere: {
            const float z = Rand01() * 2 - 1, phi = Rand01() * 2 * Mathf::PI;
            const float r = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = {r * std::cos(phi), z, r * std::sin(phi)};
            if (shape == ParticleShape::Hemisphere) dir.y = std::fabs(dir.y);
            break;
        }
    }
    const Vector3 offset = dir * (shapeRadius * Rand01());
    Particle p;
    // The minimum keeps the age / lifetime division in Simulate away from zero.
    p.lifetime = std::max(1e-3f, Range(startLifetime));
    p.startSize = Range(startSize);
    p.size = p.startSize;
    p.rotation = Range(startRotation);
    p.startColor = Color::Lerp(startColor, startColorAlt, Rand01());
    p.color = p.startColor;
    const float speed = Range(startSpeed);
    if (simulationSpace == ParticleSpace::World) {
        const Transform& t = transform();
        const Quaternion q = t.rotation();
        p.position = t.position() + q * offset;
        p.velocity = q * dir * speed;
    } else {
        p.position = offset;
        p.velocity = dir * speed;
    }
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    Vector3 g = Vector3::down() * (9.81f * gravityModifier);
    if (simulationSpace == ParticleSpace::Local) g = transform().InverseTransformDirection(g);
    // Clamped so that a long step stops a particle instead of reversing it: drag 2 keeps 0.8 of
    // the speed for dt 0.1, and 0 for dt 1.
    const float keep = drag > 0 ? std::max(0.0f, 1 - drag * dt) : 1.0f;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + g * dt) * keep;
        p.position += p.velocity * dt;
        const float f = Mathf::Clamp01(p.age / p.lifetime);
        p.size = p.startSize * Mathf::Lerp(1.0f, endSize, f);
        p.color = p.startColor * Color::Lerp(Color::white(), endColor, f);
    }
    // Removal comes before emission so that expired particles free room under maxParticles.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!playing_) return;
    playTime_ += dt;
    // One long step can span several cycles: with duration 1 and a playTime_ of 2.5, bursts are
    // checked at 2.5, 1.5 and 0.5. After eight rounds the remaining time carries over to the next
    // call. A duration of 0 or less never wraps, so its bursts fire once.
    for (int cycle = 0; cycle < 8; ++cycle) {
        while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= playTime_)
            Emit(bursts[nextBurst_++].count);
        if (playTime_ < duration || duration <= 0) break;
        if (!loop) {
            playing_ = false;
            break;
        }
        playTime_ -= duration;
        nextBurst_ = 0;
    }
    if (!playing_ && !loop) return;
    emitDebt_ += emissionRate * dt;
    // Whole particles are emitted and the fraction is kept: at rate 10 and dt 0.25, the steps emit
    // 2, then 3.
    const int n = static_cast<int>(emitDebt_);
    emitDebt_ -= static_cast<float>(n);
    Emit(n);
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    return simulationSpace == ParticleSpace::World ? p.position : transform().TransformPoint(p.position);
}

}  // namespace engine
