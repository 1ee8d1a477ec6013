#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Log.h"
#include "engine/math/DetMath.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using detail::BodyState;
using detail::ColliderProxy;
using detail::Contact;
using detail::TriggerEvent;

namespace {

btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

// Exact comparisons: any change made by code, however small, must be noticed.
bool Same(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
bool Same(Quaternion a, Quaternion b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Bullet limits the rotation integrated in one step to this angle; faster spins are integrated
// exactly after the step instead.
constexpr float kBulletMaxStepAngle = 0.5f * SIMD_HALF_PI;
constexpr float kMinExtent = 1e-4f;
// Slack around the bounds of a moved collider without a body in the broadphase tree.
constexpr float kStaticMoverSlack = 0.5f;

std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, Vector3 scale) {
    const Vector3 s = Abs(scale);
    switch (c.kind()) {
        case Collider::Kind::Box: {
            const Vector3 size = Abs(static_cast<const BoxCollider&>(c).size());
            btVector3 half(std::max(size.x * s.x * 0.5f, kMinExtent),
                           std::max(size.y * s.y * 0.5f, kMinExtent),
                           std::max(size.z * s.z * 0.5f, kMinExtent));
            auto box = std::make_unique<btBoxShape>(half);
            // The margin lies inside the box; keep it small against thin boxes.
            box->setMargin(std::min(btScalar(0.04),
                                    half.minAxis() == 0 ? half.x() * 0.1f : half[half.minAxis()] * 0.1f));
            return box;
        }
        case Collider::Kind::Sphere: {
            const float r =
                std::fabs(static_cast<const SphereCollider&>(c).radius()) * std::max({s.x, s.y, s.z});
            return std::make_unique<btSphereShape>(std::max(r, kMinExtent));
        }
        case Collider::Kind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            const int axis = std::clamp(cap.direction(), 0, 2);
            const float across = axis == 0   ? std::max(s.y, s.z)
                                 : axis == 1 ? std::max(s.x, s.z)
                                             : std::max(s.x, s.y);
            const float r = std::max(std::fabs(cap.radius()) * across, kMinExtent);
            const float h = std::fabs(cap.height()) * s[axis];
            const float mid = std::max(h - 2 * r, 0.0f);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, mid);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, mid);
            return std::make_unique<btCapsuleShape>(r, mid);
        }
    }
    return std::make_unique<btSphereShape>(kMinExtent);
}

ColliderProxy* QueryProxyOf(const btCollisionObject* o) {
    if (!o || o->getUserIndex() != detail::kQueryObject) return nullptr;
    return static_cast<ColliderProxy*>(o->getUserPointer());
}

// Whether two trigger shapes overlap: a trigger needs no contact points, only a yes or no, so
// boxes and spheres are tested here (separating axes; the closest point of a box) instead of
// through Bullet's contact generation, which was most of a step's cost. Touching faces do not
// count (Bullet reports only penetrating points either). Other shapes: nullopt.
std::optional<bool> ShapesOverlap(const btCollisionObject& a, const btCollisionObject& b) {
    const btCollisionShape* sa = a.getCollisionShape();
    const btCollisionShape* sb = b.getCollisionShape();
    const int ta = sa->getShapeType(), tb = sb->getShapeType();
    const btTransform& xa = a.getWorldTransform();
    const btTransform& xb = b.getWorldTransform();
    if (ta == SPHERE_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE) {
        const btScalar r = static_cast<const btSphereShape*>(sa)->getRadius() +
                           static_cast<const btSphereShape*>(sb)->getRadius();
        return (xb.getOrigin() - xa.getOrigin()).length2() < r * r;
    }
    if ((ta == BOX_SHAPE_PROXYTYPE && tb == SPHERE_SHAPE_PROXYTYPE) ||
        (ta == SPHERE_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE)) {
        const bool boxFirst = ta == BOX_SHAPE_PROXYTYPE;
        const auto* box = static_cast<const btBoxShape*>(boxFirst ? sa : sb);
        const auto* sphere = static_cast<const btSphereShape*>(boxFirst ? sb : sa);
        const btTransform& xbox = boxFirst ? xa : xb;
        const btVector3 local = xbox.invXform((boxFirst ? xb : xa).getOrigin());
        const btVector3 h = box->getHalfExtentsWithMargin();
        const btVector3 closest(std::clamp(local.x(), -h.x(), h.x()), std::clamp(local.y(), -h.y(), h.y()),
                                std::clamp(local.z(), -h.z(), h.z()));
        const btScalar r = sphere->getRadius();
        return (local - closest).length2() < r * r;
    }
    if (ta == BOX_SHAPE_PROXYTYPE && tb == BOX_SHAPE_PROXYTYPE) {
        const btVector3 ha = static_cast<const btBoxShape*>(sa)->getHalfExtentsWithMargin();
        const btVector3 hb = static_cast<const btBoxShape*>(sb)->getHalfExtentsWithMargin();
        const btMatrix3x3& ra = xa.getBasis();
        // The centres' offset in a's frame. A box whose bounding sphere lies inside the other box
        // (an obstacle in the zone's boundary) overlaps it: no need for the axes.
        const btVector3 d = xb.getOrigin() - xa.getOrigin();
        const btVector3 t = ra.transpose() * d;
        const btScalar rbSphere = hb.length(), raSphere = ha.length();
        if (std::fabs(t.x()) + rbSphere < ha.x() && std::fabs(t.y()) + rbSphere < ha.y() &&
            std::fabs(t.z()) + rbSphere < ha.z())
            return true;
        if (const btVector3 u = xb.getBasis().transpose() * d; std::fabs(u.x()) + raSphere < hb.x() &&
                                                                std::fabs(u.y()) + raSphere < hb.y() &&
                                                                std::fabs(u.z()) + raSphere < hb.z())
            return true;
        // b's axes in a's frame.
        const btMatrix3x3 r = ra.transposeTimes(xb.getBasis());
        btScalar absR[3][3];
        // A little added to each term keeps the cross-product axes of near-parallel edges from
        // reporting a separation that is only rounding.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) absR[i][j] = std::fabs(r[i][j]) + btScalar(1e-6);
        for (int i = 0; i < 3; ++i) {
            const btScalar rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
            if (std::fabs(t[i]) >= ha[i] + rb) return false;
        }
        for (int j = 0; j < 3; ++j) {
            const btScalar ra2 = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
            if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >= ra2 + hb[j]) return false;
        }
        for (int i = 0; i < 3; ++i) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            for (int j = 0; j < 3; ++j) {
                const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                const btScalar rA = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
                const btScalar rB = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
                if (std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) >= rA + rB) return false;
            }
        }
        return true;
    }
    return std::nullopt;
}

