#pragma once
// The game's own advertisement settings. They carry values only: in this game ads are the
// platform's (its ads manager shows them). A persistent service: the first one becomes Instance
// and survives scene loads, a later one removes its own object.
#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"

namespace game {

enum class BannerAdPos { Top = 0, Bottom = 1 };

class AdDisplayer : public engine::ComponentT<AdDisplayer> {
  public:
    static AdDisplayer* Instance() { return instance_.get(); }

    bool showBannerAd = true;
    BannerAdPos bannerAdPosition = BannerAdPos::Bottom;
    bool showInterstitialAd = true;
    int gamesPerInterstitial = 3;
    float showInterstitialDelay = 2.0f;
    bool watchAdToEarnCoins = true;
    int rewardedCoins = 50;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    static inline thread_local engine::SingleInstance<AdDisplayer> instance_;
};

}  // namespace game
