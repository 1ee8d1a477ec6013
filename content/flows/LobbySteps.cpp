/*
 * Drives the tournament lobby through the toolkit's test driver and registers two flows built from
 * those steps. Targets are found by reading live platform objects, then turned into absolute
 * driver paths so that the tap itself still goes through the hit test. The steps nest: joining
 * focuses a card, focusing waits for the cards, and waiting clears the table that may cover them.
 * No state is kept here between steps; what they share is the flow's last window and the
 * platform's tournament list and current tournament id.
 */
#include "content/flows/LobbySteps.h"

#include "content/flows/Flows.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/account/OnboardingTutorial.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/tournaments/TournamentLobby.h"

#include <optional>
#include <vector>

namespace content::flows {

namespace {

// "/" and the driver path of an object: its root's name, then the names down to it.
std::string DriverPath(const engine::GameObject& go) {
    // Built from the leaf upwards: a Play object under MenuCanvas gives "/MenuCanvas/Play". The
    // leading slash matters, since without it Flow would look below the last window reached.
    std::string path = go.name;
    for (const engine::Transform* t = go.transform().parent(); t; t = t->parent())
        path = t->gameObject().name + "/" + path;
    return "/" + path;
}

// Looked up afresh on each call and null while no lobby is found, so waits can poll it.
platform::TournamentLobbyUI* Lobby() {
    return engine::FindObjectOfType<platform::TournamentLobbyUI>();
}

// The position in the platform's list doubles as the pager's panel number in the steps below. With
// duplicate names the first match wins; -1 covers a missing platform, a missing list and an
// unknown name.
int CardIndex(std::string_view name) {
    auto* f = platform::Quorvix::Instance();
    if (!f || !f->m_AllTournaments) return -1;
    for (size_t i = 0; i < f->m_AllTournaments->size(); ++i)
        if ((*f->m_AllTournaments)[i].name == name) return static_cast<int>(i);
    return -1;
}

// The last tournament's table covers the cards when it arrives; the player closes it.
void CloseLastTournament(Flow& flow) {
    auto* lobby = Lobby();
    if (!lobby) return;
    // Whether the table shows is read from the list box's parent object, not from the box. When it
    // is hidden this returns without running a frame, so callers can repeat it cheaply.
    if (auto* box = lobby->lastTournamentListBox.get())
        if (auto* view = box->gameObject().transform().parent(); view && view->gameObject().activeInHierarchy()) {
            flow.Frames(2);
            flow.Tap(DriverPath(lobby->closeLastTournamentBtn->gameObject()));
        }
}

}  // namespace

std::string OpenLobbyAsNewGuest(Flow& flow) {
    CreateGuest(flow);
    return platform::QuorvixPrefs::Username();
}

void WaitForLobbyCards(Flow& flow) {
    // Reported once per visit: a flow already at the lobby only waits.
    if (flow.window() != "TournamentLobbyWindow" || Flow::OpenWindows() != std::vector<std::string>{"TournamentLobbyWindow"})
        flow.AtWindow("TournamentLobbyWindow");
    flow.WaitIdle();
    // The lobby is looked up again on every check, because it and its pager may not exist yet when
    // the wait begins.
    flow.WaitUntil("show the tournament cards", [] {
        auto* lobby = Lobby();
        auto* pager = lobby ? lobby->m_TournamentList.get() : nullptr;
        return pager && pager->count() > 0;
    });
    flow.Frames(3);
    CloseLastTournament(flow);
}

// A guest past 50 tokens is asked once to register, over the lobby: the flow closes the prompt.
void CloseRegisterPrompt(Flow& flow) {
    // A single look, not a wait: a prompt that opens after this call stays open.
    auto* ui = platform::QuorvixUI::Instance();
    auto* container = ui ? ui->onboardingTutorialUI.get() : nullptr;
    auto* window = container ? container->Window("RegisterNowQuorvixWindow") : nullptr;
    auto* prompt = window && window->activeInHierarchy() ? window->GetComponent<platform::OnboardingRegisterNowWindowUI>() : nullptr;
    if (!prompt || !prompt->closeBtn.get()) return;
    flow.Frames(2);
    flow.Tap(DriverPath(prompt->closeBtn->gameObject()));
}


std::string LobbyBalance(Flow& flow) {
    auto* lobby = Lobby();
    // Fail does not return, so the line below always has a lobby and a text. The balance comes
    // back as displayed text, not as a number.
    if (!lobby || !lobby->userTokensValueTxt.get()) flow.Fail("read the balance", "the lobby is not open");
    return flow.Text(DriverPath(lobby->userTokensValueTxt->gameObject()));
}

void FocusCard(Flow& flow, std::string_view tournamentName) {
    WaitForLobbyCards(flow);
    const int index = CardIndex(tournamentName);
    if (index < 0) flow.Fail("find the card", "no tournament named \"" + std::string(tournamentName) + "\"");
    auto* lobby = Lobby();
    auto* pager = lobby->m_TournamentList.get();
    // The arrow is chosen again before each tap: going from panel 1 to index 4 uses next, from 4
    // to 1 back. The table can arrive while paging and cover the arrows, hence the check on every
    // pass. After 64 taps the loop gives up without failing, and the wait below reports the step
    // instead.
    for (int guard = 0; pager->targetPanel() != index && guard < 64; ++guard) {
        CloseLastTournament(flow);
        flow.Tap(DriverPath((pager->targetPanel() < index ? lobby->nextBtn : lobby->backBtn)->gameObject()));
    }
    // The row settles on the card: its PLAY comes alive.
    const int id = (*platform::Quorvix::Instance()->m_AllTournaments)[index].id;
    // Reaching the target panel is not enough: the platform must have made this tournament current
    // and the row must have stopped sliding.
    flow.WaitUntil("focus the card", [&] {
        auto* f = platform::Quorvix::Instance();
        return f && f->CurrentTournamentId == id && !pager->list->LerpH;
    });
    flow.Frames(2);
}

void JoinFromLobby(Flow& flow, std::string_view tournamentName) {
    FocusCard(flow, tournamentName);
    auto* lobby = Lobby();
    auto* card = lobby->m_TournamentList->Card(CardIndex(tournamentName));
    auto* item = card->GetComponent<platform::TournamentCardItem>();
    if (!item->joinTournamentButton.get() || !item->tournamentInfo)
        flow.Fail("join", "the tournament \"" + std::string(tournamentName) + "\" is not open");
    // Copied before the tap, so the later steps do not depend on the card still being there.
    const bool askPassword = item->tournamentInfo->askPassword;
    CloseLastTournament(flow);
    flow.Tap(DriverPath(item->joinTournamentButton->gameObject()));
    // The password argument is read only here, so a tournament without one never needs it.
    // AtWindow comes first because the two short paths are resolved below the last window reached.
    if (askPassword) {
        flow.AtWindow("TournamentPasswordWindow");
        flow.Type("Panel/Body/PasswordInput/Field", flow.Arg("password"));
        flow.Tap("Panel/Body/Buttons/JoinButton");
    }
    auto* ui = platform::QuorvixUI::Instance();
    // Success is the platform UI turning off. The failure signs are tested first on each check,
    // and Fail leaves the wait at once with the cause rather than letting it run out of time.
    flow.WaitUntil("join the tournament", [&] {
        if (ui->alertDialogHandler.get() && ui->alertDialogHandler->IsShown())
            flow.Fail("join the tournament",
                      "a dialog came up: " + ui->alertDialogHandler->headingTxt->text);
        if (auto* dialog = lobby->PasswordDialog(); dialog && dialog->wrongPassword.get() &&
                                                    dialog->wrongPassword->activeInHierarchy())
            flow.Fail("join the tournament", "the password was refused");
        return !ui->isUIenabled();
    });
}

}  // namespace content::flows

