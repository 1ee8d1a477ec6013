// The frame loops call only the classes that have the call-back, in the order the components came
// on; the transform's change count; delayed destroys that fall due together.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Shared by all the components below, so a test must start by clearing it; the fixture does so in
// SetUp, and the plain test on delayed destroys does it itself.
std::vector<std::string> g_calls;

class UpdateOnly : public ComponentT<UpdateOnly> {
  public:
    explicit UpdateOnly(std::string id = "u") : id(std::move(id)) {}
    std::string id;

  protected:
    void Update() override { g_calls.push_back(id + ".Update"); }
};

// No per-frame call-back at all: still started and destroyed.
class Quiet : public ComponentT<Quiet> {
  protected:
    void Start() override { g_calls.push_back("q.Start"); }
    void OnDestroy() override { g_calls.push_back("q.OnDestroy"); }
};

// Per-frame call-backs from a base class of its own.
class LateBase : public ComponentT<LateBase> {
  protected:
    void LateUpdate() override { g_calls.push_back("base.LateUpdate"); }
};
// Overrides one call-back and inherits the other, so the loops must also find call-backs that come
// from a base class.
class FixedAndLate : public ComponentT<FixedAndLate, LateBase> {
  protected:
    void FixedUpdate() override { g_calls.push_back("fl.FixedUpdate"); }
};

class Dying : public ComponentT<Dying> {
  public:
    explicit Dying(std::string id = "d") : id(std::move(id)) {}
    std::string id;

  protected:
    void OnDestroy() override { g_calls.push_back(id + ".OnDestroy"); }
};

class FrameLoops : public ::testing::Test {
  protected:
    void SetUp() override { g_calls.clear(); }
    // A frame is as long as a fixed step, 0.02 s, which is why each expected frame holds exactly
    // one FixedUpdate.
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
};

}  // namespace

TEST_F(FrameLoops, OnlyClassesWithTheCallBackAreCalledInTheOrderTheyCameOn) {
    auto& a = GameObject::Create("A").AddComponent<UpdateOnly>("a");
    GameObject::Create("Q").AddComponent<Quiet>();
    GameObject::Create("F").AddComponent<FixedAndLate>();
    GameObject::Create("B").AddComponent<UpdateOnly>("b");
    // Phases come first, then the order of arrival: "a" and "b" keep their order within Update
    // although two other objects were created between them.
    const std::vector<std::string> frame{"fl.FixedUpdate", "a.Update", "b.Update", "base.LateUpdate"};

    rt.Step();
    // Start is logged once, ahead of the first frame's other calls.
    std::vector<std::string> first{"q.Start"};
    first.insert(first.end(), frame.begin(), frame.end());
    EXPECT_EQ(g_calls, first);
    for (int i = 0; i < 3; ++i) {
        g_calls.clear();
        rt.Step();
        EXPECT_EQ(g_calls, frame);
    }
    EXPECT_EQ(rt.liveComponentCount(), 4u);

    // Switched off and on again, "a" comes on after "b" and is called after it.
    a.SetEnabled(false);
    a.SetEnabled(true);
    g_calls.clear();
    rt.Step();
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"fl.FixedUpdate", "b.Update", "a.Update", "base.LateUpdate"}));

    // Destroy only marks the object. The log is cleared after the request, so finding OnDestroy
    // last shows that it ran in the step, behind the frame's call-backs.
    Destroy(*FindGameObject("Q"));
    g_calls.clear();
    rt.Step();
    EXPECT_EQ(g_calls.back(), "q.OnDestroy");
    EXPECT_EQ(rt.liveComponentCount(), 3u);
}

