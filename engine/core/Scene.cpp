#include "engine/core/Scene.h"

#include <map>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {
namespace {
std::map<std::string, SceneManager::Builder>& Registry() {
    static std::map<std::string, SceneManager::Builder> r;
    return r;
}
}  // namespace

void SceneManager::Register(const std::string& name, Builder builder) { Registry()[name] = std::move(builder); }

bool SceneManager::IsRegistered(const std::string& name) { return Registry().count(name) != 0; }

std::vector<std::string> SceneManager::RegisteredNames() {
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

Event<Scene&>& SceneManager::sceneLoaded() {
    static Event<Scene&> e;
    return e;
}

namespace detail {
const SceneManager::Builder* FindSceneBuilder(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}
}  // namespace detail

}  // namespace engine
