/*
 * Checks keyframe sampling on a bare AnimationTrack, then drives an Animator on a panel through
 * its states by Play and by triggers. Time moves either by Advance with a chosen number of seconds
 * or by frames of the fixture's runtime. After a step the test reads the effect on the panel
 * (scale, anchored position, group alpha) along with the current state and the names reported as
 * finished.
 */
#include "engine/ui/Animator.h"
#include "tests/engine/ui/UiFixture.h"

using namespace uitest;

TEST(AnimationTrack, SamplesKeyframesWithEasingAndHoldsTheEnds) {
    AnimationTrack t;
    t.smooth = false;
    t.keys = {{0, {0, 0, 0, 0}}, {1, {10, 20, 0, 0}}};
    EXPECT_EQ(t.Sample(-1).x, 0);
    EXPECT_NEAR(t.Sample(0.25f).x, 2.5f, 1e-4f);
    EXPECT_EQ(t.Sample(5).y, 20);
    t.smooth = true;
    // Easing lags behind the straight line early on, where linear gives 2.5 at a quarter, but
    // still meets it at the midpoint with 5.
    EXPECT_LT(t.Sample(0.25f).x, 2.5f);
    EXPECT_NEAR(t.Sample(0.5f).x, 5, 1e-4f);
}

class AnimatorTest : public UiTest {};

TEST_F(AnimatorTest, PlayAndTriggersDriveScaleFadeAndSlide) {
    Image& badge = UiFactory::CreatePanel(*root, "Badge", Color::white());
    RectTransform* brt = badge.GetComponent<RectTransform>();
    brt->anchoredPosition = {0, 100};
    auto& anim = badge.gameObject().AddComponent<Animator>();
    anim.AddState(AnimationClip::Hold("Idle"));
    anim.AddState(AnimationClip::ScalePulse("NewScore", 1.5f, 0.4f), "Idle");
    anim.AddState(AnimationClip::Slide("Reward", {0, -300}, {0, 0}, 0.5f), "Idle");
    anim.AddState(AnimationClip::Fade("Hide", 1, 0, 0.2f));
    anim.AddTransition("Reward", "Reward", "Idle");
    anim.AddTransition("Hide", "Hide");
    std::vector<std::string> finished;
    anim.onStateFinished.Add([&](const std::string& s) { finished.push_back(s); });
    rt.Step();
    EXPECT_EQ(anim.currentState(), "Idle");

    ASSERT_TRUE(anim.Play("NewScore"));
    anim.Advance(0.2f);
    EXPECT_NEAR(badge.transform().localScale().x, 1.5f, 1e-3f);
    // 0.2 + 0.25 = 0.45 s passes the end of the 0.4 s pulse, so the animator moves on to Idle, the
    // next state given in AddState.
    anim.Advance(0.25f);
    EXPECT_NEAR(badge.transform().localScale().x, 1.0f, 1e-3f);
    EXPECT_EQ(anim.currentState(), "Idle");
    EXPECT_EQ(finished, (std::vector<std::string>{"NewScore"}));

    anim.SetTrigger("Reward");
    EXPECT_EQ(anim.currentState(), "Reward");
    EXPECT_FALSE(anim.IsTriggerSet("Reward"));
    EXPECT_NEAR(brt->anchoredPosition.y, -200, 1e-3f);  // rest position + offset
    anim.Advance(0.6f);
    EXPECT_NEAR(brt->anchoredPosition.y, 100, 1e-3f);
    EXPECT_EQ(anim.currentState(), "Idle");

    // A trigger whose transition does not start from the current state waits.
    anim.Play("Hide");
    anim.SetTrigger("Reward");
    EXPECT_EQ(anim.currentState(), "Hide");
    EXPECT_TRUE(anim.IsTriggerSet("Reward"));
    rt.RunFrames(30);  // the frame clock drives it too
    // Hide was added without a next state, so it stays current after its 0.2 s and holds alpha 0.
    EXPECT_NEAR(badge.GetComponent<CanvasGroup>()->alpha, 0, 1e-4f);
    EXPECT_FALSE(UiTestDriver().IsVisible("Canvas/Badge"));
    EXPECT_FALSE(anim.Play("NoSuchState"));
    EXPECT_EQ(anim.currentState(), "Hide");
}
