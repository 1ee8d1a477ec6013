#include "app/fairplay/FairPlayVerifier.h"

#include "content/game/ReplayVerifier.h"

namespace app {

server::ReplayVerifier GameReplayVerifier() {
    return [](const server::ReplayRequest& r) {
        content::ReplayCheck check;
        check.seed = r.seed;
        check.claimedScore = r.claimedScore;
        check.limits.maxFrames = r.limits.maxFrames;
        check.limits.maxPhysicsSteps = r.limits.maxPhysicsSteps;
        check.limits.maxCpuSeconds = r.limits.maxCpuSeconds;
        check.limits.maxWallSeconds = r.limits.maxWallSeconds;
        const content::ReplayVerdict v = content::VerifyReplay(r.replay, check);
        return server::ReplayVerdict{v.verified, v.score, v.frames, v.cpuSeconds, v.message};
    };
}

}  // namespace app
