// The rankings and history window against the embedded server: the standings with the player's
// row marked, the own row added when it is out of view, and history for a guest (an invitation,
// nothing requested) and for a registered player (the rows numbered in reply order).
#include "tests/platform/ui/tournaments/LeaderboardTestSupport.h"

#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "content/flows/LobbySteps.h"
#include "platform/ui/tournaments/TournamentLobby.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "platform/facade/EmbeddedServer.h"

#include <nlohmann/json.hpp>

namespace platformtest {
namespace {

using content::flows::HistoryRows;
using content::flows::StandingsRows;

class RankingsWindowTest : public LeaderboardFixture {
  protected:
    // Enters the tournament and saves `score` for it without playing (as a finished match would).
    void SaveMatch(int tournamentId, int score) {
        auto* ws = platform::QuorvixWebService::Instance();
        auto join = Call<platform::JoinMatchResponse>([&](auto ok, auto fail) { ws->JoinTournament(tournamentId, ok, fail); });
        ASSERT_TRUE(join && join->IsSuccess() && join->data);
        auto saved = Call<platform::SaveScoreResponse>(
            [&](auto ok, auto fail) { ws->SaveScore(join->data->token, static_cast<float>(score), ok, fail); });
        ASSERT_TRUE(saved && saved->IsSuccess());
    }

    // `count` more guests on this device, each saving one score for the tournament (the first the
    // highest); the session is the player's again afterwards.
    void OthersPlay(int tournamentId, int count, int topScore) {
        const auto token = platform::QuorvixPrefs::AccessToken(), refresh = platform::QuorvixPrefs::RefreshToken();
        const auto user = platform::QuorvixPrefs::UserId();
        const auto name = platform::QuorvixPrefs::Username();
        auto* ws = platform::QuorvixWebService::Instance();
        for (int i = 0; i < count; ++i) {
            auto r = Call<platform::RegisterFirstTimeResponse>([&](auto ok, auto fail) { ws->RegisterNewUser(ok, fail); });
            ASSERT_TRUE(r && r->IsSuccess() && r->data);
            platform::QuorvixPrefs::SetAccessToken(r->data->token);
            platform::QuorvixPrefs::SetRefreshToken(r->data->refresh);
            SaveMatch(tournamentId, topScore - i * 10);
        }
        platform::QuorvixPrefs::SetAccessToken(token);
        platform::QuorvixPrefs::SetRefreshToken(refresh);
        platform::QuorvixPrefs::SetUserId(user);
        platform::QuorvixPrefs::SetUsername(name);
    }

    void Open(platform::GameType type, platform::RankingType ranking, int id) {
        Facade().CurrentTournamentId = id;
        UI().ShowSingleTournamentRankingAndHistoryWindow(type, ranking, *Facade().GetCurrentTournamentData());
        flow().Frames(2);  // an open window takes the request up on its next frame
        flow().AtWindow("SingleTournamentRankingAndHistoryWindow");
        flow().WaitUntil("load", [&] { return !Rankings().loadingView->activeSelf(); });
        flow().Frames(2);
    }
};

TEST_F(RankingsWindowTest, StandingsMarkThePlayerAndOpeningHistoryEmptiesTheTitle) {
    const int id = ToLobby();
    SaveMatch(id, 420);
    Open(platform::GameType::PAYED, platform::RankingType::LEADERBOARD, id);
    auto& w = Rankings();
    EXPECT_EQ(Text(w.panelTitleTxt), "LEADERBOARD");
    EXPECT_EQ(Text(w.leaderboardTitleTxt), Facade().GetCurrentTournamentData()->name);
    EXPECT_TRUE(w.rankingListBox->gameObject().activeInHierarchy());
    EXPECT_FALSE(w.historyListBox->gameObject().activeInHierarchy());
    const auto rows = StandingsRows(*w.rankingListBox->GetItem());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rfind("1 | " + platform::QuorvixPrefs::Username() + " (you) | 420 | ", 0), 0u) << rows[0];
    EXPECT_EQ(w.rankingListBox->Header(), w.rankingListBox->GetItem(0));  // the column captions stay first

