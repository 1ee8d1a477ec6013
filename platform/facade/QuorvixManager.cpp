/*
 * Connects the platform's services to the host game. Awake wires the web service, claims the
 * single instance, configures the ads and puts up a canvas, which Update swaps when the
 * orientation changes. StartGame stores the level and raises OnTournamentStart, either at once or
 * after a full-screen ad closes. GameOver counts an ad opportunity, gives the score to the facade
 * and sets the game type back to OFFLINE. The callbacks handed to the web service and the ads look
 * the manager up when they run, so they hold no pointer that could outlive it.
 */
#include "platform/facade/QuorvixManager.h"

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "platform/ads/AdsManager.h"
#include "platform/facade/Quorvix.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"

#include <charconv>
#include <stdexcept>

namespace platform {
namespace {

QuorvixManager* g_manager = nullptr;

// The web service asks these anew for every request.
void Wire(QuorvixWebService* ws) {
    // Awake passes both the sibling component and the global service; either may be null, and both
    // may be the same object. Providers already set are left alone, so a second pass changes
    // nothing.
    if (!ws) return;
    if (!ws->baseUrlProvider)
        ws->baseUrlProvider = [] {
            auto* m = QuorvixManager::Instance();
            return m ? m->ServerBaseUrl() : std::string();
        };
    if (!ws->gameUidProvider)
        ws->gameUidProvider = [] {
            auto* m = QuorvixManager::Instance();
            return m ? m->gameUID : std::string();
        };
    if (!ws->uiProvider) ws->uiProvider = []() -> WebServiceUI* { return QuorvixUI::Instance(); };
}

// Accepts a string only if the whole of it is a decimal int. "12" and "-3" parse; "12a" stops
// before the end, "+5" and " 5" do not start with a digit or minus, and "99999999999" is out of
// range, so these give nullopt, as does an empty string.
std::optional<int> ParseDecimalInt(const std::string& s) {
    int value = 0;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, value);
    if (ec != std::errc() || p != end || s.empty()) return std::nullopt;
    return value;
}

}  // namespace

QuorvixManager* QuorvixManager::Instance() {
    return g_manager;
}

// Copies values and does nothing else. Awake passes the ad settings on to the ads manager, so ad
// values applied after Awake do not reach it, whereas the forced orientation is read again on each
// Update.
void QuorvixManager::ApplyConfig(const PlatformConfig& c) {
    m_GameName = c.gameName;
    m_ForceLandscape = c.landscape;
    gameUID = c.gameUID;
    withdrawURL = c.withdrawURL;
    deployment = c.deployment;
    customDeployment = c.customDeployment;
    developmentOrigin = c.developmentOrigin;
    stagingOrigin = c.stagingOrigin;
    productionOrigin = c.productionOrigin;
    AndroidIntercomAppId = c.androidIntercomAppId;
    AndroidIntercomAppKey = c.androidIntercomAppKey;
    IOSIntercomAppId = c.iosIntercomAppId;
    IOSIntercomAppKey = c.iosIntercomAppKey;
    IAP = c.iap;
    mediationIdIOS = c.mediationIdIOS;
    mediationIdAndroid = c.mediationIdAndroid;
    AttributionID = c.attributionID;
    PushNotificationKey = c.pushNotificationKey;
    adServerBaseUrl = c.adServerBaseUrl;
    mediationPostbackKey = c.mediationPostbackKey;
}

void QuorvixManager::InstallHttpClient(engine::Runtime& runtime, const PlatformConfig& config) {
    engine::net::HttpClientSettings settings;
    settings.extraCaFile = config.extraCaFile;
    HttpSystem::For(runtime, settings);
}

void QuorvixManager::Awake() {
    gameObject().name = "QuorvixManager";
    // Wiring comes before the duplicate check, so a second manager still connects the web service
    // beside it. The providers then answer from the first manager.
    Wire(GetComponent<QuorvixWebService>());
    Wire(QuorvixWebService::Instance());
    if (g_manager) return;
    g_manager = this;
    if (!transform().parent()) engine::DontDestroyOnLoad(gameObject());
    ConfigureAds();
    // Must be set before CreateCanvas, which picks the template and the canvas name from it.
    m_IsLandscape = WantsLandscape();
    CreateCanvas();
}

bool QuorvixManager::WantsLandscape() const {
    return m_ForceLandscape.value_or(engine::Screen::isLandscape());
}

