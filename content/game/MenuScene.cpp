#include "content/game/GameScenes.h"

#include "content/game/GameTemplates.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "game/run/PlatformLink.h"
#include "game/shell/CharacterManager.h"

namespace content {

using namespace engine;

namespace game {

void BuildMenuScene(Scene&) {
    EnsureGameServices();
    const GameTemplates& t = Templates();
    Sky();
    MakeCamera({0, 9, -12}, {0, 0, 0});
    auto& groundGo = GameObject::Create("MenuGround");
    groundGo.AddComponent<MeshRenderer>(
        Mesh::CreatePlane({120, 120}, 4, {12, 12}),
        t.groundMaterials[Random::Range(0, static_cast<int>(t.groundMaterials.size()))]);
    auto* cm = ::game::CharacterManager::Instance();
    const int index = cm ? cm->CurrentCharacterIndex() : 0;
    GameObject& car = Instantiate(t.characters[static_cast<size_t>(index) % t.characters.size()]->root());
    car.transform().SetPosition({0, 0, 0});
    car.transform().SetEulerAngles({0, 150, 0});
    GameObject::Create("Play").AddComponent<MenuPlay>();
}

void MenuPlay::Update() {
    if (!Input::GetMouseButtonDown(0)) return;
    ::game::PlatformLink::RequestOpen();
    SceneManager::LoadScene(kMainScene);
}

}  // namespace game
}  // namespace content
