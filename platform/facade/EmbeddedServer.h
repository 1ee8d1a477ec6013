#pragma once
// The game API server run inside the client when no server is configured: it listens on a free
// loopback port and serves as the Custom deployment.
#include "platform/core/PlatformConfig.h"
#include "server/DefaultConfig.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "server/FairPlay.h"

namespace server {
class GameApiServer;
}

namespace platform {

struct EmbeddedServerOptions {
    // Database and pictures live here; default: <user data folder>/embedded-server.
    std::string dataDir;
    // The server's JSON configuration; "" uses DefaultConfigJson() (free and paid tournaments,
    // the token packs, and the development keys of the purchase, Facebook sign-in and mediation
    // stand-ins).
    std::string configPath;
    std::string configJson;
    int accessTokenSeconds = 3600;
    // The development outbox (codes and mails readable at /dev/outbox) and development keys.
    bool dev = false;
    // Unix seconds; for tests that move time. Default: the system clock.
    std::function<std::int64_t()> clock;
    // The loopback port; 0 picks a free one (a test that restarts a server gives the old one).
    int port = 0;
    // Fair play's replay check; empty: the one set with SetReplayVerifier.
    server::ReplayVerifier replayVerifier;
    // The configuration's "fairPlay" member ("off", "record", "enforce"); empty: as configured.
    std::string fairPlay;
    // The game plays on a virtual clock (headless), faster than the wall clock: a replay's clock
    // may then claim any time since the entry.
    bool virtualClockGame = false;
};

class EmbeddedServer {
  public:
    // The development key of the Facebook sign-in stand-in in DefaultConfigJson() (the same as in
    // the sample configurations); a client without a key of its own signs with it.
    static constexpr const char* kDevelopmentFacebookKey = server::kDevelopmentFacebookKey;
    ~EmbeddedServer();
    // Null (and `error` set) when the server cannot start.
    static std::unique_ptr<EmbeddedServer> Start(const EmbeddedServerOptions& options,
                                                 std::string* error = nullptr);
    std::string BaseUrl() const;
    void Stop();

    static std::string DefaultConfigJson();
    // The replay check every embedded server is given unless its options name one (the program
    // sets the game's at start-up: the platform does not know the game).
    static void SetReplayVerifier(server::ReplayVerifier verifier,
                                  std::function<double(std::string_view)> gameSeconds = {});
    // The development key of the default configuration's reward postbacks (postbackSecret).
    static constexpr const char* kDevelopmentPostbackKey = server::kDevelopmentPostbackKey;
    // The development key of the default configuration's purchase receipts (receiptSecret).
    static constexpr const char* kDevelopmentReceiptKey = server::kDevelopmentReceiptKey;

  private:
    EmbeddedServer() = default;
    std::unique_ptr<server::GameApiServer> server_;
};

// When the configuration names no server, starts the embedded one and makes it the Custom
// deployment. False (and `error`) when it was needed and could not start.
bool UseEmbeddedServerIfNeeded(PlatformConfig& config, std::unique_ptr<EmbeddedServer>& server,
                               const EmbeddedServerOptions& options = {}, std::string* error = nullptr);

// `vanto --check-server embedded`: the protocol check against a fresh embedded server in a
// temporary folder, with the server's clock under the check's control so that the expired-token
// step runs too. Returns the exit code of RunCheckServer.
int RunCheckServerOnEmbeddedServer(std::ostream* out = nullptr);

}  // namespace platform
