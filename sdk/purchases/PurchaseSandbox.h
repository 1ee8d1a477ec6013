#pragma once
// The desktop purchase service: a store of our own that sells consumable products from its
// catalogue, asks the player in a purchase window of its own (drawn on its own canvas above the
// app) to buy or cancel, and delivers each purchase with a receipt signed with the key it shares
// with the game server. Every purchase it has sold and not yet had confirmed is kept in a file
// of the user data folder (replaced whole and flushed on every change, so a crash leaves either
// the old or the new list); each initialization delivers those again until they are confirmed.
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "sdk/purchases/Purchases.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sdk::purchases {

struct CatalogueEntry {
    std::string title;                 // "100 Tokens"
    std::string localizedPriceString;  // "$0.99"
};

struct SandboxOptions {
    std::string storeName = kGooglePlay;  // which store id of a product definition it sells under
    std::string signingKey;               // the server's receipt secret; empty: purchases fail
    std::string packageName = "com.vanto.game";
    std::filesystem::path pendingFile;    // empty: <user data folder>/purchase-sandbox/pending.json
    // By the product's id in this store.
    std::map<std::string, CatalogueEntry> catalogue = {{"100", {"100 Tokens", "$0.99"}},
                                                       {"500", {"500 Tokens", "$4.99"}},
                                                       {"1200", {"1200 Tokens", "$9.99"}}};
    bool available = true;  // false: every initialization fails (no store on the device)
};

class PurchaseSandbox : public PurchaseService,
                        public StoreController,
                        public ExtensionProvider,
                        public std::enable_shared_from_this<PurchaseSandbox> {
  public:
    // The purchase window: a root object of this name, its buttons below it.
    static constexpr const char* kWindowName = "PurchaseSandbox";
    static constexpr const char* kBuyPath = "PurchaseSandbox/Sheet/Buy";
    static constexpr const char* kCancelPath = "PurchaseSandbox/Sheet/Cancel";

    explicit PurchaseSandbox(SandboxOptions options = {});
    ~PurchaseSandbox() override;

    // PurchaseService
    void Initialize(std::weak_ptr<StoreListener> listener, const ConfigurationBuilder& builder) override;
    // StoreController
    std::vector<Product> products() const override { return products_; }
    void InitiatePurchase(const std::string& productId, const std::string& accountId) override;
    void ConfirmPendingPurchase(const PurchaseEventArgs& purchase) override;
    // ExtensionProvider
    std::string storeName() const override { return options_.storeName; }

    // The purchases sold and not confirmed, as the file holds them (oldest first).
    std::vector<PurchaseEventArgs> Pending() const;
    const SandboxOptions& options() const { return options_; }
    std::filesystem::path pendingFile() const;
    bool IsWindowOpen() const;

    // Runs when a confirmation arrives, before the purchase is forgotten.
    std::function<void(const PurchaseEventArgs&)> beforeConfirm;

    // The window's two answers (its buttons call these).
    void Buy();
    void Cancel();

  private:
    void Post(std::function<void(PurchaseSandbox&)> fn);
    std::optional<Product> ProductById(const std::string& id) const;
    std::optional<Product> ProductByStoreId(const std::string& storeId) const;
    void Deliver(const PurchaseEventArgs& purchase);
    std::vector<PurchaseEventArgs> ReadPending(bool& unreadable) const;
    bool WritePending(const std::vector<PurchaseEventArgs>& list) const;

    SandboxOptions options_;
    std::weak_ptr<StoreListener> listener_;
    std::vector<ProductDefinition> definitions_;
    std::vector<Product> products_;
    std::optional<Product> selling_;  // the product in the purchase window
    std::string sellingAccount_;      // and the account it is bought for
    engine::Ref<engine::GameObject> root_;
};

}  // namespace sdk::purchases
