#include "content/platform/PlatformTemplates.h"

#include "platform/ads/AdsManager.h"
#include "platform/core/Quorvix.h"
#include "platform/core/QuorvixGPS.h"
#include "platform/core/QuorvixManager.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/PlatformCanvas.h"

namespace content {

std::shared_ptr<engine::Template> PlatformCanvasTemplate(bool landscape) {
    auto t = engine::Template::Create(landscape ? "Quorvix_Landscape" : "Quorvix_Portrait");
    platform::BuildPlatformCanvas(t->root(), landscape);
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
    root.AddComponent<platform::AdsManager>();
    return t;
}

}  // namespace content
