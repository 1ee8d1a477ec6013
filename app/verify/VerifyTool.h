#pragma once
// The command-line check of one replay file: `quorvix-server --verify` and `vanto-verify`, the
// simulation-only program (the game without a server, built for other targets too).
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

// `--verify FILE --seed N [--secret S] [--score S]`: checks the replay in the file at `path` with
// this build's game (content::VerifyReplay) on the calling thread, against the match's seed, secret
// and claimed score when given, and prints the simulated score, the frames and the CPU time (or
// why it was refused). 0 when it verifies, 1 when not, 2 when the file cannot be read.
int RunVerifyTool(const std::string& path, std::optional<std::int32_t> seed, std::optional<std::int64_t> score,
                  std::ostream& out, std::optional<std::string> secret = {});

}  // namespace app
