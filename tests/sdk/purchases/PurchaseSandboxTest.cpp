// The desktop purchase service: its catalogue, its receipts (checked as the server checks them),
// and the pending purchases it keeps on disk and delivers again until they are confirmed.
#include "engine/core/Runtime.h"
#include "sdk/purchases/PurchaseSandbox.h"
#include "engine/net/SignedEnvelope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace sdk::purchases;

// Start signs with this key and the tests verify with it, so a receipt checks out only when both
// sides hold the same value.
constexpr const char* kKey = "test-receipt-key";

// Records every callback; answers purchases with `answer`.
struct Recorder : StoreListener {
    // Null until OnInitialized runs, so a test may use it only after a successful Start.
    std::shared_ptr<StoreController> controller;
    // One string per callback, in order of arrival. Tests compare the whole list, so an extra,
    // missing or reordered callback fails them.
    std::vector<std::string> events;
    std::vector<PurchaseEventArgs> purchases;
    // Pending leaves the purchase unconfirmed, which the redelivery test depends on.
    ProcessingResult answer = ProcessingResult::Pending;
    void OnInitialized(std::shared_ptr<StoreController> c, std::shared_ptr<ExtensionProvider> e) override {
        controller = c;
        events.push_back("initialized " + e->storeName());
    }
    void OnInitializeFailed(InitializationFailureReason r) override {
        events.push_back(std::string("init failed ") + ToString(r));
    }
    ProcessingResult ProcessPurchase(const PurchaseEventArgs& p) override {
        purchases.push_back(p);
        events.push_back("purchase " + p.purchasedProduct.id);
        return answer;
    }
    void OnPurchaseFailed(const Product& p, PurchaseFailureReason r) override {
        events.push_back("failed " + p.id + " " + ToString(r));
    }
};

class PurchaseSandboxTest : public ::testing::Test {
  protected:
    // Each test gets a directory named after itself, for example
    // /tmp/sdk-purchases/FailuresReachTheListener when VANTO_TEST_TMP is unset or empty. It is
    // wiped first, because a pending file left by an earlier run would be delivered by Start and
    // upset the counts. The directory is not created again here.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const char* tmp = std::getenv("VANTO_TEST_TMP");
        dir_ = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "sdk-purchases" / info->name();
        std::filesystem::remove_all(dir_);
        rt_ = std::make_unique<engine::Runtime>();
    }
    void TearDown() override { rt_.reset(); }

    // A sandbox over the test's pending file (a new one is the next start of the app), initialized.
    std::shared_ptr<PurchaseSandbox> Start(const std::shared_ptr<Recorder>& listener, bool available = true) {
        SandboxOptions o;
        o.signingKey = kKey;
        // The path is the same for each call within a test, so a later sandbox finds what an
        // earlier one left pending.
        o.pendingFile = dir_ / "pending.json";
        o.available = available;
        auto s = std::make_shared<PurchaseSandbox>(o);
        ConfigurationBuilder b;
        b.AddProduct("100", ProductType::Consumable, {{kAppleAppStore, "apple.100"}, {kGooglePlay, "100"}});
        b.AddProduct("300", ProductType::Consumable, {{kGooglePlay, "300"}});  // not in the catalogue
        s->Initialize(listener, b);
        // Callbacks arrive while frames run. After these two, the listener has its initialization
        // result and any redelivered purchases, so callers can assert right away.
        rt_->RunFrames(2);
        return s;
    }

    std::filesystem::path dir_;
    std::unique_ptr<engine::Runtime> rt_;
};

