/*
 * Switches the screen objects of the game scene on and off as the run changes, and passes button
 * presses on to the run, reward, sound and link helpers. OnEnable subscribes to the state, score,
 * damage and death events, and Start brings the objects to a known starting screen. After that a
 * state change picks the screen, damage and death put hearts out, and Update polls the counters
 * and toggles every frame. Singletons are looked up at each use and may be null, in which case the
 * action is skipped or a default is shown.
 */
#include "game/shell/UIManager.h"

#include "engine/audio/Feedback.h"
#include "engine/device/Haptics.h"

#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/run/CoinManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlatformLink.h"
#include "game/run/PlayerController.h"
#include "game/run/ScoreManager.h"
#include "game/shell/DailyRewardController.h"
#include "game/shell/RewardUIController.h"
#include "game/shell/ScreenshotSharer.h"
#include "game/shell/SoundManager.h"
#include "game/shell/Utilities.h"

namespace game {

// A cloned scene must point at its own objects, so a new reference field has to be added to this
// list. The two animators are left out because Start looks them up from score and dailyRewardBtn.
void UIManager::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(mainCanvas, characterSelectionUI, header, title, newBestScore, playBtn, toMainMenuBtn,
                 restartBtn, menuButtons, dailyRewardBtn, rewardUI, settingsUI, soundOnBtn, soundOffBtn,
                 musicOnBtn, musicOffBtn, revivalUI, watchRewardedAdBtn, shareBtn, storeUI, shareUI, score,
                 bestScore, coinText, dailyRewardBtnText, shareUIController);
    for (Obj& h : hearts) h = map.Remap(h);
}

// The handlers capture a bare this, so each handle kept here has to be removed in OnDisable; a
// handler left behind would run on a destroyed object.
void UIManager::OnEnable() {
    stateH_ = GameManager::GameStateChanged().Add(
        [this](GameState n, GameState o) { GameManager_GameStateChanged(n, o); });
    scoreH_ = ScoreManager::ScoreUpdated().Add([this](int s) { OnScoreUpdated(s); });
    damageH_ = PlayerEvents::PlayerTakeDamage().Add([this](int a) { OnPlayerTakeDamage(a); });
    diedH_ = PlayerEvents::PlayerDied().Add([this] { OnPlayerDied(); });
}

void UIManager::OnDisable() {
    GameManager::GameStateChanged().Remove(stateH_);
    ScoreManager::ScoreUpdated().Remove(scoreH_);
    PlayerEvents::PlayerTakeDamage().Remove(damageH_);
    PlayerEvents::PlayerDied().Remove(diedH_);
}

void UIManager::Start() {
    if (auto* s = score.get()) scoreAnimator = s->gameObject().GetComponent<engine::ui::Animator>();
    if (auto* b = dailyRewardBtn.get()) dailyRewardAnimator = b->GetComponent<engine::ui::Animator>();
    // Reset has to come first: it switches off the header, title and play button that ShowStartUI
    // then switches on.
    Reset();
    ShowStartUI();
}

// Falls back to 2 when the game manager, the player object or its controller is not there, so the
// hearts can be drawn before a player exists.
int UIManager::PlayerHealth() const {
    GameManager* gm = GameManager::Instance();
    engine::GameObject* car = gm ? gm->PlayerObject() : nullptr;
    PlayerController* pc = car ? car->GetComponent<PlayerController>() : nullptr;
    return pc ? pc->playerHealth() : 2;
}

void UIManager::StartGame() {
    if (GameManager* gm = GameManager::Instance()) gm->StartGame();
}
void UIManager::OpenQuorvix() {
    PlatformLink::OpenPlatform();
}
void UIManager::EndGame() {
    if (GameManager* gm = GameManager::Instance()) gm->GameOver();
}
void UIManager::GotoMainScreen() {
    if (GameManager* gm = GameManager::Instance()) gm->GoToMainScreen();
}
void UIManager::RestartGame() {
    if (GameManager* gm = GameManager::Instance()) gm->RestartGame(0.2f);
}

void UIManager::ShowCharacterSelectionScene() {
    SetOn(mainCanvas, false);
    SetOn(characterSelectionUI, true);
}

void UIManager::CloseCharacterSelectionScene() {
    SetOn(mainCanvas, true);
    // The canvas and the selection screen are switched as a pair, so one of them shows at a time.
    SetOn(characterSelectionUI, false);
}

void UIManager::GrabDailyReward() {
    DailyRewardController* daily = DailyRewardController::Instance();
    if (!daily || !daily->CanRewardNow()) return;
    const int r = daily->GetRandomReward();
    // Integer division rounds the reward down to a multiple of 5: 37 / 5 * 5 gives 35, and a value
    // below 5 gives 0. The rounded number is what the reward screen receives.
    ShowRewardUI(r / 5 * 5);
    daily->ResetNextRewardTime();
}

