// The game program. `vanto` opens the window and plays on the real clock; `--headless` runs the
// same scenes on the virtual clock with the null renderer and prints a summary; `--screenshot`
// renders frames offscreen with real GL and writes the last one as PNG.
//
// The window, plain headless runs and screenshots run the Quorvix platform: the client
// configuration is looked up (ClientConfig.h), the embedded game-API server starts in-process
// when no server is configured, and the menu scene carries the platform's bridge. Bot runs
// (--autoplay) and --check-server play without it, so they stay fast and repeat exactly.
//
// Exit codes: 0 done, 1 failure while running, 2 bad command line, 3 no display or no GL driver,
// 4 bad client configuration.
#include <csignal>
#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "app/vanto/WebPage.h"
#include "server/DefaultConfig.h"
#else
#include "app/fairplay/FairPlayVerifier.h"
#include "platform/facade/EmbeddedServer.h"
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/vanto/AppOptions.h"
#include "app/vanto/ClientConfig.h"
#include "content/Scenes.h"
#include "content/flows/Flow.h"
#include "content/game/Autoplay.h"
#include "content/game/GameScenes.h"
#include "content/game/GameScreens.h"
#include "content/game/GameTuning.h"
#include "content/grid/GridScene.h"
#include "content/platform/PlatformSetup.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Image.h"
#include "sdk/gallery/GalleryPicker.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/UiTestDriver.h"
#include "game/run/GameManager.h"
#include "platform/facade/CheckServer.h"
#include "platform/facade/DeviceServices.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/ui/shell/QuorvixUI.h"

namespace {

using namespace engine;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 3;
constexpr int kExitBadConfig = 4;

// The platform of one run: its configuration and, when no server is configured, the embedded
// game-API server. Declared before the runtime and destroyed after it, so the platform's last
// exchanges end before the server stops; the server's stop closes its database.
struct PlatformRun {
    bool wanted = false;
    bool devServer = false;
    std::string fairPlay;  // the embedded server's fair play ("": as configured)
    bool virtualClock = false;  // the game runs on the virtual clock (headless)
    platform::PlatformConfig config;
#ifndef __EMSCRIPTEN__
    std::unique_ptr<platform::EmbeddedServer> server;
#endif

