#include "app/fairplay/FairPlayVerifier.h"

#include <fstream>
#include <ostream>
#include <sstream>

#include <fmt/format.h>

#include "content/game/ReplayVerifier.h"
#include "game/run/Replay.h"

#include <algorithm>

namespace app {

server::ReplayVerifier GameReplayVerifier() {
    return [](const server::ReplayRequest& r) {
        content::ReplayCheck check;
        check.seed = r.seed;
        check.secret = r.secret;
        check.claimedScore = r.claimedScore;
        check.secondsSinceEntry = r.secondsSinceEntry;
        check.clockAllowanceSeconds = r.clockAllowanceSeconds;
        check.limits.maxFrames = r.limits.maxFrames;
        check.limits.maxRunSeconds = r.limits.maxRunSeconds;
        check.limits.maxCpuSeconds = r.limits.maxCpuSeconds;
        check.limits.maxWallSeconds = r.limits.maxWallSeconds;
        const content::ReplayVerdict v = content::VerifyReplay(r.replay, check);
        return server::ReplayVerdict{v.verified, v.score, v.frames, v.cpuSeconds, v.message, v.runDigest};
    };
}

std::function<double(std::string_view)> GameReplaySeconds() {
    return [](std::string_view bytes) {
        const auto d = ::game::DecodeReplay(bytes);
        if (!d.replay) return -1.0;
        double s = 0;
        for (const auto& f : d.replay->frames)
            s += std::min(f.seconds, static_cast<double>(d.replay->clock.maximumDeltaTime)) * f.timeScale;
        return s;
    };
}

int RunVerifyTool(const std::string& path, std::optional<std::int32_t> seed, std::optional<std::int64_t> score,
                  std::ostream& out, std::optional<std::string> secret) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    if (!file || !(bytes << file.rdbuf())) {
        out << fmt::format("verify: cannot read {}\n", path);
        return 2;
    }
    server::ReplayRequest request;
    request.replay = bytes.str();
    request.seed = seed;
    request.secret = std::move(secret);
    request.claimedScore = score;
    const server::ReplayVerdict v = GameReplayVerifier()(request);
    if (v.verified)
        out << fmt::format("verified: score {} frames {} cpu {:.1f} ms\n", v.score, v.frames, v.cpuSeconds * 1000);
    else
        out << fmt::format("refused: {} (frames {} cpu {:.1f} ms)\n", v.message, v.frames, v.cpuSeconds * 1000);
    return v.verified ? 0 : 1;
}

}  // namespace app
