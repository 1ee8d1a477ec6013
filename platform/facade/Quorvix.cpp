/*
 * Connects the game to the platform's screens, outside services and server calls, with one active
 * instance reached through Instance(). Opening a screen stores the join-game callback,
 * ReportStartGame records the match token and starts the match, and SaveScore sends the result
 * under that token. A score goes into the pendingScores_ outbox before it is sent and leaves it
 * when the server accepts or refuses it; lost replies are repeated by the RetryScores task, and
 * Start reloads the outbox kept by an earlier run. Purchases go through SaveTokens, which has no
 * outbox and tells its caller whether sending again makes sense.
 */
#include "platform/facade/Quorvix.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "platform/core/DeviceInfo.h"
#include "platform/facade/PlatformServices.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixEndpoints.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

Quorvix* g_facade = nullptr;

// The request headers read the advertising id and the location from the facade; everything
// else from the device source that was installed before it.
class FacadeDeviceSource : public DeviceSource {
  public:
    // The inner source may be null; the getters then answer empty or false.
    explicit FacadeDeviceSource(std::shared_ptr<const DeviceSource> inner) : inner_(std::move(inner)) {}
    std::string PushSubscriptionId() const override { return inner_ ? inner_->PushSubscriptionId() : ""; }
    bool PushPermissionPrompted() const override { return inner_ && inner_->PushPermissionPrompted(); }
    std::string AdvertisingId() const override {
        // A live facade decides even when its value is still empty, so the inner source's
        // identifier is not used as a fallback while one exists.
        auto* f = Quorvix::Instance();
        return f ? f->AdvertisingID : (inner_ ? inner_->AdvertisingId() : "");
    }
    std::string DeviceIdentifier() const override { return inner_ ? inner_->DeviceIdentifier() : ""; }
    std::string PackageIdentifier() const override { return inner_ ? inner_->PackageIdentifier() : ""; }
    std::string GPSLocation() const override {
        auto* f = Quorvix::Instance();
        return f ? f->GPSLocation : (inner_ ? inner_->GPSLocation() : "");
    }
    const std::shared_ptr<const DeviceSource>& inner() const { return inner_; }

  private:
    std::shared_ptr<const DeviceSource> inner_;
};

std::shared_ptr<FacadeDeviceSource> g_source;

}  // namespace

Quorvix* Quorvix::Instance() {
    return g_facade;
}

void Quorvix::Awake() {
    if (!g_facade) {
        g_facade = this;
        if (!transform().parent()) engine::DontDestroyOnLoad(gameObject());
        auto current = DeviceInfo::Source();
        // Wrapping our own wrapper again would stack a second layer and make OnDestroy restore the
        // old wrapper instead of the real source.
        if (!g_source || current != g_source) {
            g_source = std::make_shared<FacadeDeviceSource>(current);
            DeviceInfo::SetSource(g_source);
        }
    }
    auto& services = PlatformServices::Current();
    auto* m = QuorvixManager::Instance();
    if (services.initIntercom)
        services.initIntercom(m ? m->AndroidIntercomAppId : "", m ? m->AndroidIntercomAppKey : "");
    if (services.requestAdvertisingId) {
        engine::Ref<Quorvix> self(this);
        services.requestAdvertisingId([self](const std::string& id, const std::string& error) {
            if (!error.empty()) {
                engine::Log::Info("Advertising id not available: {}", error);
                return;
            }
            if (auto* f = self.get()) f->AdvertisingID = id;
        });
    }
    if (services.initPush) services.initPush(m ? m->PushNotificationKey : "");
}

void Quorvix::Start() {
    if (auto& init = PlatformServices::Current().initLocation) init(false);
    // Only the active facade reloads the outbox; a second instance doing so would send the same
    // scores twice.
    if (g_facade == this) LoadPendingScores();
}

void Quorvix::OnDestroy() {
    if (g_facade != this) return;
    g_facade = nullptr;
    // A source installed on top of ours stays in place; the wrapped one returns only while ours is
    // current.
    if (g_source && DeviceInfo::Source() == g_source) DeviceInfo::SetSource(g_source->inner());
    g_source.reset();
}

void Quorvix::ShowQuorvix(std::weak_ptr<IJoinGameCallback> callback) {
    if (QuorvixPrefs::AccessToken().empty())
        ShowLandingScreen(std::move(callback));
    else
        ShowTournamentLobby(std::move(callback));
}

