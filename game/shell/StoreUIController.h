#pragma once
// The coin store screen: one row per coin pack of the game's catalogue. The packs are shown only;
// buying them is not part of the game.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"

namespace game {

struct CoinPack {
    std::string productName;
    std::string priceString;
    int coinValue = 0;
};

// The game's own catalogue of coin packs (not the platform's token store). A persistent service.
class InAppPurchaser : public engine::ComponentT<InAppPurchaser> {
  public:
    static InAppPurchaser* Instance() { return instance_.get(); }
    std::vector<CoinPack> coinPacks;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    static inline thread_local engine::SingleInstance<InAppPurchaser> instance_;
};

class StoreUIController : public engine::ComponentT<StoreUIController> {
  public:
    // A row with the child text "CoinValue" and the child button "Button" holding the text
    // "PriceString".
    std::shared_ptr<engine::Template> coinPackPrefab;
    engine::Ref<engine::GameObject> productList;

    void RemapReferences(const engine::CloneMap& map) override { productList = map.Remap(productList); }

  protected:
    void Start() override;
};

}  // namespace game
