// The lobby: its loading sequence, the cards in each state, the paged row's focus and the
// current tournament, the sign-up prompt.
#include "tests/platform/ui/tournaments/LobbyFixture.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/tournaments/LeaderboardScreens.h"
#include "content/flows/TournamentSteps.h"

#include "engine/core/Screen.h"
#include "engine/ui/LayoutCheck.h"
#include "engine/ui/UiTestDriver.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/ui/store/FreeTokensUI.h"

#include <chrono>

namespace platformtest {
namespace {

using namespace platform;

class LobbyTest : public LobbyFixture {};

TEST_F(LobbyTest, WithoutASessionOnlyTheLoadingBarShowsAndNothingIsSent) {
    Open();
    flow().AtWindow("StartWindow");
    // The tutorial makes a guest at once; the session is then lost.
    flow().WaitUntil("the guest", [] { return !QuorvixPrefs::AccessToken().empty(); });
    flow().WaitIdle();
    QuorvixPrefs::SetAccessToken("");
    UI().onboardingTutorialUI->HideAllWindows();
    RecordExchanges();
    UI().ShowTournamentLobby();
    flow().AtWindow("TournamentLobbyWindow");
    flow().Seconds(2);
    EXPECT_TRUE(UI().loadingBar->IsShown());
    EXPECT_TRUE(exchanges_.empty());
    EXPECT_EQ(Pager().count(), 0);
}

TEST_F(LobbyTest, LoadingStoresTheProfileAndMakesOneCardPerTournament) {
    content::flows::OpenLobbyAsNewGuest(flow());
    content::flows::WaitForLobbyCards(flow());
    // Every reply of the first load is in: the free-token count (asked last) has arrived, and a
    // moment of real time more for the others.
    auto* freeTokens = UI().freeTokensUI->GetComponent<FreeTokensUI>();
    flow().WaitUntil("the first load", [&] { return freeTokens->m_TokensCountToAdd->text == "X 5"; });
    const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    flow().WaitUntil("the first load's replies", [&] { return std::chrono::steady_clock::now() > settled; });
    freeTokens->m_TokensCountToAdd->text.clear();
    // The lobby reads the profile each time it opens.
    QuorvixPrefs::SetCurrentTokenBalance(0);
    QuorvixPrefs::SetUserStatus(1);
    RecordExchanges();
    // Away to a window that reads nothing itself (My Account reads the profile too), and back.
    UI().tournamentLobbyScreenUI->ShowUpdatePasswordWindow();
    UI().ShowTournamentLobby();
    content::flows::WaitForLobbyCards(flow());
    const char* const requests[] = {"/view_profile", "/view_all_tournaments", "/last_leaderboard", "/ad_tokens"};
    flow().WaitUntil("the replies", [&] {
        for (const char* path : requests)
            if (CountExchanges(path) == 0) return false;
        return true;
    });
    flow().Frames(2);
    EXPECT_FALSE(UI().loadingBar->IsShown());
    EXPECT_FLOAT_EQ(QuorvixPrefs::CurrentTokenBalance(), 20);
    EXPECT_EQ(QuorvixPrefs::UserStatus(), 7) << "a guest's profile carries no status";
    EXPECT_EQ(content::flows::LobbyBalance(flow()), "20");
    EXPECT_EQ(Lobby().userNameTxt->text, QuorvixPrefs::Username());
    // A balance changed elsewhere (a purchase) is redrawn on request.
    QuorvixPrefs::SetCurrentTokenBalance(42.5f);
    UI().UpdateAllTokenTexts();
    flow().Frames(2);
    EXPECT_EQ(content::flows::LobbyBalance(flow()), "42.5");
    for (const char* path : requests) EXPECT_EQ(CountExchanges(path), 1) << path;
    // The free-token count goes to the free-tokens panel.
    EXPECT_EQ(freeTokens->m_TokensCountToAdd->text, "X 5");

    ASSERT_EQ(Pager().count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Pager().Card(i)->name, "TournamentCardItem" + std::to_string(i));
        EXPECT_EQ(Pager().Card(i)->transform().parent(), &Pager().list->GetItem()->transform());
    }
    EXPECT_EQ((*Facade().m_AllTournaments)[3].name, "Cash Cup");
    // No finished tournament yet: the last tournament's table stays closed.
    EXPECT_FALSE(Lobby().lastTournamentListBox->gameObject().transform().parent()->gameObject().activeSelf());

