/*
 * Checks how the camera follows the car, how its two kinds of shake run and end, and how a timed
 * component removes its object. The fixture loads a small run scene and lets it settle before a
 * test takes over. Tests then move the car, raise a damage event or call the managers, and step
 * frames to watch the result.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "game/run/AutoDestroy.h"
#include "game/run/PlayerEvents.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/RunSceneSupport.h"

using namespace game;
using engine::Vector3;

namespace {
class CameraEffects : public gametest::StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        GameManager::isRestart = false;
        gametest::RegisterRunScene("CameraTest", {});
        ASSERT_TRUE(rt.LoadSceneNow("CameraTest"));
        rt.RunFrames(5);  // car placed, offset measured after 0.05 s
        cam = engine::FindGameObject("Main Camera")->GetComponent<CameraController>();
    }
    // Frames until the moving shake ends; frames of 1/30 s.
    int FramesWhileShaking() {
        // The cap of 1000 frames keeps a shake that never ends from hanging the test.
        int n = 0;
        while (cam->isShaking && n < 1000) {
            rt.Step();
            ++n;
        }
        return n;
    }
    engine::Runtime rt;
    CameraController* cam = nullptr;
};
}  // namespace

TEST_F(CameraEffects, OffsetIsMeasuredOnceAndTheCameraFollowsOnlyWhilePlaying) {
    ASSERT_TRUE(cam->playerTransform);
    // The camera stands at (0, 60, -30) and the car at (0, 0.5, 0), which leaves 59.5 in height.
    EXPECT_EQ(cam->offset, Vector3(0, 59.5f, -30));
    engine::GameObject* car = GameManager::Instance()->PlayerObject();
    car->transform().SetPosition({10, 0.5f, 40});
    rt.RunFrames(10);
    EXPECT_EQ(cam->transform().position(), Vector3(0, 60, -30));  // Prepare: stands still
    GameManager::Instance()->StartGame();
    rt.RunFrames(120);
    // The car's new place plus the offset: x 10 + 0, y 0.5 + 59.5, z 40 - 30.
    EXPECT_NEAR(Vector3::Distance(cam->transform().position(), Vector3(10, 60, 10)), 0, 0.01f);
}

TEST_F(CameraEffects, SecondHitResetsTheSharedBudgetAndBothTasksDrainIt) {
    GameManager::Instance()->StartGame();
    rt.Step();
    PlayerEvents::PlayerTakeDamage().Raise(1);  // the effect manager shakes while moving
    rt.Step();
    EXPECT_TRUE(cam->isShaking);
    // The 1 is the frame already stepped before the counting began.
    const int alone = 1 + FramesWhileShaking();
    EXPECT_NEAR(alone, 0.1 / 0.3 * 30, 1.5);  // about a third of a second of frames

    PlayerEvents::PlayerTakeDamage().Raise(1);
    rt.RunFrames(3);
    PlayerEvents::PlayerTakeDamage().Raise(1);  // budget back to full, two tasks drain it
    // Both tasks take from one shared budget, so a full one lasts about 5 frames instead of 10.
    // With a budget for each task it would still last about 10.
    const int doubled = FramesWhileShaking();
    EXPECT_NEAR(doubled, alone / 2.0, 1.5);
}

TEST_F(CameraEffects, StaticShakeReturnsExactlyToWhereItBegan) {
    GameManager::Instance()->StartGame();
    rt.Step();
    GameManager::Instance()->GameOver();
    const Vector3 origin = cam->transform().position();
    EffectManager::instance()->ShakeStaticCamera();
    rt.Step();  // the shake takes its origin in the next frame and starts shaking
    EXPECT_EQ(cam->originalPos, origin);
    EXPECT_NE(cam->transform().position(), origin);
    rt.RunFrames(30);
    // An exact comparison: the shake has to put the stored origin back, without any leftover
    // jitter.
    EXPECT_EQ(cam->transform().position(), origin);
    // The last frame may take the remaining time below zero, so the check allows less than zero.
    EXPECT_LE(cam->currentShakeDuration, 0.0f);
}

TEST_F(CameraEffects, AutoDestroyRemovesItsObjectAfterItsDelayOnceEnabled) {
    auto& go = engine::GameObject::Create("Wreck");
    auto& ad = go.AddComponent<AutoDestroy>();
    ad.SetEnabled(false);
    ad.destroyTime = 1.0f;
    engine::Ref<engine::GameObject> ref(go);
    // Two seconds, twice the delay, pass without effect while the component is disabled.
    rt.RunFrames(60);
    EXPECT_TRUE(ref);
    ad.SetEnabled(true);
    // 29 frames are 0.967 s, just short of the delay, and three more make 1.067 s.
    rt.RunFrames(29);
    EXPECT_TRUE(ref);
    rt.RunFrames(3);
    EXPECT_FALSE(ref);
}
