#pragma once
// The player's coin balance, kept in the settings store. A persistent service like ScoreManager.
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"

namespace game {

class CoinManager : public engine::ComponentT<CoinManager> {
  public:
    static constexpr const char* PPK_COINS = "VANTO_COINS";

    static CoinManager* Instance() { return instance_.get(); }
    static engine::Event<int>& CoinsUpdated();

    int initialCoins = 0;  // the balance of a new installation

    int Coins() const { return coins_; }
    void Reset();
    // Neither checks bounds: callers check the balance before removing.
    void AddCoins(int amount);
    void RemoveCoins(int amount);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void Store();
    static inline thread_local engine::SingleInstance<CoinManager> instance_;
    int coins_ = 0;
};

}  // namespace game
