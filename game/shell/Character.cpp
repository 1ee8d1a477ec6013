/*
 * Keeps a car's ownership in the settings store and sells the car against the shared coin balance.
 */
#include "game/shell/Character.h"

#include <cctype>

#include "engine/store/SettingsStore.h"
#include "game/run/CoinManager.h"

namespace game {

namespace {
std::string Upper(std::string s) {
    // toupper is undefined for negative char values, hence the cast.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

void Character::Awake() {
    characterName = Upper(characterName);
}

std::string Character::Key() const {
    // Upper-cased here as well, so the key is the same before Awake has run.
    return Upper(characterName);
}

bool Character::IsUnlocked() const {
    return isFree || engine::Prefs::Settings().GetInt(Key(), 0) == 1;
}

bool Character::Unlock() {
    if (IsUnlocked()) return true;
    CoinManager* coins = CoinManager::Instance();
    if (!coins || coins->Coins() < price) return false;
    auto& store = engine::Prefs::Settings();
    // Recorded and saved before the coins go, so a stop in between does not charge for a car left
    // locked.
    store.SetInt(Key(), 1);
    store.Save();
    coins->RemoveCoins(price);
    return true;
}

}  // namespace game
