#pragma once
// When the next daily coin reward is due and how large it is. A persistent service; its only
// state is the stored moment of the next reward (absent: due now).
#include <chrono>
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"
#include "game/shell/BinaryDate.h"

namespace game {

class DailyRewardController : public engine::ComponentT<DailyRewardController> {
  public:
    static constexpr const char* NextRewardTimePPK = "VANTO_NEXT_DAILY_REWARD_TIME";
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static DailyRewardController* Instance() { return instance_.get(); }

    bool disable = false;
    int rewardIntervalHours = 6;
    int rewardIntervalMinutes = 0;
    int rewardIntervalSeconds = 0;
    int minRewardValue = 20;
    int maxRewardValue = 50;  // inclusive

    // UTC ticks of the next reward; now when nothing (or nothing readable) is stored.
    Ticks NextRewardTime() const;
    Ticks GetNextRewardTime() const { return NextRewardTime(); }
    // NextRewardTime - now, in ticks (negative once due).
    Ticks TimeUntilReward() const;
    bool CanRewardNow() const { return TimeUntilReward() <= 0; }
    int GetRandomReward() const;
    void ResetNextRewardTime();
    void StoreNextRewardTime(Ticks utcTicks);

    // The caption of the reward button: "GRAB YOUR REWARD!" when due, else the countdown
    // "REWARD IN hh:mm:ss" (hours 0-23, whole days not shown).
    std::string Caption() const;
    static std::string CountdownCaption(Ticks span);

    // The clock the reward runs on (tests set a fixed one); empty means the system clock.
    static void SetClock(Clock clock);
    static Ticks Now();
    // Local time minus UTC in ticks, at the given UTC moment (tests may fix it).
    static void SetUtcOffsetForTests(std::function<Ticks(Ticks)> offset);
    static Ticks UtcOffsetAt(Ticks utcTicks);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    static inline thread_local engine::SingleInstance<DailyRewardController> instance_;
};

}  // namespace game
