/*
 * Follows the links of the game's own ads and keeps the ad canvas out of the way while the browser
 * is open. AdsManager stores the links; a tap on the full-screen ad opens its link, closes the ad,
 * hides the canvas and lets AdController bring it back. Refresh and AdController each register
 * their first instance in a pointer of this namespace.
 */
#include "platform/ads/AdCompanions.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/UrlLauncher.h"
#include "platform/ads/AdsManager.h"

namespace platform {
namespace {
Refresh* g_refresh = nullptr;
AdController* g_controller = nullptr;
}  // namespace

// ---- Refresh ----

Refresh* Refresh::Instance() {
    return g_refresh;
}

void Refresh::Awake() {
    // The banner button stays dead until AdsManager has an ad to show, so redirectionButton must
    // be set before this object wakes.
    if (auto* b = redirectionButton.get()) b->interactable = false;
    if (g_refresh) return;
    g_refresh = this;
    if (!transform().parent()) engine::DontDestroyOnLoad(gameObject());
}

void Refresh::OnDestroy() {
    // Only the registered instance clears the pointer, so destroying a later duplicate leaves the
    // first one reachable.
    if (g_refresh == this) g_refresh = nullptr;
}

void Refresh::BannerOpenUrl() {
    engine::Log::Info("this is code {}", bannercode);
    if (!bannercode.empty()) engine::OpenURL(bannercode);
}

void Refresh::InterstialAdUrl() {
    engine::Log::Info("this is code {}", interstialcode);
    if (interstialcode.empty()) return;
    engine::OpenURL(interstialcode);
    // The player has followed the ad: it is done, and the ad canvas stays out of the way while
    // the browser has the screen, coming back (for the banner) a few seconds later.
    if (auto* ads = AdsManager::Instance()) ads->CloseFullScreenAd();
    // The canvas is hidden only when the controller holds this very object, since otherwise
    // nothing would switch it back on. The delay runs on the controller, not on the object that
    // has just been made inactive.
    if (auto* c = AdController::instance(); c && c->canvasref.get() == &gameObject()) {
        DestroyCanvas();
        c->StartTask(c->Enablecan());
    }
}

void Refresh::DestroyCanvas() {
    gameObject().SetActive(false);
}

void Refresh::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(redirectionButton, RefreshCanvas);
}

// ---- AdController ----

AdController* AdController::instance() {
    return g_controller;
}

void AdController::Awake() {
    if (g_controller) return;
    g_controller = this;
    if (!transform().parent()) engine::DontDestroyOnLoad(gameObject());
}

void AdController::OnDestroy() {
    if (g_controller == this) g_controller = nullptr;
}

void AdController::EnableCanvas() {
    if (auto* c = canvasref.get()) c->SetActive(true);
}

engine::Task AdController::Enablecan() {
    engine::Log::Info("Enumerator called.");
    // Real time is used so that the canvas returns even while game time stands still.
    co_await engine::WaitRealtime(3);
    EnableCanvas();
}

// ---- RotateFlareHolder ----

void RotateFlareHolder::Update() {
    const float dt = engine::Time::deltaTime();
    transform().Rotate(engine::Vector3::down(), 60 * dt, engine::Space::Self);
    transform().Rotate(engine::Vector3::left(), 30 * dt, engine::Space::Self);
    transform().Rotate(engine::Vector3::back(), 12 * dt, engine::Space::Self);
}

}  // namespace platform
