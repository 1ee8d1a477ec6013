/*
 * Keeps one shared attribution object behind a mutex and implements the desktop one, which turns
 * calls into log lines.
 */
#include "sdk/attribution/Attribution.h"

#include <mutex>

#include "engine/core/Log.h"

using engine::Log;

namespace sdk {

namespace {
struct Installed {
    std::mutex mutex;
    std::shared_ptr<Attribution> attribution;
};
Installed& Slot() {
    static Installed s;
    return s;
}
}  // namespace

Attribution& Attribution::Current() {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    // Created on first use; after Install(nullptr) the slot is empty again, so the next call
    // builds a new, unconnected DesktopAttribution.
    if (!s.attribution) s.attribution = std::make_shared<DesktopAttribution>();
    return *s.attribution;
}

void Attribution::Install(std::shared_ptr<Attribution> attribution) {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    s.attribution = std::move(attribution);
}

void DesktopAttribution::Connect(std::string_view key) {
    connected_ = true;
    if (key.empty())
        Log::Warning("Attribution: connected without a key");
    else
        Log::Info("Attribution: connected (key of {} characters)", key.size());
}

void DesktopAttribution::SendEvent(std::string_view name, std::optional<std::string> value) {
    // An early event draws this warning but is still logged below; connected_ does not block it.
    if (!connected_) Log::Warning("Attribution: event \"{}\" sent before connecting", name);
    if (value)
        Log::Info("Attribution: event \"{}\" value \"{}\"", name, *value);
    else
        Log::Info("Attribution: event \"{}\"", name);
}

}  // namespace sdk