    ~PlatformRun() {
        content::UseNoPlatform();
#ifndef __EMSCRIPTEN__
        if (server) {
            server->Stop();
            Log::Info("vanto: embedded game server stopped");
        }
#endif
    }
    // Once the window (if any) is up: the server when none is configured, the menu's bridge and
    // the runtime's HTTP client with the configured CA file. Returns 0 or an exit code.
    int Attach(Runtime& rt);
};

std::string ConfiguredServer(const platform::PlatformConfig& c) {
    switch (c.deployment) {
        case platform::Deployment::Development:
            return c.developmentOrigin;
        case platform::Deployment::Staging:
            return c.stagingOrigin;
        case platform::Deployment::Production:
            return c.productionOrigin;
        case platform::Deployment::Custom:
            break;
    }
    return c.customDeployment;
}

// Finds and reads the client configuration. Returns 0, or the exit code for a bad one.
int LoadPlatformConfig(const app::AppOptions& o, PlatformRun& p) {
    std::string error;
    const auto found =
        app::FindClientConfig(o.configPath, std::getenv("VANTO_CONFIG"), UserDataDir().string(), error);
    if (!found) {
        std::fprintf(stderr, "vanto: %s\n", error.c_str());
        return kExitBadConfig;
    }
    if (found->path.empty())
        Log::Info("vanto: client configuration: built-in defaults");
    else
        Log::Info("vanto: client configuration: {} (from {})", found->path, found->source);
    p.config = found->config;
    p.wanted = true;
    return 0;
}

int PlatformRun::Attach(Runtime& rt) {
    if (!wanted) return 0;
#ifdef __EMSCRIPTEN__
    // The page talks to the server that served it; the desktop stand-ins sign with the keys that
    // server checks by default, as they do beside the embedded server.
    if (config.NeedsEmbeddedServer()) {
        config.customDeployment = app::web::PageOrigin();
        if (config.facebookSecret.empty()) config.facebookSecret = server::kDevelopmentFacebookKey;
        if (config.mediationPostbackKey.empty()) config.mediationPostbackKey = server::kDevelopmentPostbackKey;
        if (config.purchaseSandboxKey.empty()) config.purchaseSandboxKey = server::kDevelopmentReceiptKey;
    }
    Log::Info("vanto: game API at {}", ConfiguredServer(config));
#else
    std::string error;
    platform::EmbeddedServerOptions serverOptions;
    serverOptions.dev = devServer;
    serverOptions.fairPlay = fairPlay;
    serverOptions.virtualClockGame = virtualClock;
    if (!platform::UseEmbeddedServerIfNeeded(config, server, serverOptions, &error)) {
        std::fprintf(stderr, "vanto: %s\n", error.c_str());
        return kExitFailure;
    }
    if (!server) Log::Info("vanto: game API at {}", ConfiguredServer(config));
#endif
    // Before the menu creates the platform core: push, advertising id, location, support chat.
    platform::InstallDeviceServices();
#ifdef __EMSCRIPTEN__
    app::web::InstallPageServices();  // links in a new tab, the browser's geolocation
#endif
    content::UsePlatform(config);
    platform::QuorvixManager::InstallHttpClient(rt, config);
    return 0;
}

// A tap on the menu's play button, through the UI's real hit test. The platform may cover the
// menu a moment at start-up (its loading bar while a purchase still waiting from the last run
// is credited): the tap is tried again each frame for up to `patience` frames. Returns the
// frames it ran, or -1 when the button could not be tapped.
int PressPlay(Runtime& rt, int patience) {
    ui::UiTestDriver driver;
    for (int waited = 0; waited <= patience; ++waited) {
        if (driver.Click("MenuCanvas/Play")) return waited;
        rt.Step();
    }
    std::fprintf(stderr, "vanto: --press-play: the menu's play button is not there to tap\n");
    return -1;
}

// Runs `frames` frames; with --press-play the menu's play button is tapped after the fifth.
bool RunFramesPressing(Runtime& rt, const app::AppOptions& o, int frames) {
    constexpr int kPressAt = 5;
    if (!o.pressPlay || frames <= kPressAt) {
        rt.RunFrames(frames);
        return true;
    }
    rt.RunFrames(kPressAt);
    const int waited = PressPlay(rt, frames - kPressAt);
    if (waited < 0) return false;
    rt.RunFrames(frames - kPressAt - waited);
    return true;
}

void PrintPlatformState() {
    auto* ui = platform::QuorvixUI::Instance();
    if (!ui) return;
    std::string open;
    for (platform::ScreenContainer* c :
         {static_cast<platform::ScreenContainer*>(ui->onboardingTutorialUI.get()),
          static_cast<platform::ScreenContainer*>(ui->landingScreenUI.get()),
          static_cast<platform::ScreenContainer*>(ui->tournamentLobbyScreenUI.get())})
        if (c)
            for (const auto& name : c->ActiveWindows()) open += (open.empty() ? "" : ", ") + name;
    std::printf("vanto: scene %s at the end; platform UI %s%s%s\n",
                SceneManager::GetActiveScene().name().c_str(), ui->isUIenabled() ? "on" : "off",
                open.empty() ? "" : ", windows open: ", open.c_str());
}

std::string SceneList() {
    std::string out;
    for (const auto& n : SceneManager::RegisteredNames()) out += (out.empty() ? "" : ", ") + n;
    return out;
}

void PrintSummary(const char* renderer, const std::string& scene, int seed, const RenderStats& s) {
    std::printf(
        "vanto: scene %s, %d frames (%.2f s of game time), seed %d, %s renderer: "
        "%d draw calls, %lld triangles, %d instances in the last frame\n",
        scene.c_str(), Time::frameCount(), Time::timeAsDouble(), seed, renderer, s.drawCalls, s.triangles,
        s.instances);
}

// Runs on the virtual clock keep sounds on that clock, so they repeat exactly.
std::shared_ptr<AudioSystem> SilentAudio() {
    AudioSystemOptions options;
    options.openDevice = false;
    return AudioSystem::Create(options);
}

int NoWindow(const WindowError& e) {
    std::fprintf(stderr, "vanto: %s.\nvanto: try: %s.\n", e.message.c_str(), e.hint.c_str());
    return kExitNoDisplay;
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

int RunHeadless(const app::AppOptions& o, const std::string& scene, int seed, PlatformRun& platformRun) {
    Runtime rt;  // virtual clock
    rt.AddSystem(std::make_shared<InputSystem>());
    rt.AddSystem(SilentAudio());
    auto rs = std::make_shared<RenderSystem>(CreateNullBackend());
    rt.AddSystem(rs);
    if (!o.keys.empty()) {
        Screen::Set(o.width, o.height);
        const int rc = content::grid::PlayHeadless(rt, static_cast<uint32_t>(seed), o.keys, std::cout,
                                                   o.frames > 0 ? o.frames : 100000);
        return rc == 2 ? kExitUsage : rc;
    }
    if (const int rc = platformRun.Attach(rt)) return rc;
    if (!rt.LoadSceneNow(scene)) return kExitFailure;
    if (!RunFramesPressing(rt, o, o.frames > 0 ? o.frames : 600)) return kExitFailure;
    PrintSummary("null", scene, seed, rs->stats());
    PrintPlatformState();
    return 0;
}

int RunScreenshot(const app::AppOptions& o, const std::string& scene, int seed, PlatformRun& platformRun) {
    // Offscreen rendering needs no X server: SDL's offscreen driver renders through EGL.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const bool driverChosen = driver && *driver;
    if (!driverChosen && !HasDisplay()) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    wo.hidden = true;
    wo.resizable = false;
    WindowError err;
    auto window = Window::Open(wo, err);
    if (!window && !driverChosen && err.kind == WindowFailure::NoDisplay) {
        SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = Window::Open(wo, err);
    }
    if (!window) return NoWindow(err);
    std::string glError;
    auto backend = CreateGlBackend(&glError);
    if (!backend) {
        std::fprintf(stderr, "vanto: the GL driver cannot run the renderer: %s\n", glError.c_str());
        return kExitNoDisplay;
    }
    int result = 0;
    // A staged screen plays on stores of its own (it tops up coins, takes the daily reward); they
    // outlive the runtime, whose teardown may still write.
    std::optional<content::game::ScratchStores> staging;
    if (!o.show.empty()) staging.emplace();
    {
        Runtime rt;  // virtual clock: the same frames every time
        rt.AddSystem(std::make_shared<WindowSystem>(*window));
        rt.AddSystem(SilentAudio());
        auto rs = std::make_shared<RenderSystem>(std::move(backend));
        rt.AddSystem(rs);
        if (const int rc = platformRun.Attach(rt)) return rc;
        if (o.autoplay) game::GameManager::isRestart = true;  // the run starts without the start screen
        if (!rt.LoadSceneNow(scene)) return kExitFailure;
        if (o.autoplay) {
            auto& bot = GameObject::Create("AutoplayBot").AddComponent<content::game::AutoplayBot>();
            bot.seed = static_cast<uint32_t>(seed);
        }
        if (!o.show.empty() && !content::game::StageScreen(o.show)) {
            std::string known;
            for (const auto& n : content::game::StagedScreens()) known += (known.empty() ? "" : ", ") + n;
            std::fprintf(stderr, "vanto: --show: no screen \"%s\" (%s)\n", o.show.c_str(), known.c_str());
            return kExitUsage;
        }
        // A staged screen appears some seconds into the run (the wreck is 5 s in).
        const int frames = o.frames > 0 ? o.frames : (o.show.empty() ? 90 : 300);
        if (!RunFramesPressing(rt, o, frames - 1)) return kExitFailure;
        bool saved = false;
        std::string saveError;
        rs->CaptureScreen([&](const render::Texture& shot) {
            saved = render::SavePNG(shot, o.screenshotPath, &saveError);
        });
        rt.Step();
        if (!saved) {
            std::fprintf(stderr, "vanto: screenshot not written: %s\n",
                         saveError.empty() ? "the frame could not be read back" : saveError.c_str());
            result = kExitFailure;
        } else {
            std::printf("vanto: wrote %s (%dx%d) of scene %s after %d frames\n", o.screenshotPath.c_str(),
                        Screen::width(), Screen::height(), SceneManager::GetActiveScene().name().c_str(),
                        frames);
            PrintSummary("gles3", scene, seed, rs->stats());
        }
    }
    return result;
}

// A scripted flow: on the null renderer, or rendered offscreen with a picture of every window it
// passes (--shots DIR).
int RunFlowMode(const app::AppOptions& o, PlatformRun& platformRun) {
#ifdef __EMSCRIPTEN__
    // The flow runs to its end inside main(): the page cannot hand control back to the browser
    // in between, so its exchanges with the server are made blocking.
    engine::net::SetBlockingTransport(true);
#endif
    content::flows::Flow::Args args;
    for (const auto& [k, v] : o.flowArgs) args[k] = v;
    if (!content::flows::FindFlow(o.flow)) {
        Runtime rt;
        return content::flows::RunFlow(rt, o.flow, args, std::cout);
    }
    std::unique_ptr<Window> window;
    std::unique_ptr<RenderBackend> backend;
    if (!o.shotsDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.shotsDir, ec);
        if (ec) {
            std::fprintf(stderr, "vanto: --shots: cannot create %s: %s\n", o.shotsDir.c_str(), ec.message().c_str());
            return kExitFailure;
        }
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!(driver && *driver) && !HasDisplay()) SDL_setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions wo;
        wo.width = o.width;
        wo.height = o.height;
        wo.hidden = true;
        wo.resizable = false;
        WindowError err;
        window = Window::Open(wo, err);
        if (!window) return NoWindow(err);
        std::string glError;
        backend = CreateGlBackend(&glError);
        if (!backend) {
            std::fprintf(stderr, "vanto: the GL driver cannot run the renderer: %s\n", glError.c_str());
            return kExitNoDisplay;
        }
    }
    Runtime rt;  // virtual clock
    if (window) rt.AddSystem(std::make_shared<WindowSystem>(*window));
    rt.AddSystem(std::make_shared<InputSystem>());
    rt.AddSystem(SilentAudio());
    auto rs = std::make_shared<RenderSystem>(backend ? std::move(backend) : CreateNullBackend());
    rt.AddSystem(rs);
    if (const int rc = platformRun.Attach(rt)) return rc;
    content::flows::Flow::WindowHook shots;
    if (!o.shotsDir.empty()) {
        auto seen = std::make_shared<std::map<std::string, int>>();
        shots = [&rt, rs, seen, dir = o.shotsDir](const std::string& name) {
            const int n = ++(*seen)[name];
            const std::string file =
                (std::filesystem::path(dir) / (name + (n > 1 ? "-" + std::to_string(n) : "") + ".png")).string();
            std::string error;
            rs->CaptureScreen([&](const render::Texture& shot) {
                if (!render::SavePNG(shot, file, &error)) Log::Warning("vanto: {} not written: {}", file, error);
            });
            rt.Step();
        };
    }
    const int rc = content::flows::RunFlow(rt, o.flow, args, std::cout, shots);
    std::cout.flush();
    return rc;
}

