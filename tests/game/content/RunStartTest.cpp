// How a run begins in the real game scene: a countdown the player sees before the car moves,
// during which nothing spawns and nothing can hit the car, and a new player's first run shows the
// controls over it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "content/Scenes.h"
#include "content/game/GameScenes.h"
#include "engine/core/Runtime.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/core/Screen.h"
#include "engine/ui/LayoutCheck.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTestDriver.h"
#include "game/run/CoinManager.h"
#include "game/run/EnemyController.h"
#include "game/run/GameManager.h"
#include "game/run/Obstacle.h"
#include "game/run/PlatformLink.h"
#include "game/run/PlayerController.h"
#include "game/run/ScoreManager.h"
#include "tests/game/GameTestSupport.h"

using namespace game;

namespace {

class RunStart : public gametest::StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        content::RegisterScenes();
        PlatformLink::ResetHooks();
        GameManager::isRestart = false;
        GameManager::SetGameCount(0);
        Load();
    }
    void TearDown() override {
        driver.reset();
        rt.reset();
        PlatformLink::ResetHooks();
        GameManager::isRestart = false;
        StoreFixture::TearDown();
    }
    void Load() {
        driver.reset();
        rt.reset();
        rt = std::make_unique<engine::Runtime>();
        rt->AddSystem(std::make_shared<engine::RenderSystem>(engine::CreateNullBackend()));
        ASSERT_TRUE(rt->LoadSceneNow(content::game::kMainScene));
        rt->RunFrames(2);
        driver = std::make_unique<engine::ui::UiTestDriver>();
    }
    GameManager& gm() { return *GameManager::Instance(); }
    PlayerController& car() { return *gm().PlayerObject()->GetComponent<PlayerController>(); }
    void Seconds(double s) { rt->RunFrames(static_cast<int>(s * 30 + 0.5)); }
    static int Spawned() {
        return static_cast<int>(engine::FindObjectsOfType<EnemyController>().size() +
                                engine::FindObjectsOfType<Obstacle>().size());
    }
    bool Visible(const char* path) const { return driver->IsVisible(path); }

    std::unique_ptr<engine::Runtime> rt;
    std::unique_ptr<engine::ui::UiTestDriver> driver;
};

}  // namespace

// A new player's first run, then a second run (PLAY AGAIN, which starts in the scene's first
// frame): each counts down with the car parked, nothing on the road and every heart kept; the
// controls show on the first run only.
TEST_F(RunStart, TheCarWaitsForTheCountdownAndTheFirstRunShowsTheControls) {
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 0) {
            ASSERT_TRUE(driver->Click("MainCanvas/Play"));
        } else {
            GameManager::isRestart = true;  // PLAY AGAIN reloads the scene, whose run starts at once
            Load();
        }
        rt->RunFrames(2);
        ASSERT_EQ(gm().State(), GameState::Playing);
        const engine::Vector3 p0 = car().transform().position();
        EXPECT_TRUE(Visible("MainCanvas/RunStart/Count"));
        EXPECT_EQ(driver->GetText("MainCanvas/RunStart/Count"), "3");
        EXPECT_EQ(Visible("MainCanvas/RunStart/Controls/Left"), run == 0);
        EXPECT_EQ(Visible("MainCanvas/RunStart/Controls/Right"), run == 0);
        Seconds(1.0);
        EXPECT_EQ(driver->GetText("MainCanvas/RunStart/Count"), "2");
        Seconds(1.2);
        // Still the countdown: parked, nothing spawned, nothing scored, no heart lost.
        EXPECT_EQ(car().transform().position(), p0);
        EXPECT_EQ(Spawned(), 0);
        EXPECT_EQ(ScoreManager::Instance()->Score(), 0);
        EXPECT_EQ(car().currentHealth, car().playerHealth());
        Seconds(1.0);
        EXPECT_GT((car().transform().position() - p0).magnitude(), 5.0f);  // driving
        EXPECT_FALSE(Visible("MainCanvas/RunStart/Controls/Left"));
        Seconds(3);
        EXPECT_FALSE(Visible("MainCanvas/RunStart/Count"));
        EXPECT_GT(Spawned(), 0);
        car().TakeDamage(car().currentHealth);
        Seconds(3);
    }
}

