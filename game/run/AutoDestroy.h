#pragma once
// Removes its object `destroyTime` seconds after it first starts. Templates carry it disabled
// when the removal should wait for a signal (pursuers and coins enable it at game over).
#include "engine/core/GameObject.h"

namespace game {

class AutoDestroy : public engine::ComponentT<AutoDestroy> {
  public:
    float destroyTime = 4.0f;

  protected:
    void Start() override { engine::Destroy(gameObject(), destroyTime); }
};

}  // namespace game
