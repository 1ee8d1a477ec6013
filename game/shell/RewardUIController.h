#pragma once
// The reward screen's animation: the gift box shakes for 2 s, bursts, the coins are counted up
// one by one, then credited, and the congratulations are shown. Close and a second reward are
// ignored while it runs.
#include "engine/core/GameObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Text.h"

namespace game {

class RewardUIController : public engine::ComponentT<RewardUIController> {
  public:
    engine::Ref<engine::GameObject> animatedGiftBox, congratsText, sunburst, reward;
    engine::Ref<engine::ui::Text> rewardText;
    bool isRewarding = false;

    void Reward(int rewardValue);
    void Close();
    void RemapReferences(const engine::CloneMap& map) override;

  private:
    engine::Task CRReward(int value);
};

}  // namespace game
