#pragma once
// Clears the input edges at the start of every frame in runs without a window (headless, tests);
// the window host's own system does this when there is a window.
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"

namespace engine {

class InputSystem : public EngineSystem {
  public:
    void BeginFrame() override { Input::BeginFrame(); }
};

}  // namespace engine
