#pragma once
// Command line of the `vanto` program.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

enum class RunMode { Window, Headless, Screenshot, CheckServer, Flow };

struct AppOptions {
    RunMode mode = RunMode::Window;
    std::string scene;  // empty: the content's default scene
    int frames = -1;    // -1: until quit (window), 600 (headless), 90 (screenshot)
    std::optional<int> seed;
    std::string screenshotPath;
    int width = 540, height = 960;
    bool help = false;
    // The bot drives: headless runs play `runs` offline runs and print one line each;
    // screenshots show a run in progress.
    bool autoplay = false;
    // --show: a screen of the game scene to reach before the screenshot (content::game::StagedScreens).
    std::string show;
    int runs = 1;
    std::vector<std::string> tuning;  // "name=value" overrides of the game's tuning
    std::string checkServerUrl;       // a game-API base URL, or "embedded"
    std::string configPath;           // --config: the client configuration (see ClientConfig.h)
    // Taps the menu's play button a few frames in (headless runs and screenshots of the platform
    // opening over the game).
    bool pressPlay = false;
    // --flow NAME: a scripted flow through the platform's windows (content/flows/Flow.h), with its
    // --flow-arg key=value arguments; --shots DIR renders it offscreen and writes DIR/<window>.png
    // for every window it passes.
    std::string flow;
    std::vector<std::pair<std::string, std::string>> flowArgs;
    std::string shotsDir;
    // The embedded server keeps its development outbox (one-time codes and mails at /dev/outbox)
    // and accepts the development signing keys.
    bool devServer = false;
    // --verbose: every log line, the per-event debug lines too (a bot run otherwise prints its
    // result lines and warnings only).
    bool verbose = false;
    // --record FILE: the first bot run is played as a match and its replay written to FILE.
    std::string recordPath;
    // --secret S: the match's secret (the server's entry reply) written into that replay.
    std::string matchSecret;
    // --keys MOVES: the grid game played headless with these moves (U, D, L, R), a line per board.
    std::string keys;
    // --fair-play MODE: the embedded server's fair play (off, record, enforce).
    std::string fairPlay;
};

// Parses argv; returns false with `error` set for an unknown option or a bad value.
bool ParseOptions(int argc, const char* const* argv, AppOptions& out, std::string& error);

// The command line of the browser build, from its page's address query ("?flow=first-start&seed=7"):
// `program`, then the option of each known key, percent-decoded (ParseOptions checks the values):
//   flow=NAME -> --headless --flow NAME    flow-arg=K=V -> --flow-arg K=V   seed=N -> --seed N
//   autoplay=1 -> --headless --autoplay    runs=N -> --runs N               scene=S -> --scene S
//   frames=N -> --frames N                 tune=K=V -> --tune K=V           verbose=1 -> --verbose
// Other keys are listed in `ignored`.
std::vector<std::string> ArgumentsFromQuery(std::string_view query, const std::string& program,
                                            std::vector<std::string>* ignored = nullptr);
const char* Usage();

}  // namespace app
