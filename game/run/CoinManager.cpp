/*
 * Holds the coin balance in memory and writes it to the settings store on each change, then
 * announces the new total. Both changes go through Store, which saves before raising the event.
 */
#include "game/run/CoinManager.h"

#include "engine/store/SettingsStore.h"
#include "game/run/StoredValue.h"

namespace game {

engine::Event<int>& CoinManager::CoinsUpdated() {
    thread_local engine::Event<int> e;
    // Adds one empty handler on the first call in each thread.
    thread_local bool init = (e.Add([](int) {}), true);
    (void)init;
    return e;
}

void CoinManager::Awake() {
    // An instance that fails the claim leaves before reading the balance.
    if (!instance_.Claim(*this)) return;
    Reset();
}

void CoinManager::OnDestroy() {
    instance_.Release(*this);
}

void CoinManager::Reset() {
    // A negative balance (an old build could store one) reads as absent.
    coins_ = ReadStoredInt(PPK_COINS, [](int v) { return v >= 0; }).value_or(initialCoins);
}

void CoinManager::AddCoins(int amount) {
    coins_ += amount;
    Store();
}

void CoinManager::RemoveCoins(int amount) {
    coins_ -= amount;
    Store();
}

void CoinManager::Store() {
    engine::Prefs::Settings().SetInt(PPK_COINS, coins_);
    CoinsUpdated().Raise(coins_);
}

}  // namespace game
