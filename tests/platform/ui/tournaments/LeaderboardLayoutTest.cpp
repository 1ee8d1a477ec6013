// The leaderboard and rankings windows with what a match puts in them (the offer, standings rows,
// a history row), checked by the toolkit's layout check in portrait and in landscape: nothing
// cut, overflowing, overlapping or covered.
#include "tests/platform/ui/tournaments/LeaderboardTestSupport.h"

#include "engine/core/Screen.h"
#include "engine/ui/LayoutCheck.h"
#include "engine/ui/Text.h"
#include "platform/core/QuorvixPrefs.h"

namespace platformtest {
namespace {

// Plays real matches to fill the leaderboard and rankings windows, then runs the layout check on
// each panel in turn, once per orientation, with a true parameter meaning landscape. A panel is
// checked only after its loading view has gone and a few frames have passed, so that the rows are
// in it. The screen size is state shared by the whole process, so it is set before the fixture
// starts and put back to portrait after it ends. One helper checks for layout faults at two sizes;
// the nine-digit test has its own, which also looks at the lines of each label.
class LeaderboardLayoutTest : public LeaderboardFixture, public ::testing::WithParamInterface<bool> {
  protected:
    // The constructor runs before SetUp, so the orientation is in the config by the time the base
    // fixture starts.
    LeaderboardLayoutTest() { config_.landscape = GetParam(); }
    void SetUp() override {
        if (GetParam()) engine::Screen::Set(960, 540);
        LeaderboardFixture::SetUp();
    }
    void TearDown() override {
        LeaderboardFixture::TearDown();
        // Put back even after a portrait run, so later tests in this process find the size they
        // expect.
        engine::Screen::Set(540, 960);
    }

