#pragma once
// The device's location service with its run-time permission, shaped like a phone's: a
// permission prompt whose answer comes later, and a service that is started, initialises for a
// while, then runs with a fix (or fails), and is stopped again.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

class SettingsStore;

enum class LocationPermission { NotAsked = 0, Granted = 1, Denied = 2 };
enum class LocationServiceStatus { Stopped, Initializing, Running, Failed };

struct LocationFix {
    double latitude = 0;
    double longitude = 0;
};

class LocationService {
  public:
    static constexpr std::string_view kFineLocationPermission = "android.permission.ACCESS_FINE_LOCATION";

    virtual ~LocationService() = default;
    virtual bool HasPermission() const = 0;
    // Shows the permission prompt; `answer` (may be empty) gets the user's answer later, on the
    // main thread. A request while a prompt is open only adds the answer call-back.
    virtual void RequestPermission(std::function<void(bool granted)> answer = {}) = 0;
    // Starting without permission fails at once.
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual LocationServiceStatus status() const = 0;
    // The last fix, once the service has one.
    virtual std::optional<LocationFix> lastFix() const = 0;

    // The desktop stand-in unless another was installed (tests install scripted ones).
    static LocationService& Current();
    static void Install(std::shared_ptr<LocationService> service);  // nullptr: back to the default
};

// How the desktop stand-in behaves: where it "is", how the prompt is answered and how long
// things take (seconds of unscaled engine time).
struct DesktopLocationOptions {
    std::optional<LocationFix> fix;    // none: the service fails after initialising
    std::optional<bool> promptAnswer;  // none: the prompt is answered "deny"
    float promptSeconds = 0.5f;        // until the prompt is answered
    float fixSeconds = 1.5f;           // initialising before the fix; negative: never gets one

    // VANTO_LOCATION="<latitude>,<longitude>" and VANTO_LOCATION_PROMPT=grant|deny.
    static DesktopLocationOptions FromEnvironment();
};

// Keeps the permission in the settings store ("Device_LocationPermission": 0 not asked,
// 1 granted, 2 denied), so an answer holds across runs as on a phone.
class DesktopLocationService : public LocationService {
  public:
    // `store` null: engine::Prefs::Settings().
    explicit DesktopLocationService(
        DesktopLocationOptions options = DesktopLocationOptions::FromEnvironment(),
        SettingsStore* store = nullptr);
    ~DesktopLocationService() override;
    DesktopLocationService(const DesktopLocationService&) = delete;
    DesktopLocationService& operator=(const DesktopLocationService&) = delete;

    bool HasPermission() const override;
    void RequestPermission(std::function<void(bool granted)> answer = {}) override;
    void Start() override;
    void Stop() override;
    LocationServiceStatus status() const override;
    std::optional<LocationFix> lastFix() const override;

    LocationPermission permission() const;
    void SetPermission(LocationPermission p);
    const DesktopLocationOptions& options() const { return options_; }
    void SetOptions(DesktopLocationOptions options) { options_ = options; }

    static constexpr std::string_view kPermissionKey = "Device_LocationPermission";

  private:
    SettingsStore& Store() const;
    void Answer();

    DesktopLocationOptions options_;
    SettingsStore* store_;
    std::shared_ptr<DesktopLocationService*> self_;  // lets late answers see that we are gone
    std::vector<std::function<void(bool)>> pendingAnswers_;
    bool promptOpen_ = false;
    bool started_ = false;
    double startedAt_ = 0;
    mutable std::optional<LocationFix> last_;
};

// Checks a "<latitude>,<longitude>" text; nullopt unless both parse and lie in range.
std::optional<LocationFix> ParseLocationFix(std::string_view text);

}  // namespace engine
