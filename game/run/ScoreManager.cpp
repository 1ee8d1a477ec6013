#include "game/run/ScoreManager.h"

#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/run/StoredValue.h"

namespace game {

namespace {
// Created with one empty handler, so raising them never finds them empty.
template <class E>
E& WithEmptyHandler(E& e) {
    e.Add([](auto...) {});
    return e;
}
}  // namespace

engine::Event<int>& ScoreManager::ScoreUpdated() {
    thread_local engine::Event<int> e;
    static bool init = (WithEmptyHandler(e), true);
    (void)init;
    return e;
}

engine::Event<int>& ScoreManager::HighscoreUpdated() {
    thread_local engine::Event<int> e;
    static bool init = (WithEmptyHandler(e), true);
    (void)init;
    return e;
}

void ScoreManager::Awake() {
    if (!instance_.Claim(*this)) return;
    Reset();
}

void ScoreManager::OnDestroy() {
    instance_.Release(*this);
}

void ScoreManager::Reset() {
    score_ = 0;
    // A negative best score was never written by the game.
    highScore_ = ReadStoredInt(HIGHSCORE, [](int v) { return v >= 0; }).value_or(0);
    hasNewHighScore_ = false;
}

void ScoreManager::AddScore(int amount) {
    score_ += amount;
    ScoreUpdated().Raise(score_);
    if (score_ > highScore_) {
        UpdateHighScore(score_);
        hasNewHighScore_ = true;
    } else {
        hasNewHighScore_ = false;
    }
}

void ScoreManager::UpdateHighScore(int n) {
    if (highScore_ >= n) return;
    highScore_ = n;
    // A run that is only simulated (a check of a run) keeps the player's best where it is.
    if (!engine::SimulationOnly()) engine::Prefs::Settings().SetInt(HIGHSCORE, n);
    HighscoreUpdated().Raise(highScore_);
}

}  // namespace game
