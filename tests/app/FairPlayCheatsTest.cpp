// Fair play tried as a cheating player would: each row writes its replay with the game's own
// recorder and replay encoder, sends it through the real save route of a server that checks with
// the game's own verifier, and tells how the cheat got through (empty: it was refused). Runs on
// both stores.
#include "tests/server/ServerFixture.h"

#include <cmath>
#include <functional>

#include "app/fairplay/FairPlayVerifier.h"
#include "content/game/Autoplay.h"
#include "game/run/Replay.h"
#include "server/Crypto.h"
#include "engine/net/SignedEnvelope.h"

namespace server::test {
namespace {

// Plays bot runs of a match, changes one thing in the recording or in the save, and compares the
// server's answer with the refusal that is due. EnterMatch supplies the token, seed and secret,
// Record turns them into replay bytes, and SaveReplay moves the test's clock on before it posts
// them with a score. RefusedFor turns the answer into the row's result, where an empty string
// means the row passed. The rows run in order on one server and share its clock, its database and
// the check counter, so a row that counts checks compares the counter before and after.
struct Entry {
    std::string token;
    int seed = 0;
    std::string secret, videoRef;
};

// Adds up the frame times the replay itself states, so 1,800 frames of 1/60 s claim 30 s. Bytes
// that do not decode claim 0.
double ClaimedSeconds(const std::string& bytes) {
    const auto d = ::game::DecodeReplay(bytes);
    double s = 0;
    if (d.replay)
        for (const auto& f : d.replay->frames) s += f.seconds;
    return s;
}

// The score written in the replay, or -1 when the bytes do not decode.
std::int64_t ReplayScore(const std::string& bytes) {
    const auto d = ::game::DecodeReplay(bytes);
    return d.replay ? d.replay->score : -1;
}

class FairPlayCheats : public ServerTest {
  protected:
    // Atomic because the verifier callback adds to it while a request is served, and the test body
    // reads it between requests.
    std::atomic<int> checks{0};
    std::uint32_t runs = 0;

