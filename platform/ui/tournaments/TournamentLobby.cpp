/*
 * Runs the lobby window: loads the profile, the tournaments and the last result, and answers the
 * lobby's buttons. Enabling the window asks for the profile, and only a successful profile reply
 * sends the other requests. OnLevels stores the list in the facade and makes the cards in the same
 * order, so the pager's index also picks the tournament to join, detail or rank. When the row
 * settles, the focused tournament's id is saved, and the next list reply uses it to return to that
 * card. Replies can arrive after the window is gone, so callbacks that touch it hold a Ref and
 * check it first.
 */
#include "platform/ui/tournaments/TournamentLobby.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "platform/ads/AdsManager.h"
#include "platform/facade/PlatformServices.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixNativeWrapper.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/store/FreeTokensUI.h"
#include "platform/ui/tournaments/LeaderboardScreens.h"

#include <exception>

namespace platform {

using kit::Bind;
using kit::SetActive;
using kit::SetText;

std::string FormatTokens(float tokens) {
    return QuorvixUtils::FormatGeneral(tokens);
}

// The player sees this fixed text whatever the cause was; the exception's own message goes only to
// the log.
constexpr const char* kJoinFailed = "OOPS! Something went wrong. Please try later.";

void ShowJoinFailure(const std::exception& e) {
    engine::Log::Error("Joining the tournament failed: {}", e.what());
    if (auto* ui = QuorvixUI::Instance()) ui->ShowPopup("ERROR", kJoinFailed);
}

// ---- the lobby ----

void TournamentLobbyUI::Awake() {
    // Each lobby gets its own assistant here; TryToJoinTournament reports a failure when there is
    // none.
    matchAssistant = gameObject().AddComponent<JoinMatchAssistant>();
    // PLAY and details are not among these: the cards bind them in their own OnEnable and call the
    // lobby.
    Bind(closeBtn, this, &TournamentLobbyUI::CloseBtn_OnClick);
    Bind(profilePicBtn, this, &TournamentLobbyUI::ProfilePic_OnClick);
    Bind(storeBtn, this, &TournamentLobbyUI::StoreBtn_OnClick);
    Bind(nextBtn, this, &TournamentLobbyUI::NextBtn_OnClick);
    Bind(backBtn, this, &TournamentLobbyUI::BackBtn_OnClick);
    Bind(leaderboardBtn, this, &TournamentLobbyUI::LeaderboardBtn_OnClick);
    Bind(scoresBtn, this, &TournamentLobbyUI::ScoresBtn_OnClick);
    Bind(rulesBtn, this, &TournamentLobbyUI::ViewTournamentRulesBtn_OnClick);
    Bind(practiceLeaderboardBtn, this, &TournamentLobbyUI::PracticeLeaderboardBtn_OnClick);
    Bind(practiceScoresBtn, this, &TournamentLobbyUI::PracticeScoresBtn_OnClick);
    Bind(myAccountBtn, this, &TournamentLobbyUI::MyAccountBtn_OnClick);
    Bind(offerWallBtn, this, &TournamentLobbyUI::OfferWallBtn_OnClick);
    Bind(allTournamentsBtn, this, &TournamentLobbyUI::AllTournamentsBtn_OnClick);
    Bind(closeLastTournamentBtn, this, &TournamentLobbyUI::CloseLastTournamentView);
}

TournamentLobbyScreenUI* TournamentLobbyUI::Container() const {
    // Null when the lobby does not sit in a lobby screen, so callers check it before they open a
    // window or an overlay.
    return gameObject().GetComponentInParent<TournamentLobbyScreenUI>();
}

TournamentPasswordUI* TournamentLobbyUI::PasswordDialog() const {
    auto* c = Container();
    // Looked up by the same name that JoinNowBtn_OnClick opens, so the two must change together.
    auto* w = c ? c->Window("TournamentPasswordWindow") : nullptr;
    return w ? w->GetComponent<TournamentPasswordUI>() : nullptr;
}

void TournamentLobbyUI::OnEnable() {
    if (auto* t = emptyListTxt.get()) t->gameObject().SetActive(false);
    // The box's parent is switched, not the box itself. OnLastTournament shows the same object and
    // CloseLastTournamentView hides it, so the three have to agree.
    if (auto* l = lastTournamentListBox.get(); l && l->gameObject().transform().parent())
        l->gameObject().transform().parent()->gameObject().SetActive(false);
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoadingBar();
    if (QuorvixPrefs::AccessToken().empty()) return;
    auto* ws = QuorvixWebService::Instance();
    if (!ws) return;
    // The stored balance and name show at once; OnProfile replaces both when the reply is in.
    UpdateCreditUI();
    SetText(userNameTxt, QuorvixPrefs::Username());
    engine::Ref<TournamentLobbyUI> self(this);
    ws->ViewProfile(
        "",
        [self](const ViewProfileResponse& reply) {
            if (auto* s = self.get()) s->OnProfile(reply);
        },
        [](const std::string& error) {
            engine::Log::Warning("Lobby: the profile did not load: {}", error);
            // The profile request is silent: its bar would otherwise stay over the lobby.
            if (auto* ui = QuorvixUI::Instance()) ui->HideLoadingBar();
        });
}

void TournamentLobbyUI::OnProfile(const ViewProfileResponse& reply) {
    // A reply can arrive and still be a refusal. Then nothing is stored and none of the requests
    // below go out.
    if (!reply.IsSuccess() || !reply.data) {
        engine::Log::Warning("Lobby: the profile was refused: {}", reply.message);
        if (auto* ui = QuorvixUI::Instance()) ui->HideLoadingBar();
        return;
    }
    const ViewProfileData& d = *reply.data;
    QuorvixPrefs::SetProfilePicUrl(d.image);
    QuorvixPrefs::SetUsername(d.username);
    QuorvixPrefs::SetUserStatus(d.status.value_or(7));
    QuorvixPrefs::SetCurrentTokenBalance(d.clientBalance);
    QuorvixPrefs::SetFacebookID(d.facebookLoginId);
    // Email and phone number are replaced only by a value that is not empty, so a profile without
    // them keeps the stored ones. The other fields here are overwritten with whatever the reply
    // holds.
    if (!d.email.empty()) QuorvixPrefs::SetEmail(d.email);
    if (!d.phoneNumber.empty()) QuorvixPrefs::SetPhoneNumber(d.phoneNumber);
    QuorvixPrefs::SetIsPhoneVerified(d.isPhoneVerified);
    UpdateCreditUI();
    SetText(userNameTxt, d.username);

    auto* ws = QuorvixWebService::Instance();
    auto* facade = Quorvix::Instance();
    // The requests from here on do not wait for each other, and their replies may come in any
    // order.
    if (!ws) return;
    engine::Ref<TournamentLobbyUI> self(this);
    if (auto* img = profilePicImg.get(); img && !d.image.empty())
        ws->FetchImage(
            d.image,
            [self](std::shared_ptr<engine::render::Texture> t) {
                // A picture without width is ignored, and the present one stays.
                if (auto* s = self.get(); s && t && t->width() > 0)
                    if (auto* i = s->profilePicImg.get()) i->texture = std::move(t);
            },
            [](const std::string&) {}, true);

    // The facade's game id goes first, with the web service's own as the fallback.
    // RefreshTournaments chooses the same way, so both ask for the same game's list.
    const std::string gameUid = facade ? facade->GameUID() : ws->GameUID();
    ws->GetLevels(
        gameUid, GameType::PAYED,
        [self](const LevelsResponse& r) {
            if (auto* s = self.get()) s->OnLevels(r);
        },
        [](const std::string& error) { engine::Log::Error("Lobby: the tournament list did not load: {}", error); });

    auto& services = PlatformServices::Current();
    // The hook may be unset and is then skipped.
    if (services.registerIntercomUser)
        services.registerIntercomUser(std::to_string(QuorvixPrefs::UserId()), gameUid, services.productName);
    QuorvixNativeWrapper::ShowIntercomIfUnreadMessages();

    // The last result and the free token count are extras: if either request fails, nothing is
    // logged or shown and the lobby goes on without it.
    ws->ViewLastTournamentResult(
        "", "",
        [self](const LastTournamentResultResponse& r) {
            if (auto* s = self.get()) s->OnLastTournament(r);
        },
        [](const std::string&) {});
    ws->GetFreeTokensCount(
        [self](const GetFreeTokensCountResponse& r) {
            auto* s = self.get();
            if (!s || !r.IsSuccess() || !r.data) return;
            auto* ui = QuorvixUI::Instance();
            auto* panel = ui && ui->freeTokensUI.get() ? ui->freeTokensUI->GetComponent<FreeTokensUI>() : nullptr;
            if (panel) panel->ShowVideoReward(r.data->tokens);
        },
        [](const std::string&) {});
}

void TournamentLobbyUI::RefreshTournaments() {
    auto* ws = QuorvixWebService::Instance();
    auto* facade = Quorvix::Instance();
    // Several cards can run out at the same moment and each of them asks. The first request sets
    // the flag and the others are dropped until its reply. A hidden lobby does not ask at all.
    if (refreshing_ || !ws || !gameObject().activeInHierarchy()) return;
    refreshing_ = true;
    engine::Ref<TournamentLobbyUI> self(this);
    ws->GetLevels(
        facade ? facade->GameUID() : ws->GameUID(), GameType::PAYED,
        [self](const LevelsResponse& r) {
            if (auto* s = self.get()) {
                // Cleared before the cards are remade, so that a refresh asked for during that
                // work is not dropped.
                s->refreshing_ = false;
                s->OnLevels(r);
            }
        },
        [self](const std::string& error) {
            engine::Log::Error("Lobby: the tournament list did not load: {}", error);
            // A failed request has to free the flag too, or no later countdown could refresh the
            // list.
            if (auto* s = self.get()) s->refreshing_ = false;
        });
}

void TournamentLobbyUI::OnLevels(const LevelsResponse& reply) {
    // The first load and RefreshTournaments both end here. A refused reply leaves the present
    // cards and the stored list as they are.
    if (!reply.IsSuccess()) return;
    if (reply.data.empty()) {
        if (auto* t = emptyListTxt.get()) t->gameObject().SetActive(true);
        return;
    }
    auto* facade = Quorvix::Instance();
    // Stored before GoToPanel below, whose settling reads the list by card index. Cards and list
    // must come from the same reply in the same order, or a press would act on another tournament.
    if (facade) facade->m_AllTournaments = reply.data;
    CreateCards(reply.data);
    // Goes back to the tournament that was in focus, found by id because its place may have
    // changed: with ids 11, 12, 13 and a current id of 13 the index is 2. An id that is no longer
    // listed leaves the first card.
    int index = 0;
    if (facade && facade->CurrentTournamentId != 0)
        for (size_t i = 0; i < reply.data.size(); ++i)
            if (reply.data[i].id == facade->CurrentTournamentId) index = static_cast<int>(i);
    // Instant, so the row settles within this call, which activates the focused card's PLAY and
    // saves its id.
    if (auto* pager = m_TournamentList.get()) pager->GoToPanel(index, true);

    // Only over the lobby the player sees (not over a window opened on it, such as the store's free
    // tokens when the lobby under them loads again as the phone turns).
    auto* ui = QuorvixUI::Instance();
    // Offers registration once, from a balance of 50 up. The flag is set only when the window was
    // really opened, so a lobby covered by another window keeps the offer for a later load.
    if (QuorvixPrefs::CurrentTokenBalance() >= 50.0f && !QuorvixPrefs::HasShownSignUpWindow() &&
        !QuorvixPrefs::IsRegisteredQuorvixUser() && ui && ui->TopWindow() == &gameObject()) {
        ui->ShowRegisterNowQuorvixWindow();
        QuorvixPrefs::SetHasShownSignUpWindow(true);
    }
}

void TournamentLobbyUI::CreateCards(const std::vector<LevelsResponseData>& list) {
    auto* pager = m_TournamentList.get();
    if (!pager || !tournamentCardItemPrefab) return;
    // AddCard puts cards at the end, so the old ones have to go first.
    pager->Clear();
    for (size_t i = 0; i < list.size(); ++i) {
        auto& card = engine::Instantiate(*tournamentCardItemPrefab, nullptr);
        card.name = tournamentCardItemPrefab->root().name + std::to_string(i);
        // The card joins the row before SetValues starts its timers, because CountdownEnded looks
        // for the lobby among the card's parents.
        pager->AddCard(card);
        if (auto* item = card.GetComponent<TournamentCardItem>()) item->SetValues(list[i], true);
    }
    // Counts the cards in the row, so it has to follow the loop.
    pager->Pages();
    // The lobby's OnDisable switches the pager off; this turns it on again once there are cards.
    pager->SetEnabled(true);
}

// A prize the player won in the last finished tournament, once per tournament.
void TournamentLobbyUI::AnnouncePrize(const LeaderboardResponseData& last) {
    const auto& me = last.me;
    // Without a place there is no prize to tell of, and a tournament id of 0 could not tell one
    // tournament from another in the key below.
    if (!me || me->position <= 0 || last.tournament_id == 0) return;
    // strtof gives 0 for text that is not a number, so 0 and abc both end here while 2.5 goes on.
    // Written as !(amount > 0), the check also stops a NaN.
    const float amount = std::strtof(me->payoutAmount.c_str(), nullptr);
    if (me->payoutAmount.empty() || !(amount > 0)) return;
    // User 7 and tournament 42 give 7:42. With the user in the key, a second player on the same
    // device still gets a popup for the same tournament. One key is stored, so only the latest
    // announcement is remembered.
    const std::string key = std::to_string(QuorvixPrefs::UserId()) + ":" + std::to_string(last.tournament_id);
    if (QuorvixPrefs::AnnouncedPrize() == key) return;
    QuorvixPrefs::SetAnnouncedPrize(key);
    const std::string prize = me->isCash == 0 ? "$" + me->payoutAmount : me->payoutAmount + " tokens";
    if (auto* ui = QuorvixUI::Instance())
        ui->ShowPopup("Congratulations!", "You won " + prize + " in " + last.name + ".");
}

void TournamentLobbyUI::OnLastTournament(const LastTournamentResultResponse& reply) {
    auto* box = lastTournamentListBox.get();
    if (!reply.IsSuccess() || !reply.data || !box || !lastTournamentItemPrefab) return;
    AnnouncePrize(*reply.data);
    // The result is asked for again after each profile load, and the rows of the earlier reply
    // must not stay among the new ones.
    box->ClearList();
    if (auto* name = lastTournamentNameTxt.get())
        name->text = reply.data->name.empty() ? std::string("Your last tournament") : reply.data->name;
    // The listed players only: the table shows no row of its own for a player below them.
    FillStandings(*reply.data, *lastTournamentItemPrefab, [box](engine::GameObject& row) { box->AddItem(row); }, false);
    // OnEnable hid the table; it shows now that its rows are in.
    if (auto* parent = box->gameObject().transform().parent()) parent->gameObject().SetActive(true);
    if (auto* rows = box->GetItem()) {
        FitScoreColumn(*rows, nullptr);
        ShowOwnRow(*rows);
    }
}

void TournamentLobbyUI::OnDisable() {
    // The cards go with the window, but CurrentTournamentId stays in the facade, so the row can
    // return to the same card when the lobby opens again.
    if (auto* pager = m_TournamentList.get()) {
        pager->Clear();
        pager->SetEnabled(false);
    }
}

std::optional<LevelsResponseData> TournamentLobbyUI::FocusedTournament() const {
    auto* facade = Quorvix::Instance();
    auto* pager = m_TournamentList.get();
    // An empty row has to be ruled out by count(), because targetPanel() gives 0 for it too, and
    // the stored list is still there after OnDisable has cleared the cards.
    if (!facade || !facade->m_AllTournaments || !pager || pager->count() == 0) return std::nullopt;
    const int i = pager->targetPanel();
    // The index comes from the row and the list from the facade, so the one is checked against the
    // other before it is used.
    if (i < 0 || i >= static_cast<int>(facade->m_AllTournaments->size())) return std::nullopt;
    return (*facade->m_AllTournaments)[i];
}

void TournamentLobbyUI::JoinNowBtn_OnClick() {
    const auto t = FocusedTournament();
    // secondsLeft is the value from when the list came, not the running countdown. For a countdown
    // that ended since, the card has already hidden its PLAY button.
    if (!t || t->secondsLeft <= 0) return;
    if (t->askPassword) {
        // The dialog gets the id before it opens, because this method returns without joining.
        if (auto* dialog = PasswordDialog()) dialog->currentTournemtnID = t->id;
        if (auto* c = Container()) c->ShowOverlay("TournamentPasswordWindow");
        return;
    }
    TryToJoinTournament(t->id);
}

void TournamentLobbyUI::TryToJoinTournament(int id) {
    try {
        // A missing assistant is thrown like any other error, so that it ends in the same log line
        // and popup as a failed join.
        if (!matchAssistant.get()) throw std::runtime_error("the lobby has no join assistant");
        matchAssistant->JoinTournamentMatch(id);
    } catch (const std::exception& e) {
        ShowJoinFailure(e);
    }
}

void TournamentLobbyUI::LeaderboardBtn_OnClick() {
    auto* ui = QuorvixUI::Instance();
    // This button and the scores button open the same window for the focused tournament and differ
    // only in the ranking type. Without a focused card a press does nothing.
    if (const auto t = FocusedTournament(); ui && t)
        ui->ShowSingleTournamentRankingAndHistoryWindow(GameType::PAYED, RankingType::LEADERBOARD, *t);
}

void TournamentLobbyUI::ScoresBtn_OnClick() {
    auto* ui = QuorvixUI::Instance();
    if (const auto t = FocusedTournament(); ui && t)
        ui->ShowSingleTournamentRankingAndHistoryWindow(GameType::PAYED, RankingType::HISTORY, *t);
}

void TournamentLobbyUI::ViewTournamentRulesBtn_OnClick() {
    auto* ui = QuorvixUI::Instance();
    if (const auto t = FocusedTournament(); ui && t) ui->ShowRulesWindow(*t);
}

void TournamentLobbyUI::PracticeLeaderboardBtn_OnClick() {
    // The practice pair shows the free games' rankings, so it works without a focused tournament.
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLeaderboard(GameType::FREE, RankingType::LEADERBOARD);
}

void TournamentLobbyUI::PracticeScoresBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLeaderboard(GameType::FREE, RankingType::HISTORY);
}

