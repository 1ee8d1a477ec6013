#pragma once
// The revival offer shown when the car is wrecked outside a platform match: go on with the same
// run for a price in coins, or end it. The offer counts down and ends the run by itself when the
// time is up, so a run nobody answers still ends. Continuing knocks away the pursuers near the car
// so that the restored car is not wrecked again at once.
//
// The game manager asks OfferAvailable() when the car is wrecked: the offer is made only while a
// revival screen is in the scene and the balance covers the price (an offer that cannot be taken
// would only hold up the game-over screen).
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace game {

class RevivalUIController : public engine::ComponentT<RevivalUIController> {
  public:
    // The revival screen of the current scene, or null.
    static RevivalUIController* Instance() { return instance_; }
    // A revival screen exists and the coin balance covers its price.
    static bool OfferAvailable();

    int revivalPrice = 20;          // the smallest daily reward pays for one
    float countdownSeconds = 5.0f;  // real time the offer stays open
    float clearRadius = 30.0f;      // pursuers this close to the car are knocked away on continuing

    engine::Ref<engine::ui::Text> countdownText, priceText, balanceText;
    engine::Ref<engine::ui::Image> countdownBar;  // filled: the time left
    engine::Ref<engine::GameObject> continueButton;

    float remaining() const { return remaining_; }
    bool CanAfford() const;

    // Pays, restores the car and goes on with the run (only while the run waits on the offer).
    void Continue();
    // Ends the run (also when the countdown runs out).
    void NoThanks();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Refresh();
    static inline thread_local RevivalUIController* instance_ = nullptr;
    float remaining_ = 0;
};

}  // namespace game
