// The token store against the embedded server: the list fill and its retry, and purchases from
// the purchase service's window to the server's credit and the confirmation, with the
// confirmation missed, the server unreachable, the window cancelled and a product the
// configuration no longer has.
#include "content/flows/Flows.h"
#include "content/flows/LobbySteps.h"
#include "engine/core/Screen.h"
#include "engine/store/SettingsStore.h"
#include "platform/facade/EmbeddedServer.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/store/InAppPurchaser.h"
#include "platform/ui/store/StoreScreens.h"
#include "platform/ui/tournaments/TournamentLobby.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/purchases/PurchaseSandbox.h"
#include "tests/platform/ui/ScreenFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <optional>

namespace {

using platform::QuorvixPrefs;
using sdk::purchases::PurchaseSandbox;
using sdk::purchases::PurchaseService;

constexpr const char* kList = "Body/Viewport/Content/List";
constexpr const char* kError =
    "Error purchasing tokens.  You were not charged for this transaction.  Please try again.";

class StoreTest : public platformtest::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        device_->packageIdentifier = "com.vanto.game";  // the package the receipts are for
        Restart();
    }
    void TearDown() override {
        PurchaseService::Install(nullptr);
        sandbox_.reset();
        ScreenFixture::TearDown();
    }

    // A new purchase service over the same pending file, as at the next start of the app.
    PurchaseSandbox& Restart(bool available = true) {
        sdk::purchases::SandboxOptions o;
        o.signingKey = config_.purchaseSandboxKey;
        o.available = available;
        sandbox_ = std::make_shared<PurchaseSandbox>(o);
        PurchaseService::Install(sandbox_);
        return *sandbox_;
    }

    // A new guest in the lobby, then the store through the lobby's balance button.
    void OpenStore() {
        content::flows::OpenLobbyAsNewGuest(flow());
        content::flows::WaitForLobbyCards(flow());
        // The lobby's last exchanges (pictures) end first: the loading bar is one switch, and a
        // reply arriving later would take down the store's.
        flow().Seconds(2);
        flow().WaitIdle();
        flow().WaitNetworkIdle();
        auto* lobby = engine::FindObjectOfType<platform::TournamentLobbyUI>();
        ASSERT_TRUE(lobby && lobby->storeBtn.get());
        std::string path = lobby->storeBtn->gameObject().name;
        for (auto* t = lobby->storeBtn->gameObject().transform().parent(); t; t = t->parent())
            path = t->gameObject().name + "/" + path;
        flow().Tap("/" + path);
        flow().AtWindow("StoreWindow");
    }

    float ServerBalance() {
        std::optional<float> credits;
        platform::QuorvixWebService::Instance()->GetCredits(
            "", [&](const platform::CheckCreditsResponse& r) { credits = r.data ? r.data->credits : -1; }, nullptr);
        flow().WaitUntil("read the balance", [&] { return credits.has_value(); });
        return *credits;
    }

    // The names of the list's entries, in order.
    std::vector<std::string> Entries() {
        std::vector<std::string> out;
        auto* list = UI().tournamentLobbyScreenUI->Window("StoreWindow")->transform().Find(
            "Body/Viewport/Content/List");
        for (int i = 0; list && i < list->childCount(); ++i)
            if (list->GetChild(i).gameObject().activeSelf()) out.push_back(list->GetChild(i).gameObject().name);
        return out;
    }

    void BuyInWindow(const std::string& pack) {
        flow().Tap(std::string(kList) + "/" + pack + "/Row/BuyButton");
        flow().Tap(std::string("/") + PurchaseSandbox::kBuyPath);
    }

    std::shared_ptr<PurchaseSandbox> sandbox_;
};

