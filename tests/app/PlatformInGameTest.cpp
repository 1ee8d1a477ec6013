// The platform inside the running game, as `vanto` sets it up: the embedded game-API server, the
// menu scene's bridge, the menu's play button opening the platform over the game scene, and the
// platform's windows handing the screen back so the run can start.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "content/Scenes.h"
#include "content/game/GameTemplates.h"
#include "content/platform/PlatformSetup.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTestDriver.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLink.h"
#include "game/shell/MainMenuController.h"
#include "game/shell/UIManager.h"
#include "platform/facade/EmbeddedServer.h"
#include "platform/facade/QuorvixHelper.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "tests/platform/PlatformTestStores.h"

namespace {

using engine::ui::UiTestDriver;

constexpr const char* kStartWindow = "Quorvix_Portrait/UIParent/OnboardingTutorialScreen/StartWindow";

class PlatformInGameTest : public platformtest::StoresFixture {
  protected:
    void SetUp() override {
        StoresFixture::SetUp();
        engine::Random::InitState(11);
        platform::EmbeddedServerOptions options;
        options.dataDir = (dir_ / "server").string();
        std::string error;
        ASSERT_TRUE(platform::UseEmbeddedServerIfNeeded(config_, server_, options, &error)) << error;
        ASSERT_TRUE(server_);
        rt_ = std::make_unique<engine::Runtime>();
        platform::QuorvixManager::InstallHttpClient(*rt_, config_);
        content::RegisterScenes();
        content::UsePlatform(config_);
        ::game::PlatformLink::ResetHooks();
    }
    void TearDown() override {
        rt_.reset();
        content::UseNoPlatform();
        if (server_) server_->Stop();
        ::game::GameManager::isRestart = false;
        StoresFixture::TearDown();
    }

    void LoadMenu() {
        ASSERT_TRUE(rt_->LoadSceneNow("Menu"));
        rt_->RunFrames(3);
    }
    // A driver per call: each scene brings its own event system.
    static bool Click(const std::string& path) { return UiTestDriver().Click(path); }
    static bool Visible(const std::string& path) { return UiTestDriver().IsVisible(path); }
    static std::string TextOf(const std::string& path) { return UiTestDriver().GetText(path); }
    std::string ActiveScene() const { return engine::SceneManager::GetActiveScene().name(); }
    // The start page registers a guest account at once; its loading bar covers the page meanwhile.
    void WaitForGuest() {
        ASSERT_TRUE(rt_->RunUntil([] {
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            auto* ui = platform::QuorvixUI::Instance();
            return !platform::QuorvixPrefs::AccessToken().empty() && ui && !ui->loadingBar->IsShown();
        }, 2000));
    }
    platform::QuorvixUI& UI() const { return *platform::QuorvixUI::Instance(); }

    platform::PlatformConfig config_;  // defaults: no server configured
    std::unique_ptr<platform::EmbeddedServer> server_;
    std::unique_ptr<engine::Runtime> rt_;
};

TEST_F(PlatformInGameTest, MenuPlayOpensThePlatformOverTheGameAndItsControlReturnsToTheRun) {
    EXPECT_EQ(config_.customDeployment.rfind("http://127.0.0.1:", 0), 0u) << config_.customDeployment;
    LoadMenu();
    auto* bridge = platform::QuorvixHelper::Instance();
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(platform::QuorvixManager::Instance(), nullptr);
    EXPECT_EQ(platform::QuorvixManager::Instance()->ServerBaseUrl(), server_->BaseUrl());
    ASSERT_NE(platform::QuorvixUI::Instance(), nullptr);
    EXPECT_FALSE(UI().isUIenabled());
    EXPECT_FALSE(bridge->m_ShoudlOpenQuorvix);

    ASSERT_TRUE(Visible("MenuCanvas/Play"));
    EXPECT_EQ(TextOf("MenuCanvas/TitleBand/Title"), "VANTO");
    ASSERT_TRUE(Click("MenuCanvas/Play"));
    EXPECT_TRUE(bridge->m_ShoudlOpenQuorvix);  // set by the button, consumed by the game scene
    rt_->RunFrames(3);

    // The game scene's first frame took the one-shot request and opened the onboarding start page.
    EXPECT_EQ(ActiveScene(), "Main");
    EXPECT_EQ(platform::QuorvixHelper::Instance(), bridge);
    EXPECT_FALSE(bridge->m_ShoudlOpenQuorvix);
    EXPECT_EQ(engine::FindObjectsOfType<engine::ui::EventSystem>().size(), 1u);  // taps are delivered once
    EXPECT_TRUE(UI().isUIenabled());
    EXPECT_TRUE(UI().onboardingTutorialUI->IsWindowActive("StartWindow"));
    EXPECT_TRUE(Visible(std::string(kStartWindow) + "/TitleBar/Title"));
    EXPECT_EQ(TextOf(std::string(kStartWindow) + "/TitleBar/Title"), "Welcome");
    // The platform covers the game: the game's own play button cannot be tapped through it.
    EXPECT_FALSE(Click("MainCanvas/Play"));
    ASSERT_NE(::game::GameManager::Instance(), nullptr);
    EXPECT_EQ(::game::GameManager::Instance()->State(), ::game::GameState::Prepare);

    WaitForGuest();
    ASSERT_TRUE(Click(std::string(kStartWindow) + "/TitleBar/Close"));
    rt_->Step();
    EXPECT_FALSE(UI().isUIenabled());
    EXPECT_TRUE(UI().onboardingTutorialUI->ActiveWindows().empty());
    ASSERT_TRUE(Click("MainCanvas/Play"));
    rt_->RunFrames(3);
    EXPECT_EQ(::game::GameManager::Instance()->State(), ::game::GameState::Playing);
    // Restarts of the run do not reopen the platform: the request was one-shot.
    ::game::GameManager::Instance()->RestartGame(0);
    rt_->RunFrames(5);
    EXPECT_EQ(ActiveScene(), "Main");
    EXPECT_FALSE(UI().isUIenabled());
}

// The game's own open-platform control (the start screen's tournaments button) reaches the same bridge; with
// a stored session the lobby opens. A menu loaded again brings a second bridge, which goes away without a
// second core.
TEST_F(PlatformInGameTest, GameOpensThePlatformAgainAndMenuReloadsKeepOneCore) {
    LoadMenu();
    auto* bridge = platform::QuorvixHelper::Instance();
    ASSERT_TRUE(Click("MenuCanvas/Play"));
    rt_->RunFrames(3);
    WaitForGuest();
    ASSERT_TRUE(Click(std::string(kStartWindow) + "/TitleBar/Close"));
    rt_->Step();

    platform::QuorvixPrefs::SetAccessToken("a-session");
    ASSERT_TRUE(Click("MainCanvas/MenuButtons/Tournaments"));
    rt_->Step();
    EXPECT_TRUE(UI().isUIenabled());
    EXPECT_TRUE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));
    // The lobby is loading the profile of a session the server does not know: its loading bar
    // covers the window, so the platform is left through the window manager.
    UI().BackToGame();
    rt_->Step();
    EXPECT_FALSE(UI().isUIenabled());

    ASSERT_TRUE(rt_->LoadSceneNow("Menu"));
    rt_->RunFrames(2);
    EXPECT_EQ(platform::QuorvixHelper::Instance(), bridge);
    EXPECT_EQ(engine::FindObjectsOfType<platform::QuorvixHelper>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<platform::QuorvixManager>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<platform::QuorvixUI>().size(), 1u);
}

