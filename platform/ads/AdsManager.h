#pragma once
// The platform's single place for advertising. Two sources:
//  - the platform's own ad server (plain GETs "direct_banner" / "direct_fullscreen"), whose reply
//    names a picture (PNG/JPEG, or an animated GIF) and a click-through link, shown on the ads
//    manager's own canvas ("RefreshCanvas"): a banner at the bottom, and a full-screen picture on
//    a backdrop whose close control appears after 10 seconds;
//  - the ad-mediation SDK (sdk/ads), which gives a bottom banner, interstitials, rewarded videos
//    and an offerwall whenever the own server has nothing to show.
// It also applies the interstitial cadence after matches, mutes the host game while a mediation
// ad plays, tells the host game to fit its UI above a banner, and starts install attribution.
// Rewarded videos and the offerwall carry "R_" / "O_" followed by the user id; the client never
// credits their tokens itself, it reloads the balance from the game API afterwards.
//
// This library sits below the window manager and the facade: what it needs of them (is the
// platform UI on, redraw the balances, open the free-tokens panel, mute, fit the UI) comes
// through `host`, which they fill in when they wake.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "platform/ads/GifPlayer.h"
#include "platform/net/Responses.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class AdsManager : public engine::ComponentT<AdsManager> {
  public:
    // The one instance; a later one destroys itself.
    static AdsManager* Instance();

    int m_MinMultiplier = 2;
    int m_MaxMultiplier = 4;
    int m_VideRewardMultiplier = 2;

    int m_PayedTournamentEndGameCount = 0;
    int m_FreeTournamentEndGameCount = 0;
    int m_FreeTournamentContinueCount = 0;
    int m_FreeTournamentReplayCount = 0;

    // The clickable banner area; switched off by the window manager while platform windows show.
    engine::Ref<engine::GameObject> redirectionButtonBanner;
    // The own full-screen ad's "Close in N", where its close control will show, until it does.
    engine::Ref<engine::ui::Text> fullScreenCountdown;

    // Banner on (game has the screen) or off. On: the own server's banner, or else the
    // mediation banner; off: the mediation banner is hidden.
    void DisplayBanner(bool show);
    // The version gate and the one-per-break rule, then a mediation interstitial when one is ready
    // (else one is loaded).
    void ShowInterstitial();
    // The free-tokens panel when a rewarded video is ready, else the mediation offerwall.
    void ShowOfferwall();
    // The mediation offerwall tagged "O_" + the user id, when it is available.
    void OpenMediationOfferwall();

    // ---- the contract the screens use ----
    // A full-screen ad from the own ad server; `isShowing(needThirdPartyAd)` is called once:
    // true when the server has no ad to show (the caller shows a mediation ad instead), false as
    // soon as an own ad is shown (or suppressed by "ironsource"). A network failure calls back
    // not at all.
    void ApiCall_FullScreen(std::function<void(bool needThirdPartyAd)> isShowing);
    void ApiCall_Banner(std::function<void(bool needThirdPartyAd)> isShowing);
    // Whether the mediation SDK has a rewarded video ready.
    bool IsRewardedVideoAvailable() const;
    // Shows a mediation rewarded video; `action` runs when it pays out (one pending at a time).
    // With `shouldAddID` the video is tagged "R_" + the user id for the server's reward.
    void ShowRewardedVideo(std::function<void()> action, bool shouldAddID);
    // The rewarded-video placement pays what the game server advertises (/ad_tokens): handed to
    // the mediation service, whose postback the server checks against it.
    void SetRewardedVideoReward(float tokens);
    // Install-attribution event.
    void SendAttributionEvent(std::string_view name, std::string_view value = {});

    // The cadence rule: counter + 1; with a setting n other than 0 and the counter a multiple of n
    // (negative n like its absolute value), an interstitial is shown and the counter restarts.
    // Without settings (nullopt) nothing is shown. True when an interstitial was asked for.
    bool CountOpportunity(int& counter, std::optional<int> setting);

    // What was last asked of the banner (nullopt before the first request) and how many
    // interstitials were asked for (before the version gate).
    std::optional<bool> bannerRequested;
    int interstitialRequests = 0;

    // ---- configuration (the facade sets it from the client configuration before Start) ----
    std::string gameUid = "vanto";
    std::string adServerBaseUrl;  // ends in "/"
    std::string mediationKeyIOS, mediationKeyAndroid, attributionKey;
    std::string postbackUrl, postbackKey;  // handed to the mediation sandbox
    // This app's version for the interstitial gate (the build's version unless set).
    std::string appVersion;

    // ---- what the layers above provide (captureless, looked up at call time) ----
    struct Host {
        std::function<bool()> isPlatformUiEnabled;
        std::function<void()> updateAllTokenTexts;
        std::function<void()> showFreeTokensPanel;
        std::function<void(bool)> muteAudio;
        std::function<void(bool)> updateUIToFitBanner;
        // The game settings of the last joined tournament (nullopt: none received).
        std::function<std::optional<GameAdSettings>()> gameAdSettings;
        // The entered match's video reference (its multiplier video is completed under it).
        std::function<std::string()> matchVideoRef;
    };
    static inline Host host;

    // ---- own-ad views (made in Awake on the ads manager's canvas) ----
    engine::Ref<GifPlayer> bannerGifPlayer, fullScreenGifPlayer;
    engine::Ref<engine::ui::Image> adImage, adImage1, advideo, adVideo1;
    engine::Ref<engine::GameObject> background, crossButtonState;
    // The strip the banner takes, held from the first frame while the game has the screen (and
    // from every DisplayBanner(true)), so that the layout does not move when the banner arrives.
    engine::Ref<engine::GameObject> bannerSlot;
    static constexpr float kBannerHeight = 100;  // canvas units; the mediation's banner fits in it
    engine::Ref<engine::ui::Button> redirectionButtonVideo;
    std::function<void()> onReward;

    // Shows `crossButtonState`.
    void CrossButton();
    // The close control of the own full-screen ad: hides it.
    void CloseFullScreenAd();
    bool IsOwnFullScreenAdShown() const;
    // Any full-screen ad up: the own one, or a mediation interstitial, video or offerwall. No run
    // starts while one is (QuorvixManager waits for it).
    bool IsFullScreenAdUp() const;
    // A run has started: the break between two runs begins anew. One break (the wreck, the
    // standings, play again) shows at most one interstitial.
    void RunStarted() { interstitialThisBreak_ = false; }
    bool IsOwnBannerShown() const;

    // The interstitial gate: false (logged) when this app's version is newer than the one the
    // server's ad settings name. Versions compare as dot-separated numbers ("1.10" > "1.9");
    // when either is not such a text the gate does not apply.
    bool InterstitialAllowed(const std::string& serverAppVersion) const;
    // "1.2.10" -> {1, 2, 10}; nullopt for anything else ("", "1.", "v2", "1..2").
    static std::optional<std::vector<long>> ParseVersion(std::string_view text);

    // The balance from the game API: stored and redrawn on success, logged on failure.
    void ReloadCredits();

    // What the ads manager did, in order (diagnostics, flows and tests): "own banner",
    // "own full-screen", "mediation banner", "interstitial", "rewarded video", "offerwall".
    std::vector<std::string> shownLog;

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    enum class Request { Banner, FullScreen };
    engine::Task OwnAdRequest(Request kind, std::function<void(bool)> isShowing);
    engine::Task ShowStaticAd(Request kind, std::string url);
    void BuildViews();
    void Subscribe();
    void Unsubscribe();
    void Shown(std::string what);
    engine::Task CrossButtonAfter(float seconds);
    std::vector<std::function<void()>> unsubscribe_;
    bool interstitialThisBreak_ = false;
    engine::TaskHandle crossTimer_{};
};

}  // namespace platform
