/*
 * Plays test ads on a canvas of its own, in place of a real ad network. StartLoad puts an ad slot
 * on a timer, the host component's Update drives Step, and FinishLoad turns the slot's fill
 * setting into ready or failed. The full-screen Show methods go through OpenView, which starts the
 * clock that Step uses for countdowns and the reward, and CloseView ends the ad. showing_ keeps
 * full-screen ads to one at a time; the banner is independent of it. Rewards tied to a user id are
 * sent as signed postbacks.
 */
#include "sdk/ads/AdMediation.h"

#include "engine/ui/BackKey.h"
#include "engine/ui/LayoutMarks.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/net/HttpClient.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/net/SignedEnvelope.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>

using engine::Log;
using engine::ui::TextAnchor;
using engine::ui::UiFactory;

namespace sdk {

// The sandbox's views and its clock: the root object of the ad canvas. It steps the mediation
// object every frame (loads, countdowns, postbacks) and forwards taps on the ads' controls.
class MediationSandboxHost : public engine::ComponentT<MediationSandboxHost> {
  public:
    // Weak, so the canvas does not keep the mediation object alive. The references below are
    // filled in by AdMediation::Host while it builds the views.
    std::weak_ptr<AdMediation> owner;
    engine::Ref<engine::GameObject> banner, interstitial, video, offerwall;
    engine::Ref<engine::ui::Text> interstitialCountdown, videoCountdown;
    engine::Ref<engine::GameObject> interstitialClose, videoClose, videoWarning;
    engine::Ref<engine::ui::Image> videoProgress;
    engine::Ref<engine::GameObject> interstitialBand, videoCar;
    // The index is the offer's number, 0 or 1, the same one CompleteOffer receives.
    engine::Ref<engine::ui::Text> offerState[2];
    engine::Ref<engine::GameObject> offerButton[2];

