// What fair play costs and whether it holds under a flood (not a timed test: a program that
// prints its figures).
//
// 1. Per-check CPU of an honest 3-minute run: the bot's run of a match recorded with the game's
//    recorder (60 frames a second), checked CHECKS times by the game's verifier on this thread.
// 2. Honest saves under attack: a game API server in this process (SQLite, fairPlay enforce, the
//    game's verifier, the server's default workers and queue) takes honest saves while ATTACKERS
//    players each send, one after the other, the costliest replays the rules let through: runs
//    as long as the bot lasts up to the longest run, drawn at the fastest frame rate a device
//    draws (250 a second), each recorded for its own match (its secret) and entered long enough
//    before its save for its clock, and each refused only at its last checkpoint (one state
//    digest changed), so that the whole run is played. The honest saves' latencies are printed.
//
//   fairplay_flood                     ATTACKERS=40 HONEST=40 CHECKS=20 ATTACK_SECONDS=900
#include <httplib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/fairplay/FairPlayVerifier.h"
#include "content/game/Autoplay.h"
#include "content/game/ReplayVerifier.h"
#include "engine/core/Log.h"
#include "game/run/Replay.h"
#include "server/Crypto.h"
#include "server/GameApiServer.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

int Env(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string HonestRun(int seed, const std::string& secret, int late) {
    content::MatchRecording how;
    how.seed = seed;
    how.secret = secret;
    how.botSeconds = 180;
    how.maxSeconds = 600;
    // The real clock's jitter: one frame of its own drawn late.
    how.frameSeconds = [late](int64_t i) { return i == late ? 1.0 / 30 : 1.0 / 60; };
    return content::RecordMatch(how);
}

// As long as the bot lasts (up to the longest run) at 250 frames a second, refused only at its
// last checkpoint.
std::string AttackRun(int seed, const std::string& secret, int late, double seconds) {
    content::MatchRecording how;
    how.seed = seed;
    how.secret = secret;
    // The bot lets go two minutes before the end, so that the car is wrecked within the run.
    how.botSeconds = seconds - 120;
    how.maxSeconds = seconds - 1;
    how.frameSeconds = [late](int64_t i) { return i == late ? 0.008 : 0.004; };
    std::string bytes = content::RecordMatch(how);
    auto d = game::DecodeReplay(bytes);
    if (!d.replay || d.replay->checkpoints.empty()) return bytes;
    d.replay->checkpoints.back().state ^= 1;
    return game::EncodeReplay(*d.replay);
}

double Seconds(const std::string& bytes) {
    auto d = game::DecodeReplay(bytes);
    double s = 0;
    if (d.replay)
        for (const auto& f : d.replay->frames) s += std::min(f.seconds, 1.0 / 3);
    return s;
}

struct Client {
    httplib::Client http;
    explicit Client(int port) : http("127.0.0.1", port) {
        http.set_read_timeout(120);
        http.set_keep_alive(true);
    }
    json Call(const std::string& path, const std::string& access, const json& body = nullptr) {
        httplib::Headers h;
        if (!access.empty()) h.emplace("Authorization", "Bearer " + access);
        auto r = body.is_null() ? http.Get(path.c_str(), h) : http.Post(path.c_str(), h, body.dump(), "application/json");
        if (!r) return json{{"status", 0}};
        json j = json::parse(r->body, nullptr, false);
        if (!j.is_object()) j = json::object();
        j["status"] = r->status;
        return j;
    }
};

struct Match {
    std::string access, token, secret;
    int seed = 0;
};

}  // namespace

