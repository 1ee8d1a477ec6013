// The lobby: its loading sequence, the cards in each state, the paged row's focus.
#include "tests/platform/ui/tournaments/LobbyFixture.h"

#include "engine/ui/UiTestDriver.h"

namespace platformtest {
namespace {

using namespace platform;

class LobbyTest : public LobbyFixture {};

TEST_F(LobbyTest, FocusFollowsTheArrows) {
    OpenLobby();
    EXPECT_EQ(Pager().targetPanel(), 0);
    EXPECT_EQ(Facade().CurrentTournamentId, IdOf("Hourly Free Run"));
    content::flows::FocusCard(flow(), "Daily Chase");
    EXPECT_EQ(Facade().CurrentTournamentId, IdOf("Daily Chase"));
}

}  // namespace
}  // namespace platformtest
