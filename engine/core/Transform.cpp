/*
 * Holds an object's place in the hierarchy and its pose. The local position, rotation and scale
 * are the stored state; world values are derived through the parent chain, and world setters
 * convert their input to local values first. The world matrix is cached: local setters and
 * reparenting mark it dirty for the whole subtree, and the next read rebuilds it. Child lists and
 * the scene's root list hold the objects by shared pointer, so SetParent and sibling moves must
 * keep an object referenced while it is between lists.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

void Transform::MarkDirty() {
    // Already dirty: so is the whole subtree (see dirty_), and its counts have moved since anyone
    // last read a matrix here.
    if (dirty_) return;
    dirty_ = true;
    // Counts changes between matrix reads, not setter calls: three setters in a row without a read
    // add 1.
    ++changeCount_;
    for (auto& child : children_) child->transform_.MarkDirty();
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(Quaternion q) {
    // Normalising here stops rounding errors from building up when rotations are multiplied onto
    // each other frame after frame.
    localRotation_ = q.normalized();
    MarkDirty();
}

void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkDirty();
}

// Cleans the ancestors before itself, so a clean transform never sits under a dirty one; the early
// return in MarkDirty relies on this. The reference is to the cache, whose contents change at a
// later rebuild.
const Matrix4x4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        dirty_ = false;
    }
    return world_;
}

Vector3 Transform::position() const {
    return localToWorldMatrix().GetPosition();
}

void Transform::SetPosition(Vector3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// World rotation is parent * local, so the local one is inverse(parent) * world.
void Transform::SetRotation(Quaternion q) {
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetRotation(q);
    SetPosition(p);
}

// Multiplies scales axis by axis and ignores rotations between the levels, so it is not an exact
// world scale when a rotated child sits under an unevenly scaled parent.
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::Translate(Vector3 delta, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 eulers, Space space) {
    const Quaternion r = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * r);
    else
        SetRotation(r * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
    const Vector3 worldAxis = space == Space::Self ? TransformDirection(axis) : axis;
    SetRotation(Quaternion::AngleAxis(degrees, worldAxis) * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    const Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Swings the offset from the point: with the point at (1,0,0), the position at (3,0,0) and 180
    // degrees about y, the offset (2,0,0) becomes (-2,0,0) and the position (-1,0,0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    const Vector3 dir = worldPosition - position();
    // Within about 1e-6 units of the target there is no usable direction, so the rotation stays as
    // it was.
    if (dir.sqrMagnitude() > 1e-12f) SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

Transform& Transform::GetChild(int index) const {
    // A bad index throws std::out_of_range; a negative one does too, as the cast makes it huge.
    return children_.at(static_cast<size_t>(index))->transform_;
}

// Follows one child name per part of the path and skips empty parts, so "/a//b" equals "a/b". The
// first match in sibling order is final: if that "a" has no "b", a second "a" is not tried. An
// empty path gives null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (const auto& child : cur->children_)
            if (!child->IsDestroyed() && child->name == part) {
                next = &child->transform_;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return cur == this ? nullptr : const_cast<Transform*>(cur);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // IsChildOf counts the transform itself, so this refuses self-parenting too. A cycle would
    // make root() and the matrix recursion endless.
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Error("SetParent: '{}' cannot become a child of its own descendant '{}'", owner_->name,
                   newParent->owner_->name);
        return;
    }
    Scene* scene = owner_->scene_;
    if (!newParent && !scene) {
        Log::Error("SetParent: '{}' belongs to a template and cannot become a scene root", owner_->name);
        return;
    }
    // Read before parent_ changes, since all three are computed through it.
    const Vector3 wp = position();
    const Quaternion wr = rotation();
    const Vector3 ws = lossyScale();
    // Holds the object while it is in neither list; the old list may have had the last reference.
    auto self = std::static_pointer_cast<GameObject>(owner_->shared_from_this());

    auto& oldList = parent_ ? parent_->children_ : scene->roots_;
    oldList.erase(std::remove(oldList.begin(), oldList.end(), self), oldList.end());
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(self);
        owner_->SetContainer(newParent->owner_->scene_, newParent->owner_->inTemplate_);
    } else {
        scene->roots_.push_back(self);
    }
    if (worldPositionStays) {
        if (parent_) {
            localPosition_ = parent_->InverseTransformPoint(wp);
            localRotation_ = (Quaternion::Inverse(parent_->rotation()) * wr).normalized();
            const Vector3 ps = parent_->lossyScale();
            // Divides out the parent's scale: world 6 under parent 2 gives local 3. On an axis
            // where the parent's scale is 0, the world value is kept instead.
            localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z};
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Needed even when the local values stay the same, because the new parent changes the world
    // matrix.
    MarkDirty();
    owner_->RefreshHierarchy();
}

int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : owner_->scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == owner_) return static_cast<int>(i);
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_ && !owner_->scene_) return;
    auto& list = parent_ ? parent_->children_ : owner_->scene_->roots_;
    const int cur = GetSiblingIndex();
    if (cur < 0) return;
    auto self = list[static_cast<size_t>(cur)];
    list.erase(list.begin() + cur);
    // Clamped after the removal, so the index is the final place: in A B C D, moving A to 2 gives
    // B C A D.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, self);
}

void Transform::SetAsLastSibling() {
    if (!parent_ && !owner_->scene_) return;
    // The size is one past the last place; the clamp in SetSiblingIndex brings it back.
    SetSiblingIndex(static_cast<int>((parent_ ? parent_->children_ : owner_->scene_->roots_).size()));
}

void Transform::DetachChildren() {
    // Iterates over a copy, because SetParent erases each child from children_.
    const auto children = children_;
    for (const auto& c : children) c->transform_.SetParent(nullptr, true);
}

}  // namespace engine
