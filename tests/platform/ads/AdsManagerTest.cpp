// The ads manager against a scripted own ad server and a fresh mediation sandbox: the own-ad
// reply cases, GIF frames and their delays, the cadence rule and the interstitial version gate.
#include "platform/ads/AdsManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/OffLoopWork.h"
#include "engine/core/Runtime.h"
#include "platform/ads/AdCompanions.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"
#include "sdk/ads/AdMediation.h"
#include "engine/ui/UiTestDriver.h"
#include "server/AdImages.h"
#include "engine/net/SignedEnvelope.h"
#include "tests/platform/PlatformTestStores.h"
#include "tests/platform/transport/ScriptedServer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace platformtest {
namespace {

using platform::AdsManager;
using Showing = sdk::AdMediation::Showing;

// Each test drives a real AdsManager inside its own runtime, with HTTP answered by a scripted
// local server and mediation played by a sandbox. A typical test scripts a reply, calls the
// manager, pumps frames until the work has settled, then reads the widgets and the sandbox state.
// AdsManager::host and the installed mediation are process-wide, so both are set in SetUp and
// cleared in TearDown.
class AdsTest : public StoresFixture {
  protected:
    // The order matters: the base class installs the stores before the user id is written to the
    // prefs, and the mediation and host hooks are in place before the manager becomes active.
    void SetUp() override {
        StoresFixture::SetUp();
        rt_ = std::make_unique<engine::Runtime>();
        http_ = platform::HttpSystem::For(*rt_);
        med_ = std::make_shared<sdk::AdMediation>();
        // 0.05 s is about three frames at the 60 frames a second these tests count in, so loads
        // finish quickly but still not within the call that asks for them.
        med_->settings.loadSeconds = 0.05f;
        sdk::AdMediation::Install(med_);
        AdsManager::host = {};
        AdsManager::host.isPlatformUiEnabled = [this] { return uiOpen_; };
        AdsManager::host.gameAdSettings = [this] { return settings_; };
        platform::QuorvixPrefs::SetUserId(12);
        auto frames = std::vector<server::ads::Image>{};
        // Four frames, each drawn with its own index, so playback has a known length to wrap
        // around.
        for (int f = 0; f < 4; ++f) frames.push_back(server::ads::DrawAd(64, 32, 0x2B59C3, 0xFFD23F, "AD", f, 4));
        srv_.On("/ads/a.gif", ScriptedReply{200, server::ads::EncodeGif(frames, 8), "image/gif"});
        const auto png = server::ads::EncodePng(server::ads::DrawAd(64, 32, 0xE0403A, 0xFFD23F, "AD", 0, 1));
        srv_.On("/ads/a.png", ScriptedReply{200, png, "image/png"});
        srv_.On("/ads/photo.jpg", ScriptedReply{200, png, "image/jpeg"});  // the decoder reads the bytes
        // This path serves a decodable picture too, so when the manager declines a .jpeg below, a
        // missing file or bad bytes can't be the reason.
        srv_.On("/ads/photo.jpeg", ScriptedReply{200, png, "image/jpeg"});
        auto& go = engine::GameObject::Create("Ads");
        // The object stays inactive while the component is added, so the manager has its server
        // URL and version before it is activated.
        go.SetActive(false);
        ads_ = &go.AddComponent<AdsManager>();
        ads_->adServerBaseUrl = srv_.BaseUrl() + "/";
        ads_->appVersion = "1.0";
        go.SetActive(true);
        rt_->Step();
    }
    // The host hooks go first because they capture this fixture. The HTTP system is released
    // before the runtime it was made for, and the stores go last, after everything that may read
    // them.
    void TearDown() override {
        AdsManager::host = {};
        http_.reset();
        rt_.reset();
        sdk::AdMediation::Install(nullptr);
        StoresFixture::TearDown();
    }

