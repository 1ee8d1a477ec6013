#pragma once
// Scenes: registered by name with a builder function. LoadScene takes effect at the end of the
// frame: every object of the active scene is destroyed, except the persistent ones, and the
// builder fills a new scene. Objects created while a builder runs wake (Awake/OnEnable) together
// once the builder has returned, so every object of the scene exists when the first Awake runs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name, bool persistent = false) : name_(std::move(name)), persistent_(persistent) {}
    const std::string& name() const { return name_; }
    bool isPersistent() const { return persistent_; }
    bool isBuilding() const { return building_; }
    const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }
    int rootCount() const { return static_cast<int>(roots_.size()); }

private:
    friend class Runtime;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    bool persistent_;
    bool building_ = false;
    std::vector<std::shared_ptr<GameObject>> roots_;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    // The registry is global: content registers its scenes once at start-up.
    static void Register(const std::string& name, Builder builder);
    static bool IsRegistered(const std::string& name);
    static std::vector<std::string> RegisteredNames();

    // Loads a registered scene at the end of the current frame (the latest request wins).
    // Returns false, with a logged error, for an unknown name.
    static bool LoadScene(const std::string& name);
    static Scene& GetActiveScene();
    // Raised after a scene has been built and woken.
    static Event<Scene&>& sceneLoaded();
};

}  // namespace engine
