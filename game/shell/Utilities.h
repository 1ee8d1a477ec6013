#pragma once
// Small static helpers of the game: the button click, the store rating page, the social pages and
// the support mail (through the system's link handler), URL escaping, and a few helpers the game
// itself does not call (shuffled indices, stored moments, a wait on real time, scene loading).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Task.h"
#include "game/shell/BinaryDate.h"

namespace game {

class Utilities {
  public:
    static void ButtonClickSound();
    // The store's rating page: the Play Store app on Android, the App Store app on iOS, nothing on
    // other systems.
    static void RateApp();
    // The publisher's page in the same store.
    static void ShowMoreGames();
    static void OpenFacebookPage();
    static void OpenTwitterPage();
    // A support mail to SUPPORT_EMAIL with the subject "<APP_NAME> [<version>] Support".
    static void ContactUs();

    // Percent-encodes the UTF-8 bytes as a URL query value, every space written "%20".
    static std::string EscapeURL(std::string_view s);
    static void GoToScene(const std::string& sceneName);
    // 0 ... length-1 in an order drawn from the engine's generator (each order equally likely).
    static std::vector<int> GenerateShuffleIndices(int length);

    // A moment (UTC ticks) kept under `key` in the binary date form, written at once.
    static void StoreTime(const std::string& key, Ticks utcTicks);
    // The moment kept under `key`; `defaultTime` when nothing (or nothing readable) is stored.
    static Ticks GetTime(const std::string& key, Ticks defaultTime);

    // Ends once `seconds` of real (unscaled) time have passed, checked once per frame.
    static engine::Task CRWaitForRealSeconds(float seconds);

    // The version the support mail names: the build's own unless one was set (tests).
    static std::string AppVersion();
    static void SetAppVersion(std::string version);  // empty: the build's version again
};

}  // namespace game
