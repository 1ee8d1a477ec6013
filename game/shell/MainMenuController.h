#pragma once
// The menu scene's controller: dresses the menu's ground in one material picked at random, and
// its play button asks for the platform and loads the game scene (which opens the platform on
// its first frame).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

namespace game {

class MainMenuController : public engine::ComponentT<MainMenuController> {
  public:
    std::vector<std::shared_ptr<engine::Material>> groundMaterials;
    // Its direct children are the menu's ground pieces.
    engine::Ref<engine::GameObject> m_GroundParent;
    std::string gameSceneName = "Main";

    // One material of groundMaterials, uniformly at random, for the renderer of every direct
    // child of m_GroundParent. No materials: nothing changes.
    void ChangeGroundMaterial();
    // Sets the platform's open request and loads the game scene.
    void PlayButtonClicked();

    void RemapReferences(const engine::CloneMap& map) override { m_GroundParent = map.Remap(m_GroundParent); }

  protected:
    void Start() override;
};

}  // namespace game
