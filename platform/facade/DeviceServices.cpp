/*
 * Answers the platform's questions about the device by forwarding them, at the moment of each
 * call, to the push SDK, the device identity and the Quorvix facade. InstallDeviceServices fills
 * the hooks of the shared PlatformServices object and makes a DeviceServicesSource the source of
 * DeviceInfo. The hooks capture no service object, so nothing has to exist yet at installation. A
 * missing facade yields empty strings, and a missing GPS object a warning.
 */
#include "platform/facade/DeviceServices.h"

#include "engine/core/Log.h"
#include "engine/device/AdvertisingId.h"
#include "engine/device/Deferred.h"
#include "engine/device/DeviceIdentity.h"
#include "platform/core/DeviceInfo.h"
#include "platform/facade/PlatformServices.h"
#include "platform/facade/Quorvix.h"
#include "platform/facade/QuorvixGPS.h"
#include "platform/core/QuorvixNativeWrapper.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "sdk/push/PushNotifications.h"

#include <exception>
#include <memory>

namespace platform {

std::string DeviceServicesSource::PushSubscriptionId() const {
    return sdk::PushNotifications::Current().SubscriptionUserId();
}

bool DeviceServicesSource::PushPermissionPrompted() const {
    return sdk::PushNotifications::Current().HasPrompted();
}

std::string DeviceServicesSource::AdvertisingId() const {
    auto* facade = Quorvix::Instance();
    return facade ? facade->AdvertisingID : std::string();
}

std::string DeviceServicesSource::DeviceIdentifier() const {
    // Read for every request: a data folder that cannot be found must not stop the requests.
    try {
        return engine::DeviceIdentity::DeviceId();
    } catch (const std::exception& e) {
        // An empty identifier is returned after logging, so the request goes on without one.
        engine::Log::Error("Device identifier not available: {}", e.what());
        return {};
    }
}

std::string DeviceServicesSource::PackageIdentifier() const {
    return std::string(engine::DeviceIdentity::kPackageIdentifier);
}

std::string DeviceServicesSource::GPSLocation() const {
    auto* facade = Quorvix::Instance();
    return facade ? facade->GPSLocation : std::string();
}

void InstallDeviceServices() {
    auto& s = PlatformServices::Current();
    s.productName = std::string(engine::DeviceIdentity::kProductName);

    s.initIntercom = [](const std::string& appId, const std::string& appKey) {
        QuorvixNativeWrapper::InitIntercom(appId, appKey);
    };
    s.registerIntercomUser = [](const std::string& userId, const std::string& gameId,
                                const std::string& gameName) {
        QuorvixNativeWrapper::RegisterUserWithUserId(userId, gameId, gameName);
    };
    // This hook is a static member of QuorvixUI and not part of PlatformServices.
    QuorvixUI::openSupportChat = [] { QuorvixNativeWrapper::ShowIntercom(); };

    s.initPush = [](const std::string& appId) { sdk::PushNotifications::Current().Initialize(appId); };
    s.pushHasPrompted = [] { return sdk::PushNotifications::Current().HasPrompted(); };
    s.pushPromptForPermission = [] { sdk::PushNotifications::Current().PromptForPermission(); };
    s.pushSetExternalUserId = [](const std::string& userId) {
        sdk::PushNotifications::Current().SetExternalUserId(userId);
    };

    s.requestAdvertisingId = [](std::function<void(const std::string&, const std::string&)> done) {
        // Calling an empty std::function throws, so a request without a receiver ends before the
        // provider is asked.
        if (!done) return;
        // The callback is moved into shared storage because two lambdas need it: the one given to
        // the provider and the fallback queued when the request is not accepted.
        auto answer =
            std::make_shared<std::function<void(const std::string&, const std::string&)>>(std::move(done));
        // The provider answers later on the main loop; when it cannot answer at all the caller
        // hears so the same way, on a later frame.
        const bool asked = engine::AdvertisingIdProvider::Current().Request(
            [answer](const std::string& id, bool /*trackingEnabled*/, const std::string& error) {
                (*answer)(id, error);
            });
        if (!asked)
            engine::RunLater([answer] { (*answer)("", "no advertising identifier on this platform"); });
    };

    s.initLocation = [](bool askPermission) {
        // Looked up when the hook runs, so the GPS object may be created after installation.
        if (auto* gps = QuorvixGPS::Instance())
            gps->Init(askPermission);
        else
            engine::Log::Warning("Location: no QuorvixGPS among the platform objects");
    };

    // A source that is already a DeviceServicesSource, or derived from it, stays in place, which
    // keeps the same object on a second call. Any other source, or a null one, is replaced.
    if (!std::dynamic_pointer_cast<const DeviceServicesSource>(DeviceInfo::Source()))
        DeviceInfo::SetSource(std::make_shared<DeviceServicesSource>());
}

}  // namespace platform