    // Checks the windows as they stand at a 16:9 size and at a longer 20:9 one. A fault does not
    // stop the test, so one run reports both sizes and the later panels.
    void ExpectClean(const char* what) {
        const std::pair<int, int> sizes[] = {GetParam() ? std::pair{960, 540} : std::pair{540, 960},
                                             GetParam() ? std::pair{2400, 1080} : std::pair{1080, 2400}};
        for (auto [w, h] : sizes) {
            engine::ui::LayoutCheckOptions o;
            o.width = w, o.height = h;
            const auto faults = engine::ui::CheckLayout(o);
            EXPECT_TRUE(faults.empty()) << what << " at " << w << "x" << h << ":\n" << engine::ui::Describe(faults);
        }
    }
};

TEST_P(LeaderboardLayoutTest, FilledWindowsLayOutCleanly) {
    const int score = PlayToLeaderboard();
    auto& board = Board();
    // Without the offer on the panel the first check would pass without covering the buttons it is
    // meant for.
    ASSERT_TRUE(Active(board.DoublePointsWithAd));
    (void)score;
    ExpectClean("the game-over panel with the offer");
    flow().Tap(content::flows::PathIn(board.gameObject(), board.continueBtn->gameObject()));
    flow().Frames(2);
    ExpectClean("the standings panel");

    // A copy, used for all three openings of the rankings window below.
    const auto t = *Facade().GetCurrentTournamentData();
    UI().ShowSingleTournamentRankingAndHistoryWindow(platform::GameType::PAYED, platform::RankingType::LEADERBOARD, t);
    flow().AtWindow("SingleTournamentRankingAndHistoryWindow");
    flow().WaitUntil("load", [&] { return !Rankings().loadingView->activeSelf(); });
    flow().Frames(2);
    ExpectClean("the rankings");
    // The player is still a guest here; the same view is opened again below with a registered
    // status.
    UI().ShowSingleTournamentRankingAndHistoryWindow(platform::GameType::PAYED, platform::RankingType::HISTORY, t);
    flow().Frames(3);
    ExpectClean("a guest's history");
    platform::QuorvixPrefs::SetUserStatus(1);
    // The free match is the player's tournament history.
    UI().ShowSingleTournamentRankingAndHistoryWindow(platform::GameType::PAYED, platform::RankingType::HISTORY, t);
    // These frames give the loading view time to come up; without them the wait could end at once
    // on a view not yet shown.
    flow().Frames(2);
    flow().WaitUntil("load", [&] { return !Rankings().loadingView->activeSelf(); });
    flow().Frames(2);
    // One match was played, so one row is expected; an empty history would make the layout check
    // pass for nothing.
    ASSERT_EQ(content::flows::HistoryRows(*Rankings().historyListBox->GetItem()).size(), 1u);
    ExpectClean("a history");
}

// A paid match's standings: PLAY AGAIN carries the fee and still fits.
TEST_P(LeaderboardLayoutTest, PaidStandingsWithTheFeeLayOutCleanly) {
    // Called for the lobby and the exchange count only; the free tournament it returns is not
    // used, as a paid one is picked next.
    ToLobby();
    content::flows::JoinMatch(flow(), content::flows::PickTournament(flow(), "Daily Chase"));
    content::flows::PlayRun(flow(), 7, 0);
    auto& board = content::flows::AtLeaderboard(flow());
    flow().Tap(content::flows::PathIn(board.gameObject(), board.continueBtn->gameObject()));
    flow().Frames(2);
    ExpectClean("the paid standings panel");
}

// A nine-digit best in the standings of both windows: rank, avatar, name and score keep one line
// in every row at every phone shape of the orientation (the score used to wrap from five digits
// on: "7743 / 1").
TEST_P(LeaderboardLayoutTest, NineDigitScoresKeepEveryRowOnOneLine) {
    // The played match gives the board and a current tournament. The big score then goes straight
    // to the server through a second entry, because the played match's token has already been used
    // for its own save.
    PlayToLeaderboard();
    auto* ws = platform::QuorvixWebService::Instance();
    const int id = Facade().GetCurrentTournamentData()->id;
    auto join = Call<platform::JoinMatchResponse>([&](auto ok, auto fail) { ws->JoinTournament(id, ok, fail); });
    ASSERT_TRUE(join && join->IsSuccess() && join->data);
    // Floats of this size lie 8 apart, and 123456792 is 8 x 15432099, so the cast in the save
    // changes nothing; 123456789 would come back as 123456792.
    const int best = 123456792;  // nine digits a float carries exactly
    auto saved = Call<platform::SaveScoreResponse>(
        [&](auto ok, auto fail) { ws->SaveScore(join->data->token, static_cast<float>(best), ok, fail); });
    ASSERT_TRUE(saved && saved->IsSuccess());

    // Checks every row under the given object at three sizes. The layout check goes first at each
    // size, and the labels' line layouts are read after it.
    auto oneLine = [&](const char* what, engine::GameObject& rows) {
        const std::pair<int, int> sizes[] = {
            GetParam() ? std::pair{960, 540} : std::pair{540, 960}, GetParam() ? std::pair{915, 412} : std::pair{412, 915},
            GetParam() ? std::pair{2400, 1080} : std::pair{1080, 2400}};
        int seen = 0;
        for (auto [w, h] : sizes) {
            engine::ui::LayoutCheckOptions o;
            o.width = w, o.height = h;
            const auto faults = engine::ui::CheckLayout(o);
            EXPECT_TRUE(faults.empty()) << what << " at " << w << "x" << h << ":\n" << engine::ui::Describe(faults);
            for (auto* item : rows.GetComponentsInChildren<platform::LeaderboardItem>()) {
                for (auto* label : {item->rankTxt.get(), item->userNameTxt.get(), item->scoreTxt.get()}) {
                    auto* t = label->GetComponent<engine::ui::Text>();
                    const auto& layout = t->CurrentLayout();
                    EXPECT_EQ(layout.lines.size(), 1u) << what << " at " << w << "x" << h << ": " << t->text();
                    // A long name may be shortened to fit, but a rank or score that loses digits
                    // would be wrong.
                    EXPECT_FALSE(layout.elided && label != item->userNameTxt.get()) << t->text();
                }
                if (item->scoreTxt->text.size() == 9) ++seen;
            }
        }
        // One row with nine digits, seen once at each of three sizes, makes 3. The count also
        // keeps the checks from passing on an empty list.
        EXPECT_EQ(seen, 3) << what << ": the nine-digit best is listed";
    };
    auto& board = Board();
    // The board was filled before the big score was saved behind its back, so it must ask for the
    // standings again.
    board.RequestLeaderboard(platform::GameType::PAYED, platform::LeaderboardType::LEADERBOARD,
                             platform::RankingType::LEADERBOARD);
    flow().WaitUntil("load", [&] { return !board.loadingView->activeSelf(); });
    // The standings lie behind the game-over panel until continue is pressed.
    flow().Tap(content::flows::PathIn(board.gameObject(), board.continueBtn->gameObject()));
    flow().Frames(2);
    oneLine("the standings panel", *board.HighScoreView);

    UI().ShowSingleTournamentRankingAndHistoryWindow(platform::GameType::PAYED, platform::RankingType::LEADERBOARD,
                                                     *Facade().GetCurrentTournamentData());
    flow().AtWindow("SingleTournamentRankingAndHistoryWindow");
    flow().WaitUntil("load", [&] { return !Rankings().loadingView->activeSelf(); });
    flow().Frames(2);
    oneLine("the rankings", *Rankings().rankingListBox->GetItem());
}

// Runs each test twice and ends its name in the orientation, so a failure says which one broke.
INSTANTIATE_TEST_SUITE_P(Orientations, LeaderboardLayoutTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Landscape" : "Portrait"; });

}  // namespace
}  // namespace platformtest
