/*
 * Builds, copies, activates and searches trees of objects. Creation and copying first link an
 * object to its scene or parent, then call RefreshHierarchy, which works out activity from the top
 * down and lets each component run its callbacks. Copying goes through CloneTree, which fills a
 * CloneMap that Instantiate then uses to redirect references. Destruction is handed to the
 * Runtime, and the searches share one recursive walk over the active and persistent scenes.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <array>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace engine {

GameObject::GameObject(std::string n) : name(std::move(n)) {}
GameObject::~GameObject() = default;

GameObject& GameObject::Create(std::string name) {
    Scene& scene = Runtime::Current().targetScene();
    auto go = std::make_shared<GameObject>(std::move(name));
    // The scene must be set before the refresh, because an object without one counts as inactive.
    go->scene_ = &scene;
    scene.roots_.push_back(go);
    go->RefreshHierarchy();
    return *go;
}

GameObject& GameObject::Create(std::string name, Transform& parent) {
    auto go = std::make_shared<GameObject>(std::move(name));
    go->transform_.parent_ = &parent;
    parent.children_.push_back(go);
    // A child takes over its parent's scene and template flag, so anything created below a
    // template stays inactive too.
    go->SetContainer(parent.owner_->scene_, parent.owner_->inTemplate_);
    go->RefreshHierarchy();
    return *go;
}

// Only sets the fields down the subtree and runs no callbacks; callers follow it with
// RefreshHierarchy to bring activity up to date.
void GameObject::SetContainer(Scene* scene, bool inTemplate) {
    scene_ = scene;
    inTemplate_ = inTemplate;
    for (auto& child : transform_.children_) child->SetContainer(scene, inTemplate);
}

void GameObject::Attach(std::shared_ptr<Component> c) {
    c->owner_ = this;
    components_.push_back(c);
    // In a template or outside a scene the component is just stored. In a scene still being built,
    // Refresh finds the object not yet active and holds Awake back.
    if (scene_ && !inTemplate_ && !destroyed_) c->Refresh();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshHierarchy();
}

// Reads the parent's stored flag, so a parent must be up to date before its children. Own
// components are refreshed before the children, hence a parent's Awake runs ahead of theirs. The
// object must be held by a shared_ptr, or shared_from_this throws.
void GameObject::RefreshHierarchy() {
    auto keep = std::static_pointer_cast<GameObject>(shared_from_this());
    const Transform* p = transform_.parent_;
    const bool parentActive = p ? p->owner_->activeInHierarchy_ : true;
    activeInHierarchy_ = activeSelf_ && parentActive && scene_ && !inTemplate_ && !destroyed_;
    // While the scene is building, the flags are computed but no component is called.
    if (scene_ && !inTemplate_ && !scene_->building_) {
        // Callbacks may add or remove components: walk a snapshot.
        const auto snapshot = components_;
        for (const auto& c : snapshot)
            if (c->owner_ == this) c->Refresh();
    }
    // Callbacks may also reparent children: the copy keeps the loop valid, and the parent check
    // skips a child that has moved elsewhere.
    const auto children = transform_.children_;
    for (const auto& child : children)
        if (child->transform_.parent_ == &transform_) child->RefreshHierarchy();
}

namespace {
// A part left out of a copy: references into it become null.
void DropTree(const GameObject& original, CloneMap& map) {
    map.Add(&original, nullptr);
    for (const auto& c : original.components()) map.Add(c.get(), nullptr);
    const Transform& t = original.transform();
    for (int i = 0; i < t.childCount(); ++i) DropTree(t.GetChild(i).gameObject(), map);
}
}  // namespace

// Copies depth first and returns a tree with no scene and no callbacks run. Each copied object and
// component is entered in the map, and new components are collected in `cloned` for the later
// remapping.
std::shared_ptr<GameObject> GameObject::CloneTree(const GameObject& original, CloneMap& map,
                                                  std::vector<Component*>& cloned, bool simulationOnly) {
    auto go = std::make_shared<GameObject>(original.name);
    go->tag_ = original.tag_;
    go->layer_ = original.layer_;
    go->activeSelf_ = original.activeSelf_;
    go->lookOnly_ = original.lookOnly_;
    go->transform_.localPosition_ = original.transform_.localPosition_;
    go->transform_.localRotation_ = original.transform_.localRotation_;
    go->transform_.localScale_ = original.transform_.localScale_;
    map.Add(&original, go.get());
    for (const auto& c : original.components_) {
        if (c->pendingDestroy_ || c->destroyed_) continue;
        if (simulationOnly && c->IsLookOnly()) {
            // The null entry turns references to this component into null in the copy, rather than
            // leaving them on the original.
            map.Add(c.get(), nullptr);
            continue;
        }
        auto copy = c->CloneComponent();
        copy->owner_ = go.get();
        go->components_.push_back(copy);
        map.Add(c.get(), copy.get());
        cloned.push_back(copy.get());
    }
    for (const auto& child : original.transform_.children_) {
        if (child->pendingDestroy_ || child->destroyed_) continue;
        if (simulationOnly && child->lookOnly_) {
            DropTree(*child, map);
            continue;
        }
        auto c = CloneTree(*child, map, cloned, simulationOnly);
        c->transform_.parent_ = &go->transform_;
        go->transform_.children_.push_back(std::move(c));
    }
    return go;
}

// The order matters: clone, remap, link, pose, refresh. Awake and OnEnable run only in the last
// step, so they see redirected references, the final parent and the final pose.
GameObject& GameObject::Instantiate(const GameObject& original, Transform* parent,
                                    const Vector3* worldPosition, const Quaternion* worldRotation) {
    CloneMap map;
    std::vector<Component*> cloned;
    auto root = CloneTree(original, map, cloned, SimulationOnly());
    // Waits until the whole tree is cloned, since a component may refer to an object that is
    // copied after it.
    for (Component* c : cloned) c->RemapReferences(map);
    if (parent) {
        root->transform_.parent_ = parent;
        parent->children_.push_back(root);
        root->SetContainer(parent->owner_->scene_, parent->owner_->inTemplate_);
    } else {
        Scene& scene = Runtime::Current().targetScene();
        scene.roots_.push_back(root);
        root->SetContainer(&scene, false);
    }
    // A template's root is kept out of play by its container, not by its own flag.
    if (original.inTemplate_ && !original.transform_.parent_) root->activeSelf_ = true;
    // CloneTree wrote the local pose fields directly, so the transform is marked dirty before a
    // world pose is applied.
    root->transform_.MarkDirty();
    if (worldPosition) root->transform_.SetPosition(*worldPosition);
    if (worldRotation) root->transform_.SetRotation(*worldRotation);
    root->RefreshHierarchy();
    return *root;
}

std::shared_ptr<Template> Template::Create(std::string name) {
    return std::make_shared<Template>(std::move(name));
}

Template::Template(std::string name) : root_(std::make_shared<GameObject>(std::move(name))) {
    // With this flag set and no scene, Attach never refreshes the root's components.
    root_->inTemplate_ = true;
}

GameObject& Instantiate(const Template& original, Vector3 position, Quaternion rotation, Transform* parent) {
    return GameObject::Instantiate(original.root(), parent, &position, &rotation);
}
GameObject& Instantiate(const Template& original, Transform* parent) {
    return GameObject::Instantiate(original.root(), parent, nullptr, nullptr);
}
GameObject& Instantiate(const GameObject& original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    return GameObject::Instantiate(original, parent, &position, &rotation);
}
// Without worldPositionStays the copy keeps the local pose. For example, a local position of (1,
// 0, 0) under an unrotated, unscaled parent at (10, 0, 0) is (11, 0, 0) in the world: true places
// the copy there, false places it at (1, 0, 0) relative to the new parent.
GameObject& Instantiate(const GameObject& original, Transform* parent, bool worldPositionStays) {
    if (!worldPositionStays) return GameObject::Instantiate(original, parent, nullptr, nullptr);
    const Vector3 p = original.transform().position();
    const Quaternion r = original.transform().rotation();
    return GameObject::Instantiate(original, parent, &p, &r);
}

void Destroy(GameObject& obj, float delay) {
    Runtime::Current().QueueDestroy(obj.shared_from_this(), delay);
}
void Destroy(Component& component, float delay) {
    Runtime::Current().QueueDestroy(component.shared_from_this(), delay);
}
void DestroyImmediate(GameObject& obj) {
    Runtime::Current().DestroyNow(obj);
}
void DestroyImmediate(Component& component) {
    Runtime::Current().DestroyNow(component);
}
void DontDestroyOnLoad(GameObject& obj) {
    Runtime::Current().DontDestroyOnLoad(obj);
}

namespace {
// Visits parents before children. When inactive objects are excluded, an inactive one hides its
// whole subtree. The child count is read anew at each step, so children that fn adds to the
// visited object are walked as well.
void Walk(GameObject& go, const std::function<void(GameObject&)>& fn, bool includeInactive) {
    if (go.IsDestroyed() || (!includeInactive && !go.activeInHierarchy())) return;
    fn(go);
    Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) Walk(t.GetChild(i).gameObject(), fn, includeInactive);
}
}  // namespace

void ForEachGameObject(const std::function<void(GameObject&)>& fn, bool includeInactive) {
    Runtime& rt = Runtime::Current();
    for (Scene* s : {&rt.activeScene(), &rt.persistentScene()}) {
        // Copies the list of roots, so fn may create or destroy root objects during the walk.
        const auto roots = s->roots();
        for (const auto& r : roots) Walk(*r, fn, includeInactive);
    }
}

void detail::ForEachGameObjectReadOnly(const std::function<void(GameObject&)>& fn, bool includeInactive) {
    Runtime& rt = Runtime::Current();
    for (Scene* s : {&rt.activeScene(), &rt.persistentScene()})
        for (const auto& r : s->roots()) Walk(*r, fn, includeInactive);
}

GameObject* FindGameObject(std::string_view name) {
    GameObject* found = nullptr;
    detail::ForEachGameObjectReadOnly(
        [&](GameObject& go) {
            // The walk cannot be cut short, so the test on `found` keeps the first match; the
            // active scene therefore wins over the persistent one.
            if (!found && go.name == name) found = &go;
        },
        false);
    return found;
}

GameObject* FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    detail::ForEachGameObjectReadOnly(
        [&](GameObject& go) {
            if (!found && go.CompareTag(tag)) found = &go;
        },
        false);
    return found;
}

std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    detail::ForEachGameObjectReadOnly(
        [&](GameObject& go) {
            if (go.CompareTag(tag)) out.push_back(&go);
        },
        false);
    return out;
}

namespace {
std::array<std::string, 32>& LayerNames() {
    // Slots without a name here, such as 3, stay empty until SetLayerName fills them.
    thread_local std::array<std::string, 32> names = [] {  // per thread, like the runtime
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}
}  // namespace

// If two layers share a name, the lower index is returned.
int LayerMask::NameToLayer(std::string_view name) {
    const auto& names = LayerNames();
    for (int i = 0; i < 32; ++i)
        if (!names[i].empty() && names[i] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    return layer >= 0 && layer < 32 ? LayerNames()[layer] : "";
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) LayerNames()[layer] = std::move(name);
}

// Sets one bit per known name: "Water" (4) and "UI" (5) give 16 | 32 = 48. Unknown names are
// skipped, so a list without a known name yields 0, which selects no layer.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (auto n : names) {
        const int l = NameToLayer(n);
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

}  // namespace engine
