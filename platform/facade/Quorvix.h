#pragma once
// The platform facade: decides whether the landing screen or the tournament lobby opens, holds
// the state of the current match (tournament id, match token, ad settings), saves scores and
// token purchases on the server and hands the started match to the join-game callback.
#include "engine/core/Component.h"
#include "engine/core/Task.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/net/Responses.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Quorvix : public engine::ComponentT<Quorvix> {
  public:
    using OnText = std::function<void(const std::string&)>;

    static Quorvix* Instance();

    std::string currentTournamentToken;
    std::weak_ptr<IJoinGameCallback> joinGameCallback;
    std::optional<std::vector<LevelsResponseData>> m_AllTournaments;
    int CurrentTournamentId = 0;
    // The entered match's fair-play data from the join reply: the server's seed of the run (none:
    // the run seeds itself), the secret its replay carries, its multiplier video's reference.
    std::optional<int> currentMatchSeed;
    std::string currentMatchSecret, currentVideoRef;
    std::optional<GameAdSettings> m_GameAdSettings;
    std::string AdvertisingID;
    std::string GPSLocation;

    void ShowQuorvix(std::weak_ptr<IJoinGameCallback> callback);
    void ShowLandingScreen(std::weak_ptr<IJoinGameCallback> callback);
    void ShowTournamentLobby(std::weak_ptr<IJoinGameCallback> callback);
    void ReportUserLoggedIn(const std::string& userId);
    void ReportUserRegistered(const std::string& userId);
    void ReportStartGame(const std::string& tournamentToken, int tournamentID, GameType gameType,
                         const MetaData& metaData, bool _PlayAgain);
    // `replay` is the recorded run that proves the score (empty: none). A later save of the same
    // match without one (the video multiplier's) sends the match's replay again: it proves the
    // base score.
    void SaveScore(int score, const std::string& metaString, GameType gameType,
                   std::function<void()> onScoreSaved, OnText onFailed, const std::string& replay = {});
    // `onFailure(why, refused)`: `refused` when the server turned the purchase down for good (its
    // answer, or a request it could not take); otherwise it may be credited when sent again.
    using OnPurchaseFailure = std::function<void(const std::string& why, bool refused)>;
    void SaveTokens(const std::string& transactionNumber, const std::string& receipt,
                    const std::string& productId, int numberOfTokens, std::function<void()> onSuccess,
                    OnPurchaseFailure onFailure);
    void CleanTokenWhenFinishedTournament() { currentTournamentToken.clear(); }
    std::optional<LevelsResponseData> GetCurrentTournamentData() const;
    int GetCurrentTournamentIndex() const;
    std::string ServerBaseUrl() const;
    void InitNotificationAndIntercom(const std::string& userId);

    std::string GameUID() const;
    std::vector<IAPItem> IAPs() const;
    std::string WithdrawURL() const;
    bool IsUserLoggedIn() const;

    // ---- scores the server has not confirmed: a save the network (or a server error) lost is
    // kept and sent again, silently, every kScoreRetrySeconds until the server answers; the
    // server takes one score per match token, so a save that did arrive is not counted twice.
    // They are kept in the protected store (the match token is a credential), so a program that
    // ends before the server is back sends them at its next start ----
    struct PendingScore {
        std::string token;
        int score = 0;
        std::string metaString;
        GameType gameType = GameType::OFFLINE;
        std::string replay;  // Base64 of the recorded run ("" without one)
        bool sending = false;  // a repeat is on its way (no second one while it is)
    };
    // Pauses before each further try (wall-clock seconds, and at least as much unscaled clock
    // time); the last one repeats.
    std::vector<float> scoreRetrySeconds{5, 10, 20, 40, 60};
    static constexpr std::string_view kScoreWaitingText =
        "Your score could not be sent yet. It is kept on this device and sent again until the server has it.";
    static constexpr std::string_view kPendingScoresKey = "Quorvix_PendingScores";
    const std::vector<PendingScore>& PendingScores() const { return pendingScores_; }

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void SendScore(const PendingScore& save, bool isRetry, std::function<void()> onScoreSaved, OnText onFailed);
    void ScoreSaved(const PendingScore& save);
    // No answer for this save: it stays in the outbox and is sent again after a pause.
    void KeepForRetry(const PendingScore& save, const std::string& why, bool tellPlayer);
    PendingScore* FindPending(const PendingScore& save);
    void KeepPendingScores() const;
    void LoadPendingScores();
    engine::Task RetryScores();
    std::vector<PendingScore> pendingScores_;
    // The replay of the match last saved, for its multiplied save.
    std::string replayToken_, replayBase64_;
    bool retrying_ = false;
};

}  // namespace platform