void QuorvixManager::CreateCanvas() {
    const auto& canvasTemplate = m_IsLandscape ? m_Landscape : m_Portrait;
    if (!canvasTemplate) {
        engine::Log::Warning("QuorvixManager: no {} canvas template; the platform UI is not created",
                             m_IsLandscape ? "landscape" : "portrait");
        return;
    }
    engine::GameObject& canvas = engine::Instantiate(*canvasTemplate);
    canvas.name = m_IsLandscape ? "Quorvix_Landscape" : "Quorvix_Portrait";
    engine::DontDestroyOnLoad(canvas);
    m_Canvas = canvas;
}

void QuorvixManager::Update() {
    FollowOrientation();
}

void QuorvixManager::FollowOrientation() {
    // A duplicate manager leaves Awake without a canvas and has nothing to turn.
    if (g_manager != this) return;
    auto* old = m_Canvas.get();
    const bool want = WantsLandscape();
    // If the wanted template is missing, the old canvas stays up rather than being destroyed
    // without a replacement. m_IsLandscape then keeps its value, so the test is repeated on the
    // next frame.
    if (!old || want == m_IsLandscape || !(want ? m_Landscape : m_Portrait)) return;
    auto* oldUi = old->GetComponent<QuorvixUI>();
    // The state has to be taken while the old UI still exists. A canvas without a QuorvixUI gives
    // a default state.
    const QuorvixUI::CarriedState state = oldUi ? oldUi->Capture() : QuorvixUI::CarriedState{};
    // The old canvas goes first, so that the new one's window manager and event system are the
    // ones in use.
    engine::DestroyImmediate(*old);
    m_IsLandscape = want;
    CreateCanvas();
    if (auto* canvas = m_Canvas.get())
        if (auto* ui = canvas->GetComponent<QuorvixUI>()) ui->Restore(state);
    engine::Log::Info("QuorvixManager: the window turned; the platform shows its {} template",
                      m_IsLandscape ? "landscape" : "portrait");
}

void QuorvixManager::OnDestroy() {
    if (g_manager == this) g_manager = nullptr;
}

// Casts from the component's shared pointer across to the callback interface. The result shares
// ownership with the component, so whoever holds it keeps this object alive.
std::shared_ptr<IJoinGameCallback> QuorvixManager::Self() {
    return std::dynamic_pointer_cast<IJoinGameCallback>(shared_from_this());
}

void QuorvixManager::ShowQuorvix() {
    if (auto* f = Quorvix::Instance()) f->ShowQuorvix(Self());
}

void QuorvixManager::ShowLandingScreen() {
    if (auto* f = Quorvix::Instance()) f->ShowLandingScreen(Self());
}

// Needs a numeric "level" entry to start a run: "7" sets m_LevelID to 7, a missing entry returns
// silently, and a malformed one logs a warning. m_LevelID changes only after a successful parse.
void QuorvixManager::StartGame(GameType gameType, const MetaData& metaData, bool _PlayAgain) {
    m_GameType = gameType;
    auto it = metaData.find("level");
    if (it == metaData.end()) return;
    auto level = ParseDecimalInt(it->second);
    if (!level) {
        engine::Log::Warning("QuorvixManager: start data level \"{}\" is not a number; no run starts",
                             it->second);
        return;
    }
    m_LevelID = *level;
    // The run never plays under an ad (an interstitial of the replay's entry): it starts once the
    // ad is closed.
    auto* ads = AdsManager::Instance();
    if (ads && ads->IsFullScreenAdUp()) {
        engine::Log::Info("QuorvixManager: the run starts when the ad on the screen is closed");
        // A second StartGame during the wait replaces the pending task, so one run starts, with
        // the latest play-again flag.
        if (startWait_.id) StopTask(startWait_);
        startWait_ = StartTask(StartAfterAds(_PlayAgain));
        return;
    }
    BeginRun(_PlayAgain);
}

engine::Task QuorvixManager::StartAfterAds(bool playAgain) {
    // The ads manager is looked up again at each check; if it disappears during the wait, the run
    // starts as well.
    co_await engine::WaitUntil([] {
        auto* ads = AdsManager::Instance();
        return !ads || !ads->IsFullScreenAdUp();
    });
    // Cleared before BeginRun, because a tournament-start handler may call StartGame again, which
    // would otherwise try to stop the very task that is running.
    startWait_ = {};
    BeginRun(playAgain);
}

void QuorvixManager::BeginRun(bool playAgain) {
    // The ads manager hears of the run before the game's handlers do, so its state is up to date
    // when they restart the game.
    if (auto* ads = AdsManager::Instance()) ads->RunStarted();
    OnTournamentStart.Raise(playAgain);
}

