/*
 * Turns an object's activity, its scene's state and the enabled flag into a component's Awake,
 * OnEnable and OnDisable calls. SetEnabled and the owning GameObject both lead to Refresh, which
 * compares the wanted state with live_ and runs just the transition that is due. Tasks hang on the
 * same flag: StartTask refuses them while it is clear, and Refresh stops them when it clears.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

// Owner, tasks and the awoken and live flags keep their defaults, so a copy goes through its own
// Awake and OnEnable.
Component::Component(const Component& o) : Object(o), enabled_(o.enabled_) {}

Component::~Component() {
    if (auto* rt = Runtime::TryCurrent()) {
        if (live_) rt->ComponentLeftLive(*this);
        for (auto h : std::vector<TaskHandle>(tasks_)) rt->StopTask(h);
    }
}

void Component::FixedUpdate() {
    // Clears bit 0, so 0b111 becomes 0b110; a class with its own override never gets here and
    // keeps the bit.
    frameCalls_ &= ~(1u << 0);
}
void Component::Update() {
    frameCalls_ &= ~(1u << 1);
}
void Component::LateUpdate() {
    frameCalls_ &= ~(1u << 2);
}
void Component::OnTriggerEnter(Collider&) {
    triggerCalls_ &= ~(1u << 0);
}
void Component::OnTriggerStay(Collider&) {
    triggerCalls_ &= ~(1u << 1);
}
void Component::OnTriggerExit(Collider&) {
    triggerCalls_ &= ~(1u << 2);
}

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name;
}
const std::string& Component::tag() const {
    return owner_->tag();
}
bool Component::CompareTag(std::string_view t) const {
    return owner_->CompareTag(t);
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (owner_ && owner_->scene()) Refresh();
}

void Component::Refresh() {
    if (!owner_ || destroyed_) return;
    if (IsLookOnly() && SimulationOnly()) return;
    // Keeps the component alive while the callbacks below run, as they may release other
    // references to it.
    auto keep = shared_from_this();
    auto objectActive = [this] {
        const Scene* s = owner_->scene();
        return owner_->activeInHierarchy() && s && !s->isBuilding();
    };
    if (objectActive() && !awoken_ && !pendingDestroy_) {
        // Set before the call, so a nested Refresh from inside Awake does not run Awake again.
        awoken_ = true;
        try {
            Awake();
        } catch (const std::exception& e) {
            Log::Error("{}: Awake failed: {}", owner_->name, e.what());
        }
    }
    // Activity is evaluated afresh because Awake may have disabled the component or deactivated
    // its object.
    const bool shouldLive = objectActive() && enabled_ && awoken_ && !pendingDestroy_ && !destroyed_;
    if (shouldLive && !live_) {
        live_ = true;
        Runtime::Current().ComponentBecameLive(*this);
        try {
            OnEnable();
        } catch (const std::exception& e) {
            Log::Error("{}: OnEnable failed: {}", owner_->name, e.what());
        }
    } else if (!shouldLive && live_) {
        // Cleared first, so StartTask called from OnDisable is refused.
        live_ = false;
        Runtime::Current().ComponentLeftLive(*this);
        StopAllTasks();
        try {
            OnDisable();
        } catch (const std::exception& e) {
            Log::Error("{}: OnDisable failed: {}", owner_->name, e.what());
        }
    }
}

TaskHandle Component::StartTask(Task task) {
    if (!live_) {
        Log::Warning("{}: a task cannot start on an inactive or disabled component",
                     owner_ ? owner_->name : "?");
        return {};
    }
    return Runtime::Current().StartTaskFor(this, std::move(task));
}

void Component::StopTask(TaskHandle handle) {
    if (auto* rt = Runtime::TryCurrent()) rt->StopTask(handle);
}

void Component::StopAllTasks() {
    auto* rt = Runtime::TryCurrent();
    if (!rt) return;
    const auto handles = tasks_;
    for (auto h : handles) rt->StopTask(h);
    tasks_.clear();
}

namespace {
// fn is taken by value, so the coroutine frame holds it through the wait.
Task InvokeAfter(std::function<void()> fn, float delay) {
    co_await Wait(delay);
    fn();
}
}  // namespace

TaskHandle Component::Invoke(std::function<void()> fn, float delay) {
    return StartTask(InvokeAfter(std::move(fn), delay));
}

Object* CloneMap::Find(const Object* original, bool* known) const {
    for (const auto& [from, to] : pairs_)
        if (from == original) {
            // Known with a null copy means "left out", which makes Remap return null instead of
            // the original reference.
            if (known) *known = true;
            return to;
        }
    if (known) *known = false;
    return nullptr;
}

}  // namespace engine