    Open(platform::GameType::PAYED, platform::RankingType::HISTORY, id);
    EXPECT_EQ(Text(w.panelTitleTxt), "HISTORY");
    EXPECT_EQ(Text(w.leaderboardTitleTxt), "");
    Open(platform::GameType::PAYED, platform::RankingType::LEADERBOARD, id);
    EXPECT_EQ(StandingsRows(*w.rankingListBox->GetItem()).size(), 1u);  // the list was cleared first
}

// The standings page holds the leaders; a player below them gets a row of their own at the end.
TEST_F(RankingsWindowTest, OwnRowIsAddedBelowWhenThePlayerIsNotListed) {
    ToLobby();
    auto& tpl = *Rankings().leaderboardItemPrefab;
    auto entry = [](int pos, const char* name, const char* code, std::optional<std::int64_t> score, const char* prize,
                    int isCash) {
        platform::LeaderboardData d;
        d.position = pos, d.username = name, d.code = code, d.score = score, d.payoutAmount = prize, d.isCash = isCash;
        return d;
    };
    struct Case {
        const char* what;
        std::optional<platform::LeaderboardData> me;
        std::vector<std::string> rows;
    } cases[] = {
        {"out of view: added at the end",
         entry(57, "Me", "m1", 5, "", 1),
         {"1 | Ann | 900 | 1.5K", "2 | Bo | 800 | 3", "57 | Me (you) | 5 | "}},
        {"listed: marked in place, no extra row",
         entry(2, "Bo", "b2", 800, "2.5", 2),
         {"1 | Ann | 900 | 1.5K", "2 | Bo (you) | 800 | 3"}},
        {"no position: no extra row", entry(0, "Me", "m1", std::nullopt, "", 1), {"1 | Ann | 900 | 1.5K", "2 | Bo | 800 | 3"}},
        {"no me at all", std::nullopt, {"1 | Ann | 900 | 1.5K", "2 | Bo | 800 | 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::LeaderboardResponseData data;
        data.players = {entry(1, "Ann", "a1", 900, "1500", 0), entry(2, "Bo", "b2", 800, "2.5", 2)};
        data.me = c.me;
        auto& holder = engine::GameObject::Create("Rows");
        holder.AddComponent<engine::ui::RectTransform>();
        std::vector<platform::LeaderboardItem*> items;
        platform::FillStandings(data, tpl, [&](engine::GameObject& row) {
            row.transform().SetParent(&holder.transform(), false);
            items.push_back(row.GetComponent<platform::LeaderboardItem>());
        });
        EXPECT_EQ(StandingsRows(holder), c.rows);
        // Prize marks: cash (0) and the prize mark (2) switched on; a row without a prize hides its cell.
        ASSERT_GE(items.size(), 2u);
        EXPECT_TRUE(items[0]->cashIcon->activeSelf());
        EXPECT_FALSE(items[0]->tokenIcon->activeSelf());
        EXPECT_TRUE(items[1]->PrizeIcon->activeSelf());
        if (items.size() == 3) {
            EXPECT_FALSE(items[2]->prizeTxt->transform().parent()->gameObject().activeSelf());
        }
        engine::DestroyImmediate(holder);
    }
}

// A tournament with more players than one device may make guests for in an hour.
class CrowdedRankingsTest : public RankingsWindowTest {
  protected:
    CrowdedRankingsTest() {
        auto c = nlohmann::json::parse(platform::EmbeddedServer::DefaultConfigJson());
        c["throttle"]["guestsPerDevice"] = 100;
        serverOptions_.configJson = c.dump();
    }
};

// The player ranked 24th under a page of 20 leaders (the server sends ranks 1-20 and the
// player's own row): in the post-match standings and in the rankings the own row is in view when
// they open, and each list scrolls to its first and its last row (the own row used to sit below
// the fold with no way to scroll to it).
TEST_F(CrowdedRankingsTest, OwnRowIsInViewAtOpeningAndEveryRowCanBeScrolledTo) {
    const int id = ToLobby();
    SaveMatch(id, 5);
    OthersPlay(id, 23, 900);
    auto check = [&](const char* what, engine::GameObject& holder, bool scrollEnds) {
        SCOPED_TRACE(what);
        engine::ui::Canvas::UpdateAllLayouts();  // as drawing the frame does
        auto* scroll = holder.GetComponentInParent<engine::ui::ScrollRect>();
        ASSERT_TRUE(scroll);
        const auto* view = scroll->viewport.get();
        ASSERT_TRUE(view);
        const auto rows = holder.GetComponentsInChildren<platform::LeaderboardItem>();
        std::vector<std::string> ranks;
        for (auto* r : rows) ranks.push_back(r->rankTxt->text);
        ASSERT_EQ(ranks.size(), 21u) << testing::PrintToString(ranks);
        EXPECT_EQ(ranks.back(), "24");
        auto inView = [&](platform::LeaderboardItem* row) {
            engine::ui::Canvas::UpdateAllLayouts();
            const engine::Rect v = view->worldRect(), r = row->GetComponent<engine::ui::RectTransform>()->worldRect();
            return r.height > 0 && r.y >= v.y - 1 && r.yMax() <= v.yMax() + 1;
        };
        EXPECT_TRUE(rows.back()->own);
        EXPECT_TRUE(inView(rows.back())) << "the own row is below the fold";
        if (!scrollEnds) return;
        for (auto [end, row] : {std::pair{1.0f, rows.front()}, std::pair{0.0f, rows.back()}}) {
            scroll->SetVerticalNormalizedPosition(end);
            EXPECT_TRUE(inView(row)) << "rank " << row->rankTxt->text;
        }
    };

    Open(platform::GameType::PAYED, platform::RankingType::LEADERBOARD, id);
    check("the rankings", *Rankings().rankingListBox->GetItem(), true);

    // The post-match standings: opened with the saved score, shown by CONTINUE.
    UI().ShowLeaderboardWithScore(platform::GameType::PAYED, platform::RankingType::LEADERBOARD, 5, "Level 1",
                                  Facade().currentTournamentToken);
    flow().AtWindow("LeaderboardWindow");
    auto& board = Board();
    flow().WaitUntil("load", [&] { return !board.loadingView->activeSelf() && board.HighScoreView->transform().childCount() > 0; });
    flow().Frames(2);
    flow().Tap(content::flows::PathIn(board.gameObject(), board.continueBtn->gameObject()));
    flow().Frames(2);
    check("the post-match standings", *board.HighScoreView, true);
}

TEST_F(RankingsWindowTest, GuestHistoryIsAnInvitationAndRequestsNothing) {
    const int id = ToLobby();
    ASSERT_FALSE(platform::QuorvixPrefs::IsRegisteredQuorvixUser());
    flow().WaitNetworkIdle();  // the lobby's own replies are in before the count is taken
    const size_t before = exchanges_.size();
    Open(platform::GameType::PAYED, platform::RankingType::HISTORY, id);
    auto& w = Rankings();
    EXPECT_TRUE(Active(w.verifyAcctView));
    EXPECT_EQ(Text(w.verifyAcctViewTextLabel), "Register your account to view your game history");
    EXPECT_EQ(Text(w.verifyAcctViewButtonTextLabel), "Register now");
    EXPECT_FALSE(w.rankingListBox->gameObject().activeInHierarchy());
    EXPECT_FALSE(w.historyListBox->gameObject().activeInHierarchy());
    flow().Seconds(1);
    EXPECT_EQ(exchanges_.size(), before);
    flow().Tap(content::flows::PathIn(w.gameObject(), w.verifyAcctBtn->gameObject()));
    EXPECT_TRUE(UI().landingScreenUI->IsWindowActive("LandingWindow"));
}

// The matches of a free tournament are the player's history: the lobby's Scores button lists them
// (they used to be filed as practice, and a player who registered after free matches read "No
// games played yet").
TEST_F(RankingsWindowTest, RegisteredHistoryOfFreeMatchesNumbersTheRowsInReplyOrder) {
    const int id = ToLobby();
    for (int score : {30, 10, 20}) SaveMatch(id, score);
    platform::QuorvixPrefs::SetUserStatus(static_cast<int>(platform::RegistationStatus::EMAILCONFIRMED));
    Facade().CurrentTournamentId = id;
    content::flows::FocusCard(flow(), Facade().GetCurrentTournamentData()->name);
    auto* lobby = engine::FindObjectOfType<platform::TournamentLobbyUI>();
    ASSERT_TRUE(lobby && lobby->scoresBtn.get());
    flow().Tap(content::flows::PathIn(lobby->gameObject(), lobby->scoresBtn->gameObject()));
    flow().AtWindow("SingleTournamentRankingAndHistoryWindow");
    flow().WaitUntil("load", [&] { return !Rankings().loadingView->activeSelf(); });
    flow().Frames(2);
    auto& w = Rankings();
    EXPECT_FALSE(Active(w.verifyAcctView));
    EXPECT_TRUE(w.historyListBox->gameObject().activeInHierarchy());
    EXPECT_EQ(Exchanges("/my_history", 200), 1);
    const auto rows = HistoryRows(*w.historyListBox->GetItem());
    ASSERT_EQ(rows.size(), 3u);
    const std::string name = Facade().GetCurrentTournamentData()->name;
    const char* scores[] = {"20", "10", "30"};  // newest first, as the server sends them
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].rfind(std::to_string(i + 1) + " | " + name + " | ", 0), 0u) << rows[i];
        EXPECT_EQ(rows[i].substr(rows[i].rfind(" | ") + 3), scores[i]) << rows[i];
        // d/m/yyyy  h:m:s
        const std::string date = rows[i].substr(rows[i].find(" | ", rows[i].find(" | ") + 3) + 3);
        EXPECT_NE(date.find("  "), std::string::npos) << date;
        EXPECT_NE(date.find('/'), std::string::npos) << date;
    }
}

}  // namespace
}  // namespace platformtest
