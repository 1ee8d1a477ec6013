// The `vanto` program as a user runs it: the screenshot of the demo scene, headless runs, the
// platform in the running game (client configuration, embedded server), and the message it gives
// when there is no display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "tests/app/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

using programtest::Result;
using programtest::RunVanto;
using programtest::Slurp;

// Each test's folder is "vanto-program-<name>".
fs::path TempDir(const std::string& name) {
    return programtest::TempDir("program-" + name);
}

constexpr int kNoDisplay = 3;
constexpr int kBadConfig = 4;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

// Pixels within `tolerance` of the colour in every channel.
int CountNear(const engine::render::Texture& img, int r, int g, int b, int tolerance = 12) {
    int n = 0;
    const auto& px = img.pixels();
    for (int i = 0; i < img.width() * img.height(); ++i)
        n += std::abs(px[i * 4] - r) <= tolerance && std::abs(px[i * 4 + 1] - g) <= tolerance &&
             std::abs(px[i * 4 + 2] - b) <= tolerance;
    return n;
}

}  // namespace

// The demo screenshot holds a real picture: many colours, the blue-grey tiled ground over most of
// it, and the orange car.
TEST(VantoProgram, ScreenshotOfTheDemoSceneShowsGroundAndCar) {
    const fs::path dir = TempDir("shot");
    const fs::path png = dir / "demo.png";
    const Result r = RunVanto("SDL_VIDEODRIVER=offscreen",
                              "--screenshot " + png.string() + " --scene Demo --frames 90", dir);
    if (r.exitCode == kNoDisplay) GTEST_SKIP() << "no GL context can be created here: " << r.err;
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("wrote"), std::string::npos);

    std::string error;
    auto img = engine::render::LoadImage(png.string(), &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->width(), 540);
    EXPECT_EQ(img->height(), 960);

    std::set<int> colours;
    int ground = 0, car = 0, bright = 0;
    const auto& px = img->pixels();
    const int n = img->width() * img->height();
    for (int i = 0; i < n; ++i) {
        const int r8 = px[i * 4], g8 = px[i * 4 + 1], b8 = px[i * 4 + 2];
        colours.insert((r8 >> 3) << 10 | (g8 >> 3) << 5 | (b8 >> 3));
        if (b8 > r8 + 15 && b8 > g8 && b8 >= 70 && b8 <= 190 && r8 < 140) ++ground;
        if (r8 > 180 && g8 > 60 && g8 < 140 && b8 < 110) ++car;
        if (r8 > 230 && g8 > 230 && b8 > 200) ++bright;
    }
    EXPECT_GT(colours.size(), 200u) << "a flat or empty picture";
    EXPECT_GT(ground, n / 3) << "the tiled ground should cover much of the view";
    EXPECT_GT(car, 500) << "the car's orange body should be in view";
    // The tiles alternate: the ground has two distinct shades at least (sampled along a column).
    std::set<int> shades;
    for (int y = 600; y < 900; y += 7) {
        const uint8_t* p = &px[(size_t(y) * 540 + 20) * 4];
        shades.insert(p[2] / 12);
    }
    EXPECT_GE(shades.size(), 2u);
    (void)bright;
}

TEST(VantoProgram, HeadlessRunPrintsASummary) {
    const fs::path dir = TempDir("headless");
    const Result r = RunVanto("", "--headless --scene Demo --frames 120 --seed 7", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("vanto: scene Demo, 120 frames (2.00 s of game time), seed 7, null renderer"),
              std::string::npos)
        << r.out;
}

// The grid game played headless: a line per board, the same lines for the same seed and keys.
TEST(VantoProgram, GridGamePlaysHeadlessWithKeys) {
    const fs::path dir = TempDir("grid");
    const Result a = RunVanto("", "--headless --scene Grid --seed 7 --keys RRDDLUUR", dir);
    const Result b = RunVanto("", "--headless --scene Grid --seed 7 --keys RRDDLUUR", dir);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.out.rfind("grid: board 1 (6x9), path 3, moves ", 0), 0u) << a.out;
    EXPECT_NE(a.out.find(", result "), std::string::npos) << a.out;
}