    // Leaving the lobby empties the row; coming back builds it anew from a fresh reply.
    auto& pager = Pager();
    UI().ShowMyAccountWindow();
    flow().Frames(2);
    EXPECT_EQ(pager.count(), 0);
    UI().ShowTournamentLobby();
    content::flows::WaitForLobbyCards(flow());
    EXPECT_EQ(Pager().count(), 6);
    EXPECT_EQ(CountExchanges("/view_all_tournaments"), 2);
}

struct CardCase {
    const char* tournament;
    const char* title;
    const char* prize;
    bool prizeIcon;
    const char* entry;
    bool entryIcon;
    const char* winners;
    bool padlock;
    const char* play;  // PLAY shows the fee it takes
};

TEST_F(LobbyTest, CardsShowPrizeEntryWinnersAndPadlockOfTheirTournament) {
    OpenLobby();
    const CardCase cases[] = {
        {"Hourly Free Run", "Hourly Free Run", "60", true, "Free", false, "Top 3", false, "PLAY"},
        {"Practice Chase", "Practice Chase", "10", true, "Free", false, "Top 1", false, "PLAY"},
        {"Daily Chase", "Daily Chase", "500", true, "10", true, "Top 3", false, "PLAY (10 TOKENS)"},
        {"Cash Cup", "Cash Cup", "$100", false, "25", true, "Top 2", false, "PLAY (25 TOKENS)"},
        {"Friends League", "Friends League", "40", true, "2", true, "Top 3", true, "PLAY (2 TOKENS)"},
    };
    auto iconShown = [](const engine::Ref<ShellText>& t) {
        return t->transform().GetChild(0).gameObject().activeSelf();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tournament);
        auto& card = Card(c.tournament);
        EXPECT_EQ(card.titleTxt->text, c.title);
        EXPECT_EQ(card.prizeValueTxt->text, c.prize);
        EXPECT_EQ(iconShown(card.prizeValueTxt), c.prizeIcon);
        EXPECT_EQ(card.entryFeeValueTxt->text, c.entry);
        EXPECT_EQ(iconShown(card.entryFeeValueTxt), c.entryIcon);
        EXPECT_EQ(card.winnersFeeValueTxt->text, c.winners);
        EXPECT_EQ(card.passwordLock->activeSelf(), c.padlock);
        EXPECT_EQ(platform::kit::Caption(*card.joinTournamentButton)->text, c.play);
        EXPECT_FALSE(card.lockPanel->activeSelf());
        ASSERT_TRUE(card.tournamentInfo);
        EXPECT_EQ(card.tournamentInfo->name, c.tournament);
        EXPECT_GT(card.countdownTimer->GetComponent<CountdownTimer>()->secondsRemaining, 0);
        EXPECT_EQ(card.tournamentPicImg->texture, UI().GameTexture()) << "the game's picture stands in";
    }

    // Locked until 03:00: N/A everywhere, the lock with the time until it opens, no PLAY.
    ASSERT_NE(UI().GameTexture(), nullptr);
    auto& locked = Card("Night Owl Cup");
    for (auto* t : {&locked.titleTxt, &locked.prizeValueTxt, &locked.entryFeeValueTxt, &locked.winnersFeeValueTxt})
        EXPECT_EQ((*t)->text, "N/A");
    EXPECT_FALSE(iconShown(locked.prizeValueTxt));
    EXPECT_FALSE(iconShown(locked.entryFeeValueTxt));
    EXPECT_TRUE(locked.lockPanel->activeSelf());
    EXPECT_FALSE(locked.joinTournamentButton->gameObject().activeSelf());
    EXPECT_FALSE(locked.tournamentInfo) << "a locked card keeps no tournament";
    auto* unlock = locked.unlockCountdownTimer->GetComponent<CountdownTimer>();
    EXPECT_EQ(unlock->secondsRemaining, 14 * 3600 + 50 * 60);
    content::flows::FocusCard(flow(), "Night Owl Cup");
    const int shown = unlock->secondsRemaining;
    flow().Seconds(2.05f);
    EXPECT_EQ(unlock->secondsRemaining, shown - 2) << "counts down once a second";
    EXPECT_EQ(unlock->hoursTextLabel->text, "14");
    EXPECT_EQ(unlock->secondsTextLabel->text, std::to_string((shown - 2) % 60));