    // The own server answers both requests with this ad.
    void ServeAd(const std::string& image, bool ironsource = false) {
        // An empty image name gives an empty URL rather than the bare /ads/ folder, which is how a
        // test says that the server has no own ad.
        const std::string url = image.empty() ? "" : srv_.BaseUrl() + "/ads/" + image;
        const std::string body = nlohmann::json{{"success", "true"},
                                                {"data",
                                                 {{"ironsource", ironsource},
                                                  {"size", "640x100"},
                                                  {"code", "https://example.com/click"},
                                                  {"imageUrl", url}}}}
                                     .dump();
        // Calling this again replaces the earlier replies, which lets one test walk through many
        // ads.
        srv_.On("/direct_banner", ScriptedReply{200, body});
        srv_.On("/direct_fullscreen", ScriptedReply{200, body});
    }
    // Runs frames until outstanding work is done. Callbacks that capture a test's locals by
    // reference must have run by then, so call it before those locals go out of scope.
    bool Settle() { return PumpUntilSettled(*rt_, *http_); }

    ScriptedServer srv_;
    std::unique_ptr<engine::Runtime> rt_;
    std::shared_ptr<platform::HttpSystem> http_;
    std::shared_ptr<sdk::AdMediation> med_;
    // Not owned: the component belongs to its game object, so this pointer must not be used once
    // the runtime is gone.
    AdsManager* ads_ = nullptr;
    bool uiOpen_ = false;
    // Empty means the host has no settings to give. The hook reads this on each call, so a test
    // can change it midway.
    std::optional<platform::GameAdSettings> settings_;
};

// Runs each reply through both the banner and the full-screen request. Being told that a third
// party is needed and having an own ad shown are separate results: an own ad gives false and is
// shown, an empty URL gives true and shows nothing, and a .jpeg or the ironsource flag gives false
// with nothing shown.
TEST_F(AdsTest, OwnAdRepliesDecideWhatIsShownAndWhatTheCallerIsTold) {
    struct Case {
        const char* image;
        bool ironsource;
        std::optional<bool> needThirdParty;  // the callback's value
        bool shown;
        bool animated;
    };
    const Case cases[] = {
        {"a.gif", false, false, true, true},     {"a.png", false, false, true, false},
        {"photo.jpg", false, false, true, false}, {"photo.jpeg", false, false, false, false},
        {"", false, true, false, false},          {"a.png", true, false, false, false},
        {"a.gif", true, false, false, false},
    };
    // Created before the first request so that it sees every decode. Three of the images are
    // shown, each as banner and as full screen, which gives the six decodes expected at the end.
    engine::OffLoopWorkWatch decodes;
    for (const auto& c : cases) {
        for (bool banner : {true, false}) {
            SCOPED_TRACE(std::string(c.image) + (c.ironsource ? " ironsource" : "") + (banner ? " banner" : " full"));
            // Puts away what the previous case left on screen. Without the sprite reset, a banner
            // still from an earlier case would pass for this one's.
            ads_->CloseFullScreenAd();
            ads_->redirectionButtonBanner->SetActive(false);
            ads_->adImage1->sprite.reset();
            ServeAd(c.image, c.ironsource);
            std::optional<bool> told;
            int calls = 0;
            auto cb = [&](bool need) {
                told = need;
                ++calls;
            };
            if (banner)
                ads_->ApiCall_Banner(cb);
            else
                ads_->ApiCall_FullScreen(cb);
            ASSERT_TRUE(Settle());
            // Exactly one call: a second would make the caller act twice on one request.
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(told, c.needThirdParty);
            EXPECT_EQ(banner ? ads_->IsOwnBannerShown() : ads_->IsOwnFullScreenAdShown(), c.shown);
            if (c.shown) {
                auto& player = banner ? ads_->bannerGifPlayer : ads_->fullScreenGifPlayer;
                auto& still = banner ? ads_->adImage1 : ads_->adVideo1;
                EXPECT_EQ(player->playing(), c.animated);
                if (c.animated) {
                    EXPECT_EQ(player->animation()->frames.size(), 4u);
                    EXPECT_EQ(platform::Refresh::Instance()->adUrl, srv_.BaseUrl() + "/ads/" + c.image);
                } else {
                    EXPECT_TRUE(still->sprite);
                }
                EXPECT_TRUE(platform::Refresh::Instance()->redirectionButton->interactable);
                // A GIF left running would make the next still image look animated, since the
                // players are shared between cases.
                if (auto* p = player.get()) p->Stop();
            }
            const auto* r = platform::Refresh::Instance();
            // Checked outside the shown branch: the click target is taken from the reply even when
            // no own ad appears.
            EXPECT_EQ(banner ? r->bannercode : r->interstialcode, "https://example.com/click");
        }
    }
    // The GIFs, PNGs and JPEGs shown were decoded, none of them on the thread that runs the frames.
    EXPECT_GE(decodes.entries().size(), 6u);
    EXPECT_TRUE(decodes.RanOn(std::this_thread::get_id()).empty());
}

// With no reply at all the caller hears nothing, neither true nor false, so code that waits on
// this callback can't count on it being called.
TEST_F(AdsTest, UnreachableAdServerCallsBackNotAtAll) {
    ads_->adServerBaseUrl = "http://127.0.0.1:1/";
    int calls = 0;
    ads_->ApiCall_FullScreen([&](bool) { ++calls; });
    ads_->ApiCall_Banner([&](bool) { ++calls; });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(calls, 0);
    // An error status is read as a reply all the same: its body decides.
    ads_->adServerBaseUrl = srv_.BaseUrl() + "/";
    // The body has no success, ironsource or code field, yet the empty imageUrl alone is enough to
    // send the caller to a third party.
    srv_.On("/direct_banner", ScriptedReply{500, R"({"data":{"imageUrl":""}})"});
    std::optional<bool> told;
    ads_->ApiCall_Banner([&](bool need) { told = need; });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(told, std::optional<bool>(true));
}

// Marked as an ad, counting down to its close control, which shows after ten seconds.
TEST_F(AdsTest, FullScreenCloseControlShowsAfterTenSeconds) {
    ServeAd("a.png");
    ads_->ApiCall_FullScreen(nullptr);
    // Waits only until the ad is up instead of settling, so that as little of the countdown as
    // possible has passed. The first text may still have moved from 10 to 9.
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return ads_->IsOwnFullScreenAdShown(); }));
    engine::ui::UiTestDriver driver;
    EXPECT_TRUE(driver.IsVisible("RefreshCanvas/FullScreenAd/AdBadge"));
    EXPECT_EQ(driver.GetText("RefreshCanvas/FullScreenAd/AdBadge/Text"), "Ad");
    EXPECT_FALSE(ads_->crossButtonState->activeSelf());
    const std::string first = driver.GetText("RefreshCanvas/FullScreenAd/Countdown");
    EXPECT_TRUE(first == "Close in 10" || first == "Close in 9") << first;
    // 540 frames are 9 s, which leaves the last second on the countdown and the close control
    // hidden.
    rt_->RunFrames(60 * 9);
    EXPECT_EQ(driver.GetText("RefreshCanvas/FullScreenAd/Countdown"), "Close in 1");
    EXPECT_FALSE(ads_->crossButtonState->activeSelf());
    // Another 120 frames bring the total to about 11 s, safely past the ten-second mark.
    rt_->RunFrames(60 * 2);
    EXPECT_TRUE(ads_->crossButtonState->activeSelf());
    EXPECT_FALSE(driver.IsVisible("RefreshCanvas/FullScreenAd/Countdown"));
    ads_->CloseFullScreenAd();
    EXPECT_FALSE(ads_->IsOwnFullScreenAdShown());
}

