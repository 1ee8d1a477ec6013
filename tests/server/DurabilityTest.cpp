// Real quorvix-server processes: one is killed with SIGKILL in the middle of a burst of score
// saves (every save it acknowledged must be stored afterwards, and the store must be sound), and
// three share a port and a PostgreSQL database (entries, saves, credits and payouts stay exact,
// also when one of them is killed).
#include "server/Crypto.h"
#include "server/Database.h"
#include "engine/net/SignedEnvelope.h"
#include "tests/server/PgCluster.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using server::test::PgCluster;

// WriteConfig puts this secret into the servers' configuration and Signed() signs with it, so a
// postback from the tests matches what the started servers expect. The two must stay the same
// value.
constexpr const char* kPostbackSecret = "postback-secret-for-process-tests";

// A default Child means nothing was started: pid -1 makes Stop do nothing, and port 0 fails the
// tests' "did not start" checks. A process that ran but never announced itself has a real pid and
// still port 0, so it can be stopped all the same.
struct Child {
    pid_t pid = -1;
    std::string baseUrl;
    int port = 0;
};

// Starts quorvix-server on `port` (0: a free one) and waits for its "listening" line.
Child Launch(const std::string& db, const std::string& config, int port = 0, bool reusePort = false) {
    // The pipe brings the child's standard output to the test: the child writes into out[1], the
    // test reads from out[0].
    int out[2];
    if (pipe(out) != 0) return {};
    const std::string portText = std::to_string(port);
    const pid_t pid = fork();
    if (pid == 0) {
        // The setting survives execv of an ordinary binary, so it has to be made here, between
        // fork and execv, to hold for the server itself.
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that dies takes its servers along
        // Standard output becomes the pipe's write end. The two original descriptors can then be
        // closed, since the duplicate keeps the pipe open across execv.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // The pointers refer to strings owned by this function and its caller. They stay valid in
        // the forked copy until execv replaces the process image.
        std::vector<const char*> args = {QUORVIX_SERVER_BINARY, "--port", portText.c_str(), "--db", db.c_str(), "--quiet"};
        if (!config.empty()) args.insert(args.end(), {"--config", config.c_str()});
        if (reusePort) args.push_back("--reuse-port");
        // execv finds the end of the argument list by this null pointer, so it must come last,
        // after the optional arguments.
        args.push_back(nullptr);
        execv(QUORVIX_SERVER_BINARY, const_cast<char* const*>(args.data()));
        // Reached only if execv failed. _exit skips the exit handlers and the stdio buffers copied
        // from the test process, which must not run or be flushed twice. The parent then reads end
        // of file and returns a Child with port 0.
        _exit(127);
    }
    // The parent has to drop its own write end before reading. Otherwise the pipe would still have
    // a writer after the child died, and the read loop would wait forever instead of seeing end of
    // file.
    close(out[1]);
    Child c;
    c.pid = pid;
    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    close(out[0]);
    const std::string prefix = "listening ";
    // rfind with position 0 tests whether the line starts with the prefix. An empty or different
    // line leaves baseUrl empty and port 0, which callers take as a failed start.
    if (line.rfind(prefix, 0) == 0) {
        c.baseUrl = line.substr(prefix.size());
        c.port = std::stoi(c.baseUrl.substr(c.baseUrl.rfind(':') + 1));
    }
    return c;
}

// Sends the signal and waits for the process to end, so the caller may open the database or delete
// the folder right after. A second call on the same Child does nothing, which lets a test stop its
// servers and TearDown go over them again.
void Stop(Child& c, int signal = SIGTERM) {
    // The guard matters beyond saving work: kill with pid -1 signals every process the user may
    // signal, and with 0 the whole process group.
    if (c.pid <= 0) return;
    kill(c.pid, signal);
    int status = 0;
    waitpid(c.pid, &status, 0);
    c.pid = -1;
}