void UIManager::ShowRewardUI(int reward) {
    // The screen is activated before Reward is called, so the controller starts its work on an
    // active object.
    SetOn(rewardUI, true);
    if (auto* go = rewardUI.get())
        if (auto* c = go->GetComponent<RewardUIController>()) c->Reward(reward);
}

// Closing is left to the reward controller; rewardUI itself is not switched off here.
void UIManager::HideRewardUI() {
    if (auto* go = rewardUI.get())
        if (auto* c = go->GetComponent<RewardUIController>()) c->Close();
}

void UIManager::ToggleSound() {
    if (SoundManager* s = SoundManager::Instance()) s->ToggleSound();
}
void UIManager::ToggleMusic() {
    if (SoundManager* s = SoundManager::Instance()) s->ToggleMusic();
}
void UIManager::RateApp() {
    Utilities::RateApp();
}
void UIManager::OpenTwitterPage() {
    Utilities::OpenTwitterPage();
}
void UIManager::OpenFacebookPage() {
    Utilities::OpenFacebookPage();
}
void UIManager::ButtonClickSound() {
    Utilities::ButtonClickSound();
}

void UIManager::ShowShareUI() {
    ScreenshotSharer* sharer = ScreenshotSharer::Instance();
    if (!sharer || sharer->disableSharing) return;
    // The picture is handed over before the screen is activated, so it is already in place when
    // the share screen wakes.
    if (auto* c = shareUIController.get()) c->ImgTex = sharer->CapturedScreenshot();
    SetOn(shareUI, true);
}

// Unlike ShowStartUI, this does not look at GameCount, so the button can also be brought up after
// a run has been played.
void UIManager::ShowDailyRewardBtn() {
    DailyRewardController* daily = DailyRewardController::Instance();
    if (daily && !daily->disable) SetOn(dailyRewardBtn, true);
}

// Hides the screens, but leaves restartBtn, toMainMenuBtn, shareBtn and rewardUI as they are.
// ShowStartUI sets the restart and share buttons itself.
void UIManager::Reset() {
    SetOn(mainCanvas, true);
    for (const Obj* o : {&characterSelectionUI, &header, &title, &newBestScore, &playBtn, &menuButtons,
                         &dailyRewardBtn, &settingsUI, &revivalUI, &watchRewardedAdBtn, &storeUI, &shareUI})
        SetOn(*o, false);
    if (auto* s = score.get()) s->gameObject().SetActive(false);
    for (const Obj& h : hearts) SetOn(h, false);
}

void UIManager::ShowStartUI() {
    SetOn(header, true);
    SetOn(title, true);
    SetOn(playBtn, true);
    SetOn(restartBtn, false);
    SetOn(menuButtons, true);
    DailyRewardController* daily = DailyRewardController::Instance();
    // On the start screen the daily reward is offered only while GameCount is 0.
    SetOn(dailyRewardBtn, GameManager::GameCount() == 0 && daily && !daily->disable);
    SetOn(settingsUI, false);
    SetOn(revivalUI, false);
    SetOn(shareBtn, false);
}

void UIManager::ShowGameUI() {
    SetOn(header, true);
    SetOn(title, false);
    if (auto* s = score.get()) s->gameObject().SetActive(true);
    SetOn(playBtn, false);
    SetOn(menuButtons, false);
    SetOn(dailyRewardBtn, false);
    SetOn(revivalUI, false);
    const int n = PlayerHealth();
    // Heart i is lit while i is below the health: with three hearts and a health of 2, hearts 0
    // and 1 light and heart 2 stays dark. A health above the number of hearts lights them all.
    for (size_t i = 0; i < hearts.size(); ++i) SetOn(hearts[i], static_cast<int>(i) < n);
    SetOn(watchRewardedAdBtn, false);
}