void Quorvix::ShowLandingScreen(std::weak_ptr<IJoinGameCallback> callback) {
    // Held weakly: the owner keeps the callback alive, and ReportStartGame starts nothing once it
    // has gone.
    joinGameCallback = std::move(callback);
    if (auto* ui = QuorvixUI::Instance()) {
        ui->EnableUI(true);
        ui->ShowOnboardingStartWindow();
    }
}

void Quorvix::ShowTournamentLobby(std::weak_ptr<IJoinGameCallback> callback) {
    joinGameCallback = std::move(callback);
    if (auto* ui = QuorvixUI::Instance()) {
        ui->EnableUI(true);
        ui->ShowTournamentLobby();
    }
}

void Quorvix::ReportUserLoggedIn(const std::string& userId) {
    if (auto* m = QuorvixManager::Instance()) m->OnUserLoggedIn(userId);
}

void Quorvix::ReportUserRegistered(const std::string& userId) {
    if (auto* m = QuorvixManager::Instance()) m->OnUserLoggedIn(userId);
}

void Quorvix::ReportStartGame(const std::string& tournamentToken, int /*tournamentID*/, GameType gameType,
                              const MetaData& metaData, bool _PlayAgain) {
    auto cb = joinGameCallback.lock();
    if (!cb) return;
    // Set before StartGame so that a run that ends at once already finds the token SaveScore
    // needs.
    currentTournamentToken = tournamentToken;
    cb->StartGame(gameType, metaData, _PlayAgain);
}

// The UI comes back first, even when there is no match token; in that case nothing is sent and
// neither callback runs.
void Quorvix::SaveScore(int score, const std::string& metaString, GameType gameType,
                        std::function<void()> onScoreSaved, OnText onFailed, const std::string& replay) {
    if (auto* ui = QuorvixUI::Instance()) ui->EnableUI(true);
    if (currentTournamentToken.empty()) return;
    // The replay is remembered per match token. After a save of 100 with a replay, a save of 200
    // without one under the same token sends the first one's replay; under a new token the
    // remembered replay is cleared, so it cannot be attached to another match.
    if (!replay.empty()) {
        replayToken_ = currentTournamentToken;
        replayBase64_ = QuorvixUtils::Base64Encode(replay);
    } else if (replayToken_ != currentTournamentToken) {
        replayToken_.clear();
        replayBase64_.clear();
    }
    SendScore({currentTournamentToken, score, metaString, gameType, replayBase64_}, false, std::move(onScoreSaved),
              std::move(onFailed));
}

namespace {
// The server's refusal of a save it already holds for that match.
constexpr std::string_view kAlreadySaved = "The score of this match has already been saved.";
// A failure that is the server's judgement of this save (a request it will never take); every
// other failure (no reply, a lost or cut one, a redirect, a busy or failing server, an expired
// session being refreshed) says nothing about the save, which is sent again.
bool RefusesTheSave(const std::string& error) {
    // 400 and 403 end the save; 404, 429 or 500 keep it in the outbox, unlike in SaveTokens, where
    // a 404 is final.
    const long status = QuorvixWebService::StatusOf(error);
    return status == 400 || status == 403;
}
}  // namespace