void TournamentLobbyUI::MyAccountBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowMyAccountWindow();
}

void TournamentLobbyUI::ProfilePic_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowEditProfileWindow();
}

void TournamentLobbyUI::OfferWallBtn_OnClick() {
    if (auto* ads = AdsManager::Instance()) ads->ShowOfferwall();
}

void TournamentLobbyUI::StoreBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowStoreWindow();
}

void TournamentLobbyUI::CloseBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->BackToGame();
}

void TournamentLobbyUI::NextBtn_OnClick() {
    if (auto* p = m_TournamentList.get()) p->Next();
}

void TournamentLobbyUI::BackBtn_OnClick() {
    if (auto* p = m_TournamentList.get()) p->Back();
}

void TournamentLobbyUI::DetailsBtn_OnClick() {
    const auto t = FocusedTournament();
    auto* c = Container();
    if (!t || !c) return;
    auto* w = c->Window("SingleTournamentLobbyWindow");
    if (!w) return;
    // The details count on from the focused card's countdown, not from when the list came.
    auto info = *t;
    auto* pager = m_TournamentList.get();
    auto* cardObject = pager ? pager->Card(pager->targetPanel()) : nullptr;
    if (auto* card = cardObject ? cardObject->GetComponent<TournamentCardItem>() : nullptr) {
        // Gives nothing for a timer that is missing or switched off, and the list's value then
        // stays. If the list said 600 seconds and the card now stands at 540, the details start
        // from 540.
        auto remaining = [](const engine::Ref<engine::GameObject>& go) -> std::optional<int> {
            auto* timer = go.get() ? go->GetComponent<CountdownTimer>() : nullptr;
            return timer && go->activeSelf() ? std::optional<int>(timer->secondsRemaining) : std::nullopt;
        };
        // An open tournament counts to its close and a locked one to its start, matching the two
        // states TournamentCardItem::SetValues sets up.
        if (info.secondsLeft > 0) {
            if (auto left = remaining(card->countdownTimer)) info.secondsLeft = *left;
        } else if (auto toStart = remaining(card->unlockCountdownTimer)) {
            info.secondsToStart = *toStart;
        }
    }
    c->ShowWindow(w);
    if (auto* single = w->GetComponent<SingleTournamentLobbyWindow>()) single->Init(info);
}

