// quorvix-server: the Quorvix game API and own ad server as a stand-alone process.
#include "app/fairplay/FairPlayVerifier.h"
#include "app/verify/VerifyTool.h"
#include "server/Review.h"
#include "engine/core/Log.h"
#include "server/DefaultConfig.h"
#include "server/GameApiServer.h"

#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <pthread.h>
#include <sys/resource.h>

namespace {

// Prints to stderr for --help as well as for errors, which leaves stdout to the listening line and
// the results of the review commands.
void Usage() {
    std::fprintf(stderr,
                 "usage: quorvix-server [--port N] [--host ADDR] [--db FILE|URL] [--config FILE] [--dev]\n"
                 "                      [--fair-play off|record|enforce]\n"
                 "                      [--access-token-seconds N] [--threads N] [--quiet]\n"
                 "                      [--reuse-port] [--db-connections N] [--web DIR]\n"
                 "       quorvix-server --verify FILE [--seed N] [--secret S] [--score S]\n"
                 "       quorvix-server --review [--db FILE|URL]   (and --review-accept ID, --review-reject ID)\n"
                 "  --port N     TCP port (default 8080; 0 picks a free one and prints it)\n"
                 "  --host ADDR  address to listen on (default 127.0.0.1)\n"
                 "  --db FILE    SQLite database (default quorvix.db)\n"
                 "  --db postgresql://USER@HOST:PORT/NAME  (or postgres://...) PostgreSQL database,\n"
                 "               which several quorvix-server processes may share\n"
                 "  --db-connections N  most PostgreSQL connections of this process (default 16)\n"
                 "  --reuse-port let several quorvix-server processes listen on the same port\n"
                 "  --config F   JSON configuration (default: the built-in tournaments)\n"
                 "  --fair-play off|record|enforce  the configuration's fairPlay: check match replays\n"
                 "               and keep the verdicts (record), or refuse scores they do not prove (enforce)\n"
                 "  --dev        dev outbox: one-time codes and mails go to the log and GET /dev/outbox\n"
                 "  --quiet      no access log line per request\n"
                 "  --web DIR    serve the files in DIR (the browser build of the game) at /, behind the API\n"
                 "  --verify F   play the replay in F again; prints its score, frames and CPU time and\n"
                 "               exits 1 when it does not verify (against the match seed N, the match\n"
                 "               secret, the score S)\n"
                 "  --review     list the scores held for review (far above the other players' best):\n"
                 "               match id, tournament, player, score, why; --review-accept ID lets the\n"
                 "               match's score count, --review-reject ID keeps it out; the tournament is\n"
                 "               settled once none of its scores waits\n");
}

}  // namespace

