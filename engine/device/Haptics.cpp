#include "engine/device/Haptics.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

class NoHaptics : public Haptics {
  public:
    void Vibrate(int) override {
        if (told_) return;
        told_ = true;
        Log::Info("Haptics: this device has no vibration motor; vibrations are left out");
    }

  private:
    bool told_ = false;
};

std::shared_ptr<Haptics>& Installed() {
    static std::shared_ptr<Haptics> h;
    return h;
}

}  // namespace

Haptics& Haptics::Current() {
    static NoHaptics none;
    return Installed() ? *Installed() : static_cast<Haptics&>(none);
}

void Haptics::Install(std::shared_ptr<Haptics> haptics) {
    Installed() = std::move(haptics);
}

void Vibrate(int milliseconds) {
    if (milliseconds > 0) Haptics::Current().Vibrate(milliseconds);
}

}  // namespace engine
