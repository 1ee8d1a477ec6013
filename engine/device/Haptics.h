#pragma once
// The device's vibration motor. A phone build installs its own; the desktop has none, so the
// default does nothing and says so once in the log.
#include <memory>

namespace engine {

class Haptics {
  public:
    virtual ~Haptics() = default;
    virtual void Vibrate(int milliseconds) = 0;

    // The installed one (the desktop's no-op when none is).
    static Haptics& Current();
    static void Install(std::shared_ptr<Haptics> haptics);
};

// A short buzz on the current device: a lost heart, the wreck.
void Vibrate(int milliseconds);

}  // namespace engine
