#pragma once
// The outside services the facade calls at start-up and after a login: push notifications,
// advertising identifier, location and the support chat. InstallDeviceServices()
// (platform/facade/DeviceServices.h) points them at the device layer and the SDKs; until then
// each call is logged and does nothing, so a platform built without them (tests) touches no
// device state.
#include <functional>
#include <string>

namespace platform {

struct PlatformServices {
    // Support-chat plug-in.
    std::function<void(const std::string& appId, const std::string& appKey)> initIntercom;
    std::function<void(const std::string& userId, const std::string& gameId, const std::string& gameName)>
        registerIntercomUser;
    // Push-notification SDK.
    std::function<void(const std::string& appId)> initPush;
    std::function<bool()> pushHasPrompted;
    std::function<void()> pushPromptForPermission;
    std::function<void(const std::string& userId)> pushSetExternalUserId;
    // Asks for the advertising identifier; the answer (id, error) may come later, on the main loop.
    std::function<void(std::function<void(const std::string& id, const std::string& error)>)>
        requestAdvertisingId;
    // Starts the location service (QuorvixGPS.Init) with or without the permission prompt.
    std::function<void(bool askPermission)> initLocation;
    // The application's product name.
    std::string productName = "Vanto";

    static PlatformServices& Current();
};

}  // namespace platform
