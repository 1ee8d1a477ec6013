/*
 * Gives the menu's ground pieces one shared random material at start and leads from the play
 * button to the game scene.
 */
#include "game/shell/MainMenuController.h"

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "game/run/PlatformLink.h"

namespace game {

void MainMenuController::Start() {
    ChangeGroundMaterial();
}

void MainMenuController::ChangeGroundMaterial() {
    if (groundMaterials.empty()) return;
    // The upper bound is exclusive, so the index stays valid; the empty check above must come
    // first.
    const auto& material = groundMaterials[static_cast<size_t>(
        engine::VisualRandom::Range(0, static_cast<int>(groundMaterials.size())))];
    engine::GameObject* parent = m_GroundParent.get();
    if (!parent) return;
    const engine::Transform& t = parent->transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (auto* r = t.GetChild(i).gameObject().GetComponent<engine::MeshRenderer>())
            r->SetMaterial(material);
}

void MainMenuController::PlayButtonClicked() {
    // Requested before the load, so the request is already set when the game scene starts.
    PlatformLink::RequestOpen();
    engine::SceneManager::LoadScene(gameSceneName);
}

}  // namespace game