    // A join on it does nothing.
    RecordExchanges();
    Lobby().JoinNowBtn_OnClick();
    flow().Seconds(1);
    EXPECT_EQ(CountExchanges("/enter_tournament"), 0);
    EXPECT_TRUE(UI().isUIenabled());
}

TEST_F(LobbyTest, TheFocusedCardIsTheCurrentTournamentAndAloneCanBeJoined) {
    OpenLobby();
    auto joinable = [&](int i) {
        return Pager().Card(i)->GetComponent<TournamentCardItem>()->joinTournamentButton->interactable;
    };
    EXPECT_EQ(Pager().targetPanel(), 0);
    EXPECT_EQ(Facade().CurrentTournamentId, IdOf("Hourly Free Run"));
    EXPECT_TRUE(joinable(0));
    EXPECT_FALSE(joinable(1));

    content::flows::FocusCard(flow(), "Daily Chase");
    EXPECT_EQ(Facade().CurrentTournamentId, IdOf("Daily Chase"));
    EXPECT_FALSE(joinable(0));
    EXPECT_TRUE(joinable(IndexOf("Daily Chase")));
    EXPECT_EQ(Lobby().FocusedTournament()->name, "Daily Chase");

    // A drag of most of a card's width snaps to the next card; a short one back to where it was.
    const int before = Pager().targetPanel();
    engine::ui::UiTestDriver driver;
    const std::string card = PathOf(*Pager().Card(before)).substr(1);  // the driver's paths have no '/'

    engine::Vector2 centre;
    ASSERT_TRUE(driver.ScreenCenter(card, centre));
    ASSERT_TRUE(driver.Drag(card, {-centre.x * 1.3f, 0}, 12));
    flow().WaitUntil("snap", [&] { return !Pager().list->LerpH && Pager().targetPanel() == before + 1; }, 5);
    flow().Frames(2);
    EXPECT_EQ(Facade().CurrentTournamentId, (*Facade().m_AllTournaments)[before + 1].id);
    ASSERT_TRUE(driver.Drag(PathOf(*Pager().Card(before + 1)).substr(1), {centre.x * 0.2f, 0}, 6));
    flow().Seconds(2);
    EXPECT_EQ(Pager().targetPanel(), before + 1);

    // Back in the lobby later, the row opens on the current tournament.
    content::flows::FocusCard(flow(), "Friends League");
    UI().ShowMyAccountWindow();
    flow().Frames(2);
    UI().ShowTournamentLobby();
    content::flows::WaitForLobbyCards(flow());
    EXPECT_EQ(Pager().targetPanel(), IndexOf("Friends League"));
    EXPECT_EQ(Facade().CurrentTournamentId, IdOf("Friends League"));
}

// A card follows its countdown. 12:49:55: the hourly run has 5 s left. An entry the server
// refuses (closed there already) says why; when the countdown ends the list is asked again and
// the card shows the next run, locked (it kept an animated PLAY that did nothing).
TEST_F(LobbyTest, AnEndingCardClosesAndARefusedEntrySaysWhy) {
    AdvanceServerClock(39 * 60 + 55);
    OpenLobby();
    content::flows::FocusCard(flow(), "Hourly Free Run");
    RecordExchanges();
    AdvanceServerClock(10);
    Tap(Card("Hourly Free Run").joinTournamentButton);
    EXPECT_EQ(flow().DismissPopup(), "This tournament is not open.");
    EXPECT_TRUE(UI().isUIenabled());
    flow().Seconds(6);
    flow().WaitUntil("the list asked again", [&] { return CountExchanges("/view_all_tournaments") >= 1; });
    content::flows::WaitForLobbyCards(flow());
    auto& card = Card("Hourly Free Run");
    EXPECT_TRUE(card.lockPanel->activeInHierarchy());
    EXPECT_FALSE(card.joinTournamentButton->gameObject().activeInHierarchy());
}