bool DefaultGroupTest(const btBroadphaseProxy* p0, const btBroadphaseProxy* p1) {
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
}

}  // namespace

// ---- system ----

PhysicsSystem::PhysicsSystem() : impl_(std::make_unique<Impl>()) {}
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem* PhysicsSystem::Find() {
    Runtime* rt = Runtime::TryCurrent();
    return rt ? rt->GetSystem<PhysicsSystem>() : nullptr;
}

PhysicsSystem& PhysicsSystem::Get() {
    Runtime& rt = Runtime::Current();
    if (auto* s = rt.GetSystem<PhysicsSystem>()) return *s;
    auto s = std::make_shared<PhysicsSystem>();
    PhysicsSystem& ref = *s;
    rt.AddSystem(std::move(s));
    return ref;
}

void PhysicsSystem::FixedStep(float dt) {
    impl_->Step(dt);
}

size_t PhysicsSystem::bodyCount() const {
    return impl_->bodies.size();
}
size_t PhysicsSystem::colliderCount() const {
    return impl_->colliderLive;
}
size_t PhysicsSystem::triggerPairCount() const {
    return impl_->contacts.size();
}

// ---- filters ----

bool PhysicsSystem::Impl::DynamicsFilter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                                  btBroadphaseProxy* p1) const {
    if (!DefaultGroupTest(p0, p1)) return false;
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    int layer0 = 0, layer1 = 0;
    for (auto [o, layer] : {std::pair{o0, &layer0}, std::pair{o1, &layer1}}) {
        if (o->getUserIndex() == detail::kBodyObject) {
            auto* b = static_cast<BodyState*>(o->getUserPointer());
            if (b->solids.empty()) return false;  // a body with triggers only touches nothing
            *layer = b->layer;
        } else if (o->getUserIndex() == detail::kStaticSolidObject) {
            *layer = static_cast<ColliderProxy*>(o->getUserPointer())->layer;
        } else {
            return false;
        }
    }
    return !impl->Ignored(layer0, layer1);
}

bool PhysicsSystem::Impl::QueryFilter::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                               btBroadphaseProxy* p1) const {
    const ColliderProxy* a = QueryProxyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const ColliderProxy* b = QueryProxyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    return a && b && impl->TriggerPairAllowed(*a, *b);
}

bool PhysicsSystem::Impl::TriggerPairAllowed(const ColliderProxy& a, const ColliderProxy& b) const {
    if (!a.trigger && !b.trigger) return false;
    if (!a.body && !b.body) return false;
    if (a.body && a.body == b.body) return false;
    return !Ignored(a.layer, b.layer);
}

// ---- impl ----

PhysicsSystem::Impl::Impl() {
    dynamicsFilter.impl = this;
    queryFilter.impl = this;
    world.getPairCache()->setOverlapFilterCallback(&dynamicsFilter);
    queryWorld.getPairCache()->setOverlapFilterCallback(&queryFilter);
    // Query objects are kept asleep to Bullet's bounds pass: the system updates their bounds when
    // they move.
    queryWorld.setForceUpdateAllAabbs(false);
    // Moved proxies meet the trees once per step instead of each on its own as it moves.
    queryBroadphase.m_deferedcollide = true;
    queryBroadphase.setVelocityPrediction(1);
    broadphase.m_deferedcollide = true;
    world.setGravity(ToBt(gravity));
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
}

PhysicsSystem::Impl::~Impl() {
    // Delivery records may hold the last references to objects whose components call back into
    // a system being torn down: drop them first, then the Bullet objects.
    pendingExits.clear();
    events.clear();
    contacts.clear();
    for (auto& p : colliders) {
        if (!p) continue;
        if (p->inQueryWorld) queryWorld.removeCollisionObject(&p->query);
        if (p->solid) world.removeCollisionObject(p->solid.get());
        if (p->collider) p->collider->proxy_ = nullptr;
    }
    for (auto& b : bodies) {
        if (b->inWorld) world.removeRigidBody(b->body.get());
        if (b->rb) b->rb->state_ = nullptr;
    }
    colliders.clear();
    bodies.clear();
}

