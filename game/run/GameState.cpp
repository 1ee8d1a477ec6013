/*
 * Gives each run state a fixed string; a value outside the enum yields "?", so a caller gets a
 * printable string either way.
 */
#include "game/run/GameState.h"

namespace game {

const char* ToString(GameState s) {
    switch (s) {
        case GameState::Prepare:
            return "Prepare";
        case GameState::Playing:
            return "Playing";
        case GameState::Paused:
            return "Paused";
        case GameState::PreGameOver:
            return "PreGameOver";
        case GameState::GameOver:
            return "GameOver";
    }
    return "?";
}

}  // namespace game