// One request, answered as JSON. No connection or a status other than 200 gives null, and a body
// that does not parse gives a discarded value, which is neither null nor an object; is_object()
// therefore rules out both. A request can also be refused with status 200, so callers compare
// "success" with the text "true".
json Call(httplib::Client& cli, const std::string& method, const std::string& path, const std::string& access,
          const json& body = nullptr, const httplib::Headers& extra = {}) {
    httplib::Headers h = extra;
    if (!access.empty()) h.emplace("Authorization", "Bearer " + access);
    // The body is used for POST only; a GET ignores it.
    auto r = method == "GET" ? cli.Get(path.c_str(), h)
                             : cli.Post(path.c_str(), h, body.dump(), "application/json");
    if (!r || r->status != 200) return nullptr;
    // The false turns off exceptions, so a broken body cannot throw inside a client thread, where
    // it would end the whole test program.
    return json::parse(r->body, nullptr, false);
}

// A folder of its own for one test.
std::filesystem::path Scratch(const std::string& name) {
    const char* root = std::getenv("VANTO_TEST_TMP");
    // The process id keeps test programs that run side by side out of each other's folders.
    const std::filesystem::path dir =
        std::filesystem::path(root ? root : "/tmp") / (name + "-" + std::to_string(getpid()));
    // Process ids are reused, so a folder of the same name may be left from an earlier run.
    // Clearing it keeps an old database from being opened as a new one.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string WriteConfig(const std::filesystem::path& dir, const json& tournaments) {
    const std::string path = (dir / "config.json").string();
    // The stream is a temporary, destroyed at the end of this statement. The file is thus flushed
    // and closed before the path is returned and a server reads it.
    std::ofstream(path) << json{{"games", {"vanto"}},
                                {"postbackSecret", kPostbackSecret},
                                {"maxPostbackTokens", 1000},
                                // Every test client registers from one address and device.
                                {"throttle", {{"guestsPerAddress", 1000}, {"guestsPerDevice", 1000}}},
                                {"tournaments", tournaments}}
                               .dump();
    return path;
}

enum class Store { kSqlite, kPostgres };

// The test's database: a file in `dir`, or a new database of the test cluster ("" when
// PostgreSQL is not there; the test skips).
std::string TestDatabase(Store store, const std::filesystem::path& dir) {
    if (store == Store::kSqlite) return (dir / "quorvix.db").string();
    PgCluster* pg = PgCluster::Get();
    return pg ? pg->NewDatabase() : std::string();
}

// Returns the first column of the first row, or -1 when there is no row, which no real count can
// equal.
std::int64_t Count(server::Database& db, const char* sql) {
    server::Database::Reader rd(db);
    auto s = rd.Prepare(sql);
    return s.Step() ? s.Int(0) : -1;
}

// Players whose balance differs from the sum of their ledger.
std::int64_t BalancesOffTheLedger(server::Database& db) {
    // The LEFT JOIN keeps players without ledger rows, and COALESCE turns their missing sum into
    // 0. A balance of 0 with no rows is therefore right, while a balance of 500 with no rows is
    // counted. The subquery has a name because older PostgreSQL releases refuse one without.
    return Count(db,
                 "SELECT COUNT(*) FROM (SELECT u.id FROM users u LEFT JOIN ledger l ON l.user_id=u.id "
                 "GROUP BY u.id, u.balance HAVING u.balance <> COALESCE(SUM(l.amount), 0)) off");
}

class Durability : public ::testing::TestWithParam<Store> {};

