// Load generator of its own process against running quorvix-server processes (one port, any
// number of processes behind it): each connection is a player who lists the tournaments, enters
// the paid one and saves twice (the score, then the doubled score of the video offer), over and
// over. Then the store is checked: every acknowledged save stored, every match charged once,
// every balance equal to its ledger.
//
//   vanto_server_scale --port P --db FILE|URL [--connections 32] [--seconds 5] [--fee 1] [--start 100000]
//
// Prints one line: "<req/s>|<rounds/s>|<p50 ms>|<p99 ms>|<list p50>|<enter p50>|<save p50>|<failed>|<check>".
#include "server/Database.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// What one connection thread gathered. The thread writes its own element and main reads it after
// the join, so no field needs a lock. Latencies of failed requests are kept as well, while entries
// grows only on an acknowledged entry.
struct Player {
    std::vector<double> listMs, enterMs, saveMs;
    std::vector<std::int64_t> acked;  // final acknowledged score of each match
    std::int64_t userId = 0, entries = 0, failures = 0;
};

// Nearest-rank percentile: the position p * (size - 1) is rounded by adding 0.5 and truncating.
// Five values at p = 0.5 give 2.5, so index 2, the middle one. The vector is taken by value
// because the sort reorders it; an empty one gives 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0, connections = 32;
    double seconds = 5, fee = 1, start = 100000;
    std::string target;
    // Arguments are read as name and value pairs, so the loop needs a value after the name and
    // steps by two.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--port")
            port = std::atoi(v.c_str());
        else if (a == "--connections")
            connections = std::max(1, std::atoi(v.c_str()));
        else if (a == "--seconds")
            seconds = std::atof(v.c_str());
        else if (a == "--db")
            target = v;
        else if (a == "--fee")
            fee = std::atof(v.c_str());
        else if (a == "--start")
            start = std::atof(v.c_str());
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (port <= 0 || target.empty()) {
        std::fprintf(stderr, "usage: vanto_server_scale --port P --db FILE|URL [--connections N] [--seconds S]\n");
        return 2;
    }

    // Sized once before the threads start and not resized afterwards, since the threads hold
    // references into it.
    std::vector<Player> players(static_cast<size_t>(connections));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point deadline;
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        threads.emplace_back([&, c] {
            Player& p = players[static_cast<size_t>(c)];
            httplib::Client cli("127.0.0.1", port);
            cli.set_keep_alive(true);
            cli.set_tcp_nodelay(true);
            auto registerGuest = [&] {
                return cli.Post("/register_newuser?appGameUid=vanto", R"({"device_token":"load"})", "application/json");
            };
            auto g = registerGuest();
            // After the first try come up to 100 more, 20 ms apart, so a client waits at least two
            // seconds before it gives up.
            for (int attempt = 0; attempt < 100 && !(g && g->status == 200); ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                g = registerGuest();
            }
            // Ends the whole process: main waits until ready reaches the number of connections,
            // which a thread that merely returned would make impossible.
            if (!g || g->status != 200) {
                std::fprintf(stderr, "client %d could not register\n", c);
                std::exit(1);
            }
            const json guest = json::parse(g->body);
            p.userId = guest["data"]["userId"];
            const httplib::Headers auth = {{"Authorization", "Bearer " + guest["data"]["token"].get<std::string>()}};
            ++ready;
            while (!go) std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::int64_t n = 0;
            while (Clock::now() < deadline) {
                auto t0 = Clock::now();
                auto l = cli.Get("/view_all_tournaments?appGameUid=vanto", auth);
                // This instant closes the list timing and opens the enter timing, so parsing the
                // list reply counts towards enter.
                auto t1 = Clock::now();
                p.listMs.push_back(Ms(t0, t1));
                json list = l && l->status == 200 ? json::parse(l->body, nullptr, false) : json();
                // A lost reply, a status other than 200 or a body that is not JSON leaves a value
                // that is not an object. A missing data field reads as null, which is empty, so it
                // is a failure too.
                if (!list.is_object() || list["data"].empty()) {
                    ++p.failures;
                    continue;
                }
                const std::string enter =
                    "/enter_tournament?tournamentId=" + std::to_string(list["data"][0]["id"].get<std::int64_t>());
                auto e = cli.Get(enter.c_str(), auth);
                auto t2 = Clock::now();
                p.enterMs.push_back(Ms(t1, t2));
                json entry = e && e->status == 200 ? json::parse(e->body, nullptr, false) : json();
                if (!entry.is_object() || entry["success"] != "true") {
                    ++p.failures;
                    continue;
                }
                ++p.entries;
                const std::string token = entry["data"]["token"];
                // The factor spreads the connections over the score range and n moves on by one
                // per match, so scores can be told apart in the store. Connection 5 at n = 0:
                // 5000015 % 4000000 = 1000015, score 1000016, then doubled to 2000032.
                const std::int64_t score = 1 + (c * 1000003 + n++) % 4000000;
                // Stays -1 when neither save is acknowledged; otherwise it ends as the last
                // acknowledged value, the one looked up in the store later.
                std::int64_t acked = -1;
                for (std::int64_t value : {score, 2 * score}) {
                    auto t3 = Clock::now();
                    auto r = cli.Post("/save_game_scores", auth, json{{"token", token}, {"score", std::to_string(value)}}.dump(),
                                      "application/json");
                    p.saveMs.push_back(Ms(t3, Clock::now()));
                    if (r && r->status == 200 && json::parse(r->body, nullptr, false).value("success", "") == "true")
                        acked = value;
                    else
                        ++p.failures;
                }
                if (acked >= 0) p.acked.push_back(acked);
            }
        });
    }
    while (ready < connections) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto t0 = Clock::now();
    // The deadline is a plain variable. It must be written before go is set: a thread that sees go
    // as true is then sure to see this value too.
    deadline = t0 + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    go = true;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();

    std::vector<double> list, enter, save, all;
    std::int64_t entries = 0, failures = 0;
    for (const auto& p : players) {
        list.insert(list.end(), p.listMs.begin(), p.listMs.end());
        enter.insert(enter.end(), p.enterMs.begin(), p.enterMs.end());
        save.insert(save.end(), p.saveMs.begin(), p.saveMs.end());
        entries += p.entries;
        failures += p.failures;
    }
    all = list;
    all.insert(all.end(), enter.begin(), enter.end());
    all.insert(all.end(), save.begin(), save.end());

    // Consistency, read through the server's own store code.
    std::string verdict = "OK";
    // An exception from the store becomes the verdict, so the measurements are still printed and
    // the exit code is 1.
    try {
        server::Database db(target, false);
        server::Database::Reader rd(db);
        std::size_t missing = 0, off = 0;
        for (const auto& p : players) {
            // Counts how often each score is stored for this player. Looking up an absent score
            // yields 0, which adds one to missing.
            std::map<std::int64_t, int> scores;
            auto s = rd.Prepare("SELECT score FROM matches WHERE user_id=? AND saves>0");
            s.Bind(1, p.userId);
            while (s.Step()) ++scores[s.Int(0)];
            for (std::int64_t a : p.acked) missing += scores[a] == 0;
            auto b = rd.Prepare(
                "SELECT u.balance, (SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE user_id=u.id), "
                "(SELECT COUNT(*) FROM matches WHERE user_id=u.id) FROM users u WHERE u.id=?");
            b.Bind(1, p.userId);
            // Amounts are in hundredths. With start 100000 and fee 1, seven acknowledged entries
            // give 10000000 - 700 = 9999300. If the store holds eight matches, a balance of
            // 9999200 passes: it fits the matches and is not above this figure.
            const std::int64_t expected =
                static_cast<std::int64_t>(start * 100) - p.entries * static_cast<std::int64_t>(fee * 100);
            // A reply lost on the way still charged its entry: the match count may exceed the
            // acknowledged entries, the balance then follows the matches.
            if (!b.Step() || b.Int(0) != b.Int(1) ||
                b.Int(0) != static_cast<std::int64_t>(start * 100) - b.Int(2) * static_cast<std::int64_t>(fee * 100) ||
                b.Int(0) > expected)
                ++off;
        }
        if (missing || off) verdict = std::to_string(missing) + " saves missing, " + std::to_string(off) + " balances off";
    } catch (const std::exception& e) {
        verdict = std::string("check failed: ") + e.what();
    }
    // Requests per second include failed ones, and rounds per second count acknowledged entries,
    // whether or not their saves succeeded. Failures are reported here but do not change the exit
    // code, which follows the verdict.
    std::printf("%.0f|%.0f|%.2f|%.2f|%.2f|%.2f|%.2f|%lld|%s\n", all.size() / elapsed, entries / elapsed,
                Percentile(all, 0.5), Percentile(all, 0.99), Percentile(list, 0.5), Percentile(enter, 0.5),
                Percentile(save, 0.5), static_cast<long long>(failures), verdict.c_str());
    return verdict == "OK" ? 0 : 1;
}