// Sends one save and sorts the answer into three: saved or already held, refused, and no answer.
// The first two take the entry out of the outbox, the third leaves it to RetryScores through
// KeepForRetry. The callbacks work on copies of the save and check the facade, because the reply
// may outlive both the list entry and this object.
void Quorvix::SendScore(const PendingScore& save, bool isRetry, std::function<void()> onScoreSaved,
                        OnText onFailed) {
    auto* ws = QuorvixWebService::Instance();
    if (!ws) {
        engine::Log::Error("Quorvix: no web service; the score {} is not saved", save.score);
        if (onFailed) onFailed("No connection to the game server.");
        return;
    }
    auto call = endpoints::SaveScore(save.token, static_cast<float>(save.score), save.replay);
    // A retry runs behind the player's back: the first failure has told the player.
    if (isRetry) call.isSilent = true;
    // Kept before it is sent and dropped only once the server has answered for it: a process that
    // ends (or a network that goes) in between sends it again at the next start or retry.
    if (!isRetry && !FindPending(save)) {
        pendingScores_.push_back(save);
        pendingScores_.back().sending = true;
        KeepPendingScores();
    }
    engine::Ref<Quorvix> self(this);
    ws->Send<SaveScoreResponse>(
        std::move(call),
        [self, save, isRetry, onScoreSaved, onFailed](const SaveScoreResponse& reply) {
            auto* f = self.get();
            // The match token is this client's alone: "already saved" answers an earlier attempt
            // of this save whose reply was lost (a retry, or a resend below the client). Saved.
            const bool held = reply.message == kAlreadySaved;
            // A refusal needs both success "false" and a message; "false" without a message counts
            // as no answer and the score is kept.
            if (!reply.IsSuccess() && !held) {
                if (reply.success != "false" || reply.message.empty()) {
                    // Neither success nor a refusal ("{}"): no answer for this save.
                    if (f) f->KeepForRetry(save, "the reply says nothing about it", !isRetry);
                    return;
                }
                engine::Log::Warning("Quorvix: score {} refused by the server: {}", save.score, reply.message);
                if (f) f->ScoreSaved(save);  // refused: sending it again would not change that
                if (onFailed) onFailed(reply.message);
                return;
            }
            if (f) f->ScoreSaved(save);
            if (onScoreSaved) onScoreSaved();
            // The window follows the match still being played out; a retry that lands after the
            // player left it (lobby, next match) only saves.
            if (auto* ui = QuorvixUI::Instance(); ui && f && f->currentTournamentToken == save.token)
                ui->ShowLeaderboardWithScore(save.gameType, RankingType::LEADERBOARD, save.score, save.metaString,
                                             f->currentTournamentToken);
        },
        [self, save, isRetry, onFailed](const std::string& error) {
            auto* f = self.get();
            if (f && RefusesTheSave(error)) {
                engine::Log::Warning("Quorvix: score {} refused by the server ({}); not sent again", save.score,
                                     error);
                f->ScoreSaved(save);
            } else if (f) {
                // A 401 is repeated by the transport once the session is refreshed: nothing to say yet.
                f->KeepForRetry(save, error, !isRetry && QuorvixWebService::StatusOf(error) != 401);
            }
            // Runs for lost replies too, so onFailed does not mean that the score is gone: a later
            // retry may still save it.
            if (!isRetry && onFailed) onFailed(error);
        });
}

void Quorvix::KeepForRetry(const PendingScore& save, const std::string& why, bool tellPlayer) {
    // Clearing the flag is what lets RetryScores pick the entry again; while it is set, the loop
    // passes the entry over.
    if (auto* queued = FindPending(save)) {
        queued->sending = false;
    } else {
        pendingScores_.push_back(save);
        pendingScores_.back().sending = false;
        KeepPendingScores();
    }
    engine::Log::Warning("Quorvix: score {} not confirmed ({}); it stays in the outbox and is sent again",
                         save.score, why);
    if (tellPlayer)
        if (auto* ui = QuorvixUI::Instance())
            ui->ShowPopup(std::string(QuorvixWebService::kErrorHeading), std::string(kScoreWaitingText));
    if (!retrying_) {
        retrying_ = true;
        StartTask(RetryScores());
    }
}

// Matches token and score together: with 100 and 200 waiting for one match, an answer for 100
// leaves 200 in the list. The store is written only when something was removed.
void Quorvix::ScoreSaved(const PendingScore& save) {
    const auto removed = std::erase_if(
        pendingScores_, [&](const PendingScore& p) { return p.token == save.token && p.score == save.score; });
    if (removed) KeepPendingScores();
}

// Rewrites the whole list each time. The sending flag is left out because no request survives the
// process. A store failure is logged, not thrown: sending continues from memory, and only the copy
// for the next start is affected.
void Quorvix::KeepPendingScores() const {
    try {
        auto& store = engine::Prefs::Protected();
        if (pendingScores_.empty()) {
            store.DeleteUnsealed(kPendingScoresKey);
            return;
        }
        nlohmann::json list = nlohmann::json::array();
        for (const auto& p : pendingScores_)
            list.push_back({{"token", p.token},
                            {"score", p.score},
                            {"meta", p.metaString},
                            {"gameType", static_cast<int>(p.gameType)},
                            {"replay", p.replay}});
        store.SetUnsealed(kPendingScoresKey, list.dump());
    } catch (const std::exception& e) {
        engine::Log::Error("Quorvix: unsent scores not kept for the next start: {}", e.what());
    }
}