#ifdef __EMSCRIPTEN__
// The page: the browser calls one frame per animation frame; main() returns at once and what the
// loop needs lives until the tab closes.
struct PageLoop {
    std::unique_ptr<Window> window;
    std::unique_ptr<Runtime> runtime;
};

void PageFrame(void* arg) {
    auto* loop = static_cast<PageLoop*>(arg);
    try {
        loop->runtime->Step();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vanto: stopped by an unexpected error: %s\n", e.what());
        emscripten_cancel_main_loop();
    }
}

bool g_pageLoopRunning = false;

int RunWindow(const app::AppOptions& o, const std::string& scene, PlatformRun& platformRun) {
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    WindowError err;
    auto* loop = new PageLoop;
    loop->window = Window::Open(wo, err);
    if (!loop->window) return NoWindow(err);
    std::string glError;
    auto backend = CreateGlBackend(&glError);
    if (!backend) {
        std::fprintf(stderr, "vanto: the browser's WebGL cannot run the renderer: %s\n", glError.c_str());
        return kExitNoDisplay;
    }
    loop->runtime = std::make_unique<Runtime>(RuntimeOptions{ClockKind::Real});
    Runtime& rt = *loop->runtime;
    rt.AddSystem(std::make_shared<WindowSystem>(*loop->window));
    rt.AddSystem(AudioSystem::Create());
    auto rs = std::make_shared<RenderSystem>(std::move(backend));
    rt.AddSystem(rs);  // the browser shows the canvas after each animation frame: no swap
    if (const int rc = platformRun.Attach(rt)) return rc;
    // The profile picture comes from the page's file picker.
    sdk::gallery::Picker::Install(app::web::PagePicker());
    if (!rt.LoadSceneNow(scene)) return kExitFailure;
    g_pageLoopRunning = true;
    emscripten_set_main_loop_arg(&PageFrame, loop, 0, 0);
    return 0;
}
#else
int RunWindow(const app::AppOptions& o, const std::string& scene, PlatformRun& platformRun) {
    WindowOptions wo;
    wo.width = o.width;
    wo.height = o.height;
    WindowError err;
    auto window = Window::Open(wo, err);
    if (!window) return NoWindow(err);
    std::string glError;
    auto backend = CreateGlBackend(&glError);
    if (!backend) {
        std::fprintf(stderr, "vanto: the GL driver cannot run the renderer: %s\n", glError.c_str());
        return kExitNoDisplay;
    }
    {
        Runtime rt(RuntimeOptions{ClockKind::Real});
        rt.AddSystem(std::make_shared<WindowSystem>(*window));
        rt.AddSystem(AudioSystem::Create());
        auto rs = std::make_shared<RenderSystem>(std::move(backend));
        Window* w = window.get();
        rs->SetPresent([w] { w->Swap(); });
        rt.AddSystem(rs);
        if (const int rc = platformRun.Attach(rt)) return rc;
        // A player at the window picks the profile picture in the desktop's file chooser.
        sdk::gallery::Picker::Install(sdk::gallery::DesktopPicker());
        if (!rt.LoadSceneNow(scene)) return kExitFailure;
        for (int i = 0; (o.frames < 0 || i < o.frames) && !rt.quitRequested() && !Application::IsQuitting();
             ++i) {
            rt.Step();
            rt.PaceFrame();
        }
    }
    return 0;
}
#endif

