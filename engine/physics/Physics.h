#pragma once
// World-wide physics settings and queries of the current runtime's physics world.
//
// Every runtime has its own world, created the first time a collider or body comes on or one
// of these functions is called. Queries see the colliders as of the last step, after moving any
// whose transform code has changed since (SyncTransforms). Queries hit triggers too unless
// queriesHitTriggers is switched off.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;

    Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

class Physics {
  public:
    static constexpr int AllLayers = LayerMask::All;
    static constexpr int DefaultRaycastLayers = LayerMask::All;

    // Default (0, -9.81, 0).
    static Vector3 gravity();
    static void SetGravity(Vector3 g);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);

    // Layer-collision matrix: ignored layer pairs neither touch physically nor report triggers.
    // Layers are 0..31; others are refused with an error in the log.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // Colliders touching or inside the sphere whose object's layer is in layerMask, ordered by
    // instance id.
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = AllLayers);

    // Nearest collider the ray enters within maxDistance (a ray starting inside a shape does not
    // hit that shape).
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit,
                        int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Ray& ray, float maxDistance = Mathf::Infinity,
                        int layerMask = DefaultRaycastLayers);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers);

    // Brings the world in line with transforms that code has moved since the last step.
    static void SyncTransforms();
};

}  // namespace engine
