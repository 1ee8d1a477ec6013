#pragma once

namespace game {

// The run's state. `Paused` exists for completeness; no code enters it.
enum class GameState { Prepare = 0, Playing = 1, Paused = 2, PreGameOver = 3, GameOver = 4 };

const char* ToString(GameState s);

}  // namespace game
