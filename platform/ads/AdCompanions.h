#pragma once
// The small companions of the ads manager: the own-ad display state with its click-through
// links (`Refresh`), a delayed re-enable of an ad canvas (`AdController`) and a spinning
// decoration (`RotateFlareHolder`).
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/ui/Selectable.h"

#include <string>

namespace platform {

class Refresh : public engine::ComponentT<Refresh> {
  public:
    // The first one created; it is kept across scene loads.
    static Refresh* Instance();

    std::string bannercode;      // click-through link of the current banner
    std::string interstialcode;  // click-through link of the current full-screen ad
    std::string adUrl;           // address of the current animated ad
    engine::Ref<engine::ui::Button> redirectionButton;
    engine::Ref<engine::GameObject> RefreshCanvas;  // its own object

    // Log "this is code" + the link, then open it in the system browser when there is one.
    void BannerOpenUrl();
    void InterstialAdUrl();
    // Hides the Refresh object.
    void DestroyCanvas();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnDestroy() override;
};

class AdController : public engine::ComponentT<AdController> {
  public:
    static AdController* instance();  // the first one created (kept across scene loads)

    engine::Ref<engine::GameObject> canvasref;

    void EnableCanvas();
    // Logs "Enumerator called.", waits 3 seconds, then EnableCanvas().
    engine::Task Enablecan();

    void RemapReferences(const engine::CloneMap& map) override { canvasref = map.Remap(canvasref); }

  protected:
    void Awake() override;
    void OnDestroy() override;
};

// Spins its object in its own frame: per second 60 degrees about the downward axis, then 30
// about the left axis, then 12 about the backward axis.
class RotateFlareHolder : public engine::ComponentT<RotateFlareHolder> {
  protected:
    void Update() override;
};

}  // namespace platform