BodyState* PhysicsSystem::Impl::FindBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        for (const auto& comp : t->gameObject().components()) {
            auto* rb = dynamic_cast<Rigidbody*>(comp.get());
            if (rb && rb->state_ && rb->state_->world == this) return rb->state_;
        }
    }
    return nullptr;
}

void PhysicsSystem::Impl::AddQueryObject(ColliderProxy& p) {
    if (p.inQueryWorld) return;
    // Asleep to Bullet's bounds pass: the system refreshes bounds itself, when a pose changes.
    p.query.setActivationState(ISLAND_SLEEPING);
    queryWorld.addCollisionObject(&p.query);
    p.inQueryWorld = true;
}

void PhysicsSystem::Impl::RemoveQueryObject(ColliderProxy& p) {
    if (!p.inQueryWorld) return;
    queryWorld.removeCollisionObject(&p.query);
    p.inQueryWorld = false;
}

void PhysicsSystem::Impl::UpdateStaticSolid(ColliderProxy& p) {
    const bool want = !p.body && !p.trigger;
    if (p.solid) {
        world.removeCollisionObject(p.solid.get());
        p.solid.reset();
    }
    if (!want) return;
    p.solid = std::make_unique<btCollisionObject>();
    p.solid->setCollisionShape(p.shape.get());
    p.solid->setUserIndex(detail::kStaticSolidObject);
    p.solid->setUserPointer(&p);
    p.solid->setWorldTransform(p.query.getWorldTransform());
    p.solid->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    world.addCollisionObject(p.solid.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void PhysicsSystem::Impl::RebuildShape(ColliderProxy& p, Vector3 scale) {
    auto shape = MakeShape(*p.collider, scale);
    const bool inQuery = p.inQueryWorld;
    RemoveQueryObject(p);
    p.query.setCollisionShape(shape.get());
    auto old = std::move(p.shape);
    p.shape = std::move(shape);
    p.shapeScale = scale;
    p.shapeDirty = false;
    p.seenChange = detail::kUnseen;  // the centre may have changed with the shape
    if (p.solid) UpdateStaticSolid(p);
    if (p.body && !p.trigger) RebuildBody(*p.body);  // the compound still points at the old shape
    if (inQuery) AddQueryObject(p);
}

void PhysicsSystem::Impl::SyncColliderPose(ColliderProxy& p) {
    const Transform& t = p.go->transform();
    if (p.poseValid && p.seenChange == t.changeCount()) return;
    const Vector3 pos = t.TransformPoint(p.collider->center());
    const Quaternion rot = t.rotation();
    p.seenChange = t.changeCount();  // the matrix was just read: the transform is clean
    if (p.poseValid && Same(pos, p.lastPos) && Same(rot, p.lastRot)) return;
    p.lastPos = pos;
    p.lastRot = rot;
    p.poseValid = true;
    const btTransform tr(ToBt(rot), ToBt(pos));
    p.query.setWorldTransform(tr);
    if (p.inQueryWorld) {
        MoveStaticQueryBounds(p);
        p.boundsStep = stepCount;
    }
    if (p.solid) {
        p.solid->setWorldTransform(tr);
        world.updateSingleAabb(p.solid.get());
    }
}

// New bounds for a moved collider. One without a body that code moves (a bobbing coin, a zone
// following the car) stays in the broadphase's fixed tree, its leaf updated in place; one in the
// tree of moving proxies (a body's) goes through Bullet's own update. Through setAabb it would move to the
// tree of moving proxies and back every step, and meet every other collider without a body there
// (pairs that can never report) until it settled again.
void PhysicsSystem::Impl::MoveStaticQueryBounds(ColliderProxy& p) {
    auto* proxy = static_cast<btDbvtProxy*>(p.query.getBroadphaseHandle());
    if (!proxy || proxy->stage != btDbvtBroadphase::STAGECOUNT) {
        queryWorld.updateSingleAabb(&p.query);  // still in the moving tree: it settles by itself
        return;
    }
    btVector3 lo, hi;
    p.query.getCollisionShape()->getAabb(p.query.getWorldTransform(), lo, hi);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
    if (!((hi - lo).length2() < btScalar(1e12))) {
        queryWorld.updateSingleAabb(&p.query);  // Bullet's own handling of absurd bounds
        return;
    }
    btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
    // A leaf that still holds the new bounds is left as it is; one that does not is re-inserted
    // with some slack, so that small steady moves rarely touch the tree.
    queryBroadphase.m_sets[1].update(proxy->leaf, volume, btVector3(0, 0, 0), kStaticMoverSlack);
    proxy->m_aabbMin = lo;
    proxy->m_aabbMax = hi;
}

void PhysicsSystem::Impl::PollCollider(ColliderProxy& p) {
    const int layer = p.go->layer();
    const Transform& t = p.go->transform();
    // An unchanged transform keeps the scale the shape was built with.
    if (p.shapeDirty || p.seenChange != t.changeCount()) {
        const Vector3 scale = t.lossyScale();
        if (p.shapeDirty || !Same(scale, p.shapeScale)) RebuildShape(p, scale);
    }
    if (p.triggerDirty) {
        p.triggerDirty = false;
        const bool trigger = p.collider->isTrigger();
        if (trigger != p.trigger) {
            if (p.body) {
                auto& s = p.body->solids;
                s.erase(std::remove(s.begin(), s.end(), &p), s.end());
                if (p.trigger) s.push_back(&p);  // trigger -> solid
                p.trigger = trigger;
                RebuildBody(*p.body);
            }
            p.trigger = trigger;
            UpdateStaticSolid(p);
            RemoveQueryObject(p);
            AddQueryObject(p);
        }
    }
    if (layer != p.layer) {
        p.layer = layer;
        RemoveQueryObject(p);
        AddQueryObject(p);
        if (p.solid) UpdateStaticSolid(p);
    }
}

void PhysicsSystem::Impl::SetBody(ColliderProxy& p, BodyState* b) {
    if (p.body == b) return;
    if (p.body) {
        auto& a = p.body->attached;
        a.erase(std::remove(a.begin(), a.end(), &p), a.end());
    }
    p.body = b;
    if (b) b->attached.push_back(&p);
}

void PhysicsSystem::Impl::CompactColliders() {
    if (!colliderHoles) return;
    size_t w = 0;
    for (size_t r = 0; r < colliders.size(); ++r) {
        if (!colliders[r]) continue;
        if (w != r) colliders[w] = std::move(colliders[r]);
        colliders[w]->slot = w;
        ++w;
    }
    colliders.resize(w);
    colliderHoles = false;
}

void PhysicsSystem::Impl::Detach(ColliderProxy& p) {
    if (!p.body) return;
    auto& s = p.body->solids;
    s.erase(std::remove(s.begin(), s.end(), &p), s.end());
    p.body->compoundDirty = true;
    SetBody(p, nullptr);
}

void PhysicsSystem::Impl::ResolveAttachments() {
    structureDirty = false;
    for (auto& up : colliders) {
        if (!up) continue;
        ColliderProxy& p = *up;
        if (!p.needsResolve) continue;
        p.needsResolve = false;
        BodyState* nb = FindBody(*p.collider);
        if (nb == p.body) continue;
        Detach(p);
        SetBody(p, nb);
        if (nb && !p.trigger) {
            nb->solids.push_back(&p);
            nb->compoundDirty = true;
        }
        UpdateStaticSolid(p);
        RemoveQueryObject(p);
        AddQueryObject(p);
    }
}

void PhysicsSystem::Impl::ApplyBodyProperties(BodyState& b) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const bool kinematic = rb.isKinematic_;
    btVector3 inertia(0, 0, 0);
    if (kinematic) {
        body.setMassProps(0, inertia);
    } else {
        const float m = rb.mass_;
        if (!b.solids.empty() && b.compound && b.compound->getNumChildShapes() > 0)
            b.compound->calculateLocalInertia(m, inertia);
        else
            inertia = btVector3(m, m, m) / 6.0f;  // a unit cube
        body.setMassProps(m, inertia);
    }
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.solids.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body.setCollisionFlags(flags);
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(rb.useGravity_ && !kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    const int k = rb.constraints_;
    body.setLinearFactor(btVector3(k & RigidbodyConstraints::FreezePositionX ? 0 : 1,
                                   k & RigidbodyConstraints::FreezePositionY ? 0 : 1,
                                   k & RigidbodyConstraints::FreezePositionZ ? 0 : 1));
    body.setAngularFactor(btVector3(k & RigidbodyConstraints::FreezeRotationX ? 0 : 1,
                                    k & RigidbodyConstraints::FreezeRotationY ? 0 : 1,
                                    k & RigidbodyConstraints::FreezeRotationZ ? 0 : 1));
    body.updateInertiaTensor();
    body.forceActivationState(rb.sleeping_ ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    b.dampingDt = -1;  // recomputed at the next step
}

void PhysicsSystem::Impl::RebuildBody(BodyState& b) {
    if (b.inWorld) {
        world.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    std::sort(b.solids.begin(), b.solids.end(), [](auto* x, auto* y) { return x->id < y->id; });
    std::unique_ptr<btCompoundShape> compound;
    if (!b.solids.empty()) {
        compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.solids.size()));
        const Transform& bt = b.rb->transform();
        const Vector3 bodyPos = bt.position();
        const Quaternion inv = Quaternion::Inverse(bt.rotation());
        for (ColliderProxy* p : b.solids) {
            const Transform& ct = p->collider->transform();
            const Vector3 rel = inv * (ct.TransformPoint(p->collider->center()) - bodyPos);
            const Quaternion relRot = inv * ct.rotation();
            compound->addChildShape(btTransform(ToBt(relRot), ToBt(rel)), p->shape.get());
        }
    }
    b.body->setCollisionShape(compound ? static_cast<btCollisionShape*>(compound.get()) : &b.empty);
    b.compound = std::move(compound);
    b.compoundDirty = false;
    ApplyBodyProperties(b);
    // A body with triggers only touches nothing physically: it is integrated outside the world
    // (see Step), which spares the dynamics broadphase.
    if (b.solids.empty()) return;
    world.addRigidBody(b.body.get());
    b.inWorld = true;
}

void PhysicsSystem::Impl::TeleportFromTransform(BodyState& b) {
    const Transform& t = b.rb->transform();
    if (b.seenChange == t.changeCount()) return;
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    b.seenChange = t.changeCount();
    if (Same(p, b.lastPos) && Same(q, b.lastRot)) return;
    b.lastPos = p;
    b.lastRot = q;
    const btTransform tr(ToBt(q.normalized()), ToBt(p));
    b.body->setWorldTransform(tr);
    b.body->setInterpolationWorldTransform(tr);
    if (b.inWorld) world.updateSingleAabb(b.body.get());
}

void PhysicsSystem::Impl::Register(Collider& c) {
    if (c.proxy_) return;
    auto up = std::make_unique<ColliderProxy>();
    ColliderProxy& p = *up;
    p.collider = &c;
    p.go = &c.gameObject();
    p.slot = colliders.size();
    p.id = c.GetInstanceID();
    p.trigger = c.isTrigger();
    p.layer = c.gameObject().layer();
    p.query.setUserIndex(detail::kQueryObject);
    p.query.setUserPointer(&p);
    p.query.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    c.proxy_ = &p;
    colliders.push_back(std::move(up));
    ++colliderLive;
    RebuildShape(p, c.transform().lossyScale());
    SyncColliderPose(p);
    SetBody(p, FindBody(c));
    if (p.body && !p.trigger) {
        p.body->solids.push_back(&p);
        p.body->compoundDirty = true;
    }
    UpdateStaticSolid(p);
    AddQueryObject(p);
}

TriggerEvent PhysicsSystem::Impl::MakeEvent(TriggerEvent::Kind kind, const ColliderProxy& a,
                                            const ColliderProxy& b) const {
    TriggerEvent e{kind, {}, {}, {}, {}, {}, {}};
    e.a = std::static_pointer_cast<Collider>(a.collider->shared_from_this());
    e.b = std::static_pointer_cast<Collider>(b.collider->shared_from_this());
    e.objA = std::static_pointer_cast<GameObject>(a.collider->gameObject().shared_from_this());
    e.objB = std::static_pointer_cast<GameObject>(b.collider->gameObject().shared_from_this());
    if (a.body && &a.body->rb->gameObject() != e.objA.get())
        e.bodyObjA = std::static_pointer_cast<GameObject>(a.body->rb->gameObject().shared_from_this());
    if (b.body && &b.body->rb->gameObject() != e.objB.get())
        e.bodyObjB = std::static_pointer_cast<GameObject>(b.body->rb->gameObject().shared_from_this());
    return e;
}

void PhysicsSystem::Impl::Unregister(Collider& c, bool reportExits) {
    ColliderProxy* p = c.proxy_;
    if (!p) return;
    // Its trigger partners get their exit at the next step.
    auto touches = [p](const Contact& k) { return k.pa == p || k.pb == p; };
    for (const Contact& k : contacts)
        if (touches(k) && reportExits) pendingExits.push_back(MakeEvent(TriggerEvent::Exit, *k.pa, *k.pb));
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(), touches), contacts.end());

    BodyState* old = p->body;
    const bool wasSolid = old && !p->trigger;
    Detach(*p);
    if (wasSolid) RebuildBody(*old);
    RemoveQueryObject(*p);
    if (p->solid) world.removeCollisionObject(p->solid.get());
    c.proxy_ = nullptr;
    // Its place is emptied, not closed: the others keep their order and places until the next Prepare.
    colliders[p->slot].reset();
    colliderHoles = true;
    --colliderLive;
}

