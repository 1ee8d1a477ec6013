/*
 * Forwards static calls to the physics world of the current runtime, which is created on first
 * use. Settings are written straight into that world's state, and a changed layer pair also
 * rebuilds its filtering. Overlap and ray queries first bring moved transforms up to date, then
 * search.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

namespace {
PhysicsSystem::Impl& World() {
    return PhysicsSystem::Get().impl();
}
bool ValidLayer(int l) {
    return l >= 0 && l < 32;
}
}  // namespace

Vector3 Physics::gravity() {
    return World().gravity;
}

void Physics::SetGravity(Vector3 g) {
    if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) {
        ++NonFiniteRefusals();
        Log::Error("Physics gravity: refused a non-finite value");
        return;
    }
    auto& w = World();
    w.gravity = g;
    w.world.setGravity(btVector3(g.x, g.y, g.z));
    // Bodies carry the flag that shuts out world gravity, so the world's setting alone would not
    // reach them.
    for (auto& b : w.bodies)
        if (b->rb->useGravity() && !b->rb->isKinematic()) b->body->setGravity(btVector3(g.x, g.y, g.z));
}

bool Physics::queriesHitTriggers() {
    return World().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool on) {
    World().queriesHitTriggers = on;
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        Log::Error("IgnoreLayerCollision: layers must be 0..31, got {} and {}", a, b);
        return;
    }
    auto& w = World();
    // An unchanged pair stops here, sparing the rebuild of every body.
    if (w.Ignored(a, b) == ignore) return;
    if (ignore) {
        // The matrix stays symmetric: for layers 3 and 5, row 3 gets bit 5 and row 5 gets bit 3.
        w.ignore[a] |= 1u << b;
        w.ignore[b] |= 1u << a;
    } else {
        w.ignore[a] &= ~(1u << b);
        w.ignore[b] &= ~(1u << a);
    }
    // Bullet filters a pair only when it forms, so existing pairs must be dropped and formed
    // again.
    w.RefilterAll();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // Ignored() wraps its indices, so without this check layer 32 would read as layer 0.
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return World().Ignored(a, b);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask) {
    return World().OverlapSphere(center, radius, layerMask);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    return World().Raycast(ray, maxDistance, &hit, layerMask);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask) {
    return World().Raycast(ray, maxDistance, &hit, layerMask);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    return World().Raycast(ray, maxDistance, nullptr, layerMask);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
    return World().Raycast(Ray(origin, direction), maxDistance, &hit, layerMask);
}

void Physics::SyncTransforms() {
    World().Prepare();
}

}  // namespace engine
