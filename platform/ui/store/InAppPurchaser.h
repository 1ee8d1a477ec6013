#pragma once
// The bridge to the phone's purchase service. It configures the token packs of the platform's
// configuration as consumable products, lists them for the store window as "<price>_<id>" texts,
// starts purchases, and credits each delivered purchase on the game server before it confirms it
// with the service: a purchase the server has not credited stays pending, and the service
// delivers it again at a later initialization.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "sdk/purchases/Purchases.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class InAppPurchaser : public engine::ComponentT<InAppPurchaser> {
  public:
    // The last started instance.
    static InAppPurchaser* Instance();

    void InitializePurchasing();
    bool IsInitialized() const;
    // The product entry texts ("$0.99_100"), in the service's product order.
    std::vector<std::string> GetProducts() const;
    void BuyTokens(int ID);

    // ---- callbacks of the purchase service ----
    sdk::purchases::ProcessingResult ProcessPurchase(const sdk::purchases::PurchaseEventArgs& args);
    void OnPurchaseFailed(const sdk::purchases::Product& product, sdk::purchases::PurchaseFailureReason reason);
    void OnInitialized(std::shared_ptr<sdk::purchases::StoreController> controller,
                       std::shared_ptr<sdk::purchases::ExtensionProvider> extensions);
    void OnInitializeFailed(sdk::purchases::InitializationFailureReason error);

    static constexpr const char* kPurchaseError =
        "Error purchasing tokens.  You were not charged for this transaction.  Please try again.";
    static constexpr const char* kPurchaseCancelled = "Purchase cancelled.";
    // Purchases the server refused for good, one line each (time, transaction, product, reason,
    // receipt), in the user data folder: what the player shows to support.
    static constexpr const char* kRefusedLogName = "refused-purchases.log";

  protected:
    void Start() override;

  private:
    class Listener;
    // Shared by every instance: the service's controller and extensions once initialized (they
    // lapse when the service they came from is replaced).
    static inline std::weak_ptr<sdk::purchases::StoreController> m_StoreController;
    static inline std::weak_ptr<sdk::purchases::ExtensionProvider> m_StoreExtensionProvider;
    static inline engine::Ref<InAppPurchaser> s_instance;
    static std::shared_ptr<Listener> SharedListener();

    // The purchases waiting for the server's credit, the first one sent.
    struct Credit {
        sdk::purchases::PurchaseEventArgs args;
        std::string storeProductId;
        int tokens = 0;
    };
    void SendNextCredit();
    void CreditDone();
    static void KeepRefused(const sdk::purchases::PurchaseEventArgs& purchase, const std::string& why);
    std::deque<Credit> credits_;
    bool crediting_ = false;
};

}  // namespace platform