void PhysicsSystem::Impl::ColliderShapeChanged(Collider& c) {
    if (c.proxy_) c.proxy_->shapeDirty = true;
}

void PhysicsSystem::Impl::ColliderTriggerChanged(Collider& c) {
    if (c.proxy_) c.proxy_->triggerDirty = true;
}

void PhysicsSystem::Impl::Register(Rigidbody& rb) {
    if (rb.state_) return;
    auto up = std::make_unique<BodyState>();
    BodyState& b = *up;
    b.rb = &rb;
    b.world = this;
    b.id = rb.GetInstanceID();
    b.layer = rb.gameObject().layer();
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass_, nullptr, &b.empty);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(detail::kBodyObject);
    b.body->setUserPointer(&b);
    const Transform& t = rb.transform();
    b.lastPos = t.position();
    b.lastRot = t.rotation();
    const btTransform tr(ToBt(b.lastRot.normalized()), ToBt(b.lastPos));
    b.body->setWorldTransform(tr);
    b.body->setInterpolationWorldTransform(tr);
    if (!rb.isKinematic_) {
        b.body->setLinearVelocity(ToBt(rb.velocity_));
        b.body->setAngularVelocity(ToBt(rb.angularVelocity_));
    }
    rb.state_ = &b;
    bodies.push_back(std::move(up));
    // Colliders on its object and below may belong to it now.
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>(true)) {
        if (c->proxy_ && c->proxy_->collider == c) {
            c->proxy_->needsResolve = true;
            structureDirty = true;
        }
    }
    RebuildBody(b);
}

