// Recorded bot runs played again by the verifier: the same run verifies, every kind of tampering
// is refused with its own reason, hostile replays stop within their limits, and two checks run
// side by side on their own threads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

#include "content/game/Autoplay.h"
#include "content/game/ReplayVerifier.h"
#include "engine/core/Time.h"
#include "game/run/Replay.h"

using namespace content;

namespace {

// A bot run of `seconds` recorded as a match (the bot lets go afterwards until the wreck).
std::string Record(int seed, double seconds) {
    std::ostringstream out;
    std::string replay;
    RunAutoplay(seed, 1, GameTuning{}, out, 300, false, &replay, seconds);
    return replay;
}

::game::Replay Decode(const std::string& bytes) {
    auto d = ::game::DecodeReplay(bytes);
    EXPECT_TRUE(d.replay) << d.error;
    return d.replay ? *d.replay : ::game::Replay{};
}

const std::string& Recorded() {
    static const std::string r = Record(7, 25);
    return r;
}

ReplayCheck ForSeed(int seed) {
    ReplayCheck c;
    c.seed = seed;
    return c;
}

}  // namespace

TEST(Replay, ARecordedBotRunVerifiesWithItsScore) {
    const std::string& bytes = Recorded();
    ASSERT_FALSE(bytes.empty());
    const ::game::Replay r = Decode(bytes);
    EXPECT_EQ(r.seed, 7);
    EXPECT_GT(r.score, 0);
    EXPECT_GT(r.frames.size(), 500u);
    EXPECT_FALSE(r.checkpoints.empty());
    ReplayCheck check = ForSeed(7);
    check.claimedScore = r.score;
    const ReplayVerdict v = VerifyReplay(bytes, check);
    EXPECT_TRUE(v.verified) << v.message;
    EXPECT_EQ(v.score, r.score);
    EXPECT_EQ(v.frames, static_cast<int64_t>(r.frames.size()));
    EXPECT_GT(v.cpuSeconds, 0);
    // A practice match has no seed of its own: the replay's is taken.
    EXPECT_TRUE(VerifyReplay(bytes, ReplayCheck{}).verified);
}

TEST(Replay, EveryTamperingIsRefusedWithItsOwnReason) {
    const std::string& bytes = Recorded();
    const ::game::Replay base = Decode(bytes);
    ASSERT_GT(base.steering.size(), 200u);
    // The first read that holds a turn, a few seconds in: the other turn there changes the run.
    size_t turn = base.steering.size() / 3;
    while (turn < base.steering.size() && base.steering[turn] == 0) ++turn;
    ASSERT_LT(turn, base.steering.size());

    const auto edited = [&](auto change) {
        ::game::Replay r = base;
        change(r);
        return ::game::EncodeReplay(r);
    };
    struct Case {
        const char* name;
        std::string bytes;
        ReplayCheck check;
        const char* reason;
    };
    std::string flippedByte = bytes;
    flippedByte[flippedByte.size() / 2] ^= 0x10;
    const Case cases[] = {
        {"one input flipped", edited([&](::game::Replay& r) { r.steering[turn] = -r.steering[turn]; }), ForSeed(7),
         "the inputs do not give it"},
        {"one frame's time changed", edited([](::game::Replay& r) { r.frames[300].seconds *= 1.5; }), ForSeed(7),
         "the replay's clock departs"},
        {"score claimed +1", edited([](::game::Replay& r) { r.score += 1; }), ForSeed(7), "the replay claims"},
        {"truncated", bytes.substr(0, bytes.size() * 2 / 3), ForSeed(7), "truncated"},
        {"a byte changed in flight", flippedByte, ForSeed(7), "checksum"},
        {"another seed's replay", bytes, ForSeed(8), "this match's seed is 8"},
        {"another simulation version",
         edited([](::game::Replay& r) { r.simulationVersion = ::game::kSimulationVersion + 1; }), ForSeed(7),
         "simulation version"},
        {"a save that claims another score", bytes, [] {
             ReplayCheck c = ForSeed(7);
             c.claimedScore = 1;
             return c;
         }(),
         "the save claims 1"},
        {"not a replay", "hello", ForSeed(7), "not a replay"},
    };
    std::set<std::string> messages;
    for (const Case& c : cases) {
        const ReplayVerdict v = VerifyReplay(c.bytes, c.check);
        EXPECT_FALSE(v.verified) << c.name;
        EXPECT_NE(v.message.find(c.reason), std::string::npos) << c.name << ": " << v.message;
        messages.insert(v.message.substr(0, 24));
    }
    EXPECT_EQ(messages.size(), std::size(cases));
}

