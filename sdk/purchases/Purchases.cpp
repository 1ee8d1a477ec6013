/*
 * Holds the one purchase service of the process and gives names to the failure reasons. Current
 * creates a sandbox on first use if nothing is installed, and Install replaces or clears it under
 * the same mutex.
 */
#include "sdk/purchases/Purchases.h"

#include "sdk/purchases/PurchaseSandbox.h"

#include <mutex>

namespace sdk::purchases {

namespace {
struct Installed {
    std::mutex mutex;
    std::shared_ptr<PurchaseService> service;
};
Installed& Slot() {
    static Installed s;
    return s;
}
}  // namespace

PurchaseService& PurchaseService::Current() {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    // Made with make_shared because the sandbox hands out shared and weak pointers to itself.
    if (!s.service) s.service = std::make_shared<PurchaseSandbox>();
    return *s.service;
}

void PurchaseService::Install(std::shared_ptr<PurchaseService> service) {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    // The old service may be destroyed here with the mutex held, so its destructor must not call
    // Current or Install.
    s.service = std::move(service);
}

const char* ToString(InitializationFailureReason reason) {
    switch (reason) {
        case InitializationFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case InitializationFailureReason::NoProductsAvailable:
            return "NoProductsAvailable";
        case InitializationFailureReason::AppNotKnown:
            return "AppNotKnown";
    }
    // Reached only by a value outside the enumeration.
    return "Unknown";
}

const char* ToString(PurchaseFailureReason reason) {
    switch (reason) {
        case PurchaseFailureReason::PurchasingUnavailable:
            return "PurchasingUnavailable";
        case PurchaseFailureReason::ExistingPurchasePending:
            return "ExistingPurchasePending";
        case PurchaseFailureReason::ProductUnavailable:
            return "ProductUnavailable";
        case PurchaseFailureReason::UserCancelled:
            return "UserCancelled";
        case PurchaseFailureReason::Unknown:
            break;
    }
    return "Unknown";
}

}  // namespace sdk::purchases
