#include "platform/ads/AdsManager.h"

#include "engine/core/Log.h"

#include <cstdlib>

namespace platform {
namespace {
AdsManager* g_ads = nullptr;
}

AdsManager* AdsManager::Instance() {
    return g_ads;
}

void AdsManager::Awake() {
    if (g_ads && g_ads != this) {
        engine::Destroy(gameObject());
        return;
    }
    g_ads = this;
    if (!transform().parent()) engine::DontDestroyOnLoad(gameObject());
}

void AdsManager::OnDestroy() {
    if (g_ads == this) g_ads = nullptr;
}

void AdsManager::DisplayBanner(bool show) {
    bannerRequested = show;
    engine::Log::Info("AdsManager: banner {}", show ? "requested" : "hidden");
}

void AdsManager::ShowInterstitial() {
    ++interstitialRequests;
    engine::Log::Warning("Showing Interstitial");
}

void AdsManager::ShowOfferwall() {
    engine::Log::Info("AdsManager: offerwall requested");
}

void AdsManager::OpenMediationOfferwall() {
    engine::Log::Info("AdsManager: mediation offerwall requested");
}

void AdsManager::ApiCall_FullScreen(std::function<void(bool)> isShowing) {
    engine::Log::Info("AdsManager: full-screen ad requested");
    if (isShowing) isShowing(true);
}

void AdsManager::ApiCall_Banner(std::function<void(bool)> isShowing) {
    engine::Log::Info("AdsManager: banner requested");
    if (isShowing) isShowing(true);
}

bool AdsManager::IsRewardedVideoAvailable() const {
    return false;
}

void AdsManager::ShowRewardedVideo(std::function<void()> action, bool shouldAddID) {
    (void)action;
    engine::Log::Info("AdsManager: rewarded video requested ({})", shouldAddID ? "tagged" : "untagged");
}

void AdsManager::SendAttributionEvent(std::string_view name, std::string_view value) {
    engine::Log::Info("Attribution event \"{}\" value \"{}\"", name, value);
}

bool AdsManager::CountOpportunity(int& counter, std::optional<int> setting) {
    ++counter;
    if (!setting || *setting == 0) return false;
    const long long n = std::llabs(static_cast<long long>(*setting));
    if (counter % n != 0) return false;
    ShowInterstitial();
    counter = 0;
    return true;
}

}  // namespace platform
