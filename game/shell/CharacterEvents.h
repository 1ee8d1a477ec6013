#pragma once
// The car chooser's announcement of a confirmed car (its index), heard by the game manager, the
// ground and the camera.
#include "engine/core/Event.h"

namespace game {

struct CharacterEvents {
    static engine::Event<int>& ChangeCharacter() {
        thread_local engine::Event<int> e;
        return e;
    }
};

}  // namespace game
