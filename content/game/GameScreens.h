#pragma once
// The game scene's screens, built in code and wired to the screen controller: the header with
// score, best score, coins and hearts, the start screen with its title, play, daily reward and
// settings controls, the game-over panel with the new-best badge, the settings panel with the
// sound and music toggles, the reward screen, the revival offer and the share preview.
#include <string>
#include <vector>

namespace content::game {

void BuildGameScreens();

// For screenshots: drives the game scene just loaded to one of its screens: "start", "settings",
// "store", "reward" (the count is done about 6 s in), "chooser" (the car chooser on the chosen
// car), "chooser-priced" and "chooser-locked" (dragged to a car the balance buys, and to one it
// does not, about 2 s), "revival" (the offer after a wreck, about 7.5 s), "gameover" (the
// game-over screen of the first run, a new best) and "share" (the share preview opened from it).
// False for another name.
bool StageScreen(const std::string& screen);
const std::vector<std::string>& StagedScreens();

// Settings and protected stores of their own in a scratch folder for as long as it lives, so that
// staging a screen (which tops up coins and takes the daily reward) leaves the player's untouched.
class ScratchStores {
  public:
    ScratchStores();
    ~ScratchStores();
    ScratchStores(const ScratchStores&) = delete;
    ScratchStores& operator=(const ScratchStores&) = delete;

  private:
    std::string dir_;
};

}  // namespace content::game
