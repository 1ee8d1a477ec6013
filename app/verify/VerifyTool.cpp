/*
 * Reads a whole replay file into memory, has the game's verifier judge it, and turns the verdict
 * into one printed line and an exit code.
 */
#include "app/verify/VerifyTool.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <utility>

#include <fmt/format.h>

#include "content/game/ReplayVerifier.h"

namespace app {

int RunVerifyTool(const std::string& path, std::optional<std::int32_t> seed, std::optional<std::int64_t> score,
                  std::ostream& out, std::optional<std::string> secret) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    // Inserting a stream buffer that yields no characters sets failbit, so an empty file also ends
    // here with 2 and never reaches the verifier as a refused replay.
    if (!file || !(bytes << file.rdbuf())) {
        out << fmt::format("verify: cannot read {}\n", path);
        return 2;
    }
    content::ReplayCheck check;
    check.seed = seed;
    check.secret = std::move(secret);
    check.claimedScore = score;
    const content::ReplayVerdict v = content::VerifyReplay(bytes.str(), check);
    if (v.verified)
        out << fmt::format("verified: score {} frames {} cpu {:.1f} ms\n", v.score, v.frames, v.cpuSeconds * 1000);
    else
        out << fmt::format("refused: {} (frames {} cpu {:.1f} ms)\n", v.message, v.frames, v.cpuSeconds * 1000);
    return v.verified ? 0 : 1;
}

}  // namespace app
