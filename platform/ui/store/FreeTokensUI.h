#pragma once
// The free-tokens panel: earn tokens by watching a rewarded video or completing offerwall
// offers. The panel never credits anything itself: the video or the offerwall is tagged with the
// player's id ("R_" / "O_" + user id), the server credits the reward it is told about by the
// mediation service, and the panel reloads the balance from the game API afterwards.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "platform/ui/shell/ShellElements.h"

#include <string>

namespace platform {

class FreeTokensUI : public engine::ComponentT<FreeTokensUI> {
  public:
    // The live panel (the last one woken), or null.
    static FreeTokensUI* Instance();

    engine::Ref<ShellText> m_TokensCountToAdd;  // "X 5": what a video brings
    engine::Ref<ShellText> userTokensTxt;       // the balance
    engine::Ref<ShellButton> watchVideoBtn, offerwallBtn, closeBtn;

    void ShowFreeTokensPanel(bool _Show);
    // What a watched video brings, as the server advertises it: shown, and handed to the ads
    // manager for the rewarded-video placement.
    void ShowVideoReward(float tokens);
    void UpdateTokensGotGet(const std::string& _TokensToGet);
    void UpdateCreditUI();
    void ShowVideoAdForFreeTokens();
    void OpenOfferWall();

    // Whether a count was passed by the lobby (or asked for by the panel itself).
    bool hasTokenCount = false;

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    engine::EventHandle balanceHandler_ = 0;
};

}  // namespace platform
