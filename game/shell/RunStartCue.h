#pragma once
// What the player sees while a run counts down (GameManager::CountingDown): the seconds ("3", "2",
// "1", then "GO!" as the car moves off) and, on a new player's first run, the controls: hold the
// left or the right half of the screen to turn. Look only: the countdown itself is the run's.
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"

namespace game {

class RunStartCue : public engine::ComponentT<RunStartCue> {
  public:
    // The settings entry that says the controls were shown (a new player has none).
    static constexpr const char* kControlsShownKey = "ControlsHintShown";
    engine::Ref<engine::ui::Text> count;
    engine::Ref<engine::GameObject> controls;
    float goSeconds = 0.6f;  // how long "GO!" stays once the car moves

    bool IsLookOnly() const override { return true; }
    void RemapReferences(const engine::CloneMap& map) override { map.RemapAll(count, controls); }

  protected:
    void Start() override;
    void Update() override;

  private:
    bool counting_ = false, showControls_ = false;
    float goLeft_ = 0;
};

}  // namespace game
