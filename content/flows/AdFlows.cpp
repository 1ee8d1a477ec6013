// Flows of the ads and free tokens: a rewarded video for free tokens, and the banner and the
// interstitial cadence over three matches.
#include "content/flows/Flow.h"
#include "content/flows/Flows.h"

#include "engine/core/GameObject.h"
#include "platform/ads/AdsManager.h"
#include "platform/core/JoinMatchAssistant.h"
#include "platform/core/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "sdk/ads/AdMediation.h"

#include <optional>
#include <string>

namespace content::flows {
namespace {

using platform::QuorvixPrefs;

constexpr const char* kPanelBalance = "Body/Viewport/Content/Balance/Tokens";
constexpr const char* kPanelReward = "Body/Viewport/Content/Video/Reward";
constexpr const char* kPanelWatch = "Body/Viewport/Content/Video/WatchVideo";

platform::QuorvixWebService& Service(Flow& flow) {
    auto* ws = platform::QuorvixWebService::Instance();
    if (!ws) flow.Fail("find the web service", "the platform is not running");
    return *ws;
}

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

// The platform's guest account: a new one when this installation has no session yet.
void EnsureGuest(Flow& flow) {
    if (!QuorvixPrefs::AccessToken().empty()) return;
    bool done = false;
    std::string error;
    Service(flow).RegisterNewUser(
        [&](const platform::RegisterFirstTimeResponse& r) {
            done = true;
            if (!r.IsSuccess() || !r.data) {
                error = r.message.empty() ? "refused" : r.message;
                return;
            }
            QuorvixPrefs::SetAccessToken(r.data->token);
            QuorvixPrefs::SetRefreshToken(r.data->refresh);
            QuorvixPrefs::SetUserId(r.data->userId);
            QuorvixPrefs::SetUsername(r.data->username);
        },
        [&](const std::string& e) {
            done = true;
            error = e;
        });
    flow.WaitUntil("register a guest", [&] { return done; });
    if (!error.empty()) flow.Fail("register a guest", error);
}

// The balance as the server reports it.
float ServerBalance(Flow& flow) {
    std::optional<float> credits;
    std::string error;
    Service(flow).GetCredits(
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

// free-tokens: the panel, a rewarded video watched to its end (or the own server's full-screen
// ad when it has one), the balance reloaded from the server.
void FreeTokens(Flow& flow) {
    Start(flow);
    EnsureGuest(flow);
    const float before = ServerBalance(flow);
    QuorvixPrefs::SetCurrentTokenBalance(before);
    auto& ads = Ads(flow);
    auto& med = sdk::AdMediation::Current();
    // The platform opens the panel when a rewarded video is ready (the lobby's offerwall button).
    flow.WaitUntil("a rewarded video ready", [&] { return ads.IsRewardedVideoAvailable(); });
    ads.ShowOfferwall();
    flow.AtWindow("FreeTokensPanel");
    flow.WaitUntil("the panel shows what a video brings", [&] { return !flow.Text(kPanelReward).empty(); });
    const std::string panelBefore = flow.Text(kPanelBalance);
    flow.Tap(kPanelWatch);
    flow.WaitUntil("an ad on the screen", [&] {
        return med.showing() == sdk::AdMediation::Showing::RewardedVideo || ads.IsOwnFullScreenAdShown();
    });
    std::string shown;
    if (ads.IsOwnFullScreenAdShown()) {
        shown = "own-full-screen";
        flow.Seconds(1);
        Snapshot(flow, "OwnFullScreenAd");
        flow.Tap("/RefreshCanvas/FullScreenAd/Close", 15);  // shows after 10 seconds
    } else {
        shown = "rewarded-video";
        flow.Seconds(4);
        Snapshot(flow, "RewardedVideoAd");
        flow.WaitUntil("the video played to its end", [&] {
            return flow.Text("/AdMediationSandbox/RewardedVideo/Card/Countdown").rfind("Reward earned", 0) == 0;
        });
        flow.WaitUntil("the reward posted to the server", [&] { return med.postbacksInFlight() == 0; });
        flow.Tap("/AdMediationSandbox/RewardedVideo/Close");
    }
    flow.WaitIdle();
    const float after = ServerBalance(flow);
    flow.WaitUntil("the panel shows the server's balance", [&] { return flow.Text(kPanelBalance) == Tokens(after); });
    flow.Result("ad", shown);
    flow.Result("before", Tokens(before));
    flow.Result("after", Tokens(after));
    flow.Result("panel", panelBefore + "->" + flow.Text(kPanelBalance));
}

// ads: three free matches; the banner over each run, the interstitial cadence after each.
void AdsOverMatches(Flow& flow) {
    Start(flow);
    EnsureGuest(flow);
    auto& ads = Ads(flow);
    auto& med = sdk::AdMediation::Current();
    auto* facade = platform::Quorvix::Instance();
    auto* ui = platform::QuorvixUI::Instance();
    if (!facade || !ui) flow.Fail("find the platform", "the platform is not running");

    // The tournaments, as the lobby loads them; the first free one open now is played.
    bool listed = false;
    std::string error;
    Service(flow).GetLevels(
        facade->GameUID(), platform::GameType::FREE,
        [&](const platform::LevelsResponse& r) {
            listed = true;
            facade->m_AllTournaments = r.data;
        },
        [&](const std::string& e) {
            listed = true;
            error = e;
        });
    flow.WaitUntil("list the tournaments", [&] { return listed; });
    int tournament = 0;
    if (facade->m_AllTournaments)
        for (const auto& t : *facade->m_AllTournaments)
            if (t.entryFee == 0.0f && t.secondsToStart == 0 && t.secondsLeft > 0) {
                tournament = t.id;
                break;
            }
    if (!tournament) flow.Fail("find a free tournament", error.empty() ? "none listed" : error);

    auto& holder = engine::GameObject::Create("AdsFlowJoin");
    engine::DontDestroyOnLoad(holder);
    auto& join = holder.AddComponent<platform::JoinMatchAssistant>();
    // What the cadence did since `requests` interstitials had been asked for: "-" (nothing),
    // "interstitial" (shown, then closed by the flow) or "not-ready" (asked for, none loaded yet).
    auto interstitial = [&](int requests, const std::string& when) -> std::string {
        if (ads.interstitialRequests == requests) return "-";
        if (med.showing() != sdk::AdMediation::Showing::Interstitial) return "not-ready";
        Snapshot(flow, "InterstitialAd");
        flow.Tap("/AdMediationSandbox/Interstitial/Close", 20);
        (void)when;
        return "interstitial";
    };
    for (int match = 1; match <= 3; ++match) {
        int requests = ads.interstitialRequests;
        if (match == 1)
            join.JoinTournamentMatch(tournament);
        else
            join.ReplayTournamentMatch();
        flow.WaitUntil("the match starts", [&] { return !ui->isUIenabled(); });
        flow.Frames(2);
        const std::string atJoin = interstitial(requests, "join");
        flow.WaitUntil("the banner over the run", [&] { return med.IsBannerShown() || ads.IsOwnBannerShown(); });
        const std::string banner = ads.IsOwnBannerShown() ? "own" : "mediation";
        if (match == 1) {
            flow.Seconds(2);
            Snapshot(flow, "BannerOverRun");
        }
        requests = ads.interstitialRequests;
        flow.WaitUntil("the match ends", [&] { return ui->isUIenabled(); }, 600);
        flow.Frames(2);
        const std::string atEnd = interstitial(requests, "end");
        flow.WaitUntil("the banner hidden with the platform open",
                       [&] { return !med.IsBannerShown() && !ads.IsOwnBannerShown(); });
        flow.Result("match" + std::to_string(match), "join:" + atJoin + ",banner:" + banner + ",end:" + atEnd);
    }
    const auto settings = facade->m_GameAdSettings;
    flow.Result("f2pGamesPlayed", settings ? std::to_string(settings->f2pGamesPlayed) : "none");
    flow.Result("interstitials", std::to_string(ads.interstitialRequests));
}

}  // namespace

void RegisterAdFlows() {
    RegisterFlow("free-tokens", "", &FreeTokens);
    RegisterFlow("ads", "", &AdsOverMatches);
}

}  // namespace content::flows
