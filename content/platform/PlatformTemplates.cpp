#include "content/platform/PlatformTemplates.h"

#include "platform/ads/AdsManager.h"
#include "platform/facade/Quorvix.h"
#include "platform/facade/QuorvixGPS.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/account/AccountWindows.h"
#include "platform/ui/account/QuorvixFBHelper.h"
#include "platform/ui/shell/PlatformCanvas.h"
#include "platform/ui/store/InAppPurchaser.h"
#include "platform/ui/store/StoreWindows.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/tournaments/TournamentLobby.h"
#include "platform/ui/tournaments/TournamentWindows.h"

namespace content {

// The builders are registered once, on the first call, and both canvases share them. A new group
// of windows has to be registered in here to reach either canvas.
const platform::WindowBuilders& PlatformWindows() {
    static const platform::WindowBuilders builders = [] {
        platform::WindowBuilders b;
        platform::RegisterOnboardingWindows(b);
        platform::RegisterLandingWindows(b);
        platform::RegisterProfileWindows(b);
        platform::RegisterLobbyWindows(b);
        platform::RegisterLeaderboardWindows(b);
        platform::RegisterStoreWindows(b);
        platform::RegisterFreeTokensWindows(b);
        return b;
    }();
    return builders;
}

// Builds a new template on each call; nothing is cached here.
std::shared_ptr<engine::Template> PlatformCanvasTemplate(bool landscape) {
    auto t = engine::Template::Create(landscape ? "Quorvix_Landscape" : "Quorvix_Portrait");
    platform::BuildPlatformCanvas(t->root(), landscape, PlatformWindows());
    // The game's own picture, shown where a tournament has none.
    if (auto* ui = t->root().GetComponent<platform::QuorvixUI>()) ui->gameTexture = platform::GamePicture();
    return t;
}

std::shared_ptr<engine::Template> QuorvixSdkTemplate(const platform::PlatformConfig& config) {
    auto t = engine::Template::Create("QuorvixSDK");
    auto& root = t->root();
    auto& manager = root.AddComponent<platform::QuorvixManager>();
    manager.ApplyConfig(config);
    manager.m_Portrait = PlatformCanvasTemplate(false);
    manager.m_Landscape = PlatformCanvasTemplate(true);
    root.AddComponent<platform::Quorvix>();
    // Beside the facade, so that the facade's start (location without a prompt) reaches it.
    root.AddComponent<platform::QuorvixGPS>();
    root.AddComponent<platform::QuorvixWebService>();
    // The web service's Facebook sign-in, made when the service wakes (it cannot name the
    // account screens itself).
    platform::QuorvixWebService::fbHelperFactory = [key = config.facebookSecret] {
        return platform::QuorvixFBHelper::Create(key);
    };
    root.AddComponent<platform::AdsManager>();
    // Starts the purchase service, which delivers the purchases still waiting for confirmation.
    root.AddComponent<platform::InAppPurchaser>();
    return t;
}

}  // namespace content
