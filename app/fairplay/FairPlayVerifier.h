#pragma once
// The game's replay check given to the game API server (server/FairPlay.h), and the command-line
// check of one replay file.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "server/FairPlay.h"

namespace app {

// Plays a replay again with this build's game (content::VerifyReplay) on the calling thread.
server::ReplayVerifier GameReplayVerifier();
// The game time a replay claims, from decoding it (-1: not a replay).
std::function<double(std::string_view)> GameReplaySeconds();

// `--verify FILE --seed N [--secret S] [--score S]`: checks the replay in FILE and prints the simulated score,
// the frames and the CPU time (or why it was refused). 0 when it verifies, 1 when not, 2 when the
// file cannot be read.
int RunVerifyTool(const std::string& path, std::optional<std::int32_t> seed, std::optional<std::int64_t> score,
                  std::ostream& out, std::optional<std::string> secret = {});

}  // namespace app
