#include "platform/facade/QuorvixGPS.h"

#include "engine/core/Log.h"
#include "engine/device/LocationService.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixUtils.h"

namespace platform {
namespace {

QuorvixGPS* g_gps = nullptr;

// The service is looked up at each use rather than held: tests (and a platform layer that
// changes its mind) may install another one while a task waits.
engine::LocationService& Service() {
    return engine::LocationService::Current();
}

}  // namespace

QuorvixGPS* QuorvixGPS::Instance() {
    return g_gps;
}

void QuorvixGPS::Awake() {
    g_gps = this;
}

void QuorvixGPS::OnDestroy() {
    if (g_gps == this) g_gps = nullptr;
}

std::string QuorvixGPS::FormatLocation(double latitude, double longitude) {
    return QuorvixUtils::FormatGeneral(static_cast<float>(latitude)) + "," +
           QuorvixUtils::FormatGeneral(static_cast<float>(longitude));
}

void QuorvixGPS::Init(bool _CallPermition) {
    if (_CallPermition && !Service().HasPermission()) Service().RequestPermission();
    StartTask(CheckPermitionNextFrame());
}

engine::Task QuorvixGPS::CheckPermitionNextFrame() {
    co_await engine::NextFrame();
    CheckPermition();
}

void QuorvixGPS::CheckPermition() {
    engine::Log::Info("CheckPermition");
    // A task that is still running keeps running; both write, the later write wins.
    if (Service().HasPermission()) StartTask(StartLocationService());
}

engine::Task QuorvixGPS::StartLocationService() {
    using Status = engine::LocationServiceStatus;
    Service().Start();
    int maxWait = kMaxInitialisingWaits;
    while (Service().status() == Status::Initializing && maxWait > 0) {
        // The device initialises in real time, whatever the game's time scale is.
        co_await engine::WaitRealtime(1.0f);
        --maxWait;
    }
    // Out of allowance (still initialising, or just done after the last wait) or failed: the
    // location stays as it was.
    if (maxWait > 0 && Service().status() != Status::Failed) {
        if (const auto fix = Service().lastFix()) {
            if (auto* facade = Quorvix::Instance())
                facade->GPSLocation = FormatLocation(fix->latitude, fix->longitude);
        }
    }
    Service().Stop();
    auto* facade = Quorvix::Instance();
    engine::Log::Info("GPSLocation - {}", facade ? facade->GPSLocation : std::string());
}

}  // namespace platform
