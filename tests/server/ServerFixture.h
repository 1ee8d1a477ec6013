/*
 * Runs each test against a real GameApiServer inside the test process, reached over HTTP. SetUp
 * fills the shared options, lets a derived suite alter them, starts the server and then connects
 * the client. The helpers build on one another from there: Get and Post turn answers into a Reply,
 * NewGuest supplies the access token that the other calls send, and Enter gives the match token
 * that Save needs. Tests move time by writing `now`, and StoredText looks past the API into the
 * database.
 */
#pragma once
// A game API server on a loopback port with a clock the test moves, and a small HTTP client that
// speaks the exchanges the way the game client does.
#include "server/Database.h"
#include "server/GameApiServer.h"
#include "engine/net/SignedEnvelope.h"
#include "tests/server/PgCluster.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace server::test {

using nlohmann::json;

// Tournament times in TestConfig are offsets from this, so changing it moves them all together.
inline constexpr std::int64_t kT0 = 1'800'000'000;  // the fixture's "now" at start
inline constexpr const char* kReceiptSecret = "receipt-secret-for-tests";
inline constexpr const char* kFacebookSecret = "facebook-secret-for-tests";
inline constexpr const char* kPostbackSecret = "postback-secret-for-tests";

// At kT0 the first three tournaments are 100 seconds into their 1000 and "Later" is still 500
// seconds away. "Free Run" has a period of 2000, so a test that adds 2000 to the clock is past the
// first end at kT0 + 900. Suites that need another setting parse this text in ModifyOptions and
// change single keys.
inline std::string TestConfig() {
    json c = {
        {"games", {"vanto"}},
        {"receiptSecret", kReceiptSecret},
        {"facebookSecret", kFacebookSecret},
        {"postbackSecret", kPostbackSecret},
        {"guestStartingBalance", 20},
        {"rewardedVideoTokens", 5},
        {"products", {{"100", 100}, {"500", 500}}},
        {"imageMaxBytes", 64 * 1024},
        {"otp", {{"ttlSeconds", 300}, {"maxAttempts", 3}, {"resendIntervalSeconds", 30}, {"maxPerHour", 3}}},
        {"ads",
         {{"campaigns",
           {{{"id", "b1"},
             {"kind", "banner"},
             {"format", "png"},
             {"title", "Vanto"},
             {"clickUrl", "https://example.com/b1"}},
            {{"id", "f1"},
             {"kind", "fullscreen"},
             {"format", "gif"},
             {"title", "Go"},
             {"clickUrl", "https://example.com/f1"}}}}}},
        {"tournaments",
         {{{"key", "free"},
           {"name", "Free Run"},
           {"entryFee", 0},
           {"f2p", true},
           {"start", kT0 - 100},
           {"durationSeconds", 1000},
           {"everySeconds", 2000},
           {"payout", "60"},
           {"payouts",
            {{"name", "Top 2"},
             {"data", {{{"position", 1}, {"amount", "30"}}, {{"position", 2}, {"amount", "20"}}}}}},
           {"rules", {"One run per entry.", "Best score counts."}},
           {"level", "3"}},
          {{"key", "paid"},
           {"name", "Paid Chase"},
           {"entryFee", 10},
           {"start", kT0 - 100},
           {"durationSeconds", 1000},
           {"payout", "100"},
           {"payouts", {{"name", "Top 1"}, {"data", {{{"position", 1}, {"amount", "100"}}}}}}},
          {{"key", "locked"},
           {"name", "Locked"},
           {"entryFee", 1},
           {"password", "s3cret"},
           {"start", kT0 - 100},
           {"durationSeconds", 1000}},
          {{"key", "later"},
           {"name", "Later"},
           {"entryFee", 0},
           {"start", kT0 + 500},
           {"durationSeconds", 100}}}}};
    return c.dump();
}

struct Reply {
    int status = 0;
    json body;
    // Success is the text "true", not a JSON boolean; a boolean here would make value() throw a
    // type error. Without an answer the status is 0, so this is false.
    bool Ok() const { return status == 200 && body.is_object() && body.value("success", "") == "true"; }
    std::string Message() const { return body.is_object() ? body.value("message", "") : ""; }
    // Returns a copy, with null for a missing key or a body that is no object, since reading an
    // absent key of a const json is undefined.
    json operator[](const char* key) const {
        return body.is_object() && body.contains(key) ? body[key] : json();
    }
};

