#pragma once
// The steps of one platform match, shared by the tournament flows and the screen tests: the
// player at the lobby, a tournament entered, the run played by the autoplay bot until the car is
// wrecked, the saved score's leaderboard, its controls and the player's own standings row.
#include "content/flows/Flow.h"
#include "engine/core/Random.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class LeaderboardWindowUI;
class TournamentRankingAndHistoryWindowUI;
}  // namespace platform

namespace content::flows {

// The menu, PLAY, and the lobby; without a session a new guest player is made first.
void EnterLobby(Flow& flow);

// From the open lobby: waits for its cards and picks `wanted` (an id or a name; "" for the first
// free one that is open now) from the tournaments it listed. Returns its id.
int PickTournament(Flow& flow, std::string_view wanted);

// Enters the tournament through its card in the lobby; returns once the join succeeded.
void JoinMatch(Flow& flow, int tournamentId);

// Waits until a new run is playing (after an entry or a replay), lets the bot drive it for
// `driveSeconds` of game time, then lets go until the car is wrecked. Returns the run's score.
int PlayRun(Flow& flow, std::uint32_t botSeed, float driveSeconds);

// Waits for the post-match leaderboard and its standings; returns the window.
platform::LeaderboardWindowUI& AtLeaderboard(Flow& flow);

// The window's control as a path for Flow::Tap (below the window).
std::string PathIn(const engine::GameObject& window, const engine::GameObject& control);

// The rows shown under a list: "rank | name | score | prize" per standings row, or
// "position | tournament | date | score" per history row.
std::vector<std::string> StandingsRows(const engine::GameObject& list);
std::vector<std::string> HistoryRows(const engine::GameObject& list);
// The row of the player (the one marked " (you)"), or "".
std::string OwnRow(const engine::GameObject& list);

// The engine's random state as each tournament start left it. Made after the bridge subscribed
// (the menu has loaded), it runs after the bridge's seeding.
class SeedRecorder {
  public:
    SeedRecorder();
    ~SeedRecorder();
    SeedRecorder(const SeedRecorder&) = delete;
    SeedRecorder& operator=(const SeedRecorder&) = delete;
    const std::vector<engine::Random::State>& states() const { return states_; }

  private:
    std::vector<engine::Random::State> states_;
    std::uint64_t handler_ = 0;
};

}  // namespace content::flows
