/*
 * Turns a tap on a token pack into a store purchase and a delivered purchase into a credit on the
 * game server. Start initializes the service with the configured packs, and its callbacks come
 * back through one shared listener to the current instance. Deliveries are queued and sent one at
 * a time; the server's answer decides whether a purchase is confirmed, recorded as refused and
 * then confirmed, or left pending for another delivery. Controller and extensions are held weakly,
 * so their expiry is what marks the service as not initialized.
 */
#include "platform/ui/store/InAppPurchaser.h"

#include "engine/core/Log.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ShellCalls.h"

#include "engine/store/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <ctime>
#include <fstream>

using engine::Log;
namespace iap = sdk::purchases;

namespace platform {
namespace {

// A whole number from the start of the text (an id such as "100"), 0 when there is none.
int WholeNumber(const std::string& text) {
    // from_chars leaves `v` untouched when there are no digits or the number overflows an int, so
    // both give 0. It stops at the first other character: "100abc" gives 100. A leading minus is
    // accepted, which is why ProcessPurchase tests for <= 0.
    int v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

using kit::HideLoadingBar;

void ShowPurchaseError() {
    kit::Popup("Error", InAppPurchaser::kPurchaseError);
}

}  // namespace

// Forwards the service's callbacks to the current instance; one for the process, like the
// controller, so a service initialized by an earlier instance still reaches the current one.
class InAppPurchaser::Listener : public iap::StoreListener {
  public:
    void OnInitialized(std::shared_ptr<iap::StoreController> c, std::shared_ptr<iap::ExtensionProvider> e) override {
        if (auto* o = owner_.get()) o->OnInitialized(std::move(c), std::move(e));
    }
    void OnInitializeFailed(iap::InitializationFailureReason reason) override {
        if (auto* o = owner_.get()) o->OnInitializeFailed(reason);
    }
    iap::ProcessingResult ProcessPurchase(const iap::PurchaseEventArgs& args) override {
        auto* o = owner_.get();
        // With no instance to credit the purchase it must stay pending; reporting it complete
        // would finish it without any tokens.
        return o ? o->ProcessPurchase(args) : iap::ProcessingResult::Pending;
    }
    void OnPurchaseFailed(const iap::Product& product, iap::PurchaseFailureReason reason) override {
        if (auto* o = owner_.get()) o->OnPurchaseFailed(product, reason);
    }

