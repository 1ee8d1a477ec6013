// The game API server's request decoding: a real server, and for each input a request to one of
// its routes (picked by the first byte) with the rest as the JSON body, the query string or the
// picture upload's multipart body; authenticated routes carry a live guest's token. The requests
// go to the handlers in this thread without a socket (GameApiServer::Answer), which is what makes
// a million inputs a matter of minutes; the HTTP layer's own parsing has its tests. Every request
// must get an answer; a hang or a crash of the server fails the run. The store starts afresh every
// kInputsPerStore inputs: its tables only grow (every match entered, every guest made), and a
// leaderboard over all of them would make each input dearer than the last without reaching
// anything new.
#include "engine/core/Log.h"
#include "server/GameApiServer.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct Route {
    const char* path;
    bool post;
};

const Route kRoutes[] = {
    {"/register_newuser", true},  {"/login", true},           {"/login_fb", true},
    {"/login_phone", true},       {"/verifyphone", true},     {"/refresh", true},
    {"/forgot_password", true},   {"/ispostback", true},      {"/register_usernamepassword", true},
    {"/register_phone", true},    {"/register_facebook", true}, {"/edit_profile", true},
    {"/change_password", true},   {"/checkpassword", true},   {"/save_game_scores", true},
    {"/buy_tokens", true},        {"/resend_confirmation_email", true}, {"/image_upload", true},
    {"/view_profile", false},     {"/view_all_tournaments", false}, {"/enter_tournament", false},
    {"/enter_practice", false},   {"/leaderboard", false},    {"/last_leaderboard", false},
    {"/my_history", false},       {"/rules", false},          {"/show_credit", false},
    {"/ad_tokens", false},        {"/tournament_score_leaderboard", false},
    {"/practice_score_leaderboard", false}, {"/practice_my_leaderboard", false},
    {"/direct_banner", false},    {"/direct_fullscreen", false}, {"/TermsAndConditions", false},
    {"/Privacy", false},
};

constexpr int kInputsPerStore = 5000;

std::unique_ptr<server::GameApiServer> g_server;
std::filesystem::path g_dir;
int g_inputs = 0;
std::string g_token;

void NewGuest() {
    const auto res = g_server->Answer("POST", "/register_newuser?appGameUid=vanto",
                                      {{"Content-Type", "application/json"}}, "{}");
    if (res.status != 200) __builtin_trap();
    const auto j = nlohmann::json::parse(res.body, nullptr, false);
    g_token = j.is_object() && j.contains("data") && j["data"].is_object() ? j["data"].value("token", "") : "";
}

void FreshServer() {
    g_server.reset();
    std::filesystem::remove_all(g_dir);
    std::filesystem::create_directories(g_dir);
    server::ServerOptions o;
    o.dbPath = (g_dir / "quorvix.db").string();
    // Guests are made again whenever a request logs the last one out: no limit on them, or the
    // authenticated routes would go unreached once it is met.
    o.configJson = R"({"games":["vanto"],"products":{"100":100},
      "throttle":{"guestsPerAddress":100000000,"guestsPerDevice":100000000},"tournaments":[
      {"key":"free","name":"Free","entryFee":0,"f2p":true,"start":"2026-01-01T00:00:00Z","durationSeconds":86400,
       "everySeconds":86400,"payout":"10","payouts":{"name":"Top 1","data":[{"position":1,"amount":"10"}]},
       "rules":["r"],"level":"1"}]})";
    o.threads = 4;
    o.synchronousFull = false;
    o.passwordOpsLimit = 1;
    o.passwordMemLimit = 8192;
    g_server = std::make_unique<server::GameApiServer>(o);
    if (!g_server->Start("127.0.0.1", 0)) __builtin_trap();
    NewGuest();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The store in memory (/dev/shm where there is one): every input writes to it.
    engine::Log::SetMinLevel(engine::LogLevel::Error);
    g_dir = (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                       : std::filesystem::temp_directory_path()) /
            ("vanto-fuzz-server-" + std::to_string(getpid()));
    FreshServer();
    std::atexit([] {
        g_server.reset();
        std::filesystem::remove_all(g_dir);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    if (++g_inputs % kInputsPerStore == 0) FreshServer();
    const Route& route = kRoutes[data[0] % std::size(kRoutes)];
    const bool withToken = (data[1] & 1) == 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::vector<std::pair<std::string, std::string>> headers;
    if (withToken) headers.emplace_back("Authorization", "Bearer " + g_token);
    server::GameApiServer::Answered res;
    if (std::string_view(route.path) == "/image_upload") {
        // One part named "image" around the bytes, as the client's upload sends it.
        const std::string boundary = "fuzzboundary7d2c";
        headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
        res = g_server->Answer("POST", route.path, headers,
                               "--" + boundary +
                                   "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"picture.png\"\r\n"
                                   "Content-Type: image/png\r\n\r\n" + rest + "\r\n--" + boundary + "--\r\n");
    } else if (route.post) {
        headers.emplace_back("Content-Type", "application/json");
        res = g_server->Answer("POST", std::string(route.path) + "?appGameUid=vanto", headers, rest);
    } else {
        // The bytes as the query string, as they arrive (the server decodes it).
        std::string query;
        for (char c : rest) query += (c == '#' || c == ' ' || static_cast<unsigned char>(c) < 0x21) ? '_' : c;
        res = g_server->Answer("GET", std::string(route.path) + "?appGameUid=vanto&" + query, headers, "");
    }
    if (res.status < 100 || res.status > 599) __builtin_trap();  // every request gets an answer
    if (res.status == 401 && withToken) NewGuest();
    return 0;
}
