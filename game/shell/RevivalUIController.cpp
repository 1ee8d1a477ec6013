/*
 * Runs the paid second chance after a wreck. Enabling the screen refills the countdown, each frame
 * then spends real time from it, and either answer hides the screen and hands control back to the
 * game manager. The countdown and both answers act only while the manager is in PreGameOver, so a
 * press in another state does nothing.
 */
#include "game/shell/RevivalUIController.h"

#include "game/run/RunTape.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/run/CoinManager.h"
#include "game/run/EnemyController.h"
#include "game/run/GameManager.h"

namespace game {

namespace {
bool WaitingOnTheOffer() {
    GameManager* gm = GameManager::Instance();
    return gm && gm->State() == GameState::PreGameOver;
}
}  // namespace

void RevivalUIController::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(countdownText, priceText, balanceText, countdownBar, continueButton);
}

bool RevivalUIController::OfferAvailable() {
    return instance_ && instance_->CanAfford();
}

bool RevivalUIController::CanAfford() const {
    CoinManager* coins = CoinManager::Instance();
    return coins && coins->Coins() >= revivalPrice;
}

void RevivalUIController::Awake() {
    instance_ = this;  // one per game scene; a newer scene's screen replaces the old one
}

void RevivalUIController::OnDestroy() {
    // A newer screen may already have taken the pointer, and the late destruction of the old one
    // must not clear it.
    if (instance_ == this) instance_ = nullptr;
}

void RevivalUIController::OnEnable() {
    remaining_ = countdownSeconds;
    Refresh();
}

void RevivalUIController::Update() {
    if (!WaitingOnTheOffer()) return;
    // Unscaled time keeps the offer's length the same when the game's time scale is slowed or
    // stopped.
    remaining_ -= engine::Time::unscaledDeltaTime();
    Refresh();
    if (remaining_ <= 0) NoThanks();
}

void RevivalUIController::Refresh() {
    const float left = remaining_ > 0 ? remaining_ : 0;
    // Rounding up shows 5 with 4.2 s left, and 0 only once the time is out.
    if (auto* t = countdownText.get()) t->SetText(std::to_string(static_cast<int>(std::ceil(left))));
    if (auto* bar = countdownBar.get()) bar->fillAmount = countdownSeconds > 0 ? left / countdownSeconds : 0;
    if (auto* t = priceText.get()) t->SetText(std::to_string(revivalPrice));
    CoinManager* coins = CoinManager::Instance();
    if (auto* t = balanceText.get())
        t->SetText("YOU HAVE " + std::to_string(coins ? coins->Coins() : 0) + " COINS");
    if (auto* b = continueButton.get()) b->SetActive(CanAfford());
}

void RevivalUIController::Continue() {
    GameManager* gm = GameManager::Instance();
    // Passing these checks also proves that both managers exist, which the unguarded calls below
    // rely on.
    if (!WaitingOnTheOffer() || !CanAfford()) return;
    RunTape::RevivalTaken();
    CoinManager::Instance()->RemoveCoins(revivalPrice);
    if (engine::GameObject* car = gm->PlayerObject()) {
        const engine::Vector3 at = car->transform().position();
        for (EnemyController* e : engine::FindObjectsOfType<EnemyController>()) {
            if (e->flying) continue;
            engine::Vector3 d = e->transform().position() - at;
            // Height is dropped, so the radius is measured along the ground. With a radius of 30,
            // a pursuer 18 and 24 away on the two axes gives 324 + 576 = 900 and is still cleared.
            d.y = 0;
            if (d.sqrMagnitude() <= clearRadius * clearRadius) e->DestroyCar(false);
        }
    }
    gameObject().SetActive(false);
    gm->RevivalGame();
}

void RevivalUIController::NoThanks() {
    if (!WaitingOnTheOffer()) return;
    gameObject().SetActive(false);
    GameManager::Instance()->GameOver();
}

}  // namespace game