void PhysicsSystem::Impl::Unregister(Rigidbody& rb) {
    BodyState* b = rb.state_;
    if (!b) return;
    rb.velocity_ = FromBt(b->body->getLinearVelocity());
    rb.angularVelocity_ = FromBt(b->body->getAngularVelocity());
    if (b->inWorld) world.removeRigidBody(b->body.get());
    b->inWorld = false;
    // Its colliders, in the order they came on.
    std::vector<ColliderProxy*> attached = std::move(b->attached);
    b->attached.clear();
    std::sort(attached.begin(), attached.end(), [](auto* x, auto* y) { return x->slot < y->slot; });
    for (ColliderProxy* p : attached) {
        p->body = nullptr;
        p->needsResolve = true;  // it may belong to a body further up now
        structureDirty = true;
        UpdateStaticSolid(*p);
        RemoveQueryObject(*p);
        AddQueryObject(*p);
    }
    rb.state_ = nullptr;
    bodies.erase(std::find_if(bodies.begin(), bodies.end(), [b](const auto& u) { return u.get() == b; }));
}

void PhysicsSystem::Impl::BodyFlagsChanged(Rigidbody& rb) {
    if (rb.state_) RebuildBody(*rb.state_);
}

void PhysicsSystem::Impl::RefilterAll() {
    for (auto& p : colliders) {
        if (!p) continue;
        RemoveQueryObject(*p);
        AddQueryObject(*p);
        if (p->solid) UpdateStaticSolid(*p);
    }
    for (auto& b : bodies) RebuildBody(*b);
}

