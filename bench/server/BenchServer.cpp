// The server side of the load bench (vanto_server_load starts it as a process of its own):
//
//   vanto_server_bench_target api DIR    the game API server on DIR/load.db, one paid tournament
//   vanto_server_bench_target hello      a hello-world route on the same HTTP layer (the bound),
//                                        answered on a worker like every API route
//   vanto_server_bench_target hello-loop the same answered on the event loop (a quick answer)
//
// Prints "port N" once it listens, then serves until its standard input closes.
#include "server/GameApiServer.h"
#include "server/Http.h"

#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    // Ten thousand connections need as many descriptors.
    rlimit fds{};
    if (getrlimit(RLIMIT_NOFILE, &fds) == 0 && fds.rlim_cur < fds.rlim_max) {
        fds.rlim_cur = fds.rlim_max;
        setrlimit(RLIMIT_NOFILE, &fds);
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    const server::ServerOptions defaults;
    if (mode == "hello" || mode == "hello-loop") {
        server::web::Server http;
        http.limits.ioThreads = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u));
        http.limits.workers = 64;
        http.limits.maxConnections = defaults.maxConnections;
        http.limits.maxConnectionsPerAddress = defaults.maxConnectionsPerAddress;
        const auto hello = [](const server::web::Request&, server::web::Response& res) {
            res.set_content(R"({"success":"true","message":"hello"})", "application/json");
            return true;
        };
        http.Get("/hello", hello);
        if (mode == "hello-loop") http.SetQuick("/hello", hello);
        const int port = http.Listen("127.0.0.1", 0);
        if (port <= 0) return 1;
        std::printf("port %d\n", port);
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        http.Stop();
        return 0;
    }
    if (mode != "api" || argc < 3) {
        std::fprintf(stderr, "usage: %s api DIR | hello | hello-loop\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[2];
    const std::int64_t now = std::time(nullptr);
    server::ServerOptions o;
    o.dbPath = dir + "/load.db";
    o.synchronousFull = true;
    o.configJson = nlohmann::json{{"guestStartingBalance", 100000},
                                  {"throttle", {{"guestsPerAddress", 100000}, {"guestsPerDevice", 100000}}},
                                  {"tournaments",
                                   {{{"key", "load"},
                                     {"name", "Load"},
                                     {"entryFee", 1.5},
                                     {"start", now - 10},
                                     {"durationSeconds", 86400}}}}}
                       .dump();
    server::GameApiServer srv(o);
    if (!srv.Start()) return 1;
    std::printf("port %d\n", srv.Port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    srv.Stop();
    return 0;
}