// Four clients enter and save in a loop while the main thread kills the server under them. Each
// save carries a score no other save has, so an acknowledgement can be matched with its own row
// after the restart.
TEST_P(Durability, AcknowledgedSavesSurviveSigkill) {
    const std::filesystem::path dir = Scratch("durability");
    const std::string db = TestDatabase(GetParam(), dir);
    if (db.empty()) GTEST_SKIP() << PgCluster::Why();
    // The tournament below starts ten seconds in the past and lasts an hour, so it is open from
    // the first request to the last.
    const std::int64_t now = std::time(nullptr);
    const std::string config =
        WriteConfig(dir, {{{"key", "burst"}, {"name", "Burst"}, {"start", now - 10}, {"durationSeconds", 3600}}});

    Child child = Launch(db, config);
    ASSERT_GT(child.port, 0) << "server did not start";

    constexpr int kClients = 4;
    std::mutex mutex;
    // Holds only scores whose reply said "true". A save that was stored but whose reply was lost
    // in the kill is not in here, and the test makes no claim about it.
    std::vector<std::int64_t> acknowledged;
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
    // Shared by the client threads. The atomic increment is what makes scores unique, and the
    // search for missing saves rests on that.
    std::atomic<std::int64_t> nextScore{1000};
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            httplib::Client cli("127.0.0.1", child.port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            json guest =
                Call(cli, "POST", "/register_newuser?appGameUid=vanto", "", json{{"device_token", "d"}});
            if (guest.is_null()) return;
            const std::string access = guest["data"]["token"];
            json list = Call(cli, "GET", "/view_all_tournaments?appGameUid=vanto", access);
            const std::string id = std::to_string(list["data"][0]["id"].get<std::int64_t>());
            // Counted after registering and finding the tournament, so the timing of the burst
            // starts when the clients are about to save.
            ++ready;
            while (!stop) {
                json entry = Call(cli, "GET", "/enter_tournament?tournamentId=" + id, access);
                if (entry.is_null()) break;
                const std::int64_t score = nextScore++;
                json saved = Call(cli, "POST", "/save_game_scores", access,
                                  json{{"token", entry["data"]["token"]}, {"score", std::to_string(score)}});
                if (saved.is_null()) break;  // the server is gone: this save was not acknowledged
                if (saved["success"] == "true") {
                    std::lock_guard lock(mutex);
                    acknowledged.push_back(score);
                }
            }
        });
    }
    while (ready < kClients) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Let the burst run until a fair number of saves is acknowledged (slower under sanitizers),
    // then kill the server while requests are in flight.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The clients are still appending, so even the size has to be read under the mutex.
    auto count = [&] {
        std::lock_guard lock(mutex);
        return acknowledged.size();
    };
    while (count() < 40 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // SIGKILL cannot be caught, so no shutdown code gets to write anything out. `stop` is set only
    // afterwards, because the clients must still be sending at this moment.
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    stop = true;
    // The threads hold references to this function's locals, so they are joined before an
    // assertion below can leave the function. After the join `acknowledged` is read without the
    // mutex.
    for (auto& t : clients) t.join();
    // Confirms that the signal ended the server. One that had exited by itself earlier would make
    // the check for stored saves meaningless.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(acknowledged.size(), 20u) << "the burst was too short to mean anything";

    // Restart on the same file: it opens, and every acknowledged save is there.
    Child again = Launch(db, config);
    ASSERT_GT(again.port, 0) << "server did not restart on the killed database";
    {
        httplib::Client cli("127.0.0.1", again.port);
        // The request carries no token, so it only asks whether the restarted server answers.
        EXPECT_TRUE(Call(cli, "GET", "/TermsAndConditions", "").is_object());
    }
    kill(again.pid, SIGTERM);
    // The server must have exited before the test opens the same database for its checks.
    waitpid(again.pid, &status, 0);

    server::Database store(db, false);
    EXPECT_EQ(store.IntegrityCheck(), "ok");
    size_t missing = 0;
    {
        server::Database::Reader rd(store);
        for (std::int64_t score : acknowledged) {
            auto find = rd.Prepare(
                "SELECT COUNT(*) FROM scores s JOIN matches m ON m.id=s.match_id WHERE s.score=? AND m.score=?");
            // The score is looked up both as a saved row and as the result of its match; they
            // agree because a match gets a single save in this test. A count of 0 is a lost save
            // and 2 a save stored twice, and either one counts as missing.
            find.Bind(1, score).Bind(2, score);
            if (!find.Step() || find.Int(0) != 1) ++missing;
        }
    }
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged saves";
    std::printf("%zu acknowledged saves before SIGKILL, %zu missing after restart\n", acknowledged.size(),
                missing);
    std::filesystem::remove_all(dir);
}