int Run(const app::AppOptions& o) {
    // Per-event lines are debug lines; a bot run prints its result lines and warnings only.
    if (o.verbose)
        Log::SetMinLevel(LogLevel::Debug);
    else if (o.autoplay && o.mode == app::RunMode::Headless)
        Log::SetMinLevel(LogLevel::Warning);
#ifdef __EMSCRIPTEN__
    if (o.mode == app::RunMode::CheckServer) {
        std::fprintf(stderr, "vanto: --check-server needs the desktop build\n");
        return kExitUsage;
    }
#else
    if (o.mode == app::RunMode::CheckServer)
        return o.checkServerUrl == "embedded" ? platform::RunCheckServerOnEmbeddedServer()
                                              : platform::RunCheckServer(o.checkServerUrl);
#endif
    for (const std::string& assignment : o.tuning) {
        std::string error;
        if (!content::ApplyTuningOverride(content::Tuning(), assignment, error)) {
            std::fprintf(stderr, "vanto: --tune %s: %s\n", assignment.c_str(), error.c_str());
            return kExitUsage;
        }
    }
    content::RegisterScenes();
    const std::string scene = o.mode == app::RunMode::Flow ? std::string(content::game::kMenuScene)
                              : o.scene.empty() ? (o.autoplay ? content::game::kMainScene : content::kDefaultScene)
                                                : o.scene;
    if (!SceneManager::IsRegistered(scene)) {
        std::fprintf(stderr, "vanto: unknown scene \"%s\" (known: %s)\n", scene.c_str(), SceneList().c_str());
        return kExitUsage;
    }
    // Headless runs and screenshots repeat exactly; a played game starts from the clock.
    const int seed =
        o.seed ? *o.seed
        : o.mode == app::RunMode::Window
            ? static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff)
            : 1;
    Random::InitState(seed);
    // Only the menu carries the platform's bridge: runs that start elsewhere, and bot runs, play
    // without the platform.