TEST_F(PurchaseSandboxTest, SoldPurchaseCarriesAVerifiableReceiptAndComesAgainUntilConfirmed) {
    auto first = std::make_shared<Recorder>();
    auto store = Start(first);
    ASSERT_EQ(first->events, std::vector<std::string>{"initialized GooglePlay"});
    const auto products = first->controller->products();
    // Two products were configured, but only "100" is in the catalogue, so "300" is left out.
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].localizedPriceString, "$0.99");

    // The second argument comes back as the receipt's accountId, checked below.
    store->InitiatePurchase("100", "42");
    rt_->RunFrames(2);
    ASSERT_TRUE(store->IsWindowOpen());
    store->Buy();
    rt_->RunFrames(2);
    ASSERT_EQ(first->purchases.size(), 1u);
    const PurchaseEventArgs sold = first->purchases[0];
    const auto receipt = engine::net::VerifyReceipt(sold.receipt, kKey);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->productId, "100");
    EXPECT_EQ(receipt->transactionId, sold.transactionID);
    EXPECT_EQ(receipt->packageName, "com.vanto.game");
    EXPECT_EQ(receipt->accountId, "42");
    EXPECT_FALSE(engine::net::VerifyReceipt(sold.receipt, "another key"));

    // Answered Pending and never confirmed: the next start delivers it again, same transaction.
    store.reset();
    auto second = std::make_shared<Recorder>();
    store = Start(second);
    ASSERT_EQ(second->purchases.size(), 1u);
    EXPECT_EQ(second->purchases[0].transactionID, sold.transactionID);
    EXPECT_EQ(second->purchases[0].receipt, sold.receipt);
    // Confirming takes the entry out of Pending at once, with no frame needed.
    second->controller->ConfirmPendingPurchase(second->purchases[0]);
    EXPECT_TRUE(store->Pending().empty());

    // A third start over the same file shows that the confirmation reached the disk and not just
    // the second sandbox's memory.
    store.reset();
    auto third = std::make_shared<Recorder>();
    store = Start(third);
    EXPECT_TRUE(third->purchases.empty());
}

TEST_F(PurchaseSandboxTest, FailuresReachTheListener) {
    auto none = std::make_shared<Recorder>();
    Start(none, false);
    EXPECT_EQ(none->events, std::vector<std::string>{"init failed PurchasingUnavailable"});

    auto l = std::make_shared<Recorder>();
    auto store = Start(l);
    store->InitiatePurchase("300", "42");  // configured, but the store does not sell it
    // Frames run between the two requests so that the first failure is reported before the second
    // purchase begins; the expected list relies on that order.
    rt_->RunFrames(2);
    store->InitiatePurchase("100", "42");
    rt_->RunFrames(2);
    store->Cancel();
    rt_->RunFrames(2);
    EXPECT_EQ(l->events, (std::vector<std::string>{"initialized GooglePlay", "failed 300 ProductUnavailable",
                                                   "failed 100 UserCancelled"}));
    EXPECT_FALSE(store->IsWindowOpen());
    EXPECT_TRUE(store->Pending().empty());
}

// A pending file that cannot be read is neither delivered nor written over: it is kept aside.
TEST_F(PurchaseSandboxTest, UnreadablePendingFileIsKeptAside) {
    // An ofstream does not create missing directories, and SetUp has removed this one, so without
    // this line the broken file would silently not be written.
    std::filesystem::create_directories(dir_);
    // The JSON stops inside an open object and array, so it cannot parse. The temporary stream
    // closes at the end of the statement, putting the text on disk before Start reads it.
    std::ofstream(dir_ / "pending.json") << "{\"pending\": [ {\"transactionID\": \"T-1\"";
    auto l = std::make_shared<Recorder>();
    auto store = Start(l);
    EXPECT_TRUE(l->purchases.empty());
    store->InitiatePurchase("100", "42");
    rt_->RunFrames(2);
    store->Buy();
    rt_->RunFrames(2);
    // Only the new purchase counts; the truncated T-1 entry is not recovered.
    EXPECT_EQ(store->Pending().size(), 1u);
    std::ifstream aside(dir_ / "pending.json.unreadable");
    // If the aside file were missing, this would read as empty text and the comparison would fail.
    std::string text((std::istreambuf_iterator<char>(aside)), {});
    EXPECT_EQ(text, "{\"pending\": [ {\"transactionID\": \"T-1\"");
}

}  // namespace
