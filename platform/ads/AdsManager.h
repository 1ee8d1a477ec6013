#pragma once
// The platform's single place for advertising. This first version keeps what the match lifecycle
// and the window manager need: the interstitial cadence counters and rule, the score multipliers,
// the banner switch and the attribution events. The ad sources themselves (own ad server,
// mediation SDK) are not wired yet: DisplayBanner, ShowInterstitial and the attribution events
// are logged and otherwise do nothing until the ads work lands.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

    // Banner on (game has the screen) or off. Not wired to an ad source yet: remembered and logged.
    void DisplayBanner(bool show);
    // Not wired to an ad source yet: logs "Showing Interstitial" and counts the request.
    void ShowInterstitial();
    // The offerwall or the free-tokens panel (not wired to an ad source yet: logged).
    void ShowOfferwall();
    void OpenMediationOfferwall();

    // ---- the contract the screens use (the ad sources come with the ads work) ----
    // A full-screen ad from the own ad server; `isShowing(needThirdPartyAd)` is called once:
    // true when the server has no ad to show (the caller shows a mediation ad instead), false as
    // soon as an own ad is shown. A network failure calls back not at all.
    void ApiCall_FullScreen(std::function<void(bool needThirdPartyAd)> isShowing);
    void ApiCall_Banner(std::function<void(bool needThirdPartyAd)> isShowing);
    // Whether the mediation SDK has a rewarded video ready.
    bool IsRewardedVideoAvailable() const;
    // Shows a mediation rewarded video; `action` runs when it pays out (one pending at a time).
    // With `shouldAddID` the video is tagged "R_" + the user id for the server's reward.
    void ShowRewardedVideo(std::function<void()> action, bool shouldAddID);
    // Install-attribution event (not wired to the SDK yet: logged).
    void SendAttributionEvent(std::string_view name, std::string_view value = {});

    // The cadence rule: counter + 1; with a setting n other than 0 and the counter a multiple of n
    // (negative n like its absolute value), an interstitial is shown and the counter restarts.
    // Without settings (nullopt) nothing is shown. True when an interstitial was asked for.
    bool CountOpportunity(int& counter, std::optional<int> setting);

    // What was last asked of the banner (nullopt before the first request) and how many
    // interstitials were asked for.
    std::optional<bool> bannerRequested;
    int interstitialRequests = 0;

  protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace platform
