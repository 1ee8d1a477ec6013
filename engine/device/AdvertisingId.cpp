/*
 * Serves the advertising identifier from a single mutex-guarded provider slot, which is filled
 * with the desktop provider on first use. The desktop provider loads or creates its identifier
 * file during the request itself, then passes the result, failure included, to RunLater for
 * delivery.
 */
#include "engine/device/AdvertisingId.h"

#include <mutex>

#include "engine/core/Log.h"
#include "engine/device/Deferred.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/store/SettingsStore.h"

namespace engine {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<AdvertisingIdProvider> provider;
};
Installed& Slot() {
    static Installed s;
    return s;
}

bool IsUuid(std::string_view s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = s[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Cuts 32 random hex digits into groups of 8-4-4-4-12; the four dashes bring the length to the 36
// characters that IsUuid requires.
std::string NewUuid() {
    std::string h = detail::RandomHex(16);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" +
           h.substr(20);
}

}  // namespace

AdvertisingIdProvider& AdvertisingIdProvider::Current() {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    if (!s.provider) s.provider = std::make_shared<DesktopAdvertisingIdProvider>();
    return *s.provider;
}

void AdvertisingIdProvider::Install(std::shared_ptr<AdvertisingIdProvider> provider) {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    // A null provider empties the slot, so the next Current() builds a new desktop one.
    s.provider = std::move(provider);
}

bool DesktopAdvertisingIdProvider::Request(Answer answer) {
    std::string id, error;
    try {
        id = detail::LoadOrCreateIdFile(UserDataDir(), "advertising-id", &IsUuid, &NewUuid);
    } catch (const std::exception& e) {
        error = e.what();
        Log::Error("Advertising id: {}", error);
    }
    // The error text decides the tracking flag: after an exception the answer gets an empty id,
    // false and the message.
    RunLater([answer = std::move(answer), id, error] {
        if (answer) answer(id, error.empty(), error);
    });
    return true;
}

}  // namespace engine
