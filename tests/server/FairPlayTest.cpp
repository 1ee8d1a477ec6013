// Fair play on the score save, with a stand-in for the game's replay check: its replays are the
// text "score N" and it refuses any other score than the one the server asks it to prove.
#include "tests/server/ServerFixture.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "server/Config.h"
#include "server/Crypto.h"
#include "server/Database.h"
#include "server/Review.h"

namespace server::test {
namespace {

// What the verifier was asked, shared between the server's threads, which append, and the test,
// which reads; the mutex covers the vector.
struct Seen {
    std::mutex mutex;
    std::vector<ReplayRequest> requests;
};

// The callback holds its own reference to the list, so copies of it keep appending to the one the
// test looks at.
ReplayVerifier StandIn(std::shared_ptr<Seen> seen) {
    return [seen](const ReplayRequest& r) {
        {
            std::lock_guard lock(seen->mutex);
            seen->requests.push_back(r);
        }
        ReplayVerdict v;
        // rfind from position 0 matches at the start alone, so this is a prefix test. The early
        // return leaves the score unset, which shows up later as a NULL simulated score.
        if (r.replay.rfind("score ", 0) != 0) {
            v.message = "this is not a replay";
            return v;
        }
        // Skips the six characters of "score ". stoll throws when no number follows, so a replay
        // with the prefix must carry one.
        v.score = std::stoll(r.replay.substr(6));
        v.frames = 100;
        // Without a claim, a readable replay counts as verified. With a claim of 501 and the text
        // "score 500", verified is false and the message becomes "the run scores 500".
        v.verified = !r.claimedScore || v.score == *r.claimedScore;
        v.message = v.verified ? "verified" : "the run scores " + std::to_string(v.score);
        return v;
    };
}

std::string Replay(std::int64_t score) {
    return crypto::Base64Encode("score " + std::to_string(score));
}

class FairPlayTest : public ServerTest {
  protected:
    std::string mode = "enforce";
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
    // SetUp calls this before it builds the server. The fixture's configuration is parsed and
    // written back with one key added, so its tournaments and secrets stay in place.
    void ModifyOptions(ServerOptions& o) override {
        json c = json::parse(o.configJson);
        c["fairPlay"] = mode;
        o.configJson = c.dump();
        o.replayVerifier = StandIn(seen);
    }
    Reply SaveWith(const Player& p, const std::string& token, std::int64_t score, const std::string& replay) {
        json body = {{"token", token}, {"score", std::to_string(score)}};
        // An empty replay leaves the field out of the body altogether, which is how the "no
        // replay" case is made.
        if (!replay.empty()) body["replay"] = replay;
        return Post("/save_game_scores", body, p.access);
    }
    // The kept verdicts: "claimed verified simulated message" per row, oldest first.
    std::vector<std::string> Kept() {
        // Opens the server's database a second time and reads the rows directly. A NULL simulated
        // score prints as -1, and a NULL replay adds "(no replay)", so "500 0 -1 the replay is not
        // Base64 (no replay)" means that the undecodable text was not kept.
        Database db(options.dbPath, false, 1);
        Database::Reader rd(db);
        auto s = rd.Prepare(
            "SELECT claimed_score, verified, simulated_score, message, replay FROM replays ORDER BY id");
        std::vector<std::string> out;
        while (s.Step())
            out.push_back(std::to_string(s.Int(0)) + " " + std::to_string(s.Int(1)) + " " +
                          std::to_string(s.IsNull(2) ? -1 : s.Int(2)) + " " + s.Text(3) +
                          (s.IsNull(4) ? " (no replay)" : ""));
        return out;
    }
    // The player's own score on the leaderboard, or nullopt when it is not a number, so that
    // having no score differs from a score of 0.
    std::optional<std::int64_t> Board(const Player& p, std::int64_t tournament) {
        Reply r = Get("/leaderboard?tournamentid=" + std::to_string(tournament), p.access);
        const json& me = r.body["data"]["me"]["score"];
        return me.is_number() ? std::optional<std::int64_t>(me.get<std::int64_t>()) : std::nullopt;
    }
};

TEST_P(FairPlayTest, EnforceAcceptsOnlyASaveItsReplayProves) {
    Player p = NewGuest();
    const std::int64_t free = TournamentId(p, "Free Run");
    struct Case {
        const char* name;
        std::int64_t score;
        std::string replay;
        const char* message;  // empty: saved
    };
    // Refused before anything is played: the match stays open.
    const Case refused[] = {
        {"no replay", 500, "", "the save carries no replay of the run"},
        {"not Base64", 500, "%%%", "the replay is not Base64"},
        {"not a replay", 500, crypto::Base64Encode("junk"), "this is not a replay"},
    };
    const std::string token = Enter(p, free);
    for (const Case& c : refused) {
        Reply r = SaveWith(p, token, c.score, c.replay);
        EXPECT_EQ(r.status, 200) << c.name;
        EXPECT_EQ(r.body["success"], "false") << c.name;
        EXPECT_EQ(r.Message(), std::string("This score was not accepted: ") + c.message + ".") << c.name;
    }
    EXPECT_FALSE(Board(p, free));
    // The match is still open for its honest save; the replay is checked against the
    // occurrence's secret seed, the match's secret and the claimed score.
    Reply ok = SaveWith(p, token, 500, Replay(500));
    ASSERT_TRUE(ok.Ok()) << ok.body;
    EXPECT_EQ(Board(p, free), 500);
    {
        std::lock_guard lock(seen->mutex);
        ASSERT_FALSE(seen->requests.empty());
        EXPECT_TRUE(seen->requests.back().seed);
        EXPECT_NE(seen->requests.back().seed, free);
        EXPECT_EQ(seen->requests.back().secret.value_or("").size(), 32u);
        EXPECT_EQ(seen->requests.back().claimedScore, 500);
    }
    // The video multiplier's save: the first score was proven, nothing is played again.
    const std::size_t checks = seen->requests.size();
    Reply doubled = SaveWith(p, token, 1000, Replay(500));
    ASSERT_TRUE(doubled.Ok()) << doubled.body;
    EXPECT_EQ(seen->requests.size(), checks);
    EXPECT_EQ(Board(p, free), 1000);

    // A replay that is played and refused closes its match: one check per match.
    const std::string other = Enter(p, free);
    EXPECT_EQ(SaveWith(p, other, 501, Replay(500)).Message(), "This score was not accepted: the run scores 500.");
    EXPECT_EQ(SaveWith(p, other, 500, Replay(500)).Message(),
              "This score was not accepted: this match's replay was checked and refused.");
    EXPECT_EQ(seen->requests.size(), checks + 1);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"500 0 -1 the save carries no replay of the run (no replay)",
                                                "500 0 -1 the replay is not Base64 (no replay)",
                                                "500 0 -1 this is not a replay", "500 1 500 verified",
                                                "501 0 500 the run scores 500"}));
}