TEST_F(StoreTest, ThreeProductsGiveThreePacksTheLastAsBestDealThenTheFreeEntry) {
    OpenStore();
    flow().WaitIdle();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Pack100", "Pack500", "Pack1200", "FreeTokens"}));
    EXPECT_EQ(flow().Text(std::string(kList) + "/Pack500/Row/Texts/Quantity"), "500 tokens");
    EXPECT_EQ(flow().Text(std::string(kList) + "/Pack500/Row/BuyButton/Text"), "$4.99");
    // The best-deal look on the last pack only.
    EXPECT_TRUE(flow().Visible(std::string(kList) + "/Pack1200/BadgeRow/Badge"));
    EXPECT_FALSE(flow().Visible(std::string(kList) + "/Pack500/BadgeRow/Badge"));
    EXPECT_EQ(flow().Text("Body/Viewport/Content/Balance/Row/Amount"), "20");

    auto* store = UI().tournamentLobbyScreenUI->Window("StoreWindow")->GetComponent<platform::StoreWindowUI>();
    store->Init(5, true);
    flow().Frames(2);
    EXPECT_EQ(flow().Text("Body/Viewport/Content/Balance/Row/Amount"), "25");

    // The free entry leads to free tokens (a rewarded video is ready: the free-tokens panel).
    flow().Tap(std::string(kList) + "/FreeTokens/Row/BuyButton");
    flow().AtWindow("FreeTokensPanel", 10);
    UI().freeTokensUI->SetActive(false);
    flow().AtWindow("StoreWindow");

    flow().Tap("TitleBar/Back");
    flow().Frames(2);
    EXPECT_FALSE(UI().tournamentLobbyScreenUI->IsWindowActive("StoreWindow"));
}

// Without products to list (none configured, or no purchase service on the device), the store
// waits with its loading bar and tries again every three seconds; each pass leaves the free entry.
TEST_F(StoreTest, WithoutProductsEachThreeSecondPassEndsWithOneFreeEntry) {
    for (const bool serviceAvailable : {true, false}) {
        SCOPED_TRACE(serviceAvailable ? "no products configured" : "no purchase service");
        TearDown();
        config_ = {};
        if (serviceAvailable) config_.iap.clear();
        SetUp();
        Restart(serviceAvailable);
        OpenStore();
        flow().Seconds(1);
        EXPECT_TRUE(UI().loadingBar->IsShown());
        EXPECT_TRUE(Entries().empty());
        flow().Seconds(2.5f);
        EXPECT_EQ(Entries(), std::vector<std::string>{"FreeTokens"});
        flow().Seconds(3);
        EXPECT_EQ(Entries(), std::vector<std::string>{"FreeTokens"});
        EXPECT_TRUE(UI().loadingBar->IsShown());
        EXPECT_FALSE(platform::InAppPurchaser::Instance()->IsInitialized());
        // Closed while it waits, the store takes its loading bar with it.
        UI().BackFromStoreWindow();
        flow().Frames(2);
        EXPECT_FALSE(UI().loadingBar->IsShown());
        UI().ShowStoreWindow();
        flow().AtWindow("StoreWindow");
    }
    // The service comes up: the next pass lists the packs, and only one free entry stays.
    Restart(true);
    platform::InAppPurchaser::Instance()->InitializePurchasing();
    flow().Seconds(3.5f);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Pack100", "Pack500", "Pack1200", "FreeTokens"}));
    EXPECT_FALSE(UI().loadingBar->IsShown());
}

// Free tokens earned from the store's free entry: the store shows the server's new balance.
TEST_F(StoreTest, BalanceFollowsAFreeTokensVideoWatchedFromTheStore) {
    auto med = std::make_shared<sdk::AdMediation>();
    med->settings.rewardedVideoSeconds = 2;
    sdk::AdMediation::Install(med);
    OpenStore();
    flow().WaitIdle();
    flow().WaitUntil("a video ready", [&] { return med->IsRewardedVideoAvailable(); });
    flow().Tap(std::string(kList) + "/FreeTokens/Row/BuyButton");
    flow().AtWindow("FreeTokensPanel");
    flow().Tap("Body/Viewport/Content/Video/WatchVideo");
    flow().WaitUntil("paid", [&] { return med->postbacksSent() == 1 && med->postbacksInFlight() == 0; }, 20);
    flow().Tap("/AdMediationSandbox/RewardedVideo/Close");
    flow().WaitUntil("the panel's balance", [&] { return flow().Text("Body/Viewport/Content/Balance/Tokens") == "25"; });
    flow().Tap("TitleBar/Close");
    flow().AtWindow("StoreWindow");
    EXPECT_FLOAT_EQ(ServerBalance(), 25);
    EXPECT_EQ(flow().Text("Body/Viewport/Content/Balance/Row/Amount"), "25");
    sdk::AdMediation::Install(nullptr);
}

