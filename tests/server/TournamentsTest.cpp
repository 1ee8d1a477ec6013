/*
 * Drives the tournament endpoints over HTTP, from listing through entering and saving scores to
 * leaderboards, payouts and history. A typical test makes guests, looks up a tournament's id by
 * name, enters to get a match token, and spends that token on saving a score. Time is the
 * fixture's shared `now`, which the tests push forward to close a run or reach the next one, so
 * the order of entries, saves and clock steps decides the outcome. Most tests run once per store
 * through the macro below them, while the last fixture also reads the database file directly to
 * see rows made in the background.
 */
#include "tests/server/ServerFixture.h"

#include <sqlite3.h>

#include <thread>

namespace server::test {
namespace {

class TournamentsTest : public ServerTest {};

TEST_P(TournamentsTest, ListingCarriesScheduleFeesAndPayouts) {
    Player p = NewGuest();
    const json list = Tournaments(p);
    ASSERT_EQ(list.size(), 4u);
    std::map<std::string, json> byName;
    for (const auto& t : list) byName[t["name"]] = t;
    // The reference stays valid while later lookups add to the map, because std::map does not move
    // its elements. It keeps the first run's entry, so its id can still be compared after the
    // clock has moved.
    const json& free = byName["Free Run"];
    EXPECT_TRUE(free["id"].is_number_integer());
    // Exact seconds can be expected because the clock moves only when the test changes `now`.
    EXPECT_EQ(free["secondsLeft"], 900);
    EXPECT_EQ(free["secondsToStart"], 0);
    EXPECT_EQ(free["f2p"], true);
    EXPECT_EQ(free["cash_tournament"], false);
    EXPECT_EQ(free["askPassword"], false);
    EXPECT_DOUBLE_EQ(free["entryFee"].get<double>(), 0.0);
    EXPECT_EQ(free["payouts"]["data"].size(), 2u);
    EXPECT_EQ(free["payouts"]["data"][0]["amount"], "30");
    EXPECT_EQ(byName["Locked"]["askPassword"], true);
    EXPECT_EQ(byName["Later"]["secondsLeft"], 0);
    EXPECT_EQ(byName["Later"]["secondsToStart"], 500);

    // Between two runs of the recurring tournament the next run is listed with a countdown.
    now += 1000;
    // At 1000 the first run, which had 900 seconds, is over. A countdown of 900 puts the next
    // start at 1900, and the new run must have an id of its own, so an id held from the earlier
    // listing does not carry over.
    for (const auto& t : Tournaments(p))
        if (t["name"] == "Free Run") {
            EXPECT_EQ(t["secondsLeft"], 0);
            EXPECT_EQ(t["secondsToStart"], 900);
            EXPECT_NE(t["id"], free["id"]);
        }
    // The one-off paid tournament is over and no longer listed.
    for (const auto& t : Tournaments(p)) EXPECT_NE(t["name"], "Paid Chase");
}

// Walks one guest through a free entry, two paid ones and then each kind of refusal, reading the
// balance in between. A refusal by the tournament rules comes as status 200 with success "false"
// in the body; only a bad request, an unknown id or a missing login changes the HTTP status.
TEST_P(TournamentsTest, EnteringChargesTheFeeOnceAndRefusesShortBalances) {
    Player p = NewGuest();  // starts with 20 tokens
    const std::int64_t paid = TournamentId(p, "Paid Chase"), free = TournamentId(p, "Free Run");
    Reply r = Get("/enter_tournament?tournamentId=" + std::to_string(free), p.access);
    ASSERT_TRUE(r.Ok()) << r.body;
    EXPECT_EQ(r.body["data"]["metaData"]["level"], "3");
    EXPECT_TRUE(r.body["data"]["token"].is_string());
    EXPECT_TRUE(r.body["gameAdSettings"]["p2pGamesPlayed"].is_number_integer());
    EXPECT_TRUE(r.body["gameAdSettings"]["f2pGamesPlayed"].is_number_integer());
    EXPECT_DOUBLE_EQ(Credits(p), 20.0);

    // Entering the same tournament twice is allowed and charged each time: 20 - 10 - 10 = 0. The
    // third attempt therefore fails for lack of credits, not because the player is already in.
    Enter(p, paid);
    Enter(p, paid);
    EXPECT_DOUBLE_EQ(Credits(p), 0.0);
    Reply refused = Get("/enter_tournament?tournamentId=" + std::to_string(paid), p.access);
    EXPECT_EQ(refused.status, 200);
    EXPECT_EQ(refused.body["success"], "false");
    EXPECT_NE(refused.Message().find("Not enough credits"), std::string::npos);
    // A refused entry must leave the balance alone, neither charging it nor taking it below zero.
    EXPECT_DOUBLE_EQ(Credits(p), 0.0);

    EXPECT_EQ(Get("/enter_tournament?tournamentId=999999", p.access).status, 404);
    EXPECT_EQ(Get("/enter_tournament?tournamentId=abc", p.access).status, 400);
    Reply notOpen =
        Get("/enter_tournament?tournamentId=" + std::to_string(TournamentId(p, "Later")), p.access);
    EXPECT_EQ(notOpen.body["success"], "false");
    EXPECT_EQ(Get("/enter_tournament?tournamentId=" + std::to_string(free)).status, 401);
}

// A protected tournament refuses entry until /checkpassword has accepted the password for that
// same player. The empty and the upper-case attempts show that the comparison is exact and that a
// failed check grants nothing.
TEST_P(TournamentsTest, PasswordProtectedTournamentNeedsTheCheckFirst) {
    Player p = NewGuest();
    const std::int64_t id = TournamentId(p, "Locked");
    const std::string ids = std::to_string(id);
    EXPECT_EQ(Get("/enter_tournament?tournamentId=" + ids, p.access).body["success"], "false");
    EXPECT_EQ(Post("/checkpassword", {{"tournamentId", ids}, {"password", ""}}, p.access).body["success"],
              "false");
    EXPECT_EQ(
        Post("/checkpassword", {{"tournamentId", ids}, {"password", "S3CRET"}}, p.access).body["success"],
        "false");
    ASSERT_TRUE(Post("/checkpassword", {{"tournamentId", ids}, {"password", "s3cret"}}, p.access).Ok());
    EXPECT_FALSE(Enter(p, id).empty());
    // The grant is personal.
    Player q = NewGuest();
    // This player has not passed the check, so a grant stored per tournament instead of per player
    // would let the entry through here.
    EXPECT_EQ(Get("/enter_tournament?tournamentId=" + ids, q.access).body["success"], "false");

    Reply rules = Get("/rules?tournamentId=" + std::to_string(TournamentId(p, "Free Run")), p.access);
    ASSERT_TRUE(rules.Ok());
    ASSERT_EQ(rules.body["data"].size(), 2u);
    EXPECT_EQ(rules.body["data"][1]["sequence"], "2");
    EXPECT_EQ(rules.body["data"][1]["description"], "Best score counts.");
}

// A match token takes a first score and then at most one more, which must be two, three or four
// times the first. The table covers the accepted factors, their limits, and scores written in
// exponent form.
TEST_P(TournamentsTest, ScoreSavesFollowTheVideoMultiplierRule) {
    Player p = NewGuest(), other = NewGuest();
    const std::int64_t free = TournamentId(p, "Free Run");
    // First save, then the doubled score once; a third save is refused.
    std::string token = Enter(p, free);
    ASSERT_TRUE(Save(p, token, "1234").Ok());
    ASSERT_TRUE(Save(p, token, "2468").Ok());
    // 4936 is four times 1234 and twice 2468, so its value would pass as a multiple of either
    // earlier save. It is refused only because the token has already had its second save.
    EXPECT_EQ(Save(p, token, "4936").body["success"], "false");

    // With a first score of 100, 300 and 400 pass while 100, 250 and 500 do not. Zero is refused
    // although 2 * 0 = 0. Exponent scores have seven digits, so a rounding error is tolerated: 3 *
    // 12345680 = 37037040, and 3.703703E+07 is only 10 below it, but 2.469236E+07 is 1000 above
    // the double and fails.
    struct Case {
        const char* first;
        const char* second;
        bool accepted;
    } cases[] = {
        {"100", "300", true},
        {"100", "400", true},
        {"100", "500", false},
        {"100", "100", false},
        {"100", "250", false},
        {"0", "0", false},
        {"12345678", "", false},
        {"1.234568E+07", "2.469136E+07", true},
        {"1.234568E+07", "3.703703E+07", true},
        {"1E+07", "4E+07", true},
        {"1.234568E+07", "2.469236E+07", false},
    };
    // Each case needs a new token, since the saves of the previous case have used up the old one.
    // The free tournament lets one guest enter this often without running out of credits.
    for (const auto& c : cases) {
        const std::string t = Enter(p, free);
        ASSERT_TRUE(Save(p, t, c.first).Ok()) << c.first;
        // An empty second score marks a case that tests only the first save, here eight plain
        // digits.
        if (!*c.second) continue;
        EXPECT_EQ(Save(p, t, c.second).Ok(), c.accepted) << c.first << " then " << c.second;
    }

    // Someone else's match token, a made-up token, malformed scores.
    const std::string mine = Enter(p, free);
    EXPECT_EQ(Save(other, mine, "10").body["success"], "false");
    EXPECT_EQ(Save(p, "made-up-token", "10").body["success"], "false");
    // Unlike a token that does not fit, a score that cannot be read is a bad request with status
    // 400. The list holds a negative, a fraction, non-numbers, a value beyond the range of a
    // double, an empty string and a leading space.
    for (const char* bad : {"-5", "abc", "1.5", "NaN", "inf", "1e400", "", " 12"})
        EXPECT_EQ(Save(p, mine, bad).status, 400) << bad;
    EXPECT_TRUE(Save(p, mine, "10").Ok());  // the refusals did not use up the token

    // After the tournament closes nothing more is accepted.
    const std::string late = Enter(p, free);
    // One second past the 900 of the run. The token was issued while the run was open, so this
    // shows that the save checks the end time itself.
    now += 901;
    EXPECT_EQ(Save(p, late, "10").body["success"], "false");
}

// Five players score 100 to 500 in the order they are made, so players[0] comes last. The viewer
// never enters, which gives the board a reader without a row of his own.
TEST_P(TournamentsTest, LeaderboardPagesAndMe) {
    std::vector<Player> players;
    const Player viewer = NewGuest();
    const std::int64_t id = TournamentId(viewer, "Free Run");
    for (int i = 0; i < 5; ++i) {
        players.push_back(NewGuest());
        ASSERT_TRUE(Save(players.back(), Enter(players.back(), id), std::to_string(100 * (i + 1))).Ok());
        // A lower later score does not replace the best.
        ASSERT_TRUE(Save(players.back(), Enter(players.back(), id), "1").Ok());
    }
    Reply page = Get("/leaderboard?tournamentid=" + std::to_string(id) + "&pagenumber=2&pageSize=2",
                     players[0].access);
    ASSERT_TRUE(page.Ok()) << page.body;
    // Five rows at two per page give three pages, the last with a single row. Page 2 therefore
    // starts at position 3, the player with 300 points.
    EXPECT_EQ(page.body["total_pages"], 3);
    ASSERT_EQ(page.body["data"]["players"].size(), 2u);
    EXPECT_EQ(page.body["data"]["players"][0]["position"], 3);
    EXPECT_EQ(page.body["data"]["players"][0]["score"], 300);
    EXPECT_EQ(page.body["data"]["players"][0]["isCash"], 1);
    // The caller's own row does not depend on the page asked for: position 5 belongs on page 3,
    // yet it comes along with page 2.
    EXPECT_EQ(page.body["data"]["me"]["position"], 5);
    EXPECT_EQ(page.body["data"]["me"]["score"], 100);
    EXPECT_EQ(page.body["data"]["me"]["code"].get<std::string>().size(), 8u);

    Reply top = Get("/leaderboard?tournamentid=" + std::to_string(id), viewer.access);
    EXPECT_EQ(top.body["data"]["players"][0]["score"], 500);
    EXPECT_EQ(top.body["data"]["players"][0]["payoutAmount"], "30");
    // The tournament pays two places, so third place carries an empty string instead of an amount.
    EXPECT_EQ(top.body["data"]["players"][2]["payoutAmount"], "");
    EXPECT_EQ(top.body["data"]["me"]["position"], 0);  // the viewer has no score
    EXPECT_TRUE(top.body["data"]["me"]["score"].is_null());
    // Empty page and size: the defaults.
    EXPECT_TRUE(
        Get("/leaderboard?tournamentid=" + std::to_string(id) + "&pagenumber=1&pageSize=", viewer.access)
            .Ok());
}

// Three guests save 500, 900 and 100 in a free run, so each still has the starting 20 tokens when
// it ends. First place adds 30, second 20, and third nothing.
TEST_P(TournamentsTest, PayoutsAreCreditedOnceWhenTheTournamentEnds) {
    Player a = NewGuest(), b = NewGuest(), c = NewGuest();
    const std::int64_t id = TournamentId(a, "Free Run");
    ASSERT_TRUE(Save(a, Enter(a, id), "500").Ok());
    ASSERT_TRUE(Save(b, Enter(b, id), "900").Ok());
    ASSERT_TRUE(Save(c, Enter(c, id), "100").Ok());
    EXPECT_EQ(Get("/last_leaderboard", a.access).body["success"], "false");  // nothing finished yet
    // Takes the clock past the end at 900, after which the run counts as finished and its prizes
    // are due.
    now += 1000;
    // Every request after the end sees the same, single payout.
    for (int i = 0; i < 3; ++i) {
        // Reading the balances three times would reveal a payout repeated by a later request, for
        // example 80 instead of 50 for the winner on the second pass.
        EXPECT_DOUBLE_EQ(Credits(b), 20.0 + 30.0);
        EXPECT_DOUBLE_EQ(Credits(a), 20.0 + 20.0);
        EXPECT_DOUBLE_EQ(Credits(c), 20.0);
    }
    Reply last = Get("/last_leaderboard", c.access);
    ASSERT_TRUE(last.Ok()) << last.body;
    ASSERT_EQ(last.body["data"]["players"].size(), 3u);
    EXPECT_EQ(last.body["data"]["players"][0]["username"], b.username);
    EXPECT_EQ(last.body["data"]["players"][0]["payoutAmount"], "30");
    EXPECT_EQ(last.body["data"]["me"]["position"], 3);
    EXPECT_EQ(last.body["total_pages"], 1);
    // Three rows at two per page leave one for page 2.
    Reply paged = Get("/last_leaderboard?pagenumber=2&pageSize=2", c.access);
    EXPECT_EQ(paged.body["data"]["players"].size(), 1u);
    EXPECT_EQ(Get("/view_profile?appGameUid=vanto", b.access)["data"]["tournamentsWon"], 1);
}

// Builds up two paid matches, a free one and two practice entries, of which the second is left
// unsaved. Each list and counter read afterwards includes a different part of these.
TEST_P(TournamentsTest, HistoryAndScoreTablesForTournamentsAndPractice) {
    Player p = NewGuest();
    const std::int64_t paid = TournamentId(p, "Paid Chase"), free = TournamentId(p, "Free Run");
    ASSERT_TRUE(Save(p, Enter(p, paid), "700").Ok());
    now += 5;
    ASSERT_TRUE(Save(p, Enter(p, paid), "800").Ok());
    ASSERT_TRUE(Save(p, Enter(p, free), "50").Ok());
    Reply practice = Get("/enter_practice?appGameUid=vanto", p.access);
    ASSERT_TRUE(practice.Ok());
    ASSERT_TRUE(Save(p, practice.body["data"]["token"], "60").Ok());
    // The join record's form without a tournament id is a practice entry as well.
    Reply practice2 = Get("/enter_tournament?appGameUid=vanto", p.access);
    ASSERT_TRUE(practice2.Ok()) << practice2.body;
    EXPECT_EQ(practice2.body["data"]["metaData"]["level"], "1");

    // A match of a tournament is history, free or paid; practice (no tournament) is not.
    Reply history = Get("/my_history?appGameUid=vanto", p.access);
    ASSERT_TRUE(history.Ok());
    ASSERT_EQ(history.body["data"].size(), 3u);
    // The clock does not move between saving 800 and 50, so sorting by time alone would not settle
    // which comes first. The later save must still lead.
    EXPECT_EQ(history.body["data"][0]["score"], 50);  // newest first
    EXPECT_EQ(history.body["data"][0]["name"], "Free Run");
    EXPECT_EQ(history.body["data"][1]["score"], 800);
    EXPECT_EQ(history.body["data"][1]["name"], "Paid Chase");
    EXPECT_EQ(history.body["data"][0]["created_at"].get<std::string>().back(), 'Z');
    Reply practiceHistory = Get("/practice_my_leaderboard?appGameUid=vanto", p.access);
    ASSERT_EQ(practiceHistory.body["data"].size(), 1u);  // the unsaved practice entry is not listed
    EXPECT_EQ(practiceHistory.body["data"][0]["name"], "Practice");
    Reply table = Get("/tournament_score_leaderboard?appGameUid=vanto", p.access);
    // The player has three saved tournament scores but one row here, holding the best of them.
    ASSERT_EQ(table.body["data"].size(), 1u);
    EXPECT_EQ(table.body["data"][0]["score"], 800);
    EXPECT_TRUE(Get("/practice_score_leaderboard?appGameUid=vanto", p.access).Ok());

    // Another player's history by code, as the profile view asks for it.
    Player q = NewGuest();
    const std::string code = Get("/view_profile?appGameUid=vanto", p.access)["data"]["code"];
    EXPECT_EQ(Get("/my_history?appGameUid=vanto&code=" + code, q.access)["data"].size(), 3u);
    Reply prof = Get("/view_profile?appGameUid=vanto", p.access);
    // Counts tournaments, not entries: three entries went into two different ones.
    EXPECT_EQ(prof.body["data"]["tournamentsEntered"], 2);
    EXPECT_EQ(prof.body["data"]["practiceGames"], 2);  // entries, saved or not
    EXPECT_EQ(prof.body["data"]["highestTournamentScore"], 800);
    EXPECT_EQ(prof.body["data"]["highestPracticeScore"], 60);
}

}  // namespace
}  // namespace server::test