TEST_P(FairPlayTest, PracticeReplaysAreCheckedAgainstTheirOwnSeed) {
    Player p = NewGuest();
    Reply r = Get("/enter_practice?appGameUid=vanto", p.access);
    ASSERT_TRUE(r.Ok()) << r.body;
    ASSERT_TRUE(SaveWith(p, r.body["data"]["token"], 42, Replay(42)).Ok());
    // A practice run belongs to no tournament, so its request carries no seed, unlike the save
    // above.
    EXPECT_FALSE(seen->requests.back().seed);
}

// The multiplied save takes only the multiplier the video offer gives the match: below the
// player's best the smallest that beats it, at the best any from 2 to 4.
TEST_P(FairPlayTest, TheMultipliedSaveTakesTheOffersMultiplier) {
    Player p = NewGuest();
    const std::int64_t free = TournamentId(p, "Free Run");
    ASSERT_TRUE(SaveWith(p, Enter(p, free), 1000, Replay(1000)).Ok());
    const std::string token = Enter(p, free);
    ASSERT_TRUE(SaveWith(p, token, 400, Replay(400)).Ok());
    // 2 x 400 does not beat 1000, 3 x 400 does: the offer is x3.
    for (const int m : {2, 4})
        EXPECT_EQ(SaveWith(p, token, 400 * m, Replay(400)).Message(),
                  "This score was not accepted: the video offer of this match is not that multiplier.")
            << m;
    EXPECT_TRUE(SaveWith(p, token, 1200, Replay(400)).Ok());
    EXPECT_FALSE(SaveWith(p, token, 1200, Replay(400)).Ok());  // once
    EXPECT_EQ(Board(p, free), 1200);
}

