#include "content/flows/Flow.h"
#include "content/flows/Flows.h"
#include "game/run/GameManager.h"
#include "platform/core/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"

#include <string>

namespace content::flows {

namespace {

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
    flow.Tap("Body/StartButton");
    for (const char* page : kTimedPages) {
        flow.AtWindow(page);
        flow.Tap("Body/NextButton");
    }
    flow.AtWindow("DetailsQuorvixWindow");
    const std::string shown = flow.Text("Body/UsernameField/Field");
    if (shown != platform::QuorvixPrefs::Username())
        flow.Fail("read the player name", "shows \"" + shown + "\", the account is \"" +
                                              platform::QuorvixPrefs::Username() + "\"");
    if (!name.empty()) flow.Type("Body/UsernameField/Field", name);
    flow.Tap("Body/PlayButton");
}

}  // namespace

FirstStartResult FirstStart(Flow& flow) {
    WalkTutorial(flow, flow.Arg("name", ""));
    flow.WaitUntil("the match run has started",
                   [] { return ::game::GameManager::CurrentState() == ::game::GameState::Playing; });
    auto* facade = platform::Quorvix::Instance();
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
}

}  // namespace content::flows