// The details count down from where the card is now, not from when the list arrived (they ran
// as far behind as the lobby had been open).
TEST_F(LobbyTest, DetailsCountDownWithTheCard) {
    OpenLobby();
    flow().Seconds(40);
    auto& card = Card("Hourly Free Run");
    const int left = card.countdownTimer->GetComponent<CountdownTimer>()->secondsRemaining;
    Tap(card.detailsButton);
    flow().AtWindow("SingleTournamentLobbyWindow");
    auto* single = engine::FindObjectOfType<SingleTournamentLobbyWindow>();
    ASSERT_TRUE(single && single->tournamentCard.get());
    const int shown = single->tournamentCard->countdownTimer->GetComponent<CountdownTimer>()->secondsRemaining;
    EXPECT_LE(std::abs(shown - left), 1) << shown << " vs " << left;
}

// 02:59:55: "Night Owl Cup" opens in 5 s; when its countdown ends the card opens.
TEST_F(LobbyTest, AnOpeningCardOpensWhenItsCountdownEnds) {
    AdvanceServerClock(14 * 3600 + 49 * 60 + 55);
    OpenLobby();
    ASSERT_TRUE(Card("Night Owl Cup").lockPanel->activeInHierarchy());
    AdvanceServerClock(6);
    flow().Seconds(6);
    flow().WaitUntil("the card opens", [&] {
        auto* go = Pager().count() > 0 ? Card("Night Owl Cup").lockPanel.get() : nullptr;
        return go && !go->activeInHierarchy();
    });
    content::flows::WaitForLobbyCards(flow());
    content::flows::FocusCard(flow(), "Night Owl Cup");
    EXPECT_TRUE(Card("Night Owl Cup").joinTournamentButton->interactable);
}

// The register-now prompt of a guest with at least 50 tokens, once per installation.
struct PromptCase {
    const char* balance;
    bool prompted;
};

class SignUpPromptTest : public LobbyFixture, public ::testing::WithParamInterface<PromptCase> {
  protected:
    SignUpPromptTest() {
        serverOptions_.configJson =
            ConfigWith(R"("guestStartingBalance": 20)", std::string(R"("guestStartingBalance": )") + GetParam().balance);
    }
};

TEST_P(SignUpPromptTest, ShowsOnceForAGuestWithFiftyTokens) {
    OpenLobby();
    auto* onboarding = UI().onboardingTutorialUI.get();
    EXPECT_EQ(onboarding->IsWindowActive("RegisterNowQuorvixWindow"), GetParam().prompted);
    EXPECT_EQ(QuorvixPrefs::HasShownSignUpWindow(), GetParam().prompted);
    onboarding->HideAllWindows();
    UI().ShowMyAccountWindow();
    UI().ShowTournamentLobby();
    content::flows::WaitForLobbyCards(flow());
    EXPECT_FALSE(onboarding->IsWindowActive("RegisterNowQuorvixWindow")) << "never a second time";
}

INSTANTIATE_TEST_SUITE_P(Balances, SignUpPromptTest,
                         ::testing::Values(PromptCase{"50", true}, PromptCase{"49.9", false},
                                           PromptCase{"80", true}));

class EmptyListTest : public LobbyFixture {
  protected:
    EmptyListTest() {
        serverOptions_.configJson = R"({"games": ["vanto"], "guestStartingBalance": 60, "tournaments": []})";
    }
};

