/*
 * Decides which ad is on screen: a picture from the game's own ad server, or an ad of the
 * mediation SDK. Awake builds the own-ad views on a separate canvas; Start then sets up
 * attribution and mediation, subscribes to the mediation's events and asks for the first loads. A
 * loaded mediation banner leads to DisplayBanner, which asks the own server first and shows the
 * mediation's banner only when the reply holds no picture. Server replies and pictures arrive in
 * tasks frames later, so objects that may have gone by then are looked up or checked again.
 */
#include "platform/ads/AdsManager.h"

#include <cmath>

#include "engine/ui/BackKey.h"
#include "engine/ui/LayoutMarks.h"

#include "engine/core/Log.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "platform/ads/AdCompanions.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/ImageCodec.h"
#include "platform/net/QuorvixWebService.h"
#include "sdk/ads/AdMediation.h"
#include "sdk/attribution/Attribution.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>

namespace platform {
namespace {

// Set by the first manager to wake and cleared when that one is destroyed; null at other times, so
// callers of Instance() have to check it.
AdsManager* g_ads = nullptr;

#if defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
constexpr bool kIsIPhone = true;
#else
constexpr bool kIsIPhone = false;
#endif

constexpr int kAdCanvasSortOrder = 900;  // above the platform (100), below the mediation SDK's ads
// Seconds of real time before a full-screen own ad can be closed.
constexpr float kCrossButtonDelay = 10;

engine::ui::RectTransform& Rect(engine::GameObject& go) {
    return *go.GetComponent<engine::ui::RectTransform>();
}

void SetActive(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
// For a reference to a component this switches the component's whole object. Empty references are
// ignored in all three overloads, so callers need no check of their own.
template <class C>
void SetActive(const engine::Ref<C>& c, bool on) {
    if (auto* p = c.get()) p->gameObject().SetActive(on);
}
void SetActive(const engine::Ref<engine::GameObject>& g, bool on) {
    SetActive(g.get(), on);
}

// The last "/"-separated part of an address ("direct_banner?appGameUid=vanto").
std::string LastPart(const std::string& url) {
    const auto slash = url.rfind('/');
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

// A missing key and a value that is not a string both come back as an empty string, so callers
// have a single case to test.
std::string Member(const nlohmann::json& data, const char* key) {
    auto it = data.find(key);
    return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

sdk::AdMediation& Mediation() {
    return sdk::AdMediation::Current();
}

}  // namespace

AdsManager* AdsManager::Instance() {
    return g_ads;
}

void AdsManager::Awake() {
    // A second manager removes itself and returns before BuildViews, otherwise there would be two
    // ad canvases on top of each other.
    if (g_ads && g_ads != this) {
        engine::Destroy(gameObject());
        return;
    }
    g_ads = this;
    if (!transform().parent()) engine::DontDestroyOnLoad(gameObject());
    // A version set beforehand is kept; the build's own fills in only when the field is empty.
    // InterstitialAllowed compares this value with the server's.
    if (appVersion.empty()) appVersion = std::string(engine::DeviceIdentity::Version());
    BuildViews();
}

void AdsManager::OnDestroy() {
    // A duplicate on its way out must not clear the pointer or the subscriptions of the manager in
    // charge.
    if (g_ads != this) return;
    Unsubscribe();
    g_ads = nullptr;
}

// ---- own-ad views ----

void AdsManager::BuildViews() {
    using engine::ui::UiFactory;
    auto& canvas = UiFactory::CreateCanvas("RefreshCanvas", kAdCanvasSortOrder, {540, 960}, 0.5f);
    canvas.takesPointerFromScene = true;  // a tap on an own ad never steers the game
    auto& root = canvas.gameObject();
    // While the root is inactive the parts added below do not wake. Refresh::Awake switches off
    // redirectionButton, which is assigned only further down, so activating the root earlier would
    // leave the banner button live with no ad behind it.
    root.SetActive(false);  // wakes once every part is in place
    auto& refresh = root.AddComponent<platform::Refresh>();
    refresh.RefreshCanvas = root;

    // The banner's place: the strip the banner will take, kept from the first frame while the
    // game has the screen, so that nothing the game lays out above it moves when the banner comes
    // a moment later (either banner draws inside it). Drawn only, in the banner's own colour.
    auto& slot = UiFactory::CreatePanel(root.transform(), "BannerSlot", engine::Color::Hex(0x10131C), false);
    slot.raycastTarget = false;
    auto& slotRt = Rect(slot.gameObject());
    slotRt.SetAnchors({0, 0}, {1, 0});
    slotRt.pivot = {0.5f, 0};
    slotRt.sizeDelta = {0, kBannerHeight};
    slot.gameObject().AddComponent<engine::ui::ScreenStrip>();
    bannerSlot = slot.gameObject();
    // The strip is kept free unless the platform's screens are open. A host that has not set the
    // hook counts as not open.
    slot.gameObject().SetActive(!(host.isPlatformUiEnabled && host.isPlatformUiEnabled()));

    // Banner: a strip across the bottom of the screen; the whole strip is the click area.
    auto& strip = UiFactory::CreatePanel(root.transform(), "Banner", engine::Color::Hex(0x10131C), false);
    auto& srt = Rect(strip.gameObject());
    srt.SetAnchors({0, 0}, {1, 0});
    srt.pivot = {0.5f, 0};
    srt.sizeDelta = {0, kBannerHeight};
    strip.gameObject().AddComponent<engine::ui::ScreenStrip>();
    auto& bannerButton = strip.gameObject().AddComponent<engine::ui::Button>();
    bannerButton.targetGraphic = strip;
    // The handler looks Refresh up at the moment of the tap and holds no pointer to it, so it does
    // nothing once that object has gone.
    bannerButton.onClick.Add([] {
        if (auto* r = platform::Refresh::Instance()) r->BannerOpenUrl();
    });
    refresh.redirectionButton = bannerButton;
    // Makes a hidden picture that fills its parent up to the inset. It takes no taps itself, so
    // they reach the button beneath it.
    auto picture = [](engine::GameObject& parent, const char* name, float inset) -> engine::ui::Image& {
        auto& img = UiFactory::CreatePanel(parent.transform(), name, engine::Color::white(), false);
        Rect(img.gameObject()).Stretch(inset, inset, inset, inset);
        img.preserveAspect = true;
        img.raycastTarget = false;
        img.gameObject().SetActive(false);
        return img;
    };
    adImage = picture(strip.gameObject(), "AnimatedBanner", 0);
    adImage1 = picture(strip.gameObject(), "StaticBanner", 0);
    bannerGifPlayer = adImage->gameObject().AddComponent<GifPlayer>();
    bannerGifPlayer->target = adImage;
    strip.gameObject().SetActive(false);
    redirectionButtonBanner = strip.gameObject();

    // Full-screen ad: a backdrop that takes every tap, the picture (its click area) and, after
    // ten seconds, the close control.
    auto& backdrop = UiFactory::CreatePanel(root.transform(), "FullScreenAd", engine::Color(0.02f, 0.03f, 0.06f, 0.94f),
                                            false);
    Rect(backdrop.gameObject()).Stretch();
    auto& flare = UiFactory::CreatePanel(backdrop.transform(), "Flare", engine::Color(1, 0.82f, 0.25f, 0.10f), true);
    Rect(flare.gameObject()).Place({0.5f, 0.5f}, {0, 0}, {420, 420});
    flare.raycastTarget = false;
    flare.gameObject().AddComponent<RotateFlareHolder>();
    auto& area = UiFactory::CreateObject(backdrop.transform(), "Picture");
    Rect(area).Stretch(24, 24, 24, 96);
    auto& areaImage = area.AddComponent<engine::ui::Image>();
    // The image is invisible but still gives the button an area to be tapped, so the whole picture
    // area reacts even where the ad, which keeps its proportions, leaves a margin.
    areaImage.color = engine::Color::clear();
    auto& videoButton = area.AddComponent<engine::ui::Button>();
    videoButton.targetGraphic = areaImage;
    videoButton.onClick.Add([] {
        if (auto* r = platform::Refresh::Instance()) r->InterstialAdUrl();
    });
    redirectionButtonVideo = videoButton;
    advideo = picture(area, "AnimatedAd", 0);
    adVideo1 = picture(area, "StaticAd", 0);
    fullScreenGifPlayer = advideo->gameObject().AddComponent<GifPlayer>();
    fullScreenGifPlayer->target = advideo;
    auto& close = UiFactory::CreateButton(backdrop.transform(), "Close", "X");
    Rect(close.gameObject()).Place({1, 1}, {-20, -20}, {64, 64});
    if (auto* img = close.gameObject().GetComponent<engine::ui::Image>()) img->color = engine::Color::Hex(0x2B3450);
    if (auto* t = close.gameObject().GetComponentInChildren<engine::ui::Text>()) {
        t->fontSize = 28;
        t->fontStyle = engine::ui::FontStyle::Bold;
        t->color = engine::Color::white();
    }
    close.onClick.Add([] {
        if (auto* ads = AdsManager::Instance()) ads->CloseFullScreenAd();
    });
    close.gameObject().SetActive(false);
    crossButtonState = close.gameObject();
    // The back key waits for the close control, as the player must.
    backdrop.gameObject().AddComponent<engine::ui::BackAction>().controls.emplace_back(close.gameObject());
    // Until then, where it will show: how long the player waits.
    auto& countdown = UiFactory::CreateText(backdrop.transform(), "Countdown", "", 20, engine::Color::Hex(0xB8C0D6),
                                            engine::ui::TextAnchor::MiddleRight);
    Rect(countdown.gameObject()).Place({1, 1}, {-20, -36}, {200, 32});
    countdown.gameObject().SetActive(false);
    fullScreenCountdown = countdown;
    // Every ad says it is one.
    auto& badge = UiFactory::CreatePanel(backdrop.transform(), "AdBadge", engine::Color::Hex(0xFFC542), true);
    Rect(badge.gameObject()).Place({0, 1}, {20, -36}, {56, 30});
    badge.raycastTarget = false;
    auto& badgeText = UiFactory::CreateText(badge.transform(), "Text", "Ad", 18, engine::Color::Hex(0x202020),
                                            engine::ui::TextAnchor::MiddleCenter);
    badgeText.fontStyle = engine::ui::FontStyle::Bold;
    Rect(badgeText.gameObject()).Stretch();
    backdrop.gameObject().SetActive(false);
    background = backdrop.gameObject();

    // Brings the ad canvas back after Refresh hid it (the player followed an ad's link).
    auto& controller = gameObject().AddComponent<AdController>();
    // The controller sits on the manager's object and not on the canvas, so its delay can run
    // while the canvas is hidden.
    controller.canvasref = root;
    root.SetActive(true);
}

void AdsManager::CrossButton() {
    SetActive(crossButtonState, true);
}

engine::Task AdsManager::CrossButtonAfter(float seconds) {
    // The countdown counts the whole seconds left, then the close control takes its place.
    for (float remaining = seconds; remaining > 0;) {
        const int left = static_cast<int>(std::ceil(remaining));
        if (auto* t = fullScreenCountdown.get()) {
            t->SetText("Close in " + std::to_string(left));
            t->gameObject().SetActive(true);
        }
        // The first step may be shorter than a second so that later ones fall on whole seconds.
        // With 2.5 left the text says 3 and the wait is 0.5; then it says 2 and 1 for one second
        // each. From 10, every step is a full second.
        const float step = remaining - static_cast<float>(left - 1);  // to the next whole second
        co_await engine::WaitRealtime(step);
        remaining -= step;
    }
    if (auto* t = fullScreenCountdown.get()) t->gameObject().SetActive(false);
    CrossButton();
}

// Used by the close control and by Refresh once the player has followed the ad. It may be called
// with no ad open.
void AdsManager::CloseFullScreenAd() {
    SetActive(background, false);
    SetActive(crossButtonState, false);
    if (auto* t = fullScreenCountdown.get()) t->gameObject().SetActive(false);
    if (auto* p = fullScreenGifPlayer.get()) p->Stop();
    // A countdown left running would bring up the close control later, possibly over the next ad.
    // The handle is cleared so that it is not stopped twice.
    if (crossTimer_.id) StopTask(crossTimer_);
    crossTimer_ = {};
}

bool AdsManager::IsOwnFullScreenAdShown() const {
    auto* b = background.get();
    // Asks for the whole hierarchy: while Refresh has hidden the ad canvas, an own ad does not
    // count as shown. IsOwnBannerShown follows the same rule.
    return b && b->activeInHierarchy();
}

bool AdsManager::IsFullScreenAdUp() const {
    // Covers both sources, the own full-screen view and whatever the mediation reports as showing.
    return IsOwnFullScreenAdShown() || Mediation().showing() != sdk::AdMediation::Showing::None;
}

bool AdsManager::IsOwnBannerShown() const {
    auto* b = redirectionButtonBanner.get();
    return b && b->activeInHierarchy();
}

void AdsManager::Shown(std::string what) {
    // Logged before the move, because the string's content is not to be relied on after it.
    engine::Log::Info("AdsManager: showing {}", what);
    shownLog.push_back(std::move(what));
}

// ---- start-up and the mediation events ----

void AdsManager::Start() {
    // A duplicate that Awake has marked for destruction must not set up the SDKs a second time.
    if (g_ads != this) return;
    auto& attribution = sdk::Attribution::Current();
    attribution.Connect(attributionKey);
    auto& med = Mediation();
    // The settings and the key for the system are in place before Init and before any load is
    // requested.
    med.settings.postbackUrl = postbackUrl;
    med.settings.postbackKey = postbackKey;
    med.Init(kIsIPhone ? mediationKeyIOS : mediationKeyAndroid);
    med.ValidateIntegration();
    // Subscribing comes before the loads, so that even an immediate answer finds its handlers.
    Subscribe();
    med.LoadInterstitial();
    med.LoadBanner();
    SendAttributionEvent("open app");
}

void AdsManager::Subscribe() {
    // Dropping the old handlers first makes a repeated call harmless; otherwise each event would
    // be handled twice.
    Unsubscribe();
    auto med = Mediation().shared_from_this();
    std::weak_ptr<sdk::AdMediation> weak = med;
    // The handlers hold a checked reference to the manager, so an event that arrives after it is
    // destroyed finds nothing to act on.
    engine::Ref<AdsManager> self(this);
    // Adds a handler and records how to remove it again. The recorded pointer leads into the
    // mediation object, so the removal first locks the weak pointer and does nothing when that
    // object has already gone.
    auto on = [&](auto& event, auto handler) {
        const auto id = event.Add(handler);
        auto* ev = &event;
        unsubscribe_.push_back([weak, ev, id] {
            if (auto m = weak.lock()) ev->Remove(id);
        });
    };
    auto uiEnabled = [] { return host.isPlatformUiEnabled && host.isPlatformUiEnabled(); };
    on(med->onBannerLoaded, [self, uiEnabled] {
        // With the platform's screens open, a loaded banner leads to the hiding path. The host is
        // told to make room in either case.
        if (auto* s = self.get()) s->DisplayBanner(!uiEnabled());
        if (host.updateUIToFitBanner) host.updateUIToFitBanner(true);
    });
    on(med->onBannerLoadFailed, [self](const std::string&) {
        if (auto* s = self.get()) SetActive(s->bannerSlot, false);  // no banner comes: the strip is free
        if (host.updateUIToFitBanner) host.updateUIToFitBanner(false);
    });
    auto mute = [](bool on) {
        if (host.muteAudio) host.muteAudio(on);
    };
    on(med->onInterstitialOpened, [mute] { mute(true); });
    // Sound comes back and the next interstitial is requested at once, so that it has time to load
    // before the next break.
    on(med->onInterstitialClosed, [mute] {
        mute(false);
        Mediation().LoadInterstitial();
    });
    on(med->onRewardedVideoOpened, [mute] { mute(true); });
    on(med->onRewardedVideoClosed, [mute] { mute(false); });
    on(med->onRewardedVideoRewarded, [self] {
        auto* s = self.get();
        if (!s || !s->onReward) return;
        // The callback is taken out and the field cleared before it runs. A second reward event
        // then pays nothing, and a callback that starts another video can store a new one without
        // having it wiped afterwards.
        auto reward = std::move(s->onReward);
        s->onReward = nullptr;
        reward();
    });
    on(med->onOfferwallClosed, [self, uiEnabled] {
        // The balance is fetched only while the platform's screens are open.
        if (auto* s = self.get(); s && uiEnabled()) s->ReloadCredits();
    });
}

void AdsManager::Unsubscribe() {
    for (auto& u : unsubscribe_) u();
    unsubscribe_.clear();
}

// ---- banner, interstitial, rewarded video, offerwall ----

void AdsManager::DisplayBanner(bool show) {
    bannerRequested = show;
    SetActive(bannerSlot, show);
    if (!show) {
        Mediation().HideBanner();
        return;
    }
    // The answer may arrive after a scene change, so the callback checks this reference before
    // touching the views.
    engine::Ref<AdsManager> self(this);
    ApiCall_Banner([self](bool needThirdPartyAd) {
        auto* s = self.get();
        // Only a reply without a picture leads on to the mediation's banner; with an own picture,
        // OwnAdRequest shows it itself.
        if (!s || !needThirdPartyAd) return;
        SetActive(s->adImage, false);
        SetActive(s->adImage1, false);
        SetActive(s->redirectionButtonBanner, false);
        // The platform may have opened while the own server answered.
        if (host.isPlatformUiEnabled && host.isPlatformUiEnabled()) return;
        Mediation().DisplayBanner();
        // The banner counts as shown only if it was already loaded at this moment.
        if (Mediation().IsBannerLoaded()) s->Shown("mediation banner");
    });
}

// Passes three gates in order: the version, one interstitial per break, and whether one is ready.
// The request counter goes up even when a gate turns the call away.
void AdsManager::ShowInterstitial() {
    ++interstitialRequests;
    const auto settings = host.gameAdSettings ? host.gameAdSettings() : std::nullopt;
    // Without settings from the host there is no version to compare, and the gate is passed.
    if (settings && !InterstitialAllowed(settings->appVersion)) return;
    if (interstitialThisBreak_) {
        engine::Log::Info("AdsManager: no interstitial: one was shown since the last run");
        return;
    }
    engine::Log::Warning("Showing Interstitial");
    auto& med = Mediation();
    if (med.IsInterstitialReady()) {
        med.ShowInterstitial();
        // Set only when an ad was really shown, so a break in which none was ready can still have
        // one later.
        interstitialThisBreak_ = true;
        Shown("interstitial");
    } else {
        engine::Log::Info("AdsManager: no interstitial ready; loading one for next time");
        // Nothing is shown for this call; the load serves a later one.
        med.LoadInterstitial();
    }
}

// Splits a dotted version into numbers: "1.2.10" gives 1, 2 and 10. An empty text, an empty part
// as in "1..2" or "1.", and a part with other characters all give no result.
std::optional<std::vector<long>> AdsManager::ParseVersion(std::string_view text) {
    std::vector<long> parts;
    size_t pos = 0;
    while (true) {
        const size_t dot = text.find('.', pos);
        const std::string_view part = text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        long v = 0;
        auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        // The end pointer must reach the end of the part, or "2b" would pass as 2. A number too
        // large for long is reported through ec and refused as well.
        if (part.empty() || ec != std::errc() || p != part.data() + part.size() || v < 0) return std::nullopt;
        parts.push_back(v);
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    return parts;
}

bool AdsManager::InterstitialAllowed(const std::string& serverAppVersion) const {
    const auto app = ParseVersion(appVersion);
    const auto server = ParseVersion(serverAppVersion);
    // A version that cannot be read on either side lets the ad through.
    if (!app || !server) {
        engine::Log::Info("AdsManager: version gate not applied (app \"{}\", server \"{}\")", appVersion,
                          serverAppVersion);
        return true;
    }
    // Missing parts count as 0: "1.2" and "1.2.0" are the same version.
    const size_t n = std::max(app->size(), server->size());
    // The first part that differs decides, compared as a number. App 1.2 against server 1.10 is
    // allowed since 2 is below 10; app 1.3 against server 1.2.9 is refused since 3 is above 2.
    // Equal versions are allowed.
    for (size_t i = 0; i < n; ++i) {
        const long a = i < app->size() ? (*app)[i] : 0;
        const long b = i < server->size() ? (*server)[i] : 0;
        if (a == b) continue;
        if (a < b) return true;
        engine::Log::Warning("Server Version is higher then App Version");
        engine::Log::Info("AdsManager: no interstitial: app version {} is newer than the server's {}", appVersion,
                          serverAppVersion);
        return false;
    }
    return true;
}

bool AdsManager::IsRewardedVideoAvailable() const {
    return Mediation().IsRewardedVideoAvailable();
}

void AdsManager::ShowRewardedVideo(std::function<void()> action, bool shouldAddID) {
    // Replaces a callback still waiting from an earlier video; it is run by the rewarded event set
    // up in Subscribe.
    onReward = std::move(action);
    auto& med = Mediation();
    // Untagged videos (the score multiplier's) carry the match's video reference instead, so that
    // the mediation's signed completion of it reaches the server before the multiplied save.
    const std::string videoRef = !shouldAddID && host.matchVideoRef ? host.matchVideoRef() : std::string();
    // The prefix tells the server what the video was for: user 42 is sent as "R_42" when tagged,
    // and a match reference abc as "V_abc" when not. An untagged video without a reference carries
    // no id.
    med.SetRewardedVideoServerParameters(
        {{"userId", shouldAddID ? "R_" + std::to_string(QuorvixPrefs::UserId())
                                : videoRef.empty() ? std::string() : "V_" + videoRef}});
    // Read before the call, since showing the video may change the answer. Only a video that was
    // ready goes into the log of shown ads.
    const bool ready = med.IsRewardedVideoAvailable();
    med.ShowRewardedVideo();
    if (ready) Shown(shouldAddID ? "rewarded video (tagged)" : "rewarded video");
}

void AdsManager::SetRewardedVideoReward(float tokens) {
    Mediation().settings.rewardedVideoTokens = tokens;
}

// While a rewarded video is available the player is sent to the host's free-tokens panel, and the
// offerwall opens only when there is none. If the host has set no panel, a warning is logged and
// the offerwall still stays closed.
void AdsManager::ShowOfferwall() {
    if (IsRewardedVideoAvailable()) {
        if (host.showFreeTokensPanel)
            host.showFreeTokensPanel();
        else
            engine::Log::Warning("AdsManager: no free-tokens panel to show");
        return;
    }
    OpenMediationOfferwall();
}

void AdsManager::OpenMediationOfferwall() {
    auto& med = Mediation();
    if (!med.IsOfferwallAvailable()) {
        engine::Log::Info("AdsManager: offerwall not available");
        return;
    }
    // The user id has its own prefix here, for example "O_42", which keeps offerwall credits apart
    // from those of tagged videos. It is set before the wall opens.
    med.SetOfferwallCustomParams({{"userId", "O_" + std::to_string(QuorvixPrefs::UserId())}});
    med.ShowOfferwall();
    Shown("offerwall");
}

void AdsManager::ReloadCredits() {
    auto* ws = QuorvixWebService::Instance();
    if (!ws) {
        engine::Log::Error("Getting credits FAILED");
        return;
    }
    ws->GetCredits(
        std::to_string(QuorvixPrefs::UserId()),
        [](const CheckCreditsResponse& reply) {
            // Success alone is not enough; the reply must also carry data before it is read.
            if (!reply.IsSuccess() || !reply.data) {
                engine::Log::Error("Getting credits FAILED");
                return;
            }
            // The balance is stored before the texts are refreshed, so that a refresh reading the
            // stored value shows the new one.
            QuorvixPrefs::SetCurrentTokenBalance(reply.data->credits);
            if (host.updateAllTokenTexts) host.updateAllTokenTexts();
        },
        [](const std::string&) { engine::Log::Error("Getting credits FAILED"); });
}

void AdsManager::SendAttributionEvent(std::string_view name, std::string_view value) {
    // An empty value sends the event by name alone.
    if (value.empty())
        sdk::Attribution::Current().SendEvent(name);
    else
        sdk::Attribution::Current().SendEvent(name, std::string(value));
}

// Shows an interstitial at every n-th opportunity, with the counter kept by the caller. With a
// setting of 3, the first two calls return false and the third asks for the ad and sets the
// counter back to 0. True means that the ad was asked for; ShowInterstitial may still turn it
// away.
bool AdsManager::CountOpportunity(int& counter, std::optional<int> setting) {
    ++counter;
    // The opportunity has already been counted here. If the counter stands at 7 when a setting of
    // 3 first arrives, the eighth call does nothing and the ninth asks for the ad.
    if (!setting || *setting == 0) return false;
    // The sign is ignored, so -3 works like 3. Widening first matters for the smallest int, whose
    // absolute value does not fit in an int.
    const long long n = std::llabs(static_cast<long long>(*setting));
    if (counter % n != 0) return false;
    ShowInterstitial();
    counter = 0;
    return true;
}

// ---- the own ad server ----

void AdsManager::ApiCall_Banner(std::function<void(bool)> isShowing) {
    // The animated banner and the mediation's banner go before the question is asked, so neither
    // stands beside whatever the answer brings.
    SetActive(adImage, false);
    Mediation().HideBanner();
    StartTask(OwnAdRequest(Request::Banner, std::move(isShowing)));
}

void AdsManager::ApiCall_FullScreen(std::function<void(bool)> isShowing) {
    StartTask(OwnAdRequest(Request::FullScreen, std::move(isShowing)));
}

// The callback is taken by value because the task outlives its caller's frame. It receives true
// when the reply has no picture and false when it has one; with no answer or an unreadable reply
// it is not called.
engine::Task AdsManager::OwnAdRequest(Request kind, std::function<void(bool)> isShowing) {
    const bool banner = kind == Request::Banner;
    const std::string url =
        adServerBaseUrl + (banner ? "direct_banner?appGameUid=" : "direct_fullscreen?appGameUid=") + gameUid;
    const auto exchange = HttpGet(url);
    if (!exchange) co_return;
    co_await exchange->Wait();
    const auto& res = exchange->response();
    // A status of 0 means that no HTTP answer came at all.
    if (res.statusCode == 0) {
        engine::Log::Warning("{}: Error: {}", LastPart(url), res.error);
        co_return;
    }
    // Error statuses are not told apart: whatever body came is read as the reply.
    nlohmann::json reply = nlohmann::json::parse(res.body, nullptr, false);
    // Parsing runs with exceptions off, so malformed text shows up as a discarded value. A valid
    // array or number is refused too, since the fields are looked up by name.
    if (reply.is_discarded() || !reply.is_object()) {
        engine::Log::Warning("{}: Error: the reply is not a JSON object", LastPart(url));
        co_return;
    }
    // Static so that the reference below stays valid across the waits. A reply without a data
    // object is treated as one without a picture.
    static const nlohmann::json kEmpty = nlohmann::json::object();
    auto dataIt = reply.find("data");
    const nlohmann::json& data = dataIt != reply.end() && dataIt->is_object() ? *dataIt : kEmpty;
    auto* refresh = platform::Refresh::Instance();
    const std::string code = Member(data, "code");
    // Stored even when there is no picture, so that a tap does not open the link of an earlier ad.
    // An empty link opens nothing.
    if (refresh) (banner ? refresh->bannercode : refresh->interstialcode) = code;
    const std::string imageUrl = Member(data, "imageUrl");
    if (imageUrl.empty()) {
        if (isShowing) isShowing(true);
        co_return;
    }
    if (isShowing) isShowing(false);
    auto ironIt = data.find("ironsource");
    const bool ironsource = ironIt != data.end() && ironIt->is_boolean() && ironIt->get<bool>();
    refresh = platform::Refresh::Instance();  // the callback may have changed the scene
    if (ironsource || !refresh) co_return;

    // The kind is judged by the address text alone, and ".gif" is looked for first, so an address
    // holding both ".gif" and ".png" is played as an animation.
    if (imageUrl.find(".gif") != std::string::npos) {
        refresh->adUrl = imageUrl;
        auto* player = (banner ? bannerGifPlayer : fullScreenGifPlayer).get();
        engine::Log::Info("{}", refresh->adUrl);
        if (!player) {
            if (banner)
                engine::Log::Warning("Null value...");
            else
                engine::Log::Warning("Null value..111.");
        }
        // The views are switched on before the animation is downloaded; the loading is awaited at
        // the end of this branch.
        if (banner) {
            SetActive(adImage, true);
            SetActive(adImage1, false);
            SetActive(redirectionButtonBanner, true);
            if (auto* b = refresh->redirectionButton.get()) b->interactable = true;
            Shown("own banner (animated)");
        } else {
            // The mediation draws above the ad canvas, so its banner would cover part of the
            // full-screen ad.
            Mediation().HideBanner();
            SetActive(advideo, true);
            SetActive(adVideo1, false);
            if (auto* b = redirectionButtonVideo.get()) b->interactable = true;
            if (auto* b = refresh->redirectionButton.get()) b->interactable = true;
            SetActive(crossButtonState, false);
            SetActive(background, true);
            // If an ad replaces one that is still open, the old countdown has to stop, or it would
            // bring up the close control before the new ad's ten seconds are over.
            if (crossTimer_.id) StopTask(crossTimer_);
            crossTimer_ = StartTask(CrossButtonAfter(kCrossButtonDelay));
            Shown("own full-screen (animated)");
        }
        if (player) co_await player->LoadFromUrl(refresh->adUrl, true);
    } else if (imageUrl.find(".png") != std::string::npos || imageUrl.find("jpg") != std::string::npos) {
        co_await ShowStaticAd(kind, imageUrl);
    }
    // Any other address: nothing is shown.
}

// Downloads and decodes the picture first and touches the views only when it is ready, so a
// failure leaves the screen as it was.
engine::Task AdsManager::ShowStaticAd(Request kind, std::string url) {
    const auto exchange = HttpGet(url);
    if (!exchange) co_return;
    co_await exchange->Wait();
    const auto& res = exchange->response();
    // Holds the reason for the warning: the download's error at first, then the decoder's if the
    // download worked. When both are empty the log says "no picture".
    std::string why = res.error;
    std::shared_ptr<engine::render::Texture> texture;
    if (res.Ok()) {
        // Decoding a large picture on the main thread would hold up the frame. The worker gets its
        // own copy of the bytes; the sprite is made after the wait.
        OffMainThread<std::shared_ptr<engine::render::Texture>> decode(
            [bytes = res.body](std::string& error) { return DecodeImage(bytes, &error); });
        co_await decode.Wait();
        why = decode.error();
        texture = std::move(decode.result());
    }
    auto sprite = texture ? engine::ui::Sprite::Create(texture) : nullptr;
    // Looked up only after the waits, because the scene may have changed in the meantime.
    auto* refresh = platform::Refresh::Instance();
    if (!sprite || !refresh) {
        engine::Log::Warning("Ad image {}: Error: {}", LastPart(url), why.empty() ? "no picture" : why);
        co_return;
    }
    if (kind == Request::Banner) {
        if (auto* img = adImage1.get()) {
            img->sprite = sprite;
            img->gameObject().SetActive(true);
        }
        SetActive(redirectionButtonBanner, true);
        if (auto* b = refresh->redirectionButton.get()) b->interactable = true;
        Shown("own banner");
    } else {
        // As with the animated ad, the mediation's banner would lie over the picture.
        Mediation().HideBanner();
        if (auto* img = adVideo1.get()) {
            img->sprite = sprite;
            img->gameObject().SetActive(true);
        }
        // The same view serves both kinds, so the animated picture of an earlier ad has to go, and
        // the close control waits for the new countdown.
        SetActive(advideo, false);
        SetActive(crossButtonState, false);
        SetActive(background, true);
        if (auto* b = redirectionButtonVideo.get()) b->interactable = true;
        if (auto* b = refresh->redirectionButton.get()) b->interactable = true;
        if (crossTimer_.id) StopTask(crossTimer_);
        crossTimer_ = StartTask(CrossButtonAfter(kCrossButtonDelay));
        Shown("own full-screen");
    }
}

// Lists every view reference that BuildViews fills. A new one has to be added here as well, or a
// clone would go on pointing at the views of its source.
void AdsManager::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(redirectionButtonBanner, bannerSlot, bannerGifPlayer, fullScreenGifPlayer, adImage, adImage1,
                 advideo, adVideo1, background, crossButtonState, fullScreenCountdown,
                 redirectionButtonVideo);
}

}  // namespace platform