TEST_F(AdsTest, GifFramesFollowTheirOwnDelays) {
    ServeAd("a.gif");
    ads_->ApiCall_FullScreen(nullptr);
    ASSERT_TRUE(Settle());
    auto& player = *ads_->fullScreenGifPlayer;
    ASSERT_TRUE(player.loaded());
    // The GIF was encoded with a delay of 8, and the format counts in hundredths of a second,
    // hence 0.08 s.
    for (float d : player.animation()->delays) EXPECT_FLOAT_EQ(d, 0.08f);
    // Settling ran an unknown number of frames, so playback is restarted to give the frame counts
    // below a known starting point.
    player.Play(*player.animation());  // from its first frame, now
    const int start = player.frame();
    const auto* shown = ads_->advideo->texture.get();
    rt_->RunFrames(3);  // 0.05 s: still the same frame
    EXPECT_EQ(player.frame(), start);
    // Six frames in all make 0.1 s, past one delay of 0.08 s but short of two (0.16 s), so
    // playback has moved by exactly one frame. The modulo covers a wrap from the last frame to the
    // first.
    rt_->RunFrames(3);  // 0.1 s
    EXPECT_EQ(player.frame(), (start + 1) % 4);
    EXPECT_NE(ads_->advideo->texture.get(), shown);
}

