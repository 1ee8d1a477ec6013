// A real quorvix-server process is killed with SIGKILL in the middle of a burst of score saves.
// Every save it acknowledged must be in the database afterwards, and the file must be sound.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;

struct Child {
    pid_t pid = -1;
    std::string baseUrl;
    int port = 0;
};

Child Launch(const std::string& db, const std::string& config) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(QUORVIX_SERVER_BINARY, QUORVIX_SERVER_BINARY, "--port", "0", "--db", db.c_str(), "--config",
              config.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    Child c;
    c.pid = pid;
    std::string line;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
    close(out[0]);
    const std::string prefix = "listening ";
    if (line.rfind(prefix, 0) == 0) {
        c.baseUrl = line.substr(prefix.size());
        c.port = std::stoi(c.baseUrl.substr(c.baseUrl.rfind(':') + 1));
    }
    return c;
}

json Call(httplib::Client& cli, const std::string& method, const std::string& path, const std::string& access,
          const json& body = nullptr) {
    httplib::Headers h;
    if (!access.empty()) h.emplace("Authorization", "Bearer " + access);
    auto r = method == "GET" ? cli.Get(path.c_str(), h)
                             : cli.Post(path.c_str(), h, body.dump(), "application/json");
    if (!r || r->status != 200) return nullptr;
    return json::parse(r->body, nullptr, false);
}

TEST(Durability, AcknowledgedSavesSurviveSigkill) {
    const char* root = std::getenv("VANTO_TEST_TMP");
    const std::filesystem::path dir =
        std::filesystem::path(root ? root : "/tmp") / ("durability-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string db = (dir / "quorvix.db").string(), config = (dir / "config.json").string();
    const std::int64_t now = std::time(nullptr);
    std::ofstream(config)
        << json{{"tournaments",
                 {{{"key", "burst"}, {"name", "Burst"}, {"start", now - 10}, {"durationSeconds", 3600}}}}}
               .dump();

    Child child = Launch(db, config);
    ASSERT_GT(child.port, 0) << "server did not start";

    constexpr int kClients = 4;
    std::mutex mutex;
    std::vector<std::int64_t> acknowledged;
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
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
    auto count = [&] {
        std::lock_guard lock(mutex);
        return acknowledged.size();
    };
    while (count() < 40 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    kill(child.pid, SIGKILL);
    int status = 0;
    waitpid(child.pid, &status, 0);
    stop = true;
    for (auto& t : clients) t.join();
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(acknowledged.size(), 20u) << "the burst was too short to mean anything";

    // Restart on the same file: it opens, and every acknowledged save is there.
    Child again = Launch(db, config);
    ASSERT_GT(again.port, 0) << "server did not restart on the killed database";
    {
        httplib::Client cli("127.0.0.1", again.port);
        EXPECT_TRUE(Call(cli, "GET", "/TermsAndConditions", "").is_object());
    }
    kill(again.pid, SIGTERM);
    waitpid(again.pid, &status, 0);

    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &check, nullptr);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(
        handle,
        "SELECT COUNT(*) FROM scores s JOIN matches m ON m.id=s.match_id WHERE s.score=? AND m.score=?", -1,
        &find, nullptr);
    size_t missing = 0;
    for (std::int64_t score : acknowledged) {
        sqlite3_bind_int64(find, 1, score);
        sqlite3_bind_int64(find, 2, score);
        if (sqlite3_step(find) != SQLITE_ROW || sqlite3_column_int64(find, 0) != 1) ++missing;
        sqlite3_reset(find);
    }
    sqlite3_finalize(find);
    sqlite3_close(handle);
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size() << " acknowledged saves";
    std::printf("%zu acknowledged saves before SIGKILL, %zu missing after restart\n", acknowledged.size(),
                missing);
    std::filesystem::remove_all(dir);
}

}  // namespace