inline std::string Base64(const std::string& s) {
    std::string out(sodium_base64_ENCODED_LEN(s.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The length macro counts the terminating NUL: 3 input bytes give 5, of which 4 are text.
    out.resize(out.size() - 1);
    return out;
}

// The path depends on stem, test and process, so a second call with the same stem in one test
// returns the same path and deletes what the first left there. Use different stems for files that
// must coexist.
inline std::string UniqueTempPath(const std::string& stem) {
    const char* root = std::getenv("VANTO_TEST_TMP");
    std::filesystem::path dir = root ? root : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(dir);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = stem + "-" + (info ? std::string(info->test_suite_name()) + "-" + info->name() : "x") +
                       "-" + std::to_string(::getpid());
    // Names of parameterized tests contain slashes, which would otherwise become folders that do
    // not exist.
    for (char& ch : name)
        if (ch == '/') ch = '_';
    const auto path = dir / name;
    // Process ids recur, so an earlier run may have left files under this name. The side files go
    // too: a stale SQLite write-ahead log must not meet a new database.
    std::filesystem::remove_all(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
    std::filesystem::remove_all(path.string() + "-images");
    std::filesystem::remove(path.string() + "-code.key");
    return path.string();
}

// The store a test runs against. Suites instantiate their tests for both with
// VANTO_ON_BOTH_STORES(Suite); a plain TEST_F runs on SQLite.
enum class Store { kSqlite, kPostgres };

inline std::string StoreName(const ::testing::TestParamInfo<Store>& info) {
    return info.param == Store::kSqlite ? "Sqlite" : "Postgres";
}

// Use it at namespace scope beside the suite, whose tests must be TEST_P. The store names are
// fully qualified, so it also works outside this namespace.
#define VANTO_ON_BOTH_STORES(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(Store, Suite, ::testing::Values(::server::test::Store::kSqlite,            \
                                                             ::server::test::Store::kPostgres),         \
                             ::server::test::StoreName)

class ServerTest : public ::testing::TestWithParam<Store> {
  protected:
    Store CurrentStore() const {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A plain TEST_F has no parameter, and GetParam() would abort there.
        return info && info->value_param() ? GetParam() : Store::kSqlite;
    }
    bool OnPostgres() const { return CurrentStore() == Store::kPostgres; }

    void SetUp() override {
        options.dbPath = UniqueTempPath("server.db");
        // Taken while dbPath is still a file path; on PostgreSQL it becomes a URL below.
        options.uploadDir = options.dbPath + "-images";
        if (OnPostgres()) {
            PgCluster* pg = PgCluster::Get();
            // Skipping returns from SetUp with srv and cli still null; the test body does not run,
            // but TearDown does.
            if (!pg) GTEST_SKIP() << PgCluster::Why();
            options.dbPath = pg->NewDatabase();
        }
        options.configJson = TestConfig();
        options.dev = true;
        options.accessTokenSeconds = 3600;
        options.bodyLimit = 4096;
        options.clock = [this] { return now.load(); };
        options.threads = 8;
        options.synchronousFull = false;
        options.passwordOpsLimit = 1;
        options.passwordMemLimit = 8192;
        // Comes after all the defaults and before the server is built, so an override sees the
        // complete options and has the last word.
        ModifyOptions(options);
        srv = std::make_unique<GameApiServer>(options);
        ASSERT_TRUE(srv->Start());
        cli = std::make_unique<httplib::Client>("127.0.0.1", srv->Port());
        cli->set_keep_alive(true);
        cli->set_tcp_nodelay(true);
    }
    void TearDown() override {
        cli.reset();  // close the keep-alive connection first, so that Stop() need not wait for it
        if (srv) srv->Stop();
    }
    virtual void ModifyOptions(ServerOptions&) {}

    // A failed connection leaves status 0 and a null body. Text that is not JSON becomes a
    // discarded value instead of an exception, so Ok() is simply false.
    static Reply Decode(const httplib::Result& r) {
        Reply out;
        if (!r) return out;
        out.status = r->status;
        out.body = json::parse(r->body, nullptr, false);
        return out;
    }
    // VendorId stays "device-1" for every player, whatever device NewGuest was given.
    static httplib::Headers Standard(const std::string& access) {
        return {{"Authorization", "Bearer " + access},
                {"QuorvixSDKVersion", "1.0.1"},
                {"Platform", "Android"},
                {"NotificationsId", "n"},
                {"AdvertisingId", "a"},
                {"VendorId", "device-1"}};
    }
    Reply Get(const std::string& path, const std::string& access = "") {
        return Decode(access.empty() ? cli->Get(path.c_str()) : cli->Get(path.c_str(), Standard(access)));
    }
    Reply Post(const std::string& path, const json& body, const std::string& access = "",
               httplib::Headers extra = {}) {
        httplib::Headers h = access.empty() ? httplib::Headers{} : Standard(access);
        // Headers is a multimap: an extra header with a standard name is sent in addition to it,
        // not in its place.
        h.insert(extra.begin(), extra.end());
        return Decode(cli->Post(path.c_str(), h, body.dump(), "application/json"));
    }
    // Sends the body untouched, so it can carry malformed JSON.
    Reply PostRaw(const std::string& path, const std::string& body, const std::string& access = "") {
        return Decode(cli->Post(path.c_str(), access.empty() ? httplib::Headers{} : Standard(access), body,
                                "application/json"));
    }

    struct Player {
        std::int64_t id = 0;
        std::string access, refresh, username;
    };
    // Tests with several players pass a different device for each. A failed registration is
    // reported first, then reading the missing id throws and ends the test.
    Player NewGuest(const std::string& device = "device-1") {
        Reply r = Post("/register_newuser?appGameUid=vanto",
                       {{"device_token", device}, {"device_type", "Android"}});
        EXPECT_TRUE(r.Ok()) << r.body;
        return {r.body["data"]["userId"].get<std::int64_t>(), r.body["data"]["token"],
                r.body["data"]["refresh"], r.body["data"]["username"]};
    }
    json Tournaments(const Player& p) {
        Reply r = Get("/view_all_tournaments?appGameUid=vanto", p.access);
        EXPECT_TRUE(r.Ok()) << r.body;
        return r.body["data"];
    }
    // The id belongs to the listed occurrence, so look it up again after moving the clock into
    // another one. An unknown name fails the test without stopping it and gives 0.
    std::int64_t TournamentId(const Player& p, const std::string& name) {
        for (const auto& t : Tournaments(p))
            if (t["name"] == name) return t["id"].get<std::int64_t>();
        ADD_FAILURE() << "no tournament " << name;
        return 0;
    }
    double Credits(const Player& p) {
        Reply r = Get("/show_credit", p.access);
        EXPECT_TRUE(r.Ok()) << r.body;
        return r.body["data"]["credits"].get<double>();
    }
    // Gives "" after a failed entry, and the test goes on.
    std::string Enter(const Player& p, std::int64_t tournamentId) {
        Reply r = Get("/enter_tournament?tournamentId=" + std::to_string(tournamentId), p.access);
        EXPECT_TRUE(r.Ok()) << r.body;
        return r.Ok() ? r.body["data"]["token"].get<std::string>() : std::string();
    }
    // The score travels as text, so a test can also send something that is no number.
    Reply Save(const Player& p, const std::string& token, const std::string& score) {
        return Post("/save_game_scores", {{"token", token}, {"score", score}}, p.access);
    }
    // The newest message of the dev outbox sent to `to`.
    std::string LastOutbox(const std::string& to) {
        Reply r = Get("/dev/outbox?to=" + httplib::detail::encode_query_param(to));
        EXPECT_TRUE(r.Ok());
        if (!r.Ok() || r.body["data"].empty()) return "";
        return r.body["data"].back()["body"];
    }
    // The first column of the first row of a query with one text parameter, read through a store
    // of its own on the test's database ("" when there is no row).
    std::string StoredText(const char* sql, const std::string& param) {
        Database db(options.dbPath, false);
        Database::Reader rd(db);
        auto s = rd.Prepare(sql);
        s.Bind(1, param);
        return s.Step() ? s.Text(0) : std::string();
    }
    // Joins all digits before cutting, so the wanted number must come last: "Code 123456, 5
    // minutes" with n = 6 gives "234565". With fewer than n digits it returns those there are.
    static std::string LastDigits(const std::string& text, size_t n) {
        std::string d;
        for (char ch : text)
            if (ch >= '0' && ch <= '9') d += ch;
        return d.size() >= n ? d.substr(d.size() - n) : d;
    }

    ServerOptions options;
    // Atomic because the server reads it through the clock callback while the test writes it.
    // Declared before srv, so it outlives the server that uses it.
    std::atomic<std::int64_t> now{kT0};
    std::unique_ptr<GameApiServer> srv;
    std::unique_ptr<httplib::Client> cli;
};

}  // namespace server::test