// Without a platform set up (bot runs, the game alone) the menu carries no bridge and its play
// button still starts the game, which stays offline.
TEST_F(PlatformInGameTest, MenuWithoutPlatformPlaysOffline) {
    content::UseNoPlatform();
    LoadMenu();
    EXPECT_EQ(platform::QuorvixHelper::Instance(), nullptr);
    ASSERT_TRUE(Click("MenuCanvas/Play"));
    rt_->RunFrames(3);
    EXPECT_EQ(ActiveScene(), "Main");
    EXPECT_EQ(platform::QuorvixUI::Instance(), nullptr);
    EXPECT_FALSE(::game::PlatformLink::TakeOpenRequest());  // consumed by the game scene
}

// The menu's ground: every direct child gets the one picked material; deeper objects and an
// empty material list change nothing.
TEST_F(PlatformInGameTest, MenuGroundGetsOneRandomMaterial) {
    content::UseNoPlatform();
    LoadMenu();
    auto menus = engine::FindObjectsOfType<::game::MainMenuController>();
    ASSERT_EQ(menus.size(), 1u);
    ::game::MainMenuController& menu = *menus[0];
    const auto& materials = content::game::Templates().groundMaterials;
    ASSERT_GE(materials.size(), 2u);

    engine::GameObject& parent = engine::GameObject::Create("Pieces");
    auto mesh = engine::Mesh::CreatePlane();
    std::vector<engine::MeshRenderer*> pieces;
    for (int i = 0; i < 3; ++i)
        pieces.push_back(&parent.AddChild("Piece").AddComponent<engine::MeshRenderer>(mesh, nullptr));
    auto& deep = pieces[0]->gameObject().AddChild("Deep").AddComponent<engine::MeshRenderer>(mesh, nullptr);
    menu.m_GroundParent = parent;

    std::set<const engine::Material*> seen;
    for (int round = 0; round < 24; ++round) {
        menu.ChangeGroundMaterial();
        const engine::Material* first = pieces[0]->sharedMaterial.get();
        ASSERT_NE(first, nullptr);
        for (auto* p : pieces) EXPECT_EQ(p->sharedMaterial.get(), first);
        bool known = false;
        for (const auto& m : materials) known |= m.get() == first;
        EXPECT_TRUE(known);
        seen.insert(first);
    }
    EXPECT_GT(seen.size(), 1u) << "the pick should vary";
    EXPECT_EQ(deep.sharedMaterial, nullptr);

    menu.groundMaterials.clear();
    const auto* before = pieces[1]->sharedMaterial.get();
    menu.ChangeGroundMaterial();
    EXPECT_EQ(pieces[1]->sharedMaterial.get(), before);

    // The scene's own ground pieces all wear one of the materials.
    engine::GameObject* ground = engine::FindGameObject("MenuGround");
    ASSERT_NE(ground, nullptr);
    ASSERT_GT(ground->transform().childCount(), 1);
    const auto* shared = ground->transform()
                             .GetChild(0)
                             .gameObject()
                             .GetComponent<engine::MeshRenderer>()
                             ->sharedMaterial.get();
    for (int i = 0; i < ground->transform().childCount(); ++i)
        EXPECT_EQ(ground->transform()
                      .GetChild(i)
                      .gameObject()
                      .GetComponent<engine::MeshRenderer>()
                      ->sharedMaterial.get(),
                  shared);
}

}  // namespace
