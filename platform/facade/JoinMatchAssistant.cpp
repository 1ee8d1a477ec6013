/*
 * Turns a request to play a tournament into a started match. Both entry points set the replay flag
 * and go through Join, which sends the request and brings the reply back to this object if it
 * still exists. A refusal ends in a popup; an accepted entry copies the match data to the facade,
 * settles metadata and game type, and finally calls ReportStartGame. The tournament id travels
 * through the facade's CurrentTournamentId rather than the reply, so it must be set before Join.
 */
#include "platform/facade/JoinMatchAssistant.h"

#include "engine/core/Log.h"
#include "platform/ads/AdsManager.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"

#include <stdexcept>

namespace platform {

void JoinMatchAssistant::JoinTournamentMatch(int tournamentID) {
    isReplay = false;
    if (auto* f = Quorvix::Instance()) f->CurrentTournamentId = tournamentID;
    Join(tournamentID);
}

void JoinMatchAssistant::ReplayTournamentMatch() {
    if (auto* m = QuorvixManager::Instance()) m->m_IsPayedTournament = false;
    isReplay = true;
    auto* f = Quorvix::Instance();
    Join(f ? f->CurrentTournamentId : 0);
}

void JoinMatchAssistant::Join(int tournamentID) {
    auto* ws = QuorvixWebService::Instance();
    if (!ws) {
        engine::Log::Error("JoinMatchAssistant: no web service; tournament {} not entered", tournamentID);
        return;
    }
    // The reply can arrive after the owning screen is gone, so the callbacks hold a Ref and do
    // nothing once it yields null.
    engine::Ref<JoinMatchAssistant> self(this);
    ws->JoinTournament(
        tournamentID,
        [self](const JoinMatchResponse& reply) {
            if (auto* s = self.get()) s->OnJoinTournamentMatchSuccess(reply);
        },
        [self](const std::string& error) {
            if (auto* s = self.get()) s->OnJoinTournamentMatchFailure(error);
        });
}

void JoinMatchAssistant::OnJoinTournamentMatchSuccess(const JoinMatchResponse& reply) {
    auto* ui = QuorvixUI::Instance();
    if (!reply.IsSuccess()) {
        if (!ui) return;
        // This refusal is recognised by the server's message text; a changed wording there would
        // fall through to the plain popup.
        if (reply.message.find("Not enough credits") != std::string::npos) {
            if (QuorvixPrefs::IsRegisteredQuorvixUser())
                ui->ShowCreditsWarning();
            else
                ui->ShowUnregisteredUserWarning();
        } else {
            // Any other refusal (closed, a password needed...) says why.
            ui->ShowPopup("Alert", reply.message.empty() ? "This tournament cannot be entered now." : reply.message);
        }
        return;
    }
    // Checked before anything changes: an entry without its match data cannot start a run, and
    // the platform UI must then stay on.
    if (!reply.data) throw std::runtime_error("the join reply has no match data");

    auto* facade = Quorvix::Instance();
    auto* ads = AdsManager::Instance();
    const int tournamentId = facade ? facade->CurrentTournamentId : 0;
    if (ads) ads->SendAttributionEvent("play tournament", std::to_string(tournamentId));
    if (ui) ui->EnableUI(false);

    tournamentToken = reply.data->token;
    if (facade) {
        facade->m_GameAdSettings = reply.gameAdSettings;
        facade->currentMatchSeed = reply.data->seed;
        facade->currentMatchSecret = reply.data->secret;
        facade->currentVideoRef = reply.data->videoRef;
    }

    // Metadata of an earlier match must not leak into this one: it is either replaced whole or
    // cleared, with the level as its one entry when the reply has it.
    if (reply.data->metaData) {
        metaData = *reply.data->metaData;
    } else {
        metaData.clear();
        if (!reply.data->level.empty()) metaData["level"] = reply.data->level;
    }

    // A tournament missing from the list has no fee to read; it is played as a paid match.
    const auto tournament = facade ? facade->GetCurrentTournamentData() : std::nullopt;
    // An entryFee of 0 gives FREE, 2.5 gives PAYED.
    const GameType gameType = tournament && tournament->entryFee == 0.0f ? GameType::FREE : GameType::PAYED;
    if (!tournament)
        engine::Log::Warning("JoinMatchAssistant: tournament {} is not listed; played as paid", tournamentId);
    // FREE implies a listed tournament, and that implies a facade, so the dereference below needs
    // no check of its own.
    if (gameType == GameType::FREE && isReplay && ads) {
        const auto& s = facade->m_GameAdSettings;
        ads->CountOpportunity(ads->m_FreeTournamentReplayCount,
                              s ? std::optional<int>(s->f2pGamesPlayed) : std::nullopt);
    }
    if (facade) facade->ReportStartGame(tournamentToken, tournamentId, gameType, metaData, isReplay);
}

}  // namespace platform
