// Scripted flows through the `vanto` program as a user runs them from the README: the window
// lines, the final line with the flow's results, and the exit code.
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using VantoRun = programtest::Result;

fs::path TempDir(const std::string& name) {
    return programtest::TempDir("flow-" + name);
}

VantoRun Vanto(const fs::path& dir, const std::string& args) {
    return programtest::RunWithOwnData(dir, args);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

// A fresh data folder: the tutorial page by page, the guest, the free tournament, the run. The
// guest stays stored, so the next start opens the lobby and the tutorial is not reached again.
TEST(FlowProgram, FirstStartWalksTheTutorialIntoAFreeTournament) {
    const fs::path dir = TempDir("first-start");
    const VantoRun run = Vanto(dir, "--headless --flow first-start");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<std::string> expected = {
        "window: StartWindow",          "window: HowQuorvixWindow",    "window: PrizesQuorvixWindow",
        "window: BoosterQuorvixWindow", "window: LeaderboardQuorvixWindow", "window: TokensQuorvixWindow",
        "window: DetailsQuorvixWindow"};
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), expected.size() + 1) << run.out;
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines.back(), m, std::regex(R"(flow first-start: ok user=(\d+) tournament=(\d+))")))
        << lines.back();
    EXPECT_NE(m[1].str(), "0");
    EXPECT_NE(m[2].str(), "0");
    EXPECT_NE(run.err.find("Guest account " + m[1].str() + " registered"), std::string::npos) << run.err;

    const VantoRun again = Vanto(dir, "--headless --flow first-start");
    EXPECT_EQ(again.exitCode, 1) << again.out;
    EXPECT_NE(again.out.find("flow first-start: failed at window (none), step reach window StartWindow"),
              std::string::npos)
        << again.out;
}
