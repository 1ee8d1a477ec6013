#pragma once
// The advertising identifier query. The answer arrives later on the main thread, as on a phone.
#include <functional>
#include <memory>
#include <string>

namespace engine {

class AdvertisingIdProvider {
  public:
    // advertisingId ("" on failure), whether ad tracking is allowed, and an error text ("" when none).
    using Answer =
        std::function<void(const std::string& advertisingId, bool trackingEnabled, const std::string& error)>;
    virtual ~AdvertisingIdProvider() = default;
    // False when the platform cannot answer at all (the answer is then never called).
    virtual bool Request(Answer answer) = 0;

    // The desktop provider unless another was installed (tests install scripted ones).
    static AdvertisingIdProvider& Current();
    static void Install(std::shared_ptr<AdvertisingIdProvider> provider);  // nullptr: back to the default
};

// A per-installation random identifier in the form 8-4-4-4-12 hex digits, kept in the file
// "advertising-id" of engine::UserDataDir(), answered on the next frame.
class DesktopAdvertisingIdProvider : public AdvertisingIdProvider {
  public:
    bool Request(Answer answer) override;
};

}  // namespace engine
