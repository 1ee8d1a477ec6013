#pragma once
// Steps of the tournament flows that go through the lobby.
#include "content/flows/Flow.h"

#include <string>
#include <string_view>

namespace content::flows {

// On a fresh data folder: a guest made by the first-run tutorial (CreateGuest), then the lobby.
// Returns the guest's user name.
std::string OpenLobbyAsNewGuest(Flow& flow);

// Waits until the open lobby has its cards (and no loading bar); closes the last tournament's
// table when it covers them.
void WaitForLobbyCards(Flow& flow);
// Closes the register-now prompt (a guest past 50 tokens is asked once, over the lobby) if it shows.
void CloseRegisterPrompt(Flow& flow);

// The token balance the lobby shows.
std::string LobbyBalance(Flow& flow);

// Pages the lobby's row to the card of that tournament (by name) with the arrows.
void FocusCard(Flow& flow, std::string_view tournamentName);

// From the open lobby: finds the tournament's card, pages to it, taps PLAY, answers the password
// dialog (the flow argument `password`) when the tournament asks for one, and waits until the
// join succeeded and the platform UI is off. Fails on a dialog instead (not enough tokens, a
// wrong password).
void JoinFromLobby(Flow& flow, std::string_view tournamentName);

}  // namespace content::flows