TEST_F(EmptyListTest, LeavesTheRowEmptyAndPromptsNobody) {
    content::flows::OpenLobbyAsNewGuest(flow());
    flow().WaitIdle();
    // The list's reply may still be on its way once the loading bar has gone.
    flow().WaitNetworkIdle();
    flow().Seconds(1);
    EXPECT_EQ(Pager().count(), 0);
    EXPECT_TRUE(flow().Visible(PathOf(Lobby().emptyListTxt->gameObject())));
    EXPECT_FALSE(UI().onboardingTutorialUI->IsWindowActive("RegisterNowQuorvixWindow"));
    EXPECT_FALSE(QuorvixPrefs::HasShownSignUpWindow());

    // The level list says so too.
    TapObject(Lobby().allTournamentsBtn->gameObject());
    flow().AtWindow("LevelSelectionWindow");
    flow().WaitIdle();
    flow().WaitUntil("the notice", [&] {
        return flow().Visible("Body/Viewport/Content/Message") &&
               flow().Text("Body/Viewport/Content/Message") == "No tournaments running right now";
    });
}

}  // namespace
}  // namespace platformtest

namespace platformtest {
namespace {

using namespace platform;

class LastTournamentTest : public LobbyFixture {
  protected:
    // Joins the free hourly run from the lobby and saves a score for it.
    void PlayHourly(int score) {
        content::flows::JoinFromLobby(flow(), "Hourly Free Run");
        bool saved = false;
        QuorvixWebService::Instance()->SaveScore(
            Facade().currentTournamentToken, static_cast<float>(score),
            [&](const SaveScoreResponse& r) { saved = r.IsSuccess(); }, [](const std::string&) {});
        flow().WaitUntil("save", [&] { return saved; });
    }
    // A second guest account for this device, the session switched to it.
    void RegisterAnotherGuest() {
        bool done = false;
        QuorvixWebService::Instance()->RegisterNewUser(
            [&](const RegisterFirstTimeResponse& r) {
                done = true;
                ASSERT_TRUE(r.IsSuccess() && r.data);
                QuorvixPrefs::SetAccessToken(r.data->token);
                QuorvixPrefs::SetRefreshToken(r.data->refresh);
                QuorvixPrefs::SetUserId(r.data->userId);
                QuorvixPrefs::SetUsername(r.data->username);
            },
            [&](const std::string&) { done = true; });
        flow().WaitUntil("register", [&] { return done; });
    }
    void BackToLobby() {
        UI().EnableUI(true);
        UI().ShowTournamentLobby();
    }
};

TEST_F(LastTournamentTest, ShowsTheFinishedTournamentWithThePlayersOwnRowMarked) {
    OpenLobby();
    PlayHourly(500);
    // A second guest on the same device plays better.
    BackToLobby();
    flow().AtWindow("TournamentLobbyWindow");
    flow().WaitIdle();
    RegisterAnotherGuest();
    UI().ShowMyAccountWindow();
    UI().ShowTournamentLobby();
    content::flows::WaitForLobbyCards(flow());
    EXPECT_FALSE(Lobby().lastTournamentListBox->gameObject().transform().parent()->gameObject().activeSelf());
    PlayHourly(1234);

    // 12:55: the 12:00 run ended at 12:50 and is settled (the sessions are still valid).
    AdvanceServerClock(45 * 60);
    BackToLobby();
    flow().AtWindow("TournamentLobbyWindow");
    auto& box = *Lobby().lastTournamentListBox;
    auto& view = box.gameObject().transform().parent()->gameObject();
    // Settling the run and reading it back is the slowest exchange here: a longer allowance.
    flow().WaitUntil("the last tournament", [&] { return view.activeInHierarchy(); }, 120);
    flow().Frames(2);
    // The table is headed by the tournament's name and its rows are standings rows: the same
    // cells, the prize in the standings' format with its mark, the avatar's letter until a picture
    // comes, the player's own row marked.
    auto* heading = view.transform().Find("Panel/Heading");
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->gameObject().GetComponent<ShellText>()->text, "Hourly Free Run");
    const auto rows = content::flows::StandingsRows(*box.GetItem());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "1 | " + QuorvixPrefs::Username() + " (you) | 1234 | 30");
    EXPECT_EQ(rows[1].rfind("2 | Guest", 0), 0u) << rows[1];
    EXPECT_EQ(rows[1].find("(you)"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find(" | 500 | "), std::string::npos) << rows[1];
    auto* first = box.GetItem(0)->GetComponent<platform::LeaderboardItem>();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->own);
    EXPECT_TRUE(first->tokenIcon->activeSelf());
    EXPECT_EQ(first->avatarInitialTxt->text, "G");
    for (auto [w, h] : {std::pair{540, 960}, std::pair{412, 915}, std::pair{1080, 2400}}) {
        engine::ui::LayoutCheckOptions o;
        o.width = w, o.height = h;
        std::vector<engine::ui::LayoutFault> inTable;
        for (const auto& f : engine::ui::CheckLayout(o))
            if (f.path.find("LastTournamentView") != std::string::npos) inTable.push_back(f);
        EXPECT_TRUE(inTable.empty()) << w << "x" << h << ":\n" << engine::ui::Describe(inTable);
    }
    // The prize is announced, naming the tournament and the amount.
    EXPECT_EQ(flow().DismissPopup("Congratulations!"), "You won 30 tokens in Hourly Free Run.");
    // The balance beside it includes the prize (the profile used to be read before the list
    // request settled the run: 20 beside a table saying 30).
    flow().WaitNetworkIdle();
    EXPECT_FLOAT_EQ(ServerBalance(), 50);
    EXPECT_EQ(content::flows::LobbyBalance(flow()), "50");
    // 50 tokens: the guest is asked once to register, over the lobby.
    flow().AtWindow("RegisterNowQuorvixWindow");
    flow().Tap("TitleBar/Close");
    flow().AtWindow("TournamentLobbyWindow");

