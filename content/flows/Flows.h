#pragma once
// The flow files, each registering its flows with RegisterFlow.
namespace content::flows {

void RegisterOnboardingFlows();   // first-start
void RegisterLoginFlows();        // register-email, register-phone, login-email, facebook
void RegisterProfileFlows();      // profile
void RegisterTournamentFlows();   // the match loop
void RegisterStoreFlows();        // purchases and free tokens
void RegisterLobbyFlows();        // lobby-tour, lobby-join (LobbySteps.cpp)

}  // namespace content::flows