// The count tells a reader whether a world transform may have changed since it last looked. The
// test asks only that it differs, not by how much.
TEST(TransformChanges, CountMovesWithItsOwnOrAnAncestorsChangeOnly) {
    Runtime rt;
    GameObject& parent = GameObject::Create("P");
    GameObject& child = parent.AddChild("C");
    GameObject& other = GameObject::Create("O");
    Transform& t = child.transform();
    // Reads the matrix before the count, so pending changes are worked out first and the value is
    // a steady baseline.
    auto settled = [&] {
        (void)t.localToWorldMatrix();
        return t.changeCount();
    };

    uint64_t seen = settled();
    EXPECT_EQ(settled(), seen);  // reading changes nothing
    other.transform().SetPosition({1, 2, 3});
    // Another object's move followed by a read of this one must leave the count alone.
    t.position();
    EXPECT_EQ(t.changeCount(), seen);

    // The cases build on each other and run in this order on the same objects. The new parent
    // comes last, because after it the old parent's changes would no longer reach the child.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"own position",
         [&] {
             t.SetLocalPosition({0, 1, 0});
         }},
        {"own rotation",
         [&] {
             t.SetLocalEulerAngles({0, 30, 0});
         }},
        {"parent position",
         [&] {
             parent.transform().SetPosition({5, 0, 0});
         }},
        {"parent scale",
         [&] {
             parent.transform().SetLocalScale({2, 2, 2});
         }},
        {"parent and own, unread between",
         [&] {
             parent.transform().Rotate({0, 10, 0});
             t.SetLocalPosition({0, 2, 0});
         }},
        {"new parent", [&] { t.SetParent(&other.transform()); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_NE(t.changeCount(), seen) << what;
        // A fresh baseline for each case; otherwise an earlier change would hide a later one that
        // was missed.
        seen = settled();
    }
}

// With frames of 0.1 s, delays of 0.05, 0.01 and 0.03 s all fall due in the first step. Sorted by
// due time they would run b, c, a; the order of the requests, a, b, c, is what counts. "late" was
// requested second but is due at 0.15 s, so it must wait for the second step without holding up
// those behind it.
TEST(DelayedDestroys, ThoseDueInOneFrameRunInTheOrderRequested) {
    g_calls.clear();
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.1}};
    for (const char* name : {"a", "b", "c", "late"}) GameObject::Create(name).AddComponent<Dying>(name);
    Destroy(*FindGameObject("a"), 0.05f);
    Destroy(*FindGameObject("late"), 0.15f);
    Destroy(*FindGameObject("b"), 0.01f);
    Destroy(*FindGameObject("c"), 0.03f);
    rt.Step();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.OnDestroy", "b.OnDestroy", "c.OnDestroy"}));
    rt.Step();
    EXPECT_EQ(g_calls.back(), "late.OnDestroy");
}

TEST(PhaseWaits, FixedStepAndEndOfFrameWaitsResumeInTheirPhasesAlsoAfterQuietFrames) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.05}};  // 2 or 3 fixed steps a frame
    auto& owner = GameObject::Create("A").AddComponent<UpdateOnly>("a");
    int fixedSteps = 0, frameEnds = 0;
    // Loops without end, so it counts each fixed step from its start on.
    auto fixed = [&]() -> Task {
        for (;;) {
            co_await WaitForFixedUpdate();
            ++fixedSteps;
        }
    };
    auto ends = [&](int times) -> Task {
        for (int i = 0; i < times; ++i) {
            co_await EndOfFrame();
            ++frameEnds;
        }
    };
    // Frames run with no waits at all first, so the later tasks join phases that have been idle.
    rt.RunFrames(3);  // nothing waits yet
    owner.StartTask(fixed());
    owner.StartTask(ends(2));
    // The expected count comes from the fixed clock, because the steps vary between frames: four
    // frames of 0.05 s are 0.2 s, about 10 steps of 0.02 s. Rounding takes out floating-point
    // error.
    const double fixed0 = Time::fixedTime();
    rt.RunFrames(4);
    EXPECT_EQ(fixedSteps, static_cast<int>(std::lround((Time::fixedTime() - fixed0) / 0.02)));
    // The task ended after two frames, so the other two add nothing.
    EXPECT_EQ(frameEnds, 2);
    rt.RunFrames(2);  // no end-of-frame waits left
    // A wait begun after the list has run empty must still resume at the end of the very next
    // frame.
    owner.StartTask(ends(1));
    rt.Step();
    EXPECT_EQ(frameEnds, 3);
}
