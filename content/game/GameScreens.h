#pragma once
// The game scene's screens, built in code and wired to the screen controller: the header with
// score, best score, coins and hearts, the start screen with its title, play, daily reward and
// settings controls, the game-over panel with the new-best badge, the settings panel with the
// sound and music toggles, the reward screen, the revival offer and the share preview.
#include <string>

namespace content::game {

void BuildGameScreens();

// For screenshots of screens a run has to reach: drives the game scene just loaded to the screen
// named "chooser" (the car chooser), "share" (the share preview after a wreck, about 7.5 s) or
// "revival" (the revival offer after a wreck, about 7.5 s); "gameover" is the game-over screen
// the share preview opens from. False for another name.
bool StageScreen(const std::string& screen);

}  // namespace content::game