namespace {

// The program's real window (SDL's offscreen driver when there is no display), which reports
// being hidden, shown, minimised and restored the way the desktop's and the browser's drivers do
// (the page's visibilitychange comes as the window's hidden and shown).
class RunUnseen : public RunStart {
  protected:
    void SetUp() override {
        const char* d = std::getenv("DISPLAY");
        if (!(d && *d) && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        engine::WindowOptions o;
        o.hidden = true;
        engine::WindowError err;
        window = engine::Window::Open(o, err);
        if (!window) GTEST_SKIP() << "no window can be opened here: " << err.message;
        SDL_ShowWindow(window->sdl());
        RunStart::SetUp();
        rt->AddSystem(std::make_shared<engine::WindowSystem>(*window));
    }
    void TearDown() override {
        RunStart::TearDown();
        window.reset();
        SDL_Quit();
    }
  public:
    void Send(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = SDL_GetWindowID(window->sdl());
        SDL_PushEvent(&e);
    }
    std::unique_ptr<engine::Window> window;
};

}  // namespace

// Out of sight (hidden, or minimised) during the countdown and during the drive: the countdown
// stands, the car stands, nothing scores and no heart goes; seen again, the run goes on from where
// it stood, and the first frame back (whose clock spans the unseen time) adds nothing either.
TEST_F(RunUnseen, TheRunStandsWhileThePlayerCannotSeeIt) {
    struct Way {
        const char* name;
        std::function<void(RunUnseen&)> hide, show;
    };
    const Way ways[] = {
        {"hidden", [](RunUnseen& t) { SDL_HideWindow(t.window->sdl()); },
         [](RunUnseen& t) { SDL_ShowWindow(t.window->sdl()); }},
        {"minimised", [](RunUnseen& t) { t.Send(SDL_WINDOWEVENT_MINIMIZED); },
         [](RunUnseen& t) { t.Send(SDL_WINDOWEVENT_RESTORED); }},
    };
    ASSERT_TRUE(driver->Click("MainCanvas/Play"));
    rt->RunFrames(2);
    ASSERT_TRUE(gm().CountingDown());
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const float left = gm().CountdownLeft();
        const engine::Vector3 parked = car().transform().position();
        way.hide(*this);
        Seconds(5);
        EXPECT_TRUE(gm().CountingDown());
        EXPECT_EQ(gm().CountdownLeft(), left);
        EXPECT_EQ(car().transform().position(), parked);
        EXPECT_EQ(Spawned(), 0);
        way.show(*this);
        Seconds(0.5);
        EXPECT_TRUE(gm().CountingDown());
        EXPECT_LT(gm().CountdownLeft(), left - 0.3f);
    }
    Seconds(3);
    ASSERT_TRUE(GameManager::Driving());
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const engine::Vector3 at = car().transform().position();
        const int score = ScoreManager::Instance()->Score();
        const int hearts = car().currentHealth;
        way.hide(*this);
        Seconds(10);
        EXPECT_EQ(car().transform().position(), at);
        EXPECT_EQ(ScoreManager::Instance()->Score(), score);
        EXPECT_EQ(car().currentHealth, hearts);
        EXPECT_EQ(gm().State(), GameState::Playing);
        way.show(*this);
        rt->RunFrames(10);
        EXPECT_GT((car().transform().position() - at).magnitude(), 1.0f);
        // Gone and back between two frames, as a browser page is (it draws no frame unseen): the
        // frame after, whose clock spans the unseen time, adds nothing.
        const engine::Vector3 back = car().transform().position();
        way.hide(*this);
        way.show(*this);
        rt->RunFrames(1);
        EXPECT_EQ(car().transform().position(), back);
    }
}

// The phone turned on the start screen: its screen is laid out for the new shape (PLAY, the
// title and the buttons were left where the old shape had them, on top of each other), and
// turned back, for the old one again.
TEST_F(RunStart, TheStartScreenFollowsThePhoneTurning) {
    for (auto [w, h] : {std::pair{915, 412}, std::pair{540, 960}}) {
        SCOPED_TRACE(w);
        engine::Screen::Set(w, h);
        rt->RunFrames(3);
        driver = std::make_unique<engine::ui::UiTestDriver>();
        ASSERT_TRUE(GameManager::Instance());
        EXPECT_EQ(GameManager::CurrentState(), GameState::Prepare);
        engine::ui::LayoutCheckOptions o;
        o.width = w;
        o.height = h;
        const auto faults = engine::ui::CheckLayout(o);
        EXPECT_TRUE(faults.empty()) << engine::ui::Describe(faults);
        EXPECT_TRUE(Visible("MainCanvas/Play"));
    }
}

// Turned during a run, on the revival offer and on game over, the screens showing are laid out in
// the new shape: every control inside the window and none on another. The run goes on untouched.
TEST_F(RunStart, TheRunsScreensFollowThePhoneTurning) {
    const auto turnAndCheck = [&](int w, int h, const char* shows) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine::Screen::Set(w, h);
        rt->RunFrames(3);
        driver = std::make_unique<engine::ui::UiTestDriver>();
        engine::ui::LayoutCheckOptions o;
        o.width = w;
        o.height = h;
        const auto faults = engine::ui::CheckLayout(o);
        EXPECT_TRUE(faults.empty()) << engine::ui::Describe(faults);
        EXPECT_TRUE(Visible(shows)) << shows;
        // The score's drop shadow (drawn only, so not a control) stays with its text.
        engine::GameObject* canvas = engine::FindGameObject("MainCanvas");
        ASSERT_NE(canvas, nullptr);
        const auto rect = [&](const char* name) {
            return canvas->transform().Find(name)->gameObject().GetComponent<engine::ui::RectTransform>()->worldRect();
        };
        const engine::Rect score = rect("Score"), shadow = rect("Shadow");
        EXPECT_NEAR(shadow.x, score.x, 8);
        EXPECT_NEAR(shadow.y, score.y, 8);
    };
    for (auto [w, h] : {std::pair{540, 960}, std::pair{915, 412}}) {
        SCOPED_TRACE(w);
        engine::Screen::Set(w, h);
        Load();
        ASSERT_TRUE(driver->Click("MainCanvas/Play"));
        Seconds(4);
        ASSERT_EQ(gm().State(), GameState::Playing);
        GameManager* const run = &gm();
        game::CoinManager::Instance()->AddCoins(50);  // the revival is offered
        turnAndCheck(h, w, "MainCanvas/Score");
        EXPECT_EQ(&gm(), run);  // the same run, not a new scene
        EXPECT_EQ(gm().State(), GameState::Playing);
        car().TakeDamage(car().currentHealth);
        ASSERT_EQ(gm().State(), GameState::PreGameOver);
        Seconds(3);
        turnAndCheck(w, h, "MainCanvas/Revival/Card/Continue");
        turnAndCheck(h, w, "MainCanvas/Revival/Card/Continue");
        ASSERT_TRUE(driver->Click("MainCanvas/Revival/Card/NoThanks"));
        Seconds(3);
        ASSERT_EQ(gm().State(), GameState::GameOver);
        turnAndCheck(w, h, "MainCanvas/Restart");
        turnAndCheck(h, w, "MainCanvas/Restart");
        EXPECT_EQ(&gm(), run);
    }
}
