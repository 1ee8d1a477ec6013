/*
 * Checks when the daily reward falls due, how the countdown is worded and how the next due time is
 * stored as text. The fixture replaces the clock with its own variable, so a test moves time by
 * adding to it. It also fixes the UTC offset at two hours, which makes the results independent of
 * the machine's time zone.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "game/shell/BinaryDate.h"
#include "game/shell/DailyRewardController.h"
#include "tests/game/GameTestSupport.h"

using namespace game;
using namespace std::chrono;

namespace {
class DailyReward : public gametest::StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        now = sys_days{year{2026} / 12 / 23} + hours(10) + minutes(30);
        DailyRewardController::SetClock([this] { return now; });
        DailyRewardController::SetUtcOffsetForTests([](Ticks) { return 2 * 3600 * kTicksPerSecond; });
        reward = &engine::GameObject::Create("Reward").AddComponent<DailyRewardController>();
    }
    void TearDown() override {
        // The clock lambda refers to this fixture, so it must be replaced before the fixture is
        // destroyed.
        DailyRewardController::SetClock({});
        DailyRewardController::SetUtcOffsetForTests({});
        StoreFixture::TearDown();
    }
    engine::Runtime rt;
    system_clock::time_point now;
    DailyRewardController* reward = nullptr;
};
}  // namespace

TEST_F(DailyReward, DueOnFirstLaunchThenCountsDownFromSixHours) {
    EXPECT_TRUE(reward->CanRewardNow());
    EXPECT_EQ(reward->Caption(), "GRAB YOUR REWARD!");
    reward->ResetNextRewardTime();
    EXPECT_FALSE(reward->CanRewardNow());
    EXPECT_EQ(reward->Caption(), "REWARD IN 06:00:00");
    now += milliseconds(400);
    EXPECT_EQ(reward->Caption(), "REWARD IN 05:59:59");  // components are truncated
    // Now 5:59:59.4 have passed. The remaining 0.6 s already shows as zero, but the reward is not
    // due until the full six hours are reached, 0.6 s later.
    now += hours(5) + minutes(59) + seconds(59);
    EXPECT_EQ(reward->Caption(), "REWARD IN 00:00:00");
    now += milliseconds(600);
    EXPECT_TRUE(reward->CanRewardNow());
    EXPECT_EQ(reward->Caption(), "GRAB YOUR REWARD!");
}

TEST_F(DailyReward, StoredFormIsANegativeLocalFlaggedTickCount) {
    reward->StoreNextRewardTime(UtcTicks(now));
    const std::string text = store().GetString(DailyRewardController::NextRewardTimePPK);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], '-');
    // The flag is the sign bit, which is why the decimal text begins with a minus. The ticks below
    // it are UTC, so the two-hour offset does not appear in them.
    const auto bin = ParseInt64(text);
    ASSERT_TRUE(bin);
    // Bits 0-61: the UTC ticks; bit 63: the local flag.
    EXPECT_EQ(static_cast<uint64_t>(*bin) & 0x3FFFFFFFFFFFFFFFull, static_cast<uint64_t>(UtcTicks(now)));
    EXPECT_NE(static_cast<uint64_t>(*bin) & 0x8000000000000000ull, 0u);
    // 2026-12-23 10:30 UTC counted from 0001-01-01 in 100-ns ticks.
    EXPECT_EQ(UtcTicks(now), 639336186000000000ll);
    EXPECT_EQ(reward->NextRewardTime(), UtcTicks(now));
}

TEST_F(DailyReward, MomentJustAfterTheEpochRoundTripsThroughTheCeiling) {
    // Local 0001-01-01 01:00 with +2 h: the UTC ticks would be negative.
    const Ticks local = 3600 * kTicksPerSecond;
    const int64_t bin = ToBinaryLocal(local, 2 * 3600 * kTicksPerSecond);
    EXPECT_LT(bin, 0);
    // One hour minus two hours gives -36000000000 ticks. The 62-bit field cannot hold a sign, so
    // decoding has to recognise the wrapped value and return the negative count.
    EXPECT_EQ(UtcTicksFromBinary(bin), local - 2 * 3600 * kTicksPerSecond);
    EXPECT_EQ(UtcTicksFromBinary(5), std::nullopt);  // no local flag
}

TEST_F(DailyReward, RewardIsDrawnFromTheInclusiveRange) {
    bool sawMin = false, sawMax = false;
    // The range has 31 values. With an even draw, the chance that 2000 tries miss a given end is
    // far below one in a billion.
    for (int i = 0; i < 2000; ++i) {
        const int r = reward->GetRandomReward();
        ASSERT_GE(r, 20);
        ASSERT_LE(r, 50);
        sawMin |= r == 20;
        sawMax |= r == 50;
    }
    EXPECT_TRUE(sawMin && sawMax);
}

TEST_F(DailyReward, UnreadableStoredTimeMeansDueNowLoggedOnce) {
    // The whole text must be a number that fits 64 bits: trailing letters, overflow and a leading
    // space are each refused.
    const char* bad[] = {"tomorrow", "12abc", "99999999999999999999999", " 5"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        game::ResetBadValueReports();
        warnings.clear();
        store().SetString(DailyRewardController::NextRewardTimePPK, text);
        EXPECT_TRUE(reward->CanRewardNow());
        EXPECT_EQ(reward->Caption(), "GRAB YOUR REWARD!");
        EXPECT_EQ(WarningsContaining(DailyRewardController::NextRewardTimePPK), 1);
    }
    store().SetInt(DailyRewardController::NextRewardTimePPK, 7);  // another type
    EXPECT_TRUE(reward->CanRewardNow());
    reward->ResetNextRewardTime();  // taking the reward writes a good value over it
    EXPECT_FALSE(reward->CanRewardNow());
}

TEST(DailyRewardCaption, HoursComponentWrapsAtADay) {
    // 25 hours and 61 seconds is one day plus 01:01:01, and the day is not shown.
    EXPECT_EQ(DailyRewardController::CountdownCaption((25 * 3600 + 61) * kTicksPerSecond),
              "REWARD IN 01:01:01");
    EXPECT_EQ(DailyRewardController::CountdownCaption(kTicksPerSecond - 1), "REWARD IN 00:00:00");
}
