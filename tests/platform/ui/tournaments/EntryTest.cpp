// Entering a tournament: from the lobby (the fee charged on the server), the two short-balance
// dialogs, the password dialog, the single-tournament window and the level list.
#include "tests/platform/ui/tournaments/LobbyFixture.h"

#include "platform/core/QuorvixConstants.h"
#include "platform/core/QuorvixPrefs.h"

namespace platformtest {
namespace {

using namespace platform;

// Takes a player into a tournament by each route the lobby offers, with real taps, and checks
// every outcome by the open windows, the dialogs and the balance the server holds. TapPlay brings
// a card into focus and presses its join button; after that a test waits either for the platform
// UI to switch off, which means joined, or for the alert, which means refused. The case tables run
// on one lobby session, so each refused case must find its way back to the lobby for the next one.
// Where a table has a joining case it stands last, because a join takes the UI away and ends the
// loop.
class EntryTest : public LobbyFixture {
  protected:
    void TapPlay(std::string_view tournament) {
        content::flows::FocusCard(flow(), tournament);
        Tap(Card(tournament).joinTournamentButton);
    }
    void WaitUntilJoined() {
        flow().WaitUntil("join", [&] { return !UI().isUIenabled(); });
    }
    // The two extra frames let the dialog settle before its texts are read or its buttons tapped.
    void WaitForAlert() {
        flow().WaitUntil("alert", [&] { return AlertShown(); });
        flow().Frames(2);
    }
};

TEST_F(EntryTest, JoiningFromTheLobbyChargesTheFeeOnTheServer) {
    OpenLobby();
    content::flows::JoinFromLobby(flow(), "Daily Chase");
    EXPECT_FALSE(UI().isUIenabled());
    EXPECT_FALSE(Facade().currentTournamentToken.empty());
    EXPECT_EQ(Facade().CurrentTournamentId, IdOf("Daily Chase"));
    // The guest starts with 20 tokens and the fee is 10, so 10 are left.
    EXPECT_FLOAT_EQ(ServerBalance(), 10);
}

struct ShortBalanceCase {
    bool registered;
    const char* heading;
    const char* message;
    const char* positive;
    const char* negative;
    const char* opensOnPositive;
};

// Each case is refused twice: the first dialog is closed, the second is answered with its positive
// button. Both rounds need the balance untouched at 20, otherwise the later refusals would no
// longer prove the same thing.
TEST_F(EntryTest, AShortBalanceOpensTheDialogOfThePlayersKind) {
    const ShortBalanceCase cases[] = {
        {false, "Complete Registration",
         "Please complete your account in order to purchase Quorvix tokens and compete in tournaments.\n\n"
         "Complete registration now?",
         "Register Now", "Later", "LandingWindow"},
        {true, "Alert", "You don't have enough tokens to enter this tournament.\n\nPurchase more tokens now?",
         "Buy Now", "Get <color=yellow>Free</color> Tokens", "StoreWindow"},
    };
    OpenLobby();
    auto& alert = *UI().alertDialogHandler;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        // Status 1 is the registered player and 7 the guest. Only the stored status changes: the
        // server still sees the same account with 20 tokens, so the refusal is the same and just
        // the dialog differs. It has to be set before the tap that brings the dialog up.
        QuorvixPrefs::SetUserStatus(c.registered ? 1 : 7);
        TapPlay("Cash Cup");  // 25 tokens, the guest has 20: the server refuses
        WaitForAlert();
        // A refused entry must leave the UI on, the opposite of what WaitUntilJoined looks for.
        EXPECT_TRUE(UI().isUIenabled());
        EXPECT_EQ(alert.headingTxt->text, c.heading);
        EXPECT_EQ(alert.messageTxt->text, c.message);
        EXPECT_EQ(alert.positiveBtnTxt->text, c.positive);
        EXPECT_EQ(alert.negativeBtnTxt->text, c.negative);
        EXPECT_EQ(alert.icon->texture, Lobby().coinsWarningIcon);
        // Closing only hides it.
        Tap(alert.closeBtn);
        EXPECT_FALSE(AlertShown());
        // The lobby alone is open, so closing the dialog led nowhere else.
        EXPECT_EQ(content::flows::Flow::OpenWindows(), std::vector<std::string>{"TournamentLobbyWindow"});

        // The closed dialog has used up the first refusal, so a second one is needed to try the
        // positive button.
        TapPlay("Cash Cup");
        WaitForAlert();
        Tap(alert.positiveBtn);
        EXPECT_FALSE(AlertShown());
        flow().AtWindow(c.opensOnPositive);
        EXPECT_FLOAT_EQ(ServerBalance(), 20) << "nothing charged";
        // The positive button has left the lobby; the next case needs its cards back before
        // TapPlay can focus one.
        UI().ShowTournamentLobby();
        content::flows::WaitForLobbyCards(flow());
    }
}

struct PasswordCase {
    const char* password;
    bool joins;
};

// The three wrong passwords come first and the right one last, all through the same dialog object.
// "CHASE" against "chase" shows that case matters, and the empty text is refused like any other
// wrong one.
TEST_F(EntryTest, ThePasswordIsCheckedByTheServerBeforeTheJoin) {
    const PasswordCase cases[] = {{"", false}, {"nope", false}, {"CHASE", false}, {"chase", true}};
    OpenLobby();
    auto* dialog = Lobby().PasswordDialog();
    ASSERT_NE(dialog, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("password \"") + c.password + "\"");
        TapPlay("Friends League");
        flow().AtWindow("TournamentPasswordWindow");
        EXPECT_EQ(dialog->currentTournemtnID, IdOf("Friends League"));
        // From the second case on, this also proves that the previous wrong password was not kept
        // in the field.
        EXPECT_EQ(dialog->passwordInput->text(), "") << "opens empty";
        flow().Type("Panel/Body/PasswordInput/Field", c.password);
        // Recording starts before the button is pressed, so an entry request sent by that press
        // would be counted.
        RecordExchanges();
        flow().Tap("Panel/Body/Buttons/JoinButton");
        if (c.joins) {
            WaitUntilJoined();
            EXPECT_FALSE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentPasswordWindow"));
            // The fee here is 2: 20 - 2 = 18, and the three wrong attempts before it cost nothing.
            EXPECT_FLOAT_EQ(ServerBalance(), 18);
            break;
        }
        flow().WaitUntil("the notice", [&] { return dialog->wrongPassword->activeInHierarchy(); }, 10);
        EXPECT_FALSE(UI().popupHandler->IsShown()) << "no popup for a wrong password";
        // A wrong password stops the attempt before any entry request goes out, so no fee can be
        // taken for it.
        EXPECT_EQ(CountExchanges("/enter_tournament"), 0);
        // The two waits bracket the moment the notice goes: still up after 0.9 s, gone after 0.9 +
        // 0.3 = 1.2 s.
        flow().Seconds(0.9f);
        EXPECT_TRUE(dialog->wrongPassword->activeInHierarchy());
        flow().Seconds(0.3f);
        EXPECT_FALSE(dialog->wrongPassword->activeInHierarchy()) << "gone 1.1 s later";
        EXPECT_TRUE(flow().Visible("Panel/Body/Buttons/JoinButton")) << "the dialog stays for another try";
        flow().Tap("Panel/Body/Buttons/BackButton");
        EXPECT_FALSE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentPasswordWindow"));
        // Emptied so that the next attempt's count starts from zero.
        exchanges_.clear();
    }
}

