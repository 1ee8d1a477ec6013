#pragma once
// The game scene's screen controller: which screen object is visible when, the score, best-score
// and coin texts, the hearts, the daily reward button and the game-over report of a platform
// match. Recreated with every scene load.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Text.h"
#include "game/run/GameState.h"
#include "game/shell/ShareUIController.h"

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
    engine::Ref<ShareUIController> shareUIController;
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
    // Hands the picture captured at the wreck to the share screen and opens it (nothing when the
    // screenshot sharer has sharing switched off).
    void ShowShareUI();
    void HideShareUI() { SetOn(shareUI, false); }
    void ToggleSound();
    void ToggleMusic();
    void RateApp();
    void OpenTwitterPage();
    void OpenFacebookPage();
    void ButtonClickSound();
    void ShowDailyRewardBtn();
    // Rewarded ads, leaderboards and achievements are the platform's in this game.
    void ShowWatchForCoinsBtn() {}
    void WatchRewardedAdToEarnCoin() {}
    void OnCompleteRewardedAdToEarnCoins() {}
    void ShowLeaderboardUI() {}
    void ShowAchievementsUI() {}
    void WatchRewardedAdToRecover() {}
    void OnCompleteRewardedAdToRecover() {}
    void OnSkipRewardedAdToRecover() {}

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