TEST(Replay, AnotherSimulationIsRefusedNamingWhatDiffers) {
    const ::game::Replay base = Decode(Recorded());
    struct Case {
        uint32_t version;
        const char* reason;
    };
    const uint32_t v = ::game::kSimulationVersion;
    const Case cases[] = {
        {1, "version 1 (a build from before its maths and physics were named)"},
        {v + 1000, "its maths differ"},
        {v + 1, "its physics differ"},
        {v + 1000000, "its rules differ"},
        {v + 1000000 + 1000 + 1, "its rules, maths, physics differ"},
    };
    for (const Case& c : cases) {
        ::game::Replay r = base;
        r.simulationVersion = c.version;
        const ReplayVerdict verdict = VerifyReplay(::game::EncodeReplay(r), ForSeed(7));
        EXPECT_FALSE(verdict.verified) << c.version;
        EXPECT_NE(verdict.message.find(c.reason), std::string::npos) << verdict.message;
        EXPECT_NE(verdict.message.find("this server simulates version " + std::to_string(v)), std::string::npos)
            << verdict.message;
        EXPECT_NE(verdict.message.find(::game::kPhysicsSource), std::string::npos) << verdict.message;
    }
}

TEST(Replay, HostileReplaysAreRefusedWithinTheirLimits) {
    const ::game::Replay base = Decode(Recorded());
    const auto with = [&](auto change) {
        ::game::Replay r = base;
        change(r);
        return ::game::EncodeReplay(r);
    };
    // 10^8 frames claimed in a few bytes: refused from the header, before anything is allocated.
    {
        ::game::Replay r;
        r.clock.targetFrameRate = -1;
        r.frames.resize(1);
        r.frames[0].screenWidth = 540, r.frames[0].screenHeight = 960;
        std::string bytes = ::game::EncodeReplay(r);
        // The frame count follows this header: 63 bytes and the simulation version's varint (one
        // byte each for the other small numbers and the empty secret's length). 1 becomes 10^8,
        // with the length and the checksum made to match.
        size_t at = 64;
        for (uint32_t version = ::game::kSimulationVersion; version >= 0x80; version >>= 7) ++at;
        ASSERT_EQ(bytes[at], 1);
        bytes.replace(at, 1, std::string("\x80\xc2\xd7\x2f", 4));
        const uint32_t length = static_cast<uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i) bytes[5 + i] = static_cast<char>(length >> (8 * i));
        const uint32_t crc = ::game::Crc32(std::string_view(bytes).substr(0, bytes.size() - 4));
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
        const ReplayVerdict v = VerifyReplay(bytes, ForSeed(0));
        EXPECT_NE(v.message.find("claims 100000000 frames"), std::string::npos) << v.message;
        EXPECT_LT(v.cpuSeconds, 0.1);
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"a frame of 10^30 s", with([](::game::Replay& r) { r.frames[10].seconds = 1e30; }), "frame 11 lasts"},
        {"a NaN frame", with([&](::game::Replay& r) { r.frames[10].seconds = nan; }), "frame 11 lasts"},
        {"a NaN time scale", with([](::game::Replay& r) { r.frames[5].timeScale = std::nanf(""); }),
         "time scale"},
        {"a NaN clock", with([&](::game::Replay& r) { r.clock.time = nan; }), "start time"},
        {"frames of more game time than the longest run",
         with([](::game::Replay& r) {
             r.frames.resize(20000, r.frames.back());
             for (auto& f : r.frames) f.seconds = 0.3;
             r.checkpoints.resize((r.frames.size() - 1) / ::game::kCheckpointFrames);
         }),
         "longest run"},
    };
    for (const Case& c : cases) {
        const ReplayVerdict v = VerifyReplay(c.bytes, ForSeed(7));
        EXPECT_FALSE(v.verified) << c.name;
        EXPECT_NE(v.message.find(c.reason), std::string::npos) << c.name << ": " << v.message;
        EXPECT_LT(v.cpuSeconds, 0.5) << c.name;  // refused before the run is played
    }
    // A check that runs out of CPU time stops there; where the target has no CPU clock (a
    // browser), the limit holds on the wall clock.
    const struct {
        const char* clock;
        std::optional<double> (*read)();
        const char* reason;
    } clocks[] = {
        {"the thread's CPU clock", ThreadCpuSeconds, "s of CPU time (the limit)"},
        {"no CPU clock", [] { return std::optional<double>(); }, "taken on the wall clock (this target has no CPU clock)"},
    };
    for (const auto& c : clocks) {
        ReplayCheck tight = ForSeed(7);
        tight.limits.maxCpuSeconds = 0.002;
        tight.limits.cpuClock = c.read;
        const ReplayVerdict v = VerifyReplay(Recorded(), tight);
        EXPECT_FALSE(v.verified) << c.clock;
        EXPECT_NE(v.message.find(c.reason), std::string::npos) << c.clock << ": " << v.message;
        EXPECT_LT(v.frames, static_cast<int64_t>(base.frames.size())) << c.clock;
        EXPECT_GT(v.cpuSeconds, 0.002) << c.clock;
    }
}

