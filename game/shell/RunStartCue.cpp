/*
 * Polls the game manager each frame and shows the count, the closing word and the controls hint
 * from the start and end of its countdown. Between frames it keeps the last countdown flag, the
 * hint decision and the time left for the closing word.
 */
#include "game/shell/RunStartCue.h"

#include <cmath>
#include <string>

#include "engine/core/Time.h"
#include "engine/store/SettingsStore.h"
#include "game/run/GameManager.h"

namespace game {

namespace {
void SetOn(engine::GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}
}  // namespace

void RunStartCue::Start() {
    SetOn(count ? &count->gameObject() : nullptr, false);
    SetOn(controls.get(), false);
}

void RunStartCue::Update() {
    GameManager* gm = GameManager::Instance();
    engine::ui::Text* text = count.get();
    const bool counting = gm && gm->CountingDown();
    // The setting is read once as the countdown starts, so the hint stays steady until it ends.
    if (counting && !counting_) {
        auto& settings = engine::Prefs::Settings();
        showControls_ = settings.GetInt(kControlsShownKey, 0) == 0;
    }
    if (!counting && counting_) {
        goLeft_ = goSeconds;
        if (showControls_) engine::Prefs::Settings().SetInt(kControlsShownKey, 1);
        showControls_ = false;
    }
    counting_ = counting;
    if (counting && text) {
        // Three numbers over the countdown's length.
        const float step = gm->startCountdown / 3;
        // With a countdown of 3 s the step is 1 s, and 2.0 s left gives ceil(1.999) = 2. The small
        // subtraction stops a rounding error just above 2 from showing 3.
        const int n = step > 0 ? static_cast<int>(std::ceil(gm->CountdownLeft() / step - 1e-3f)) : 0;
        text->SetText(std::to_string(n < 1 ? 1 : n > 3 ? 3 : n));
    } else if (goLeft_ > 0 && text) {
        goLeft_ -= engine::Time::unscaledDeltaTime();
        text->SetText("GO!");
    }
    const bool playing = gm && gm->State() == GameState::Playing;
    // Leaving play drops the rest of the time, so the word does not come back later.
    if (!playing) goLeft_ = 0;
    SetOn(text ? &text->gameObject() : nullptr, counting || (playing && goLeft_ > 0));
    SetOn(controls.get(), counting && showControls_);
}

}  // namespace game