// Merges both stored forms into pendingScores_, writes the merged list unsealed and after that
// deletes the sealed one. If the process ends between those two steps, both forms exist at the
// next start and FindPending drops the repeats.
void Quorvix::LoadPendingScores() {
    std::string text, sealed;
    try {
        auto& store = engine::Prefs::Protected();
        text = store.GetUnsealed(kPendingScoresKey, "");
        // An outbox kept sealed under the key (by an earlier version) joins the unsealed one.
        if (store.Has(kPendingScoresKey)) sealed = store.Get(kPendingScoresKey, "");
    } catch (const std::exception& e) {
        engine::Log::Error("Quorvix: unsent scores not read: {}", e.what());
        return;
    }
    if (text.empty() && sealed.empty()) return;
    nlohmann::json list = nlohmann::json::array();
    for (const std::string* t : {&text, &sealed}) {
        if (t->empty()) continue;
        // With exceptions switched off, broken text parses to a discarded value that is not an
        // array, so one damaged form is skipped and the other is still read.
        auto part = nlohmann::json::parse(*t, nullptr, false);
        if (!part.is_array()) {
            engine::Log::Warning("Quorvix: the kept unsent scores do not read ({} characters); dropped: {}",
                                 t->size(), engine::MaskSecrets(t->substr(0, 200)));
            continue;
        }
        for (auto& e : part) list.push_back(std::move(e));
    }
    for (const auto& e : list) {
        if (!e.is_object() || !e.contains("token") || !e["token"].is_string() || !e.contains("score") ||
            !e["score"].is_number_integer()) {
            engine::Log::Warning("Quorvix: a kept unsent score does not read; dropped: {}",
                                 engine::MaskSecrets(e.dump().substr(0, 200)));
            continue;
        }
        PendingScore p;
        p.token = e["token"].get<std::string>();
        p.score = e["score"].get<int>();
        p.metaString = e.value("meta", std::string());
        if (e.contains("replay") && e["replay"].is_string()) p.replay = e["replay"].get<std::string>();
        const int type = e.value("gameType", 0);
        // Guards the cast to GameType: 2 is kept, 7 or -1 becomes OFFLINE.
        p.gameType = type >= 0 && type <= 2 ? static_cast<GameType>(type) : GameType::OFFLINE;
        if (!p.token.empty() && !FindPending(p)) pendingScores_.push_back(std::move(p));
    }
    // Also runs when no entry was usable: the empty list then deletes the stored key, so the same
    // unreadable text is not met again at the next start.
    KeepPendingScores();
    if (!sealed.empty()) try {
            engine::Prefs::Protected().Delete(kPendingScoresKey);
        } catch (const std::exception& e) {
            engine::Log::Warning("Quorvix: the sealed copy of the unsent scores stays: {}", e.what());
        }
    if (pendingScores_.empty()) return;
    engine::Log::Info("Quorvix: {} score(s) from the last session not confirmed yet; sending them again",
                      pendingScores_.size());
    if (!retrying_) {
        retrying_ = true;
        StartTask(RetryScores());
    }
}

// The pointer leads into the vector, so it must not be used after an insertion or removal.
Quorvix::PendingScore* Quorvix::FindPending(const PendingScore& save) {
    for (auto& p : pendingScores_)
        if (p.token == save.token && p.score == save.score) return &p;
    return nullptr;
}

// Waits, sends one idle entry, and repeats until the outbox is empty. With the default pauses the
// waits are 5, 10, 20, 40, 60 and then 60 again; a confirmed score does not reset them, only a
// newly started loop does. An empty pause list means 5 seconds each time.
engine::Task Quorvix::RetryScores() {
    size_t pause = 0;
    while (!pendingScores_.empty()) {
        const float seconds = scoreRetrySeconds.empty() ? 5.0f : scoreRetrySeconds[std::min(pause, scoreRetrySeconds.size() - 1)];
        ++pause;
        co_await engine::WaitWallClock(seconds);
        for (auto& p : pendingScores_) {
            if (p.sending) continue;
            p.sending = true;
            const PendingScore save = p;  // SendScore may change the list
            SendScore(save, true, nullptr, nullptr);
            // The break is also needed for the loop itself: SendScore may have changed the vector,
            // which would leave the iterators invalid.
            break;  // one at a time; the next period sends the next
        }
    }
    retrying_ = false;
}

