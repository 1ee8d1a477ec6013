/*
 * Picks one surviving bridge, subscribes it to the manager's static events and passes the game's
 * calls on to the manager. Awake settles which instance stays, Start subscribes that one, and
 * OnDestroy undoes both. A tournament start seeds the random generator and then calls the
 * installed restart hook; that order lets the new run draw from the match's seed.
 */
#include "platform/facade/QuorvixHelper.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "platform/facade/QuorvixManager.h"

namespace platform {
namespace {
QuorvixHelper* g_helper = nullptr;
// A function-local static is built at its first use, so the hook can be installed even during
// static initialisation.
QuorvixHelper::RestartGameHook& Restart() {
    static QuorvixHelper::RestartGameHook hook;
    return hook;
}
}  // namespace

QuorvixHelper* QuorvixHelper::Instance() {
    return g_helper;
}

void QuorvixHelper::SetRestartGame(RestartGameHook hook) {
    Restart() = std::move(hook);
}

void QuorvixHelper::Awake() {
    if (!g_helper) {
        g_helper = this;
        if (!transform().parent()) engine::DontDestroyOnLoad(gameObject());
    } else if (g_helper != this) {
        // A later duplicate takes its whole object with it and returns before it could create the
        // SDK objects.
        engine::Destroy(gameObject());
        return;
    }
    if (!QuorvixManager::Instance() && m_QuorvixSDK) engine::Instantiate(*m_QuorvixSDK);
}

void QuorvixHelper::Start() {
    // A repeated Start would add the handlers twice, while the handles remember just the last set
    // for removal.
    if (g_helper != this || subscribed_) return;
    startHandle_ = QuorvixManager::OnTournamentStart.Add(
        [this](bool again) { QuorvixManager_OnTournamentStart(again); });
    bannerHandle_ = QuorvixManager::OnUpdateUIToFitBanner.Add(
        [this](bool up) { QuorvixManager_OnUpdateUIToFitBanner(up); });
    muteHandle_ = QuorvixManager::OnMuteAudio.Add([this](bool on) { QuorvixManager_OnMuteAudio(on); });
    subscribed_ = true;
}

void QuorvixHelper::Unsubscribe() {
    if (!subscribed_) return;
    QuorvixManager::OnTournamentStart.Remove(startHandle_);
    QuorvixManager::OnUpdateUIToFitBanner.Remove(bannerHandle_);
    QuorvixManager::OnMuteAudio.Remove(muteHandle_);
    subscribed_ = false;
}

void QuorvixHelper::OnDestroy() {
    Unsubscribe();
    if (g_helper == this) g_helper = nullptr;
}

void QuorvixHelper::OpenQuorvix() {
    if (auto* m = QuorvixManager::Instance()) m->ShowQuorvix();
}

void QuorvixHelper::TournamentMatchOver(int _Score, const std::string& _MetaString, const std::string& replay) {
    if (auto* m = QuorvixManager::Instance()) m->GameOver(_Score, _MetaString, replay);
}

void QuorvixHelper::QuorvixManager_OnTournamentStart(bool /*_PlayAgain*/) {
    auto* m = QuorvixManager::Instance();
    engine::Random::InitState(m ? m->GetSeed() : 0);
    const auto& restart = Restart();
    if (!restart || !restart(0.0f))
        engine::Log::Warning("QuorvixHelper: no game to restart for the tournament");
}

}  // namespace platform
