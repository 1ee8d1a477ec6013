// The `vanto` program as a user runs it: the screenshot of the demo scene, headless runs, and the
// message it gives when there is no display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/render/Image.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int exitCode = -1;
    bool signalled = false;
    std::string out, err;
};

fs::path TempDir(const std::string& name) {
    const char* base = std::getenv("VANTO_TEST_TMP");
    fs::path p = fs::path(base ? base : "/tmp") / ("vanto-program-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the program through the shell with extra environment settings in front.
Result RunVanto(const std::string& env, const std::string& args, const fs::path& dir) {
    const std::string cmd = env + " " VANTO_BINARY " " + args + " >" + (dir / "out.txt").string() + " 2>" +
                            (dir / "err.txt").string();
    const int status = std::system(cmd.c_str());
    Result r;
    // The shell reports a child killed by a signal as 128 + the signal.
    r.signalled = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) > 128);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(dir / "out.txt");
    r.err = Slurp(dir / "err.txt");
    return r;
}

constexpr int kNoDisplay = 3;

}  // namespace

// The demo screenshot holds a real picture: many colours, the blue-grey tiled ground over most of
// it, and the orange car.
TEST(VantoProgram, ScreenshotOfTheDemoSceneShowsGroundAndCar) {
    const fs::path dir = TempDir("shot");
    const fs::path png = dir / "demo.png";
    const Result r =
        RunVanto("SDL_VIDEODRIVER=offscreen", "--screenshot " + png.string() + " --scene Demo --frames 90", dir);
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
    for (const Case c : {Case{"--frames many", "not a frame count"}, Case{"--warp", "unknown option: --warp"},
                         Case{"--headless --scene Nowhere", "unknown scene \"Nowhere\" (known: "},
                         Case{"--screenshot", "needs a file name"}, Case{"--size 10x", "--size"},
                         Case{"--headless --screenshot x.png", "cannot take a --screenshot"},
                         Case{"--autoplay", "--autoplay needs --headless or --screenshot"},
                         Case{"--headless --autoplay --tune warp=9", "unknown tuning value: warp"},
                         Case{"--check-server", "needs a server URL"}}) {
        const Result r = RunVanto("", c.args, dir);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_FALSE(r.signalled);
    }
}

// No display and no way to make one: a clear message naming the cause and what to try, no crash.
TEST(VantoProgram, NoDisplayGivesAClearMessage) {
    const fs::path dir = TempDir("nodisplay");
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
}