// Started without a configuration, the server offers the built-in tournaments, not an empty list.
TEST(StandAlone, WithoutConfigurationServesTheBuiltInTournaments) {
    const std::filesystem::path dir = Scratch("standalone");
    // The empty path makes Launch leave out --config altogether.
    Child child = Launch((dir / "quorvix.db").string(), "");
    ASSERT_GT(child.port, 0) << "server did not start";
    httplib::Client cli("127.0.0.1", child.port);
    json guest = Call(cli, "POST", "/register_newuser?appGameUid=vanto", "", json{{"device_token", "d"}});
    ASSERT_TRUE(guest.is_object() && guest["success"] == "true") << guest;
    json list = Call(cli, "GET", "/view_all_tournaments?appGameUid=vanto", guest["data"]["token"]);
    // The reply is already in hand, so the server is stopped before the assertions below can leave
    // the test.
    Stop(child);
    ASSERT_TRUE(list.is_object());
    std::vector<std::string> names;
    for (const auto& t : list["data"]) names.push_back(t["name"]);
    EXPECT_NE(std::find(names.begin(), names.end(), "Daily Chase"), names.end()) << list;
    std::filesystem::remove_all(dir);
}

// The lambda supplies the last part of the test name, as in
// Store/Durability.AcknowledgedSavesSurviveSigkill/Sqlite, in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Store, Durability, ::testing::Values(Store::kSqlite, Store::kPostgres),
                         [](const auto& info) { return info.param == Store::kSqlite ? "Sqlite" : "Postgres"; });

