/*
 * Lists the scores whose decision is still NULL and records an operator's verdict on one of them.
 * Each call opens its own Database on the given target. A verdict and the change it makes to
 * best_scores commit in one transaction, so neither is stored alone.
 */
#include "server/Review.h"

#include "server/Database.h"

namespace server {

std::vector<HeldScore> HeldScores(const std::string& dbTarget) {
    Database db(dbTarget, true, 1);
    Database::Reader rd(db);
    // match_id breaks ties between equal achieved_at values, keeping the order stable.
    auto s = rd.Prepare(
        "SELECT h.match_id, h.instance_id, h.user_id, h.score, h.achieved_at, u.username, h.reason FROM held_scores h "
        "JOIN users u ON u.id=h.user_id WHERE h.decision IS NULL ORDER BY h.achieved_at, h.match_id");
    std::vector<HeldScore> out;
    while (s.Step()) out.push_back({s.Int(0), s.Int(1), s.Int(2), s.Int(3), s.Int(4), s.Text(5), s.Text(6)});
    return out;
}

std::string DecideHeldScore(const std::string& dbTarget, std::int64_t match, bool accept, std::int64_t now) {
    Database db(dbTarget, true, 1);
    Database::Transaction tx(db);
    auto s = tx.Prepare("SELECT instance_id, user_id, score, achieved_at FROM held_scores WHERE match_id=? AND decision IS NULL");
    s.Bind(1, match);
    if (!s.Step()) return "no score of match " + std::to_string(match) + " waits for review";
    const std::int64_t instance = s.Int(0), user = s.Int(1), score = s.Int(2), at = s.Int(3);
    // Testing decision again keeps a verdict that landed after the SELECT from being overwritten;
    // Changes() is then 0.
    tx.Prepare("UPDATE held_scores SET decision=?, decided_at=? WHERE match_id=? AND decision IS NULL")
        .Bind(1, accept ? "accepted" : "rejected")
        .Bind(2, now)
        .Bind(3, match)
        .Run();
    if (tx.Changes() != 1) return "match " + std::to_string(match) + " was decided meanwhile";
    // An accepted score only ever raises the player's best: 700 against a stored 900 changes
    // nothing, and an equal score keeps its earlier achieved_at.
    if (accept)
        tx.Prepare(
              "INSERT INTO best_scores(instance_id, user_id, score, achieved_at) VALUES(?,?,?,?) "
              "ON CONFLICT(instance_id, user_id) DO UPDATE SET score=excluded.score, achieved_at=excluded.achieved_at "
              "WHERE excluded.score > best_scores.score")
            .Bind(1, instance)
            .Bind(2, user)
            .Bind(3, score)
            .Bind(4, at)
            .Run();
    tx.Commit();
    return {};
}

}  // namespace server
