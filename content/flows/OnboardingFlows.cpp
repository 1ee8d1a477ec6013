/*
 * Drives a new player's first start through the tutorial windows, either on into a match run or
 * out to the tournament lobby. FirstStart walks the pages, checks the shown player name and waits
 * until the game state is Playing, while CreateGuest closes the start page and taps across to the
 * lobby. Both begin with Start and wait for a stored access token before they tap a button,
 * because later steps read the account from QuorvixPrefs. The two registered flows build on them:
 * one reports the ids from FirstStart, the other goes on from CreateGuest to the sign-up window.
 */
#include "content/flows/Flow.h"
#include "content/flows/Flows.h"
#include "game/run/GameManager.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/ui/shell/QuorvixUI.h"

#include <string>

namespace content::flows {

namespace {

// The order matters: WalkTutorial waits for these windows one after another, so it must match the
// order in which the tutorial shows them.
constexpr const char* kTimedPages[] = {"HowQuorvixWindow", "PrizesQuorvixWindow", "BoosterQuorvixWindow",
                                       "LeaderboardQuorvixWindow", "TokensQuorvixWindow"};

// The start page registers the guest as soon as it shows.
void WaitForGuest(Flow& flow) {
    flow.WaitUntil("guest account created", [] { return !platform::QuorvixPrefs::AccessToken().empty(); }, 10);
}

// The tutorial from the start page to the details page, tapping each page's button.
void WalkTutorial(Flow& flow, const std::string& name) {
    Start(flow);
    flow.AtWindow("StartWindow");
    WaitForGuest(flow);
    flow.Tap("Actions/StartButton");
    for (const char* page : kTimedPages) {
        flow.AtWindow(page);
        flow.Tap("Actions/NextButton");
    }
    flow.AtWindow("DetailsQuorvixWindow");
    const std::string shown = flow.Text("Body/UsernameField/Field");
    // Compared before anything is typed, while the field still holds the name that the tutorial
    // filled in.
    if (shown != platform::QuorvixPrefs::Username())
        flow.Fail("read the player name", "shows \"" + shown + "\", the account is \"" +
                                              platform::QuorvixPrefs::Username() + "\"");
    // An empty name, which is FirstStart's default, leaves the field as it is.
    if (!name.empty()) flow.Type("Body/UsernameField/Field", name);
    flow.Tap("Actions/PlayButton");
}

}  // namespace

FirstStartResult FirstStart(Flow& flow) {
    WalkTutorial(flow, flow.Arg("name", ""));
    flow.WaitUntil("the match run has started",
                   [] { return ::game::GameManager::CurrentState() == ::game::GameState::Playing; });
    auto* facade = platform::Quorvix::Instance();
    // The Playing state alone does not show that a tournament was joined, so the match token is
    // checked as well.
    if (!facade || facade->currentTournamentToken.empty())
        flow.Fail("join the free tournament", "the run started without a match token");
    return {std::to_string(platform::QuorvixPrefs::UserId()), std::to_string(facade->CurrentTournamentId)};
}

void CreateGuest(Flow& flow) {
    Start(flow);
    flow.AtWindow("StartWindow");
    WaitForGuest(flow);
    flow.Tap("TitleBar/Close");
    flow.Tap("/MainCanvas/MenuButtons/Tournaments");
    flow.AtWindow("TournamentLobbyWindow");
}

void RegisterOnboardingFlows() {
    RegisterFlow("first-start", "[name=PLAYER_NAME]", [](Flow& flow) {
        const FirstStartResult r = FirstStart(flow);
        flow.Result("user", r.userId);
        flow.Result("tournament", r.tournamentId);
    });
    // The invitation a guest gets in place of the leaderboards and the password change: over the
    // lobby, and its SIGN UP opening the landing window in sign-up mode.
    RegisterFlow("register-now", "", [](Flow& flow) {
        CreateGuest(flow);
        platform::QuorvixUI::Instance()->ShowLeaderboard(platform::GameType::FREE, platform::RankingType::LEADERBOARD);
        flow.AtWindow("RegisterNowQuorvixWindow");
        flow.Tap("Actions/SignUpButton");
        flow.AtWindow("LandingWindow");
        auto* landing = platform::QuorvixUI::Instance()->landingScreenUI.get();
        if (!landing || landing->landing.IsLogin) flow.Fail("sign up", "the landing window is not in sign-up mode");
        flow.Result("user", std::to_string(platform::QuorvixPrefs::UserId()));
    });
}

}  // namespace content::flows
