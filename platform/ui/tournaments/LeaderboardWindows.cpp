#include "platform/ui/tournaments/TournamentWindows.h"

namespace platform {

void RegisterLeaderboardWindows(WindowBuilders& builders) {
    (void)builders;
}

}  // namespace platform
