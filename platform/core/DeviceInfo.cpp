/*
 * Answers device queries through one process-wide source pointer that SetSource replaces and
 * Source hands out. The getters pass a small lambda to a shared helper, which calls it on the
 * installed source or yields an empty string when none is installed.
 */
#include "platform/core/DeviceInfo.h"

namespace platform {
namespace {

std::shared_ptr<const DeviceSource>& Current() {
    static std::shared_ptr<const DeviceSource> source;
    return source;
}

template <class F>
std::string Read(F&& f) {
    // Tested once here, so the getters' lambdas can take the source by reference without a null
    // check of their own.
    const auto& s = Current();
    return s ? f(*s) : std::string();
}

}  // namespace

std::string DeviceInfo::NotificationID() {
    return Read([](const DeviceSource& s) {
        return s.PushPermissionPrompted() ? s.PushSubscriptionId() : std::string();
    });
}
std::string DeviceInfo::AdvertisingID() {
    return Read([](const DeviceSource& s) { return s.AdvertisingId(); });
}
std::string DeviceInfo::DeviceToken() {
    return Read([](const DeviceSource& s) { return s.DeviceIdentifier(); });
}
std::string DeviceInfo::PackageIdentifier() {
    return Read([](const DeviceSource& s) { return s.PackageIdentifier(); });
}
std::string DeviceInfo::GPSLocation() {
    return Read([](const DeviceSource& s) { return s.GPSLocation(); });
}

void DeviceInfo::SetSource(std::shared_ptr<const DeviceSource> source) {
    Current() = std::move(source);
}
std::shared_ptr<const DeviceSource> DeviceInfo::Source() {
    return Current();
}

}  // namespace platform