// A score far above every other player's is held: not in the standings and the occurrence not
// settled until an operator decides; accepted, it counts and is paid.
TEST_P(FairPlayTest, AScoreFarAboveTheOthersIsHeldUntilReviewed) {
    std::vector<Player> players;
    const std::int64_t free = TournamentId(NewGuest("device-0"), "Free Run");
    for (int i = 0; i < 3; ++i) {
        players.push_back(NewGuest("device-" + std::to_string(i + 1)));
        ASSERT_TRUE(SaveWith(players.back(), Enter(players.back(), free), 100 + i, Replay(100 + i)).Ok());
    }
    Player star = NewGuest("device-9");
    const Reply saved = SaveWith(star, Enter(star, free), 5000, Replay(5000));
    ASSERT_TRUE(saved.Ok()) << saved.body;
    EXPECT_EQ(saved.Message(), "Score saved. It is held for review before it counts.");
    EXPECT_FALSE(Board(star, free));
    const auto held = HeldScores(options.dbPath);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].score, 5000);
    EXPECT_EQ(held[0].user, star.id);

    // The occurrence ends: nothing is paid while the score waits.
    now += 2000;
    Get("/view_all_tournaments?appGameUid=vanto", star.access);
    {
        Database db(options.dbPath, false, 1);
        Database::Reader rd(db);
        auto s = rd.Prepare("SELECT settled FROM tournament_instances WHERE id=?");
        s.Bind(1, free);
        ASSERT_TRUE(s.Step());
        EXPECT_EQ(s.Int(0), 0);
    }
    const double before = Credits(star);
    EXPECT_EQ(DecideHeldScore(options.dbPath, held[0].match, true, now), "");
    EXPECT_NE(DecideHeldScore(options.dbPath, held[0].match, false, now), "");  // decided once
    EXPECT_TRUE(HeldScores(options.dbPath).empty());
    EXPECT_EQ(Credits(star), before + 30);  // settled now: first place of "Free Run"
}

class FairPlayRecordTest : public FairPlayTest {
  protected:
    void ModifyOptions(ServerOptions& o) override {
        // Must be set before the base call, which copies mode into the configuration.
        mode = "record";
        FairPlayTest::ModifyOptions(o);
    }
};

TEST_P(FairPlayRecordTest, RecordKeepsTheVerdictAndAcceptsTheSave) {
    Player p = NewGuest();
    const std::int64_t free = TournamentId(p, "Free Run");
    // The replay proves 650 while the save claims 700. In record mode the board still takes 700,
    // and the mismatch is left in the kept row as verified 0.
    ASSERT_TRUE(SaveWith(p, Enter(p, free), 700, Replay(650)).Ok());
    EXPECT_EQ(Board(p, free), 700);
    ASSERT_TRUE(Save(p, Enter(p, free), "800").Ok());  // a client without replays
    EXPECT_EQ(Board(p, free), 800);
    EXPECT_EQ(Kept(), (std::vector<std::string>{"700 0 650 the run scores 650",
                                                "800 0 -1 the save carries no replay of the run (no replay)"}));
}

VANTO_ON_BOTH_STORES(FairPlayTest);
// The derived fixture is a suite of its own and needs its own instantiation; the line above does
// not cover it.
VANTO_ON_BOTH_STORES(FairPlayRecordTest);

