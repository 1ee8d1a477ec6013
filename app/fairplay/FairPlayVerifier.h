#pragma once
// The game's replay check given to the game API server (server/FairPlay.h); the command-line check
// of one replay file is app/verify/VerifyTool.h.
#include <cstdint>
#include <functional>
#include <string_view>

#include "server/FairPlay.h"

namespace app {

// Plays a replay again with this build's game (content::VerifyReplay) on the calling thread.
server::ReplayVerifier GameReplayVerifier();
// The game time a replay claims, from decoding it (-1: not a replay).
std::function<double(std::string_view)> GameReplaySeconds();

}  // namespace app
