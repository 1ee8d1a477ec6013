/*
 * Drives the list of paid tournaments. When the window is enabled it clears itself, asks the web
 * service for the balance and, after a good reply, for the tournaments, then builds a row for each
 * one. The requests run in that order because a row's press is checked against the stored balance.
 * A press leads to a token warning, the password dialog, a join through the assistant, or the join
 * failure report. Replies and row actions hold an engine reference and look the window up again,
 * since they can run after it is gone.
 */
#include "platform/ui/tournaments/TournamentLobby.h"

#include "engine/core/Log.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/ScreenKit.h"

#include <exception>

namespace platform {

using kit::Bind;
using kit::SetActive;
using kit::SetText;

// ---- the entry dialogs ----

// The lobby container shows the lobby's two dialogs (the single-tournament window's are the
// same); the level list's not-enough-tokens dialog ends in "Dismiss" and has no close action.
void ShowLevelListTokensDialog(const std::shared_ptr<engine::render::Texture>& icon) {
    auto* ui = QuorvixUI::Instance();
    if (!ui) return;
    ui->ShowAlertDialog(
        icon, "Alert", std::string(QuorvixConstants::NOT_ENOUGH_TOKENS_WARNING), "Buy Now", "Dismiss",
        [] {
            // The UI is looked up again when the button is pressed, because the pointer found
            // above may no longer be valid by then. The alert closes before the store opens.
            if (auto* u = QuorvixUI::Instance()) {
                u->HideAlertDialog();
                u->ShowStoreWindow();
            }
        },
        [] {
            if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
        });
}

// ---- the level list ----

void LevelItem::SetValues(const std::string& title, float tokensRequired, ShellButton::Action selectBtnAction) {
    if (auto* t = titleTxt.get()) t->text = title;
    if (auto* t = tokensTxt.get()) t->text = FormatTokens(tokensRequired);
    if (auto* b = selectBtn.get()) b->AddListener(std::move(selectBtnAction));
}

void LevelItem::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(titleTxt, tokensTxt, selectBtn);
}

void LevelSelectionWindowUI::Awake() {
    // Select joins through this component, so a join depends on Awake having run.
    matchAssistant = gameObject().AddComponent<JoinMatchAssistant>();
    Bind(buyBtn, this, &LevelSelectionWindowUI::BuyBtn_OnClick);
    Bind(backBtn, this, &LevelSelectionWindowUI::BackBtn_OnClick);
}

void LevelSelectionWindowUI::OnEnable() {
    SetText(userTokensTxt, "");
    if (auto* m = messageTxt.get()) m->gameObject().SetActive(false);
    // Until a new balance arrives, Select counts a missing one as zero, so a balance from an
    // earlier visit cannot admit a press.
    lastTokenBalance.reset();
    if (auto* l = listBox.get()) l->ClearList();
    if (QuorvixPrefs::AccessToken().empty()) return;
    auto* ws = QuorvixWebService::Instance();
    if (!ws) return;
    engine::Ref<LevelSelectionWindowUI> self(this);
    ws->GetCredits(
        std::to_string(QuorvixPrefs::UserId()),
        [self](const CheckCreditsResponse& reply) {
            auto* s = self.get();
            if (!s) return;
            // A refused balance ends the chain here: no tournaments are requested and the list
            // stays empty.
            if (!reply.IsSuccess() || !reply.data) {
                engine::Log::Error("Level list: the balance was refused: {}", reply.message);
                return;
            }
            s->lastTokenBalance = reply.data->credits;
            SetText(s->userTokensTxt, FormatTokens(reply.data->credits));
            auto* ws = QuorvixWebService::Instance();
            auto* facade = Quorvix::Instance();
            if (!ws) return;
            ws->GetLevels(
                facade ? facade->GameUID() : ws->GameUID(), GameType::PAYED,
                [self](const LevelsResponse& r) {
                    if (auto* s2 = self.get()) s2->OnLevels(r);
                },
                [](const std::string& error) { engine::Log::Error("Level list: the tournaments did not load: {}", error); });
        },
        [](const std::string& error) { engine::Log::Error("Level list: the balance did not load: {}", error); });
}

void LevelSelectionWindowUI::OnLevels(const LevelsResponse& reply) {
    if (!reply.IsSuccess()) {
        engine::Log::Error("Level list: the tournaments were refused: {}", reply.message);
        return;
    }
    auto* message = messageTxt.get();
    if (reply.data.empty()) {
        if (message) {
            message->text = "No tournaments running right now";
            message->gameObject().SetActive(true);
        }
        return;
    }
    if (message) message->gameObject().SetActive(false);
    auto* box = listBox.get();
    if (!box || !levelItemPrefab) return;
    // The old rows go first, so a second reply replaces the list instead of adding to it.
    box->ClearList();
    engine::Ref<LevelSelectionWindowUI> self(this);
    for (size_t i = 0; i < reply.data.size(); ++i) {
        const LevelsResponseData& t = reply.data[i];
        auto& row = engine::Instantiate(*levelItemPrefab, nullptr);
        row.name = levelItemPrefab->root().name + std::to_string(i);
        box->AddItem(row);
        // The action captures the tournament by value, because `t` refers into the reply, which
        // need not outlive this call, while the press comes later.
        if (auto* item = row.GetComponent<LevelItem>())
            item->SetValues(t.name, t.entryFee, [self, t] {
                if (auto* s = self.get()) s->Select(t);
            });
    }
}

void LevelSelectionWindowUI::Select(const LevelsResponseData& tournament) {
    try {
        // A fee equal to the balance passes: 5 against 5 goes on, 5 against 4.5 warns. With no
        // known balance the limit is 0, so a free tournament still passes.
        if (tournament.entryFee > lastTokenBalance.value_or(0.0f)) {
            if (QuorvixPrefs::IsRegisteredQuorvixUser())
                ShowLevelListTokensDialog(coinsWarningIcon);
            else if (auto* ui = QuorvixUI::Instance())
                ui->ShowUnregisteredUserWarning();
            return;
        }
        if (tournament.askPassword) {
            auto* c = gameObject().GetComponentInParent<TournamentLobbyScreenUI>();
            auto* w = c ? c->Window("TournamentPasswordWindow") : nullptr;
            if (auto* dialog = w ? w->GetComponent<TournamentPasswordUI>() : nullptr) {
                // The dialog is told its tournament before it is shown, since the overlay call
                // carries just the window's name.
                dialog->currentTournemtnID = tournament.id;
                c->ShowOverlay("TournamentPasswordWindow");
                return;
            }
        }
        // Thrown so that it lands in the catch below and is reported like any other failed join.
        if (!matchAssistant.get()) throw std::runtime_error("the window has no join assistant");
        matchAssistant->JoinTournamentMatch(tournament.id);
    } catch (const std::exception& e) {
        ShowJoinFailure(e);
    }
}

void LevelSelectionWindowUI::BuyBtn_OnClick() {
    if (QuorvixPrefs::IsRegisteredQuorvixUser()) {
        if (auto* ui = QuorvixUI::Instance()) ui->ShowStoreWindow();
        return;
    }
    if (auto* ui = QuorvixUI::Instance()) ui->ShowUnregisteredUserWarning();
}

void LevelSelectionWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

void LevelSelectionWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(userTokensTxt, messageTxt, listBox, matchAssistant, buyBtn, backBtn);
}

}  // namespace platform
