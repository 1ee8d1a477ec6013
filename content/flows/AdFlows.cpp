// Flows of the ads and free tokens, through the real windows: a rewarded video for free tokens
// from the lobby, and the banner and the interstitial cadence over three matches.
#include "content/flows/Flow.h"
#include "content/flows/Flows.h"
#include "content/flows/LobbySteps.h"
#include "content/flows/TournamentSteps.h"

#include "engine/core/GameObject.h"
#include "platform/ads/AdsManager.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/tournaments/LeaderboardScreens.h"
#include "platform/ui/tournaments/TournamentLobby.h"
#include "sdk/ads/AdMediation.h"

#include <algorithm>
#include <optional>
#include <string>

namespace content::flows {
namespace {

using platform::QuorvixPrefs;

constexpr const char* kPanelBalance = "Body/Viewport/Content/Balance/Tokens";
constexpr const char* kPanelReward = "Body/Viewport/Content/Video/Reward";
constexpr const char* kPanelWatch = "Body/Viewport/Content/Video/WatchVideo";

platform::AdsManager& Ads(Flow& flow) {
    auto* ads = platform::AdsManager::Instance();
    if (!ads) flow.Fail("find the ads manager", "the platform is not running");
    return *ads;
}

// A picture of something that is not a platform window (an ad), when the flow takes pictures.
void Snapshot(Flow& flow, const std::string& name) {
    if (!flow.onWindow) return;
    flow.Frames(3);
    flow.onWindow(name);
}

// The balance as the server reports it.
float ServerBalance(Flow& flow) {
    auto* ws = platform::QuorvixWebService::Instance();
    if (!ws) flow.Fail("read the balance", "the platform is not running");
    std::optional<float> credits;
    std::string error;
    ws->GetCredits(
        std::to_string(QuorvixPrefs::UserId()),
        [&](const platform::CheckCreditsResponse& r) {
            if (r.IsSuccess() && r.data)
                credits = r.data->credits;
            else
                error = r.message.empty() ? "refused" : r.message;
        },
        [&](const std::string& e) { error = e; });
    flow.WaitUntil("read the balance", [&] { return credits.has_value() || !error.empty(); });
    if (!credits) flow.Fail("read the balance", error);
    return *credits;
}

std::string Tokens(float v) {
    return platform::QuorvixUtils::FormatGeneral(v);
}

// The lobby of the stored session, or of a new guest made by the first-run tutorial.
platform::TournamentLobbyUI& Lobby(Flow& flow) {
    if (QuorvixPrefs::AccessToken().empty())
        OpenLobbyAsNewGuest(flow);
    else
        Start(flow);
    WaitForLobbyCards(flow);
    auto* lobby = engine::FindObjectOfType<platform::TournamentLobbyUI>();
    if (!lobby) flow.Fail("open the lobby", "no lobby");
    return *lobby;
}

// free-tokens: the lobby's offerwall button opens the free-tokens panel (a rewarded video is
// ready); WATCH VIDEO, the video watched to its end, the balance reloaded from the server.
void FreeTokens(Flow& flow) {
    auto& lobby = Lobby(flow);
    const float before = ServerBalance(flow);
    auto& ads = Ads(flow);
    auto& med = sdk::AdMediation::Current();
    flow.WaitUntil("a rewarded video ready", [&] { return ads.IsRewardedVideoAvailable(); });
    if (!lobby.offerWallBtn.get()) flow.Fail("open the free tokens", "the lobby has no offerwall button");
    flow.Tap(PathIn(lobby.gameObject(), lobby.offerWallBtn->gameObject()));
    flow.AtWindow("FreeTokensPanel");
    flow.WaitUntil("the panel shows what a video brings", [&] { return !flow.Text(kPanelReward).empty(); });
    const std::string panelBefore = flow.Text(kPanelBalance);
    flow.Tap(kPanelWatch);
    flow.WaitUntil("the video on the screen", [&] { return med.showing() == sdk::AdMediation::Showing::RewardedVideo; });
    flow.Seconds(4);
    Snapshot(flow, "RewardedVideoAd");
    flow.WaitUntil("the video played to its end", [&] {
        return flow.Text("/AdMediationSandbox/RewardedVideo/Card/Countdown").rfind("Reward earned", 0) == 0;
    });
    flow.WaitUntil("the reward posted to the server", [&] { return med.postbacksInFlight() == 0; });
    flow.Tap("/AdMediationSandbox/RewardedVideo/Close");
    flow.WaitIdle();
    const float after = ServerBalance(flow);
    flow.WaitUntil("the panel shows the server's balance", [&] { return flow.Text(kPanelBalance) == Tokens(after); });
    flow.Result("reward", flow.Text(kPanelReward));
    flow.Result("before", Tokens(before));
    flow.Result("after", Tokens(after));
    flow.Result("panel", panelBefore + "->" + flow.Text(kPanelBalance));
}

// ads: three matches of the first open free tournament, entered from its card and played again
// from the standings; the banner over each run, the interstitial cadence between them.
void AdsOverMatches(Flow& flow) {
    Lobby(flow);
    auto& ads = Ads(flow);
    auto& med = sdk::AdMediation::Current();
    auto* facade = platform::Quorvix::Instance();
    auto* ui = platform::QuorvixUI::Instance();
    if (!facade || !ui) flow.Fail("find the platform", "the platform is not running");
    const int tournament = PickTournament(flow, "");
    // What the cadence did since `requests` interstitials had been asked for: "-" (nothing),
    // "interstitial" (shown, then closed by the flow) or "not-shown" (asked for, none shown: none
    // loaded yet, or one was shown since the last run).
    auto interstitial = [&](int requests) -> std::string {
        if (ads.interstitialRequests == requests) return "-";
        if (med.showing() != sdk::AdMediation::Showing::Interstitial) return "not-shown";
        Snapshot(flow, "InterstitialAd");
        flow.Tap("/AdMediationSandbox/Interstitial/Close", 20);
        return "interstitial";
    };
    for (int match = 1; match <= 3; ++match) {
        int requests = ads.interstitialRequests;
        if (match == 1) {
            JoinMatch(flow, tournament);
        } else {
            auto& board = AtLeaderboard(flow);
            flow.Tap(PathIn(board.gameObject(), board.continueBtn->gameObject()));
            const std::string atContinue = interstitial(requests);
            requests = ads.interstitialRequests;
            flow.Tap(PathIn(board.gameObject(), board.playAgainBtn->gameObject()));
            flow.WaitUntil("the match starts", [&] { return !ui->isUIenabled(); });
            flow.Result("continue" + std::to_string(match - 1), atContinue);
        }
        flow.Frames(2);
        const std::string atJoin = interstitial(requests);
        flow.WaitUntil("the banner over the run", [&] { return med.IsBannerShown() || ads.IsOwnBannerShown(); });
        const std::string banner = ads.IsOwnBannerShown() ? "own" : "mediation";
        if (match == 1) {
            flow.Seconds(2);
            Snapshot(flow, "BannerOverRun");
        }
        requests = ads.interstitialRequests;
        flow.WaitUntil("the match ends", [&] { return ui->isUIenabled(); }, 600);
        flow.Frames(2);
        const std::string atEnd = interstitial(requests);
        flow.WaitUntil("the banner hidden with the platform open",
                       [&] { return !med.IsBannerShown() && !ads.IsOwnBannerShown(); });
        flow.Result("match" + std::to_string(match), "join:" + atJoin + ",banner:" + banner + ",end:" + atEnd);
    }
    const auto settings = facade->m_GameAdSettings;
    flow.Result("f2pGamesPlayed", settings ? std::to_string(settings->f2pGamesPlayed) : "none");
    flow.Result("interstitials", std::to_string(std::count(ads.shownLog.begin(), ads.shownLog.end(), "interstitial")));
}

}  // namespace

void RegisterAdFlows() {
    RegisterFlow("free-tokens", "", &FreeTokens);
    RegisterFlow("ads", "", &AdsOverMatches);
}

}  // namespace content::flows
