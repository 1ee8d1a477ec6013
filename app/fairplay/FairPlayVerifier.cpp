/*
 * Two stateless adapters stand between the server's types and the game's replay code. One copies a
 * request field by field into a content check and the verdict back, the other decodes a replay and
 * adds up its frame times without playing it.
 */
#include "app/fairplay/FairPlayVerifier.h"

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
        // The cap applies before the scale: a frame of 0.5 s with maximumDeltaTime 0.1 and
        // timeScale 2 adds 0.2 s.
        for (const auto& f : d.replay->frames)
            s += std::min(f.seconds, static_cast<double>(d.replay->clock.maximumDeltaTime)) * f.timeScale;
        return s;
    };
}

}  // namespace app
