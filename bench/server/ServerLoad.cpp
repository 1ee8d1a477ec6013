// Concurrent players on loopback entering a paid tournament and saving scores (every fourth match
// also takes the doubled-score offer). Prints requests per second and latency percentiles, then
// checks the database: every acknowledged save stored, every balance equal to its ledger.
//
//   vanto_server_load [--connections 32] [--seconds 3] [--sync full|normal] [--dir DIR]
#include "server/GameApiServer.h"

#include <httplib.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

struct Ack {
    std::int64_t userId;
    std::int64_t score;  // final score of the match as acknowledged
};

struct ClientResult {
    std::vector<double> enterMs, saveMs;
    std::vector<Ack> acks;
    std::int64_t userId = 0;
    std::int64_t entries = 0;
    std::int64_t failures = 0;
};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

std::int64_t Scalar(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    std::int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    int connections = 32;
    double seconds = 3;
    bool syncFull = true;
    std::string dir = (std::filesystem::temp_directory_path() / "vanto-server-load").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--connections")
            connections = std::max(1, std::atoi(v.c_str()));
        else if (a == "--seconds")
            seconds = std::atof(v.c_str());
        else if (a == "--sync")
            syncFull = v != "normal";
        else if (a == "--dir")
            dir = v;
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string dbPath = dir + "/load.db";
    const std::int64_t now = std::time(nullptr);
    constexpr double kStart = 100000, kFee = 1.5;

    server::ServerOptions o;
    o.dbPath = dbPath;
    o.synchronousFull = syncFull;
    o.threads = connections + 8;
    o.configJson = json{{"guestStartingBalance", kStart},
                        {"tournaments",
                         {{{"key", "load"},
                           {"name", "Load"},
                           {"entryFee", kFee},
                           {"start", now - 10},
                           {"durationSeconds", 86400}}}}}
                       .dump();
    server::GameApiServer srv(o);
    if (!srv.Start()) return 1;

    std::vector<ClientResult> results(static_cast<size_t>(connections));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point deadline;
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            ClientResult& r = results[static_cast<size_t>(c)];
            httplib::Client cli("127.0.0.1", srv.Port());
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            // The listening socket's backlog is small, so a burst of first connections may be refused:
            // connect again, as a client would after a failed attempt.
            auto post = [&] {
                return cli.Post("/register_newuser?appGameUid=vanto",
                                R"({"device_token":"load","device_type":"Android"})", "application/json");
            };
            auto g = post();
            for (int attempt = 0; attempt < 50 && !g; ++attempt) {
                if (attempt == 0)
                    std::fprintf(stderr, "client %d: connect failed (%s), retrying\n", c,
                                 httplib::to_string(g.error()).c_str());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                g = post();
            }
            if (!g) {
                std::fprintf(stderr, "client %d could not connect\n", c);
                std::exit(1);
            }
            const json guest = json::parse(g->body);
            r.userId = guest["data"]["userId"];
            const httplib::Headers auth = {
                {"Authorization", "Bearer " + guest["data"]["token"].get<std::string>()}};
            const json list = json::parse(cli.Get("/view_all_tournaments?appGameUid=vanto", auth)->body);
            const std::string enterPath =
                "/enter_tournament?tournamentId=" + std::to_string(list["data"][0]["id"].get<int>());
            ++ready;
            while (!go) std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::int64_t n = 0;
            while (Clock::now() < deadline) {
                auto t0 = Clock::now();
                auto e = cli.Get(enterPath.c_str(), auth);
                auto t1 = Clock::now();
                r.enterMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
                if (!e || e->status != 200) {
                    ++r.failures;
                    continue;
                }
                const json entry = json::parse(e->body);
                if (entry["success"] != "true") {
                    ++r.failures;
                    continue;
                }
                ++r.entries;
                const std::string token = entry["data"]["token"];
                std::int64_t score = 1 + (c * 1000003 + n++) % 5000000;
                const int saves = n % 4 == 0 ? 2 : 1;
                std::int64_t acked = -1;
                for (int s = 0; s < saves; ++s) {
                    const std::int64_t value = s == 0 ? score : score * 2;
                    const std::string body = json{{"token", token}, {"score", std::to_string(value)}}.dump();
                    auto t2 = Clock::now();
                    auto res = cli.Post("/save_game_scores", auth, body, "application/json");
                    auto t3 = Clock::now();
                    r.saveMs.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
                    if (res && res->status == 200 && json::parse(res->body)["success"] == "true")
                        acked = value;
                    else
                        ++r.failures;
                }
                if (acked >= 0) r.acks.push_back({r.userId, acked});
            }
        });
    }
    while (ready < connections) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto start = Clock::now();
    deadline = start + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    go = true;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    srv.Stop();

    std::vector<double> enter, save, all;
    std::int64_t entries = 0, failures = 0;
    size_t acks = 0;
    for (const auto& r : results) {
        enter.insert(enter.end(), r.enterMs.begin(), r.enterMs.end());
        save.insert(save.end(), r.saveMs.begin(), r.saveMs.end());
        entries += r.entries;
        failures += r.failures;
        acks += r.acks.size();
    }
    all = enter;
    all.insert(all.end(), save.begin(), save.end());
    std::printf("connections %d, %.1f s, synchronous=%s\n", connections, elapsed,
                syncFull ? "FULL" : "NORMAL");
    std::printf("requests %zu (%.0f/s), entries %lld, saves %zu, refused or failed %lld\n", all.size(),
                all.size() / elapsed, static_cast<long long>(entries), save.size(),
                static_cast<long long>(failures));
    std::printf("latency ms    p50     p99     max\n");
    std::printf("  enter    %7.2f %7.2f %7.2f\n", Percentile(enter, 0.5), Percentile(enter, 0.99),
                Percentile(enter, 1.0));
    std::printf("  save     %7.2f %7.2f %7.2f\n", Percentile(save, 0.5), Percentile(save, 0.99),
                Percentile(save, 1.0));
    std::printf("  all      %7.2f %7.2f %7.2f\n", Percentile(all, 0.5), Percentile(all, 0.99),
                Percentile(all, 1.0));

    // Consistency: every acknowledged save is the stored score of its match, every balance is the
    // starting balance less the fees of the entries made, and equals the sum of its ledger.
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.c_str(), &db);
    bool ok = Scalar(db, "SELECT COUNT(*) FROM users") == connections;
    const std::string integrity = [&] {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
        std::string v =
            sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
        sqlite3_finalize(s);
        return v;
    }();
    ok = ok && integrity == "ok";
    size_t missing = 0, badBalances = 0;
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM matches WHERE user_id=? AND score=?", -1, &find, nullptr);
    for (const auto& r : results) {
        for (const Ack& a : r.acks) {
            sqlite3_bind_int64(find, 1, a.userId);
            sqlite3_bind_int64(find, 2, a.score);
            if (sqlite3_step(find) != SQLITE_ROW || sqlite3_column_int64(find, 0) < 1) ++missing;
            sqlite3_reset(find);
        }
        const std::string u = std::to_string(r.userId);
        const std::int64_t balance = Scalar(db, "SELECT balance FROM users WHERE id=" + u);
        const std::int64_t ledger = Scalar(db, "SELECT SUM(amount) FROM ledger WHERE user_id=" + u);
        const std::int64_t matches = Scalar(db, "SELECT COUNT(*) FROM matches WHERE user_id=" + u);
        const std::int64_t expected =
            static_cast<std::int64_t>(kStart * 100) - r.entries * static_cast<std::int64_t>(kFee * 100);
        if (balance != ledger || balance != expected || matches != r.entries) ++badBalances;
    }
    sqlite3_finalize(find);
    sqlite3_close(db);
    ok = ok && missing == 0 && badBalances == 0;
    std::printf("consistency: integrity %s, %zu acknowledged saves, %zu missing, %zu balances off -> %s\n",
                integrity.c_str(), acks, missing, badBalances, ok ? "OK" : "FAILED");
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