    void ModifyOptions(ServerOptions& o) override {
        json c = json::parse(o.configJson);
        c["fairPlay"] = "enforce";
        c["fairPlayKeptReplayBytes"] = 256;
        // The last row enters twelve matches as one player and expects at most this many checks.
        c["fairPlayChecksPerPlayer"] = 6;
        // Far above what all rows together send, so the limit per player is the one that is
        // reached.
        c["fairPlayChecksPerAddress"] = 1000;
        c["fairPlayMultiplierVideo"] = true;
        // The tournament ids are looked up once before the first row, and every save moves the
        // clock on, so one occurrence has to stay open through all rows.
        for (auto& t : c["tournaments"]) {
            t["durationSeconds"] = 100000;
            t["everySeconds"] = 200000;
            // Only the paid tournament gets the 30 s limit; the row that plays 45 s enters it, the
            // others play the free one.
            if (t["key"] == "paid") t["longestRunSeconds"] = 30;
        }
        o.configJson = c.dump();
        // Base64 makes a replay a third larger: 48 KiB of replay would fill these 64 KiB without
        // the rest of the JSON.
        o.bodyLimit = 64 * 1024;
        o.replayGameSeconds = app::GameReplaySeconds();
        const ReplayVerifier game = app::GameReplayVerifier();
        // Counts before the game's verifier runs, so a replay it refuses counts too, while a save
        // the server turns away earlier does not. The verifier is captured by value because the
        // local ends with this method.
        o.replayVerifier = [this, game](const ReplayRequest& r) {
            ++checks;
            return game(r);
        };
    }
    // A failed entry is recorded as a test failure and gives an empty Entry, so the row goes on
    // without a token.
    Entry EnterMatch(const Player& p, std::int64_t tournament) {
        Reply r = Get("/enter_tournament?tournamentId=" + std::to_string(tournament), p.access);
        EXPECT_TRUE(r.Ok()) << r.body;
        Entry e;
        if (!r.Ok()) return e;
        const json& d = r.body["data"];
        e.token = d["token"];
        // Without a seed in the reply the tournament's id serves as the seed; a missing secret or
        // video reference stays empty.
        e.seed = d.contains("seed") ? d["seed"].get<int>() : static_cast<int>(tournament);
        e.secret = d.contains("secret") ? d["secret"].get<std::string>() : std::string();
        e.videoRef = d.contains("videoRef") ? d["videoRef"].get<std::string>() : std::string();
        return e;
    }
    // A bot's run of the match; every call plays another run (one frame of its own comes late)
    // unless the tweak sets the bot's seed: then the same run as every other with that seed.
    std::string Record(const Entry& e, std::function<void(content::MatchRecording&)> tweak = {}) {
        content::MatchRecording how;
        how.seed = e.seed;
        how.secret = e.secret;
        // The tweak runs after the seed and secret are set, so it may replace them, and before the
        // late frame is chosen, so its own frame times or bot seed stand.
        if (tweak) tweak(how);
        if (how.botSeed == 0 && !how.frameSeconds) {
            // One frame of its own drawn late.
            const std::int64_t late = 10 + ++runs;
            // The first run recorded here has frame 11 last 1/30 s instead of 1/60 s, the next one
            // frame 12, and so on; no two of them share their frame times. Without this, rows
            // would risk the refusal for a repeated run instead of their own.
            how.frameSeconds = [late](std::int64_t i) { return i == late ? 1.0 / 30 : 1.0 / 60; };
        }
        return content::RecordMatch(how);
    }
    // Saves `bytes` as the match's score `after` seconds of the server's clock from now.
    Reply SaveReplay(const Player& p, const std::string& token, const std::string& bytes, double after,
                     std::int64_t score = -1) {
        // The clock counts whole seconds and rounds up, so a wait of 30.4 s moves it by 31 and
        // never gives the run less time than asked.
        now += static_cast<std::int64_t>(std::ceil(after));
        // A negative score stands for the replay's own; a row passes another one to claim
        // something the replay does not say.
        return Post("/save_game_scores",
                    {{"token", token},
                     {"score", std::to_string(score >= 0 ? score : ReplayScore(bytes))},
                     {"replay", crypto::Base64Encode(bytes)}},
                    p.access);
    }
    // The honest pace: the save comes when the run could have been played.
    Reply SaveHonestly(const Player& p, const Entry& e, const std::string& bytes) {
        return SaveReplay(p, e.token, bytes, ClaimedSeconds(bytes) + 2);
    }
    // The message must contain the expected words, so a row does not pass because some other rule
    // happened to refuse its save.
    static std::string RefusedFor(const Reply& r, const std::string& reason) {
        if (r.Ok()) return "accepted";
        if (r.Message().find(reason) == std::string::npos) return "refused for another reason: " + r.Message();
        return "";
    }
    // Decodes, edits and encodes again with the game's own encoder, so the server receives a
    // well-formed replay with changed contents. Bytes that do not decode come back unchanged.
    static std::string Edited(const std::string& bytes, std::function<void(::game::Replay&)> edit) {
        auto d = ::game::DecodeReplay(bytes);
        if (!d.replay) return bytes;
        edit(*d.replay);
        return ::game::EncodeReplay(*d.replay);
    }
    // Looks at every unverified replay stored so far, those of earlier rows included, and gives
    // the largest size in bytes, or 0 when none is kept.
    std::size_t LargestKeptReplay() {
        Database db(options.dbPath, false, 1);
        Database::Reader rd(db);
        auto s = rd.Prepare("SELECT replay FROM replays WHERE verified=0 AND replay IS NOT NULL");
        std::size_t most = 0;
        while (s.Step()) most = std::max(most, s.Text(0).size());
        return most;
    }
};

TEST_P(FairPlayCheats, EveryCheatIsRefused) {
    // Each row plays as players of its own (the limits on checks count per player).
    int players = 0;
    Player p, other;
    // The lookups use device-0, which no row plays as: the rows start at device-1.
    const std::int64_t free = TournamentId(NewGuest("device-0"), "Free Run");
    const std::int64_t paid = TournamentId(NewGuest("device-0"), "Paid Chase");
    const auto matchOf = [&](const Player& who) { return EnterMatch(who, free); };

    struct Cheat {
        const char* name;
        std::function<std::string()> attempt;  // how the cheat got through ("": refused)
    };
    const Cheat cheats[] = {
        {"a physics step of 0.005 s",
         [&] {
             const Entry e = matchOf(p);
             return RefusedFor(SaveHonestly(p, e, Record(e, [](auto& h) { h.fixedStep = 0.005f; })), "physics step");
         }},
        {"frames of 0.1 ms to 8 ms",
         [&] {
             // Frame times climb from 0.1 ms at frame 0 to 8 ms at frame 79 and then start over.
             const Entry e = matchOf(p);
             const std::string bytes =
                 Record(e, [](auto& h) { h.frameSeconds = [](int64_t i) { return 0.0001 * (1 + i % 80); }; });
             return RefusedFor(SaveHonestly(p, e, bytes), "frame");
         }},
        {"a time scale the game never sets",
         [&] {
             const Entry e = matchOf(p);
             const std::string bytes = Record(e, [](auto& h) { h.timeScale = [](int64_t) { return 0.5f; }; });
             return RefusedFor(SaveHonestly(p, e, bytes), "time scale");
         }},
        {"3,600 s of pause",
         [&] {
             const Entry e = matchOf(p);
             // Frame 300 alone lasts an hour at time scale 0; every other frame is an ordinary
             // 1/60 s at scale 1.
             const std::string bytes = Record(e, [](auto& h) {
                 h.frameSeconds = [](int64_t i) { return i == 300 ? 3600.0 : 1.0 / 60; };
                 h.timeScale = [](int64_t i) { return i == 300 ? 0.0f : 1.0f; };
             });
             // The wait covers the played frames and 2 s more but leaves out the pause, so the
             // replay claims about 3,598 s more than the server's clock has seen.
             return RefusedFor(SaveReplay(p, e.token, bytes, ClaimedSeconds(bytes) - 3600 + 2), "clock");
         }},
        {"a save moments after entering claims minutes of play",
         [&] {
             const Entry e = matchOf(p);
             // A wait of 0 leaves the clock where it was at the entry, while the recording claims
             // its full length.
             return RefusedFor(SaveReplay(p, e.token, Record(e), 0), "clock");
         }},
        {"a screen of 1x16384",
         [&] {
             const Entry e = matchOf(p);
             const std::string bytes = Record(e, [](auto& h) {
                 h.screenWidth = 1;
                 h.screenHeight = 16384;
             });
             return RefusedFor(SaveHonestly(p, e, bytes), "screen");
         }},
        {"one replay for the player's next match",
         [&] {
             const Entry first = matchOf(p);
             const std::string bytes = Record(first);
             // The first save has to succeed: it shows the replay is good in itself, so the later
             // refusal comes from using it for another match.
             if (const Reply h = SaveHonestly(p, first, bytes); !h.Ok()) return "the honest save was refused: " + h.Message();
             const Entry next = matchOf(p);
             return RefusedFor(SaveHonestly(p, next, bytes), "another match");
         }},
        {"one replay for another player's match",
         [&] {
             const Entry mine = matchOf(p);
             const std::string bytes = Record(mine);
             if (const Reply h = SaveHonestly(p, mine, bytes); !h.Ok()) return "the honest save was refused: " + h.Message();
             const Entry theirs = matchOf(other);
             return RefusedFor(SaveHonestly(other, theirs, bytes), "another match");
         }},
        {"one run made a new file by its ignored header fields",
         [&] {
             const Entry first = matchOf(p);
             // A fixed bot seed also keeps Record from adding its late frame, so both recordings
             // hold the same run.
             const auto sameBot = [](auto& h) { h.botSeed = 4711; };
             if (const Reply h = SaveHonestly(p, first, Record(first, sameBot)); !h.Ok())
                 return "the honest save was refused: " + h.Message();
             // The same run recorded again for the next match (the same bot), the fields the run
             // does not read changed.
             const Entry next = matchOf(p);
             // Recorded with the next match's own secret, so the replay does belong to that match
             // and only the comparison of runs can refuse it.
             const std::string bytes = Edited(Record(next, sameBot), [](::game::Replay& r) {
                 r.clock.realtime += 123;
                 r.clock.targetFrameRate = 57;
             });
             return RefusedFor(SaveHonestly(p, next, bytes), "same run");
         }},
        {"a car that does not exist",
         [&] {
             const Entry e = matchOf(p);
             return RefusedFor(SaveHonestly(p, e, Edited(Record(e), [](::game::Replay& r) { r.car = 99; })), "car");
         }},
        {"a start clock of 1e9",
         [&] {
             const Entry e = matchOf(p);
             return RefusedFor(SaveHonestly(p, e, Record(e, [](auto& h) { h.startTime = 1e9; })), "clock");
         }},
        {"the multiplied save at x4 with no video (then with its signed completion)",
         [&] {
             const Entry e = matchOf(other);
             const std::string bytes = Record(e, [](auto& h) { h.botSeconds = 30; });
             if (const Reply h = SaveHonestly(other, e, bytes); !h.Ok()) return "the honest save was refused: " + h.Message();
             // The same run is claimed at four times its score, so a run of 500 claims 2,000;
             // until a completed video is reported, the refusal must name the video.
             if (const std::string why = RefusedFor(SaveReplay(other, e.token, bytes, 5, ReplayScore(bytes) * 4), "video");
                 !why.empty())
                 return why;
             // The mediation's signed completion of this match's video: then the offer's x4 counts.
             const std::string body =
                 json{{"eventId", "video-1"}, {"appuserid", "V_" + e.videoRef}, {"rewards", "5"}}.dump();
             // The signature is made over the exact text that is posted, so the body is dumped
             // once and used for both.
             const Reply done = Decode(cli->Post("/ispostback", {{engine::net::kPostbackSignatureHeader, engine::net::SignPostbackBody(body, kPostbackSecret)}},
                                                 body, "application/json"));
             const Reply x4 = SaveReplay(other, e.token, bytes, 1, ReplayScore(bytes) * 4);
             return done.Ok() && x4.Ok() ? std::string() : "the honest multiplied save was refused: " + x4.Message();
         }},
        {"a run searched offline from the tournament's id",
         [&] {
             Entry e = matchOf(p);
             Entry guessed = e;
             // Only the seed is wrong: the match's own secret stays in the recording, so the
             // refusal has to come from the seed.
             guessed.seed = static_cast<int>(free);
             return RefusedFor(SaveHonestly(p, e, Record(guessed)), "seed");
         }},
        {"a second save of a saved match is checked again",
         [&] {
             const Entry e = matchOf(p);
             const std::string bytes = Record(e);
             if (const Reply h = SaveHonestly(p, e, bytes); !h.Ok()) return "the honest save was refused: " + h.Message();
             const int before = checks.load();
             // The replay's score and the claimed score both rise by 7 and still agree, which
             // leaves the earlier save as the reason to refuse.
             const Reply again = SaveReplay(p, e.token, Edited(bytes, [](auto& r) { r.score += 7; }), 1,
                                            ReplayScore(bytes) + 7);
             // The type is spelled out because all returns of a lambda without a declared type
             // must agree, and a bare literal would be a const char*.
             if (checks.load() != before) return std::string("it was played again");
             return RefusedFor(again, "already been saved");
         }},
        {"a replay longer than the tournament's longest run",
         [&] {
             const Entry e = EnterMatch(p, paid);
             return RefusedFor(SaveHonestly(p, e, Record(e, [](auto& h) { h.botSeconds = 45; })), "longest run");
         }},
        {"a refused replay is kept whole",
         [&] {
             const Entry e = matchOf(p);
             const std::string bytes = Record(e, [](auto& h) { h.botSeconds = 40; });
             // Claiming one point more than the replay holds gets it refused, which is what puts
             // it among the unverified ones.
             if (SaveReplay(p, e.token, bytes, ClaimedSeconds(bytes) + 2, ReplayScore(bytes) + 1).Ok())
                 return std::string("accepted");
             const std::size_t kept = LargestKeptReplay();
             return kept > 256 ? "a refused replay of " + std::to_string(bytes.size()) + " bytes kept with " +
                                     std::to_string(kept)
                               : std::string();
         }},
        {"one player's many matches take every check",
         [&] {
             // Entries are cheap in a free tournament: each gets a check, up to the player's limit.
             const int before = checks.load();
             // Each replay differs from its run by one point and claims that same score. The
             // replies are not looked at; only the number of checks counts, and 6 of the 12 may be
             // played.
             for (int i = 0; i < 12; ++i) {
                 const Entry e = matchOf(other);
                 SaveReplay(other, e.token, Edited(Record(e), [](auto& r) { r.score += 1; }), 60);
             }
             const int played = checks.load() - before;
             return played > 6 ? std::to_string(played) + " checks for one player within minutes" : std::string();
         }},
    };
    for (const Cheat& c : cheats) {
        // Row one plays as device-1 and device-2, row two as device-3 and device-4. The lambdas
        // hold p and other by reference, so assigning here is enough to give them new players.
        p = NewGuest("device-" + std::to_string(++players));
        other = NewGuest("device-" + std::to_string(++players));
        const std::string through = c.attempt();
        // EXPECT rather than ASSERT, so one cheat that gets through does not hide the rows after
        // it.
        EXPECT_EQ(through, "") << c.name;
    }
}

VANTO_ON_BOTH_STORES(FairPlayCheats);

}  // namespace
}  // namespace server::test