// Two checks on two threads while this thread plays (and records) a game of its own, as the
// embedded server checks beside the game.
TEST(Replay, TwoChecksOnTwoThreadsEachGiveTheirRunsScore) {
    const std::string a = Recorded(), b = Record(11, 15);
    const int64_t scoreA = Decode(a).score, scoreB = Decode(b).score;
    ASSERT_NE(scoreA, scoreB);
    ReplayVerdict va, vb;
    std::thread ta([&] { va = VerifyReplay(a, ForSeed(7)); });
    std::thread tb([&] { vb = VerifyReplay(b, ForSeed(11)); });
    const std::string c = Record(5, 10);
    ta.join();
    tb.join();
    const ReplayVerdict vc = VerifyReplay(c, ForSeed(5));
    EXPECT_TRUE(vc.verified) << vc.message;
    EXPECT_TRUE(va.verified) << va.message;
    EXPECT_TRUE(vb.verified) << vb.message;
    EXPECT_EQ(va.score, scoreA);
    EXPECT_EQ(vb.score, scoreB);
}

// The real clock's frames (whole ticks of 0.1 ms that jitter) and a player's steering stay small:
// three minutes at 60 frames per second in well under 64 KiB, read back exactly.
TEST(ReplayFormat, AJitteringThreeMinuteRunIsSmallAndReadsBackExactly) {
    ::game::Replay r;
    r.seed = -5;
    r.score = 1234;
    r.car = 3;
    r.clock.time = 812.25;
    r.clock.fixedAccumulator = 0.013;
    uint32_t x = 1;
    const auto next = [&] { return x = x * 1664525u + 1013904223u; };
    for (int i = 0; i < 180 * 60; ++i) {
        ::game::ReplayFrame f;
        f.seconds = engine::ClockTicksToSeconds(167 + static_cast<int>(next() >> 28) - 8);
        if (i % 997 == 0) f.seconds = 0.0166666666;  // not a whole tick: kept as the double it is
        f.timeScale = i > 5000 && i < 5200 ? 0.0f : 1.0f;
        f.screenWidth = i < 9000 ? 540 : 960;
        f.screenHeight = i < 9000 ? 960 : 540;
        f.revival = i == 7000;
        r.frames.push_back(f);
        for (int k = 0; k < 3; ++k) r.steering.push_back(static_cast<int8_t>((i / 40) % 3 - 1));
    }
    r.checkpoints.resize((r.frames.size() - 1) / ::game::kCheckpointFrames, {0x12345678u, 0x9abcdef0u});
    const std::string bytes = ::game::EncodeReplay(r);
    EXPECT_LT(bytes.size(), 32u * 1024u) << bytes.size();
    const auto d = ::game::DecodeReplay(bytes);
    ASSERT_TRUE(d.replay) << d.error;
    const ::game::Replay& back = *d.replay;
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.score, r.score);
    EXPECT_EQ(back.car, r.car);
    EXPECT_EQ(back.clock.time, r.clock.time);
    EXPECT_EQ(back.clock.fixedAccumulator, r.clock.fixedAccumulator);
    ASSERT_EQ(back.frames.size(), r.frames.size());
    for (size_t i = 0; i < r.frames.size(); ++i) {
        ASSERT_EQ(back.frames[i].seconds, r.frames[i].seconds) << i;
        ASSERT_EQ(back.frames[i].timeScale, r.frames[i].timeScale) << i;
        ASSERT_EQ(back.frames[i].screenWidth, r.frames[i].screenWidth) << i;
        ASSERT_EQ(back.frames[i].revival, r.frames[i].revival) << i;
    }
    EXPECT_EQ(back.steering, r.steering);
    ASSERT_EQ(back.checkpoints.size(), r.checkpoints.size());
    EXPECT_EQ(back.checkpoints.back().state, 0x9abcdef0u);
}
