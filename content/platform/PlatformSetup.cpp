#include "content/platform/PlatformSetup.h"

#include "content/platform/PlatformTemplates.h"
#include "engine/device/DeviceIdentity.h"
#include "platform/net/QuorvixWebService.h"
#include "sdk/purchases/PurchaseSandbox.h"

namespace content {
namespace {
std::shared_ptr<engine::Template>& Sdk() {
    static std::shared_ptr<engine::Template> sdk;
    return sdk;
}
}  // namespace

void UsePlatform(const platform::PlatformConfig& config) {
    Sdk() = QuorvixSdkTemplate(config);
    // The desktop purchase service, signing with the key the configuration shares with the server.
    sdk::purchases::SandboxOptions purchases;
    purchases.signingKey = config.purchaseSandboxKey;
    purchases.packageName = std::string(engine::DeviceIdentity::kPackageIdentifier);
    sdk::purchases::PurchaseService::Install(std::make_shared<sdk::purchases::PurchaseSandbox>(purchases));
}

void UseNoPlatform() {
    Sdk().reset();
    sdk::purchases::PurchaseService::Install(nullptr);
    platform::QuorvixWebService::fbHelperFactory = nullptr;
}

std::shared_ptr<engine::Template> PlatformSdk() {
    return Sdk();
}

}  // namespace content