void PhysicsSystem::Impl::Prepare() {
    CompactColliders();
    if (structureDirty) ResolveAttachments();
    // Thousands of still colliders cost a few cache misses each (proxy, object, transform):
    // fetch the proxy a few ahead, and its object and transform once the proxy has arrived.
    const size_t n = colliders.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n) __builtin_prefetch(colliders[i + 8].get());
        if (i + 4 < n) {
            const GameObject* go = colliders[i + 4]->go;
            __builtin_prefetch(go);
            __builtin_prefetch(&go->transform());
        }
        PollCollider(*colliders[i]);
    }
    for (auto& b : bodies) {
        const int layer = b->rb->gameObject().layer();
        if (b->compoundDirty || layer != b->layer) {
            b->layer = layer;
            RebuildBody(*b);
        }
        TeleportFromTransform(*b);
    }
    for (auto& p : colliders) SyncColliderPose(*p);
}

void PhysicsSystem::Impl::Step(float dt) {
    if (dt <= 0) return;
    ++stepCount;
    Prepare();

    struct Spin {
        BodyState* b;
        btQuaternion before;
    };
    std::vector<Spin> fastSpins;
    for (auto& up : bodies) {
        BodyState& b = *up;
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        b.moved = false;
        if (b.hasMovePosition || b.hasMoveRotation) {
            btTransform tr = body.getWorldTransform();
            if (b.hasMovePosition) tr.setOrigin(ToBt(b.movePosition));
            if (b.hasMoveRotation) tr.setRotation(ToBt(b.moveRotation.normalized()));
            body.setWorldTransform(tr);
            // A kinematic body sweeps from its last pose (Bullet derives its velocity from the
            // two); a dynamic one is placed.
            if (!rb.isKinematic_) body.setInterpolationWorldTransform(tr);
            b.hasMovePosition = b.hasMoveRotation = false;
        }
        if (rb.isKinematic_) continue;
        if (b.dampingDt != dt || b.dampingDrag != rb.drag_ || b.dampingAngularDrag != rb.angularDrag_) {
            // Bullet scales velocities by (1 - d)^dt; choose d so that one step scales by 1 / (1 + drag dt).
            auto factor = [dt](float drag) {
                return drag <= 0 ? 0.0f : 1.0f - det::Pow(1.0f + drag * dt, -1.0f / dt);
            };
            body.setDamping(factor(rb.drag_), factor(rb.angularDrag_));
            b.dampingDt = dt;
            b.dampingDrag = rb.drag_;
            b.dampingAngularDrag = rb.angularDrag_;
        }
        if (body.getActivationState() == ISLAND_SLEEPING) continue;
        if (body.getAngularVelocity().length() * dt > kBulletMaxStepAngle * 0.99f)
            fastSpins.push_back({&b, body.getWorldTransform().getRotation()});
    }

    // Bodies of trigger colliders only (every car) are integrated below: with nothing solid in it
    // the dynamics world has nothing to do.
    if (world.getNumCollisionObjects() > 0) world.stepSimulation(dt, 0, dt);
    for (auto& up : bodies) {
        BodyState& b = *up;
        if (b.inWorld) continue;
        btRigidBody& body = *b.body;
        if (b.rb->isKinematic_) {
            body.saveKinematicState(dt);  // its velocity, from the last move
            continue;
        }
        if (body.getActivationState() == ISLAND_SLEEPING) continue;
        // A body at rest with nothing acting on it (a landed obstacle) stays exactly where it is.
        if (body.getLinearVelocity().isZero() && body.getAngularVelocity().isZero() &&
            body.getTotalForce().isZero() && body.getTotalTorque().isZero() && body.getGravity().isZero())
            continue;
        // The same order as inside the world: gravity force, damping, velocity, then pose.
        // (btRigidBody::integrateVelocities would also cap the spin at a quarter turn per step.)
        body.applyGravity();
        body.applyDamping(dt);
        body.setLinearVelocity(body.getLinearVelocity() + body.getTotalForce() * (body.getInvMass() * dt));
        body.setAngularVelocity(body.getAngularVelocity() +
                                body.getInvInertiaTensorWorld() * body.getTotalTorque() * dt);
        btTransform predicted;
        body.predictIntegratedTransform(dt, predicted);
        body.proceedToTransform(predicted);
        body.clearForces();
    }

    for (const Spin& s : fastSpins) {
        btRigidBody& body = *s.b->body;
        const btVector3 w = body.getAngularVelocity();
        const btScalar speed = w.length();
        if (speed * dt <= kBulletMaxStepAngle) continue;
        btTransform tr = body.getWorldTransform();
        tr.setRotation((btQuaternion(w / speed, speed * dt) * s.before).normalized());
        body.setWorldTransform(tr);
        body.setInterpolationWorldTransform(tr);
    }

    for (auto& up : bodies) {
        BodyState& b = *up;
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        if (!rb.isKinematic_) {
            const int state = body.getActivationState();
            if (state == ACTIVE_TAG || state == WANTS_DEACTIVATION)
                body.forceActivationState(DISABLE_DEACTIVATION);
            rb.sleeping_ = state == ISLAND_SLEEPING;
            if (std::isfinite(rb.maxAngularVelocity_)) {
                const btVector3 w = body.getAngularVelocity();
                if (w.length() > rb.maxAngularVelocity_)
                    body.setAngularVelocity(w.normalized() * rb.maxAngularVelocity_);
            }
        }
        const btTransform& tr = body.getWorldTransform();
        const Vector3 p = FromBt(tr.getOrigin());
        const Quaternion q = FromBt(tr.getRotation());
        if (Same(p, b.lastPos) && Same(q, b.lastRot)) continue;
        Transform& t = rb.transform();
        t.SetPositionAndRotation(p, q);
        b.lastPos = t.position();
        b.lastRot = t.rotation();
        b.seenChange = t.changeCount();
        b.moved = true;
    }
    for (auto& p : colliders)
        if (p && p->body && p->body->moved) SyncColliderPose(*p);

    FindContacts();
    std::vector<TriggerEvent> batch = std::move(pendingExits);
    pendingExits.clear();
    batch.insert(batch.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    events.clear();
    Deliver(batch);
}

void PhysicsSystem::Impl::FindContacts() {
    // The broadphase's pairs at the new poses, each asked afresh whether its shapes overlap (no
    // persistent contact points: a point from deep inside would outlive the overlap).
    // Bodies' colliders stay in the broadphase's tree of moving proxies, where every step's pass
    // meets them with all others (a collider without a body that code moves meets a body at rest
    // only so). One whose pose did not change keeps its bounds and is filed again as it is, which
    // costs less than computing them afresh.
    for (auto& p : colliders) {
        if (!p || !p->body || !p->inQueryWorld || p->boundsStep == stepCount) continue;
        btBroadphaseProxy* proxy = p->query.getBroadphaseHandle();
        if (proxy) queryBroadphase.setAabb(proxy, proxy->m_aabbMin, proxy->m_aabbMax, &queryDispatcher);
    }
    queryWorld.computeOverlappingPairs();
    scratchContacts.clear();
    const btBroadphasePairArray& pairs = queryWorld.getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* oa = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* ob = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        ColliderProxy* a = QueryProxyOf(oa);
        ColliderProxy* b = QueryProxyOf(ob);
        if (!a || !b || !TriggerPairAllowed(*a, *b)) continue;
        std::optional<bool> touching = ShapesOverlap(*oa, *ob);
        if (!touching) {
            // Other shapes (capsules): Bullet's contact points, one pair at a time.
            struct Deepest : btCollisionWorld::ContactResultCallback {
                bool found = false;
                btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                         const btCollisionObjectWrapper*, int, int) override {
                    found = found || cp.getDistance() < 0;
                    return 0;
                }
            } result;
            queryWorld.contactPairTest(oa, ob, result);
            touching = result.found;
        }
        if (!*touching) continue;
        if (b->id < a->id) std::swap(a, b);
        scratchContacts.push_back({a->id, b->id, a, b});
    }
    std::sort(scratchContacts.begin(), scratchContacts.end());
    scratchContacts.erase(std::unique(scratchContacts.begin(), scratchContacts.end()), scratchContacts.end());

    // Both lists are sorted: one merge gives enters, stays and exits in pair order.
    size_t i = 0, j = 0;
    while (i < contacts.size() || j < scratchContacts.size()) {
        if (j == scratchContacts.size() || (i < contacts.size() && contacts[i] < scratchContacts[j])) {
            events.push_back(MakeEvent(TriggerEvent::Exit, *contacts[i].pa, *contacts[i].pb));
            ++i;
        } else if (i == contacts.size() || scratchContacts[j] < contacts[i]) {
            events.push_back(MakeEvent(TriggerEvent::Enter, *scratchContacts[j].pa, *scratchContacts[j].pb));
            ++j;
        } else {
            // A pair that stays is reported only when a component on it has a use for stays.
            if (HearsStays(*scratchContacts[j].pa) || HearsStays(*scratchContacts[j].pb))
                events.push_back(MakeEvent(TriggerEvent::Stay, *scratchContacts[j].pa, *scratchContacts[j].pb));
            ++i;
            ++j;
        }
    }
    contacts.swap(scratchContacts);
}

