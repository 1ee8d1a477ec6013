#pragma once
// Connects the platform client to the device layer and the outside SDKs: the facade's hooks
// (support chat, push notifications, advertising identifier, location), the window manager's
// support button, and the values of the request headers.
#include "platform/core/DeviceSource.h"

namespace platform {

// What the request headers read once the device services are installed: the push SDK's
// subscription id and prompted flag, the facade's advertising id and location, the device
// identifier and the package identifier.
class DeviceServicesSource : public DeviceSource {
  public:
    std::string PushSubscriptionId() const override;
    bool PushPermissionPrompted() const override;
    std::string AdvertisingId() const override;
    std::string DeviceIdentifier() const override;
    std::string PackageIdentifier() const override;
    std::string GPSLocation() const override;
};

// Points PlatformServices::Current(), QuorvixUI's support button and DeviceInfo at the current
// device services: the support-chat plug-in (QuorvixNativeWrapper), sdk::PushNotifications,
// engine::AdvertisingIdProvider and QuorvixGPS. The services are looked up on each call, so ones
// installed later (tests, another platform layer) are used. Call it once at start-up, before
// the platform core is created; calling it again changes nothing.
void InstallDeviceServices();

}  // namespace platform
