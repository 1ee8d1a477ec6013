#pragma once
// The phone's in-app purchase service as the platform client uses it: configure consumable
// products (one id per store), initialize with a listener, list the products with their localized
// price texts, start a purchase, receive it (product, transaction id, receipt) and answer Pending
// or Complete, and confirm a pending purchase later. A purchase that is never confirmed is
// delivered again at the next initialization.
//
// Every callback arrives on the engine's main thread, in a later frame than the call that caused it.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sdk::purchases {

inline constexpr const char* kAppleAppStore = "AppleAppStore";
inline constexpr const char* kGooglePlay = "GooglePlay";

enum class ProductType { Consumable };

struct ProductDefinition {
    std::string id;  // the app's own id
    ProductType type = ProductType::Consumable;
    std::map<std::string, std::string> storeIds;  // store name -> the product's id in that store
};

// What `Initialize` is given: the products of the app.
struct ConfigurationBuilder {
    std::vector<ProductDefinition> products;
    ConfigurationBuilder& AddProduct(std::string id, ProductType type, std::map<std::string, std::string> ids) {
        products.push_back({std::move(id), type, std::move(ids)});
        return *this;
    }
};

struct Product {
    std::string id;               // the app's id (ProductDefinition::id)
    std::string storeSpecificId;  // the id in the store that sold it
    std::string title;
    std::string localizedPriceString;  // "$0.99"
};

struct PurchaseEventArgs {
    Product purchasedProduct;
    std::string transactionID;
    std::string receipt;  // the store's text, handed on as it is
};

enum class ProcessingResult { Complete, Pending };

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable, AppNotKnown };
enum class PurchaseFailureReason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    UserCancelled,
    Unknown
};
const char* ToString(InitializationFailureReason reason);
const char* ToString(PurchaseFailureReason reason);

// The initialized service: products and purchases.
class StoreController {
  public:
    virtual ~StoreController() = default;
    virtual std::vector<Product> products() const = 0;
    // Opens the store's own purchase window for the product (the app's id), on behalf of the app's
    // account `accountId` (stores carry it in the receipt, so the purchase can be tied to it).
    virtual void InitiatePurchase(const std::string& productId, const std::string& accountId) = 0;
    // Finishes a purchase answered with Pending; the store forgets it.
    virtual void ConfirmPendingPurchase(const PurchaseEventArgs& purchase) = 0;
};

// Store-specific extras of the initialized service.
class ExtensionProvider {
  public:
    virtual ~ExtensionProvider() = default;
    virtual std::string storeName() const = 0;
};

class StoreListener {
  public:
    virtual ~StoreListener() = default;
    virtual void OnInitialized(std::shared_ptr<StoreController> controller,
                               std::shared_ptr<ExtensionProvider> extensions) = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
    virtual ProcessingResult ProcessPurchase(const PurchaseEventArgs& purchase) = 0;
    virtual void OnPurchaseFailed(const Product& product, PurchaseFailureReason reason) = 0;
};

class PurchaseService {
  public:
    virtual ~PurchaseService() = default;
    // The listener is held weakly: once its owner is gone, purchases wait for the next one.
    virtual void Initialize(std::weak_ptr<StoreListener> listener, const ConfigurationBuilder& builder) = 0;

    // The installed service; without one, a purchase sandbox with default options.
    static PurchaseService& Current();
    static void Install(std::shared_ptr<PurchaseService> service);  // nullptr: back to the default
};

}  // namespace sdk::purchases