bool PhysicsSystem::Impl::HearsStays(const ColliderProxy& p) const {
    const auto hears = [](const GameObject& go) {
        const auto& comps = go.components();
        return std::any_of(comps.begin(), comps.end(),
                           [](const auto& c) { return c->MayHandleTrigger(TriggerEvent::Stay); });
    };
    return hears(*p.go) || (p.body && &p.body->rb->gameObject() != p.go && hears(p.body->rb->gameObject()));
}

void PhysicsSystem::Impl::DeliverTo(GameObject* obj, TriggerEvent::Kind kind, Collider& other) {
    if (!obj) return;
    // Most objects have no use for most kinds (nothing in a game may want stays): no snapshot then.
    const auto& comps = obj->components();
    if (std::none_of(comps.begin(), comps.end(), [kind](const auto& c) { return c->MayHandleTrigger(kind); }))
        return;
    // The call-backs may add, remove or destroy components: work on a snapshot that keeps them alive.
    const std::vector<std::shared_ptr<Component>> snapshot = obj->components();
    for (const auto& c : snapshot) {
        if (!c->isActiveAndEnabled()) continue;
        try {
            switch (kind) {
                case TriggerEvent::Enter:
                    c->OnTriggerEnter(other);
                    break;
                case TriggerEvent::Stay:
                    c->OnTriggerStay(other);
                    break;
                case TriggerEvent::Exit:
                    c->OnTriggerExit(other);
                    break;
            }
        } catch (const std::exception& e) {
            Log::Error("{}: trigger call-back failed: {}", obj->name, e.what());
        }
    }
}

