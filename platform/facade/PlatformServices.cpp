#include "platform/facade/PlatformServices.h"

#include "engine/core/Log.h"

namespace platform {

PlatformServices& PlatformServices::Current() {
    static PlatformServices services = [] {
        PlatformServices s;
        // Until the device layer installs its own: the support chat needs the Android bridge,
        // which this build does not have, so its calls fail and are logged.
        s.initIntercom = [](const std::string&, const std::string&) {
            engine::Log::Warning(
                ".InitIntercom Exception:the support-chat plug-in is not available on this platform");
        };
        s.registerIntercomUser = [](const std::string&, const std::string&, const std::string&) {
            engine::Log::Warning(
                ".RegisterIntercomUserWithId Exception:the support-chat plug-in is not available on this "
                "platform");
        };
        s.initPush = [](const std::string&) { engine::Log::Info("Push notifications: no SDK installed"); };
        s.pushHasPrompted = [] { return true; };
        s.pushPromptForPermission = [] {};
        s.pushSetExternalUserId = [](const std::string&) {};
        s.requestAdvertisingId = [](std::function<void(const std::string&, const std::string&)> done) {
            if (done) done("", "no advertising identifier on this platform");
        };
        s.initLocation = [](bool) { engine::Log::Info("Location: no service installed"); };
        return s;
    }();
    return services;
}

}  // namespace platform