struct LocalBalanceCase {
    float balance;
    bool joins;
};

// This window decides by the balance stored on the client, not by the server's. With 9.5 stored
// the entry is refused although the server holds 20, and exactly 10 is enough for the fee of 10.
TEST_F(EntryTest, TheSingleTournamentWindowChecksTheBalanceItShows) {
    const LocalBalanceCase cases[] = {{9.5f, false}, {10, true}};
    OpenLobby();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.balance);
        content::flows::FocusCard(flow(), "Daily Chase");
        // Written before the details open, because the window shows this value and compares the
        // fee with it.
        QuorvixPrefs::SetCurrentTokenBalance(c.balance);
        Tap(Card("Daily Chase").detailsButton);
        flow().AtWindow("SingleTournamentLobbyWindow");
        auto* w = engine::FindObjectOfType<SingleTournamentLobbyWindow>();
        ASSERT_NE(w, nullptr);
        flow().Frames(2);
        EXPECT_EQ(w->youCouldWinValueTxt->text, "Daily Chase");
        EXPECT_EQ(w->entryFeeValueTxt->text, "10");
        EXPECT_EQ(w->userTokensValueTxt->text, c.balance == 10 ? "10" : "9.5");
        EXPECT_EQ(w->tournamentCard->titleTxt->text, "Daily Chase");
        // An assertion that stops the test, since the first and third children are read right
        // below.
        ASSERT_EQ(w->payoutList->transform().childCount(), 3);
        const auto* first = w->payoutList->transform().GetChild(0).gameObject().GetComponent<PayoutItem>();
        const auto* third = w->payoutList->transform().GetChild(2).gameObject().GetComponent<PayoutItem>();
        EXPECT_EQ(first->placeTxt->text + " " + first->valueTxt->text, "1st 250 tokens");
        EXPECT_EQ(third->placeTxt->text + " " + third->valueTxt->text, "3rd 100 tokens");
        flow().Tap("Body/Viewport/Content/PlayButton");
        // Checked in the refused case too: PLAY makes the tournament current before the balance
        // lets the player in or not.
        EXPECT_EQ(Facade().CurrentTournamentId, IdOf("Daily Chase"));
        if (c.joins) {
            WaitUntilJoined();
            // The server charges its own 20 tokens down to 10; the 10 stored on the client does
            // not enter into it.
            EXPECT_FLOAT_EQ(ServerBalance(), 10);
            break;
        }
        WaitForAlert();
        EXPECT_EQ(AlertHeading(), "Complete Registration") << "a guest is asked to register";
        Tap(UI().alertDialogHandler->closeBtn);
        flow().Tap("TitleBar/Back");
        content::flows::WaitForLobbyCards(flow());
    }
}