void PhysicsSystem::Impl::Deliver(std::vector<TriggerEvent>& batch) {
    for (TriggerEvent& e : batch) {
        DeliverTo(e.objA.get(), e.kind, *e.b);
        DeliverTo(e.bodyObjA.get(), e.kind, *e.b);
        DeliverTo(e.objB.get(), e.kind, *e.a);
        DeliverTo(e.bodyObjB.get(), e.kind, *e.a);
    }
}

// ---- queries ----

namespace {

bool QueryAccepts(const ColliderProxy* p, int layerMask, bool hitTriggers) {
    if (!p) return false;
    if (((static_cast<uint32_t>(layerMask) >> (p->layer & 31)) & 1u) == 0) return false;
    return hitTriggers || !p->trigger;
}

}  // namespace

std::vector<Collider*> PhysicsSystem::Impl::OverlapSphere(Vector3 center, float radius, int layerMask) {
    std::vector<Collider*> out;
    if (!(radius >= 0) || !std::isfinite(radius) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z)) {
        Log::Error("OverlapSphere: invalid centre or radius ({}, {}, {}) r={}", center.x, center.y, center.z,
                   radius);
        return out;
    }
    Prepare();
    btSphereShape sphere(std::max(radius, kMinExtent));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* probe;
        int mask;
        bool hitTriggers;
        std::vector<ColliderProxy*> found;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return QueryAccepts(QueryProxyOf(static_cast<btCollisionObject*>(proxy->m_clientObject)), mask,
                                hitTriggers);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (cp.getDistance() > 0) return 0;
            const btCollisionObject* other =
                w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
            if (ColliderProxy* p = QueryProxyOf(other)) found.push_back(p);
            return 0;
        }
    } cb;
    cb.probe = &probe;
    cb.mask = layerMask;
    cb.hitTriggers = queriesHitTriggers;
    queryWorld.contactTest(&probe, cb);
    std::sort(cb.found.begin(), cb.found.end(), [](auto* a, auto* b) { return a->id < b->id; });
    cb.found.erase(std::unique(cb.found.begin(), cb.found.end()), cb.found.end());
    out.reserve(cb.found.size());
    for (auto* p : cb.found) out.push_back(p->collider);
    return out;
}

bool PhysicsSystem::Impl::Raycast(const Ray& ray, float maxDistance, RaycastHit* out, int layerMask) {
    const Vector3 o = ray.origin, d = ray.direction;
    if (!std::isfinite(o.x) || !std::isfinite(o.y) || !std::isfinite(o.z) || !std::isfinite(d.x) ||
        !std::isfinite(d.y) || !std::isfinite(d.z) || d.sqrMagnitude() < 1e-12f || std::isnan(maxDistance)) {
        Log::Error("Raycast: invalid ray");
        return false;
    }
    if (maxDistance <= 0 || colliderLive == 0) return false;
    Prepare();
    // Cast no further than the far corner of everything in the world: an unbounded ray would
    // lose the hit's precision.
    btVector3 lo, hi;
    queryBroadphase.getBroadphaseAabb(lo, hi);
    float reach = 0;
    for (int i = 0; i < 8; ++i) {
        const btVector3 corner(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
        reach = std::max(reach, (corner - ToBt(o)).length());
    }
    const float dist = std::min(maxDistance, reach + 1.0f);
    const btVector3 from = ToBt(o), to = ToBt(o + d * dist);

    struct Callback : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        int mask = 0;
        bool hitTriggers = true;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return QueryAccepts(QueryProxyOf(static_cast<btCollisionObject*>(proxy->m_clientObject)), mask,
                                hitTriggers);
        }
    } cb(from, to);
    cb.mask = layerMask;
    cb.hitTriggers = queriesHitTriggers;
    queryWorld.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    ColliderProxy* p = QueryProxyOf(cb.m_collisionObject);
    if (!p) return false;
    if (out) {
        out->point = FromBt(cb.m_hitPointWorld);
        out->normal = FromBt(cb.m_hitNormalWorld).normalized();
        out->distance = cb.m_closestHitFraction * dist;
        out->collider = p->collider;
    }
    return true;
}

}  // namespace engine
