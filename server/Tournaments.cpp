// Tournaments: schedules, entry, score saving, standings, payouts and history.
#include "engine/core/Log.h"
#include "server/ServerImpl.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace server {
namespace {

// Runs tournaments over HTTP: it turns the configured schedules into database rows, sells entry,
// checks and stores scores, and pays out once a run has ended. CurrentOccurrence computes which
// run of a schedule is current, and EnsureInstance gives that run a row whose id the other tables
// and the client use. Entering creates a match known by the hash of its token; saving finds the
// match by that hash and may raise the player's row in best_scores. SettleDue later turns
// best_scores into results and credits. Standings of running tournaments come from best_scores,
// those of settled ones from results.
constexpr double kMaxScore = 1e15;

// Succeeds only when the whole text is one number that fits 64 bits, with an optional leading
// minus and no spaces or plus sign. Callers have to test the return value and not out: "12a"
// returns false but has already stored 12 there, while an overflowing number leaves out as it was.
bool ParseInt(const std::string& s, std::int64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The score arrives as the general text of a 32-bit float ("1234", "1.234568E+07", "1E+07").
std::optional<std::int64_t> ParseScore(const std::string& text) {
    // The grammar is checked by hand before strtod because strtod alone also takes leading spaces,
    // signs, hexadecimal, "inf" and "nan". What passes is digits, an optional fraction and an
    // optional exponent, and a minus sign can only stand in the exponent.
    if (text.empty() || text.size() > 32) return std::nullopt;
    size_t i = 0;
    // Moves i past a run of digits and reports whether there was at least one, so "1." and "1E+"
    // are refused at the calls below.
    auto digits = [&] {
        const size_t b = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > b;
    };
    if (!digits()) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    const double v = std::strtod(text.c_str(), nullptr);
    // The text may have passed the grammar and still be no score: "1E+999" becomes infinity, "1.5"
    // and "1E-1" are not whole, and "1E+16" is above kMaxScore. "1.234568E+07" passes as 12345680.
    // The upper limit also keeps the cast below exact, since a double holds whole numbers of this
    // size without loss.
    if (!std::isfinite(v) || v < 0 || v > kMaxScore || v != std::floor(v)) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

// Unit of the last digit kept when a score is written with 7 significant digits.
double SevenDigitUnit(double x) {
    // Below ten million, seven digits hold the whole number, so nothing is lost and the unit is 0.
    // For 12345678 the logarithm rounds down to 7, and 10 to the power 7 - 6 gives a unit of 10.
    return x >= 1e7 ? std::pow(10.0, std::floor(std::log10(x)) - 6) : 0.0;
}

// The post-match video offer saves the first score times a whole multiplier from 2 to 4; large
// scores lose their last digits on the way, so the comparison allows for that rounding.
bool IsScoreTimes(std::int64_t first, std::int64_t second, int m);

bool IsMultipliedScore(std::int64_t first, std::int64_t second) {
    if (first <= 0) return false;
    for (int m = 2; m <= 4; ++m)
        if (IsScoreTimes(first, second, m)) return true;
    return false;
}

// The secret seed of a tournament occurrence's run: every player of it plays the same run, and
// nobody can play it before entering.
std::int64_t RandomSeed() {
    return static_cast<std::int64_t>(std::stoul(crypto::RandomHex(4), nullptr, 16) & 0x7fffffffu);
}

// The multipliers the post-match video offer makes for a first score `s` when the player's best
// in the tournament (this match included) is `best`, from `low` to `high`: below the best the
// smallest that beats it (low or low + 1); at the best any from low to high (the offer grows with
// each multiplied match). Empty: no offer.
std::vector<int> OfferedMultipliers(std::int64_t s, std::int64_t best, int low = 2, int high = 4) {
    std::vector<int> out;
    if (s < 1) return out;
    if (best > s) {
        if (low * s > best)
            out.push_back(low);
        else if ((low + 1) * s > best)
            out.push_back(low + 1);
        return out;
    }
    for (int m = low; m <= high; ++m)
        if (best < 1 || m * s > best) out.push_back(m);
    return out;
}

// `second` is `first` times m, allowing for the 7-digit rounding of large scores.
bool IsScoreTimes(std::int64_t first, std::int64_t second, int m) {
    const double expected = static_cast<double>(first) * m;
    const double tolerance =
        m * SevenDigitUnit(static_cast<double>(first)) + SevenDigitUnit(static_cast<double>(second));
    return std::fabs(static_cast<double>(second) - expected) <= tolerance;
}

struct Paging {
    std::int64_t page = 1, size = 20;
};

// An absent parameter keeps its default, while text that is no number or is below 1 is answered as
// a bad request. The result has both values at 1 or more, which TotalPages needs for its division
// and the callers for their offsets.
Paging ReadPaging(const Call& c, std::int64_t defaultSize) {
    Paging p;
    p.size = defaultSize;
    const std::string page = c.Query("pagenumber"), size = c.Query("pageSize");
    if (!page.empty() && (!ParseInt(page, p.page) || p.page < 1)) BadRequest("Invalid page number");
    if (!size.empty() && (!ParseInt(size, p.size) || p.size < 1)) BadRequest("Invalid page size");
    // Values that are too large are lowered, not refused. With both caps the largest offset a
    // caller can compute, (page - 1) * size, is 99,999,900, so the multiplication cannot overflow.
    p.size = std::min<std::int64_t>(p.size, 100);
    p.page = std::min<std::int64_t>(p.page, 1'000'000);
    return p;
}

std::int64_t TotalPages(std::int64_t total, std::int64_t size) {
    // Rounds up, so a partly filled last page counts: 41 rows at 20 a page give 60 / 20 = 3. No
    // rows give 19 / 20 = 0 pages. The size must not be 0.
    return (total + size - 1) / size;
}

// An empty string means no payout. That covers a position without a payout row and a null t, so
// callers can pass the result of FindTournament unchecked.
std::string PayoutFor(const TournamentConfig* t, std::int64_t position) {
    if (!t) return "";
    for (const auto& row : t->payouts)
        if (row.position == position) return row.amount;
    return "";
}

json Payouts(const TournamentConfig& t) {
    json rows = json::array();
    for (const auto& r : t.payouts) rows.push_back({{"position", r.position}, {"amount", r.amount}});
    return {{"name", t.payoutsName}, {"data", rows}};
}

}  // namespace

// The pointer leads into config.tournaments and holds only while that vector is left unchanged.
// Null is a normal result for a key read from the database, because an instance row can outlast
// its entry in the config; callers have to handle it.
const TournamentConfig* GameApiServer::Impl::FindTournament(const std::string& key) const {
    for (const auto& t : config.tournaments)
        if (t.key == key) return &t;
    return nullptr;
}

// Gives the run that is open now or, failing that, the next one to come; nothing when the schedule
// has run out. With start 1000, every 100 and duration 60, the time 1250 lies in run 2 (1200 to
// 1260), while 1270 falls into the gap and gives run 3, starting at 1300. Before the first start
// it gives run 0. The end is exclusive.
std::optional<Occurrence> GameApiServer::Impl::CurrentOccurrence(const TournamentConfig& t,
                                                                 std::int64_t now) const {
    // An every of 0 means a single run, whatever count says. For a repeating schedule a count of 0
    // sets no limit.
    const std::int64_t count = t.every == 0 ? 1 : t.count;
    std::int64_t seq = 0;
    if (now >= t.start && t.every > 0) {
        seq = (now - t.start) / t.every;
        if (now >= t.start + seq * t.every + t.duration) ++seq;  // between two runs: show the next
    } else if (now >= t.start + t.duration) {
        return std::nullopt;  // a one-off tournament that is over
    }
    // Tested after seq may have moved on to the next run. With a count of 3 the runs are 0 to 2,
    // so in the gap after run 2 seq is 3 and there is nothing left to show.
    if (count > 0 && seq >= count) return std::nullopt;
    const std::int64_t start = t.start + seq * t.every;
    return Occurrence{&t, seq, start, start + t.duration};
}

std::int64_t GameApiServer::Impl::EnsureInstance(Database::Transaction& tx, const Occurrence& o) {
    // Looked up first: the insert is for the first request of each occurrence only.
    {
        auto s = tx.Prepare("SELECT id FROM tournament_instances WHERE config_key=? AND seq=?");
        s.Bind(1, o.config->key).Bind(2, o.seq);
        if (s.Step()) return s.Int(0);
    }
    tx.Prepare(
          "INSERT INTO tournament_instances(config_key, seq, game_uid, starts_at, ends_at, seed) "
          "VALUES(?,?,?,?,?,?) ON CONFLICT DO NOTHING")
        .Bind(1, o.config->key)
        .Bind(2, o.seq)
        .Bind(3, o.config->gameUid)
        .Bind(4, o.start)
        .Bind(5, o.end)
        .Bind(6, RandomSeed())
        .Run();
    auto s = tx.Prepare("SELECT id FROM tournament_instances WHERE config_key=? AND seq=?");
    s.Bind(1, o.config->key).Bind(2, o.seq);
    s.Step();
    return s.Int(0);
}

// Creates the rows of the current runs ahead of the requests, so that the tournament list can
// normally be served by reading alone. A run that is still to come gets its row too.
void GameApiServer::Impl::EnsureCurrentInstances(std::int64_t now) {
    Database::Transaction tx(*db);
    for (const auto& t : config.tournaments)
        if (const auto o = CurrentOccurrence(t, now)) EnsureInstance(tx, *o);
    tx.Commit();
}

// An occurrence with a score held for review is settled once every held score is decided.
static const std::string kNotUnderReview =
    "AND NOT EXISTS (SELECT 1 FROM held_scores h WHERE h.instance_id=tournament_instances.id AND h.decision IS NULL)";

// Pays out every tournament that has ended and is not settled yet. The settled flag is switched in
// the same transaction as the credits, and only by the transaction that finds it still clear, so
// each payout happens exactly once however many server processes settle at the same time. On
// PostgreSQL the candidate row is locked, and rows other processes are settling are skipped.
void GameApiServer::Impl::SettleDue(std::int64_t now) {
    {
        Database::Reader rd(*db);
        auto s = rd.Prepare(
            "SELECT 1 FROM tournament_instances WHERE settled=0 AND ends_at<=? AND NOT EXISTS (SELECT 1 FROM "
            "held_scores h WHERE h.instance_id=tournament_instances.id AND h.decision IS NULL) LIMIT 1");
        s.Bind(1, now);
        if (!s.Step()) return;
    }
    for (;;) {
        Database::Transaction tx(*db);
        std::int64_t id = 0;
        std::string key;
        {
            const std::string sql =
                "SELECT id, config_key FROM tournament_instances WHERE settled=0 AND ends_at<=? " + kNotUnderReview +
                (tx.Dialect() == store::Dialect::kPostgres ? " ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED" : " LIMIT 1");
            auto s = tx.Prepare(sql.c_str());
            s.Bind(1, now);
            // Another thread may have settled them in a group not on disk yet; the transaction
            // waits for that group as it ends, so what the caller reads next has the results.
            if (!s.Step()) return;
            id = s.Int(0);
            key = s.Text(1);
        }
        tx.Prepare("UPDATE tournament_instances SET settled=1 WHERE id=? AND settled=0").Bind(1, id).Run();
        if (tx.Changes() != 1) return;  // settled meanwhile by another process
        const TournamentConfig* t = FindTournament(key);
        struct Row {
            std::int64_t user, score;
        };
        std::vector<Row> rows;
        {
            auto s = tx.Prepare(
                "SELECT user_id, score FROM best_scores WHERE instance_id=? "
                "ORDER BY score DESC, achieved_at ASC, user_id ASC");
            s.Bind(1, id);
            while (s.Step()) rows.push_back({s.Int(0), s.Int(1)});
        }
        struct Payout {
            std::int64_t user;
            Cents cents;
            std::string text;
        };
        std::vector<Payout> payouts;
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::int64_t position = static_cast<std::int64_t>(i) + 1;
            const std::string payout = PayoutFor(t, position);
            tx.Prepare("INSERT INTO results(instance_id, user_id, position, score, payout) VALUES(?,?,?,?,?)")
                .Bind(1, id)
                .Bind(2, rows[i].user)
                .Bind(3, position)
                .Bind(4, rows[i].score)
                .Bind(5, payout)
                .Run();
            if (t && !t->cashTournament && !payout.empty()) {
                char* end = nullptr;
                const double amount = std::strtod(payout.c_str(), &end);
                const auto cents = end && *end == '\0' ? TokensToCents(amount) : std::nullopt;
                if (cents && *cents > 0) payouts.push_back({rows[i].user, *cents, payout});
            }
        }
        // Credited in player order: two processes settling two tournaments at once lock the
        // players' rows in the same order, so neither waits for the other in a cycle.
        std::sort(payouts.begin(), payouts.end(), [](const Payout& a, const Payout& b) { return a.user < b.user; });
        int credited = 0;
        for (const Payout& p : payouts) {
            if (Credit(tx, p.user, p.cents, "payout", std::to_string(id), now))
                ++credited;
            else
                engine::Log::Warning("tournament {}: payout {} to player {} refused (balance limit)", id, p.text,
                                     p.user);
        }
        tx.Commit();
        engine::Log::Info("tournament {} ({}) settled: {} players, {} payouts", id, key, rows.size(),
                          credited);
    }
}

ReplayVerdict GameApiServer::Impl::CheckReplay(const std::optional<std::string>& replayBase64, ReplayRequest request,
                                              const std::string& player, std::optional<std::string>& replay) {
    ReplayVerdict refused;
    if (!replayBase64 || replayBase64->empty()) {
        refused.message = "the save carries no replay of the run";
        return refused;
    }
    replay = crypto::Base64Decode(*replayBase64);
    if (!replay) {
        refused.message = "the replay is not Base64";
        return refused;
    }
    request.replay = *replay;
    if (options.replayGameSeconds) request.gameSeconds = options.replayGameSeconds(request.replay);
    request.limits.maxCpuSeconds = config.fairPlayMaxCpuSeconds;
    request.limits.maxWallSeconds = config.fairPlayMaxCpuSeconds * 3 + 5;
    request.clockAllowanceSeconds = config.fairPlayClockAllowanceSeconds;
    auto verdict = verifierPool->Verify(std::move(request), player);
    // Every checker busy and the queue (or this player's share of it) full: a moment later it
    // goes through (the client sends again on a server-side failure).
    if (!verdict) throw ApiError{503, "The server is busy checking scores. Please try again in a moment."};
    return std::move(*verdict);
}

bool GameApiServer::Impl::RecordTournamentScore(Database::Transaction& tx, std::int64_t instance, std::int64_t user,
                                                std::int64_t match, std::int64_t score, std::int64_t now) {
    // Already held (its multiplied save): the held score grows, nothing reaches the standings.
    {
        auto h = tx.Prepare("SELECT decision FROM held_scores WHERE match_id=?");
        h.Bind(1, match);
        if (h.Step() && h.IsNull(0)) {
            tx.Prepare("UPDATE held_scores SET score=?, achieved_at=? WHERE match_id=?")
                .Bind(1, score)
                .Bind(2, now)
                .Bind(3, match)
                .Run();
            return true;
        }
    }
    if (config.fairPlay != FairPlayMode::Off) {
        auto o = tx.Prepare("SELECT COUNT(*), MAX(score) FROM best_scores WHERE instance_id=? AND user_id<>?");
        o.Bind(1, instance).Bind(2, user);
        o.Step();
        const std::int64_t others = o.Int(0), best = o.Int(1);
        if (others >= config.fairPlayReviewMinPlayers &&
            static_cast<double>(score) > config.fairPlayReviewFactor * static_cast<double>(std::max<std::int64_t>(best, 1))) {
            tx.Prepare(
                  "INSERT INTO held_scores(match_id, instance_id, user_id, score, achieved_at, reason) "
                  "VALUES(?,?,?,?,?,?)")
                .Bind(1, match)
                .Bind(2, instance)
                .Bind(3, user)
                .Bind(4, score)
                .Bind(5, now)
                .Bind(6, fmt::format("{} is more than {} times the best of the {} other players ({})", score,
                                     config.fairPlayReviewFactor, others, best))
                .Run();
            engine::Log::Warning("fair play: match {} of tournament {} held for review (score {}, others' best {})",
                                 match, instance, score, best);
            return true;
        }
    }
    tx.Prepare(
          "INSERT INTO best_scores(instance_id, user_id, score, achieved_at) VALUES(?,?,?,?) "
          "ON CONFLICT(instance_id, user_id) DO UPDATE SET score=excluded.score, "
          "achieved_at=excluded.achieved_at "
          "WHERE excluded.score > best_scores.score")
        .Bind(1, instance)
        .Bind(2, user)
        .Bind(3, score)
        .Bind(4, now)
        .Run();
    return false;
}

namespace {
// The replay kept with its verdict (fair play record and enforce); of a refused one at most
// `keptBytes` (its beginning).
void KeepReplay(Database::Transaction& tx, std::int64_t matchId, std::int64_t claimed,
                const std::optional<std::string>& bytes, const ReplayVerdict& v, std::int64_t now, int keptBytes) {
    auto s = tx.Prepare(
        "INSERT INTO replays(match_id, claimed_score, replay, verified, simulated_score, message, cpu_ms, created_at) "
        "VALUES(?,?,?,?,?,?,?,?)");
    s.Bind(1, matchId).Bind(2, claimed);
    const std::size_t keep = bytes ? (v.verified ? bytes->size() : std::min<std::size_t>(bytes->size(), keptBytes)) : 0;
    if (bytes && keep > 0)
        s.BindBlob(3, bytes->data(), keep);
    else
        s.BindNull(3);
    s.Bind(4, v.verified ? 1 : 0);
    if (v.score >= 0)
        s.Bind(5, v.score);
    else
        s.BindNull(5);
    s.Bind(6, v.message.substr(0, 1000)).Bind(7, static_cast<std::int64_t>(v.cpuSeconds * 1000)).Bind(8, now).Run();
}
}  // namespace

void GameApiServer::Impl::AddTournamentRoutes() {
    Get("/view_all_tournaments", kAuth | kQuick, [this](Call& c) {
        const std::string game = c.Query("appGameUid");
        CheckGame(game);
        SettleDue(c.now);
        std::vector<Occurrence> shown;
        for (const auto& t : config.tournaments)
            if (t.gameUid == game)
                if (const auto o = CurrentOccurrence(t, c.now)) shown.push_back(*o);
        // Read without the writer: the scheduler tick makes the instance rows; one it has not made
        // yet (an occurrence that began since its last run) is made here.
        std::vector<std::int64_t> ids(shown.size(), 0);
        bool missing = false;
        {
            Database::Reader rd(*db);
            for (size_t i = 0; i < shown.size(); ++i) {
                auto s = rd.Prepare("SELECT id FROM tournament_instances WHERE config_key=? AND seq=?");
                s.Bind(1, shown[i].config->key).Bind(2, shown[i].seq);
                if (s.Step())
                    ids[i] = s.Int(0);
                else
                    missing = true;
            }
        }
        if (missing) {
            Database::Transaction tx(*db);
            for (size_t i = 0; i < shown.size(); ++i)
                if (ids[i] == 0) ids[i] = EnsureInstance(tx, shown[i]);
            tx.Commit();
        }
        json list = json::array();
        for (size_t i = 0; i < shown.size(); ++i) {
            const TournamentConfig& t = *shown[i].config;
            const Occurrence* o = &shown[i];
            const std::int64_t id = ids[i];
            const bool open = c.now >= o->start && c.now < o->end;
            list.push_back({{"id", id},
                            {"name", t.name},
                            {"message", t.message},
                            {"cash_tournament", t.cashTournament},
                            {"entryFee", CentsToTokens(t.entryFee)},
                            {"start", IsoTime(o->start)},
                            {"end", IsoTime(o->end)},
                            {"secondsLeft", open ? o->end - c.now : 0},
                            {"secondsToStart", open ? 0 : o->start - c.now},
                            {"f2p", t.f2p},
                            {"imageUrl", t.imageUrl},
                            {"payout", t.payout},
                            {"payouts", Payouts(t)},
                            {"askPassword", t.password.has_value()}});
        }
        json reply{{"data", list}, {"success", "true"}, {"message", ""}};
        {
            std::string text = ReplyText(reply);
            std::lock_guard lock(keptListsMutex);
            KeptList& kept = keptLists[game];
            if (c.now >= kept.second) kept = KeptList{c.now, std::move(text)};
        }
        return reply;
    });
    http.SetQuick("/view_all_tournaments",
                  [this](const web::Request& req, web::Response& res) { return QuickList(req, res); });

    // The password grants entry to this occurrence of the tournament; /enter_tournament checks it.
    Post("/checkpassword", kJsonBody | kAuth, [this](Call& c) {
        std::int64_t id = 0;
        if (!ParseInt(c.RequiredMember("tournamentId"), id)) BadRequest("Invalid tournament id");
        const std::string password = c.Member("password").value_or("");
        const TournamentConfig* t = nullptr;
        {
            Database::Reader rd(*db);
            auto s = rd.Prepare("SELECT config_key FROM tournament_instances WHERE id=?");
            s.Bind(1, id);
            if (!s.Step()) NotFound("Tournament not found");
            t = FindTournament(s.Text(0));
        }
        if (!t) NotFound("Tournament not found");
        if (t->password) {
            // Guesses count per player and tournament occurrence, and per address and occurrence,
            // before they are checked (the counts are taken back for the right password). No
            // database connection is held meanwhile: the counts may live in the database.
            Attempts guess(c.now);
            if (!guess.Take(guards->tournamentPasswords, std::to_string(c.userId) + ":" + std::to_string(id)) ||
                !guess.Take(guards->tournamentPasswordsByAddress, c.req.remote_addr + ":" + std::to_string(id)))
                Refuse(kTooManyAttempts);
            if (!crypto::TextEquals(*t->password, password)) {
                guess.Keep();
                Refuse("Wrong password");
            }
        }
        Database::Transaction tx(*db);
        tx.Prepare("INSERT INTO password_grants(user_id, instance_id) VALUES(?,?) ON CONFLICT DO NOTHING")
            .Bind(1, c.userId)
            .Bind(2, id)
            .Run();
        tx.Commit();
        return json{{"message", "Password correct"}};
    });

    Get("/rules", kAuth, [this](Call& c) {
        std::int64_t id = 0;
        if (!ParseInt(c.Query("tournamentId"), id)) BadRequest("Invalid tournament id");
        Database::Reader tx(*db);
        auto s = tx.Prepare("SELECT config_key FROM tournament_instances WHERE id=?");
        s.Bind(1, id);
        if (!s.Step()) NotFound("Tournament not found");
        const TournamentConfig* t = FindTournament(s.Text(0));
        if (!t) NotFound("Tournament not found");
        json rules = json::array();
        for (size_t i = 0; i < t->rules.size(); ++i)
            rules.push_back({{"sequence", std::to_string(i + 1)}, {"description", t->rules[i]}});
        return json{{"data", rules}};
    });

    // With the token: the match's secret (it goes into the run's replay, which then proves this
    // match only), the reference its multiplier video is completed under, and for a tournament
    // the seed of the occurrence's run (a practice run seeds itself).
    auto joinReply = [this](const std::string& token, const std::string& level, const std::string& secret,
                            const std::string& videoRef, std::optional<std::int64_t> seed) {
        json data = {{"token", token},       {"metaData", {{"level", level}}}, {"level", level},
                     {"secret", secret},     {"videoRef", videoRef}};
        if (seed) data["seed"] = *seed;
        return json{{"message", "Good luck!"},
                    {"data", data},
                    {"gameAdSettings",
                     {{"p2pGamesPlayed", config.p2pGamesPlayed},
                      {"f2pGamesPlayed", config.f2pGamesPlayed},
                      {"appVersion", config.appVersion},
                      {"platform", config.platform}}}};
    };

    auto enterPractice = [this, joinReply](Call& c) {
        const std::string game = c.Query("appGameUid");
        CheckGame(game);
        const std::string token = crypto::RandomToken();
        const auto digest = crypto::HashToken(token);
        const std::string secret = crypto::RandomHex(16), videoRef = crypto::RandomHex(16);
        Database::Transaction tx(*db);
        tx.Prepare(
              "INSERT INTO matches(token_hash, user_id, instance_id, game_uid, practice, fee, created_at, secret, "
              "video_ref) VALUES(?,?,NULL,?,1,0,?,?,?)")
            .BindBlob(1, digest.data(), digest.size())
            .Bind(2, c.userId)
            .Bind(3, game)
            .Bind(4, c.now)
            .Bind(5, secret)
            .Bind(6, videoRef)
            .Run();
        tx.Commit();
        return joinReply(token, config.practiceLevel, secret, videoRef, std::nullopt);
    };
    Get("/enter_practice", kAuth, enterPractice);

    // Entering charges the fee and issues the match token in one transaction.
    Get("/enter_tournament", kAuth, [this, joinReply, enterPractice](Call& c) {
        // The client's join record asks with "?appGameUid=" when it has no tournament id: practice.
        if (!c.req.has_param("tournamentId") && c.req.has_param("appGameUid")) return enterPractice(c);
        std::int64_t id = 0;
        if (!ParseInt(c.Query("tournamentId"), id)) BadRequest("Invalid tournament id");
        Database::Transaction tx(*db);
        auto s = tx.Prepare(
            "SELECT config_key, starts_at, ends_at, game_uid, seed FROM tournament_instances WHERE id=?");
        s.Bind(1, id);
        if (!s.Step()) NotFound("Tournament not found");
        const TournamentConfig* t = FindTournament(s.Text(0));
        const std::int64_t start = s.Int(1), end = s.Int(2);
        const std::string game = s.Text(3);
        std::int64_t seed = s.IsNull(4) ? -1 : s.Int(4);
        if (!t) NotFound("Tournament not found");
        if (c.now < start || c.now >= end) Refuse("This tournament is not open.");
        if (t->password) {
            auto g = tx.Prepare("SELECT 1 FROM password_grants WHERE user_id=? AND instance_id=?");
            g.Bind(1, c.userId).Bind(2, id);
            if (!g.Step()) Refuse("This tournament needs a password.");
        }
        if (t->entryFee > 0) {
            tx.Prepare("UPDATE users SET balance=balance-?, updated_at=? WHERE id=? AND balance>=?")
                .Bind(1, t->entryFee)
                .Bind(2, c.now)
                .Bind(3, c.userId)
                .Bind(4, t->entryFee)
                .Run();
            if (tx.Changes() != 1) Refuse("Not enough credits");
            tx.Prepare("INSERT INTO ledger(user_id, amount, reason, ref, created_at) VALUES(?,?,?,?,?)")
                .Bind(1, c.userId)
                .Bind(2, -t->entryFee)
                .Bind(3, "entry")
                .Bind(4, std::to_string(id))
                .Bind(5, c.now)
                .Run();
        }
        if (seed < 0) {
            // An occurrence made before runs had secret seeds gets one now, once.
            tx.Prepare("UPDATE tournament_instances SET seed=? WHERE id=? AND seed IS NULL")
                .Bind(1, RandomSeed())
                .Bind(2, id)
                .Run();
            auto r = tx.Prepare("SELECT seed FROM tournament_instances WHERE id=?");
            r.Bind(1, id);
            r.Step();
            seed = r.Int(0);
        }
        const std::string token = crypto::RandomToken();
        const auto digest = crypto::HashToken(token);
        const std::string secret = crypto::RandomHex(16), videoRef = crypto::RandomHex(16);
        tx.Prepare(
              "INSERT INTO matches(token_hash, user_id, instance_id, game_uid, practice, fee, created_at, secret, "
              "video_ref) VALUES(?,?,?,?,?,?,?,?,?)")
            .BindBlob(1, digest.data(), digest.size())
            .Bind(2, c.userId)
            .Bind(3, id)
            .Bind(4, game)
            .Bind(5, 0)  // a tournament's match, free or paid, is history; practice has no tournament
            .Bind(6, t->entryFee)
            .Bind(7, c.now)
            .Bind(8, secret)
            .Bind(9, videoRef)
            .Run();
        tx.Commit();
        return joinReply(token, t->level, secret, videoRef, seed);
    });

    // One score per match token; one further save is accepted when it is the first score times the
    // multiplier the post-match video offer gives that match (after the video's signed completion
    // when fairPlayMultiplierVideo is on). With fair play on, the first save's "replay" (Base64 of
    // the recorded run) is checked: the match's state first (a closed tournament, a saved match, a
    // match whose replay was already refused, the player's and the address's checks are all
    // answered without playing anything), then the run is played again on the pool, outside
    // every database lock. The multiplied save is not played again: its first score was proven.
    Post("/save_game_scores", kJsonBody | kAuth, [this](Call& c) {
        const std::string token = c.RequiredMember("token");
        const auto score = ParseScore(c.RequiredMember("score"));
        if (!score) BadRequest("Invalid score");
        const auto digest = crypto::HashToken(token);
        std::optional<ReplayVerdict> verdict;
        std::optional<std::string> replay;  // the decoded replay, kept with its verdict
        std::int64_t checkedMatch = 0;
        struct CheckingMark {
            Impl* impl;
            std::int64_t match = 0;
            ~CheckingMark() {
                if (!match) return;
                std::lock_guard lock(impl->checkingMutex);
                impl->checking.erase(match);
            }
        } mark{this};
        const bool enforce = config.fairPlay == FairPlayMode::Enforce;
        if (config.fairPlay != FairPlayMode::Off) {
            ReplayRequest request;
            bool firstSave = false;
            {
                Database::Reader rd(*db);
                auto m = rd.Prepare(
                    "SELECT m.id, m.user_id, m.instance_id, m.saves, m.checked, m.secret, m.created_at, i.starts_at, "
                    "i.ends_at, i.seed, i.config_key FROM matches m LEFT JOIN tournament_instances i ON "
                    "i.id=m.instance_id WHERE m.token_hash=?");
                m.BindBlob(1, digest.data(), digest.size());
                if (!m.Step() || m.Int(1) != c.userId) Refuse("Invalid match token");
                checkedMatch = m.Int(0);
                const bool tournament = !m.IsNull(2);
                if (tournament && (c.now < m.Int(7) || c.now >= m.Int(8))) Refuse("This tournament is closed.");
                if (m.Int(3) >= 2) Refuse("The score of this match has already been saved.");
                firstSave = m.Int(3) == 0;
                if (firstSave && enforce && m.Int(4) != 0)
                    Refuse("This score was not accepted: this match's replay was checked and refused.");
                // A tournament's run is seeded with its occurrence's secret seed; a practice run's
                // seed is its own.
                if (tournament) request.seed = static_cast<std::int32_t>(m.Int(9));
                if (!m.IsNull(5)) request.secret = m.Text(5);
                request.claimedScore = *score;
                request.secondsSinceEntry = static_cast<double>(c.now - m.Int(6));
                const TournamentConfig* t = tournament ? FindTournament(m.Text(10)) : nullptr;
                request.limits.maxRunSeconds = t && t->longestRunSeconds > 0 ? t->longestRunSeconds
                                                                             : config.fairPlayLongestRunSeconds;
            }
            if (firstSave) {
                const std::string player = std::to_string(c.userId), address = c.req.remote_addr;
                // Counted before the check, so that saves sent at once cannot pass the limit together;
                // a save that brought no replay to play is given back.
                Attempts checks(c.now);
                if (!checks.Take(*checksByPlayer, player) || !checks.Take(*checksByAddress, address))
                    Refuse("Too many score checks. Please try again later.");
                {
                    std::lock_guard lock(checkingMutex);
                    if (!checking.insert(checkedMatch).second)
                        throw ApiError{503, "This match's score is being checked. Please try again in a moment."};
                    mark.match = checkedMatch;
                }
                const bool hasReplay = c.Member("replay").value_or("").size() > 0;
                verdict = CheckReplay(c.Member("replay"), std::move(request), player, replay);
                if (hasReplay) checks.Keep();
                if (!verdict->verified) {
                    engine::Log::Info("fair play: match {} refused ({})", checkedMatch, verdict->message);
                    if (enforce) {
                        {
                            Database::Transaction keep(*db);
                            KeepReplay(keep, checkedMatch, *score, replay, *verdict, c.now,
                                       config.fairPlayKeptReplayBytes);
                            // A replay that was played and refused closes the match: one check
                            // per match.
                            if (verdict->frames > 0)
                                keep.Prepare("UPDATE matches SET checked=1 WHERE id=?").Bind(1, checkedMatch).Run();
                            keep.Commit();
                        }
                        Refuse("This score was not accepted: " + verdict->message + ".");
                    }
                }
            }
        }
        Database::Transaction tx(*db);
        auto s = tx.Prepare(
            "SELECT m.id, m.user_id, m.instance_id, m.saves, m.first_score, i.starts_at, i.ends_at, m.video_at "
            "FROM matches m LEFT JOIN tournament_instances i ON i.id=m.instance_id WHERE m.token_hash=?");
        s.BindBlob(1, digest.data(), digest.size());
        if (!s.Step() || s.Int(1) != c.userId) Refuse("Invalid match token");
        const std::int64_t matchId = s.Int(0);
        const bool tournament = !s.IsNull(2);
        const std::int64_t instance = tournament ? s.Int(2) : 0;
        const std::int64_t saves = s.Int(3);
        const std::int64_t first = s.IsNull(4) ? 0 : s.Int(4);
        const bool videoCompleted = !s.IsNull(7);
        if (tournament && (c.now < s.Int(5) || c.now >= s.Int(6))) Refuse("This tournament is closed.");
        // Each update counts on the number of saves it read, so that of two saves of the same
        // match at the same instant (in this process or another) only one is taken.
        bool taken = false;
        if (saves == 0) {
            if (verdict && verdict->verified && !verdict->runDigest.empty()) {
                // One run, one save: the same inputs saved again (another match, another player,
                // the same run in a new file) are refused.
                tx.Prepare("INSERT INTO runs(digest, match_id, created_at) VALUES(?,?,?) ON CONFLICT DO NOTHING")
                    .Bind(1, verdict->runDigest)
                    .Bind(2, matchId)
                    .Bind(3, c.now)
                    .Run();
                if (tx.Changes() != 1) {
                    verdict->verified = false;
                    verdict->message = "the same run was saved before";
                    engine::Log::Info("fair play: match {} refused ({})", matchId, verdict->message);
                    if (enforce) {
                        tx.Prepare("UPDATE matches SET checked=1 WHERE id=?").Bind(1, matchId).Run();
                        KeepReplay(tx, matchId, *score, replay, *verdict, c.now, config.fairPlayKeptReplayBytes);
                        tx.Commit();
                        Refuse("This score was not accepted: " + verdict->message + ".");
                    }
                }
            }
            tx.Prepare("UPDATE matches SET saves=1, first_score=?, score=?, scored_at=? WHERE id=? AND saves=0")
                .Bind(1, *score)
                .Bind(2, *score)
                .Bind(3, c.now)
                .Bind(4, matchId)
                .Run();
            taken = tx.Changes() == 1;
        } else if (saves == 1 && first > 0) {
            // The multiplier the offer gives this match: from the player's best in the tournament
            // (practice: over practice matches), this match included.
            std::int64_t best = first;
            if (tournament) {
                auto b = tx.Prepare(
                    "SELECT MAX(score) FROM (SELECT score FROM best_scores WHERE instance_id=? AND user_id=? UNION ALL "
                    "SELECT score FROM held_scores WHERE instance_id=? AND user_id=?) AS mine");
                b.Bind(1, instance).Bind(2, c.userId).Bind(3, instance).Bind(4, c.userId);
                if (b.Step() && !b.IsNull(0)) best = std::max(best, b.Int(0));
            }
            const std::vector<int> offered =
                config.fairPlay == FairPlayMode::Off ? std::vector<int>{2, 3, 4} : OfferedMultipliers(first, best);
            const bool offeredHere =
                std::any_of(offered.begin(), offered.end(), [&](int m) { return IsScoreTimes(first, *score, m); });
            if (!offeredHere && IsMultipliedScore(first, *score))
                Refuse("This score was not accepted: the video offer of this match is not that multiplier.");
            if (offeredHere && config.fairPlayMultiplierVideo && !videoCompleted)
                Refuse("This score was not accepted: the video of this match's offer has not been completed.");
            if (offeredHere) {
                tx.Prepare("UPDATE matches SET saves=2, score=?, scored_at=? WHERE id=? AND saves=1")
                    .Bind(1, *score)
                    .Bind(2, c.now)
                    .Bind(3, matchId)
                    .Run();
                taken = tx.Changes() == 1;
            }
        }
        if (!taken) Refuse("The score of this match has already been saved.");
        if (verdict) KeepReplay(tx, matchId, *score, replay, *verdict, c.now, config.fairPlayKeptReplayBytes);
        tx.Prepare("INSERT INTO scores(match_id, score, created_at) VALUES(?,?,?)")
            .Bind(1, matchId)
            .Bind(2, *score)
            .Bind(3, c.now)
            .Run();
        bool held = false;
        if (tournament) held = RecordTournamentScore(tx, instance, c.userId, matchId, *score, c.now);
        tx.Commit();
        return json{{"message", held ? "Score saved. It is held for review before it counts." : "Score saved"}};
    });

    Get("/leaderboard", kAuth, [this](Call& c) {
        std::int64_t id = 0;
        if (!ParseInt(c.Query("tournamentid"), id)) BadRequest("Invalid tournament id");
        const Paging p = ReadPaging(c, 20);
        Database::Reader tx(*db);
        auto inst = tx.Prepare("SELECT config_key FROM tournament_instances WHERE id=?");
        inst.Bind(1, id);
        if (!inst.Step()) NotFound("Tournament not found");
        const TournamentConfig* t = FindTournament(inst.Text(0));
        const int isCash = t && t->cashTournament ? 0 : 1;
        auto row = [&](std::int64_t position, std::optional<std::int64_t> score, const std::string& name,
                       const std::string& code, const std::optional<std::string>& image, std::int64_t at) {
            return json{{"score", score ? json(*score) : json(nullptr)},
                        {"username", name},
                        {"position", position},
                        {"code", code},
                        {"image", image ? json(*image) : json("")},
                        {"flag", ""},
                        {"created_at", at ? json(IsoTime(at)) : json(nullptr)},
                        {"isCash", isCash},
                        {"payoutAmount", PayoutFor(t, position)}};
        };
        json players = json::array();
        {
            auto s = tx.Prepare(
                "SELECT b.score, b.achieved_at, u.username, u.code, u.image FROM best_scores b "
                "JOIN users u ON u.id=b.user_id WHERE b.instance_id=? "
                "ORDER BY b.score DESC, b.achieved_at ASC, b.user_id ASC LIMIT ? OFFSET ?");
            s.Bind(1, id).Bind(2, p.size).Bind(3, (p.page - 1) * p.size);
            std::int64_t pos = (p.page - 1) * p.size;
            while (s.Step())
                players.push_back(row(++pos, s.Int(0), s.Text(2), s.Text(3), s.OptText(4), s.Int(1)));
        }
        std::int64_t total = 0;
        {
            auto s = tx.Prepare("SELECT COUNT(*) FROM best_scores WHERE instance_id=?");
            s.Bind(1, id);
            s.Step();
            total = s.Int(0);
        }
        const UserRow me = *LoadUser(tx, c.userId);
        json meRow = row(0, std::nullopt, me.username, me.code, me.image, 0);
        {
            auto s =
                tx.Prepare("SELECT score, achieved_at FROM best_scores WHERE instance_id=? AND user_id=?");
            s.Bind(1, id).Bind(2, c.userId);
            if (s.Step()) {
                const std::int64_t score = s.Int(0), at = s.Int(1);
                auto r = tx.Prepare(
                    "SELECT COUNT(*) FROM best_scores WHERE instance_id=? AND (score>? OR (score=? AND "
                    "(achieved_at<? OR (achieved_at=? AND user_id<?))))");
                r.Bind(1, id).Bind(2, score).Bind(3, score).Bind(4, at).Bind(5, at).Bind(6, c.userId);
                r.Step();
                meRow = row(r.Int(0) + 1, score, me.username, me.code, me.image, at);
            }
        }
        return json{{"total_pages", TotalPages(total, p.size)},
                    {"data", {{"players", players}, {"me", meRow}}}};
    });

    // Standings of the last finished tournament the player took part in.
    Get("/last_leaderboard", kAuth, [this](Call& c) {
        SettleDue(c.now);
        const Paging p = ReadPaging(c, 10);
        Database::Reader tx(*db);
        std::int64_t id = 0;
        std::string key;
        {
            auto s = tx.Prepare(
                "SELECT r.instance_id, i.config_key FROM results r JOIN tournament_instances i ON "
                "i.id=r.instance_id WHERE r.user_id=? ORDER BY i.ends_at DESC, i.id DESC LIMIT 1");
            s.Bind(1, c.userId);
            if (!s.Step()) Refuse("You have not finished a tournament yet.");
            id = s.Int(0);
            key = s.Text(1);
        }
        const TournamentConfig* t = FindTournament(key);
        const int isCash = t && t->cashTournament ? 0 : 1;
        auto row = [&](const Statement& s) {
            return json{{"position", s.Int(0)},
                        {"score", s.Int(1)},
                        {"payoutAmount", s.Text(2)},
                        {"username", s.Text(3)},
                        {"code", s.Text(4)},
                        {"image", s.OptText(5).value_or("")},
                        {"flag", ""},
                        {"created_at", nullptr},
                        {"isCash", isCash}};
        };
        json players = json::array();
        {
            auto s = tx.Prepare(
                "SELECT r.position, r.score, r.payout, u.username, u.code, u.image FROM results r JOIN "
                "users u ON u.id=r.user_id WHERE r.instance_id=? ORDER BY r.position LIMIT ? OFFSET ?");
            s.Bind(1, id).Bind(2, p.size).Bind(3, (p.page - 1) * p.size);
            while (s.Step()) players.push_back(row(s));
        }
        json me;
        std::int64_t total = 0;
        {
            auto s = tx.Prepare(
                "SELECT r.position, r.score, r.payout, u.username, u.code, u.image FROM results r JOIN "
                "users u ON u.id=r.user_id WHERE r.instance_id=? AND r.user_id=?");
            s.Bind(1, id).Bind(2, c.userId);
            if (s.Step()) me = row(s);
            auto n = tx.Prepare("SELECT COUNT(*) FROM results WHERE instance_id=?");
            n.Bind(1, id);
            n.Step();
            total = n.Int(0);
        }
        return json{
            {"total_pages", TotalPages(total, p.size)},
            {"data", {{"players", players}, {"me", me}, {"tournament_id", id}, {"name", t ? t->name : key}}}};
    });

    // History and score tables: tournament (paid) and practice (free) variants.
    auto scoreboard = [this](bool practice, bool own) {
        return [this, practice, own](Call& c) {
            CheckGame(c.Query("appGameUid"));
            const Paging p = ReadPaging(c, 50);
            const std::string code = c.Query("code");
            Database::Reader tx(*db);
            std::int64_t userId = c.userId;
            if (own && !code.empty()) {
                auto u = LoadUserBy(tx, "code", code);
                if (!u) NotFound("Player not found");
                userId = u->id;
            }
            json list = json::array();
            std::int64_t total = 0;
            if (own) {
                auto s = tx.Prepare(
                    "SELECT m.score, m.scored_at, i.config_key FROM matches m LEFT JOIN tournament_instances "
                    "i "
                    "ON i.id=m.instance_id WHERE m.user_id=? AND m.game_uid=? AND m.practice=? AND "
                    "m.saves>0 ORDER BY m.scored_at DESC, m.id DESC LIMIT ? OFFSET ?");
                s.Bind(1, userId)
                    .Bind(2, c.Query("appGameUid"))
                    .Bind(3, practice ? 1 : 0)
                    .Bind(4, p.size)
                    .Bind(5, (p.page - 1) * p.size);
                while (s.Step()) {
                    const TournamentConfig* t = s.IsNull(2) ? nullptr : FindTournament(s.Text(2));
                    list.push_back(
                        {{"score", s.Int(0)},
                         {"created_at", IsoTime(s.Int(1))},
                         {"name", t ? t->name : (s.IsNull(2) ? std::string("Practice") : s.Text(2))}});
                }
                auto n = tx.Prepare(
                    "SELECT COUNT(*) FROM matches WHERE user_id=? AND game_uid=? AND practice=? AND saves>0");
                n.Bind(1, userId).Bind(2, c.Query("appGameUid")).Bind(3, practice ? 1 : 0);
                n.Step();
                total = n.Int(0);
            } else {
                // Best score of each player over all matches of this kind.
                auto s = tx.Prepare(
                    "SELECT MAX(m.score), MIN(m.scored_at), u.username FROM matches m JOIN users u ON "
                    "u.id=m.user_id WHERE m.game_uid=? AND m.practice=? AND m.saves>0 GROUP BY m.user_id, u.username "
                    "ORDER BY 1 DESC, 2 ASC LIMIT ? OFFSET ?");
                s.Bind(1, c.Query("appGameUid"))
                    .Bind(2, practice ? 1 : 0)
                    .Bind(3, p.size)
                    .Bind(4, (p.page - 1) * p.size);
                while (s.Step())
                    list.push_back(
                        {{"score", s.Int(0)}, {"created_at", IsoTime(s.Int(1))}, {"name", s.Text(2)}});
                auto n = tx.Prepare(
                    "SELECT COUNT(DISTINCT user_id) FROM matches WHERE game_uid=? AND practice=? AND "
                    "saves>0");
                n.Bind(1, c.Query("appGameUid")).Bind(2, practice ? 1 : 0);
                n.Step();
                total = n.Int(0);
            }
            return json{{"total_pages", TotalPages(total, p.size)}, {"data", list}};
        };
    };
    Get("/my_history", kAuth, scoreboard(false, true));
    Get("/tournament_score_leaderboard", kAuth, scoreboard(false, false));
    Get("/practice_my_leaderboard", kAuth, scoreboard(true, true));
    Get("/practice_score_leaderboard", kAuth, scoreboard(true, false));
}

}  // namespace server
