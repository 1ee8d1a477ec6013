#pragma once
// GameObjects: named, tagged, layered holders of a Transform and Components. A scene owns its
// root objects, a transform its children, an object its components.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class Template;

class GameObject final : public Object {
  public:
    // Creates an object in the scene being built, or else the active scene (at its root).
    static GameObject& Create(std::string name = "GameObject");
    // Creates an object under `parent`, in the parent's scene or template.
    static GameObject& Create(std::string name, Transform& parent);
    GameObject& AddChild(std::string name) { return Create(std::move(name), transform_); }

    explicit GameObject(std::string name);
    GameObject(const GameObject&) = delete;
    ~GameObject() override;

    std::string name;

    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    // An object that only shows something, with all below it (a car's body parts, a shadow, a
    // tyre trail): a simulation-only runtime's Instantiate leaves it out, and references to it in
    // the copy are null.
    bool lookOnly() const { return lookOnly_; }
    void SetLookOnly(bool on) { lookOnly_ = on; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    bool IsTemplate() const { return inTemplate_; }

    template <class T, class... A>
    T& AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_shared<T>(std::forward<A>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) return t;
        return nullptr;
    }
    // Calls f(T*) for each component of type T, as GetComponents lists them.
    template <class T, class F>
    void ForEachComponent(F&& f) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) f(t);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->pendingDestroy_) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && !inTemplate_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (int i = 0; i < transform_.childCount(); ++i)
            if (T* t = transform_.GetChild(i).gameObject().GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && !inTemplate_) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (int i = 0; i < transform_.childCount(); ++i)
            transform_.GetChild(i).gameObject().GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

    // Copies `original` with its children and component values under `parent` (or at the root of
    // the target scene), at the given world pose or, without one, with the original's local pose.
    static GameObject& Instantiate(const GameObject& original, Transform* parent,
                                   const Vector3* worldPosition, const Quaternion* worldRotation);

  private:
    friend class Component;
    friend class Transform;
    friend class Runtime;
    friend class Scene;
    friend class Template;

    void Attach(std::shared_ptr<Component> c);
    // Recomputes activeInHierarchy for this subtree and runs Awake/OnEnable/OnDisable as needed.
    void RefreshHierarchy();
    void SetContainer(Scene* scene, bool inTemplate);
    static std::shared_ptr<GameObject> CloneTree(const GameObject& original, CloneMap& map,
                                                 std::vector<Component*>& cloned, bool simulationOnly);

    int layer_ = 0;  // beside the transform: physics reads both at every step
    Transform transform_{*this};
    std::vector<std::shared_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool pendingDestroy_ = false;
    bool inTemplate_ = false;
    Scene* scene_ = nullptr;
    bool lookOnly_ = false;
};

template <class T>
T* Component::GetComponent() const {
    return owner_ ? owner_->GetComponent<T>() : nullptr;
}

// A prefab-like template: an object hierarchy outside every scene (its components never run),
// which Instantiate copies with its component values.
class Template {
  public:
    static std::shared_ptr<Template> Create(std::string name);
    explicit Template(std::string name);
    GameObject& root() { return *root_; }
    const GameObject& root() const { return *root_; }

  private:
    std::shared_ptr<GameObject> root_;
};

// Copies `original` (a template's root or any scene object) with its children and component
// values into the active scene, or under `parent`. The copy of a template is active.
GameObject& Instantiate(const Template& original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
GameObject& Instantiate(const Template& original, Transform* parent = nullptr);
GameObject& Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
GameObject& Instantiate(const GameObject& original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
template <class T>
requires std::is_base_of_v<Component, T> T& Instantiate(const T& original, Vector3 position,
                                                        Quaternion rotation, Transform* parent = nullptr) {
    GameObject& go = Instantiate(original.gameObject(), position, rotation, parent);
    return *go.GetComponent<T>();
}

// Deferred to the end of the frame (or `delay` seconds of scaled time later).
void Destroy(GameObject& obj, float delay = 0.0f);
void Destroy(Component& component, float delay = 0.0f);
// Takes effect at once: OnDisable and OnDestroy run before it returns.
void DestroyImmediate(GameObject& obj);
void DestroyImmediate(Component& component);
// Keeps a root object (and its children) alive across scene loads.
void DontDestroyOnLoad(GameObject& obj);

// Lookups over the active scene and the persistent objects; only active objects are found.
GameObject* FindGameObject(std::string_view name);
GameObject* FindWithTag(std::string_view tag);
std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
void ForEachGameObject(const std::function<void(GameObject&)>& fn, bool includeInactive = false);
namespace detail {
// The walk of ForEachGameObject without its snapshot of the roots, for look-ups whose visitor
// changes nothing (it must neither create nor destroy objects, nor reparent any).
void ForEachGameObjectReadOnly(const std::function<void(GameObject&)>& fn, bool includeInactive);
}  // namespace detail

template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    detail::ForEachGameObjectReadOnly(
        [&](GameObject& go) {
            if (!found) {
                if (T* t = go.GetComponent<T>(); t && (includeInactive || t->isActiveAndEnabled())) found = t;
            }
        },
        includeInactive);
    return found;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    detail::ForEachGameObjectReadOnly(
        [&](GameObject& go) {
            go.ForEachComponent<T>([&](T* t) {
                if (includeInactive || t->isActiveAndEnabled()) out.push_back(t);
            });
        },
        includeInactive);
    return out;
}

// Names of the 32 layers, and masks built from them.
class LayerMask {
  public:
    static int NameToLayer(std::string_view name);  // -1 when unknown
    static std::string LayerToName(int layer);
    static void SetLayerName(int layer, std::string name);
    static int GetMask(std::initializer_list<std::string_view> names);
    static constexpr int All = ~0;
};

}  // namespace engine
