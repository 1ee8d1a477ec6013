#pragma once
// The game scene's screens, built in code and wired to the screen controller: the header with
// score, best score, coins and hearts, the start screen with its title, play, daily reward and
// settings controls, the game-over panel with the new-best badge, the settings panel with the
// sound and music toggles, and the reward screen.
namespace content::game {

void BuildGameScreens();

}  // namespace content::game
