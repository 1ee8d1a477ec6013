// Sound and touch feedback: taps, a purchase, a win and a lost heart play their cues (muted by the
// sound setting), and a lost heart and the wreck buzz the device.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "content/game/GameScenes.h"
#include "engine/audio/Feedback.h"
#include "engine/core/Time.h"
#include "engine/device/Haptics.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerController.h"
#include "game/shell/SoundManager.h"
#include "tests/platform/ui/ScreenFixture.h"

namespace {

using engine::feedback::Cue;
using engine::feedback::PlayedCount;

struct RecordedHaptics : engine::Haptics {
    std::vector<int> buzzes;
    void Vibrate(int ms) override { buzzes.push_back(ms); }
};

class Feedback : public platformtest::ScreenFixture {
  protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        rt_->AddSystem(std::make_shared<engine::InputSystem>());
        rt_->AddSystem(std::make_shared<engine::RenderSystem>(engine::CreateNullBackend()));
        ::game::GameManager::isRestart = false;
        ::game::GameManager::SetGameCount(0);
        engine::Haptics::Install(haptics_);
    }
    void TearDown() override {
        engine::Haptics::Install(nullptr);
        engine::feedback::SetMuted(false);
        ScreenFixture::TearDown();
    }
    void Seconds(double s) {
        const double end = engine::Time::unscaledTime() + s;
        while (engine::Time::unscaledTime() < end) rt_->Step();
    }
    std::shared_ptr<RecordedHaptics> haptics_ = std::make_shared<RecordedHaptics>();
};

TEST_F(Feedback, CuesAndBuzzesFollowWhatHappens) {
    ASSERT_TRUE(rt_->LoadSceneNow(content::game::kMenuScene));
    rt_->RunFrames(3);
    ASSERT_TRUE(rt_->LoadSceneNow(content::game::kMainScene));
    rt_->RunFrames(3);
    auto& gm = *::game::GameManager::Instance();
    gm.StartGame();
    Seconds(2 + gm.startCountdown);
    ASSERT_TRUE(::game::GameManager::Driving());
    auto* car = gm.PlayerObject()->GetComponent<::game::PlayerController>();
    const int hearts = PlayedCount(Cue::LostHeart);
    car->TakeDamage(1);
    rt_->Step();
    EXPECT_EQ(PlayedCount(Cue::LostHeart), hearts + 1);
    EXPECT_EQ(haptics_->buzzes, std::vector<int>{40});
    const int wins = PlayedCount(Cue::Win);
    car->TakeDamage(car->currentHealth);
    Seconds(5);
    EXPECT_EQ(haptics_->buzzes.back(), 200);  // the wreck
    EXPECT_EQ(PlayedCount(Cue::Win), wins + 1);  // a first run is a new best

    // The sound setting mutes the cues.
    auto* sound = ::game::SoundManager::Instance();
    ASSERT_NE(sound, nullptr);
    sound->SetSoundOn(false);
    EXPECT_TRUE(engine::feedback::Muted());
    sound->SetSoundOn(true);
    EXPECT_FALSE(engine::feedback::Muted());

    // The platform: a tap on any of its buttons, and a purchase.
    Open();
    flow().AtWindow("StartWindow");
    const int taps = PlayedCount(Cue::Tap), purchases = PlayedCount(Cue::Purchase);
    flow().WaitIdle();
    UI().ShowBuyCoinsSuccessScreen(100);
    EXPECT_EQ(PlayedCount(Cue::Purchase), purchases + 1);
    rt_->RunFrames(3);
    engine::ui::UiTestDriver().Click("Quorvix_Portrait/UIParent/BuyCoinsSuccessScreen/Body/Viewport/Content/ContinueButton");
    EXPECT_GT(PlayedCount(Cue::Tap), taps);
}

}  // namespace
