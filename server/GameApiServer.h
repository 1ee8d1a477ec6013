#pragma once
// The Quorvix game API and the own ad server in one HTTP server. Start() returns at once: the
// server runs on its own threads, so the game client can embed it in-process.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/FairPlay.h"

namespace server {

struct ServerOptions {
    std::string dbPath;      // SQLite file (created when missing) or postgresql:// URL
    std::string configPath;  // JSON configuration file; used when configJson is empty
    std::string configJson;  // inline configuration (takes precedence over configPath)
    bool dev = false;        // dev outbox: codes and mails logged and readable at /dev/outbox
    // Development keys of the configuration (see Config.h) are accepted; default: with `dev`.
    std::optional<bool> acceptDevelopmentKeys;
    int accessTokenSeconds = 3600;
    std::size_t bodyLimit = 64 * 1024;  // request bodies above this get 413 (picture uploads excepted)
    // Unix seconds; injectable so that tests can move time. Default: the system clock.
    std::function<std::int64_t()> clock;
    int threads = 0;              // route handler threads; 0: 64
    std::string uploadDir;        // profile pictures; default: dbPath + "-images"
    bool synchronousFull = true;  // fsync every commit (survives power loss, not only crashes)
    // Argon2id cost; 0 picks libsodium's interactive limits. Tests lower them.
    unsigned long long passwordOpsLimit = 0;
    std::size_t passwordMemLimit = 0;
    int settleIntervalSeconds = 5;  // how often finished tournaments are paid out in the background
    // How long a connection may wait for its next (or first) request.
    int keepAliveSeconds = 5;
    // How long a session the store confirmed lets the tournament list be answered on the event
    // loop without asking the store again (a session ended by another process sharing a
    // PostgreSQL database is refused there once this has passed); 0: never.
    int quickSessionMs = 1000;
    bool accessLog = false;  // one log line per request: method, path (no query), status, time
    // HTTP layer (see docs/server.md).
    int ioThreads = 0;  // event-loop threads holding the connections (one more accepts); 0: cores / 4, 1 to 4
    std::size_t maxConnections = 20000;           // open connections in all; more are turned away
    std::size_t maxConnectionsPerAddress = 256;   // open connections from one client address
    int headerSeconds = 10;     // from a request's first byte to the end of its headers
    int bodyChunkSeconds = 10;  // longest wait for the next piece of a request body
    // A whole body must arrive within bodySeconds after its headers, plus one second for every
    // bodyMinBytesPerSecond bytes received, and never later than bodyMaxSeconds.
    int bodySeconds = 20;
    std::size_t bodyMinBytesPerSecond = 1024;
    int bodyMaxSeconds = 300;
    std::size_t bodyMemoryBytes = 64 * 1024 * 1024;  // request bodies held at once, in all
    bool reusePort = false;     // SO_REUSEPORT: several server processes may share the port
    // PostgreSQL (dbPath a postgresql:// URL): most database connections of this process; 0: 16.
    int dbConnections = 0;
    // Fair play: plays a recorded run again (the game's code, given by the program that runs the
    // server). Without one, a configuration with fairPlay record or enforce does not start.
    ReplayVerifier replayVerifier;
    // Fair play: the game time a replay claims, read without playing it (-1: not a replay); the
    // pool keeps a thread for short runs of players who spent little. Empty: no such thread.
    std::function<double(std::string_view)> replayGameSeconds;
    // A folder of web files (the browser build of the client) served at "/" behind the API's
    // routes; empty: none. A folder that cannot be read stops the start.
    std::string webDir;
};

class GameApiServer {
  public:
    explicit GameApiServer(ServerOptions options);
    ~GameApiServer();
    GameApiServer(const GameApiServer&) = delete;
    GameApiServer& operator=(const GameApiServer&) = delete;

    // Opens the database, reads the configuration, binds and starts serving. Port 0 picks a free
    // port. Returns false (and logs why) when any step fails.
    bool Start(const std::string& host = "127.0.0.1", int port = 0);
    int Port() const;
    std::string BaseUrl() const;  // "http://host:port", no trailing slash
    void Stop();
    // Argon2id computations run so far: password checks (including those made against the
    // stand-in hash for an unknown account) and hashes of new passwords.
    std::uint64_t PasswordChecks() const;

    // Answers one request on the caller's thread, without a socket, as the server would answer it
    // (fuzzers and tests; after Start). `headers` are name and value pairs.
    struct Answered {
        int status = 0;
        std::string body;
    };
    Answered Answer(const std::string& method, const std::string& target,
                    const std::vector<std::pair<std::string, std::string>>& headers, std::string body) const;

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
