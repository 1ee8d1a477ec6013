// vanto-verify FILE [--seed N] [--secret S] [--score S]: plays a recorded run again and prints its verdict, as
// `quorvix-server --verify` does, with the simulation only (no server, no window).
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/verify/VerifyTool.h"

namespace {

template <class T>
std::optional<T> Number(std::string_view s) {
    T v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

int Usage() {
    std::fprintf(stderr, "usage: vanto-verify FILE [--seed N] [--secret S] [--score S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    std::optional<std::int32_t> seed;
    std::optional<std::int64_t> score;
    std::optional<std::string> secret;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if ((a == "--seed" || a == "--score") && i + 1 < argc) {
            const std::string_view v = argv[++i];
            if (a == "--seed" ? !(seed = Number<std::int32_t>(v)) : !(score = Number<std::int64_t>(v))) return Usage();
        } else if (a == "--secret" && i + 1 < argc) {
            secret = argv[++i];
        } else if (path.empty() && !a.starts_with("--")) {
            path = a;
        } else {
            return Usage();
        }
    }
    if (path.empty()) return Usage();
    return app::RunVerifyTool(path, seed, score, std::cout, secret);
}