// Three server processes on one PostgreSQL database.
class ThreeProcesses : public ::testing::Test {
  protected:
    // Each test gets a folder with its own name in it and a new database. A skip here keeps the
    // test body from running, but TearDown still runs, with no children to stop.
    void SetUp() override {
        dir = Scratch("three-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        db = TestDatabase(Store::kPostgres, dir);
        if (db.empty()) GTEST_SKIP() << PgCluster::Why();
    }
    void TearDown() override {
        // The processes go first, as they may still be using files in the folder.
        for (auto& c : children) Stop(c);
        std::filesystem::remove_all(dir);
    }
    // Starts three processes: on one shared port, or on three ports of their own.
    void StartThree(const std::string& config, bool onePort) {
        // For a shared port the number is chosen once, since all three processes must be given the
        // same one. With 0 each process finds its own.
        const int port = onePort ? PgCluster::FreePort() : 0;
        for (int i = 0; i < 3; ++i) {
            // The child is stored before the check, so TearDown also stops a process that started
            // but never announced a port.
            children.push_back(Launch(db, config, port, onePort));
            ASSERT_GT(children.back().port, 0) << "server " << i << " did not start";
        }
    }
    // The signature covers the exact text of the body. Call sends body.dump() as well, and dumping
    // the same value gives the same text, so what is signed is what is sent.
    static std::string Signed(const json& body) { return engine::net::SignPostbackBody(body.dump(), kPostbackSecret); }
    // Credits `tokens` to a player through a signed postback. The number travels as text and the
    // player as "O_" plus the id, so user 7 becomes "O_7". A lost reply and a refusal both return
    // false.
    static bool Credit(httplib::Client& cli, std::int64_t user, int tokens, const std::string& event) {
        const json body = {{"rewards", std::to_string(tokens)}, {"appuserid", "O_" + std::to_string(user)}, {"eventId", event}};
        const json r = Call(cli, "POST", "/ispostback", "", body, {{engine::net::kPostbackSignatureHeader, Signed(body)}});
        return r.is_object() && r["success"] == "true";
    }
    // Sends the same request from three threads at once, one to each process; returns how many
    // were taken (success "true") and the bodies.
    std::vector<json> AtOnce(const std::function<json(httplib::Client&)>& request) {
        // Sized in advance, so each thread writes its own element and no lock is needed.
        std::vector<json> replies(3);
        std::atomic<int> ready{0};
        std::vector<std::unique_ptr<httplib::Client>> clients;
        for (auto& c : children) {
            clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", c.port));
            clients.back()->set_keep_alive(true);
            clients.back()->set_tcp_nodelay(true);
            Call(*clients.back(), "GET", "/TermsAndConditions", "");  // connected before the race
        }
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([&, i] {
                // The threads spin instead of sleeping, so that all three are let go as close
                // together as possible. A sleep would spread the requests out and might hide a
                // race.
                ++ready;
                while (ready < 3) {
                }
                replies[i] = request(*clients[i]);
            });
        for (auto& t : threads) t.join();
        return replies;
    }
    // A null or unreadable reply counts as not taken, because only objects are asked for
    // "success".
    static int Taken(const std::vector<json>& replies) {
        int n = 0;
        for (const auto& r : replies) n += r.is_object() && r["success"] == "true";
        return n;
    }

    std::filesystem::path dir;
    std::string db;
    std::vector<Child> children;
};

// The same second save, postback, purchase receipt and refresh token, sent to three processes at
// the same instant: each is taken once.
TEST_F(ThreeProcesses, TheSameRequestAtThreeProcessesIsTakenOnce) {
    const std::int64_t now = std::time(nullptr);
    const std::string config = (dir / "config.json").string();
    // Written here and not by WriteConfig because purchases also need a receipt secret, a package
    // name and a product list.
    std::ofstream(config) << json{{"games", {"vanto"}},
                                  {"postbackSecret", kPostbackSecret},
                                  {"receiptSecret", "receipt-secret-for-process-tests"},
                                  {"throttle", {{"guestsPerAddress", 1000}, {"guestsPerDevice", 1000}}},
                                  {"packageName", "com.vanto.game"},
                                  {"products", {{"100", 100}}},
                                  {"tournaments",
                                   {{{"key", "paid"}, {"name", "Paid"}, {"entryFee", 1}, {"start", now - 10},
                                     {"durationSeconds", 3600}}}}}
                                 .dump();
    // Separate ports let AtOnce address each process by itself. On a shared port the kernel would
    // choose, and two requests might land in the same process.
    StartThree(config, false);
    // The single requests all go to the first process. The others must find the player, the
    // session and the entry in the shared database when the races reach them.
    httplib::Client cli("127.0.0.1", children[0].port);
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // A player of its own each round: the loser of the refresh race may end the session (a
        // rotated refresh token seen again is taken for a stolen one).
        json guest = Call(cli, "POST", "/register_newuser?appGameUid=vanto", "", json{{"device_token", "d"}});
        ASSERT_TRUE(guest.is_object() && guest["success"] == "true") << guest;
        std::string access = guest["data"]["token"], refresh = guest["data"]["refresh"];
        const std::int64_t user = guest["data"]["userId"];
        const std::string id = std::to_string(
            Call(cli, "GET", "/view_all_tournaments?appGameUid=vanto", access)["data"][0]["id"].get<std::int64_t>());
        // The event id is new in each round but the same in the three racing requests, so they are
        // one event delivered three times.
        const json postback = {{"rewards", "10"}, {"appuserid", "O_" + std::to_string(user)}, {"eventId", "ev-" + std::to_string(round)}};
        EXPECT_EQ(Taken(AtOnce([&](httplib::Client& c) {
                      return Call(c, "POST", "/ispostback", "", postback, {{engine::net::kPostbackSignatureHeader, Signed(postback)}});
                  })),
                  1);
        const std::string tx = "GPA." + std::to_string(round);
        // The signed receipt names the same product, transaction, package and player as the
        // request around it, and each round has its own transaction id.
        const json purchase = {{"transaction_id", tx}, {"product_id", "100"}, {"tokens", "100"},
                               {"receipt", server::crypto::Base64Encode(engine::net::SignReceipt(
                                               {"100", tx, "com.vanto.game", now, std::to_string(user)}, "receipt-secret-for-process-tests"))},
                               {"package_name", "com.vanto.game"}};
        // The same player hears "credited" from each; the ledger shows one credit (checked below).
        EXPECT_EQ(Taken(AtOnce([&](httplib::Client& c) { return Call(c, "POST", "/buy_tokens", access, purchase); })), 3);
        json entry = Call(cli, "GET", "/enter_tournament?tournamentId=" + id, access);
        ASSERT_TRUE(entry.is_object() && entry["success"] == "true") << entry;
        const std::string token = entry["data"]["token"];
        // The first save is made alone, so the race below is over the second save of a match that
        // already has one.
        ASSERT_EQ(Call(cli, "POST", "/save_game_scores", access, json{{"token", token}, {"score", "100"}})["success"], "true");
        EXPECT_EQ(Taken(AtOnce([&](httplib::Client& c) {
                      return Call(c, "POST", "/save_game_scores", access, json{{"token", token}, {"score", "200"}});
                  })),
                  1);
        const auto rotated = AtOnce([&](httplib::Client& c) {
            return Call(c, "POST", "/refresh", "", json{{"token", access}, {"refresh", refresh}});
        });
        // One rotation: a process that sees it already done answers with the same pair (the
        // grace for a lost reply), and no other pair is minted.
        EXPECT_GE(Taken(rotated), 1);
        // Equal replies dump to equal text, so the set's size is the number of different token
        // pairs handed out. Two processes that each rotated would leave two.
        std::set<std::string> pairs;
        for (const auto& r : rotated)
            if (r.is_object() && r["success"] == "true") pairs.insert(r["data"].dump());
        EXPECT_EQ(pairs.size(), 1u);
    }
    for (auto& c : children) Stop(c);
    server::Database store(db, false);
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM ledger WHERE reason='postback'"), kRounds);
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM ledger WHERE reason='purchase'"), kRounds);
    // Two per round, the single save of 100 and one of the three saves of 200: 16 rows for 8
    // rounds.
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM scores"), 2 * kRounds);
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM used_refresh"), kRounds);
    // Balances are stored in hundredths of a token. Each player gets 10 from the postback and 100
    // from the purchase and pays 1 to enter: 109 tokens, or 10900. A postback credited twice would
    // give 11900 and drop the player from this count.
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM users WHERE balance=(10 + 100 - 1) * 100"), kRounds);
    EXPECT_EQ(BalancesOffTheLedger(store), 0);
}

