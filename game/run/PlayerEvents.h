#pragma once
// The player car's two announcements, raised by PlayerController and heard by the game manager,
// the screens, the effect manager and the screenshot sharer. Kept apart from the car so that
// listeners need not know about its physics body.
#include "engine/core/Event.h"

namespace game {

struct PlayerEvents {
    static engine::Event<>& PlayerDied() {
        thread_local engine::Event<> e;
        return e;
    }
    static engine::Event<int>& PlayerTakeDamage() {
        thread_local engine::Event<int> e;
        return e;
    }
};

}  // namespace game
