// `vanto --headless --flow match` as the README gives it, on a fresh data folder: a new player,
// the bot's run, the saved score and the player's row in the standings. The embedded server
// enforces fair play: the score is saved only because the run's replay gives it.
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(TournamentFlowProgram, MatchFlowSavesTheScoreAndShowsThePlayersRow) {
    const fs::path dir = programtest::TempDir("program-match-flow");
    const programtest::Result run = programtest::RunWithOwnData(dir, "--headless --flow match --flow-arg seed=7 --fair-play enforce");
    const std::string& out = run.out;
    ASSERT_EQ(run.exitCode, 0) << out << run.err;

    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(score saved: (\d+)\n)"))) << out;
    const std::string score = m[1];
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(tournament: \d+ \S)"))) << out;
    // The player's own row: rank, the guest's name marked as theirs, the saved score, the prize.
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(standings: 1 \| Guest\d+ \(you\) \| )" + score + R"( \| )")))
        << out;
    // The first start's tutorial, then straight from the run to the leaderboard.
    EXPECT_EQ(out.rfind("window: StartWindow\n", 0), 0u) << out;
    EXPECT_NE(out.find("window: DetailsQuorvixWindow\nwindow: LeaderboardWindow\nscore saved: "), std::string::npos)
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("flow match: ok score=" + score + R"( tournament=\d+\n$)"))) << out;
    // The session of the new player is in the data folder.
    EXPECT_TRUE(fs::exists(dir / "data" / "settings.db"));
}

}  // namespace
