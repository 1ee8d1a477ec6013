#pragma once
// Components: behaviour attached to a GameObject, called by the engine in this order:
// Awake (when the object is first active in a scene), OnEnable, Start (before its first Update,
// also for components added while running), FixedUpdate (every 0.02 s physics step), Update,
// LateUpdate, and at the end OnDisable and OnDestroy. A disabled component, or one on an
// inactive object, gets no calls and its tasks stop. Once Destroy is requested for it (or its
// object) it gets no further per-frame calls; OnDisable/OnDestroy run when the destroy takes effect.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace engine {

class GameObject;
class Transform;
class CloneMap;
class Collider;  // engine/physics

class Component : public Object {
  public:
    Component() = default;
    Component(const Component& o);  // copies the values, none of the engine state
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const { return live_; }

    // Stepwise tasks owned by this component.
    TaskHandle StartTask(Task task);
    void StopTask(TaskHandle handle);
    void StopAllTasks();
    // Calls fn after `delay` seconds of scaled time, unless this component is disabled first.
    TaskHandle Invoke(std::function<void()> fn, float delay);

    template <class T>
    T* GetComponent() const;

    // A copy of this component with its values, for Instantiate. ComponentT provides it.
    virtual std::shared_ptr<Component> CloneComponent() const = 0;
    // After a hierarchy is copied, references that pointed into the original are redirected.
    virtual void RemapReferences(const CloneMap&) {}

    // A component that only shows or sounds something (renderers, lights, particles, trails, audio
    // sources, decorations). In a simulation-only runtime such a component is never awoken nor
    // enabled, and Instantiate leaves it out of the copy.
    virtual bool IsLookOnly() const { return false; }

    // Trigger contacts, delivered by the physics system after each fixed step to the components
    // of both objects (only while the component is active and enabled). The defaults note that
    // the class has no such call-back, so that later contacts of that kind skip it.
    virtual void OnTriggerEnter(Collider& other);
    virtual void OnTriggerStay(Collider& other);
    virtual void OnTriggerExit(Collider& other);
    // False once a default above ran (0 Enter, 1 Stay, 2 Exit): the class lacks that call-back.
    bool MayHandleTrigger(int kind) const { return (triggerCalls_ >> kind) & 1u; }

  protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  private:
    friend class GameObject;
    friend class Runtime;
    // The per-frame call-backs. Override them in any section; they are private here so that no
    // override can call these empty defaults: a default that runs tells the frame loop the class
    // has no such call-back, and the component is left out of that loop from then on.
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();

    // Brings the engine state in line with the object and the enabled flag.
    void Refresh();
    GameObject* owner_ = nullptr;  // the owning object outlives its components
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;  // OnEnable called and OnDisable not yet
    bool started_ = false;
    bool pendingDestroy_ = false;
    // Which per-frame call-backs the class may have (one bit per frame loop), cleared by the defaults.
    uint8_t frameCalls_ = 0b111;
    uint8_t triggerCalls_ = 0b111;  // the same for the trigger call-backs
    int liveSlot_[3] = {-1, -1, -1};  // places in the runtime's frame loops
    std::vector<TaskHandle> tasks_;
};

// Base for concrete components: supplies the copy used by Instantiate.
//   class Spinner : public engine::ComponentT<Spinner> { ... };
template <class Derived, class Base = Component>
class ComponentT : public Base {
  public:
    using Base::Base;
    std::shared_ptr<Component> CloneComponent() const override {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
};

// Maps objects of an original hierarchy to their copies.
class CloneMap {
  public:
    template <class T>
    Ref<T> Remap(const Ref<T>& ref) const {
        T* t = ref.get();
        if (!t) return ref;
        bool known = false;
        Object* mapped = Find(static_cast<const Object*>(t), &known);
        return known ? Ref<T>(static_cast<T*>(mapped)) : ref;
    }
    // Remaps every reference given, in place: `map.RemapAll(a, b, c);`.
    template <class... Refs>
    void RemapAll(Refs&... refs) const {
        ((refs = Remap(refs)), ...);
    }
    // The copy of `original`; null for one left out of the copy (then *known is still true).
    Object* Find(const Object* original, bool* known = nullptr) const;
    void Add(const Object* original, Object* copy) { pairs_.emplace_back(original, copy); }

  private:
    std::vector<std::pair<const Object*, Object*>> pairs_;
};

}  // namespace engine