void QuorvixManager::GameOver(int _Score, const std::string& _MetaString, const std::string& replay) {
    auto* ads = AdsManager::Instance();
    auto* facade = Quorvix::Instance();
    // The conditional yields a temporary copy of the settings, and binding it to the reference
    // keeps that copy alive to the end of the method.
    const auto& settings = facade ? facade->m_GameAdSettings : std::optional<GameAdSettings>{};
    if (m_GameType == GameType::FREE) {
        if (ads)
            ads->CountOpportunity(ads->m_FreeTournamentEndGameCount,
                                  settings ? std::optional<int>(settings->f2pGamesPlayed) : std::nullopt);
        m_IsPayedTournament = false;
    } else if (m_GameType == GameType::PAYED) {
        if (ads)
            ads->CountOpportunity(ads->m_PayedTournamentEndGameCount,
                                  settings ? std::optional<int>(settings->p2pGamesPlayed) : std::nullopt);
        m_IsPayedTournament = true;
    }
    if (facade) facade->SaveScore(_Score, _MetaString, m_GameType, nullptr, nullptr, replay);
    // Reset after SaveScore, which needs the match's type. Another GameOver without a new
    // StartGame then counts no ad opportunity and leaves m_IsPayedTournament as it was.
    m_GameType = GameType::OFFLINE;
}

// The ads manager beside this one (it starts after every component here has woken) gets the
// configuration, and reaches the facade and the host game through these hooks.
void QuorvixManager::ConfigureAds() {
    auto* ads = GetComponent<AdsManager>();
    if (!ads) ads = AdsManager::Instance();
    if (ads) {
        // Stays empty when ServerBaseUrl throws for an unknown deployment, so a bad value does not
        // stop Awake. The postback URL is then empty too.
        std::string base;
        try {
            base = ServerBaseUrl();
        } catch (const std::out_of_range&) {
        }
        ads->gameUid = gameUID;
        // With no ad server configured and a base of "B", this gives "B/" and the postback becomes
        // "B/ispostback". Either branch yields a non-empty string, which back() on the next line
        // requires.
        ads->adServerBaseUrl = !adServerBaseUrl.empty() ? adServerBaseUrl : base + "/";
        if (ads->adServerBaseUrl.back() != '/') ads->adServerBaseUrl += '/';
        ads->mediationKeyIOS = mediationIdIOS;
        ads->mediationKeyAndroid = mediationIdAndroid;
        ads->attributionKey = AttributionID;
        ads->postbackUrl = base.empty() ? std::string() : base + "/ispostback";
        ads->postbackKey = mediationPostbackKey;
    }
    // The hooks are static and may be called after this manager is gone. They capture nothing and
    // fall back to doing nothing, nullopt or an empty string.
    AdsManager::host.muteAudio = [](bool on) {
        if (auto* m = QuorvixManager::Instance()) m->MuteAudio(on);
    };
    AdsManager::host.updateUIToFitBanner = [](bool up) {
        if (auto* m = QuorvixManager::Instance()) m->UpdateUIToFitBanner(up);
    };
    AdsManager::host.gameAdSettings = []() -> std::optional<GameAdSettings> {
        auto* f = Quorvix::Instance();
        return f ? f->m_GameAdSettings : std::nullopt;
    };
    AdsManager::host.matchVideoRef = []() -> std::string {
        auto* f = Quorvix::Instance();
        return f ? f->currentVideoRef : std::string();
    };
}

int QuorvixManager::GetSeed() const {
    auto* f = Quorvix::Instance();
    if (!f) return 0;
    // Tests whether a server seed is present, not its value, so a seed of 0 is used and does not
    // fall back to the tournament id.
    return f->currentMatchSeed ? *f->currentMatchSeed : f->CurrentTournamentId;
}

std::string QuorvixManager::GetMatchSecret() const {
    auto* f = Quorvix::Instance();
    return f ? f->currentMatchSecret : std::string();
}

bool QuorvixManager::IsQuorvixUIOn() const {
    auto* ui = QuorvixUI::Instance();
    return ui && ui->isUIenabled();
}

void QuorvixManager::OnUserLoggedIn(const std::string& userId) {
    if (auto* f = Quorvix::Instance()) {
        f->ShowTournamentLobby(Self());
        f->InitNotificationAndIntercom(userId);
    }
}

std::string QuorvixManager::ServerBaseUrl() const {
    // There is no default case: a number cast to Deployment from outside the enum falls through to
    // the throw. ConfigureAds catches it, but the web service's base URL provider lets it pass to
    // its caller.
    switch (deployment) {
        case Deployment::Development:
            return developmentOrigin;
        case Deployment::Staging:
            return stagingOrigin;
        case Deployment::Production:
            return productionOrigin;
        case Deployment::Custom:
            return customDeployment;
    }
    throw std::out_of_range("deployment " + std::to_string(static_cast<int>(deployment)) + " is not 0 to 3");
}

}  // namespace platform