TEST_F(StoreTest, PurchaseIsCreditedThenConfirmedWithTheSuccessScreen) {
    OpenStore();
    flow().WaitIdle();
    BuyInWindow("Pack500");
    flow().AtWindow("BuyCoinsSuccessScreen");
    EXPECT_EQ(flow().Text("Body/Viewport/Content/Description"), "500 Tokens have been added to your account");
    EXPECT_FLOAT_EQ(ServerBalance(), 520);
    EXPECT_FLOAT_EQ(QuorvixPrefs::CurrentTokenBalance(), 520);
    EXPECT_TRUE(sandbox_->Pending().empty());
    flow().Tap("Body/Viewport/Content/ContinueButton");
    flow().AtWindow("StoreWindow");
    EXPECT_EQ(flow().Text("Body/Viewport/Content/Balance/Row/Amount"), "520");
}

// The lobby's register-now prompt comes only while the lobby is what the player sees: a guest who
// bought past 50 tokens and went on from the store to the free tokens turns the phone (the lobby
// under them loads again) and still has the free tokens in front of them, no prompt over them.
TEST_F(StoreTest, ThePhoneTurnedOverFreeTokensBringsNoPromptOverThem) {
    OpenStore();
    flow().WaitIdle();
    BuyInWindow("Pack100");
    flow().AtWindow("BuyCoinsSuccessScreen");
    flow().Tap("Body/Viewport/Content/ContinueButton");
    flow().AtWindow("StoreWindow");
    ASSERT_GE(QuorvixPrefs::CurrentTokenBalance(), 50.0f);
    ASSERT_FALSE(QuorvixPrefs::HasShownSignUpWindow());
    flow().Tap(std::string(kList) + "/FreeTokens/Row/BuyButton");
    flow().WaitUntil("the free tokens", [&] { return UI().freeTokensUI->activeInHierarchy(); });

    engine::Screen::Set(960, 540);
    flow().Frames(2);
    content::flows::WaitForLobbyCards(flow());
    flow().WaitNetworkIdle();
    flow().Frames(3);
    EXPECT_TRUE(UI().freeTokensUI->activeInHierarchy());
    EXPECT_FALSE(UI().onboardingTutorialUI->IsWindowActive("RegisterNowQuorvixWindow"));
    EXPECT_FALSE(QuorvixPrefs::HasShownSignUpWindow()) << "still due when the lobby is seen";
    engine::Screen::Set(540, 960);
}