void TournamentLobbyUI::AllTournamentsBtn_OnClick() {
    if (auto* c = Container()) c->ShowWindow("LevelSelectionWindow");
}

void TournamentLobbyUI::CloseLastTournamentView() {
    auto* box = lastTournamentListBox.get();
    if (!box) return;
    // Nothing is asked of the server here, so the table stays away until OnLastTournament fills it
    // again.
    box->ClearList();
    if (auto* parent = box->gameObject().transform().parent()) parent->gameObject().SetActive(false);
}

void TournamentLobbyUI::ScrollViewDidFinishScrollingOnIndex() {
    auto* pager = m_TournamentList.get();
    if (!pager) return;
    const int index = pager->targetPanel();
    // Goes through all the cards, so that just the focused one has a live PLAY button, whichever
    // card had it before.
    for (int i = 0; i < pager->count(); ++i)
        if (auto* card = pager->Card(i))
            if (auto* item = card->GetComponent<TournamentCardItem>()) item->ActivateButton(i == index);
    auto* facade = Quorvix::Instance();
    // Keeps the id and not the index, because OnLevels may find the tournament at another place in
    // the next list.
    if (facade && facade->m_AllTournaments && index >= 0 && index < static_cast<int>(facade->m_AllTournaments->size()))
        facade->CurrentTournamentId = (*facade->m_AllTournaments)[index].id;
}