void Quorvix::SaveTokens(const std::string& transactionNumber, const std::string& receipt,
                         const std::string& productId, int numberOfTokens, std::function<void()> onSuccess,
                         OnPurchaseFailure onFailure) {
    auto* ws = QuorvixWebService::Instance();
    if (!ws) {
        engine::Log::Error("Quorvix: no web service; the purchase {} is not saved", transactionNumber);
        if (onFailure) onFailure("No connection to the game server.", false);
        return;
    }
    ws->BuyTokens(
        GameUID(), numberOfTokens, transactionNumber, productId, receipt,
        [numberOfTokens, onSuccess, onFailure](const BuyTokensResponse& reply) {
            if (!reply.IsSuccess()) {
                if (onFailure) onFailure(reply.message, true);
                return;
            }
            // The reply carries the balance after the credit: a purchase delivered again (the
            // server credited it before, the confirmation did not happen) must not count twice.
            char* end = nullptr;
            // The number must fill the whole string: "150" is taken as the balance, while "150
            // tokens" stops strtof early and falls back to adding numberOfTokens. From a balance
            // of 50 with a pack of 100, a repeated delivery answered with "150" leaves 150, where
            // adding twice would give 250.
            const float balance = std::strtof(reply.data.c_str(), &end);
            if (!reply.data.empty() && end && *end == '\0')
                QuorvixPrefs::SetCurrentTokenBalance(balance);
            else
                QuorvixPrefs::SetCurrentTokenBalance(QuorvixPrefs::CurrentTokenBalance() +
                                                     static_cast<float>(numberOfTokens));
            if (auto* ui = QuorvixUI::Instance()) ui->ShowStoreWindow();
            if (onSuccess) onSuccess();
        },
        [onFailure](const std::string& error) {
            // A request the server could not take (400, 404, 413) fails the same way every time;
            // no answer, a session to renew (401), throttling or a server failure may pass later.
            const long status = QuorvixWebService::StatusOf(error);
            // 404 gives true; 401, 408, 429 and 503 give false.
            const bool refused = status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
            if (onFailure) onFailure(error, refused);
        });
}

// Empty both when the list has not been loaded and when the current id is not in it;
// JoinMatchAssistant plays such a match as paid. The entry is returned as a copy, so later changes
// to the list do not reach it.
std::optional<LevelsResponseData> Quorvix::GetCurrentTournamentData() const {
    if (!m_AllTournaments) return std::nullopt;
    for (const auto& t : *m_AllTournaments)
        if (t.id == CurrentTournamentId) return t;
    return std::nullopt;
}

int Quorvix::GetCurrentTournamentIndex() const {
    if (!m_AllTournaments) return -1;
    for (size_t i = 0; i < m_AllTournaments->size(); ++i)
        if ((*m_AllTournaments)[i].id == CurrentTournamentId) return static_cast<int>(i);
    return -1;
}

std::string Quorvix::ServerBaseUrl() const {
    auto* m = QuorvixManager::Instance();
    return m ? m->ServerBaseUrl() : std::string();
}

void Quorvix::InitNotificationAndIntercom(const std::string& userId) {
    auto& s = PlatformServices::Current();
    // Asks for permission only if both push functions are installed and the player has not been
    // asked yet; the order of the tests keeps an empty std::function from being called, which
    // would throw.
    if (s.pushHasPrompted && !s.pushHasPrompted() && s.pushPromptForPermission) s.pushPromptForPermission();
    if (s.pushSetExternalUserId) s.pushSetExternalUserId(userId);
    if (s.registerIntercomUser) s.registerIntercomUser(userId, GameUID(), s.productName);
}

std::string Quorvix::GameUID() const {
    auto* m = QuorvixManager::Instance();
    return m ? m->gameUID : std::string();
}

std::vector<IAPItem> Quorvix::IAPs() const {
    auto* m = QuorvixManager::Instance();
    return m ? m->IAP : std::vector<IAPItem>{};
}

std::string Quorvix::WithdrawURL() const {
    auto* m = QuorvixManager::Instance();
    return m ? m->withdrawURL : std::string();
}

// Tests only that a token is stored, as ShowQuorvix does when it picks the screen.
bool Quorvix::IsUserLoggedIn() const {
    return !QuorvixPrefs::AccessToken().empty();
}

}  // namespace platform
