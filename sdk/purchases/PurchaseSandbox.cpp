/*
 * Sells products from a catalogue and hands each sale to the app's listener, keeping it on disk
 * until it is confirmed. InitiatePurchase opens the window, whose buttons lead to Buy or Cancel;
 * Buy signs a receipt, writes the sale to the pending file and only then delivers it. Calls to the
 * listener are made from functions queued through Post, not directly from the method the app or a
 * button called. The pending file is the one record of unconfirmed sales and is read afresh each
 * time, while selling_ marks the single purchase now in the window.
 */
#include "sdk/purchases/PurchaseSandbox.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "sdk/purchases/PurchaseWindow.h"
#include "engine/net/SignedEnvelope.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

using engine::Log;

namespace sdk::purchases {
namespace {

// Four random 16-bit groups in hex without padding, so the length varies, as in
// "SANDBOX.1f3-a0b2-7-ffff". Confirmation finds a purchase by this id alone, so it has to be
// unique among the pending ones.
std::string NewTransactionId() {
    std::random_device rd;
    std::ostringstream s;
    s << "SANDBOX.";
    for (int i = 0; i < 4; ++i) s << std::hex << (rd() & 0xFFFFu) << (i < 3 ? "-" : "");
    return s.str();
}

// write may take only part of the data or be interrupted by a signal, so it goes on from `done`
// until all is written; any other error, or no progress, is a failure.
bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

PurchaseSandbox::PurchaseSandbox(SandboxOptions options) : options_(std::move(options)) {}

PurchaseSandbox::~PurchaseSandbox() = default;

std::filesystem::path PurchaseSandbox::pendingFile() const {
    if (!options_.pendingFile.empty()) return options_.pendingFile;
    return engine::UserDataDir() / "purchase-sandbox" / "pending.json";
}

// Queues `fn` on the pump of the window's root object, which is created on first use and again if
// the reference has become empty.
void PurchaseSandbox::Post(std::function<void(PurchaseSandbox&)> fn) {
    auto* root = root_.get();
    if (!root) {
        root = &CreateSandboxRoot(kWindowName);
        root_ = *root;
    }
    // The queue must not keep the service alive: if it is gone when the function's turn comes,
    // nothing runs. This needs the service to be owned by a shared_ptr; otherwise lock always
    // comes back empty.
    std::weak_ptr<PurchaseSandbox> self = weak_from_this();
    root->GetComponent<SandboxPump>()->Post([self, fn = std::move(fn)] {
        if (auto s = self.lock()) fn(*s);
    });
}

void PurchaseSandbox::Initialize(std::weak_ptr<StoreListener> listener, const ConfigurationBuilder& builder) {
    listener_ = std::move(listener);
    definitions_ = builder.products;
    Post([](PurchaseSandbox& s) {
        auto listener = s.listener_.lock();
        if (!listener) return;
        if (!s.options_.available) {
            listener->OnInitializeFailed(InitializationFailureReason::PurchasingUnavailable);
            return;
        }
        // The products the store sells, in the order the app gave them.
        s.products_.clear();
        for (const auto& d : s.definitions_) {
            // A definition may name its own id for this store; if not, the app's id is used. An
            // app product "small" with store id "100" is looked up as "100". One missing from the
            // catalogue is left out with a warning and the rest are still sold.
            auto id = d.storeIds.find(s.options_.storeName);
            const std::string storeId = id != d.storeIds.end() ? id->second : d.id;
            auto entry = s.options_.catalogue.find(storeId);
            if (entry == s.options_.catalogue.end()) {
                Log::Warning("Purchase sandbox: no product {} in the catalogue", storeId);
                continue;
            }
            s.products_.push_back({d.id, storeId, entry->second.title, entry->second.localizedPriceString});
        }
        if (s.products_.empty()) {
            listener->OnInitializeFailed(InitializationFailureReason::NoProductsAvailable);
            return;
        }
        // One object plays both roles, controller and extension provider. The listener gets them
        // before the old purchases below, so it already has the controller when it must confirm
        // one.
        listener->OnInitialized(s.shared_from_this(), s.shared_from_this());
        // What was sold and never confirmed comes again.
        for (const auto& p : s.Pending()) {
            // The file keeps only the store id, so the app's id, title and price are filled in
            // from today's products. A purchase with no match stays in the file for a later
            // initialization. Pending returns a copy, so confirming during the loop does not
            // disturb it.
            auto product = s.ProductByStoreId(p.purchasedProduct.storeSpecificId);
            if (!product) {
                Log::Warning("Purchase sandbox: pending purchase {} is for {}, which the app does not sell now",
                             p.transactionID, p.purchasedProduct.storeSpecificId);
                continue;
            }
            PurchaseEventArgs again = p;
            again.purchasedProduct = *product;
            Log::Info("Purchase sandbox: delivering pending purchase {} again", p.transactionID);
            s.Deliver(again);
        }
    });
}

std::optional<Product> PurchaseSandbox::ProductById(const std::string& id) const {
    for (const auto& p : products_)
        if (p.id == id) return p;
    return std::nullopt;
}

std::optional<Product> PurchaseSandbox::ProductByStoreId(const std::string& storeId) const {
    for (const auto& p : products_)
        if (p.storeSpecificId == storeId) return p;
    return std::nullopt;
}

bool PurchaseSandbox::IsWindowOpen() const {
    return selling_.has_value();
}

void PurchaseSandbox::InitiatePurchase(const std::string& productId, const std::string& accountId) {
    // Looked up at the time of the call, but a missing product is reported through the queue like
    // the other outcomes.
    auto product = ProductById(productId);
    Post([product, productId, accountId](PurchaseSandbox& s) {
        auto listener = s.listener_.lock();
        if (!listener) return;
        if (!product) {
            listener->OnPurchaseFailed({productId, "", "", ""}, PurchaseFailureReason::ProductUnavailable);
            return;
        }
        // Tested when the queued function runs, so of two calls made in a row the second finds the
        // first one's product here and fails. Sales waiting for confirmation do not block a new
        // one.
        if (s.selling_) {
            listener->OnPurchaseFailed(*product, PurchaseFailureReason::ExistingPurchasePending);
            return;
        }
        s.selling_ = product;
        s.sellingAccount_ = accountId;
        // The buttons hold the service weakly, so a window that outlives it does nothing when
        // clicked.
        std::weak_ptr<PurchaseSandbox> self = s.weak_from_this();
        OpenPurchaseWindow(
            *s.root_.get(), *product, s.options_.packageName,
            [self] {
                if (auto p = self.lock()) p->Buy();
            },
            [self] {
                if (auto p = self.lock()) p->Cancel();
            });
    });
}

void PurchaseSandbox::Cancel() {
    // selling_ is cleared by the first answer, so a second click, or Cancel after Buy, has no
    // effect.
    if (!selling_) return;
    // A copy, because the reset on the next line destroys the original.
    const Product product = *selling_;
    selling_.reset();
    if (auto* root = root_.get()) ClosePurchaseWindow(*root);
    Post([product](PurchaseSandbox& s) {
        if (auto listener = s.listener_.lock()) listener->OnPurchaseFailed(product, PurchaseFailureReason::UserCancelled);
    });
}

void PurchaseSandbox::Buy() {
    if (!selling_) return;
    const Product product = *selling_;
    selling_.reset();
    if (auto* root = root_.get()) ClosePurchaseWindow(*root);
    PurchaseEventArgs purchase;
    purchase.purchasedProduct = product;
    purchase.transactionID = NewTransactionId();
    // The receipt carries the store's product id, not the app's, along with the transaction, the
    // package, the time in Unix seconds and the account given to InitiatePurchase.
    purchase.receipt = engine::net::SignReceipt({product.storeSpecificId, purchase.transactionID, options_.packageName,
                                            static_cast<std::int64_t>(std::time(nullptr)), sellingAccount_},
                                           options_.signingKey);
    // Sold only once it is on disk: a crash from here on finds it at the next initialization.
    bool unreadable = false;
    // A file that cannot be opened, as before the first sale, gives an empty list without setting
    // the flag; only content of the wrong shape sets it.
    auto list = ReadPending(unreadable);
    if (unreadable) {
        // Kept aside for a person to look at, rather than written over.
        const auto aside = pendingFile().string() + ".unreadable";
        std::error_code ec;
        std::filesystem::rename(pendingFile(), aside, ec);
        Log::Error("Purchase sandbox: the unreadable list is kept as {}", aside);
    }
    // Appending keeps the oldest sale first, the order in which they are delivered again. After an
    // unreadable file the list starts over with just this purchase.
    list.push_back(purchase);
    // The tests run left to right, so without a key or a receipt nothing is written. The player
    // then gets a failure and no delivery, and no unsigned sale enters the file.
    if (options_.signingKey.empty() || purchase.receipt.empty() || !WritePending(list)) {
        Log::Error("Purchase sandbox: the purchase of {} could not be recorded{}", product.storeSpecificId,
                   options_.signingKey.empty() ? " (no signing key is configured)" : "");
        Post([product](PurchaseSandbox& s) {
            if (auto listener = s.listener_.lock()) listener->OnPurchaseFailed(product, PurchaseFailureReason::Unknown);
        });
        return;
    }
    Log::Info("Purchase sandbox: sold {} as transaction {}", product.storeSpecificId, purchase.transactionID);
    Post([purchase](PurchaseSandbox& s) { s.Deliver(purchase); });
}

// Complete confirms at once. With any other result, or when the listener is gone, the purchase
// stays in the file until ConfirmPendingPurchase is called or the next initialization delivers it
// again.
void PurchaseSandbox::Deliver(const PurchaseEventArgs& purchase) {
    auto listener = listener_.lock();
    if (!listener) return;
    if (listener->ProcessPurchase(purchase) == ProcessingResult::Complete) ConfirmPendingPurchase(purchase);
}

void PurchaseSandbox::ConfirmPendingPurchase(const PurchaseEventArgs& purchase) {
    // Called before the file is touched, so the purchase is still pending on disk while the hook
    // runs.
    if (beforeConfirm) beforeConfirm(purchase);
    auto list = Pending();
    const auto before = list.size();
    std::erase_if(list, [&](const PurchaseEventArgs& p) { return p.transactionID == purchase.transactionID; });
    // An unknown or repeated confirmation changes nothing and leaves the file unwritten.
    if (list.size() == before) {
        Log::Warning("Purchase sandbox: confirmation of {}, which is not pending", purchase.transactionID);
        return;
    }
    // If the write fails, the old list still holds the purchase and it will be delivered again, so
    // a listener can see the same transaction id twice.
    if (WritePending(list))
        Log::Info("Purchase sandbox: purchase {} confirmed", purchase.transactionID);
}

// Drops the unreadable flag, so a damaged file looks like an empty list here; Buy calls
// ReadPending itself to tell the two apart.
std::vector<PurchaseEventArgs> PurchaseSandbox::Pending() const {
    bool unreadable = false;
    return ReadPending(unreadable);
}

std::vector<PurchaseEventArgs> PurchaseSandbox::ReadPending(bool& unreadable) const {
    unreadable = false;
    std::vector<PurchaseEventArgs> out;
    std::ifstream in(pendingFile(), std::ios::binary);
    if (!in) return out;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, broken JSON gives a discarded value, which is not an object and
    // so fails the test below like any other wrong shape.
    auto j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!j.is_object() || !j.contains("pending") || !j["pending"].is_array()) {
        Log::Error("Purchase sandbox: {} is not a list of pending purchases", pendingFile().string());
        unreadable = true;
        return out;
    }
    for (const auto& p : j["pending"]) {
        if (!p.is_object()) continue;
        PurchaseEventArgs e;
        e.purchasedProduct.storeSpecificId = p.value("storeSpecificId", "");
        e.transactionID = p.value("transactionID", "");
        e.receipt = p.value("receipt", "");
        // An entry without a transaction id could never be confirmed, so it is skipped, and it
        // disappears from the file at the next write.
        if (!e.transactionID.empty()) out.push_back(std::move(e));
    }
    return out;
}

// The new list goes to a file beside the old one, reaches the disk, then replaces it.
bool PurchaseSandbox::WritePending(const std::vector<PurchaseEventArgs>& list) const {
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& p : list)
        arr.push_back({{"storeSpecificId", p.purchasedProduct.storeSpecificId},
                       {"transactionID", p.transactionID},
                       {"receipt", p.receipt}});
    const std::string data = nlohmann::json{{"pending", arr}}.dump(1) + "\n";
    const auto path = pendingFile();
    std::error_code ec;
    // An error here is not checked on its own: if the folder is missing, the open below fails and
    // reports it.
    std::filesystem::create_directories(path.parent_path(), ec);
    // In the same folder, so the rename stays within one file system and swaps the file in a
    // single step. O_TRUNC below clears what an interrupted write may have left.
    const auto tmp = path.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Error("Purchase sandbox: cannot write {}: {}", tmp, std::strerror(errno));
        return false;
    }
    // The data must be flushed before the rename; otherwise a power cut could leave the final name
    // on a file whose contents never reached the disk.
    const bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        Log::Error("Purchase sandbox: cannot replace {}: {}", path.string(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Flushing the folder makes the rename itself last through a power cut. A failure here is not
    // reported, since the new list is already in place.
    if (const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace sdk::purchases
