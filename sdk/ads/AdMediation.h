#pragma once
// The ad-mediation SDK as the platform client uses it, and its desktop sandbox: a banner at the
// bottom of the screen, interstitials, rewarded videos tagged with a server user id, and an
// offerwall, each announcing what happens through events raised on the main thread.
//
// The sandbox draws every ad itself, with the engine's UI toolkit, on its own canvas above
// everything else (root object "AdMediationSandbox"): the banner, and full-screen views with a
// countdown and a close control. A rewarded video pays out only when it has played to its end:
// the sandbox then does what the mediation service does for a real video, a server-to-server
// postback to the game server signed with the shared postback key, and raises the reward event
// once the server has answered. Offerwall offers are credited the same way ("O_" ids).
//
// What the ad network has to give can be scripted (SetFill): an ad kind can have fill, no fill,
// or fail to load. Loads take `loadSeconds` of unscaled time, like a network round trip.
#include "engine/core/Event.h"
#include "engine/core/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class GameObject;
namespace net {
class HttpClient;
}
}  // namespace engine

namespace sdk {

enum class AdKind { Banner, Interstitial, RewardedVideo, Offerwall };
enum class AdFill { Fill, NoFill, LoadFailure };

struct AdMediationSettings {
    // Where the mediation service posts rewards ("" : none are sent, videos pay nothing) and the
    // key the postbacks are signed with (shared with the game server's postbackSecret).
    std::string postbackUrl;
    std::string postbackKey;
    // Tokens one watched video is worth: the placement's reward, which the app sets to what the
    // game server advertises for it (the server refuses a postback of another amount).
    double rewardedVideoTokens = 5;
    double offerTokens = 10;         // tokens one completed offerwall offer is worth
    float rewardedVideoSeconds = 15;
    // Until the rewarded video's close control shows (at its end when the video is shorter).
    // Closing before the end asks first: the reward is lost.
    float rewardedVideoCloseSeconds = 5;
    float interstitialSeconds = 5;  // until the interstitial's close control shows
    float loadSeconds = 0.5f;
};

class MediationSandboxHost;

class AdMediation : public std::enable_shared_from_this<AdMediation> {
  public:
    AdMediation();
    ~AdMediation();
    AdMediation(const AdMediation&) = delete;
    AdMediation& operator=(const AdMediation&) = delete;

    // The sandbox unless another was installed (tests install a fresh one per test).
    static AdMediation& Current();
    static void Install(std::shared_ptr<AdMediation> mediation);  // nullptr: a new default

    AdMediationSettings settings;

    // ---- set-up ----
    void Init(std::string_view appKey);
    bool initialized() const { return initialized_; }
    // Logs what the integration is missing (app key, postback key, postback address).
    void ValidateIntegration() const;
    // What the network gives for that kind from now on (loads already under way included).
    void SetFill(AdKind kind, AdFill fill);

    // ---- banner (bottom of the screen, adaptive width) ----
    void LoadBanner();
    void DisplayBanner();
    void HideBanner();
    bool IsBannerLoaded() const { return slot(AdKind::Banner).ready; }
    bool IsBannerShown() const;

    // ---- interstitial ----
    void LoadInterstitial();
    bool IsInterstitialReady() const { return slot(AdKind::Interstitial).ready; }
    void ShowInterstitial();

    // ---- rewarded video (loaded at Init and again after each one shown) ----
    bool IsRewardedVideoAvailable() const { return slot(AdKind::RewardedVideo).ready; }
    // Parameters the service passes on with the reward; "userId" is the server user id of the
    // postback ("R_12"; empty: the video pays out on the client only).
    void SetRewardedVideoServerParameters(std::map<std::string, std::string> params);
    void ShowRewardedVideo();

    // ---- offerwall ----
    bool IsOfferwallAvailable() const;
    // "userId" is the server user id of the offers' postbacks ("O_12").
    void SetOfferwallCustomParams(std::map<std::string, std::string> params);
    void ShowOfferwall();

    // What is on the screen now (none, or the one full-screen ad).
    enum class Showing { None, Interstitial, RewardedVideo, Offerwall };
    Showing showing() const { return showing_; }

    // ---- events ----
    engine::Event<> onBannerLoaded;
    engine::Event<std::string> onBannerLoadFailed;
    engine::Event<> onInterstitialReady;
    engine::Event<std::string> onInterstitialLoadFailed;
    engine::Event<> onInterstitialOpened;
    engine::Event<> onInterstitialClosed;
    engine::Event<bool> onRewardedVideoAvailabilityChanged;
    engine::Event<> onRewardedVideoOpened;
    engine::Event<> onRewardedVideoClosed;
    engine::Event<> onRewardedVideoRewarded;
    engine::Event<std::string> onRewardedVideoShowFailed;
    engine::Event<> onOfferwallOpened;
    engine::Event<> onOfferwallClosed;

    // Postbacks sent and still in flight (diagnostics and tests).
    int postbacksSent() const { return postbacksSent_; }
    int postbacksInFlight() const;

  private:
    friend class MediationSandboxHost;
    struct Slot {
        AdFill fill = AdFill::Fill;
        bool loading = false;
        bool ready = false;
        float loadLeft = 0;
    };
    Slot& slot(AdKind kind) { return slots_[static_cast<int>(kind)]; }
    const Slot& slot(AdKind kind) const { return slots_[static_cast<int>(kind)]; }

    MediationSandboxHost* Host();
    void StartLoad(AdKind kind);
    void FinishLoad(AdKind kind);
    void Step(float unscaledDelta);
    void OpenView(Showing what);
    void CloseView();
    void VideoEnded();
    // The rewarded video's close control: before the end it asks (the reward would be lost).
    void VideoCloseTapped();
    void KeepWatching();
    void SendPostback(const std::string& appUserId, double tokens, std::function<void(bool credited)> done);
    void CompleteOffer(int index);

    bool initialized_ = false;
    std::string appKey_;
    Slot slots_[4];
    bool bannerWanted_ = false;
    Showing showing_ = Showing::None;
    bool videoPaused_ = false;  // the forfeit question is up
    float elapsed_ = 0;         // of the full-screen ad on show
    bool videoFinished_ = false;
    bool closeOnPostbacks_ = false;  // offerwall closed while a credit was still in flight
    std::map<std::string, std::string> rewardedParams_, offerwallParams_;
    std::unique_ptr<engine::net::HttpClient> http_;
    int postbacksSent_ = 0;
    engine::Ref<MediationSandboxHost> host_;
};

}  // namespace sdk
