#pragma once
// Internals of the physics world shared by the component and system sources (not a public header).
//
// Two Bullet worlds: the dynamics world holds one btRigidBody per Rigidbody (its shape a compound
// of its non-trigger colliders) and one static object per non-trigger collider without a body;
// the query world holds one object per collider, used for trigger contacts, overlap and ray
// queries. Both are single-threaded and stepped only from FixedStep.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine::detail {

struct BodyState;

constexpr uint64_t kUnseen = ~uint64_t{0};

// What a btCollisionObject's user index says its user pointer is.
enum ObjectKind : int { kBodyObject = 1, kStaticSolidObject = 2, kQueryObject = 3 };

struct ColliderProxy {
    // Read at every step for every collider: kept together at the front.
    Collider* collider = nullptr;
    GameObject* go = nullptr;  // the collider's object (and so its transform), fixed for its life
    size_t slot = 0;           // its index in PhysicsSystem::Impl::colliders
    // The transform's change count when its pose was last taken: while it stays the same, the
    // pose and scale are as they were and need not be read again.
    uint64_t seenChange = kUnseen;
    BodyState* body = nullptr;
    int layer = 0;
    bool trigger = false;       // the value the Bullet objects were built with
    bool triggerDirty = false;  // isTrigger was set since the last step
    bool shapeDirty = true;     // a shape value changed since the shape was built
    bool poseValid = false;
    bool inQueryWorld = false;
    bool needsResolve = false;  // a body above or on it came or went
    uint64_t boundsStep = 0;    // the step whose pose its broadphase bounds were last set from
    uint64_t id = 0;
    Vector3 lastPos;
    Quaternion lastRot;
    Vector3 shapeScale{0, 0, 0};
    std::unique_ptr<btCollisionShape> shape;
    btCollisionObject query;                   // in the query world
    std::unique_ptr<btCollisionObject> solid;  // in the dynamics world: non-trigger, no body
};

struct BodyState {
    Rigidbody* rb = nullptr;
    const void* world = nullptr;  // the PhysicsSystem::Impl it lives in
    uint64_t id = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderProxy*> solids;
    std::vector<ColliderProxy*> attached;  // every collider whose body this is, trigger or not
    bool compoundDirty = true;
    bool inWorld = false;
    int layer = 0;
    // The transform pose last read or written, to notice code moving the transform.
    Vector3 lastPos;
    Quaternion lastRot;
    uint64_t seenChange = kUnseen;  // see ColliderProxy::seenChange
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vector3 movePosition;
    Quaternion moveRotation;
    bool moved = false;  // pose written to the transform in this step
    float dampingDt = -1, dampingDrag = -1, dampingAngularDrag = -1;
};

struct TriggerEvent {
    enum Kind { Enter, Stay, Exit } kind;
    std::shared_ptr<Collider> a, b;
    // Objects whose components receive the call (kept alive for the delivery).
    std::shared_ptr<GameObject> objA, objB, bodyObjA, bodyObjB;
};

struct Contact {
    uint64_t a, b;  // collider instance ids, a < b
    ColliderProxy* pa;
    ColliderProxy* pb;
    bool operator<(const Contact& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool operator==(const Contact& o) const { return a == o.a && b == o.b; }
};

}  // namespace engine::detail

namespace engine {

struct PhysicsSystem::Impl {
    Impl();
    ~Impl();

    // Components coming on and off.
    void Register(Collider& c);
    void Unregister(Collider& c, bool reportExits);
    void Register(Rigidbody& rb);
    void Unregister(Rigidbody& rb);
    void ColliderShapeChanged(Collider& c);
    void ColliderTriggerChanged(Collider& c);
    void BodyFlagsChanged(Rigidbody& rb);

    // Brings Bullet in line with components and transforms (attachments, shapes, layers, poses);
    // the broadphase bounds of what moved are refreshed at once, so queries may follow.
    void Prepare();
    void Step(float dt);

    bool Ignored(int a, int b) const { return ((ignore[a & 31] >> (b & 31)) & 1u) != 0; }
    bool TriggerPairAllowed(const detail::ColliderProxy& a, const detail::ColliderProxy& b) const;
    void RefilterAll();

    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask);
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit* out, int layerMask);

    // Bullet.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btCollisionDispatcher queryDispatcher{&config};
    btDbvtBroadphase queryBroadphase;
    btCollisionWorld queryWorld{&queryDispatcher, &queryBroadphase, &config};

    struct DynamicsFilter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } dynamicsFilter;
    struct QueryFilter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    } queryFilter;

    // In the order they came on; a collider that goes leaves an empty place until the next Prepare.
    std::vector<std::unique_ptr<detail::ColliderProxy>> colliders;
    size_t colliderLive = 0;
    bool colliderHoles = false;
    std::vector<std::unique_ptr<detail::BodyState>> bodies;
    bool structureDirty = false;

    std::vector<detail::Contact> contacts;           // current trigger pairs, sorted
    std::vector<detail::Contact> scratchContacts;    // found in this step
    std::vector<detail::TriggerEvent> pendingExits;  // from colliders switched off between steps
    std::vector<detail::TriggerEvent> events;

    uint64_t stepCount = 0;
    Vector3 gravity{0, -9.81f, 0};
    bool queriesHitTriggers = true;
    std::array<uint32_t, 32> ignore{};

  private:
    void ResolveAttachments();
    void RebuildShape(detail::ColliderProxy& p, Vector3 scale);
    void RebuildBody(detail::BodyState& b);
    void AddQueryObject(detail::ColliderProxy& p);
    void RemoveQueryObject(detail::ColliderProxy& p);
    void UpdateStaticSolid(detail::ColliderProxy& p);
    void PollCollider(detail::ColliderProxy& p);
    void SyncColliderPose(detail::ColliderProxy& p);
    void MoveStaticQueryBounds(detail::ColliderProxy& p);
    void TeleportFromTransform(detail::BodyState& b);
    void ApplyBodyProperties(detail::BodyState& b);
    void Detach(detail::ColliderProxy& p);
    void SetBody(detail::ColliderProxy& p, detail::BodyState* b);
    void CompactColliders();
    detail::BodyState* FindBody(const Collider& c) const;
    detail::TriggerEvent MakeEvent(detail::TriggerEvent::Kind kind, const detail::ColliderProxy& a,
                                   const detail::ColliderProxy& b) const;
    void FindContacts();
    // Whether a component of the collider's object (or its body's) may want OnTriggerStay.
    bool HearsStays(const detail::ColliderProxy& p) const;
    void Deliver(std::vector<detail::TriggerEvent>& batch);
    void DeliverTo(GameObject* obj, detail::TriggerEvent::Kind kind, Collider& other);
};

}  // namespace engine