namespace content::flows {

void RegisterLobbyFlows() {
    // A walk past the lobby and the entry windows, for their pictures: a new guest, the lobby,
    // the locked card, the password dialog, a tournament's details, the level list.
    RegisterFlow("lobby-tour", "", [](Flow& flow) {
        OpenLobbyAsNewGuest(flow);
        WaitForLobbyCards(flow);
        flow.Result("balance", LobbyBalance(flow));
        FocusCard(flow, "Night Owl Cup");
        flow.Seconds(1.5f);  // the unlock countdown ticks
        // The hook is optional, and calling an empty std::function throws. These extra calls are
        // needed because a change of card within the lobby is not a new window.
        if (flow.onWindow) flow.onWindow("TournamentLobbyWindow-locked");
        FocusCard(flow, "Friends League");
        if (flow.onWindow) flow.onWindow("TournamentLobbyWindow-cards");
        auto* lobby = engine::FindObjectOfType<platform::TournamentLobbyUI>();
        auto* card = lobby->m_TournamentList->Card(lobby->m_TournamentList->targetPanel());
        flow.Tap(DriverPath(card->GetComponent<platform::TournamentCardItem>()->joinTournamentButton->gameObject()));
        flow.AtWindow("TournamentPasswordWindow");
        // The password window remains the last one reached after this tap, so the next FocusCard
        // waits for the lobby and reports it again.
        flow.Tap("Panel/Body/Buttons/BackButton");
        FocusCard(flow, "Daily Chase");
        flow.Tap(DriverPath(lobby->m_TournamentList->Card(lobby->m_TournamentList->targetPanel())
                                ->GetComponent<platform::TournamentCardItem>()
                                ->detailsButton->gameObject()));
        flow.AtWindow("SingleTournamentLobbyWindow");
        flow.Result("payouts", std::to_string(
                                   engine::FindObjectOfType<platform::SingleTournamentLobbyWindow>()
                                       ->payoutList->transform()
                                       .childCount()));
        flow.Tap("TitleBar/Back");
        WaitForLobbyCards(flow);
        flow.Tap(DriverPath(lobby->allTournamentsBtn->gameObject()));
        flow.AtWindow("LevelSelectionWindow");
        flow.WaitIdle();
        // The window can be open before its list is filled; a first item marks the rows as there,
        // and the picture below is taken after that.
        flow.WaitUntil("list the tournaments", [] {
            auto* w = engine::FindObjectOfType<platform::LevelSelectionWindowUI>();
            return w && w->listBox->GetItem(0) != nullptr;
        });
        flow.Frames(3);
        if (flow.onWindow) flow.onWindow("LevelSelectionWindow");
    });

    // Joins a tournament from the lobby as a new guest: the fee is charged on the server.
    RegisterFlow("lobby-join", "tournament=NAME [password=...]", [](Flow& flow) {
        OpenLobbyAsNewGuest(flow);
        WaitForLobbyCards(flow);
        // Read before joining, because a successful join ends with the platform UI off.
        const std::string before = LobbyBalance(flow);
        JoinFromLobby(flow, flow.Arg("tournament", "Daily Chase"));
        flow.Result("balance-before", before);
        flow.Result("tournament", std::to_string(platform::Quorvix::Instance()->CurrentTournamentId));
    });
}

}  // namespace content::flows