    // Closing empties the table and hides it; the cards are there beneath.
    Tap(Lobby().closeLastTournamentBtn);
    EXPECT_FALSE(view.activeSelf());
    EXPECT_EQ(box.GetItem()->transform().childCount(), 0);
    content::flows::WaitForLobbyCards(flow());
    EXPECT_GT(Pager().count(), 0);

    // Once: back in the lobby, the table may show again but the prize is not announced again.
    UI().ShowMyAccountWindow();
    UI().ShowTournamentLobby();
    content::flows::WaitForLobbyCards(flow());
    flow().WaitNetworkIdle();
    flow().Frames(5);
    EXPECT_FALSE(flow().PopupShown());
}

}  // namespace
}  // namespace platformtest

namespace platformtest {
namespace {

// The phone turned while a tournament's details are open: the other template's window shows the
// same tournament, its name, prize, countdown, fee and payouts, and its PLAY enters it.
TEST_F(LobbyTest, DetailsKeepTheirTournamentWhenThePhoneTurns) {
    OpenLobby();
    Tap(Card("Hourly Free Run").detailsButton);
    flow().AtWindow("SingleTournamentLobbyWindow");
    for (auto [w, h] : {std::pair{960, 540}, std::pair{412, 915}}) {
        SCOPED_TRACE(w);
        engine::Screen::Set(w, h);
        flow().Frames(2);
        flow().AtWindow("SingleTournamentLobbyWindow", 2);
        auto* single = engine::FindObjectOfType<SingleTournamentLobbyWindow>();
        ASSERT_TRUE(single && single->tournamentCard.get());
        const TournamentCardItem& card = *single->tournamentCard;
        EXPECT_EQ(card.titleTxt->text, "Hourly Free Run");
        EXPECT_NE(card.prizeValueTxt->text, "");
        EXPECT_GT(card.countdownTimer->GetComponent<CountdownTimer>()->secondsRemaining, 0);
        EXPECT_NE(single->entryFeeValueTxt->text, "");
        EXPECT_GT(single->payoutList->transform().childCount(), 0);
    }
    engine::Screen::Set(540, 960);
}

}  // namespace
}  // namespace platformtest