// Clients entering, saving twice and being credited against three processes on one port; one
// process is killed with SIGKILL halfway, and the other two carry on. Afterwards every
// acknowledged save is stored, every entry charged once and every balance equals its ledger.
TEST_F(ThreeProcesses, OnOnePortTheyShareTheLoadAndCarryOnWhenOneIsKilled) {
    const std::int64_t now = std::time(nullptr);
    StartThree(WriteConfig(dir, {{{"key", "paid"}, {"name", "Paid"}, {"entryFee", 1}, {"start", now - 10},
                                  {"durationSeconds", 3600}}}),
               true);
    const int port = children[0].port;
    constexpr int kClients = 12;
    std::mutex mutex;
    std::vector<std::int64_t> acknowledged;
    std::atomic<int> entries{0}, failures{0}, ready{0};
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> nextScore{1000};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // `c` is captured by value because the loop goes on changing it while the thread runs; it
        // makes the event id of the starting credit unique.
        clients.emplace_back([&, c] {
            auto cli = std::make_unique<httplib::Client>("127.0.0.1", port);
            cli->set_keep_alive(true);
            cli->set_tcp_nodelay(true);
            json guest = Call(*cli, "POST", "/register_newuser?appGameUid=vanto", "", json{{"device_token", "d"}});
            if (!guest.is_object() || guest["success"] != "true") return;
            const std::string access = guest["data"]["token"];
            // At a fee of 1 the credit pays for 1000 entries, so that a client does not run out of
            // tokens during the second or so of play.
            if (!Credit(*cli, guest["data"]["userId"], 1000, "start-" + std::to_string(c))) return;
            json list = Call(*cli, "GET", "/view_all_tournaments?appGameUid=vanto", access);
            const std::string id = std::to_string(list["data"][0]["id"].get<std::int64_t>());
            ++ready;
            while (!stop) {
                json entry = Call(*cli, "GET", "/enter_tournament?tournamentId=" + id, access);
                if (entry.is_object() && entry["success"] == "true") {
                    ++entries;
                    // First scores end in 1 and their doubles in 2: 1000 gives 10001 and then
                    // 20002. No value can occur twice among the saves, which the check for exactly
                    // one stored row needs.
                    const std::int64_t score = nextScore.fetch_add(1) * 10 + 1;  // no first score is another's double
                    const std::string token = entry["data"]["token"];
                    // Both saves use the token of one entry, the second with the higher score.
                    for (std::int64_t s : {score, 2 * score}) {
                        json saved = Call(*cli, "POST", "/save_game_scores", access,
                                          json{{"token", token}, {"score", std::to_string(s)}});
                        // Without a reply the second save is not tried. The entry stays counted,
                        // and the loop goes on with a new one.
                        if (!saved.is_object()) break;
                        if (saved["success"] == "true") {
                            std::lock_guard lock(mutex);
                            acknowledged.push_back(s);
                        }
                    }
                    // Skips the reconnect below, which is only for an entry that failed.
                    continue;
                }
                // The process this connection went to is gone: a new connection finds another.
                ++failures;
                cli = std::make_unique<httplib::Client>("127.0.0.1", port);
                cli->set_keep_alive(true);
            cli->set_tcp_nodelay(true);
            }
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ready < kClients && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ready < kClients) {
        // FAIL leaves the function, and destroying a thread that was not joined ends the program.
        // The clients are therefore stopped and joined first.
        stop = true;
        for (auto& t : clients) t.join();
        FAIL() << ready << " of " << kClients << " clients got going";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Stop(children[1], SIGKILL);
    // Read after Stop has seen the process end, so the entries counted from here on measure the
    // two that remain.
    const int atKill = entries;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
    for (auto& t : clients) t.join();
    const int afterKill = entries - atKill;
    std::printf("%d entries before the kill, %d after it on the two left, %d failed requests\n", atKill, afterKill,
                failures.load());
    EXPECT_GT(atKill, 50);
    EXPECT_GT(afterKill, 50) << "the two processes left did not carry on";

    // The killed child already has pid -1 and is passed over. The other two get SIGTERM and have
    // exited before the database is read.
    for (auto& c : children) Stop(c);
    server::Database store(db, false);
    EXPECT_EQ(BalancesOffTheLedger(store), 0);
    // Each paid entry should leave one match and one ledger row. A charge without a match, or a
    // match without its charge, makes the two totals differ.
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM ledger WHERE reason='entry'"),
              Count(store, "SELECT COUNT(*) FROM matches WHERE fee>0"));
    // A multiset keeps repeats, so a save stored twice is noticed as well as one that was lost.
    std::multiset<std::int64_t> stored;
    {
        server::Database::Reader rd(store);
        auto all = rd.Prepare("SELECT score FROM scores");
        while (all.Step()) stored.insert(all.Int(0));
    }
    size_t missing = 0;
    for (std::int64_t score : acknowledged) missing += stored.count(score) != 1;
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged saves";
}

// Tournaments of two seconds, one after the other, played and settled by three processes at once
// (every balance request settles what is due): each payout is credited exactly once.
TEST_F(ThreeProcesses, EachPayoutIsCreditedOnce) {
    const std::int64_t now = std::time(nullptr);
    // Four tournaments of two seconds, each starting as the last one ends, cover now to now + 8.
    // The players go on until now + 9, which leaves time to settle the fourth.
    StartThree(WriteConfig(dir, {{{"key", "quick"}, {"name", "Quick"}, {"entryFee", 0}, {"start", now},
                                  {"durationSeconds", 2}, {"everySeconds", 2}, {"count", 4},
                                  {"payouts", {{"name", "Top 3"},
                                               {"data", {{{"position", 1}, {"amount", "30"}},
                                                         {{"position", 2}, {"amount", "20"}},
                                                         {{"position", 3}, {"amount", "10"}}}}}}}}),
               true);
    const int port = children[0].port;
    std::atomic<bool> stop{false};
    std::vector<std::thread> players;
    for (int p = 0; p < 6; ++p)
        players.emplace_back([&, p] {
            httplib::Client cli("127.0.0.1", port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            json guest = Call(cli, "POST", "/register_newuser?appGameUid=vanto", "", json{{"device_token", "d"}});
            if (!guest.is_object() || guest["success"] != "true") return;
            const std::string access = guest["data"]["token"];
            // Players start at 100 to 105 and add 7 per save, so each keeps its own remainder
            // modulo 7. Player 0 saves 107, 114 and so on, player 1 saves 108, 115; two players
            // never tie for a place.
            int score = 100 + p;
            while (!stop) {
                json list = Call(cli, "GET", "/view_all_tournaments?appGameUid=vanto", access);
                // The list can be empty once the last tournament is over. The player then only
                // goes on asking for its balance.
                if (list.is_object() && !list["data"].empty()) {
                    const std::string id = std::to_string(list["data"][0]["id"].get<std::int64_t>());
                    json entry = Call(cli, "GET", "/enter_tournament?tournamentId=" + id, access);
                    if (entry.is_object() && entry["success"] == "true")
                        Call(cli, "POST", "/save_game_scores", access,
                             json{{"token", entry["data"]["token"]}, {"score", std::to_string(score += 7)}});
                }
                Call(cli, "GET", "/show_credit", access);  // settles what is due
            }
            // A few more balance requests after the end, so that anything still due is settled
            // before the servers stop.
            for (int i = 0; i < 5; ++i) Call(cli, "GET", "/show_credit", access);
        });
    while (std::time(nullptr) < now + 9) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    for (auto& t : players) t.join();
    for (auto& c : children) Stop(c);

    server::Database store(db, false);
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM tournament_instances WHERE settled=1"), 4);
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM tournament_instances WHERE settled=0"), 0);
    const std::int64_t payouts = Count(store, "SELECT COUNT(*) FROM results WHERE payout<>''");
    // Four tournaments with three paid places give at most 12 payouts. Asking for 8 allows for a
    // round with few finishers and still shows that payouts took place.
    EXPECT_GE(payouts, 8) << "too few players placed to mean anything";
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM ledger WHERE reason='payout'"), payouts);
    // Equal totals alone could hide one payout made twice and another left out. Grouping by player
    // and reference finds the double itself.
    EXPECT_EQ(Count(store, "SELECT COUNT(*) FROM (SELECT user_id, ref FROM ledger WHERE reason='payout' "
                           "GROUP BY user_id, ref HAVING COUNT(*) > 1) twice"),
              0);
    EXPECT_EQ(BalancesOffTheLedger(store), 0);
}

}  // namespace
