/*
 * Computes when the next reward is due from one stored date, and draws a random amount within the
 * limits. Times are handled as UTC ticks; StoreNextRewardTime converts them to a local binary date
 * for the settings, and NextRewardTime converts that back. The clock and the UTC offset come from
 * replaceable functions, so the calculations can run on fixed times.
 */
#include "game/shell/DailyRewardController.h"

#include <ctime>

#include <fmt/format.h>

#include "engine/core/Random.h"
#include "engine/store/SettingsStore.h"
#include "game/run/StoredValue.h"

namespace game {

namespace {
// A function-local static is created on first use, so a clock can be set whatever the order of
// static initialisation.
DailyRewardController::Clock& ClockFn() {
    static DailyRewardController::Clock c;
    return c;
}
std::function<Ticks(Ticks)>& OffsetFn() {
    static std::function<Ticks(Ticks)> f;
    return f;
}
}  // namespace

void DailyRewardController::SetClock(Clock clock) {
    ClockFn() = std::move(clock);
}

Ticks DailyRewardController::Now() {
    return UtcTicks(ClockFn() ? ClockFn()() : std::chrono::system_clock::now());
}

void DailyRewardController::SetUtcOffsetForTests(std::function<Ticks(Ticks)> offset) {
    OffsetFn() = std::move(offset);
}

Ticks DailyRewardController::UtcOffsetAt(Ticks utc) {
    if (OffsetFn()) return OffsetFn()(utc);
    // Ticks count from an earlier origin than time_t, so the Unix epoch is subtracted before
    // dividing down to seconds.
    const std::time_t t = static_cast<std::time_t>((utc - kUnixEpochTicks) / kTicksPerSecond);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<Ticks>(local.tm_gmtoff) * kTicksPerSecond;
}

void DailyRewardController::Awake() {
    instance_.Claim(*this);
}

void DailyRewardController::OnDestroy() {
    instance_.Release(*this);
}

Ticks DailyRewardController::NextRewardTime() const {
    const auto text = ReadStoredString(NextRewardTimePPK);
    if (!text || text->empty()) return Now();
    const auto binary = ParseInt64(*text);
    if (!binary) {
        // An unreadable value is reported, but the reward then counts as due rather than staying
        // blocked.
        ReportBadStoredValue(NextRewardTimePPK, "is not an integer");
        return Now();
    }
    const auto utc = UtcTicksFromBinary(*binary);
    if (!utc) {
        ReportBadStoredValue(NextRewardTimePPK, "is not a local date");
        return Now();
    }
    return *utc;
}

Ticks DailyRewardController::TimeUntilReward() const {
    return NextRewardTime() - Now();
}

int DailyRewardController::GetRandomReward() const {
    // The upper bound is exclusive, so 20 to 50 is drawn as Range(20, 51).
    return engine::Random::Range(minRewardValue, maxRewardValue + 1);
}

void DailyRewardController::ResetNextRewardTime() {
    // The cast makes the sum run in Ticks; six hours become 21600 seconds before scaling.
    const Ticks interval = (static_cast<Ticks>(rewardIntervalHours) * 3600 + rewardIntervalMinutes * 60 +
                            rewardIntervalSeconds) *
                           kTicksPerSecond;
    StoreNextRewardTime(Now() + interval);
}

void DailyRewardController::StoreNextRewardTime(Ticks utcTicks) {
    const Ticks local = utcTicks + UtcOffsetAt(utcTicks);
    auto& store = engine::Prefs::Settings();
    // The offset is passed along with the local time, and it is the one valid at the reward's
    // moment, not at the present.
    store.SetString(NextRewardTimePPK, std::to_string(ToBinaryLocal(local, local - utcTicks)));
    store.Save();
}

std::string DailyRewardController::CountdownCaption(Ticks span) {
    // The components of the span, truncated toward zero.
    const Ticks totalSeconds = span / kTicksPerSecond;
    // Example: 25 h 1 min 5 s shows as 01:01:05.
    const long long h = (totalSeconds / 3600) % 24;
    const long long m = (totalSeconds / 60) % 60;
    const long long s = totalSeconds % 60;
    return fmt::format("REWARD IN {:02}:{:02}:{:02}", h, m, s);
}

std::string DailyRewardController::Caption() const {
    // Read once, so the due test and the countdown use the same span.
    const Ticks left = TimeUntilReward();
    return left <= 0 ? "GRAB YOUR REWARD!" : CountdownCaption(left);
}

}  // namespace game