// Covers both empty input and input that starts with a valid GIF signature but has no usable
// content after it. Both must come back as a failure with a reason.
TEST_F(AdsTest, DecodeGifRefusesWhatIsNoPicture) {
    std::string why;
    EXPECT_FALSE(platform::DecodeGif("", &why));
    EXPECT_FALSE(platform::DecodeGif("GIF89a not really", &why));
    EXPECT_FALSE(why.empty());
}

// A setting of n shows every nth opportunity and its sign is ignored, so 3 and -3 both give 3, 6
// and 9. Zero and absent settings show none.
TEST_F(AdsTest, CadenceTable) {
    // Which of nine opportunities show an interstitial.
    const std::pair<std::optional<int>, std::vector<int>> table[] = {
        {0, {}}, {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {3, {3, 6, 9}}, {-1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {-3, {3, 6, 9}}, {std::nullopt, {}},
    };
    for (const auto& [setting, expected] : table) {
        SCOPED_TRACE(setting ? std::to_string(*setting) : "no settings");
        // The caller holds the counter, so each row starts from zero. With a setting of 3, calls 1
        // and 2 say no and call 3 says yes.
        int counter = 0;
        std::vector<int> shown;
        for (int i = 1; i <= 9; ++i)
            if (ads_->CountOpportunity(counter, setting)) shown.push_back(i);
        EXPECT_EQ(shown, expected);
    }
}

// Interstitials are allowed while the app's version is not above the server's.
TEST_F(AdsTest, VersionGate) {
    struct Case {
        const char *app, *server;
        bool allowed;
    };
    // Parts compare as numbers, so 1.10 is above 1.9, and missing parts count as zero, so 1.2
    // equals 1.2.0. A version that can't be read lets the ad through: 2 against "1..2" is allowed
    // although 2 is above 1.
    const Case cases[] = {
        {"1.0", "1.0", true},   {"0.9", "1.0", true},   {"1.1", "1.0", false}, {"1.10", "1.9", false},
        {"1.9", "1.10", true},  {"1.2", "1.2.0", true}, {"1.0.1", "1.0", false}, {"0.1.0", "1.0", true},
        {"", "1.0", true},      {"1.0", "beta", true},  {"2", "1..2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.app) + " vs " + c.server);
        ads_->appVersion = c.app;
        EXPECT_EQ(ads_->InterstitialAllowed(c.server), c.allowed);
    }
    // The gate stands before the mediation interstitial.
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return med_->IsInterstitialReady(); }));
    ads_->appVersion = "1.5";
    // The app is at 1.5 and the server's settings name 1.4, so the first request is refused.
    // Raising the setting to 1.5 lets the second through.
    settings_ = platform::GameAdSettings{3, 2, "1.4", "Android"};
    ads_->ShowInterstitial();
    EXPECT_EQ(med_->showing(), Showing::None);
    settings_->appVersion = "1.5";
    ads_->ShowInterstitial();
    EXPECT_EQ(med_->showing(), Showing::Interstitial);
    // The refused request counts as well: two requests, one interstitial shown.
    EXPECT_EQ(ads_->interstitialRequests, 2);
}

