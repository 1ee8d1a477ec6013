/*
 * Keeps one process-wide table from scene name to builder, guarded by a single mutex that each
 * access takes. Loading is split in two: LoadScene only checks the name and leaves it with the
 * current runtime, which holds one pending name, and FindSceneBuilder gives access to the builder
 * stored under a name.
 */
#include "engine/core/Scene.h"

#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {
// Built on first use, so a registration made during static initialisation finds the map ready.
std::map<std::string, SceneManager::Builder>& Registry() {
    static std::map<std::string, SceneManager::Builder> r;
    return r;
}
// Scenes are registered at start-up and looked up by every thread that runs a runtime.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

void SceneManager::Register(const std::string& name, Builder builder) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    // Registering a name again replaces its builder.
    Registry()[name] = std::move(builder);
}

bool SceneManager::IsRegistered(const std::string& name) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Registry().count(name) != 0;
}

std::vector<std::string> SceneManager::RegisteredNames() {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    std::vector<std::string> out;
    for (const auto& [n, b] : Registry()) out.push_back(n);
    return out;
}

bool SceneManager::LoadScene(const std::string& name) {
    if (!IsRegistered(name)) {
        Log::Error("LoadScene: no scene named '{}' is registered", name);
        return false;
    }
    Runtime::Current().RequestSceneLoad(name);
    return true;
}

Scene& SceneManager::GetActiveScene() { return Runtime::Current().activeScene(); }

// One event per thread: a subscriber hears only what is raised on its own thread.
Event<Scene&>& SceneManager::sceneLoaded() {
    thread_local Event<Scene&> e;
    return e;
}

namespace detail {
// Null for an unknown name. Registering other names later leaves the pointer valid, since std::map
// does not move its nodes.
const SceneManager::Builder* FindSceneBuilder(const std::string& name) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}
}  // namespace detail

}  // namespace engine
