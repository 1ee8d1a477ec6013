#pragma once
// The flow files, each registering its flows with RegisterFlow.
#include <string>

namespace content::flows {

class Flow;

void RegisterOnboardingFlows();   // first-start
void RegisterLoginFlows();        // register-email, register-phone, login-email, facebook
void RegisterProfileFlows();      // profile
void RegisterTournamentFlows();   // the match loop
void RegisterStoreFlows();        // purchases and free tokens
void RegisterLobbyFlows();        // lobby-tour, lobby-join (LobbySteps.cpp)
void RegisterAdFlows();           // free-tokens, ads

// ---- steps other flows build on (OnboardingFlows.cpp) ----
struct FirstStartResult {
    std::string userId, tournamentId;
};
// On a fresh data folder: the menu's PLAY, the tutorial walked page by page, the guest account
// created, the free open tournament joined from the last page, and the match run playing.
FirstStartResult FirstStart(Flow& flow);
// On a fresh data folder: the menu's PLAY, the guest account created on the tutorial's start page,
// the tutorial closed and the platform opened again: the lobby is open (the last window reached).
void CreateGuest(Flow& flow);

}  // namespace content::flows