struct LevelCase {
    const char* tournament;
    bool registered;
    const char* heading;  // nullptr: joins
    const char* negative;
};

// The server's 20 tokens do not cover the 25 of "Cash Cup" but do cover the 10 of "Daily Chase".
// For a registered player the negative button reads "Dismiss" here, where the lobby's dialog
// offers free tokens instead.
TEST_F(EntryTest, TheLevelListJoinsWhatTheServerBalanceCovers) {
    const LevelCase cases[] = {
        {"Cash Cup", false, "Complete Registration", "Later"},
        {"Cash Cup", true, "Alert", "Dismiss"},
        {"Daily Chase", false, nullptr, nullptr},
    };
    OpenLobby();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tournament) + (c.registered ? " registered" : " guest"));
        QuorvixPrefs::SetUserStatus(c.registered ? 1 : 7);
        Tap(Lobby().allTournamentsBtn);
        flow().AtWindow("LevelSelectionWindow");
        auto* w = engine::FindObjectOfType<LevelSelectionWindowUI>();
        ASSERT_NE(w, nullptr);
        // Item 5 being there is the sign that the rows have arrived; reading a row earlier could
        // meet a null item.
        flow().WaitUntil("rows", [&] { return w->listBox->GetItem(5) != nullptr; });
        flow().Frames(2);
        EXPECT_EQ(w->userTokensTxt->text, "20");
        const int row = IndexOf(c.tournament);
        auto* item = w->listBox->GetItem(row)->GetComponent<LevelItem>();
        // The row was found by its index alone, so the title confirms it is the right tournament
        // before its button is tapped.
        EXPECT_EQ(item->titleTxt->text, c.tournament);
        Tap(item->selectBtn);
        if (!c.heading) {
            WaitUntilJoined();
            EXPECT_FLOAT_EQ(ServerBalance(), 10);
            break;
        }
        WaitForAlert();
        EXPECT_EQ(AlertHeading(), c.heading);
        EXPECT_EQ(UI().alertDialogHandler->negativeBtnTxt->text, c.negative);
        Tap(UI().alertDialogHandler->closeBtn);
        EXPECT_FALSE(AlertShown());
        // The list is opened from the lobby in every case, so the next one has to start there.
        flow().Tap("TitleBar/Back");
        content::flows::WaitForLobbyCards(flow());
    }
}

// The level list's PLAY: a password tournament asks for its password, a refused entry says why
// (both used to fail without a word).
TEST_F(EntryTest, TheLevelListAsksForThePasswordAndSaysWhyAnEntryIsRefused) {
    // The jump is 14 h 49 min, which takes a clock at 12:10 to 02:59 the next day. It comes before
    // the lobby opens, so everything loaded after it sees the later time.
    AdvanceServerClock(14 * 3600 + 49 * 60);  // 02:59: "Night Owl Cup" opens in a minute
    OpenLobby();
    auto openList = [&] {
        Tap(Lobby().allTournamentsBtn);
        flow().AtWindow("LevelSelectionWindow");
        auto* w = engine::FindObjectOfType<LevelSelectionWindowUI>();
        flow().WaitUntil("rows", [&] { return w->listBox->GetItem(5) != nullptr; });
        flow().Frames(2);
        return w;
    };
    QuorvixPrefs::SetUserStatus(1);
    auto* w = openList();
    Tap(w->listBox->GetItem(IndexOf("Night Owl Cup"))->GetComponent<LevelItem>()->selectBtn);
    // Dismissing returns the popup's text and also clears the way to the list, which stays open
    // for the next tap.
    EXPECT_EQ(flow().DismissPopup(), "This tournament is not open.");

    Tap(w->listBox->GetItem(IndexOf("Friends League"))->GetComponent<LevelItem>()->selectBtn);
    flow().AtWindow("TournamentPasswordWindow");
    flow().Type("Panel/Body/PasswordInput/Field", "chase");
    flow().Tap("Panel/Body/Buttons/JoinButton");
    WaitUntilJoined();
    EXPECT_EQ(Facade().CurrentTournamentId, IdOf("Friends League"));
    // Only the 2 tokens of "Friends League" are gone: the refused "Night Owl Cup" was not charged.
    EXPECT_FLOAT_EQ(ServerBalance(), 18);
}

}  // namespace
}  // namespace platformtest
