#pragma once
// The platform as the game creates it: a bridge whose template holds the manager, the facade,
// the web service and the ads manager; the manager creates the canvas from its template.
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "platform/ads/AdsManager.h"
#include "platform/facade/JoinMatchAssistant.h"
#include "platform/facade/Quorvix.h"
#include "platform/facade/QuorvixHelper.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/PlatformCanvas.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "tests/platform/PlatformTestStores.h"
#include "tests/platform/transport/ScriptedServer.h"

#include <memory>
#include <string>
#include <vector>

namespace platformtest {

inline std::shared_ptr<engine::Template> CanvasTemplate(bool landscape) {
    auto t = engine::Template::Create(landscape ? "Quorvix_Landscape" : "Quorvix_Portrait");
    platform::BuildPlatformCanvas(t->root(), landscape);
    return t;
}

inline std::shared_ptr<engine::Template> SdkTemplate(const platform::PlatformConfig& config) {
    auto t = engine::Template::Create("QuorvixSDK");
    auto& root = t->root();
    auto& m = root.AddComponent<platform::QuorvixManager>();
    m.ApplyConfig(config);
    m.m_Portrait = CanvasTemplate(false);
    m.m_Landscape = CanvasTemplate(true);
    root.AddComponent<platform::Quorvix>();
    root.AddComponent<platform::QuorvixWebService>();
    root.AddComponent<platform::AdsManager>();
    return t;
}

class PlatformWorld : public StoresFixture {
  protected:
    void SetUp() override {
        StoresFixture::SetUp();
        device_->deviceIdentifier = "device-world";
        rt_ = std::make_unique<engine::Runtime>();
        http_ = platform::HttpSystem::For(*rt_);
        platform::QuorvixHelper::SetRestartGame([this](float delay) {
            restarts_.push_back(delay);
            firstRandomAfterRestart_.push_back(engine::Random::Range(0, 1'000'000));
            return true;
        });
    }
    void TearDown() override {
        platform::QuorvixHelper::SetRestartGame(nullptr);
        http_.reset();
        rt_.reset();
        StoresFixture::TearDown();
    }

    // Creates the bridge (which creates the platform core) against this base URL.
    void CreatePlatform(const std::string& baseUrl, bool landscape = false) {
        platform::PlatformConfig c;
        c.customDeployment = baseUrl;
        c.landscape = landscape;
        sdk_ = SdkTemplate(c);
        AddBridge("QuorvixHelper");
        rt_->Step();  // Start: the bridge subscribes
    }

    // A bridge as a scene carries it: its template is set before it wakes.
    engine::GameObject& AddBridge(const std::string& name) {
        auto& go = engine::GameObject::Create(name);
        go.SetActive(false);
        go.AddComponent<platform::QuorvixHelper>().m_QuorvixSDK = sdk_;
        go.SetActive(true);
        return go;
    }

    platform::QuorvixManager& Manager() { return *platform::QuorvixManager::Instance(); }
    platform::Quorvix& Facade() { return *platform::Quorvix::Instance(); }
    platform::QuorvixUI& UI() { return *platform::QuorvixUI::Instance(); }
    platform::AdsManager& Ads() { return *platform::AdsManager::Instance(); }
    platform::QuorvixWebService& WS() { return *platform::QuorvixWebService::Instance(); }

    bool Settle() { return PumpUntilSettled(*rt_, *http_); }

    std::unique_ptr<engine::Runtime> rt_;
    std::shared_ptr<platform::HttpSystem> http_;
    std::shared_ptr<engine::Template> sdk_;
    std::vector<float> restarts_;
    std::vector<int> firstRandomAfterRestart_;
};

}  // namespace platformtest