  private:
    // Offers the same get() as a Ref but looks the instance up at each callback, so the listener
    // is never tied to the instance that registered it.
    struct Current {
        InAppPurchaser* get() const { return InAppPurchaser::Instance(); }
    } owner_;
};

std::shared_ptr<InAppPurchaser::Listener> InAppPurchaser::SharedListener() {
    // Built on first use and kept for the life of the process, so every initialization passes the
    // same listener.
    static const auto listener = std::make_shared<Listener>();
    return listener;
}

InAppPurchaser* InAppPurchaser::Instance() {
    return s_instance.get();
}

void InAppPurchaser::Start() {
    s_instance = *this;
    // The controller is shared by all instances, so a later instance finds it alive and does not
    // initialize the service a second time.
    if (m_StoreController.expired()) InitializePurchasing();
}

void InAppPurchaser::InitializePurchasing() {
    if (IsInitialized()) {
        Log::Info("Purchasing Ability is initialized");
        return;
    }
    iap::ConfigurationBuilder builder;
    auto* facade = Quorvix::Instance();
    // Without a facade the loop runs over an empty list and the service is initialized with no
    // products.
    for (const auto& item : facade ? facade->IAPs() : std::vector<IAPItem>{})
        builder.AddProduct(item.m_LocalID, iap::ProductType::Consumable,
                           {{iap::kAppleAppStore, item.m_AppleIAP}, {iap::kGooglePlay, item.m_GoogleIAP}});
    // The result arrives through the listener, in OnInitialized or OnInitializeFailed; callers
    // must not count on IsInitialized() being true when this returns.
    iap::PurchaseService::Current().Initialize(SharedListener(), builder);
}

bool InAppPurchaser::IsInitialized() const {
    return !m_StoreController.expired() && !m_StoreExtensionProvider.expired();
}

std::vector<std::string> InAppPurchaser::GetProducts() const {
    std::vector<std::string> out;
    if (auto c = m_StoreController.lock())
        for (const auto& p : c->products()) out.push_back(p.localizedPriceString + "_" + p.id);
    return out;
}

// `ID` is the pack's local product id as a number, which is also its token count: 100 asks the
// store for product "100". A tap before the service is ready starts initialization and buys
// nothing; buying then takes another tap.
void InAppPurchaser::BuyTokens(int ID) {
    auto controller = m_StoreController.lock();
    if (!controller || !IsInitialized()) {
        InitializePurchasing();
        return;
    }
    // No loading bar: the store's own purchase sheet is what the player looks at (the bar's box
    // would show round it). The store ties the purchase to this account: the game server credits
    // its receipt to no one else.
    controller->InitiatePurchase(std::to_string(ID), std::to_string(QuorvixPrefs::UserId()));
}

iap::ProcessingResult InAppPurchaser::ProcessPurchase(const iap::PurchaseEventArgs& args) {
    Log::Info("Processing Purchase Result");
    HideLoadingBar();
    // The local id doubles as the quantity to credit: product "500" is worth 500 tokens. A
    // configured id that does not start with a positive number can never be credited.
    const int tokenQuantity = WholeNumber(args.purchasedProduct.id);
    std::string storeProductId;
    auto* facade = Quorvix::Instance();
    for (const auto& item : facade ? facade->IAPs() : std::vector<IAPItem>{})
        if (item.m_LocalID == args.purchasedProduct.id) storeProductId = item.m_GoogleIAP;
    // The server call needs a matching pack, a transaction id and a positive amount. If one is
    // missing the purchase is left unconfirmed, so it is not lost and can be delivered again once
    // the configuration has the pack.
    if (storeProductId.empty() || args.transactionID.empty() || tokenQuantity <= 0 || !facade) {
        Log::Warning("Purchase {} of product {} is left pending: no configured pack matches it",
                     args.transactionID, args.purchasedProduct.id);
        return iap::ProcessingResult::Pending;
    }
    // One credit at a time, in delivery order: each reply carries the balance after its credit,
    // so replies of credits sent together could arrive in the other order and show an old one.
    for (const auto& queued : credits_)
        if (queued.args.transactionID == args.transactionID) {
            // The service may deliver an unconfirmed purchase again while its credit is still
            // queued; a second entry would send the same transaction twice.
            Log::Info("Purchase {} is already being credited", args.transactionID);
            return iap::ProcessingResult::Pending;
        }
    credits_.push_back({args, storeProductId, tokenQuantity});
    SendNextCredit();
    // Pending even though the credit has been started: the confirmation comes from the SaveTokens
    // callback once the server has answered.
    return iap::ProcessingResult::Pending;
}

void InAppPurchaser::SendNextCredit() {
    auto* facade = Quorvix::Instance();
    // Leaves the queue untouched while a credit is under way; CreditDone calls again for the next
    // one. With purchases A and B delivered together, A is sent, B waits, and B goes out after A
    // is answered.
    if (crediting_ || credits_.empty() || !facade) return;
    crediting_ = true;
    // A copy, because the callbacks outlive this call and CreditDone removes the queue's front
    // entry.
    const Credit credit = credits_.front();
    // Held weakly so that a waiting reply does not keep a replaced controller alive. If it has
    // lapsed, the confirmation is skipped and the purchase stays pending.
    std::weak_ptr<iap::StoreController> controller = m_StoreController;
    engine::Ref<InAppPurchaser> self(this);
    facade->SaveTokens(
        credit.args.transactionID, credit.args.receipt, credit.storeProductId, credit.tokens,
        [self, controller, credit] {
            Log::Info("Tokens saved successfully.");
            if (auto* ui = QuorvixUI::Instance()) ui->ShowBuyCoinsSuccessScreen(credit.tokens);
            if (auto c = controller.lock()) c->ConfirmPendingPurchase(credit.args);
            // The confirmation above uses captured values and works without this component; only
            // moving the queue on needs it. It comes last because CreditDone may send the next
            // credit at once.
            if (auto* s = self.get()) s->CreditDone();
        },
        [self, controller, credit](const std::string& why, bool refused) {
            if (!refused) {
                // Not confirmed: the service delivers it again later.
                Log::Warning("Purchase {} not credited ({}); left pending", credit.args.transactionID, why);
                ShowPurchaseError();
            } else {
                // Sending it again would get the same answer: it is finished, with one message,
                // and kept in the log for support.
                Log::Warning("Purchase {} refused by the server ({}); finished", credit.args.transactionID, why);
                // Written before the confirmation: once confirmed, the service has no reason to
                // deliver the purchase again, and its receipt would be gone.
                KeepRefused(credit.args, why);
                if (auto c = controller.lock()) c->ConfirmPendingPurchase(credit.args);
                if (auto* ui = QuorvixUI::Instance())
                    ui->ShowPopup("Purchase not credited",
                                  (why.empty() ? std::string("The game server refused this purchase.") : why) +
                                      "\n\nTransaction " + credit.args.transactionID +
                                      " is kept in your purchase records: show them to support.");
            }
            if (auto* s = self.get()) s->CreditDone();
        });
}

void InAppPurchaser::CreditDone() {
    // Must be cleared before SendNextCredit, which otherwise returns at once and stalls the queue.
    // The front entry is the one just answered, since new purchases are added at the back.
    crediting_ = false;
    if (!credits_.empty()) credits_.pop_front();
    SendNextCredit();
}

void InAppPurchaser::OnPurchaseFailed(const iap::Product& product, iap::PurchaseFailureReason reason) {
    Log::Info("OnPurchaseFailed: {} {}", product.id, iap::ToString(reason));
    HideLoadingBar();
    // A cancelled purchase is the player's own choice, so it gets its own message instead of the
    // error text.
    if (reason == iap::PurchaseFailureReason::UserCancelled) {
        if (auto* ui = QuorvixUI::Instance()) ui->ShowPopup("Purchase", kPurchaseCancelled);
        return;
    }
    ShowPurchaseError();
}

void InAppPurchaser::KeepRefused(const iap::PurchaseEventArgs& purchase, const std::string& why) {
    const auto path = engine::UserDataDir() / kRefusedLogName;
    std::ofstream out(path, std::ios::app);
    const std::time_t now = std::time(nullptr);
    char when[32] = "";
    std::tm tm{};
    // UTC, in the form 2024-01-31T12:00:00Z. If the conversion fails, `when` stays empty and the
    // record is written without a time.
    if (gmtime_r(&now, &tm)) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &tm);
    const nlohmann::json line = {{"time", when},
                                 {"transaction", purchase.transactionID},
                                 {"product", purchase.purchasedProduct.storeSpecificId},
                                 {"reason", why},
                                 {"receipt", purchase.receipt}};
    // dump() without an indent escapes line breaks inside the texts, so a record stays on one line
    // whatever the reason or receipt contains.
    out << line.dump() << "\n";
    // Also catches a file that could not be opened, because writes to a failed stream do nothing
    // and flush() then reports the failure.
    if (!out.flush()) Log::Error("Purchase {}: the refused-purchases log {} is not writable", purchase.transactionID, path.string());
}

void InAppPurchaser::OnInitialized(std::shared_ptr<iap::StoreController> controller,
                                   std::shared_ptr<iap::ExtensionProvider> extensions) {
    Log::Info("OnInitialized: PASS");
    // Only weak references are kept: the service has to own both objects, and IsInitialized turns
    // false when it lets go of either.
    m_StoreController = controller;
    m_StoreExtensionProvider = extensions;
}

void InAppPurchaser::OnInitializeFailed(iap::InitializationFailureReason error) {
    // Nothing is retried here; the next BuyTokens or a newly started instance tries again while
    // the controller is missing.
    Log::Info("OnInitializeFailed InitializationFailureReason:{}", iap::ToString(error));
}

}  // namespace platform
