/*
 * Shows either a tournament leaderboard or the player's own game history in one window. The
 * enclosing lobby screen holds a request counter; when it moves on, the window takes the new
 * request, sets its titles and loads the matching list. History comes from a web service call made
 * here, while standings go through a shared helper that is handed the same request counter. That
 * counter lets a late history reply be recognised and dropped after the player has switched lists.
 * Players without a registered account see a registration panel in place of their history.
 */
#include "platform/ui/tournaments/LeaderboardScreens.h"

#include "engine/core/Log.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/shell/ShellCalls.h"

namespace platform {

using kit::Bind;
using kit::SetActive;
using kit::SetText;

// ---- rankings and history ----

TournamentLobbyScreenUI* TournamentRankingAndHistoryWindowUI::Container() const {
    // Looked up through the parents on each call, so nothing is cached; callers must handle null
    // when the window sits outside a lobby screen.
    return gameObject().GetComponentInParent<TournamentLobbyScreenUI>();
}

void TournamentRankingAndHistoryWindowUI::Awake() {
    Bind(verifyAcctBtn, this, &TournamentRankingAndHistoryWindowUI::VerifyAccountBtn_OnClick);
    Bind(backBtn, this, &TournamentRankingAndHistoryWindowUI::BackBtn_OnClick);
}

// Runs each time the window is shown. The balance is written once here and then followed until
// OnDisable, which hands back the handler stored in balanceHandler_.
void TournamentRankingAndHistoryWindowUI::OnEnable() {
    // The labels are only prepared here; whether the panel is visible is decided later, in
    // RequestLeaderboard.
    if (!QuorvixPrefs::IsRegisteredQuorvixUser()) {
        SetText(verifyAcctViewTextLabel, "Register your account to view your game history");
        SetText(verifyAcctViewButtonTextLabel, "Register now");
    }
    UpdateCreditUI();
    TakeRequest();
    balanceHandler_ = kit::FollowBalance(this);
}

void TournamentRankingAndHistoryWindowUI::OnDisable() {
    kit::StopFollowingBalance(balanceHandler_);
}

// Catches requests made while the window is already open, when OnEnable does not run again.
void TournamentRankingAndHistoryWindowUI::Update() {
    auto* c = Container();
    if (c && c->rankingRequests != seenRequest_) TakeRequest();
}

// Turns the container's pending request into an Init call, at most once per counter value. Both
// OnEnable and Update may call it, and the second call for the same value returns early.
void TournamentRankingAndHistoryWindowUI::TakeRequest() {
    auto* c = Container();
    if (!c) return;
    // Without a leaderboard object the request is not marked as seen, so Update tries again on
    // later frames until one is there.
    if (c->rankingRequests == seenRequest_ || !c->leaderboard) return;
    seenRequest_ = c->rankingRequests;
    Init(c->leaderboard->gameType, c->leaderboard->rankingType, c->rankingTournament, LeaderboardType::LEADERBOARD);
}

// Sets the titles first and then starts loading, so the captions are right while the list is still
// on its way.
void TournamentRankingAndHistoryWindowUI::Init(GameType gameType_, RankingType rankingType_,
                                               const std::optional<LevelsResponseData>& levelInfo,
                                               LeaderboardType leaderboardType_) {
    gameType = gameType_;
    leaderboardType = leaderboardType_;
    if (levelInfo) SetText(leaderboardTitleTxt, levelInfo->name);
    if (rankingType_ == RankingType::HISTORY) {
        SetText(panelTitleTxt, "HISTORY");
        // Must come after the tournament name is written above, because history shows no
        // tournament name and this clears it.
        SetText(leaderboardTitleTxt, "");
    } else {
        SetText(panelTitleTxt, "LEADERBOARD");
    }
    rankingType = rankingType_;
    RequestLeaderboard(gameType, LeaderboardType::LEADERBOARD, rankingType);
}

// The text is set even when the label is being hidden, so passing false with an empty string also
// wipes the previous message.
void TournamentRankingAndHistoryWindowUI::ShowEmpty(bool empty, const std::string& text) {
    if (auto* e = emptyTxt.get()) {
        e->text = text;
        e->gameObject().SetActive(empty);
    }
}

// Entry point for loading either list. Rows and the empty message are cleared first, whichever
// list was showing, so nothing from the previous view remains while the new data loads.
void TournamentRankingAndHistoryWindowUI::RequestLeaderboard(GameType gameType_, LeaderboardType leaderboardType_,
                                                             RankingType rankingType_) {
    if (auto* l = rankingListBox.get()) l->ClearList();
    if (auto* l = historyListBox.get()) l->ClearList();
    ShowEmpty(false, "");
    gameType = gameType_;
    leaderboardType = leaderboardType_;
    rankingType = rankingType_;
    // Toggles the whole list object and tolerates a list that is not assigned.
    auto setList = [](const engine::Ref<ListBox>& list, bool on) {
        if (auto* l = list.get()) l->gameObject().SetActive(on);
    };
    if (rankingType == RankingType::HISTORY) {
        // History needs an account, so an unregistered player gets the registration panel and no
        // request is sent. The loading view is switched off too, since an earlier request may have
        // left it on.
        if (!QuorvixPrefs::IsRegisteredQuorvixUser()) {
            SetActive(verifyAcctView, true);
            setList(rankingListBox, false);
            setList(historyListBox, false);
            SetActive(loadingView, false);
            ++listRequest_;  // a reply still on its way is no longer wanted
            return;
        }
        setList(historyListBox, true);
        setList(rankingListBox, false);
        SetActive(verifyAcctView, false);
        auto* ws = QuorvixWebService::Instance();
        auto* f = Quorvix::Instance();
        if (!ws || !f) return;
        SetActive(loadingView, true);
        // Each history request takes its own number. If request 5 is still running when request 6
        // starts, the reply to 5 finds listRequest_ at 6 and is ignored, so it can neither add
        // rows nor hide the loading view of the newer request.
        const int request = ++listRequest_;
        // The callbacks hold a Ref instead of a bare this, and check it for null, because the
        // window may be gone by the time the reply arrives.
        engine::Ref<TournamentRankingAndHistoryWindowUI> self(this);
        ws->ViewScoreboard(
            f->GameUID(), true, gameType, "",
            [self, request](const ViewScoreboardResponse& reply) {
                auto* s = self.get();
                if (!s || request != s->listRequest_) return;
                // Hidden before the success check, so an unsuccessful reply also ends the loading
                // state.
                SetActive(s->loadingView, false);
                if (!reply.IsSuccess()) return;
                auto* list = s->historyListBox.get();
                int i = 0;
                for (const auto& e : reply.data) {
                    if (!list || !s->historyItemPrefab) break;
                    engine::GameObject& row = engine::Instantiate(*s->historyItemPrefab);
                    list->AddItem(row);
                    // Rows are numbered from 1 in the order of the reply: the first entry shows
                    // "1", the second "2". The number is not taken from the entry itself.
                    if (auto* item = row.GetComponent<HistoryItem>())
                        item->SetValues(std::to_string(e.score), std::to_string(++i), HistoryDate(e.created_at),
                                        e.name);
                }
                s->ShowEmpty(reply.data.empty(), "No games played yet");
            },
            [self, request](const std::string& error) {
                auto* s = self.get();
                if (!s || request != s->listRequest_) return;
                SetActive(s->loadingView, false);
                engine::Log::Error("History not loaded: {}", error);
            });
        return;
    }
    // Standings need no registration, so the verification panel is hidden whatever the account
    // state.
    setList(rankingListBox, true);
    setList(historyListBox, false);
    SetActive(verifyAcctView, false);
    RequestStandings();
}

// Passes listRequest_ as a member pointer, so standings and history share one counter. The
// callback gets the window as a parameter and therefore captures nothing.
void TournamentRankingAndHistoryWindowUI::RequestStandings() {
    RequestCurrentStandings<TournamentRankingAndHistoryWindowUI>(
        *this, &TournamentRankingAndHistoryWindowUI::listRequest_, gameType,
        [](TournamentRankingAndHistoryWindowUI& s, const ViewLeaderboardResponse& reply) {
            // The data is optional even in a successful reply, and it is dereferenced below, so
            // both checks are needed.
            if (!reply.IsSuccess() || !reply.data) return;
            auto* list = s.rankingListBox.get();
            if (list && s.leaderboardItemPrefab) {
                FillStandings(*reply.data, *s.leaderboardItemPrefab,
                              [list](engine::GameObject& row) { list->AddItem(row); });
                // Runs after the rows have been added, because the column fit and the player's own
                // row both work on the filled list.
                if (auto* rows = list->GetItem()) {
                    FitScoreColumn(*rows, s.columnCaptions.get());
                    ShowOwnRow(*rows);
                }
            }
            // The message appears only if there are no players and the user has no rank either.
            // With an empty player list but the user at position 4 it stays hidden; a position of
            // 0 counts as unranked.
            s.ShowEmpty(reply.data->players.empty() && !(reply.data->me && reply.data->me->position > 0),
                        "No scores yet. Be the first!");
        });
}

// Three account states count as verified: confirmed email, registered phone and Facebook
// registration. Any other status shows the panel and loads nothing.
void TournamentRankingAndHistoryWindowUI::SetVerifyAcctViewVisibility() {
    const int status = QuorvixPrefs::UserStatus();
    const bool verified = status == static_cast<int>(RegistationStatus::EMAILCONFIRMED) ||
                          status == static_cast<int>(RegistationStatus::PHONEREGISTERED) ||
                          status == static_cast<int>(RegistationStatus::FBREGISTERED);
    if (!verified) {
        SetActive(verifyAcctView, true);
        return;
    }
    SetActive(verifyAcctView, false);
    RequestStandings();
}

// Registration comes first: an unregistered user is sent to the landing window and none of the
// verification steps run.
void TournamentRankingAndHistoryWindowUI::VerifyAccountBtn_OnClick() {
    auto* ui = QuorvixUI::Instance();
    if (!ui) return;
    if (!QuorvixPrefs::IsRegisteredQuorvixUser()) {
        ui->ShowLandingWindow(false, false);
        return;
    }
    const bool hasEmail = !QuorvixPrefs::Email().empty();
    const bool phoneVerified = QuorvixPrefs::IsPhoneVerified();
    auto* ws = QuorvixWebService::Instance();
    if (hasEmail && phoneVerified) {
        ui->ShowAlertDialog(
            verifyAccountIcon, "Verify Account", "Please select your preferred method of account verification",
            "Email", "Phone",
            [] {
                if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
            },
            [] {
                if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
            });
        return;
    }
    if (!ws) return;
    // The generic parameter lets this handler accept whatever reply type the service passes, as
    // the reply is not read. The UI is looked up again when the callback runs instead of capturing
    // the earlier pointer.
    auto done = [](const auto&) {
        if (auto* u = QuorvixUI::Instance()) {
            u->HideLoadingBar();
            u->ShowPopup("SUCCESS", "Please check your email for a verification link.");
        }
    };
    auto failed = [](const std::string& error) {
        if (auto* u = QuorvixUI::Instance()) {
            u->HideLoadingBar();
            u->ShowPopup("ERROR", error);
        }
    };
    if (hasEmail) {
        // The loading bar is raised only in a branch that also sends a request, because the
        // success and failure callbacks are what take it down.
        ui->ShowLoadingBar();
        ws->ResendEmailVerification(done, failed);
    } else if (phoneVerified) {
        ui->ShowLoadingBar();
        ws->LoginPhone(
            QuorvixPrefs::PhoneNumber(),
            [](const LoginResponse&) {
                if (auto* u = QuorvixUI::Instance()) {
                    u->HideLoadingBar();
                    u->ShowPopup("SUCCESS", "We sent a verification code to your phone.");
                }
            },
            failed);
    }
}

void TournamentRankingAndHistoryWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

void TournamentRankingAndHistoryWindowUI::UpdateCreditUI() {
    SetText(userTokensValueTxt, kit::BalanceText());
}

void TournamentRankingAndHistoryWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(userTokensValueTxt, leaderboardTitleTxt, panelTitleTxt, rankingListBox, historyListBox,
                 verifyAcctView, loadingView, verifyAcctViewTextLabel, verifyAcctViewButtonTextLabel,
                 verifyAcctBtn, backBtn, emptyTxt, columnCaptions);
}

}  // namespace platform