TEST(FairPlayConfig, ModesAreReadAndAServerWithoutAVerifierDoesNotStart) {
    EXPECT_EQ(Config::FromText("{}").fairPlay, FairPlayMode::Off);
    EXPECT_EQ(Config::FromText(R"({"fairPlay":"record"})").fairPlay, FairPlayMode::Record);
    EXPECT_EQ(Config::FromText(R"({"fairPlay":"enforce"})").fairPlay, FairPlayMode::Enforce);
    // An unknown mode throws instead of falling back to off, so a misspelt setting cannot silently
    // disable the check.
    EXPECT_THROW(Config::FromText(R"({"fairPlay":"strict"})"), std::runtime_error);
    EXPECT_THROW(Config::FromText(R"({"fairPlay":"enforce","fairPlayWorkers":0})"), std::runtime_error);
    ServerOptions o;
    o.dbPath = UniqueTempPath("fairplay.db");
    o.configJson = R"({"fairPlay":"enforce"})";
    o.synchronousFull = false;
    // No replayVerifier is set in these options. Construction goes through, and it is Start() that
    // refuses.
    GameApiServer srv(o);
    EXPECT_FALSE(srv.Start());
}

// Checks run side by side up to the pool's size; beyond its queue a caller is turned away at once.
TEST(ReplayVerifierPool, RunsChecksInParallelAndRefusesBeyondItsQueue) {
    std::mutex m;
    std::condition_variable cv;
    int running = 0, most = 0;
    bool release = false;
    ReplayVerifierPool pool(
        [&](const ReplayRequest&) {
            std::unique_lock lock(m);
            most = std::max(most, ++running);
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
            --running;
            return ReplayVerdict{true, 1, 1, 0, "verified", {}};
        },
        2, 1);
    std::vector<std::thread> callers;
    std::atomic<int> verified{0};
    const auto call = [&] {
        callers.emplace_back([&] {
            if (auto v = pool.Verify({}); v && v->verified) ++verified;
        });
    };
    // One at a time, so that each has left the queue for a thread before the next comes.
    for (int n = 1; n <= 2; ++n) {
        call();
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return running == n; });
    }
    call();
    while (pool.Waiting() < 1) std::this_thread::yield();
    // Two run, one waits in the queue: a fourth has no room.
    EXPECT_FALSE(pool.Verify({}));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    for (auto& t : callers) t.join();
    EXPECT_EQ(verified.load(), 3);
    EXPECT_EQ(most, 2);
}

}  // namespace
}  // namespace server::test

namespace server::test {
namespace {

// Waiting checks are taken by the player who spent the least CPU time: a player whose checks cost
// much waits behind one whose did not, its checks wait behind each other, and it has at most its
// share waiting.
TEST(ReplayVerifierPool, TakesThePlayerWhoSpentLeastFirstAndBoundsEachPlayersShare) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false, busy = false;
    std::vector<std::string> order;
    ReplayVerifierPool pool(
        [&](const ReplayRequest& r) {
            std::unique_lock lock(m);
            order.push_back(r.replay);
            busy = true;
            cv.notify_all();
            cv.wait(lock, [&] { return release || r.replay != "a0"; });
            return ReplayVerdict{true, 1, 1, r.replay[0] == 'a' ? 0.5 : 0.0, "verified", {}};
        },
        1, 10, 2);
    std::vector<std::thread> callers;
    const auto call = [&](std::string name, std::string player) {
        callers.emplace_back([&pool, name, player] { pool.Verify(ReplayRequest{name, {}, {}, {}, {}, 10, {}, {}}, player); });
    };
    call("a0", "a");
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return busy; });
    }
    call("a1", "a");
    while (pool.Waiting() < 1) std::this_thread::yield();
    call("a2", "a");
    while (pool.Waiting() < 2) std::this_thread::yield();
    EXPECT_FALSE(pool.Verify(ReplayRequest{"a3", {}, {}, {}, {}, 10, {}, {}}, "a"));  // a's share is full
    call("b1", "b");
    while (pool.Waiting() < 3) std::this_thread::yield();
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    for (auto& t : callers) t.join();
    EXPECT_EQ(order, (std::vector<std::string>{"a0", "b1", "a1", "a2"}));
}

}  // namespace
}  // namespace server::test
