/*
 * Runs the window for a single tournament: its card, entry fee, payout rows, token balance and
 * buttons. Init stores the tournament data and fills the widgets, and the play, ranking and rules
 * buttons do nothing until that data exists. Play compares the balance with the entry fee before
 * handing over to the join assistant created in Awake. CarryOver and TakeOver move the tournament
 * from one window instance to another, with the countdowns at their current values.
 */
#include "platform/ui/tournaments/TournamentLobby.h"

#include "engine/core/Transform.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/tournaments/LeaderboardScreens.h"

#include <exception>

namespace platform {

using kit::Bind;
using kit::SetActive;
using kit::SetText;

namespace {

// The last two digits are tested first because 11, 12 and 13 take "th" despite their last digit:
// 111 gives 11 and becomes "111th", while 22 falls through to the last digit and becomes "22nd".
std::string Ordinal(int n) {
    const int tens = n % 100;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th" : n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

// Registered users get the credits warning, others the warning meant for unregistered users.
void ShowShortBalanceDialog() {
    auto* ui = QuorvixUI::Instance();
    if (!ui) return;
    if (QuorvixPrefs::IsRegisteredQuorvixUser())
        ui->ShowCreditsWarning();
    else
        ui->ShowUnregisteredUserWarning();
}

}  // namespace

// ---- the single-tournament window ----

void PayoutItem::SetText(const std::string& place, const std::string& amount) {
    if (auto* t = placeTxt.get()) t->text = place;
    if (auto* t = valueTxt.get()) t->text = amount;
}

void SingleTournamentLobbyWindow::Awake() {
    // The assistant is added at runtime, so it has to exist before the play button can start a
    // join.
    matchAssistant = gameObject().AddComponent<JoinMatchAssistant>();
    Bind(playBtn, this, &SingleTournamentLobbyWindow::PlayNowBtn_OnClick);
    Bind(leaderboardBtn, this, &SingleTournamentLobbyWindow::LeaderboardBtn_OnClick);
    Bind(scoresBtn, this, &SingleTournamentLobbyWindow::ScoresBtn_OnClick);
    Bind(rulesBtn, this, &SingleTournamentLobbyWindow::ViewTournamentRulesBtn_OnClick);
    Bind(tokenBalanceBtn, this, &SingleTournamentLobbyWindow::TokenBalanceBtn_OnClick);
    Bind(backBtn, this, &SingleTournamentLobbyWindow::BackBtn_OnClick);
}

// Can be called repeatedly: old payout rows are removed before new ones are made. With no info the
// widgets keep their contents and only the balance is refreshed.
void SingleTournamentLobbyWindow::Init(const std::optional<LevelsResponseData>& info) {
    levelInfo = info;
    if (info) {
        kit::SetText(youCouldWinValueTxt, info->name);
        kit::SetText(entryFeeValueTxt, FormatTokens(info->entryFee));
        if (auto* card = tournamentCard.get()) card->SetValues(*info, true);
        if (auto* list = payoutList.get(); list && payoutItemPrefab) {
            // Counts down because detaching a row shifts the ones after it; going upwards would
            // skip rows. Detaching also takes the row out of the list at once, so old rows do not
            // mix with the new ones whenever the destruction takes place.
            for (int i = list->transform().childCount() - 1; i >= 0; --i) {
                auto& row = list->transform().GetChild(i).gameObject();
                row.SetActive(false);
                row.transform().SetParent(nullptr, false);
                engine::Destroy(row);
            }
            if (info->payouts)
                for (const auto& row : info->payouts->data) {
                    auto& go = engine::Instantiate(*payoutItemPrefab, &list->transform());
                    go.name = payoutItemPrefab->root().name + std::to_string(row.position);
                    // The same amount "100" reads "$100" in a cash tournament and "100 tokens"
                    // otherwise.
                    const std::string amount = info->cash_tournament ? "$" + row.amount : row.amount + " tokens";
                    if (auto* item = go.GetComponent<PayoutItem>()) item->SetText(Ordinal(row.position), amount);
                }
        }
    }
    kit::SetText(userTokensValueTxt, FormatTokens(QuorvixPrefs::CurrentTokenBalance()));
}

// Returns a copy of the tournament data with the countdowns brought up to date, or an empty value
// if no tournament was set.
std::any SingleTournamentLobbyWindow::CarryOver() const {
    if (!levelInfo) return {};
    LevelsResponseData info = *levelInfo;
    if (auto* card = tournamentCard.get()) {
        auto remaining = [](const engine::Ref<engine::GameObject>& go) -> std::optional<int> {
            auto* timer = go.get() ? go->GetComponent<CountdownTimer>() : nullptr;
            // A missing or inactive timer yields nothing, so the stored seconds are kept.
            return timer && go->activeSelf() ? std::optional<int>(timer->secondsRemaining) : std::nullopt;
        };
        // Only a tournament that had time left is updated: with 300 stored and 120 showing on the
        // card, 120 is carried over. A stored value of zero or less stays as it is.
        if (info.secondsLeft > 0)
            if (auto left = remaining(card->countdownTimer)) info.secondsLeft = *left;
        if (auto toStart = remaining(card->unlockCountdownTimer)) info.secondsToStart = *toStart;
    }
    return info;
}

void SingleTournamentLobbyWindow::TakeOver(const std::any& state) {
    // The pointer form of any_cast returns null for an empty or foreign value instead of throwing,
    // so an empty CarryOver result leaves this window untouched.
    if (const auto* info = std::any_cast<LevelsResponseData>(&state)) Init(*info);
}

void SingleTournamentLobbyWindow::PlayNowBtn_OnClick() {
    if (!levelInfo) return;
    // Set before the balance check, so the id is stored even when the join stops at the warning.
    if (auto* f = Quorvix::Instance()) f->CurrentTournamentId = levelInfo->id;
    try {
        // A balance equal to the fee is enough: 50 tokens enter a 50-token tournament, 49 bring up
        // the warning.
        if (QuorvixPrefs::CurrentTokenBalance() < levelInfo->entryFee) {
            ShowShortBalanceDialog();
            return;
        }
        // Thrown inside the try block so that a missing assistant is reported through the same
        // ShowJoinFailure path as an exception from the join itself.
        if (!matchAssistant.get()) throw std::runtime_error("the window has no join assistant");
        matchAssistant->JoinTournamentMatch(levelInfo->id);
    } catch (const std::exception& e) {
        ShowJoinFailure(e);
    }
}

void SingleTournamentLobbyWindow::LeaderboardBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance(); ui && levelInfo)
        ui->ShowSingleTournamentRankingAndHistoryWindow(GameType::PAYED, RankingType::LEADERBOARD, *levelInfo);
}

// Opens the same window as the leaderboard button; only the ranking type differs.
void SingleTournamentLobbyWindow::ScoresBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance(); ui && levelInfo)
        ui->ShowSingleTournamentRankingAndHistoryWindow(GameType::PAYED, RankingType::HISTORY, *levelInfo);
}

void SingleTournamentLobbyWindow::ViewTournamentRulesBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance(); ui && levelInfo) ui->ShowRulesWindow(*levelInfo);
}

void SingleTournamentLobbyWindow::TokenBalanceBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowStoreWindow();
}

void SingleTournamentLobbyWindow::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

void SingleTournamentLobbyWindow::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(userTokensValueTxt, youCouldWinValueTxt, entryFeeValueTxt, tournamentCard, matchAssistant,
                 payoutList, playBtn, leaderboardBtn, scoresBtn, rulesBtn, tokenBalanceBtn, backBtn);
}

}  // namespace platform
