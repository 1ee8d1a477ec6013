/*
 * Runs the window shown after a match: the game-over panel with its video offer first, then the
 * standings. A request left on the lobby container is taken once and passed to Init, which resets
 * the panels and asks for the balance and the standings. The reply fills the list and stores the
 * player's best score, from which the offer is decided. hasWatchedDoublePoints ties the steps
 * together: once a video has paid, later results skip the game-over panel, until Play Again or
 * Back clears it.
 */
#include "platform/ui/tournaments/LeaderboardScreens.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "platform/ads/AdsManager.h"
#include "platform/facade/PlatformServices.h"
#include "platform/facade/Quorvix.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/shell/ShellCalls.h"

#include <algorithm>
#include <charconv>

namespace platform {

using kit::Bind;
using kit::SetActive;
using kit::SetText;

namespace {

ShellText* ChildText(engine::GameObject* holder, int index) {
    // A missing holder or too few children gives null, so a layout without that label is simply
    // skipped.
    if (!holder || index >= holder->transform().childCount()) return nullptr;
    return holder->transform().GetChild(index).gameObject().GetComponent<ShellText>();
}

// Takes every row out of a list at once and destroys it at the end of the frame.
void ClearRows(engine::GameObject* holder) {
    if (!holder) return;
    std::vector<engine::GameObject*> rows;
    auto& t = holder->transform();
    // The rows are collected first because detaching one shifts the indexes of the rest.
    for (int i = 0; i < t.childCount(); ++i) rows.push_back(&t.GetChild(i).gameObject());
    for (auto* row : rows) {
        row->SetActive(false);
        // Destruction waits for the end of the frame, so without detaching, the old rows would
        // still be found when new ones are measured or searched for the player's own.
        row->transform().SetParent(nullptr, false);
        engine::Destroy(*row);
    }
}

// Accepts a whole number and nothing else: "120" is read, while "12a" and "" give nullopt. The
// empty case matters, as it is how a player without a best score reaches DecideVideoOffer.
std::optional<std::int64_t> ReadWhole(std::string_view text) {
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

// ---- the post-match leaderboard ----

TournamentLobbyScreenUI* LeaderboardWindowUI::Container() const {
    return gameObject().GetComponentInParent<TournamentLobbyScreenUI>();
}

void LeaderboardWindowUI::Awake() {
    if (!matchAssistant) {
        // An assistant already on the object is reused, so one is added only when there is none.
        auto* existing = GetComponent<JoinMatchAssistant>();
        matchAssistant = existing ? *existing : gameObject().AddComponent<JoinMatchAssistant>();
    }
    Bind(continueBtn, this, &LeaderboardWindowUI::ContinueBtn_OnClick);
    Bind(playAgainBtn, this, &LeaderboardWindowUI::PlayAgainBtn_Click);
    Bind(doubleBtn, this, &LeaderboardWindowUI::DoubleBtn_OnClick);
    Bind(backBtn, this, &LeaderboardWindowUI::BackBtn_OnClick);
    // The lobby button shares the back handler, so both leave the tournament in the same way.
    Bind(lobbyBtn, this, &LeaderboardWindowUI::BackBtn_OnClick);
}

void LeaderboardWindowUI::OnEnable() {
    ShowHeader();
    // A request may have been made while the window was disabled, so it is taken here without
    // waiting for the first Update.
    TakeRequest();
    // The handler has to be kept, as OnDisable needs it to end the subscription.
    balanceHandler_ = kit::FollowBalance(this);
}

void LeaderboardWindowUI::OnDisable() {
    kit::StopFollowingBalance(balanceHandler_);
}

void LeaderboardWindowUI::Update() {
    auto* c = Container();
    // Compares a counter and not the request's contents, so two matches in a row with the same
    // score are both shown.
    if (c && c->leaderboardRequests != seenRequest_) TakeRequest();
}

void LeaderboardWindowUI::ShowHeader(std::optional<int> rank) {
    auto* panel = GameOverScreen.get();
    // The header is the panel's third child; with fewer children nothing is written. It is first
    // set without a rank, then again when the standings reply brings one: rank 4 gives "Rank #4",
    // and none or 0 keeps the general line.
    if (!panel || panel->transform().childCount() < 3) return;
    auto* m = QuorvixManager::Instance();
    auto* f = Quorvix::Instance();
    const auto t = f ? f->GetCurrentTournamentData() : std::nullopt;
    const std::string title = t ? t->name : (m ? m->m_GameName : std::string());
    // A tournament's name is longer than the game's: a size at which "Hourly Free Run" fits.
    const std::string header = "<Size=" + std::string(t ? "42" : "55") + "> " + title + " </Size> \n " +
                               (rank && *rank > 0 ? "Rank #" + std::to_string(*rank) : std::string("E - sports Tournament"));
    auto& third = panel->transform().GetChild(2).gameObject();
    if (auto* rich = third.GetComponent<RichLabel>()) rich->text = header;
    else if (auto* t = third.GetComponent<ShellText>()) t->text = header;
}

void LeaderboardWindowUI::TakeRequest() {
    auto* c = Container();
    if (!c) return;
    // A raised counter without request data isn't marked as seen, so Update tries again on a later
    // frame.
    if (c->leaderboardRequests == seenRequest_ || !c->leaderboard) return;
    // Marked before Init runs, so that the same request isn't started a second time.
    seenRequest_ = c->leaderboardRequests;
    const auto& r = *c->leaderboard;
    Init(r.gameType, r.rankingType, LeaderboardType::LEADERBOARD, r.score, r.level,
         r.level ? r.matchId : std::nullopt);
}

void LeaderboardWindowUI::Init(GameType gameType_, RankingType rankingType_, LeaderboardType leaderboardType_,
                               int withScore, const std::optional<std::string>& withLevel,
                               const std::optional<std::string>& /*matchId*/) {
    // Stands in until the credits reply arrives, and stays if the player has no access token or
    // the request fails.
    SetText(userTokensValueTxt, "N/A");
    if (!QuorvixPrefs::AccessToken().empty())
        if (auto* ws = QuorvixWebService::Instance()) {
            engine::Ref<LeaderboardWindowUI> self(this);
            ws->GetCredits(
                std::to_string(QuorvixPrefs::UserId()),
                [self](const CheckCreditsResponse& reply) {
                    if (!reply.IsSuccess() || !reply.data) return;
                    // Stored before the window is checked, so the new balance is kept even if the
                    // window has gone meanwhile. UpdateCreditUI comes after it because it is given
                    // no balance of its own to show.
                    QuorvixPrefs::SetCurrentTokenBalance(reply.data->credits);
                    if (auto* s = self.get()) s->UpdateCreditUI();
                },
                [](const std::string&) { engine::Log::Info("Getting credits FAILED"); });
        }
    // Both panels and the offer button start hidden, so a new result doesn't show the previous
    // match's offer while its standings load.
    SetActive(GameOverScreen, false);
    SetActive(LeaderboardScreen, false);
    SetActive(WatchedDoublerAd, false);
    SetActive(DoublePointsWithAd, false);

    // The two copies serve different steps: RewardStep multiplies score for the save, while the
    // offer and its texts use m_CurrentScore.
    score = m_CurrentScore = withScore;
    gameType = gameType_;
    rankingType = rankingType_;
    leaderboardType = leaderboardType_;

    const std::string panelScore = "Current Score: <Color=Orange>" + std::to_string(score) + "</Color>";
    // After a watched video the game-over panel stays closed and just the standings panel's score
    // is renewed; the standings callbacks open that panel. Without a level, the score texts are
    // left alone.
    if (!hasWatchedDoublePoints) {
        if (withLevel) {
            SetText(scoreValueText, std::to_string(score));
            if (auto* l = leaderboardPanelScoreValueText.get()) l->text = panelScore;
        }
        SetActive(GameOverScreen, true);
    } else if (auto* l = leaderboardPanelScoreValueText.get()) {
        l->text = panelScore;
    }
    {
        auto* f = Quorvix::Instance();
        // With no current tournament the name is empty and the fee is taken as 0.
        const auto t = f ? f->GetCurrentTournamentData() : std::nullopt;
        if (auto* name = tournamentNameTxt.get()) name->text = t ? t->name : std::string();
        // PLAY AGAIN shows the fee it takes.
        if (auto* b = playAgainBtn.get())
            if (auto* caption = kit::Caption(*b)) caption->text = QuorvixUtils::WithFee("PLAY AGAIN", t ? t->entryFee : 0);
    }
    // Comes after the resets above, since its callbacks open panels and set the offer, which those
    // resets would otherwise undo.
    RequestLeaderboard(gameType, leaderboardType, rankingType);
    if (auto& gps = PlatformServices::Current().initLocation) gps(true);
}

void LeaderboardWindowUI::RequestLeaderboard(GameType gameType_, LeaderboardType leaderboardType_,
                                             RankingType rankingType_) {
    // Clearing comes before the HISTORY check, so that ranking type leaves the list empty and
    // sends nothing.
    ClearRows(HighScoreView.get());
    gameType = gameType_;
    leaderboardType = leaderboardType_;
    rankingType = rankingType_;
    if (rankingType == RankingType::HISTORY) return;
    RequestCurrentStandings<LeaderboardWindowUI>(
        *this, &LeaderboardWindowUI::standingsRequest_, gameType,
        [](LeaderboardWindowUI& s, const ViewLeaderboardResponse& reply) {
            if (reply.IsSuccess() && reply.data) {
                if (auto* rows = s.HighScoreView.get(); rows && s.leaderboardItemPrefab) {
                    FillStandings(*reply.data, *s.leaderboardItemPrefab, [rows](engine::GameObject& row) {
                        row.transform().SetParent(&rows->transform(), false);
                    });
                    // Widths are fitted once all rows are in, because one long score or prize
                    // widens the column for every row.
                    FitScoreColumn(*rows, s.columnCaptions.get());
                    ShowOwnRow(*rows);
                }
                const auto& me = reply.data->me;
                // No score is kept as an empty string, which ReadWhole turns into "no best" and so
                // into no offer.
                s.m_CurrentHighscore = me && me->score ? std::to_string(*me->score) : std::string();
                if (me) s.ShowHeader(me->position);
            }
            s.RewardMultiplierLogic(s.m_CurrentScore);
            if (s.hasWatchedDoublePoints) {
                SetActive(s.GameOverScreen, false);
                SetActive(s.LeaderboardScreen, true);
                // The first call, right after filling, has no effect if the panel was still
                // hidden; now that it is open, the list can scroll.
                if (auto* rows = s.HighScoreView.get()) ShowOwnRow(*rows);
            }
        },
        [](LeaderboardWindowUI& s) {
            s.HideRewardButtonsAndResetMultiplier();
            // After a watched video the game-over panel stays closed: the standings panel keeps
            // the player's way on (play again, lobby).
            if (s.hasWatchedDoublePoints) SetActive(s.LeaderboardScreen, true);
        });
}

void LeaderboardWindowUI::RewardMultiplierLogic(int S) {
    auto* ads = AdsManager::Instance();
    const bool available = ads && ads->IsRewardedVideoAvailable();
    // Without an ads manager these defaults only fill the call: no video is available then, so the
    // offer is hidden anyway.
    const int Min = ads ? ads->m_MinMultiplier : 2;
    const int Max = ads ? ads->m_MaxMultiplier : 4;
    const int V = ads ? ads->m_VideRewardMultiplier : Min;
    const auto offer = DecideVideoOffer(available, hasWatchedDoublePoints, S, ReadWhole(m_CurrentHighscore), Min,
                                        Max, V);
    // Written back because RewardStep reads the multiplier from here. If the button says x3, the
    // save must also use 3.
    if (ads) ads->m_VideRewardMultiplier = offer.videoMultiplier;
    switch (offer.action) {
        case VideoOffer::Action::Hide:
            HideRewardButtonsAndResetMultiplier();
            break;
        case VideoOffer::Action::Offer:
            ShowOffer(offer.multiplier);
            break;
        // Keep leaves the offer's widgets in whatever state they are in.
        case VideoOffer::Action::Keep:
            break;
    }
}

void LeaderboardWindowUI::SetOfferTexts(engine::GameObject* holder, int multiplier) {
    if (auto* t = ChildText(holder, 1)) t->text = "x" + std::to_string(multiplier);
    // Widened to 64 bits before multiplying, so a large score can't overflow int in the label. A
    // score of 120 at x3 shows "360".
    if (auto* t = ChildText(holder, 2)) t->text = std::to_string(static_cast<std::int64_t>(multiplier) * m_CurrentScore);
}

void LeaderboardWindowUI::ShowOffer(int multiplier) {
    // The badge keeps its texts one level deeper, in its first child, while the button holds them
    // directly.
    if (auto* badge = HasNotWatchedDoublerAd.get(); badge && badge->transform().childCount() > 0)
        SetOfferTexts(&badge->transform().GetChild(0).gameObject(), multiplier);
    SetOfferTexts(DoublePointsWithAd.get(), multiplier);
    SetActive(HasNotWatchedDoublerAd, true);
    SetActive(DoublePointsWithAd, true);
    SetActive(WatchedDoublerAd, false);
}

void LeaderboardWindowUI::HideRewardButtonsAndResetMultiplier() {
    // Switches widgets only; the stored multiplier is set by RewardMultiplierLogic before it calls
    // this. The WatchedDoublerAd object also appears when no video is on offer, not just after one
    // was watched.
    SetActive(WatchedDoublerAd, true);
    SetActive(HasNotWatchedDoublerAd, false);
    SetActive(DoublePointsWithAd, false);
}

void LeaderboardWindowUI::DoubleBtn_OnClick() {
    auto* ads = AdsManager::Instance();
    if (!ads || hasWatchedDoublePoints) return;
    ads->SendAttributionEvent("VideoAdForDoubleScore");
    // An ad can outlast the window, so the callbacks hold a Ref and check it again when they run.
    engine::Ref<LeaderboardWindowUI> self(this);
    ads->ApiCall_FullScreen([self](bool needThirdPartyAd) {
        auto* s = self.get();
        auto* a = AdsManager::Instance();
        if (!s) return;
        // True means the ad service has nothing of its own to show, so a rewarded video is played
        // and pays from its own callback.
        if (needThirdPartyAd) {
            if (a)
                a->ShowRewardedVideo(
                    [self] {
                        if (auto* w = self.get()) w->OnDoublerVideoRewarded();
                    },
                    false);
        } else {
            // The own ad is on screen: it pays at once.
            s->OnDoublerVideoRewarded();
        }
    });
}

void LeaderboardWindowUI::OnDoublerVideoRewarded() {
    // One multiplied save per result: a second reward (a second video, or an own ad and a video)
    // would be a third save of the match, which the server refuses.
    if (hasWatchedDoublePoints) return;
    // Set before saving, so that whatever the save sets off already finds the video counted.
    hasWatchedDoublePoints = true;
    RewardStep();
}

void LeaderboardWindowUI::RewardStep() {
    SetActive(HasNotWatchedDoublerAd, false);
    SetActive(WatchedDoublerAd, false);
    SetActive(DoublePointsWithAd, false);
    auto* ads = AdsManager::Instance();
    auto* m = QuorvixManager::Instance();
    const int Min = ads ? ads->m_MinMultiplier : 2;
    const int Max = ads ? ads->m_MaxMultiplier : 4;
    const int V = ads ? ads->m_VideRewardMultiplier : Min;
    if (auto* f = Quorvix::Instance())
        f->SaveScore(V * score, "Level " + std::to_string(m ? m->m_LevelID : 0),
                     m ? m->m_GameType : GameType::OFFLINE, nullptr, nullptr);
    // Raised only after the save has used the old value. From 2 with limits 2 and 4, the following
    // videos pay 3, 4 and then 4 again. std::clamp needs Min to be no greater than Max.
    if (ads) ads->m_VideRewardMultiplier = std::clamp(V + 1, Min, Max);
    engine::Log::Info("ShowRewardedVideo - CALLBACK FINISHED");
}

void LeaderboardWindowUI::ContinueBtn_OnClick() {
    SetActive(GameOverScreen, false);
    SetActive(LeaderboardScreen, true);
    // Has to follow the line that opens the panel, as ShowOwnRow ignores a hidden list.
    if (auto* rows = HighScoreView.get()) ShowOwnRow(*rows);
    auto* m = QuorvixManager::Instance();
    auto* ads = AdsManager::Instance();
    // Only free tournaments count towards the ad shown on Continue.
    if (m && !m->m_IsPayedTournament && ads) {
        auto* f = Quorvix::Instance();
        // The conditional yields a temporary copy, which the const reference keeps alive to the
        // end of the block.
        const auto& settings = f ? f->m_GameAdSettings : std::optional<GameAdSettings>{};
        ads->CountOpportunity(ads->m_FreeTournamentContinueCount,
                              settings ? std::optional<int>(settings->f2pGamesPlayed) : std::nullopt);
    }
}

void LeaderboardWindowUI::PlayAgainBtn_Click() {
    // One entry per tap: while a request runs (the save, or an entry already on its way) a
    // second tap would enter, and pay for, the tournament twice.
    if (auto* ui = QuorvixUI::Instance(); ui && ui->loadingBar && ui->loadingBar->IsShown()) return;
    // Cleared so that the next match opens on the game-over panel and can be offered a video
    // again. A tap refused above leaves the flag as it was.
    hasWatchedDoublePoints = false;
    if (auto* a = matchAssistant.get()) a->ReplayTournamentMatch();
}

void LeaderboardWindowUI::BackBtn_OnClick() {
    // Forgets the tournament entry before the lobby opens, so its token isn't carried into the
    // next choice.
    if (auto* f = Quorvix::Instance()) f->currentTournamentToken.clear();
    hasWatchedDoublePoints = false;
    if (auto* ui = QuorvixUI::Instance()) {
        ui->EnableUI(true);
        ui->ShowTournamentLobby();
    }
}

void LeaderboardWindowUI::UpdateCreditUI() {
    SetText(userTokensValueTxt, kit::BalanceText());
}

void LeaderboardWindowUI::RemapReferences(const engine::CloneMap& map) {
    // Clones need each reference listed here, matchAssistant included, or a copied window could
    // replay matches through the original's assistant.
    map.RemapAll(userTokensValueTxt, scoreValueText, leaderboardPanelScoreValueText, loadingView,
                 GameOverScreen, LeaderboardScreen, HighScoreView, DoublePointsWithAd, HasNotWatchedDoublerAd,
                 WatchedDoublerAd, continueBtn, playAgainBtn, doubleBtn, backBtn, lobbyBtn, tournamentNameTxt,
                 columnCaptions, matchAssistant);
}

}  // namespace platform
