/*
 * Runs a GameApiServer inside the client's process and points the platform configuration at it.
 * Start turns the embedded options into server options, merging any fair-play overrides into the
 * configuration text, and returns a running server or null. UseEmbeddedServerIfNeeded starts one
 * only when the configuration asks for it, then writes its address and development keys back.
 * RunCheckServerOnEmbeddedServer pairs a temporary server with the protocol check, using a clock
 * it can move forward. The replay verifier is process-wide state and has to be set before the
 * servers that should use it are started.
 */
#include "platform/facade/EmbeddedServer.h"

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "platform/facade/CheckServer.h"
#include "server/DefaultConfig.h"
#include "server/GameApiServer.h"

#include <atomic>
#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>
#include <fstream>
#include <iostream>
#include <random>

namespace platform {

EmbeddedServer::~EmbeddedServer() {
    Stop();
}

std::string EmbeddedServer::DefaultConfigJson() {
    return server::DefaultConfigJson();
}

namespace {
// Created on first use and returned by reference, so that SetReplayVerifier can assign to it.
// Start copies the value, so a later change does not reach a server already started.
server::ReplayVerifier& DefaultReplayVerifier() {
    static server::ReplayVerifier verifier;
    return verifier;
}
std::function<double(std::string_view)>& DefaultReplaySeconds() {
    static std::function<double(std::string_view)> seconds;
    return seconds;
}
}  // namespace

void EmbeddedServer::SetReplayVerifier(server::ReplayVerifier verifier,
                                       std::function<double(std::string_view)> gameSeconds) {
    DefaultReplayVerifier() = std::move(verifier);
    DefaultReplaySeconds() = std::move(gameSeconds);
}

std::unique_ptr<EmbeddedServer> EmbeddedServer::Start(const EmbeddedServerOptions& options,
                                                      std::string* error) {
    const std::filesystem::path dir = options.dataDir.empty() ? engine::UserDataDir() / "embedded-server"
                                                              : std::filesystem::path(options.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    server::ServerOptions so;
    so.dbPath = (dir / "quorvix.db").string();
    so.configPath = options.configPath;
    // The built-in configuration is used only when neither text nor path is given. With a path
    // alone the text stays empty here.
    so.configJson =
        options.configJson.empty() && options.configPath.empty() ? DefaultConfigJson() : options.configJson;
    // Overrides can only be merged into parsed JSON, so in this case a configuration given by path
    // is read into memory first.
    if (!options.fairPlay.empty() || options.virtualClockGame) {
        std::string text = so.configJson;
        if (text.empty()) {
            std::ifstream file(options.configPath);
            text.assign(std::istreambuf_iterator<char>(file), {});
        }
        // Parsing without exceptions gives a discarded value for bad input, which is not an
        // object. A file that cannot be opened leaves the text empty and ends in the same error.
        nlohmann::json config = nlohmann::json::parse(text, nullptr, false);
        if (!config.is_object()) {
            if (error) *error = "the embedded game server's configuration is not a JSON object";
            return nullptr;
        }
        if (!options.fairPlay.empty()) config["fairPlay"] = options.fairPlay;
        // 1e7 seconds is about 115 days.
        if (options.virtualClockGame) config["fairPlayClockAllowanceSeconds"] = 1e7;
        so.configJson = config.dump();
    }
    so.accessTokenSeconds = options.accessTokenSeconds;
    so.clock = options.clock;
    so.dev = options.dev;
    so.replayVerifier = options.replayVerifier ? options.replayVerifier : DefaultReplayVerifier();
    // The default duration function belongs to the default verifier, so it is not combined with a
    // verifier from the options.
    if (!options.replayVerifier) so.replayGameSeconds = DefaultReplaySeconds();
    // Only this process talks to it: the sandboxes' development keys are accepted.
    so.acceptDevelopmentKeys = true;
    so.threads = 8;
    auto out = std::unique_ptr<EmbeddedServer>(new EmbeddedServer());
    out->server_ = std::make_unique<server::GameApiServer>(so);
    // Bound to the loopback interface, so other machines cannot connect. On failure `out` is
    // destroyed on return, and its destructor calls Stop.
    if (!out->server_->Start("127.0.0.1", options.port)) {
        if (error) *error = "the embedded game server could not start (see the log)";
        return nullptr;
    }
    engine::Log::Info("Embedded game server at {}", out->server_->BaseUrl());
    return out;
}

std::string EmbeddedServer::BaseUrl() const {
    return server_ ? server_->BaseUrl() : std::string();
}

// May be called repeatedly: the pointer is null after the first call, so the destructor does
// nothing more after an explicit Stop, and BaseUrl gives an empty string from then on.
void EmbeddedServer::Stop() {
    if (server_) server_->Stop();
    server_.reset();
}

bool UseEmbeddedServerIfNeeded(PlatformConfig& config, std::unique_ptr<EmbeddedServer>& server,
                               const EmbeddedServerOptions& options, std::string* error) {
    // Success without a server: `server` and the configuration are left untouched.
    if (!config.NeedsEmbeddedServer()) return true;
    server = EmbeddedServer::Start(options, error);
    if (!server) return false;
    // Known only once the server runs. The keys below are filled in only for the built-in
    // configuration, and a key already present is kept.
    config.customDeployment = server->BaseUrl();
    // The Facebook sign-in stand-in signs with the key this server checks.
    if (config.facebookSecret.empty() && options.configJson.empty() && options.configPath.empty())
        config.facebookSecret = EmbeddedServer::kDevelopmentFacebookKey;
    // The mediation sandbox signs reward postbacks for the server it runs beside.
    if (config.mediationPostbackKey.empty() && options.configPath.empty() && options.configJson.empty())
        config.mediationPostbackKey = EmbeddedServer::kDevelopmentPostbackKey;
    // The same for the purchase sandbox's receipts.
    if (config.purchaseSandboxKey.empty() && options.configPath.empty() && options.configJson.empty())
        config.purchaseSandboxKey = EmbeddedServer::kDevelopmentReceiptKey;
    return true;
}

int RunCheckServerOnEmbeddedServer(std::ostream* out) {
    std::ostream& o = out ? *out : std::cout;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vanto-check-embedded-" + std::to_string(std::random_device{}()));
    // Shared by the server's clock and the expiry hook. It is atomic because the server may read
    // the clock on another thread while the check moves it.
    auto offset = std::make_shared<std::atomic<std::int64_t>>(0);
    EmbeddedServerOptions options;
    options.dataDir = dir.string();
    options.clock = [offset] {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        return static_cast<std::int64_t>(now) + offset->load();
    };
    std::string error;
    auto server = EmbeddedServer::Start(options, &error);
    if (!server) {
        o << "check-server: " << error << "\n";
        return 1;
    }
    CheckServerOptions check;
    check.out = &o;
    // Moves the clock 60 seconds past the token's lifetime: with 3600 seconds the offset grows by
    // 3660, and a token issued just before has expired.
    check.expireAccessToken = [offset, seconds = options.accessTokenSeconds] { *offset += seconds + 60; };
    const int rc = RunCheckServer(server->BaseUrl(), check);
    // The server is stopped before its folder, which holds the database, is removed.
    server->Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}

}  // namespace platform