#ifdef __EMSCRIPTEN__
    // The page's loop outlives main(), and with it the platform of its one run.
    PlatformRun& platformRun = *new PlatformRun;
#else
    PlatformRun platformRun;
#endif
    platformRun.devServer = o.devServer;
    platformRun.fairPlay = o.fairPlay;
    platformRun.virtualClock = o.mode != app::RunMode::Window;  // every other mode plays on the virtual clock
    if (!o.configPath.empty() && scene != content::game::kMenuScene) {
        std::fprintf(stderr,
                     "vanto: --config: the platform starts with the menu; scene \"%s\" plays without it\n",
                     scene.c_str());
        return kExitUsage;
    }
    if (!o.autoplay && scene == content::game::kMenuScene)
        if (const int rc = LoadPlatformConfig(o, platformRun)) return rc;
    switch (o.mode) {
        case app::RunMode::Headless:
            if (o.autoplay) {
                std::string replay;
                content::RunAutoplay(seed, o.runs, content::Tuning(), std::cout, 300, false,
                                     o.recordPath.empty() ? nullptr : &replay, 180, o.matchSecret);
                if (!o.recordPath.empty()) {
                    if (replay.empty()) {
                        std::fprintf(stderr, "vanto: --record: the run did not end as a match; no replay\n");
                        return 1;
                    }
                    std::ofstream file(o.recordPath, std::ios::binary | std::ios::trunc);
                    file.write(replay.data(), static_cast<std::streamsize>(replay.size()));
                    if (!file.flush()) {
                        std::fprintf(stderr, "vanto: --record: cannot write %s\n", o.recordPath.c_str());
                        return 1;
                    }
                    std::printf("replay: %zu bytes to %s\n", replay.size(), o.recordPath.c_str());
                }
                return 0;
            }
            return RunHeadless(o, scene, seed, platformRun);
        case app::RunMode::Screenshot:
            return RunScreenshot(o, scene, seed, platformRun);
        case app::RunMode::Window:
            return RunWindow(o, scene, platformRun);
        case app::RunMode::Flow:
            return RunFlowMode(o, platformRun);
        case app::RunMode::CheckServer:
            break;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    app::AppOptions options;
    std::string error;
#ifdef __EMSCRIPTEN__
    // The page's address query is the command line (app/vanto/WebPage.h).
    const std::vector<std::string> pageArgs = app::web::PageArguments(argc, argv);
    std::vector<char*> pageArgv;
    for (const auto& a : pageArgs) pageArgv.push_back(const_cast<char*>(a.c_str()));
    pageArgv.push_back(nullptr);
    argc = static_cast<int>(pageArgs.size());
    argv = pageArgv.data();
#endif
    if (!app::ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vanto: %s\n%s", error.c_str(), app::Usage());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(app::Usage(), stdout);
        return 0;
    }
    // A write past the file-size limit (ulimit -f) is an error its writer reports, not the end.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifndef __EMSCRIPTEN__
    // The embedded server checks match replays with this build's game.
    platform::EmbeddedServer::SetReplayVerifier(app::GameReplayVerifier(), app::GameReplaySeconds());
#endif
    int rc = 0;
    try {
        rc = Run(options);
    } catch (const engine::StoreError& e) {
        std::fprintf(stderr, "vanto: %s\n", e.what());
        rc = kExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vanto: stopped by an unexpected error: %s\n", e.what());
        rc = kExitFailure;
    }
#ifdef __EMSCRIPTEN__
    if (g_pageLoopRunning) return rc;  // the page plays on
#endif
    SDL_Quit();
    return rc;
}
