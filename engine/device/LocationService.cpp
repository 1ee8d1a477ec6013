#include "engine/device/LocationService.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/device/Deferred.h"
#include "engine/store/SettingsStore.h"

namespace engine {

namespace {

double Now() {
    if (Runtime* rt = Runtime::TryCurrent()) return rt->time().unscaledTime;
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::optional<double> ParseDouble(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

struct Installed {
    std::mutex mutex;
    std::shared_ptr<LocationService> service;
};
Installed& Slot() {
    static Installed s;
    return s;
}

}  // namespace

std::optional<LocationFix> ParseLocationFix(std::string_view text) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto lat = ParseDouble(text.substr(0, comma));
    auto lon = ParseDouble(text.substr(comma + 1));
    if (!lat || !lon || std::abs(*lat) > 90 || std::abs(*lon) > 180) return std::nullopt;
    return LocationFix{*lat, *lon};
}

DesktopLocationOptions DesktopLocationOptions::FromEnvironment() {
    DesktopLocationOptions o;
    if (const char* fix = std::getenv("VANTO_LOCATION"); fix && *fix) {
        o.fix = ParseLocationFix(fix);
        if (!o.fix) Log::Error("VANTO_LOCATION must be \"<latitude>,<longitude>\" in degrees; ignored");
    }
    if (const char* prompt = std::getenv("VANTO_LOCATION_PROMPT"); prompt && *prompt) {
        const std::string_view p = prompt;
        if (p == "grant")
            o.promptAnswer = true;
        else if (p == "deny")
            o.promptAnswer = false;
        else
            Log::Error("VANTO_LOCATION_PROMPT must be grant or deny; the prompt is denied");
    }
    return o;
}

LocationService& LocationService::Current() {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    if (!s.service) s.service = std::make_shared<DesktopLocationService>();
    return *s.service;
}

void LocationService::Install(std::shared_ptr<LocationService> service) {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    s.service = std::move(service);
}

DesktopLocationService::DesktopLocationService(DesktopLocationOptions options, SettingsStore* store)
    : options_(options), store_(store), self_(std::make_shared<DesktopLocationService*>(this)) {}

DesktopLocationService::~DesktopLocationService() {
    *self_ = nullptr;
}

SettingsStore& DesktopLocationService::Store() const {
    return store_ ? *store_ : Prefs::Settings();
}

LocationPermission DesktopLocationService::permission() const {
    const int v = Store().GetInt(kPermissionKey, 0);
    return v == 1   ? LocationPermission::Granted
           : v == 2 ? LocationPermission::Denied
                    : LocationPermission::NotAsked;
}

void DesktopLocationService::SetPermission(LocationPermission p) {
    try {
        Store().SetInt(kPermissionKey, static_cast<int>(p));
    } catch (const StoreError& e) {
        Log::Error("Location permission not stored: {}", e.what());
    }
}

bool DesktopLocationService::HasPermission() const {
    return permission() == LocationPermission::Granted;
}

void DesktopLocationService::RequestPermission(std::function<void(bool granted)> answer) {
    if (answer) pendingAnswers_.push_back(std::move(answer));
    if (promptOpen_) return;
    promptOpen_ = true;
    const bool already = HasPermission();
    if (!already) Log::Info("Location: permission prompt for {}", kFineLocationPermission);
    std::weak_ptr<DesktopLocationService*> weak = self_;
    RunLater(
        [weak] {
            if (auto self = weak.lock(); self && *self) (*self)->Answer();
        },
        already ? 0.0f : options_.promptSeconds);
}

void DesktopLocationService::Answer() {
    promptOpen_ = false;
    bool granted = HasPermission();
    if (!granted) {
        granted = options_.promptAnswer.value_or(false);
        SetPermission(granted ? LocationPermission::Granted : LocationPermission::Denied);
        Log::Info("Location: permission {}", granted ? "granted" : "denied");
    }
    auto answers = std::move(pendingAnswers_);
    pendingAnswers_.clear();
    for (auto& a : answers) a(granted);
}

void DesktopLocationService::Start() {
    started_ = true;
    startedAt_ = Now();
}

void DesktopLocationService::Stop() {
    started_ = false;
}

LocationServiceStatus DesktopLocationService::status() const {
    if (!started_) return LocationServiceStatus::Stopped;
    if (!HasPermission()) return LocationServiceStatus::Failed;
    if (options_.fixSeconds < 0 || Now() - startedAt_ < options_.fixSeconds)
        return LocationServiceStatus::Initializing;
    if (!options_.fix) return LocationServiceStatus::Failed;
    last_ = options_.fix;
    return LocationServiceStatus::Running;
}

std::optional<LocationFix> DesktopLocationService::lastFix() const {
    status();  // a fix that has arrived by now becomes the last one
    return last_;
}

}  // namespace engine
