/*
 * Registers the flows of all seven groups; the static initialiser runs once, so every lookup can
 * call this without registering again.
 */
#include "content/flows/Flow.h"
#include "content/flows/Flows.h"

namespace content::flows {

void RegisterAllFlows() {
    static const bool once = [] {
        RegisterOnboardingFlows();
        RegisterLoginFlows();
        RegisterProfileFlows();
        RegisterTournamentFlows();
        RegisterStoreFlows();
        RegisterLobbyFlows();
        RegisterAdFlows();
        return true;
    }();
    (void)once;
}

}  // namespace content::flows
