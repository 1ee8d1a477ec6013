// fault-proxy: the test proxy as a program, for trying a client by hand.
//   fault-proxy --upstream 127.0.0.1:8080 [--port 8081] ['POST /refresh 1=503 2=lose' ...]
// Prints the port it listens on, then one line per exchange, until interrupted.
#include "tests/support/FaultProxy.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <chrono>

namespace {
// A signal handler may do very little; setting a volatile sig_atomic_t is allowed, and the main
// loop polls it.
volatile std::sig_atomic_t g_stop = 0;
const char* FaultName(vantotest::Fault f) {
    switch (f) {
        case vantotest::Fault::Forward: return "forward";
        case vantotest::Fault::Status: return "status";
        case vantotest::Fault::Redirect: return "redirect";
        case vantotest::Fault::Drop: return "drop";
        case vantotest::Fault::LoseReply: return "lose";
        case vantotest::Fault::Stall: return "stall";
        case vantotest::Fault::CutBody: return "cut";
        case vantotest::Fault::ReplaceBody: return "replace";
    }
    return "?";
}
}  // namespace

int main(int argc, char** argv) {
    std::string upstream;
    std::vector<std::string> scripts;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The bound check keeps argv[++i] inside the arguments.
        if (a == "--upstream" && i + 1 < argc) upstream = argv[++i];
        else if (a == "--help") {
            std::puts("fault-proxy --upstream HOST:PORT ['METHOD PATH ATTEMPT=FAULT ...' ...]\n"
                      "faults: forward drop lose stall:MS cut redirect empty CODE CODE:BODY; ATTEMPT * = every one");
            return 0;
        } else scripts.push_back(a);
    }
    // An absent option leaves the string empty, which has no colon either, so one test covers both
    // cases.
    const auto colon = upstream.rfind(':');
    if (colon == std::string::npos) {
        std::fprintf(stderr, "fault-proxy: --upstream HOST:PORT is needed\n");
        return 2;
    }
    // The proxy listens from here on, but its address is printed only after the scripts are in
    // place, so a client that waits for that line meets all of them.
    vantotest::FaultProxy proxy(upstream.substr(0, colon), std::atoi(upstream.c_str() + colon + 1));
    for (const auto& s : scripts) {
        std::string error;
        if (!vantotest::ParseScriptLine(s, proxy, &error)) {
            std::fprintf(stderr, "fault-proxy: %s\n", error.c_str());
            return 2;
        }
    }
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::printf("fault-proxy: listening on %s\n", proxy.BaseUrl().c_str());
    // Output to a pipe or file is buffered in blocks, so without the flush a waiting reader would
    // not see the port.
    std::fflush(stdout);
    // Counts the exchanges already printed. The list only grows, so with 3 shown and 5 recorded
    // the loop prints indexes 3 and 4.
    size_t shown = 0;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto all = proxy.Exchanges();
        for (; shown < all.size(); ++shown)
            std::printf("%s %s #%d %s %d\n", all[shown].method.c_str(), all[shown].path.c_str(), all[shown].attempt,
                        FaultName(all[shown].fault), all[shown].upstreamStatus);
        std::fflush(stdout);
    }
    // Leaving main destroys the proxy, which ends its stalls and joins its threads.
    return 0;
}
