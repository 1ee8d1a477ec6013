/*
 * Drives the run's state machine frame by frame through a registered scene: start screen, playing,
 * game over, revival, restart and return to the main screen. Each test loads the scene, steps one
 * frame so the player's car exists, then calls the manager or raises an event and checks the state
 * before and after further frames. That timing is the point: game over takes effect inside the
 * call, while a start, a revival or a reload needs more frames. State changes are recorded as new
 * and old pairs, and hooks on the platform link stand in for the platform until the last test uses
 * the bridge component.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/run/PlatformLink.h"
#include "game/run/PlayerEvents.h"
#include "game/shell/CharacterEvents.h"
#include "tests/game/GameTestSupport.h"
#include "platform/facade/QuorvixHelper.h"
#include "tests/game/RunSceneSupport.h"

using namespace game;
using engine::Vector3;

namespace {

class RunLifecycle : public gametest::StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // The restart flag and the game count are static, so they outlive a scene and a test;
        // without this reset a test would inherit them from the one before.
        GameManager::isRestart = false;
        GameManager::SetGameCount(0);
        PlatformLink::ResetHooks();
        gametest::RegisterRunScene("RunTest", {});
        changes = std::make_unique<engine::ScopedHandler<GameState, GameState>>(
            GameManager::GameStateChanged(), [this](GameState n, GameState o) { seen.emplace_back(n, o); });
    }
    void TearDown() override {
        // The handler writes into this fixture's list, so it is unsubscribed before the base class
        // tears down.
        changes.reset();
        // Tests install hooks that capture their local variables by reference, and those are gone
        // once the test body returns.
        PlatformLink::ResetHooks();
        StoreFixture::TearDown();
    }
    // Looks the instance up on every call because a reload replaces the manager; a reference kept
    // across a reload would point at the old one.
    GameManager& gm() { return *GameManager::Instance(); }
    void Frames(int n) { rt.RunFrames(n); }

    engine::Runtime rt;
    std::vector<std::pair<GameState, GameState>> seen;
    std::unique_ptr<engine::ScopedHandler<GameState, GameState>> changes;
};

}  // namespace

TEST_F(RunLifecycle, SceneStartPlacesTheSelectedCarAndWaitsOnTheStartScreen) {
    // The choice is stored before the load because the scene start reads it: index 2 gives the car
    // with key CAR2.
    store().SetInt(CharacterManager::CURRENT_CHARACTER_KEY, 2);
    ASSERT_TRUE(rt.LoadSceneNow("RunTest"));
    EXPECT_EQ(gm().PlayerObject(), nullptr);  // placed at the end of the first frame
    Frames(1);
    engine::GameObject* car = gm().PlayerObject();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->transform().position(), Vector3(0, 0.5f, 0));
    engine::Transform* model = car->transform().Find("Car");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->gameObject().GetComponent<Character>()->Key(), "CAR2");
    EXPECT_EQ(model->localPosition(), Vector3(0, 0.5f, 0));
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);

    Frames(30);
    EXPECT_EQ(gm().State(), GameState::Prepare);  // nothing starts without the play control
    EXPECT_TRUE(seen.empty());                    // Prepare was already the state
    // The call alone leaves the state in Prepare; the change to Playing, and its single event,
    // come with the next frame.
    gm().StartGame();
    EXPECT_EQ(gm().State(), GameState::Prepare);
    Frames(1);
    EXPECT_EQ(gm().State(), GameState::Playing);
    EXPECT_EQ(seen, (std::vector<std::pair<GameState, GameState>>{{GameState::Playing, GameState::Prepare}}));
}

TEST_F(RunLifecycle, GameOverTwiceChangesStateOnceButCountsTwice) {
    ASSERT_TRUE(rt.LoadSceneNow("RunTest"));
    Frames(1);
    gm().StartGame();
    Frames(1);
    // Drops the Prepare to Playing change so that only what the two calls cause is compared.
    seen.clear();
    gm().GameOver();
    gm().GameOver();
    EXPECT_EQ(seen,
              (std::vector<std::pair<GameState, GameState>>{{GameState::GameOver, GameState::Playing}}));
    EXPECT_EQ(GameManager::GameCount(), 2);
}

TEST_F(RunLifecycle, PlayerDiedEndsTheRun) {
    ASSERT_TRUE(rt.LoadSceneNow("RunTest"));
    Frames(1);
    gm().StartGame();
    Frames(1);
    // No frame is stepped before the checks, so the event must end the run inside Raise.
    PlayerEvents::PlayerDied().Raise();
    EXPECT_EQ(gm().State(), GameState::GameOver);
    EXPECT_EQ(GameManager::GameCount(), 1);
}

TEST_F(RunLifecycle, RestartReloadsAfterTheDelayAndStartsAtOnceMainScreenDoesNot) {
    ASSERT_TRUE(rt.LoadSceneNow("RunTest"));
    Frames(1);
    gm().StartGame();
    Frames(1);
    gm().GameOver();
    // Kept only to compare addresses; it is not dereferenced after the reload.
    GameManager* old = &gm();
    const double t0 = engine::Time::timeAsDouble();
    gm().RestartGame(0.2f);
    // Five frames make about 0.167 s, short of the 0.2 s delay; the sixth reaches it.
    Frames(5);  // 5/30 s: not yet
    EXPECT_EQ(GameManager::Instance(), old);
    ASSERT_TRUE(rt.RunUntil([&] { return GameManager::Instance() != old; }, 10));
    EXPECT_NEAR(engine::Time::timeAsDouble() - t0, 0.2,
                1e-6);  // reloaded at the end of the frame that reached 0.2 s
    EXPECT_EQ(gm().State(), GameState::Prepare);
    Frames(1);  // the new scene's first frame ends in Playing
    EXPECT_EQ(gm().State(), GameState::Playing);
    // The flag is static and would carry into the next load, so it has to be down again before the
    // return to the main screen below, which must wait in Prepare.
    EXPECT_FALSE(GameManager::isRestart);

    gm().GoToMainScreen();
    Frames(2);
    EXPECT_EQ(gm().State(), GameState::Prepare);
    Frames(20);
    EXPECT_EQ(gm().State(), GameState::Prepare);
    EXPECT_EQ(GameManager::GameCount(), 1);  // survives the reloads
}

TEST_F(RunLifecycle, ChosenCarReplacesThePlayersCar) {
    ASSERT_TRUE(rt.LoadSceneNow("RunTest"));
    Frames(1);
    // A Ref turns false when its object is destroyed, which a plain pointer could not show.
    engine::Ref<engine::GameObject> first(gm().PlayerObject());
    CharacterEvents::ChangeCharacter().Raise(1);
    EXPECT_FALSE(first);  // destroyed at once
    Frames(1);
    ASSERT_NE(gm().PlayerObject(), nullptr);
    EXPECT_EQ(gm().PlayerObject()->transform().Find("Car")->gameObject().GetComponent<Character>()->Key(),
              "CAR1");
    // One car in the scene: the new one replaced the old rather than joining it.
    EXPECT_EQ(engine::FindObjectsOfType<Character>().size(), 1u);
}

TEST_F(RunLifecycle, OpenRequestIsConsumedByTheFirstSceneStartOnly) {
    int opened = 0;
    bool request = true;
    PlatformLink::Hooks hooks;
    // The exchange hands out true once and false from then on, so the scene start after the
    // restart finds no request and the count stays at 1.
    hooks.takeOpenRequest = [&] { return std::exchange(request, false); };
    hooks.openPlatform = [&] { ++opened; };
    PlatformLink::SetHooks(hooks);
    ASSERT_TRUE(rt.LoadSceneNow("RunTest"));
    Frames(1);
    EXPECT_EQ(opened, 1);
    gm().RestartGame(0);
    Frames(3);
    EXPECT_EQ(opened, 1);
}

TEST_F(RunLifecycle, PlatformMatchEndsDirectlyAndTournamentStartSeedsAndRestarts) {
    bool match = false;
    PlatformLink::Hooks hooks;
    // Reads the local by reference, so the test can enter a match midway without setting the hooks
    // again.
    hooks.inPlatformMatch = [&] { return match; };
    PlatformLink::SetHooks(hooks);
    ASSERT_TRUE(rt.LoadSceneNow("RunTest"));
    Frames(1);
    gm().StartGame();
    Frames(1);
    gm().PreGameOver();
    EXPECT_EQ(gm().State(), GameState::PreGameOver);
    // Outside a match the run pauses in PreGameOver and is not counted yet; the count rises only
    // with GameOver.
    EXPECT_EQ(GameManager::GameCount(), 0);

    match = true;
    PlatformLink::StartMatchRun(4711);
    // Taken before any frame runs, since a random draw in between would move the state on. Seeding
    // again with 4711 then gives the value to compare with.
    const auto seeded = engine::Random::state();
    engine::Random::InitState(4711);
    EXPECT_EQ(seeded, engine::Random::state());
    Frames(2);
    EXPECT_EQ(gm().State(), GameState::Playing);  // a fresh run, no start screen
    gm().PreGameOver();
    EXPECT_EQ(gm().State(), GameState::GameOver);  // no revival offer in a match
    EXPECT_EQ(GameManager::GameCount(), 1);
}

TEST_F(RunLifecycle, RevivalReturnsToPlayingAndAnnouncesIt) {
    ASSERT_TRUE(rt.LoadSceneNow("RunTest"));
    Frames(1);
    gm().StartGame();
    Frames(1);
    gm().PreGameOver();
    int revived = 0;
    // The event arrives within the RevivalGame call, while the return to Playing is checked one
    // frame later.
    engine::ScopedHandler<> h(GameManager::RevivalGameEvent(), [&] { ++revived; });
    gm().RevivalGame();
    EXPECT_EQ(revived, 1);
    EXPECT_EQ(gm().currentRevivalAmount, 0);
    Frames(1);
    EXPECT_EQ(gm().State(), GameState::Playing);
}

// With the platform's bridge in play, the game's requests and the tournament start go through it:
// the menu's open request is the bridge's flag, and a tournament start restarts the scene into a
// run that starts at once.
TEST_F(RunLifecycle, TournamentStartThroughTheBridgeRestartsASeededRun) {
    ASSERT_TRUE(rt.LoadSceneNow("RunTest"));
    auto& bridgeGo = engine::GameObject::Create("QuorvixHelper");
    auto& bridge = bridgeGo.AddComponent<platform::QuorvixHelper>();
    ASSERT_EQ(platform::QuorvixHelper::Instance(), &bridge);
    // With the test hooks cleared, requests reach the bridge created above, as its flag shows.
    // Taking the request returns true and lowers that flag.
    PlatformLink::ResetHooks();

    PlatformLink::RequestOpen();
    EXPECT_TRUE(bridge.m_ShoudlOpenQuorvix);
    EXPECT_TRUE(PlatformLink::TakeOpenRequest());
    EXPECT_FALSE(bridge.m_ShoudlOpenQuorvix);
    EXPECT_FALSE(PlatformLink::InPlatformMatch());  // no platform manager: no match

    Frames(2);
    ASSERT_EQ(gm().State(), GameState::Prepare);
    bridge.QuorvixManager_OnTournamentStart(false);
    Frames(3);
    EXPECT_EQ(gm().State(), GameState::Playing);  // the reloaded scene went straight to the run
    EXPECT_EQ(platform::QuorvixHelper::Instance(), &bridge);  // the bridge survived the reload
    // The bridge outlives scene reloads, so the test removes it itself; the immediate form lets
    // the cleared instance be checked without another frame.
    engine::DestroyImmediate(bridgeGo);
    EXPECT_EQ(platform::QuorvixHelper::Instance(), nullptr);
}
