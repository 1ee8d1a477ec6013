#pragma once
// The fixture of the platform screen tests: fresh stores and data folder, the embedded game-API
// server with its development outbox, a runtime on the virtual clock with the real HTTP client,
// the game's scenes with the platform, and a `Flow` (content/flows/Flow.h) to drive the real
// windows: `Open()` loads the menu and taps PLAY, which opens the platform over the game.
#include "content/Scenes.h"
#include "content/flows/Flow.h"
#include "content/platform/PlatformSetup.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/ui/UiTestDriver.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLink.h"
#include "platform/facade/EmbeddedServer.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "tests/platform/PlatformTestStores.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace platformtest {

class ScreenFixture : public StoresFixture {
  protected:
    // Set before SetUp (in the test class's constructor) to change the server or the client.
    platform::EmbeddedServerOptions serverOptions_;
    platform::PlatformConfig config_;  // defaults: the embedded server

    void SetUp() override {
        StoresFixture::SetUp();
        engine::Random::InitState(11);
        serverOptions_.dataDir = (dir_ / "server").string();
        serverOptions_.dev = true;
        std::string error;
        ASSERT_TRUE(platform::UseEmbeddedServerIfNeeded(config_, server_, serverOptions_, &error)) << error;
        rt_ = std::make_unique<engine::Runtime>();
        platform::QuorvixManager::InstallHttpClient(*rt_, config_);
        content::RegisterScenes();
        content::UsePlatform(config_);
        ::game::PlatformLink::ResetHooks();
        flow_ = std::make_unique<content::flows::Flow>(*rt_, content::flows::Flow::Args{}, &log_);
    }
    void TearDown() override {
        flow_.reset();
        rt_.reset();
        content::UseNoPlatform();
        if (server_) server_->Stop();
        ::game::GameManager::isRestart = false;
        StoresFixture::TearDown();
    }

    // The menu, then PLAY: the platform opens (the tutorial without a session, else the lobby).
    void Open() { content::flows::Start(*flow_); }

    content::flows::Flow& flow() { return *flow_; }
    platform::QuorvixUI& UI() const { return *platform::QuorvixUI::Instance(); }
    engine::Runtime& rt() { return *rt_; }
    std::string ServerUrl() const { return server_ ? server_->BaseUrl() : std::string(); }

    std::unique_ptr<platform::EmbeddedServer> server_;
    std::unique_ptr<engine::Runtime> rt_;
    std::unique_ptr<content::flows::Flow> flow_;
    std::ostringstream log_;  // the flow's "window: NAME" lines
};

}  // namespace platformtest