// The bot plays offline runs on the virtual clock: one line per run, the same lines for the same
// seed, and a tuning override that changes the game.
TEST(VantoProgram, AutoplayLinesRepeatForASeed) {
    const fs::path dir = TempDir("autoplay");
    const std::string env = "VANTO_DATA_DIR=" + (dir / "data").string();
    const Result a = RunVanto(env, "--headless --autoplay --seed 5 --runs 2", dir);
    const Result b = RunVanto(env, "--headless --autoplay --seed 5 --runs 2", dir);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.out.rfind("run 1: score ", 0), 0u) << a.out;
    EXPECT_NE(a.out.find("\nrun 2: score "), std::string::npos) << a.out;
    const Result c = RunVanto(env, "--headless --autoplay --seed 5 --runs 2 --tune spawnDelayTime=0.5", dir);
    ASSERT_EQ(c.exitCode, 0) << c.err;
    EXPECT_NE(c.out, a.out);
}

// The protocol check against a fresh embedded game-API server passes every step.
TEST(VantoProgram, CheckServerPassesAgainstTheEmbeddedServer) {
    const fs::path dir = TempDir("check-server");
    const Result r = RunVanto("VANTO_DATA_DIR=" + (dir / "data").string(), "--check-server embedded", dir);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("FAIL"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("PASS"), std::string::npos) << r.out;
}

// Bad command lines and unknown scenes get one clear message and the usage exit code.
TEST(VantoProgram, BadArgumentsAreRefused) {
    const fs::path dir = TempDir("args");
    struct Case {
        const char* args;
        const char* message;
    };
    for (const Case c :
         {Case{"--frames many", "not a frame count"}, Case{"--warp", "unknown option: --warp"},
          Case{"--config", "needs a configuration file"},
          Case{"--press-play", "--press-play needs --headless or --screenshot"},
          Case{"--headless --autoplay --press-play", "choose one"},
          Case{"--headless --autoplay --config x.json", "--config is for runs with the platform"},
          Case{"--headless --scene Demo --config x.json", "the platform starts with the menu"},
          Case{"--headless --scene Nowhere", "unknown scene \"Nowhere\" (known: "},
          Case{"--screenshot", "needs a file name"}, Case{"--size 10x", "--size"},
          Case{"--headless --screenshot x.png", "cannot take a --screenshot"},
          Case{"--autoplay", "--autoplay needs --headless or --screenshot"},
          Case{"--headless --autoplay --tune warp=9", "unknown tuning value: warp"},
          Case{"--check-server", "needs a server URL"},
          Case{"--screenshot x.png --scene Menu --show share",
               "--show is for a --screenshot of the game scene"},
          Case{"--headless --scene Demo --keys RR", "--keys plays the grid game headless"},
          Case{"--headless --scene Grid --keys RXU", "'X' is not a key"}}) {
        const Result r = RunVanto("", c.args, dir);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_FALSE(r.signalled);
    }
}