TEST_F(AdsTest, InterstitialNotReadyLoadsOneForNextTime) {
    // Ten frames outlast the 0.05 s load time, so the first load has had time to fail before
    // anything is shown.
    med_->SetFill(sdk::AdKind::Interstitial, sdk::AdFill::LoadFailure);
    rt_->RunFrames(10);
    ads_->ShowInterstitial();
    EXPECT_EQ(med_->showing(), Showing::None);
    med_->SetFill(sdk::AdKind::Interstitial, sdk::AdFill::Fill);
    ads_->ShowInterstitial();  // asks for a load
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return med_->IsInterstitialReady(); }));
    std::vector<bool> muted;
    AdsManager::host.muteAudio = [&](bool on) { muted.push_back(on); };
    ads_->ShowInterstitial();
    EXPECT_EQ(med_->showing(), Showing::Interstitial);
    // Audio is muted once on opening, and no unmute has come because the ad is still up.
    EXPECT_EQ(muted, std::vector<bool>{true});
}

// Walks four videos in one session: closed early, watched with the user id, watched untagged, and
// watched for a match. The request counts carry over from one to the next.
TEST_F(AdsTest, RewardedVideoCarriesTheUserIdAndPaysOnlyAtItsEnd) {
    srv_.On("/ispostback", ScriptedReply{200, R"({"success":"true","message":"Tokens added"})"});
    med_->settings.postbackUrl = srv_.BaseUrl() + "/ispostback";
    med_->settings.postbackKey = "test-key";
    med_->settings.rewardedVideoSeconds = 2;
    med_->settings.rewardedVideoCloseSeconds = 0.25f;
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return ads_->IsRewardedVideoAvailable(); }));
    int rewards = 0;
    // Closed early (and confirmed): nothing is posted, nothing paid.
    ads_->ShowRewardedVideo([&] { ++rewards; }, true);
    ASSERT_EQ(med_->showing(), Showing::RewardedVideo);
    // Half a second in: past the 0.25 s at which the close control appears and well before the 2 s
    // end.
    rt_->RunFrames(30);
    engine::ui::UiTestDriver driver;
    ASSERT_TRUE(driver.Click("AdMediationSandbox/RewardedVideo/Close"));
    rt_->Step();
    ASSERT_TRUE(driver.Click("AdMediationSandbox/RewardedVideo/Warning/Card/CloseVideo"));
    rt_->Step();
    EXPECT_EQ(med_->showing(), Showing::None);
    EXPECT_EQ(med_->postbacksSent(), 0);
    EXPECT_EQ(rewards, 0);
    // Watched to its end: the postback names "R_12", is signed, and then the reward runs once.
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return ads_->IsRewardedVideoAvailable(); }));
    ads_->ShowRewardedVideo([&] { ++rewards; }, true);
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return rewards == 1; }));
    const auto posts = srv_.Requests("/ispostback");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(posts[0].body)["appuserid"], "R_12");
    EXPECT_EQ(nlohmann::json::parse(posts[0].body)["rewards"], "5");
    EXPECT_TRUE(engine::net::VerifyPostbackBody(posts[0].body, posts[0].Header(engine::net::kPostbackSignatureHeader), "test-key"));
    // The stored callback is dropped once it has run, so a later event can't pay the same video
    // twice.
    EXPECT_FALSE(ads_->onReward);
    // Untagged (the score multiplier): paid on the client, nothing posted.
    ASSERT_TRUE(driver.Click("AdMediationSandbox/RewardedVideo/Close"));
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return ads_->IsRewardedVideoAvailable(); }));
    ads_->ShowRewardedVideo([&] { ++rewards; }, false);
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return rewards == 2; }));
    // Still the one post from the tagged video, so this reward reached the player without the
    // server being told.
    EXPECT_EQ(srv_.Requests("/ispostback").size(), 1u);
    // The multiplier's video of an entered match: its signed completion names the match's video
    // reference and reaches the server before the reward (the multiplied save) runs.
    AdsManager::host.matchVideoRef = [] { return std::string("0123abcd"); };
    ASSERT_TRUE(driver.Click("AdMediationSandbox/RewardedVideo/Close"));
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return ads_->IsRewardedVideoAvailable(); }));
    ads_->ShowRewardedVideo([&] {
        ++rewards;
        // Checked inside the reward itself, because a check afterwards could not tell whether the
        // post came before or after it.
        EXPECT_EQ(srv_.Requests("/ispostback").size(), 2u);
    }, false);
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return rewards == 3; }));
    AdsManager::host.matchVideoRef = nullptr;
    const auto tagged = srv_.Requests("/ispostback");
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(tagged[1].body)["appuserid"], "V_0123abcd");
    EXPECT_TRUE(engine::net::VerifyPostbackBody(tagged[1].body, tagged[1].Header(engine::net::kPostbackSignatureHeader), "test-key"));
}

