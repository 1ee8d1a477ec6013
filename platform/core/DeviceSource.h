#pragma once
// What the platform client reads from the device and its outside SDKs for the request headers.
// The components that know these values (push SDK, advertising-id query, the facade's location)
// install an implementation with DeviceInfo::SetSource; until then every value is empty.
#include <string>

namespace platform {

class DeviceSource {
  public:
    virtual ~DeviceSource() = default;
    // The push SDK's subscription user id ("" when it has none).
    virtual std::string PushSubscriptionId() const = 0;
    // Whether the push SDK has already asked the user for notification permission.
    virtual bool PushPermissionPrompted() const = 0;
    // The advertising identifier obtained at start-up, "" until it has arrived.
    virtual std::string AdvertisingId() const = 0;
    // The platform's unique device identifier.
    virtual std::string DeviceIdentifier() const = 0;
    // The application's package identifier (sent with token purchases).
    virtual std::string PackageIdentifier() const = 0;
    // The last location fix as "latitude,longitude", or "".
    virtual std::string GPSLocation() const = 0;
};

// A source holding plain values; owners update the fields as the values become known.
class StaticDeviceSource : public DeviceSource {
  public:
    std::string pushSubscriptionId;
    bool pushPermissionPrompted = false;
    std::string advertisingId;
    std::string deviceIdentifier;
    std::string packageIdentifier;
    std::string gpsLocation;

    std::string PushSubscriptionId() const override { return pushSubscriptionId; }
    bool PushPermissionPrompted() const override { return pushPermissionPrompted; }
    std::string AdvertisingId() const override { return advertisingId; }
    std::string DeviceIdentifier() const override { return deviceIdentifier; }
    std::string PackageIdentifier() const override { return packageIdentifier; }
    std::string GPSLocation() const override { return gpsLocation; }
};

}  // namespace platform
