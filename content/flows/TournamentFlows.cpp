#include "content/flows/Flow.h"
#include "content/flows/Flows.h"

namespace content::flows {

void RegisterTournamentFlows() {}

}  // namespace content::flows