// The close control shows only after a few seconds; used before the end it says the reward would
// be lost and pauses the video, which the player may go on watching to earn it.
TEST_F(AdsTest, RewardedVideoAsksBeforeItsRewardIsLost) {
    med_->settings.rewardedVideoSeconds = 3;
    med_->settings.rewardedVideoCloseSeconds = 1;
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return ads_->IsRewardedVideoAvailable(); }));
    int rewards = 0;
    ads_->ShowRewardedVideo([&] { ++rewards; }, false);
    engine::ui::UiTestDriver driver;
    const char* close = "AdMediationSandbox/RewardedVideo/Close";
    const char* warning = "AdMediationSandbox/RewardedVideo/Warning";
    rt_->RunFrames(3);
    EXPECT_FALSE(driver.IsVisible(close));  // not from the first second
    // 63 frames in all are 1.05 s, just past the one-second wait and far from the 3 s end.
    rt_->RunFrames(60);
    ASSERT_TRUE(driver.Click(close));
    rt_->Step();
    EXPECT_TRUE(driver.IsVisible(warning));
    const std::string countdown = driver.GetText("AdMediationSandbox/RewardedVideo/Card/Countdown");
    // 240 frames are 4 s, longer than the whole video, so it would have ended here if the question
    // did not hold it.
    rt_->RunFrames(240);  // paused while the question is up: no end, no reward
    EXPECT_EQ(driver.GetText("AdMediationSandbox/RewardedVideo/Card/Countdown"), countdown);
    EXPECT_EQ(rewards, 0);
    ASSERT_TRUE(driver.Click("AdMediationSandbox/RewardedVideo/Warning/Card/KeepWatching"));
    rt_->Step();
    EXPECT_FALSE(driver.IsVisible(warning));
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return rewards == 1; }));
    // After the end the close control closes at once.
    ASSERT_TRUE(driver.Click(close));
    // One step is enough and no warning has to be answered, as the reward has already been paid.
    rt_->Step();
    EXPECT_EQ(med_->showing(), Showing::None);
}

TEST_F(AdsTest, NoFillMeansNoVideoAndTheOfferwallInstead) {
    med_->SetFill(sdk::AdKind::RewardedVideo, sdk::AdFill::NoFill);
    rt_->RunFrames(10);
    bool panel = false;
    // Records whether the host's own panel was asked for. With a mediation offerwall available, it
    // must stay untouched.
    AdsManager::host.showFreeTokensPanel = [&] { panel = true; };
    EXPECT_FALSE(ads_->IsRewardedVideoAvailable());
    ads_->ShowOfferwall();
    EXPECT_FALSE(panel);
    EXPECT_EQ(med_->showing(), Showing::Offerwall);
    // Changed while the offerwall is open, so that after it is closed there is none to open again.
    med_->SetFill(sdk::AdKind::Offerwall, sdk::AdFill::NoFill);
    engine::ui::UiTestDriver driver;
    ASSERT_TRUE(driver.Click("AdMediationSandbox/Offerwall/Close"));
    rt_->Step();
    ads_->OpenMediationOfferwall();  // unavailable: nothing happens
    EXPECT_EQ(med_->showing(), Showing::None);
}

}  // namespace
}  // namespace platformtest
