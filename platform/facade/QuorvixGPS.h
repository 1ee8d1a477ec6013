#pragma once
// The one-shot location sent when a tournament is entered. Each Init asks the device's location
// service once (prompting for the permission first when told to) and writes the fix to the
// facade's GPSLocation as "<latitude>,<longitude>"; nothing is refreshed in the background.
#include "engine/core/Component.h"
#include "engine/core/Task.h"

#include <string>

namespace platform {

class QuorvixGPS : public engine::ComponentT<QuorvixGPS> {
  public:
    // The most recently created instance (null when none is alive).
    static QuorvixGPS* Instance();

    // How many one-second waits the location task allows while the service initialises.
    static constexpr int kMaxInitialisingWaits = 20;

    // With _CallPermition set and the fine-location permission missing, shows the permission
    // prompt; then runs CheckPermition() once, on the next frame. A prompt answered later does
    // not start anything: the next Init does.
    void Init(bool _CallPermition);
    // Starts the location task when the permission is granted.
    void CheckPermition();

    // Latitude and longitude as 32-bit floats in the general format, joined by ",".
    static std::string FormatLocation(double latitude, double longitude);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    engine::Task CheckPermitionNextFrame();
    engine::Task StartLocationService();
};

}  // namespace platform
