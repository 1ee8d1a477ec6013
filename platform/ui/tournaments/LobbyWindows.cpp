#include "platform/ui/tournaments/TournamentWindows.h"

namespace platform {

void RegisterLobbyWindows(WindowBuilders& builders) {
    (void)builders;
}

}  // namespace platform
