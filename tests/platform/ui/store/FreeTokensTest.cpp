// The free-tokens panel and the banner through the real windows, the embedded server and the
// mediation sandbox.
#include "content/flows/Flow.h"
#include "engine/ui/UiTestDriver.h"
#include "platform/ads/AdsManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/store/FreeTokensUI.h"
#include "sdk/ads/AdMediation.h"
#include "tests/platform/ui/ScreenFixture.h"

namespace platformtest {
namespace {

using platform::QuorvixPrefs;
using Showing = sdk::AdMediation::Showing;

constexpr const char* kBalance = "Body/Viewport/Content/Balance/Tokens";
constexpr const char* kWatch = "Body/Viewport/Content/Video/WatchVideo";
constexpr const char* kOffers = "Body/Viewport/Content/Offers/Offerwall";

class FreeTokensTest : public ScreenFixture {
  protected:
    void SetUp() override {
        med_ = std::make_shared<sdk::AdMediation>();
        med_->settings.rewardedVideoSeconds = 3;
        med_->settings.rewardedVideoCloseSeconds = 0.5f;
        sdk::AdMediation::Install(med_);
        ScreenFixture::SetUp();
    }
    void TearDown() override {
        ScreenFixture::TearDown();
        sdk::AdMediation::Install(nullptr);
    }
    // The platform with a guest, and the panel open as the lobby's offerwall button opens it.
    void OpenPanel() {
        Open();
        bool done = false;
        platform::QuorvixWebService::Instance()->RegisterNewUser(
            [&](const platform::RegisterFirstTimeResponse& r) {
                done = true;
                ASSERT_TRUE(r.data);
                QuorvixPrefs::SetAccessToken(r.data->token);
                QuorvixPrefs::SetRefreshToken(r.data->refresh);
                QuorvixPrefs::SetUserId(r.data->userId);
            },
            [&](const std::string&) { done = true; });
        flow().WaitUntil("guest", [&] { return done; });
        QuorvixPrefs::SetCurrentTokenBalance(20);  // the guest's starting balance
        auto* ads = platform::AdsManager::Instance();
        flow().WaitUntil("video ready", [&] { return ads->IsRewardedVideoAvailable(); });
        ads->ShowOfferwall();
        flow().AtWindow("FreeTokensPanel");
    }
    std::shared_ptr<sdk::AdMediation> med_;
};

TEST_F(FreeTokensTest, WatchedVideoIsCreditedByTheServerAndClosedEarlyPaysNothing) {
    OpenPanel();
    EXPECT_EQ(flow().Text(kBalance), "20");
    flow().WaitUntil("count", [&] { return !flow().Text("Body/Viewport/Content/Video/Reward").empty(); });
    EXPECT_EQ(flow().Text("Body/Viewport/Content/Video/Reward"), "X 5");  // the server's count

    // Closed before its end: nothing posted, the balance stays.
    flow().Tap(kWatch);
    flow().WaitUntil("video", [&] { return med_->showing() == Showing::RewardedVideo; });
    flow().Seconds(1);
    flow().Tap("/AdMediationSandbox/RewardedVideo/Close");
    flow().Tap("/AdMediationSandbox/RewardedVideo/Warning/Card/CloseVideo");  // the reward is lost
    flow().Seconds(1);
    EXPECT_EQ(med_->postbacksSent(), 0);
    EXPECT_EQ(flow().Text(kBalance), "20");

    // Watched to its end: the server credits the tagged video, the panel shows its new balance.
    flow().WaitUntil("video ready again", [&] { return med_->IsRewardedVideoAvailable(); });
    flow().Tap(kWatch);
    flow().WaitUntil("video", [&] { return med_->showing() == Showing::RewardedVideo; });
    flow().WaitUntil("balance reloaded", [&] { return flow().Text(kBalance) == "25"; }, 20);
    EXPECT_FLOAT_EQ(QuorvixPrefs::CurrentTokenBalance(), 25);
    EXPECT_EQ(med_->postbacksSent(), 1);
    flow().Tap("/AdMediationSandbox/RewardedVideo/Close");
    // The panel's close control.
    flow().Tap("TitleBar/Close");
    EXPECT_TRUE(flow().OpenWindows().empty() || flow().OpenWindows().back() != "FreeTokensPanel");
}

// The video pays what the panel promised: the server's reward for the placement (20 here, not
// the stand-in's own 5, which the server refuses).
class FreeTokensRewardTest : public FreeTokensTest {
  protected:
    FreeTokensRewardTest() {
        std::string json = platform::EmbeddedServer::DefaultConfigJson();
        const std::string from = "\"guestStartingBalance\": 20,";
        json.replace(json.find(from), from.size(), from + " \"rewardedVideoTokens\": 20,");
        serverOptions_.configJson = json;
        config_.mediationPostbackKey = platform::EmbeddedServer::kDevelopmentPostbackKey;
    }
};

TEST_F(FreeTokensRewardTest, WatchedVideoPaysTheRewardThePanelShows) {
    OpenPanel();
    flow().WaitUntil("count", [&] { return flow().Text("Body/Viewport/Content/Video/Reward") == "X 20"; });
    flow().Tap(kWatch);
    flow().WaitUntil("video", [&] { return med_->showing() == Showing::RewardedVideo; });
    flow().WaitUntil("posted", [&] { return med_->postbacksSent() == 1 && med_->postbacksInFlight() == 0; }, 20);
    flow().WaitUntil("balance reloaded", [&] { return flow().Text(kBalance) == "40"; }, 10);
    flow().Tap("/AdMediationSandbox/RewardedVideo/Close");
}

// The own ad server has a full-screen ad: WATCH VIDEO still plays the rewarded video, which pays
// (the own full-screen ad was shown instead and paid nothing).
class FreeTokensOwnAdTest : public FreeTokensTest {
  protected:
    FreeTokensOwnAdTest() {
        std::string json = platform::EmbeddedServer::DefaultConfigJson();
        const std::string from = "\"guestStartingBalance\": 20,";
        json.replace(json.find(from), from.size(),
                     from + R"( "ads": {"campaigns": [{"id": "f1", "kind": "fullscreen", "format": "png",
                     "title": "Vanto", "clickUrl": "https://example.com/f1"}]},)");
        serverOptions_.configJson = json;
        config_.mediationPostbackKey = platform::EmbeddedServer::kDevelopmentPostbackKey;
    }
};