namespace server::test {
namespace {

// Many players entering and saving at once: every fee is charged exactly once and every
// acknowledged score is on the leaderboard (transactions are grouped into shared commits).
TEST_P(TournamentsTest, ConcurrentEntriesAndSavesKeepBalancesExact) {
    // Eight players making six attempts each give 48 entries in all. The 20 tokens cover two
    // apiece, so 16 must be accepted and 32 refused, whatever order the threads run in.
    constexpr int kPlayers = 8, kRounds = 6;
    std::vector<Player> players;
    for (int i = 0; i < kPlayers; ++i) players.push_back(NewGuest());
    const std::int64_t paid = TournamentId(players[0], "Paid Chase");
    std::atomic<int> acknowledged{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPlayers; ++i) {
        // The index is captured by value because the loop changes it while the threads run. The
        // rest is captured by reference, which holds because all threads are joined before those
        // locals go away.
        threads.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", srv->Port());
            c.set_tcp_nodelay(true);
            const auto h = Standard(players[i].access);
            for (int r = 0; r < kRounds; ++r) {
                auto e = c.Get(("/enter_tournament?tournamentId=" + std::to_string(paid)).c_str(), h);
                const json entry = json::parse(e->body);
                if (entry["success"] != "true") {
                    ++refused;  // the third entry: 20 tokens buy two
                    continue;
                }
                // Scores differ between players and rise with the round. Only rounds 0 and 1 get
                // past the fee, so player 7 saves 7001 and 7002, and the top of the board must
                // show 7002.
                const json body = {{"token", entry["data"]["token"]},
                                   {"score", std::to_string(1000 * i + r + 1)}};
                auto s = c.Post("/save_game_scores", h, body.dump(), "application/json");
                if (s && json::parse(s->body)["success"] == "true") ++acknowledged;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(acknowledged, kPlayers * 2);
    EXPECT_EQ(refused, kPlayers * (kRounds - 2));
    for (const auto& p : players) EXPECT_DOUBLE_EQ(Credits(p), 0.0);
    Reply board = Get("/leaderboard?tournamentid=" + std::to_string(paid) + "&pagenumber=1&pageSize=100",
                      players[0].access);
    // Sixteen acknowledged saves leave eight rows, as a player appears once with the best score.
    // The page size of 100 makes sure that all of them fit on the first page.
    ASSERT_EQ(board.body["data"]["players"].size(), static_cast<size_t>(kPlayers));
    EXPECT_EQ(board.body["data"]["players"][0]["score"], 1000 * (kPlayers - 1) + 2);
}

// Supplies the parameter for the TEST_P cases above; without an instantiation they would not run.
VANTO_ON_BOTH_STORES(TournamentsTest);
}  // namespace
}  // namespace server::test

namespace server::test {
namespace {

// Sets the settle interval to one second so that the background tick comes round several times
// within the test's wait. It looks for rows in the SQLite file itself, because asking the API for
// the listing would no longer show that they appear without a request.
class InstanceTickTest : public ServerTest {
  protected:
    void ModifyOptions(ServerOptions& o) override { o.settleIntervalSeconds = 1; }
    // The id of an occurrence's row, read from the file; 0 while there is none.
    std::int64_t InstanceRow(const char* key, int seq) {
        sqlite3* db = nullptr;
        std::int64_t id = 0;
        // A second connection beside the server's own. Read-only mode keeps the test from creating
        // the file or changing what it observes.
        if (sqlite3_open_v2(options.dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            sqlite3_prepare_v2(db, "SELECT id FROM tournament_instances WHERE config_key=? AND seq=?", -1, &s, nullptr);
            sqlite3_bind_text(s, 1, key, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(s, 2, seq);
            if (sqlite3_step(s) == SQLITE_ROW) id = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
        }
        // Outside the branch because SQLite can hand back a handle even when opening fails, and
        // closing a null one does nothing.
        sqlite3_close(db);
        return id;
    }
};

// The listing reads the rows of the current occurrences; the start and the background tick make
// them, also for an occurrence that begins while nobody lists.
TEST_F(InstanceTickTest, TheSchedulerMakesTheRowsTheListingReads) {
    // Right after the start each configured tournament has its occurrence 0, including the one
    // that has not begun. Occurrence 1 of the recurring tournament must not exist yet, or the wait
    // below would prove nothing.
    for (const char* key : {"free", "paid", "locked", "later"}) EXPECT_NE(InstanceRow(key, 0), 0) << key;
    EXPECT_EQ(InstanceRow("free", 1), 0);
    now += 1000;  // the recurring tournament's next run is the one shown now
    std::int64_t next = 0;
    // Waits in real time, at most 100 * 50 ms = 5 seconds, since `now` moves the server's idea of
    // time but does not make the tick run sooner.
    for (int i = 0; i < 100 && next == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        next = InstanceRow("free", 1);
    }
    ASSERT_NE(next, 0);
    Player p = NewGuest();
    // The first API request comes only after the row was found, and the listing must show that
    // same row's id.
    EXPECT_EQ(TournamentId(p, "Free Run"), next);
}

}  // namespace
}  // namespace server::test
