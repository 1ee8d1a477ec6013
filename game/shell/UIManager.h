#pragma once
// The game scene's screen controller: which screen object is visible when, the score, best-score
// and coin texts, the hearts, the daily reward button and the game-over report of a platform
// match. Recreated with every scene load.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Text.h"
#include "game/run/GameState.h"

namespace game {

class UIManager : public engine::ComponentT<UIManager> {
  public:
    using Obj = engine::Ref<engine::GameObject>;
    using Txt = engine::Ref<engine::ui::Text>;

    Obj mainCanvas, characterSelectionUI, header, title;
    Txt score, bestScore, coinText;
    Obj newBestScore, playBtn, toMainMenuBtn, restartBtn, menuButtons, dailyRewardBtn;
    Txt dailyRewardBtnText;
    Obj rewardUI, settingsUI, soundOnBtn, soundOffBtn, musicOnBtn, musicOffBtn;
    std::vector<Obj> hearts;
    Obj revivalUI, watchRewardedAdBtn, shareBtn, storeUI, shareUI;
    engine::Ref<engine::ui::Animator> scoreAnimator, dailyRewardAnimator;
    int currentHeartIndex = 0;

    // Controls
    void StartGame();
    void OpenQuorvix();
    void EndGame();
    void GotoMainScreen();
    void RestartGame();
    void ShowSettingsUI() { SetOn(settingsUI, true); }
    void HideSettingsUI() { SetOn(settingsUI, false); }
    void ShowStoreUI() { SetOn(storeUI, true); }
    void HideStoreUI() { SetOn(storeUI, false); }
    void ShowCharacterSelectionScene();
    void CloseCharacterSelectionScene();
    void ShowRevivalUI() { SetOn(revivalUI, true); }
    void HideRevivalUI() { SetOn(revivalUI, false); }
    void GrabDailyReward();
    void ShowRewardUI(int reward);
    void HideRewardUI();
    void ShowShareUI() {}  // sharing is switched off in this game
    void HideShareUI() { SetOn(shareUI, false); }
    void ToggleSound();
    void ToggleMusic();
    void ButtonClickSound();
    void ShowDailyRewardBtn();

    void Reset();
    void ShowStartUI();
    void ShowGameUI();
    void ShowGameOverUI();

    // Event handlers
    void GameManager_GameStateChanged(GameState now, GameState before);
    void OnScoreUpdated(int score);
    void OnPlayerTakeDamage(int amount);
    void OnPlayerDied();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    static void SetOn(const Obj& o, bool on) {
        if (auto* go = o.get()) go->SetActive(on);
    }
    int PlayerHealth() const;
    engine::EventHandle stateH_ = 0, scoreH_ = 0, damageH_ = 0, diedH_ = 0;
};

}  // namespace game
