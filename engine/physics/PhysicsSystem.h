#pragma once
// The physics world of one runtime (Bullet, single-threaded, stepped once per fixed step).
// Created on demand by colliders, bodies and the Physics functions; goes with its runtime.
//
// One fixed step: structural changes (bodies and colliders that came on or off) are applied;
// transforms moved by code teleport their bodies; the world advances by dt; dynamic bodies
// write their pose to their transforms; trigger contacts are found at the new poses and
// delivered (exits of colliders switched off since the last step first).
// Same inputs give the same trajectories and the same call-back order on every run.
#include <memory>

#include "engine/core/Runtime.h"

namespace engine {

class Collider;
class Rigidbody;

class PhysicsSystem final : public EngineSystem, public std::enable_shared_from_this<PhysicsSystem> {
  public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The current runtime's world, created and added to it when missing.
    static PhysicsSystem& Get();
    static PhysicsSystem* Find();

    void FixedStep(float dt) override;

    // Counts, for tests and stats.
    size_t bodyCount() const;
    size_t colliderCount() const;
    size_t triggerPairCount() const;

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