// Reads all arguments first, then takes one of three paths: replay check, held scores, or the
// server. A bad command line ends with 2 and a failure at work with 1; the replay check returns
// its tool's own code. The first two paths return before signals are blocked or a server is built.
int main(int argc, char** argv) {
    // Every open connection is a descriptor: take the hard limit, not the usual soft 1024.
    if (rlimit fds{}; getrlimit(RLIMIT_NOFILE, &fds) == 0 && fds.rlim_cur < fds.rlim_max) {
        fds.rlim_cur = fds.rlim_max;
        // A process may raise its soft limit up to the hard one without privileges. If the call
        // fails, the start goes on with the old limit.
        setrlimit(RLIMIT_NOFILE, &fds);
    }
    server::ServerOptions options;
    options.dbPath = "quorvix.db";
    options.accessLog = true;
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string verifyPath;
    // These are optionals so that a given 0 still differs from an option that was left out, which
    // the check after the loop depends on.
    std::optional<std::int32_t> seed;
    std::optional<std::int64_t> claimed;
    std::optional<std::string> secret;
    bool review = false;
    std::optional<std::int64_t> decide;
    bool accept = false;
    std::string fairPlay;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument, whatever it looks like, and moves i onto it so that the loop
        // does not read it again as an option. Call it once per option, because each call uses up
        // one argument.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // A number that is not one, or out of range, stops the server with a clear message.
        auto number = [&](long lo, long hi) -> int {
            const std::string v = value();
            char* end = nullptr;
            // strtol reports overflow only through errno and does not reset it, so an old error
            // would make a good number fail. In the test below, *end catches trailing text as in
            // 80x, and v.empty() catches the empty value, which strtol would otherwise turn into a
            // valid-looking 0.
            errno = 0;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || errno != 0 || n < lo || n > hi) {
                std::fprintf(stderr, "quorvix-server: %s %s: expected a whole number from %ld to %ld\n", a.c_str(),
                             v.c_str(), lo, hi);
                std::exit(2);
            }
            // The cast loses nothing as long as lo and hi lie within int, which holds for each
            // call below; the largest token time, 365 * 24 * 3600, is 31536000.
            return static_cast<int>(n);
        };
        if (a == "--port")
            port = number(0, 65535);
        else if (a == "--host")
            host = value();
        else if (a == "--db")
            options.dbPath = value();
        else if (a == "--reuse-port")
            options.reusePort = true;
        else if (a == "--db-connections")
            options.dbConnections = number(1, 1000);
        else if (a == "--config")
            options.configPath = value();
        else if (a == "--dev")
            options.dev = true;
        else if (a == "--fair-play") {
            // An empty fairPlay later means that the option was not given. Checking the word here
            // lets just the three modes reach the configuration.
            fairPlay = value();
            if (fairPlay != "off" && fairPlay != "record" && fairPlay != "enforce") {
                std::fprintf(stderr, "quorvix-server: --fair-play: expected off, record or enforce, got %s\n",
                             fairPlay.c_str());
                return 2;
            }
        }
        else if (a == "--access-token-seconds")
            options.accessTokenSeconds = number(1, 365 * 24 * 3600);
        else if (a == "--threads")
            options.threads = number(1, 1024);
        else if (a == "--web")
            options.webDir = value();
        else if (a == "--quiet")
            options.accessLog = false;
        else if (a == "--verify")
            verifyPath = value();
        else if (a == "--seed")
            seed = number(INT32_MIN, INT32_MAX);
        else if (a == "--score")
            claimed = number(0, INT32_MAX);
        else if (a == "--secret")
            secret = value();
        else if (a == "--review")
            review = true;
        else if (a == "--review-accept" || a == "--review-reject") {
            // Both variables are set together, so the last of these options decides:
            // --review-accept 5 --review-reject 7 rejects 7 and does nothing to 5.
            accept = a == "--review-accept";
            decide = number(1, INT32_MAX);
        }
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "quorvix-server: unknown argument %s\n", a.c_str());
            Usage();
            return 2;
        }
    }
    // Comes ahead of the other modes, so review and server options given along with --verify are
    // parsed but have no effect.
    if (!verifyPath.empty()) {
        engine::Log::SetMinLevel(engine::LogLevel::Warning);
        return app::RunVerifyTool(verifyPath, seed, claimed, std::cout, secret);
    }
    // This point is reached only without a replay to check, so these values would have nothing to
    // apply to. Refusing them shows the forgotten --verify instead of starting a server.
    if (seed || claimed || secret) {
        std::fprintf(stderr, "quorvix-server: --seed, --secret and --score go with --verify\n");
        return 2;
    }
    if (review || decide) {
        engine::Log::SetMinLevel(engine::LogLevel::Warning);
        // A std::exception from the calls below becomes a message and exit code 1; uncaught, it
        // would end the process through std::terminate.
        try {
            // An ID takes precedence over a plain --review: the one match is decided and the list
            // is not printed.
            if (decide) {
                const std::string why =
                    server::DecideHeldScore(options.dbPath, *decide, accept, static_cast<std::int64_t>(std::time(nullptr)));
                // The returned text is the reason for a refusal; an empty one means that the
                // decision was made.
                if (!why.empty()) {
                    std::fprintf(stderr, "quorvix-server: %s\n", why.c_str());
                    return 1;
                }
                std::printf("match %lld: %s\n", static_cast<long long>(*decide), accept ? "accepted" : "rejected");
                return 0;
            }
            const auto held = server::HeldScores(options.dbPath);
            // One line per score with tabs between the columns, and the count as the last line.
            // The casts make the arguments fit %lld whatever integer types the fields have.
            for (const auto& h : held)
                std::printf("%lld\ttournament %lld\tplayer %lld (%s)\tscore %lld\t%s\n", static_cast<long long>(h.match),
                            static_cast<long long>(h.instance), static_cast<long long>(h.user), h.username.c_str(),
                            static_cast<long long>(h.score), h.reason.c_str());
            std::printf("%zu held for review\n", held.size());
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quorvix-server: %s\n", e.what());
            return 1;
        }
    }
    // The game's replay check, for fair play (the server itself does not know the game).
    options.replayVerifier = app::GameReplayVerifier();
    options.replayGameSeconds = app::GameReplaySeconds();
    // SIGINT and SIGTERM are taken by sigwait below; blocked before the server starts its
    // threads, so that none of them receives the signal instead.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the mask of the thread that creates them, so this has to stay ahead of
    // the server's start. A SIGTERM that arrives during start-up stays pending, and sigwait then
    // takes it at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // With --config, configJson stays empty here and only the path goes to the server, unless
    // --fair-play fills it in below.
    if (options.configPath.empty()) {
        options.configJson = server::DefaultConfigJson();
        engine::Log::Info("quorvix-server: no --config given; serving the built-in default tournaments");
    }
    if (!fairPlay.empty()) {
        // The configuration as given, with its fairPlay replaced.
        std::string text = options.configJson;
        // With --config the text has not been loaded yet. A file that cannot be opened leaves it
        // empty, which the parse below rejects with the same message as bad JSON.
        if (text.empty()) {
            std::ifstream file(options.configPath);
            text.assign(std::istreambuf_iterator<char>(file), {});
        }
        // The last argument turns parse exceptions off: bad JSON gives a discarded value, for
        // which is_object() is false, as it is for an array or a number. Setting a key by name on
        // one of those would throw.
        nlohmann::json config = nlohmann::json::parse(text, nullptr, false);
        if (!config.is_object()) {
            std::fprintf(stderr, "quorvix-server: the configuration %s is not a JSON object\n",
                         options.configPath.c_str());
            return 1;
        }
        config["fairPlay"] = fairPlay;
        options.configJson = config.dump();
    }
    server::GameApiServer srv(options);
    if (!srv.Start(host, port)) return 1;
    // The first line on stdout tells scripts and tests where to connect.
    std::printf("listening %s\n", srv.BaseUrl().c_str());
    // Output to a pipe or file is buffered in full, so without the flush a waiting script would
    // not see the address while this thread sleeps in sigwait.
    std::fflush(stdout);
    int signal = 0;
    // The main thread waits here. Because the signal is taken in ordinary code and not in a
    // handler, the lines after it may log, lock and allocate.
    sigwait(&stopSignals, &signal);
    engine::Log::Info("quorvix-server stopping");
    srv.Stop();
    return 0;
}