void UIManager::ShowGameOverUI() {
    if (PlatformLink::InPlatformMatch()) {
        // In a platform match the score is reported before SetOffline is called, and the way back
        // to the menu replaces the restart button.
        PlatformLink::TournamentMatchOver(ScoreManager::Instance() ? ScoreManager::Instance()->Score() : 0,
                                          "1");
        SetOn(restartBtn, false);
        SetOn(toMainMenuBtn, true);
        PlatformLink::SetOffline();
    } else {
        SetOn(restartBtn, true);
        SetOn(toMainMenuBtn, false);
    }
    SetOn(header, true);
    SetOn(title, false);
    if (auto* s = score.get()) s->gameObject().SetActive(true);
    ScoreManager* sm = ScoreManager::Instance();
    SetOn(newBestScore, sm && sm->HasNewHighScore());
    if (sm && sm->HasNewHighScore() && !engine::SimulationOnly()) engine::feedback::Play(engine::feedback::Cue::Win);
    SetOn(playBtn, false);
    SetOn(menuButtons, true);
    SetOn(settingsUI, false);
    SetOn(revivalUI, false);
    // The share control is offered once a run has ended and there is a sharer to take its picture.
    ScreenshotSharer* sharer = ScreenshotSharer::Instance();
    SetOn(shareBtn, sharer && !sharer->disableSharing);
    // The new seed is drawn from the generator itself, so what it yields afterwards still follows
    // from its earlier state.
    engine::Random::InitState(engine::Random::Range(0, 10000));
}

void UIManager::GameManager_GameStateChanged(GameState now, GameState) {
    switch (now) {
        case GameState::Playing:
            // Points at the last lit heart, so a health of 3 gives index 2. OnPlayerTakeDamage
            // counts down from here, so it has to be set again at the start of play.
            currentHeartIndex = PlayerHealth() - 1;
            ShowGameUI();
            break;
        case GameState::GameOver:
            // The screen follows two seconds after the state change, and the score is read at that
            // later moment.
            Invoke([this] { ShowGameOverUI(); }, 2.0f);
            break;
        case GameState::PreGameOver:
            Invoke([this] { ShowRevivalUI(); }, 2.0f);
            break;
        default:
            break;
    }
}

// Only the animation is played here; the number itself is written by Update.
void UIManager::OnScoreUpdated(int) {
    if (auto* a = scoreAnimator.get()) a->Play("NewScore");
}

void UIManager::OnPlayerTakeDamage(int amount) {
    if (amount > 0 && !engine::SimulationOnly()) {
        engine::feedback::Play(engine::feedback::Cue::LostHeart);
        engine::Vibrate(40);
    }
    // Puts out one heart per point, from the last lit one down. From index 2, an amount of 2
    // darkens hearts 2 and 1 and leaves index 0; an amount of 5 darkens all three and stops, with
    // the index held at 0. Zero or a negative amount changes nothing.
    for (int i = 0; i < amount; ++i) {
        if (currentHeartIndex >= 0 && currentHeartIndex < static_cast<int>(hearts.size()))
            SetOn(hearts[currentHeartIndex], false);
        currentHeartIndex -= 1;
        if (currentHeartIndex < 0) {
            currentHeartIndex = 0;
            break;
        }
    }
}

void UIManager::OnPlayerDied() {
    if (!engine::SimulationOnly()) engine::Vibrate(200);  // the wreck
    // Death darkens every heart whatever currentHeartIndex says; the index is set afresh when play
    // next starts.
    for (const Obj& h : hearts) SetOn(h, false);
}

void UIManager::Update() {
    // The counters are only read by the eye: a run that is only simulated leaves them.
    if (!engine::SimulationOnly()) {
        if (auto* t = score.get())
            t->SetText(std::to_string(ScoreManager::Instance() ? ScoreManager::Instance()->Score() : 0));
        if (auto* t = bestScore.get())
            t->SetText(std::to_string(ScoreManager::Instance() ? ScoreManager::Instance()->HighScore() : 0));
        if (auto* t = coinText.get())
            t->SetText(std::to_string(CoinManager::Instance() ? CoinManager::Instance()->Coins() : 0));
    }
    DailyRewardController* daily = DailyRewardController::Instance();
    engine::GameObject* btn = dailyRewardBtn.get();
    // The caption and the animator trigger are refreshed only while the button can be seen.
    if (daily && !daily->disable && btn && btn->activeInHierarchy()) {
        const bool due = daily->CanRewardNow();
        if (auto* t = dailyRewardBtnText.get()) t->SetText(daily->Caption());
        if (auto* a = dailyRewardAnimator.get()) a->SetTrigger(due ? "activate" : "deactivate");
    }
    if (auto* s = settingsUI.get(); s && s->activeInHierarchy()) {
        SoundManager* sound = SoundManager::Instance();
        // Without a sound manager both flags are false, so the "on" buttons show. Each pair is set
        // from one flag and its opposite, so exactly one button of the pair is meant to be
        // visible.
        const bool soundOff = sound && sound->IsSoundOff();
        const bool musicOff = sound && sound->IsMusicOff();
        SetOn(soundOnBtn, !soundOff);
        SetOn(soundOffBtn, soundOff);
        SetOn(musicOnBtn, !musicOff);
        SetOn(musicOffBtn, musicOff);
    }
}

}  // namespace game
