#pragma once
// The device identity sent in the request headers.
#include "platform/core/DeviceSource.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class DeviceInfo {
  public:
    static std::string_view Platform() { return "Android"; }
    // The push subscription id, but only once the push SDK has prompted for permission.
    static std::string NotificationID();
    static std::string AdvertisingID();
    static std::string DeviceToken();

    // Not device identity proper, read through the same source for the request headers.
    static std::string PackageIdentifier();
    static std::string GPSLocation();

    // Installs the source every property reads (nullptr: all values empty).
    static void SetSource(std::shared_ptr<const DeviceSource> source);
    static std::shared_ptr<const DeviceSource> Source();
};

}  // namespace platform