int main() {
    engine::Log::SetMinLevel(engine::LogLevel::Warning);
    const int attackers = Env("ATTACKERS", 40), honest = Env("HONEST", 40), checks = Env("CHECKS", 20);
    const double attackSeconds = Env("ATTACK_SECONDS", 900);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average %.1f %.1f %.1f\n", load[0], load[1], load[2]);

    // 1. One honest 3-minute run, checked again and again.
    {
        const std::string bytes = HonestRun(7, "", 100);
        std::vector<double> cpu;
        content::ReplayCheck check;
        check.seed = 7;
        int64_t frames = 0;
        for (int i = 0; i < checks; ++i) {
            const content::ReplayVerdict v = content::VerifyReplay(bytes, check);
            if (!v.verified) {
                std::printf("the honest run does not verify: %s\n", v.message.c_str());
                return 1;
            }
            cpu.push_back(v.cpuSeconds * 1000);
            frames = v.frames;
        }
        std::printf("honest run: %.0f s of game time, %lld frames, %zu bytes: check CPU median %.1f ms, max %.1f ms (%d checks)\n",
                    Seconds(bytes), static_cast<long long>(frames), bytes.size(), Median(cpu),
                    *std::max_element(cpu.begin(), cpu.end()), checks);
    }

    // 2. The server under attack.
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vanto-fairplay-flood-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::atomic<std::int64_t> offset{0};
    server::ServerOptions o;
    o.dbPath = (dir / "quorvix.db").string();
    o.synchronousFull = false;
    o.accessLog = false;
    o.clock = [&offset] { return static_cast<std::int64_t>(std::time(nullptr)) + offset.load(); };
    // The attackers come from addresses of their own: the per-address limit is not what stops them.
    o.configJson = json{{"games", {"vanto"}},
                        {"fairPlay", "enforce"},
                        {"fairPlayChecksPerAddress", 1000000},
                        {"throttle", {{"guestsPerAddress", 1000000}, {"guestsPerDevice", 1000000}}},
                        {"tournaments",
                         {{{"key", "chase"}, {"name", "Chase"}, {"start", std::time(nullptr) - 10}, {"durationSeconds", 86400}}}}}
                       .dump();
    o.replayVerifier = app::GameReplayVerifier();
    o.replayGameSeconds = app::GameReplaySeconds();
    o.threads = 64;
    server::GameApiServer srv(o);
    if (!srv.Start()) {
        std::printf("the server did not start\n");
        return 1;
    }
    Client setup(srv.Port());
    std::int64_t tournament = 0;
    int device = 0;
    const auto enter = [&](Client& c) {
        Match m;
        const json guest = c.Call("/register_newuser?appGameUid=vanto", "", json{{"device_token", "d" + std::to_string(++device)}});
        m.access = guest["data"]["token"];
        if (!tournament) tournament = c.Call("/view_all_tournaments?appGameUid=vanto", m.access)["data"][0]["id"];
        const json e = c.Call("/enter_tournament?tournamentId=" + std::to_string(tournament), m.access);
        m.token = e["data"]["token"];
        m.secret = e["data"]["secret"];
        m.seed = e["data"]["seed"];
        return m;
    };
    // Every match is entered now and saved after the clock moved past the longest run: each
    // replay's clock is then within the wall time since its entry.
    const int perAttacker = 4;
    std::vector<std::vector<Match>> attacks(attackers);
    std::vector<std::vector<std::string>> attackBytes(attackers);
    std::vector<Match> honestMatches;
    std::vector<std::string> honestBytes;
    const auto t0 = Clock::now();
    for (int a = 0; a < attackers; ++a) {
        const Match first = enter(setup);
        attacks[a].push_back(first);
        for (int k = 1; k < perAttacker; ++k) {  // the same player's further matches
            Match m = first;
            const json e = setup.Call("/enter_tournament?tournamentId=" + std::to_string(tournament), first.access);
            m.token = e["data"]["token"];
            m.secret = e["data"]["secret"];
            attacks[a].push_back(m);
        }
    }
    for (int h = 0; h < honest; ++h) honestMatches.push_back(enter(setup));
    {
        // Recorded on all cores (the attacker's own machines).
        std::atomic<int> next{0};
        std::vector<std::thread> recorders;
        const int total = attackers * perAttacker;
        for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency() / 2); ++t)
            recorders.emplace_back([&] {
                for (int i; (i = next++) < total + honest;) {
                    if (i < total) {
                        const Match& m = attacks[i / perAttacker][i % perAttacker];
                        std::string b = AttackRun(m.seed, m.secret, 50 + i, attackSeconds);
                        static std::mutex mu;
                        std::lock_guard lock(mu);
                        attackBytes[i / perAttacker].resize(perAttacker);
                        attackBytes[i / perAttacker][i % perAttacker] = std::move(b);
                    } else {
                        const int h = i - total;
                        std::string b = HonestRun(honestMatches[h].seed, honestMatches[h].secret, 100 + h);
                        static std::mutex mu2;
                        std::lock_guard lock(mu2);
                        honestBytes.resize(honest);
                        honestBytes[h] = std::move(b);
                    }
                }
            });
        for (auto& t : recorders) t.join();
    }
    std::printf("recorded %d attack replays (%.0f s of game time each, %zu bytes) and %d honest ones in %.0f s\n",
                attackers * perAttacker, Seconds(attackBytes[0][0]), attackBytes[0][0].size(), honest,
                std::chrono::duration<double>(Clock::now() - t0).count());
    {
        // One attack replay alone: what it costs the server.
        content::ReplayCheck c;
        const content::ReplayVerdict v = content::VerifyReplay(attackBytes[0][0], c);
        std::printf("one attack check alone: %.0f ms CPU, %lld frames: %s\n", v.cpuSeconds * 1000,
                    static_cast<long long>(v.frames), v.message.c_str());
    }
    offset += static_cast<std::int64_t>(attackSeconds) + 60;

    std::atomic<bool> stop{false};
    std::atomic<int> attackChecks{0}, attackBusy{0};
    std::vector<std::thread> threads;
    for (int a = 0; a < attackers; ++a)
        threads.emplace_back([&, a] {
            Client c(srv.Port());
            for (int k = 0; k < perAttacker && !stop; ++k) {
                const Match& m = attacks[a][k];
                const json body = {{"token", m.token},
                                   {"score", std::to_string(game::DecodeReplay(attackBytes[a][k]).replay->score)},
                                   {"replay", server::crypto::Base64Encode(attackBytes[a][k])}};
                for (;;) {
                    const json r = c.Call("/save_game_scores", m.access, body);
                    if (r["status"] == 503 && !stop) {
                        ++attackBusy;
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        continue;
                    }
                    ++attackChecks;
                    break;
                }
            }
        });
    // The flood takes the workers first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> latency;
    int refused = 0, busy = 0;
    Client c(srv.Port());
    for (int h = 0; h < honest; ++h) {
        const Match& m = honestMatches[h];
        const json body = {{"token", m.token},
                           {"score", std::to_string(game::DecodeReplay(honestBytes[h]).replay->score)},
                           {"replay", server::crypto::Base64Encode(honestBytes[h])}};
        const auto start = Clock::now();
        json r;
        for (;;) {
            r = c.Call("/save_game_scores", m.access, body);
            if (r["status"] != 503) break;
            ++busy;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        latency.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (r.value("success", "") != "true") {
            ++refused;
            std::printf("honest save refused: %s\n", r.value("message", "").c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const int duringFlood = attackChecks.load();
    stop = true;
    for (auto& t : threads) t.join();
    getloadavg(load, 3);
    std::printf("under %d attackers (%d of their checks answered while the honest saves ran, %d answered busy): "
                "%d honest saves, latency median %.0f ms, max %.0f ms, %d refused, %d answered busy; load average %.1f\n",
                attackers, duringFlood, attackBusy.load(), honest, Median(latency),
                *std::max_element(latency.begin(), latency.end()), refused, busy, load[0]);
    srv.Stop();
    fs::remove_all(dir);
    return refused == 0 ? 0 : 1;
}
