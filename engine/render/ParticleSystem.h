#pragma once
// Particles: camera-facing quads emitted in bursts or continuously, moving with a start speed under
// gravity, with size and colour blended over their life. Enough for explosions, sparks and flashes.
// Simulated in Update on scaled time with the system's own random stream (effects never shift the
// game's seeded sequence).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {

struct MinMax {
    float min = 0, max = 0;
    constexpr MinMax() = default;
    constexpr MinMax(float v) : min(v), max(v) {}
    constexpr MinMax(float a, float b) : min(a), max(b) {}
};

struct ParticleBurst {
    float time = 0;  // seconds after Play
    int count = 10;
};

enum class ParticleShape {
    Sphere,      // any direction
    Hemisphere,  // the object's up side
    Cone,        // around the object's forward, coneAngle degrees wide
};

enum class ParticleSpace { World, Local };

struct Particle {
    Vector3 position;
    Vector3 velocity;
    float age = 0, lifetime = 1;
    float size = 1;
    float rotation = 0;  // degrees about the view axis
    Color color = Color::white();
    float startSize = 1;
    Color startColor = Color::white();
};

class ParticleSystem : public ComponentT<ParticleSystem> {
  public:
    bool IsLookOnly() const override { return true; }
    ParticleSystem();
    ParticleSystem(const ParticleSystem& o);

    // Emission
    bool playOnAwake = true;
    bool loop = true;
    float duration = 1.0f;       // seconds of one cycle (bursts repeat per cycle when looping)
    float emissionRate = 10.0f;  // particles per second while playing
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;
    ParticleShape shape = ParticleShape::Sphere;
    float shapeRadius = 0.0f;  // emission from a sphere of this radius
    float coneAngle = 25.0f;
    ParticleSpace simulationSpace = ParticleSpace::World;

    // Per particle
    MinMax startLifetime = {1.0f};
    MinMax startSpeed = {5.0f};
    MinMax startSize = {1.0f};
    MinMax startRotation = {0.0f, 360.0f};
    Color startColor = Color::white();
    Color startColorAlt = Color::white();  // each particle picks between the two
    Color endColor = Color(1, 1, 1, 0);    // colour over life: start × this at the end
    float endSize = 1.0f;                  // size over life: start size × this at the end
    float gravityModifier = 0.0f;          // × 9.81 downwards
    float drag = 0.0f;                     // speed lost per second, as a fraction
    std::shared_ptr<Material> material;    // null: a shared additive soft dot

    void Play();
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    void SetSeed(uint32_t seed) { rng_ = seed ? seed : 1; }

    // Advances the simulation (Update calls it with the frame time).
    void Simulate(float dt);
    // World position of a particle (particles in local space follow the object).
    Vector3 WorldPosition(const Particle& p) const;

    static const std::vector<ParticleSystem*>& All();
    // The soft round dot the default material uses.
    static const std::shared_ptr<Material>& DefaultMaterial();

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    float Rand01();
    float Range(MinMax m) { return m.min + (m.max - m.min) * Rand01(); }
    void SpawnOne();

    std::vector<Particle> particles_;
    bool playing_ = false;
    float playTime_ = 0;
    float emitDebt_ = 0;
    size_t nextBurst_ = 0;
    uint32_t rng_ = 0x9E3779B9u;
};

}  // namespace engine
