// `vanto --headless --flow match` as the README gives it, on a fresh data folder: a new player,
// the bot's run, the saved score and the player's row in the standings.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TournamentFlowProgram, MatchFlowSavesTheScoreAndShowsThePlayersRow) {
    const char* base = std::getenv("VANTO_TEST_TMP");
    const fs::path dir = fs::path(base ? base : "/tmp") / "vanto-program-match-flow";
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    const std::string cmd = "VANTO_DATA_DIR=" + (dir / "data").string() + " " VANTO_BINARY
                            " --headless --flow match --flow-arg seed=7 >" + (dir / "out.txt").string() + " 2>" +
                            (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    const std::string out = Slurp(dir / "out.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << Slurp(dir / "err.txt");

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
