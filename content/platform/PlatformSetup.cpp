/*
 * Keeps the platform's core-object template in one shared slot, which is null until UsePlatform
 * fills it and again after UseNoPlatform.
 */
#include "content/platform/PlatformSetup.h"

#include "content/platform/PlatformTemplates.h"
#include "platform/net/QuorvixWebService.h"

namespace content {
namespace {
std::shared_ptr<engine::Template>& Sdk() {
    static std::shared_ptr<engine::Template> sdk;
    return sdk;
}
}  // namespace

void UsePlatform(const platform::PlatformConfig& config) {
    Sdk() = QuorvixSdkTemplate(config);
}

void UseNoPlatform() {
    Sdk().reset();
    // Building the template set this factory, so it goes together with the template.
    platform::QuorvixWebService::fbHelperFactory = nullptr;
}

std::shared_ptr<engine::Template> PlatformSdk() {
    return Sdk();
}

}  // namespace content
