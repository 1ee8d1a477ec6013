#pragma once
// Scores held for an operator's review (fair play): a tournament score far above what the other
// players of its occurrence reach does not reach the standings, and the occurrence is not settled,
// until an operator accepts or rejects it (`quorvix-server --review`, `--review-accept ID`,
// `--review-reject ID`).
#include <cstdint>
#include <string>
#include <vector>

namespace server {

struct HeldScore {
    std::int64_t match = 0, instance = 0, user = 0, score = 0, heldAt = 0;
    std::string username, reason;
};

// The held scores still waiting for a decision, oldest first.
std::vector<HeldScore> HeldScores(const std::string& dbTarget);

// Accept: the score enters the standings (the occurrence is settled with it once nothing else is
// held). Reject: it never counts. Returns "" or why nothing was decided (no such held score, or
// decided before).
std::string DecideHeldScore(const std::string& dbTarget, std::int64_t match, bool accept, std::int64_t now);

}  // namespace server