  protected:
    void Update() override {
        // Unscaled time keeps loads and countdowns running while the game is paused by its time
        // scale. The locked pointer also keeps the mediation object alive until Step returns, even
        // if a listener installs another one meanwhile.
        if (auto o = owner.lock()) o->Step(engine::Time::unscaledDeltaTime());
    }
};

namespace {

constexpr int kSortOrder = 1000;  // above the game's and the platform's canvases
constexpr engine::Color kBackdrop = engine::Color::Hex(0x07090F);
constexpr engine::Color kPanel = engine::Color::Hex(0x1E2435);
constexpr engine::Color kAdBlue = engine::Color::Hex(0x2B59C3);
constexpr engine::Color kAdYellow = engine::Color::Hex(0xFFD23F);
constexpr engine::Color kAdGreen = engine::Color::Hex(0x3DBE6C);
constexpr engine::Color kMuted = engine::Color::Hex(0xB8C0D6);

// The process-wide mediation object and the mutex that guards replacing or creating it. The mutex
// covers the pointer, not calls made on the object.
struct Installed {
    std::mutex mutex;
    std::shared_ptr<AdMediation> mediation;
};
Installed& InstalledSlot() {
    static Installed s;
    return s;
}

const char* KindName(AdKind k) {
    switch (k) {
        case AdKind::Banner: return "banner";
        case AdKind::Interstitial: return "interstitial";
        case AdKind::RewardedVideo: return "rewarded video";
        case AdKind::Offerwall: return "offerwall";
    }
    // Reached just for a value outside the enumerators; the switch has no default, so compilers
    // can warn when a new kind is left out.
    return "ad";
}

engine::ui::RectTransform& Rect(engine::GameObject& go) {
    // The component is dereferenced unchecked, so pass only objects that have a RectTransform, as
    // the UI objects built here do.
    return *go.GetComponent<engine::ui::RectTransform>();
}

engine::ui::Text& AddText(engine::Transform& parent, const char* name, const std::string& text, float size,
                          engine::Color color, TextAnchor anchor, bool bold = false) {
    auto& t = UiFactory::CreateText(parent, name, text, size, color, anchor);
    if (bold) t.fontStyle = engine::ui::FontStyle::Bold;
    return t;
}

// A filled button with a white caption.
engine::ui::Button& AddButton(engine::Transform& parent, const char* name, const char* caption,
                              engine::Color color, float textSize = 24) {
    auto& b = UiFactory::CreateButton(parent, name, caption);
    if (auto* img = b.gameObject().GetComponent<engine::ui::Image>()) img->color = color;
    if (auto* t = b.gameObject().GetComponentInChildren<engine::ui::Text>()) {
        t->fontSize = textSize;
        t->fontStyle = engine::ui::FontStyle::Bold;
        t->color = engine::Color::white();
    }
    return b;
}

// The small "Ad" mark every sandbox ad carries, top-left of its parent.
void AdBadge(engine::Transform& parent, engine::Vector2 position) {
    auto& badge = UiFactory::CreatePanel(parent, "AdBadge", kAdYellow, true);
    Rect(badge.gameObject()).Place({0, 1}, position, {96, 30});
    auto& t = AddText(badge.transform(), "Text", "TEST AD", 16, engine::Color::Hex(0x202020), TextAnchor::MiddleCenter,
                      true);
    Rect(t.gameObject()).Stretch();
}

std::string RandomEventId() {
    static std::mt19937_64 rng{std::random_device{}()};
    char buf[40];
    // The second draw is masked to 32 bits so that it fits eight hex digits. The id is then 8 + 16
    // + 8 = 32 characters, which leaves room in the 40-byte buffer for the terminator.
    std::snprintf(buf, sizeof buf, "sandbox-%016llx%08llx", static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(rng() & 0xffffffffu));
    return buf;
}

std::string TokensText(double v) {
    char buf[32];
    // %g drops trailing zeros and keeps six significant digits: 50.0 becomes "50" and 2.5 stays
    // "2.5". The same text is shown to the player and sent in the postback.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

AdMediation::AdMediation() : http_(std::make_unique<engine::net::HttpClient>()) {}

AdMediation::~AdMediation() {
    // The canvas object survives scene changes and can outlive this object; without an owner its
    // Update does nothing.
    if (auto* host = host_.get()) host->owner.reset();
}

// Creates a default object on first use, and again after Install was given null. The lock ends on
// return, so the reference is good only while something still owns the object: do not keep it
// across an Install.
AdMediation& AdMediation::Current() {
    auto& s = InstalledSlot();
    std::lock_guard lock(s.mutex);
    // Shared ownership is required, because weak_from_this supplies the pointer that the host and
    // the callbacks use.
    if (!s.mediation) s.mediation = std::make_shared<AdMediation>();
    return *s.mediation;
}

void AdMediation::Install(std::shared_ptr<AdMediation> mediation) {
    auto& s = InstalledSlot();
    std::lock_guard lock(s.mutex);
    s.mediation = std::move(mediation);
}

// Marks the mediation as initialised, which the offerwall needs, and starts loading the first
// rewarded video. Banners and interstitials wait for their own Load calls. Calling it again does
// not restart a video that is loading or ready.
void AdMediation::Init(std::string_view appKey) {
    appKey_ = appKey;
    initialized_ = true;
    if (appKey.empty())
        Log::Warning("AdMediation: initialised without an app key (sandbox ads only)");
    else
        Log::Info("AdMediation: initialised (app key of {} characters)", appKey.size());
    StartLoad(AdKind::RewardedVideo);
}

void AdMediation::ValidateIntegration() const {
    Log::Info("AdMediation: integration check: app key {}, postback key {}, postback address {}",
              appKey_.empty() ? "missing" : "set", settings.postbackKey.empty() ? "missing" : "set",
              settings.postbackUrl.empty() ? "missing" : settings.postbackUrl);
    if (settings.postbackKey.empty() || settings.postbackUrl.empty())
        Log::Warning("AdMediation: no postback key or address: rewarded videos and offers credit nothing");
}

// For loaded kinds the setting is read when the load finishes, so a change during the load still
// counts, while an ad that is already ready stays ready. The offerwall has no load step and
// follows the setting at once.
void AdMediation::SetFill(AdKind kind, AdFill fill) {
    slot(kind).fill = fill;
}

// ---- loading ----

void AdMediation::StartLoad(AdKind kind) {
    Slot& s = slot(kind);
    // A load in progress keeps its timer and a ready ad is kept. After a failed load both flags
    // are false, so the next call tries again; nothing here retries by itself.
    if (s.loading || s.ready) return;
    s.loading = true;
    s.loadLeft = settings.loadSeconds;
    // Builds the canvas if needed, since its Update is what calls Step. Without a running engine
    // there is no host, and the load waits until Step is called.
    Host();  // the clock that finishes the load
}

void AdMediation::FinishLoad(AdKind kind) {
    Slot& s = slot(kind);
    // Both flags are settled before an event goes out, so a listener may show the ad or start
    // another load straight from its handler.
    s.loading = false;
    const AdFill fill = s.fill;
    s.ready = fill == AdFill::Fill;
    // Used just when the slot is not ready; any fill other than Fill and NoFill is reported as a
    // network error.
    const std::string why = fill == AdFill::NoFill ? "No fill" : "Load failed: network error";
    if (!s.ready) Log::Info("AdMediation: {} not loaded: {}", KindName(kind), why);
    switch (kind) {
        case AdKind::Banner:
            if (s.ready) {
                // Covers DisplayBanner being called before the load was done: bannerWanted_
                // remembers the request and the banner appears here.
                if (auto* h = Host(); h && bannerWanted_)
                    if (auto* b = h->banner.get()) b->SetActive(true);
                onBannerLoaded.Raise();
            } else {
                onBannerLoadFailed.Raise(why);
            }
            break;
        case AdKind::Interstitial:
            if (s.ready)
                onInterstitialReady.Raise();
            else
                onInterstitialLoadFailed.Raise(why);
            break;
        case AdKind::RewardedVideo:
            // Raised for failures too, with false; rewarded videos have no separate load-failed
            // event here.
            onRewardedVideoAvailabilityChanged.Raise(s.ready);
            break;
        case AdKind::Offerwall:
            break;
    }
}

// One tick of the whole sandbox: first the load timers, then the HTTP client, then the open
// full-screen ad. A dt of zero is valid and refreshes the view without moving the clock.
void AdMediation::Step(float dt) {
    // The index is cast to AdKind, so the enum's values have to match the order of slots_, and a
    // fifth kind needs this bound raised.
    for (int k = 0; k < 4; ++k) {
        Slot& s = slots_[k];
        if (!s.loading) continue;
        s.loadLeft -= dt;
        if (s.loadLeft <= 0) FinishLoad(static_cast<AdKind>(k));
    }
    // Polled ahead of the early return below, so a postback keeps being served when no full-screen
    // ad is open.
    http_->Poll();
    auto* h = host_.get();
    if (!h || showing_ == Showing::None) return;
    // The clock stands still while the close warning is up, so neither the countdown nor the
    // reward advances behind it.
    if (!(showing_ == Showing::RewardedVideo && videoPaused_)) elapsed_ += dt;
    if (showing_ == Showing::Interstitial) {
        // Rounded up for display: with 5 seconds set and 1.2 elapsed, 3.8 are left and the text
        // says 4. The close control appears when nothing is left.
        const float left = settings.interstitialSeconds - elapsed_;
        if (auto* t = h->interstitialCountdown.get())
            t->SetText(left > 0 ? "You can close this ad in " + std::to_string(int(std::ceil(left))) + " s"
                                : "Thanks for watching");
        if (auto* c = h->interstitialClose.get()) c->SetActive(left <= 0);
        if (auto* band = h->interstitialBand.get()) {
            auto& rt = Rect(*band);
            // Moves from -190 to 190 at 160 units a second, then jumps back; at 1 s it is at 160 -
            // 190 = -30. The band is 60 wide, so its edges reach 220 either side of the middle,
            // which is half of the 440-unit screen on the card.
            rt.anchoredPosition.x = std::fmod(elapsed_ * 160.f, 380.f) - 190.f;  // stays on the screen
        }
    } else if (showing_ == Showing::RewardedVideo) {
        // The floor avoids dividing by zero in the progress bar. It also means the Step(0) in
        // OpenView cannot finish a video of length zero, so the opened event still precedes the
        // reward.
        const float total = std::max(settings.rewardedVideoSeconds, 0.01f);
        const float left = total - elapsed_;
        if (!videoFinished_ && left <= 0) {
            // Set before VideoEnded so that each showing pays out once, although Step keeps
            // running until the player closes the video.
            videoFinished_ = true;
            VideoEnded();
        }
        if (auto* t = h->videoCountdown.get())
            t->SetText(videoFinished_ ? "Reward earned! Tap X to continue."
                                      : "Reward in " + std::to_string(int(std::ceil(left))) + " s");
        if (auto* c = h->videoClose.get())
            c->SetActive(videoFinished_ || elapsed_ >= std::min(settings.rewardedVideoCloseSeconds, total));
        if (auto* p = h->videoProgress.get()) p->fillAmount = std::min(elapsed_ / total, 1.0f);
        if (auto* car = h->videoCar.get()) {
            auto& rt = Rect(*car);
            // The same sweep as the interstitial's band: the car is 90 wide and its centre goes
            // from -175 to 175, so it also stays within 220 of the middle.
            rt.anchoredPosition.x = std::fmod(elapsed_ * 120.f, 350.f) - 175.f;  // stays on the road
        }
    } else if (showing_ == Showing::Offerwall && closeOnPostbacks_ && postbacksInFlight() == 0) {
        // The close tap came while credits were still under way; the view goes now that the last
        // request is done.
        closeOnPostbacks_ = false;
        CloseView();
    }
}

int AdMediation::postbacksInFlight() const {
    // Counts every request of this client; SendPostback is the one place here that sends any.
    return static_cast<int>(http_->InFlight());
}

// ---- banner ----

void AdMediation::LoadBanner() {
    StartLoad(AdKind::Banner);
}

void AdMediation::DisplayBanner() {
    // Recorded even when no banner is loaded, so LoadBanner and DisplayBanner may come in either
    // order. This call does not start a load itself.
    bannerWanted_ = true;
    if (!IsBannerLoaded()) return;
    if (auto* h = Host())
        if (auto* b = h->banner.get()) b->SetActive(true);
}

void AdMediation::HideBanner() {
    bannerWanted_ = false;
    // Reads host_ rather than calling Host, so hiding a banner does not build the canvas.
    if (auto* h = host_.get())
        if (auto* b = h->banner.get()) b->SetActive(false);
}

bool AdMediation::IsBannerShown() const {
    auto* h = host_.get();
    auto* b = h ? h->banner.get() : nullptr;
    return b && b->activeSelf();
}

// ---- full-screen ads ----

void AdMediation::LoadInterstitial() {
    StartLoad(AdKind::Interstitial);
}

void AdMediation::ShowInterstitial() {
    if (showing_ != Showing::None || !IsInterstitialReady()) {
        Log::Info("AdMediation: no interstitial ready");
        return;
    }
    // An interstitial is used up by showing it. CloseView does not load the next one, so
    // LoadInterstitial has to be called again.
    slot(AdKind::Interstitial).ready = false;
    OpenView(Showing::Interstitial);
    onInterstitialOpened.Raise();
}

void AdMediation::SetRewardedVideoServerParameters(std::map<std::string, std::string> params) {
    // Replaces the whole map. VideoEnded looks up "userId" when the video ends, so a change made
    // during playback decides who is credited.
    rewardedParams_ = std::move(params);
}

void AdMediation::ShowRewardedVideo() {
    if (showing_ != Showing::None || !IsRewardedVideoAvailable()) {
        Log::Info("AdMediation: no rewarded video ready");
        // Raised both when nothing is loaded and when another full-screen ad is open, so the
        // caller is not left waiting for a closed event.
        onRewardedVideoShowFailed.Raise("No rewarded video ready");
        return;
    }
    slot(AdKind::RewardedVideo).ready = false;
    onRewardedVideoAvailabilityChanged.Raise(false);
    videoFinished_ = false;
    OpenView(Showing::RewardedVideo);
    onRewardedVideoOpened.Raise();
}

bool AdMediation::IsOfferwallAvailable() const {
    return initialized_ && slot(AdKind::Offerwall).fill == AdFill::Fill;
}

void AdMediation::SetOfferwallCustomParams(std::map<std::string, std::string> params) {
    offerwallParams_ = std::move(params);
}

void AdMediation::ShowOfferwall() {
    if (showing_ != Showing::None || !IsOfferwallAvailable()) {
        Log::Info("AdMediation: offerwall not available");
        return;
    }
    OpenView(Showing::Offerwall);
    if (auto* h = host_.get())
        for (int i = 0; i < 2; ++i) {
            if (auto* t = h->offerState[i].get()) t->SetText(TokensText(settings.offerTokens) + " tokens");
            if (auto* b = h->offerButton[i].get()) b->SetActive(true);
        }
    onOfferwallOpened.Raise();
}

// Shared start of the three full-screen ads; callers check showing_ first. Without a host nothing
// opens and showing_ stays None.
void AdMediation::OpenView(Showing what) {
    auto* h = Host();
    if (!h) return;
    showing_ = what;
    elapsed_ = 0;
    engine::GameObject* view = what == Showing::Interstitial    ? h->interstitial.get()
                               : what == Showing::RewardedVideo ? h->video.get()
                                                                : h->offerwall.get();
    if (view) view->SetActive(true);
    if (what == Showing::Interstitial)
        if (auto* c = h->interstitialClose.get()) c->SetActive(settings.interstitialSeconds <= 0);
    if (what == Showing::RewardedVideo) {
        // Clears what a previous video may have left behind: closing from the warning hides the
        // whole view but leaves the warning itself switched on inside it.
        videoPaused_ = false;
        if (auto* c = h->videoClose.get()) c->SetActive(false);
        if (auto* w = h->videoWarning.get()) w->SetActive(false);
    }
    // Fills in the countdown and the close control now, so the view does not show the previous
    // ad's texts until the next frame.
    Step(0);
}

void AdMediation::CloseView() {
    const Showing was = showing_;
    // Cleared before the events, because a listener may open the next ad from a closed handler and
    // the Show methods refuse while showing_ is set. The local copy still tells which event to
    // raise.
    showing_ = Showing::None;
    videoPaused_ = false;
    if (auto* h = host_.get()) {
        for (auto* v : {h->interstitial.get(), h->video.get(), h->offerwall.get()})
            if (v) v->SetActive(false);
    }
    switch (was) {
        case Showing::Interstitial:
            onInterstitialClosed.Raise();
            break;
        case Showing::RewardedVideo:
            if (!videoFinished_) Log::Info("AdMediation: rewarded video closed before its end: no reward");
            // The next video starts loading at once, whether or not this one was watched to the
            // end.
            StartLoad(AdKind::RewardedVideo);
            onRewardedVideoClosed.Raise();
            break;
        case Showing::Offerwall:
            onOfferwallClosed.Raise();
            break;
        case Showing::None:
            break;
    }
}

// Once the reward is earned, a tap closes the video. Before that it pauses the clock and puts up
// the warning, whose buttons lead to KeepWatching or CloseView.
void AdMediation::VideoCloseTapped() {
    if (showing_ != Showing::RewardedVideo) return;
    if (videoFinished_) {
        CloseView();
        return;
    }
    videoPaused_ = true;
    if (auto* h = host_.get())
        if (auto* w = h->videoWarning.get()) w->SetActive(true);
}

void AdMediation::KeepWatching() {
    videoPaused_ = false;
    if (auto* h = host_.get())
        if (auto* w = h->videoWarning.get()) w->SetActive(false);
}

// Runs once per showing, from Step. With no user id the rewarded event is raised immediately; with
// one, the event waits until the postback is settled and is then raised whether or not it was
// credited.
void AdMediation::VideoEnded() {
    auto it = rewardedParams_.find("userId");
    const std::string userId = it != rewardedParams_.end() ? it->second : std::string();
    if (userId.empty()) {
        // Untagged: the reward is the client's own business (a score multiplier, not tokens).
        onRewardedVideoRewarded.Raise();
        return;
    }
    // The answer may come after this object has been replaced, so the callback holds a weak
    // pointer and drops the event if the object is gone.
    std::weak_ptr<AdMediation> weak = weak_from_this();
    SendPostback(userId, settings.rewardedVideoTokens, [weak](bool) {
        if (auto self = weak.lock()) self->onRewardedVideoRewarded.Raise();
    });
}

void AdMediation::CompleteOffer(int index) {
    auto* h = host_.get();
    if (!h || showing_ != Showing::Offerwall) return;
    // Hidden before sending, so a second tap cannot post the same offer twice during this opening.
    if (auto* b = h->offerButton[index].get()) b->SetActive(false);
    if (auto* t = h->offerState[index].get()) t->SetText("Crediting...");
    auto it = offerwallParams_.find("userId");
    const std::string userId = it != offerwallParams_.end() ? it->second : std::string();
    // The callback keeps the text's Ref, not the host or this object, so a late answer is ignored
    // if the canvas has been destroyed.
    engine::Ref<engine::ui::Text> state = h->offerState[index];
    SendPostback(userId, settings.offerTokens, [state](bool credited) {
        if (auto* t = state.get()) t->SetText(credited ? "Credited" : "Not credited");
    });
}

// Posts one reward to the configured address and reports through done whether the server credited
// it. When the address, key or user id is empty, nothing is sent and done(false) runs before this
// call returns, so callers must have their state in order beforehand.
void AdMediation::SendPostback(const std::string& appUserId, double tokens, std::function<void(bool)> done) {
    if (settings.postbackUrl.empty() || settings.postbackKey.empty() || appUserId.empty()) {
        Log::Warning("AdMediation: reward for \"{}\" not posted: {}", appUserId,
                     appUserId.empty() ? "no user id" : "no postback key or address configured");
        if (done) done(false);
        return;
    }
    const nlohmann::json body = {
        {"eventId", RandomEventId()}, {"appuserid", appUserId}, {"rewards", TokensText(tokens)}};
    engine::net::HttpRequest req;
    req.method = engine::net::HttpMethod::Post;
    req.url = settings.postbackUrl;
    req.body = body.dump();
    // The signature is made from the exact string that is sent. Set the body first and leave it
    // unchanged afterwards, or the signature no longer matches it.
    req.headers = {{"Content-Type", "application/json"},
                   {engine::net::kPostbackSignatureHeader, engine::net::SignPostbackBody(req.body, settings.postbackKey)}};
    // Counts postbacks handed to the client, including those later refused.
    ++postbacksSent_;
    Log::Info("AdMediation: postback of {} tokens for {}", TokensText(tokens), appUserId);
    http_->Send(std::move(req), [appUserId, done](const engine::net::HttpResponse& res) {
        // The game server answers a refusal with 200 and success "false".
        const auto reply = nlohmann::json::parse(res.body, nullptr, false);
        const bool ok = res.Ok() && reply.is_object() && reply.value("success", "") == "true";
        // The log prefers the transport error, then the server's message, and falls back on the
        // raw body when the reply is not an object.
        if (ok)
            Log::Info("AdMediation: postback for {} credited", appUserId);
        else
            Log::Warning("AdMediation: postback for {} refused: {}", appUserId,
                         !res.error.empty() ? res.error : reply.is_object() ? reply.value("message", "") : res.body);
        if (done) done(ok);
    });
}

// ---- the views ----

MediationSandboxHost* AdMediation::Host() {
    // Builds the canvas with all its views once and returns the existing one afterwards. If the
    // canvas has been destroyed, the next call builds a new one. Returns null while no engine
    // runtime exists.
    if (auto* h = host_.get()) return h;
    if (!engine::Runtime::TryCurrent()) return nullptr;
    // The views of a new canvas start hidden, so an ad that was open on a lost canvas is over. A
    // leftover value would make the Show methods refuse from then on.
    showing_ = Showing::None;
    auto& canvas = UiFactory::CreateCanvas("AdMediationSandbox", kSortOrder, {540, 960}, 0.5f);
    canvas.takesPointerFromScene = true;  // a tap on an ad never steers the game
    auto& root = canvas.gameObject();
    engine::DontDestroyOnLoad(root);
    auto& host = root.AddComponent<MediationSandboxHost>();
    // Empty if this object is not owned by a shared_ptr; Update would then never reach Step and
    // the buttons would do nothing.
    host.owner = weak_from_this();
    host_ = host;
    std::weak_ptr<AdMediation> weak = weak_from_this();
    auto closeView = [weak] {
        if (auto self = weak.lock()) {
            // Keeps the offerwall open until the pending answers are in, so the player sees
            // "Credited" or "Not credited" replace "Crediting..."; Step does the closing.
            if (self->showing_ == Showing::Offerwall && self->postbacksInFlight() > 0)
                self->closeOnPostbacks_ = true;  // closes once the credits are through
            else
                self->CloseView();
        }
    };

    // Banner: across the bottom, 90 units high.
    {
        auto& panel = UiFactory::CreatePanel(root.transform(), "Banner", kAdBlue, false);
        auto& go = panel.gameObject();
        auto& rt = Rect(go);
        rt.SetAnchors({0, 0}, {1, 0});
        rt.pivot = {0.5f, 0};
        rt.anchoredPosition = {0, 0};
        rt.sizeDelta = {0, 90};
        go.AddComponent<engine::ui::ScreenStrip>();
        auto& stripe = UiFactory::CreatePanel(go.transform(), "Stripe", kAdYellow, false);
        auto& srt = Rect(stripe.gameObject());
        srt.SetAnchors({0, 0}, {0, 1});
        srt.pivot = {0, 0.5f};
        srt.sizeDelta = {12, 0};
        auto& title = AddText(go.transform(), "Title", "Sandbox banner ad", 24, engine::Color::white(),
                              TextAnchor::UpperLeft, true);
        Rect(title.gameObject()).Stretch(28, 40, 150, 12);
        auto& line = AddText(go.transform(), "Line", "Ads from the mediation sandbox", 17, kMuted,
                             TextAnchor::LowerLeft);
        Rect(line.gameObject()).Stretch(28, 12, 150, 44);
        auto& mark = UiFactory::CreatePanel(go.transform(), "AdBadge", kAdYellow, true);
        Rect(mark.gameObject()).Place({1, 0.5f}, {-20, 0}, {110, 40});
        auto& mt = AddText(mark.transform(), "Text", "TEST AD", 17, engine::Color::Hex(0x202020),
                           TextAnchor::MiddleCenter, true);
        Rect(mt.gameObject()).Stretch();
        go.SetActive(false);
        host.banner = go;
    }

    // A full-screen view: dark backdrop that takes every tap, a card in the middle.
    auto fullScreen = [&](const char* name, const char* heading, const char* line, engine::Color accent,
                          engine::GameObject*& card) -> engine::GameObject& {
        // Builds the hidden view, returns it and hands back its card through the reference
        // parameter, so each caller can add its own controls to both.
        auto& back = UiFactory::CreatePanel(root.transform(), name, kBackdrop, false);
        auto& go = back.gameObject();
        Rect(go).Stretch();
        AdBadge(go.transform(), {20, -20});
        auto& c = UiFactory::CreatePanel(go.transform(), "Card", kPanel, true);
        Rect(c.gameObject()).Place({0.5f, 0.5f}, {0, 20}, {480, 400});
        c.gameObject().AddComponent<engine::ui::ScaleToFit>();  // clear of the sides of a narrow phone
        card = &c.gameObject();
        auto& screen = UiFactory::CreatePanel(c.transform(), "Screen", accent, true);
        auto& srt = Rect(screen.gameObject());
        srt.SetAnchors({0, 1}, {1, 1});
        srt.pivot = {0.5f, 1};
        srt.anchoredPosition = {0, -20};
        srt.sizeDelta = {-40, 200};
        auto& h = AddText(c.transform(), "Heading", heading, 28, engine::Color::white(), TextAnchor::MiddleCenter, true);
        Rect(h.gameObject()).Place({0.5f, 0}, {0, 110}, {440, 40});
        auto& l = AddText(c.transform(), "Line", line, 19, kMuted, TextAnchor::MiddleCenter);
        Rect(l.gameObject()).Place({0.5f, 0}, {0, 68}, {440, 40});
        go.SetActive(false);
        return go;
    };

    // Interstitial: a moving band, a countdown, the close control once the countdown is over.
    {
        engine::GameObject* card = nullptr;
        auto& go = fullScreen("Interstitial", "Sandbox interstitial", "A full-screen ad between matches",
                              engine::Color::Hex(0x8E3BC3), card);
        // Looks up the panel that fullScreen named "Screen" and uses the result unchecked, so the
        // two names have to be changed together.
        auto* screen = card->transform().Find("Screen");
        auto& band = UiFactory::CreatePanel(*screen, "Band", kAdYellow, false);
        auto& brt = Rect(band.gameObject());
        brt.SetAnchors({0.5f, 0}, {0.5f, 1});
        brt.sizeDelta = {60, 0};
        host.interstitialBand = band.gameObject();
        auto& count = AddText(card->transform(), "Countdown", "", 19, kAdYellow, TextAnchor::MiddleCenter, true);
        Rect(count.gameObject()).Place({0.5f, 0}, {0, 24}, {440, 32});
        host.interstitialCountdown = count;
        auto& close = AddButton(go.transform(), "Close", "X", engine::Color::Hex(0x3A4260), 26);
        Rect(close.gameObject()).Place({1, 1}, {-20, -20}, {64, 64});
        close.onClick.Add(closeView);
        close.gameObject().SetActive(false);
        host.interstitialClose = close.gameObject();
        // The back key waits for the close control, as the player must.
        go.AddComponent<engine::ui::BackAction>().controls.emplace_back(close.gameObject());
        host.interstitial = go;
    }

    // Rewarded video: a car crossing the screen, progress bar, countdown, close control.
    {
        engine::GameObject* card = nullptr;
        auto& go = fullScreen("RewardedVideo", "Sandbox rewarded video", "Watch to the end to earn your reward",
                              engine::Color::Hex(0x1C6E5E), card);
        auto* screen = card->transform().Find("Screen");
        auto& road = UiFactory::CreatePanel(*screen, "Road", engine::Color::Hex(0x2A2F3A), false);
        auto& rrt = Rect(road.gameObject());
        rrt.SetAnchors({0, 0}, {1, 0});
        rrt.pivot = {0.5f, 0};
        rrt.sizeDelta = {0, 70};
        auto& car = UiFactory::CreatePanel(road.transform(), "Car", engine::Color::Hex(0xE0403A), true);
        Rect(car.gameObject()).Place({0.5f, 0.5f}, {0, 8}, {90, 40});
        host.videoCar = car.gameObject();
        auto& play = AddText(*screen, "Play", "PLAYING", 22, engine::Color::white(), TextAnchor::MiddleCenter, true);
        Rect(play.gameObject()).Place({0.5f, 1}, {0, -40}, {300, 40});
        auto& bar = UiFactory::CreateProgressBar(card->transform(), "Progress", 0);
        bar.color = kAdGreen;
        // The returned bar is the part Step fills through fillAmount; its parent is the
        // background, and that is what gets placed on the card.
        if (auto* bg = bar.transform().parent()) {
            Rect(bg->gameObject()).Place({0.5f, 0}, {0, 16}, {440, 14});
        }
        host.videoProgress = bar;
        auto& count = AddText(card->transform(), "Countdown", "", 20, kAdYellow, TextAnchor::MiddleCenter, true);
        Rect(count.gameObject()).Place({0.5f, 0}, {0, 34}, {440, 32});
        host.videoCountdown = count;
        auto& close = AddButton(go.transform(), "Close", "X", engine::Color::Hex(0x3A4260), 26);
        Rect(close.gameObject()).Place({1, 1}, {-20, -20}, {64, 64});
        // Goes through VideoCloseTapped rather than closeView, because an unfinished video must
        // bring up the warning first.
        close.onClick.Add([weak] {
            if (auto self = weak.lock()) self->VideoCloseTapped();
        });
        close.gameObject().SetActive(false);
        host.videoClose = close.gameObject();
        go.AddComponent<engine::ui::BackAction>().controls.emplace_back(close.gameObject());
        // Closing before the end: the player is told the reward is lost, and may keep watching.
        auto& warn = UiFactory::CreatePanel(go.transform(), "Warning", kBackdrop, false);
        Rect(warn.gameObject()).Stretch();
        auto& wc = UiFactory::CreatePanel(warn.transform(), "Card", kPanel, true);
        Rect(wc.gameObject()).Place({0.5f, 0.5f}, {0, 0}, {440, 250});
        wc.gameObject().AddComponent<engine::ui::ScaleToFit>();
        auto& wh = AddText(wc.transform(), "Heading", "Close the video?", 26, engine::Color::white(),
                           TextAnchor::MiddleCenter, true);
        Rect(wh.gameObject()).Place({0.5f, 1}, {0, -24}, {400, 36});
        auto& wl = AddText(wc.transform(), "Line", "You will not get the reward if you close it now.", 19, kMuted,
                           TextAnchor::UpperCenter);
        Rect(wl.gameObject()).Place({0.5f, 1}, {0, -70}, {400, 56});
        auto& keep = AddButton(wc.transform(), "KeepWatching", "KEEP WATCHING", kAdGreen, 19);
        Rect(keep.gameObject()).Place({0.5f, 0}, {-104, 24}, {196, 60});
        keep.onClick.Add([weak] {
            if (auto self = weak.lock()) self->KeepWatching();
        });
        auto& leave = AddButton(wc.transform(), "CloseVideo", "CLOSE VIDEO", engine::Color::Hex(0x3A4260), 19);
        Rect(leave.gameObject()).Place({0.5f, 0}, {104, 24}, {196, 60});
        // Closes directly: VideoCloseTapped would just show the warning again while the video is
        // unfinished.
        leave.onClick.Add(closeView);
        // While the warning is up, the back key acts as KEEP WATCHING, so pressing it does not
        // cost the player the reward.
        warn.gameObject().AddComponent<engine::ui::BackAction>().controls.emplace_back(keep.gameObject());
        warn.gameObject().SetActive(false);
        host.videoWarning = warn.gameObject();
        host.video = go;
    }

    // Offerwall: two offers, each credited by a postback when completed.
    {
        auto& back = UiFactory::CreatePanel(root.transform(), "Offerwall", kBackdrop, false);
        auto& go = back.gameObject();
        Rect(go).Stretch();
        AdBadge(go.transform(), {20, -20});
        auto& title = AddText(go.transform(), "Title", "Offerwall", 32, engine::Color::white(), TextAnchor::MiddleCenter,
                              true);
        Rect(title.gameObject()).Place({0.5f, 1}, {0, -30}, {300, 50});
        const char* offers[2][2] = {{"Reach level 5 in Tile Quest", "Sandbox offer: completes at once"},
                                    {"Try Word Garden", "Sandbox offer: completes at once"}};
        // Rows are 166 apart and 152 high: the first is at -110 and the second at -276, with a gap
        // of 14 between them.
        for (int i = 0; i < 2; ++i) {
            auto& row = UiFactory::CreatePanel(go.transform(), i == 0 ? "Offer1" : "Offer2", kPanel, true);
            // The offer's name may take two lines: the line and the reward go under them.
            Rect(row.gameObject()).Place({0.5f, 1}, {0, -110.f - i * 166.f}, {480, 152});
            auto& name = AddText(row.transform(), "Name", offers[i][0], 23, engine::Color::white(),
                                 TextAnchor::UpperLeft, true);
            Rect(name.gameObject()).Stretch(20, 80, 170, 14);
            auto& sub = AddText(row.transform(), "Line", offers[i][1], 17, kMuted, TextAnchor::UpperLeft);
            Rect(sub.gameObject()).Stretch(20, 46, 170, 78);
            auto& state = AddText(row.transform(), "Reward", "", 19, kAdYellow, TextAnchor::LowerLeft, true);
            Rect(state.gameObject()).Stretch(20, 10, 170, 108);
            host.offerState[i] = state;
            auto& b = AddButton(row.transform(), "Complete", "COMPLETE", kAdGreen, 20);
            Rect(b.gameObject()).Place({1, 0.5f}, {-16, 0}, {140, 56});
            // The row number is captured by value, since the loop variable is gone by the time the
            // button is tapped.
            b.onClick.Add([weak, i] {
                if (auto self = weak.lock()) self->CompleteOffer(i);
            });
            host.offerButton[i] = b.gameObject();
        }
        auto& close = AddButton(go.transform(), "Close", "X", engine::Color::Hex(0x3A4260), 26);
        Rect(close.gameObject()).Place({1, 1}, {-20, -20}, {64, 64});
        close.onClick.Add(closeView);
        go.AddComponent<engine::ui::BackAction>().controls.emplace_back(close.gameObject());
        go.SetActive(false);
        host.offerwall = go;
    }
    return &host;
}

}  // namespace sdk