// No display and no way to make one: a clear message naming the cause and what to try, no crash.
TEST(VantoProgram, NoDisplayGivesAClearMessage) {
    const fs::path dir = TempDir("nodisplay");
    // Window runs look up the client configuration in the data folder first: keep it scratch.
    setenv("VANTO_DATA_DIR", (dir / "data").c_str(), 1);
    for (const char* driver : {"x11", "wayland"}) {
        const Result r = RunVanto(std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=") + driver,
                                  "--frames 5", dir);
        EXPECT_FALSE(r.signalled) << driver;
        EXPECT_EQ(r.exitCode, kNoDisplay) << driver << ": " << r.err;
        EXPECT_NE(r.err.find("no display available"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("try:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    }
    // Nothing chosen and no display: SDL must not silently fall back to an invisible window.
    const Result none = RunVanto("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", "--frames 5", dir);
    EXPECT_EQ(none.exitCode, kNoDisplay) << none.err;
    EXPECT_NE(none.err.find("neither DISPLAY nor WAYLAND_DISPLAY"), std::string::npos) << none.err;
    // Offscreen rendering without a loadable EGL/GL driver names the driver as the cause.
    const Result nogl =
        RunVanto("env -u DISPLAY SDL_VIDEODRIVER=offscreen SDL_VIDEO_EGL_DRIVER=/nonexistent/libEGL.so",
                 "--screenshot " + (dir / "y.png").string(), dir);
    EXPECT_FALSE(nogl.signalled);
    EXPECT_EQ(nogl.exitCode, kNoDisplay) << nogl.err;
    EXPECT_NE(nogl.err.find("no usable OpenGL ES 3.0 driver"), std::string::npos) << nogl.err;
    EXPECT_FALSE(fs::exists(dir / "y.png"));
    // A screenshot with a broken driver choice fails the same way rather than crashing.
    const Result shot =
        RunVanto("env -u DISPLAY SDL_VIDEODRIVER=x11", "--screenshot " + (dir / "x.png").string(), dir);
    EXPECT_FALSE(shot.signalled);
    EXPECT_EQ(shot.exitCode, kNoDisplay) << shot.err;
    unsetenv("VANTO_DATA_DIR");
}

// With no configuration anywhere, a menu run starts the embedded game server, names its address,
// creates the platform with the menu, and stops the server at exit with its database closed.
// Pressing play opens the platform's onboarding start page over the game scene.
TEST(VantoProgram, MenuRunsThePlatformOnTheEmbeddedServer) {
    const fs::path dir = TempDir("platform");
    const std::string env = "env -u VANTO_CONFIG VANTO_DATA_DIR=" + (dir / "data").string();
    const Result idle = RunVanto(env, "--headless --frames 30", dir);
    ASSERT_EQ(idle.exitCode, 0) << idle.err;
    EXPECT_TRUE(Has(idle.err, "vanto: client configuration: built-in defaults")) << idle.err;
    EXPECT_TRUE(Has(idle.err, "Embedded game server at http://127.0.0.1:")) << idle.err;
    EXPECT_TRUE(Has(idle.err, "vanto: embedded game server stopped")) << idle.err;
    EXPECT_TRUE(Has(idle.out, "vanto: scene Menu at the end; platform UI off")) << idle.out;
    EXPECT_TRUE(fs::exists(dir / "data/embedded-server/quorvix.db"));
    EXPECT_FALSE(fs::exists(dir / "data/embedded-server/quorvix.db-wal")) << "the database was not closed";

    const Result play = RunVanto(env, "--headless --frames 30 --press-play", dir);
    ASSERT_EQ(play.exitCode, 0) << play.err;
    EXPECT_TRUE(Has(play.out, "vanto: scene Main at the end; platform UI on, windows open: StartWindow"))
        << play.out;

    // Bot runs play offline: no server, no platform.
    const Result bot = RunVanto(env, "--headless --autoplay --seed 3", dir);
    ASSERT_EQ(bot.exitCode, 0) << bot.err;
    EXPECT_FALSE(Has(bot.err, "Embedded game server")) << bot.err;
}

// The configuration is --config, else $VANTO_CONFIG, else the data folder's quorvix-client.json,
// else the defaults; a file named but missing, or one that is not a valid configuration, is a
// clear error with its own exit code.
TEST(VantoProgram, ClientConfigurationLookupAndBadFiles) {
    const fs::path dir = TempDir("config");
    const fs::path data = dir / "data";
    fs::create_directories(data);
    const auto server = [](int port) {
        return "{\"deployment\": \"Custom\", \"customDeployment\": \"http://127.0.0.1:" +
               std::to_string(port) + "\"}";
    };
    Write(data / "quorvix-client.json", server(9));
    Write(dir / "env.json", server(8));
    Write(dir / "cli.json", server(7));
    Write(dir / "broken.json", "{\"deployment\": ");
    Write(dir / "wrong-type.json", "{\"landscape\": \"yes\"}");
    const std::string base = "VANTO_DATA_DIR=" + data.string();
    struct Case {
        std::string env, args;
        int exitCode;
        std::string message;
    };
    const std::string run = "--headless --frames 5";
    for (const Case& c : std::vector<Case>{
             {"env -u VANTO_CONFIG " + base, run, 0,
              "client configuration: " + (data / "quorvix-client.json").string() + " (from user data dir)"},
             {"env -u VANTO_CONFIG " + base, run, 0, "game API at http://127.0.0.1:9"},
             {base + " VANTO_CONFIG=", run, 0, "game API at http://127.0.0.1:9"},
             {base + " VANTO_CONFIG=" + (dir / "env.json").string(), run, 0, "(from VANTO_CONFIG)"},
             {base + " VANTO_CONFIG=" + (dir / "env.json").string(), run, 0,
              "game API at http://127.0.0.1:8"},
             {base + " VANTO_CONFIG=" + (dir / "env.json").string(),
              run + " --config " + (dir / "cli.json").string(), 0, "game API at http://127.0.0.1:7"},
             {base, run + " --config " + (dir / "missing.json").string(), kBadConfig, "does not exist"},
             {base + " VANTO_CONFIG=" + (dir / "missing.json").string(), run, kBadConfig,
              "(from VANTO_CONFIG) does not exist"},
             {base, run + " --config " + dir.string(), kBadConfig, "is a folder, not a file"},
             {base, run + " --config " + (dir / "broken.json").string(), kBadConfig,
              "bad client configuration: " + (dir / "broken.json").string() +
                  ": the configuration is not a JSON object"},
             {base + " VANTO_CONFIG=" + (dir / "wrong-type.json").string(), run, kBadConfig,
              "\"landscape\" must be true or false"},
             // The sample configuration holds the defaults: no server named, the embedded one starts.
             {base, run + " --config " VANTO_SOURCE_DIR "/content/platform/quorvix-client.json", 0,
              "Embedded game server at http://127.0.0.1:"},
         }) {
        SCOPED_TRACE(c.env + " vanto " + c.args);
        const Result r = RunVanto(c.env, c.args, dir);
        EXPECT_FALSE(r.signalled);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(Has(r.err, c.message)) << r.err;
        if (c.exitCode == 0 && !Has(c.message, "Embedded")) {
            EXPECT_FALSE(Has(r.err, "Embedded game server")) << "a configured server needs no embedded one";
        }
    }
}

// The pictures a player sees: the menu with its green play button, and after play the platform's
// start window (its navy panel and teal way back) over the game.
TEST(VantoProgram, ScreenshotsOfTheMenuAndOfThePlatformOpen) {
    const fs::path dir = TempDir("menu-shots");
    const std::string env =
        "env -u VANTO_CONFIG SDL_VIDEODRIVER=offscreen VANTO_DATA_DIR=" + (dir / "data").string();
    const Result menu = RunVanto(env, "--screenshot " + (dir / "menu.png").string(), dir);
    if (menu.exitCode == kNoDisplay) GTEST_SKIP() << "no GL context can be created here: " << menu.err;
    ASSERT_EQ(menu.exitCode, 0) << menu.err;
    const Result open = RunVanto(env, "--screenshot " + (dir / "open.png").string() + " --press-play", dir);
    ASSERT_EQ(open.exitCode, 0) << open.err;

    std::string error;
    auto menuImg = engine::render::LoadImage((dir / "menu.png").string(), &error);
    ASSERT_TRUE(menuImg) << error;
    auto openImg = engine::render::LoadImage((dir / "open.png").string(), &error);
    ASSERT_TRUE(openImg) << error;
    const int n = openImg->width() * openImg->height();
    EXPECT_GT(CountNear(*menuImg, 0x1F, 0xB5, 0xA8), 20000) << "the play button (the palette's accent)";
    EXPECT_LT(CountNear(*menuImg, 0x1B, 0x21, 0x33, 4), 2000) << "no platform window on the menu";
    EXPECT_GT(CountNear(*openImg, 0x1B, 0x21, 0x33, 4), n / 2) << "the platform window covers the game";
    EXPECT_GT(CountNear(*openImg, 0x1F, 0xB5, 0xA8), 15000) << "the back-to-game control";
    // The game's PLAY and the platform's controls share the accent now (one palette): that the
    // game does not show through is the window colour over half the picture, above.
}

// The register-email flow from the README's command: a guest on a fresh data folder registers by
// e-mail, the mailed link from the development outbox confirms it, and the lobby opens.
TEST(VantoProgram, RegisterEmailFlowPassesOnAFreshDataFolder) {
    const fs::path dir = TempDir("flow-register-email");
    const Result r = RunVanto("env -u VANTO_CONFIG VANTO_DATA_DIR=" + (dir / "data").string(),
                              "--headless --dev-server --flow register-email --flow-arg email=pat@example.com "
                              "--flow-arg password=Secret-123",
                              dir);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const size_t landing = r.out.find("window: LandingWindow"), form = r.out.find("window: RegistrationWindow"),
                 success = r.out.find("window: RegistrationSuccessWindow"),
                 lobby = r.out.find("window: TournamentLobbyWindow");
    ASSERT_NE(lobby, std::string::npos) << r.out;
    EXPECT_TRUE(landing < form && form < success && success < lobby) << r.out;
    EXPECT_TRUE(Has(r.out, "flow register-email: ok user=1 email=pat@example.com confirmed=yes")) << r.out;
}