void TournamentLobbyUI::UpdateCreditUI() {
    // Reads the stored balance, so a new one must be saved first, as OnProfile does.
    SetText(userTokensValueTxt, FormatTokens(QuorvixPrefs::CurrentTokenBalance()));
}

void TournamentLobbyUI::ShowCreditsWarning(float currentCredits) {
    // Without a container there is nowhere to show the dialog, and the warning is dropped.
    if (auto* c = Container()) c->ShowCreditsWarning(currentCredits);
}

void TournamentLobbyUI::ShowUnregisteredUserWarning() {
    if (auto* c = Container()) c->ShowUnregisteredUserWarning();
}

void TournamentLobbyUI::RemapReferences(const engine::CloneMap& map) {
    // Every Ref field of the class is listed, so that a clone uses its own labels and buttons and
    // not the source's; a new Ref field has to be added here as well.
    map.RemapAll(userTokensValueTxt, userNameTxt, emptyListTxt, profilePicImg, m_TournamentList,
                 lastTournamentListBox, lastTournamentNameTxt, matchAssistant, closeBtn, profilePicBtn,
                 storeBtn, nextBtn, backBtn, leaderboardBtn, scoresBtn, rulesBtn, practiceLeaderboardBtn,
                 practiceScoresBtn, myAccountBtn, offerWallBtn, allTournamentsBtn, closeLastTournamentBtn);
}

}  // namespace platform
