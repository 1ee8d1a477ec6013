/*
 * Checks a typed tournament password with the web service and hands a correct one to the lobby.
 * ConfirmPassword sends the text with currentTournemtnID, which therefore has to be set
 * beforehand. A good reply makes TournamentLobbyUI join and closes the dialog through Back; a
 * refusal or a failed request shows the wrong-password notice instead.
 */
#include "platform/ui/tournaments/TournamentLobby.h"

#include "engine/core/Log.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/ScreenKit.h"

namespace platform {

using kit::Bind;
using kit::SetActive;
using kit::SetText;

// ---- the password dialog ----

void TournamentPasswordUI::Awake() {
    Bind(confirmBtn, this, &TournamentPasswordUI::ConfirmPassword);
    Bind(backBtn, this, &TournamentPasswordUI::Back);
}

void TournamentPasswordUI::OnEnable() {
    HideWrongPassword();
    if (auto* in = passwordInput.get()) in->SetText("");
}

void TournamentPasswordUI::ConfirmPassword() {
    auto* ws = QuorvixWebService::Instance();
    if (!ws) return;
    const std::string password = passwordInput.get() ? passwordInput->text() : std::string();
    // The reply can arrive after the dialog is destroyed, so both callbacks hold this Ref and test
    // it before touching the dialog.
    engine::Ref<TournamentPasswordUI> self(this);
    ws->GetCheckPassword(
        currentTournemtnID, password,
        [self](const GetPasswordCheckResponse& reply) {
            auto* s = self.get();
            if (!s) return;
            if (!reply.IsSuccess()) {
                s->ShowWrongPassword();
                return;
            }
            engine::Log::Info("Start Playing Password Correct !!!");
            // The lobby joins, also when the dialog was opened over the level list.
            auto* lobby = engine::FindObjectOfType<TournamentLobbyUI>(true);
            if (!lobby) return;
            lobby->TryToJoinTournament(s->currentTournemtnID);
            s->Back();
        },
        [self](const std::string& error) {
            engine::Log::Error("Password check failed: {}", error);
            if (auto* s = self.get()) s->ShowWrongPassword();
        });
}

void TournamentPasswordUI::Back() {
    if (auto* c = gameObject().GetComponentInParent<TournamentLobbyScreenUI>())
        c->HideOverlay(gameObject().name);
    else
        gameObject().SetActive(false);
}

void TournamentPasswordUI::ShowWrongPassword() {
    SetActive(wrongPassword, true);
    // Drops the timer of an earlier notice. Without this, a second wrong try 1.0 s after the first
    // would lose its notice after 0.1 s instead of 1.1 s.
    if (hideNotice_.valid()) StopTask(hideNotice_);
    hideNotice_ = Invoke([this] { HideWrongPassword(); }, 1.1f);
}

void TournamentPasswordUI::HideWrongPassword() {
    SetActive(wrongPassword, false);
}

void TournamentPasswordUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(passwordInput, wrongPassword, confirmBtn, backBtn);
}

}  // namespace platform
