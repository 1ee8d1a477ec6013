#pragma once
// Enters a tournament on the server for the screen that owns it, derives the game type and the
// start data from the reply and asks the facade to start the game.
#include "engine/core/Component.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/net/Responses.h"

#include <string>

namespace platform {

class JoinMatchAssistant : public engine::ComponentT<JoinMatchAssistant> {
  public:
    std::string tournamentToken;
    MetaData metaData;
    bool isReplay = false;

    void JoinTournamentMatch(int tournamentID);
    void ReplayTournamentMatch();
    void OnJoinTournamentMatchSuccess(const JoinMatchResponse& reply);
    // The transport has already shown its error popup.
    void OnJoinTournamentMatchFailure(const std::string&) {}

  private:
    void Join(int tournamentID);
};

}  // namespace platform
