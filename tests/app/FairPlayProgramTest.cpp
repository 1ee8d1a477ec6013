// Fair play with the two programs as they ship: `vanto --record` writes a bot run's replay for a
// tournament, `quorvix-server --verify` checks it, and a quorvix-server with fairPlay enforce takes
// the honest save and refuses the same replay with a score changed on the way.
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Runs the server as a child process and the game and the verify tool as separate commands, then
// talks to the server over HTTP. Launch fills Server with the child's pid and port, and its
// destructor stops the child however the test ends. The order in the test matters: the match is
// entered first because its seed and secret go into the recording, and the saves to be refused
// come before the one that is accepted.
struct Server {
    pid_t pid = -1;
    int port = 0;
    ~Server() {
        // kill() with -1 would signal every process the user may signal, so a server that never
        // started is skipped. waitpid() then reaps the child and leaves no zombie.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Returns once the server has printed its listening line, so requests can follow at once. The
// configured tournament started ten seconds ago and is therefore open.
void Launch(Server& s, const fs::path& dir) {
    const std::string db = (dir / "quorvix.db").string(), config = (dir / "config.json").string();
    // The bot's three minutes are played in moments: the replay's clock may claim them.
    std::ofstream(config) << json{{"fairPlay", "enforce"},
                                  {"fairPlayClockAllowanceSeconds", 3600},
                                  {"tournaments",
                                   {{{"key", "chase"},
                                     {"name", "Chase"},
                                     {"start", std::time(nullptr) - 10},
                                     {"durationSeconds", 3600}}}}}
                                 .dump();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // Stored in the caller's Server right away, so the child is stopped even when a later
    // assertion leaves this function.
    s.pid = fork();
    if (s.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(QUORVIX_SERVER_BINARY, QUORVIX_SERVER_BINARY, "--port", "0", "--db", db.c_str(), "--config",
              config.c_str(), "--quiet", static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit ends the copy of the test process without running its
        // exit handlers or flushing its buffers a second time.
        _exit(127);
    }
    // With the parent's write end still open, the read loop would never see the end of the pipe if
    // the server died before printing its line.
    close(out[1]);
    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    close(out[0]);
    ASSERT_EQ(line.rfind("listening ", 0), 0u) << line;
    // Port 0 lets the system choose a free port, so the real one is read from behind the last
    // colon: a line ending in ":40123" gives 40123.
    s.port = std::stoi(line.substr(line.rfind(':') + 1));
}

// A null body sends a GET, anything else a POST. No reply gives an object with "error", and a
// reply that is not JSON gives a discarded value instead of an exception.
json Call(httplib::Client& cli, const std::string& path, const std::string& access, const json& body = nullptr) {
    httplib::Headers h;
    if (!access.empty()) h.emplace("Authorization", "Bearer " + access);
    auto r = body.is_null() ? cli.Get(path.c_str(), h) : cli.Post(path.c_str(), h, body.dump(), "application/json");
    if (!r) return json{{"error", "no reply"}};
    return json::parse(r->body, nullptr, false);
}

std::string Base64(const std::string& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to an unsigned byte keeps bytes from 0x80 up from being sign-extended over the
        // other bits. A lone "M" (0x4D) gives 0x4D0000, whose top two groups of six bits are 19
        // and 16: "TQ==".
        uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<uint8_t>(bytes[i + 2]);
        out += k[v >> 18 & 63];
        out += k[v >> 12 & 63];
        out += i + 1 < bytes.size() ? k[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? k[v & 63] : '=';
    }
    return out;
}

// Gives the tool's exit code, or -1 if it did not exit normally. Each call overwrites verify.txt,
// with both output streams in it.
int RunVerify(const std::string& args, const fs::path& dir, std::string& out) {
    const std::string cmd = std::string(QUORVIX_SERVER_BINARY) + " " + args + " >" + (dir / "verify.txt").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    out = programtest::Slurp(dir / "verify.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FairPlayProgram, ARecordedRunVerifiesAndItsScoreChangedOnTheWayIsRefused) {
    const fs::path dir = programtest::TempDir("program-fair-play");
    Server server;
    ASSERT_NO_FATAL_FAILURE(Launch(server, dir));
    httplib::Client cli("127.0.0.1", server.port);
    const json guest = Call(cli, "/register_newuser?appGameUid=vanto", "", json{{"device_token", "d"}});
    const std::string access = guest["data"]["token"];
    const json list = Call(cli, "/view_all_tournaments?appGameUid=vanto", access);
    // The configuration holds a single tournament, so the first of the list is the one to play.
    const std::int64_t tournament = list["data"][0]["id"];
    const json entry = Call(cli, "/enter_tournament?tournamentId=" + std::to_string(tournament), access);
    const std::string token = entry["data"]["token"];
    // The run's seed is the occurrence's secret one, not its id; the match has a secret of its own.
    const int seed = entry["data"]["seed"];
    const std::string secret = entry["data"]["secret"];
    EXPECT_NE(seed, tournament);
    EXPECT_EQ(secret.size(), 32u);

    // The bot's run of this tournament's seed, recorded for this match.
    const fs::path file = dir / "run.replay";
    const auto rec = programtest::RunWithOwnData(dir, "--headless --autoplay --seed " + std::to_string(seed) +
                                                          " --record " + file.string() + " --secret " + secret);
    ASSERT_EQ(rec.exitCode, 0) << rec.out << rec.err;
    std::smatch m;
    // The score is taken from the game's printed line, and all later checks compare with this
    // number.
    ASSERT_TRUE(std::regex_search(rec.out, m, std::regex(R"(run 1: score (\d+) )"))) << rec.out;
    const std::int64_t score = std::stoll(m[1]);

    // The tool: the replay gives its score for its seed, and is refused for another.
    std::string out;
    EXPECT_EQ(RunVerify("--verify " + file.string() + " --seed " + std::to_string(seed) + " --secret " + secret, dir,
                        out),
              0)
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("verified: score " + std::to_string(score) +
                                                  R"( frames \d+ cpu [0-9.]+ ms)")))
        << out;
    // One seed further, the same file must fail with exit code 1, and the message shows that the
    // seed was the reason.
    EXPECT_EQ(RunVerify("--verify " + file.string() + " --seed " + std::to_string(seed + 1), dir, out), 1);
    EXPECT_NE(out.find("refused: the replay is of the seed"), std::string::npos) << out;
    EXPECT_EQ(RunVerify("--verify " + file.string() + " --seed " + std::to_string(seed) + " --secret 00", dir, out), 1);
    EXPECT_NE(out.find("refused: the replay belongs to another match"), std::string::npos) << out;

    const std::string replay = Base64(programtest::Slurp(file));
    // The replay is sent untouched and only the claimed score is one higher, so the message can
    // name both numbers.
    const json changed = Call(cli, "/save_game_scores", access,
                              json{{"token", token}, {"score", std::to_string(score + 1)}, {"replay", replay}});
    EXPECT_EQ(changed["success"], "false") << changed;
    EXPECT_EQ(changed["message"], "This score was not accepted: the replay is of a run that scored " +
                                      std::to_string(score) + "; the save claims " + std::to_string(score + 1) + ".");
    // With fairPlay at enforce, even the right score is refused when no replay comes with it.
    const json missing = Call(cli, "/save_game_scores", access, json{{"token", token}, {"score", std::to_string(score)}});
    EXPECT_EQ(missing["success"], "false") << missing;

    // The same token is used a third time: the two refused saves have not used up the match.
    const json saved = Call(cli, "/save_game_scores", access,
                            json{{"token", token}, {"score", std::to_string(score)}, {"replay", replay}});
    EXPECT_EQ(saved["success"], "true") << saved;
    const json board = Call(cli, "/leaderboard?tournamentid=" + std::to_string(tournament), access);
    EXPECT_EQ(board["data"]["me"]["score"], score) << board;
}

}  // namespace