TEST_F(FreeTokensOwnAdTest, WatchVideoPaysEvenWhenTheOwnServerHasAFullScreenAd) {
    OpenPanel();
    flow().WaitUntil("count", [&] { return flow().Text("Body/Viewport/Content/Video/Reward") == "X 5"; });
    flow().Tap(kWatch);
    flow().WaitUntil("an ad", [&] {
        return med_->showing() == Showing::RewardedVideo || platform::AdsManager::Instance()->IsOwnFullScreenAdShown();
    });
    EXPECT_FALSE(platform::AdsManager::Instance()->IsOwnFullScreenAdShown());
    flow().WaitUntil("balance reloaded", [&] { return flow().Text(kBalance) == "25"; }, 20);
}

TEST_F(FreeTokensTest, OfferwallCreditIsReadBackWhenItCloses) {
    OpenPanel();
    flow().Tap(kOffers);
    flow().WaitUntil("offerwall", [&] { return med_->showing() == Showing::Offerwall; });
    flow().Tap("/AdMediationSandbox/Offerwall/Offer1/Complete");
    flow().Tap("/AdMediationSandbox/Offerwall/Close");
    flow().WaitUntil("balance reloaded", [&] { return flow().Text(kBalance) == "30"; }, 20);
}

TEST_F(FreeTokensTest, BannerShowsOnlyWhileThePlatformIsClosed) {
    Open();
    flow().Seconds(1);  // the mediation banner has loaded
    ASSERT_TRUE(med_->IsBannerLoaded());
    EXPECT_FALSE(med_->IsBannerShown());  // the platform is open
    UI().EnableUI(false);
    flow().WaitUntil("banner over the game", [&] { return med_->IsBannerShown(); });
    UI().EnableUI(true);
    EXPECT_FALSE(med_->IsBannerShown());
    UI().EnableUI(false);
    flow().WaitUntil("banner again", [&] { return med_->IsBannerShown(); });
}

}  // namespace
}  // namespace platformtest
