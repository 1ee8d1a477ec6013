/*
 * Imitates push notifications on the desktop: it keeps a subscription id and the state of the
 * permission prompt in the settings store, and answers the prompt without showing a window.
 * Current supplies this version unless Install has set another. Initialize must run before
 * SubscriptionUserId returns anything, and the prompt's answer comes later through RunLater.
 */
#include "sdk/push/PushNotifications.h"

#include <cstdlib>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/device/Deferred.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/store/SettingsStore.h"

using engine::Log;

namespace sdk {

namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<PushNotifications> push;
};
Installed& Slot() {
    static Installed s;
    return s;
}

// A failed save is only logged, so the prompt still reaches its answer.
void StoreInt(engine::SettingsStore& store, std::string_view key, int value) {
    try {
        store.SetInt(key, value);
    } catch (const engine::StoreError& e) {
        Log::Error("Push: {} not stored: {}", key, e.what());
    }
}

}  // namespace

PushNotifications& PushNotifications::Current() {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    if (!s.push) s.push = std::make_shared<DesktopPushNotifications>();
    return *s.push;
}

void PushNotifications::Install(std::shared_ptr<PushNotifications> push) {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    s.push = std::move(push);
}

// Only the exact text "deny" declines; an unset variable or "Deny" accepts.
bool DesktopPushNotifications::AcceptFromEnvironment() {
    const char* v = std::getenv("VANTO_PUSH_PROMPT");
    return !(v && std::string_view(v) == "deny");
}

DesktopPushNotifications::DesktopPushNotifications(engine::SettingsStore* store, bool acceptPrompt)
    : store_(store), acceptPrompt_(acceptPrompt), self_(std::make_shared<DesktopPushNotifications*>(this)) {}

// Queued answers hold self_ weakly and check the pointer inside it, so after this they return
// without touching the object.
DesktopPushNotifications::~DesktopPushNotifications() {
    *self_ = nullptr;
}

engine::SettingsStore& DesktopPushNotifications::Store() const {
    return store_ ? *store_ : engine::Prefs::Settings();
}

void DesktopPushNotifications::Initialize(std::string_view appId) {
    if (appId.empty())
        Log::Warning("Push: initialised without an app id");
    else
        Log::Info("Push: initialised with app id {}", appId);
    initialized_ = true;
    // The id is created once and then reused by later runs, as long as the store keeps it.
    if (Store().GetString(kSubscriptionKey).empty()) {
        try {
            Store().SetString(kSubscriptionKey, engine::detail::RandomHex(16));
        } catch (const engine::StoreError& e) {
            Log::Error("Push: subscription not stored: {}", e.what());
        }
    }
    Log::Info("Push: subscription user id {}", SubscriptionUserId());
}

bool DesktopPushNotifications::HasPrompted() const {
    return Store().GetInt(kPromptedKey, 0) == 1;
}

// The prompt counts as shown before it is answered, so HasPrompted is true even if the program
// ends in between. If this object is destroyed first, `answer` is not called.
void DesktopPushNotifications::PromptForPermission(std::function<void(bool accepted)> answer) {
    Log::Info("Push: permission prompt shown");
    StoreInt(Store(), kPromptedKey, 1);
    std::weak_ptr<DesktopPushNotifications*> weak = self_;
    engine::RunLater([weak, answer = std::move(answer)] {
        auto self = weak.lock();
        if (!self || !*self) return;
        const bool accepted = (*self)->acceptPrompt_;
        StoreInt((*self)->Store(), kAcceptedKey, accepted ? 1 : 0);
        Log::Info("Push: permission {}", accepted ? "accepted" : "declined");
        if (answer) answer(accepted);
    });
}

// Held in memory only, so it has to be set again in each run.
void DesktopPushNotifications::SetExternalUserId(std::string_view userId) {
    externalUserId_ = userId;
    Log::Info("Push: external user id {}", userId);
}

// Empty before Initialize, even when an earlier run has stored an id.
std::string DesktopPushNotifications::SubscriptionUserId() const {
    return initialized_ ? Store().GetString(kSubscriptionKey) : std::string();
}

}  // namespace sdk