// The confirmation is missed (the app ended after the credit): the next initialization delivers
// the purchase again, the server does not credit it a second time, and it is confirmed.
TEST_F(StoreTest, PurchaseDeliveredAgainAfterAMissedConfirmationIsCreditedOnce) {
    OpenStore();
    flow().WaitIdle();
    const auto file = sandbox_->pendingFile();
    std::string sold;
    sandbox_->beforeConfirm = [&](const sdk::purchases::PurchaseEventArgs&) {
        std::filesystem::copy_file(file, dir_ / "sold.json", std::filesystem::copy_options::overwrite_existing);
    };
    BuyInWindow("Pack100");
    flow().AtWindow("BuyCoinsSuccessScreen");
    flow().Tap("Body/Viewport/Content/ContinueButton");
    EXPECT_FLOAT_EQ(ServerBalance(), 120);
    std::filesystem::copy_file(dir_ / "sold.json", file, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(Restart().Pending().size(), 1u);

    for (int start = 0; start < 2; ++start) {
        platform::InAppPurchaser::Instance()->InitializePurchasing();
        flow().WaitUntil("initialize", [] { return platform::InAppPurchaser::Instance()->IsInitialized(); });
        flow().WaitIdle();
        flow().Frames(5);
        EXPECT_TRUE(sandbox_->Pending().empty());
        EXPECT_FLOAT_EQ(ServerBalance(), 120);
        EXPECT_FLOAT_EQ(QuorvixPrefs::CurrentTokenBalance(), 120);
        Restart();
    }
}

// The server cannot be reached: the error popup, the purchase stays pending and nothing is
// credited; the next initialization with the server back credits it once.
TEST_F(StoreTest, PurchaseWhileTheServerIsDownStaysPendingUntilCredited) {
    OpenStore();
    flow().WaitIdle();
    auto* manager = platform::QuorvixManager::Instance();
    const std::string server = manager->customDeployment;
    manager->customDeployment = "http://127.0.0.1:1";
    for (const char* pack : {"Pack100", "Pack500"}) {
        BuyInWindow(pack);
        // The transport's own popup comes first; then the store's.
        std::string message;
        for (int i = 0; i < 3 && message != kError; ++i) message = flow().DismissPopup();
        EXPECT_EQ(message, kError);
    }
    EXPECT_EQ(sandbox_->Pending().size(), 2u);
    manager->customDeployment = server;
    EXPECT_FLOAT_EQ(ServerBalance(), 20);

    // Both come again at the next initialization; the success screen ends on the one credited
    // last (the server's replies come in either order).
    Restart();
    platform::InAppPurchaser::Instance()->InitializePurchasing();
    flow().AtWindow("BuyCoinsSuccessScreen");
    flow().WaitUntil("confirm both", [&] { return sandbox_->Pending().empty(); });
    flow().Frames(3);
    const int last = UI().lastPurchasedTokens;
    EXPECT_TRUE(last == 100 || last == 500) << last;
    EXPECT_EQ(flow().Text("Body/Viewport/Content/Description"),
              std::to_string(last) + " Tokens have been added to your account");
    EXPECT_FLOAT_EQ(ServerBalance(), 620);
    EXPECT_FLOAT_EQ(QuorvixPrefs::CurrentTokenBalance(), 620);
}

TEST_F(StoreTest, ProductOfNoConfiguredPackIsLeftPendingAndNotCredited) {
    OpenStore();
    flow().WaitIdle();
    auto& packs = platform::QuorvixManager::Instance()->IAP;
    std::erase_if(packs, [](const platform::IAPItem& i) { return i.m_LocalID == "500"; });
    BuyInWindow("Pack500");
    flow().Seconds(2);
    EXPECT_FALSE(flow().PopupShown());
    EXPECT_FALSE(UI().loadingBar->IsShown());
    ASSERT_EQ(sandbox_->Pending().size(), 1u);
    EXPECT_EQ(sandbox_->Pending()[0].purchasedProduct.storeSpecificId, "500");
    EXPECT_FLOAT_EQ(ServerBalance(), 20);
}

TEST_F(StoreTest, CancelledPurchaseSaysSoAndBuysNothing) {
    OpenStore();
    flow().WaitIdle();
    flow().Tap(std::string(kList) + "/Pack100/Row/BuyButton");
    flow().Tap(std::string("/") + PurchaseSandbox::kCancelPath);
    EXPECT_EQ(flow().DismissPopup(), "Purchase cancelled.");
    EXPECT_FALSE(UI().loadingBar->IsShown());
    EXPECT_TRUE(sandbox_->Pending().empty());
    EXPECT_FLOAT_EQ(ServerBalance(), 20);
}

// A purchase the server refuses for good (here a pack its price list does not have) is finished:
// one message with the server's reason and the transaction, kept in the refused-purchases log for
// support, and not delivered again (it used to stay pending and show its error at every start).
class RefusedPurchaseTest : public StoreTest {
  protected:
    RefusedPurchaseTest() {
        std::string json = platform::EmbeddedServer::DefaultConfigJson();
        const std::string from = ", \"1200\": 1200}";
        json.replace(json.find(from), from.size(), "}");
        serverOptions_.configJson = json;
        config_.purchaseSandboxKey = platform::EmbeddedServer::kDevelopmentReceiptKey;
    }
};

TEST_F(RefusedPurchaseTest, IsFinishedWithOneClearMessageAndLogged) {
    OpenStore();
    flow().WaitIdle();
    std::string transaction;
    sandbox_->beforeConfirm = [&](const sdk::purchases::PurchaseEventArgs& p) { transaction = p.transactionID; };
    BuyInWindow("Pack1200");
    const std::string message = flow().DismissPopup();
    ASSERT_FALSE(transaction.empty());  // finished
    EXPECT_TRUE(sandbox_->Pending().empty());
    EXPECT_NE(message.find("Unknown product"), std::string::npos) << message;
    EXPECT_NE(message.find(transaction), std::string::npos) << message;
    EXPECT_FALSE(flow().PopupShown());
    std::ifstream log(engine::UserDataDir() / "refused-purchases.log");
    std::stringstream kept;
    kept << log.rdbuf();
    EXPECT_NE(kept.str().find(transaction), std::string::npos) << kept.str();
    EXPECT_NE(kept.str().find("Unknown product"), std::string::npos) << kept.str();
    EXPECT_FLOAT_EQ(ServerBalance(), 20);

    // The next start has nothing to deliver: no popup over the lobby.
    Restart();
    platform::InAppPurchaser::Instance()->InitializePurchasing();
    flow().WaitUntil("initialize", [] { return platform::InAppPurchaser::Instance()->IsInitialized(); });
    flow().Seconds(2);
    EXPECT_FALSE(flow().PopupShown());
}

}  // namespace
