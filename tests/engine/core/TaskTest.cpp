/*
 * Checks coroutine tasks: when a wait resumes, which clock it follows, and what ends a task. The
 * coroutines write to a counter or a log owned by the test, which starts them on the runtime or on
 * a component and then steps frames to see how far they got. A task runs at once up to its first
 * wait, and after that just while frames are stepped. Tasks started on a component end when it is
 * disabled or destroyed.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {

struct Owner : ComponentT<Owner> {};

// Has no end of its own and runs until stopped. The counter is held by reference, so it must
// outlive the last resume.
Task Count(int& n, float every) {
    for (;;) {
        co_await Wait(every);
        ++n;
    }
}

Task Steps(std::vector<std::string>& log) {
    log.push_back("start");
    co_await NextFrame();
    log.push_back("next");
    co_await EndOfFrame();
    log.push_back("eof");
    int frames = 0;
    // The condition is tested once a frame, starting in the frame after the wait began, so it
    // holds in the third one. `frames` lives in the coroutine and survives between the tests.
    co_await WaitUntil([&] { return ++frames == 3; });
    log.push_back("until");
}

Task Inner(std::vector<std::string>& log) {
    log.push_back("inner-start");
    co_await Wait(0.1f);
    log.push_back("inner-end");
}

Task Outer(std::vector<std::string>& log) {
    co_await Inner(log);
    log.push_back("outer-end");
}

Task Thrower() {
    co_await NextFrame();
    throw std::runtime_error("boom");
}

}  // namespace

TEST(Tasks, WaitsFollowScaledTimeAndPauseAtScaleZero) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.1}};
    auto& owner = GameObject::Create("A").AddComponent<Owner>();
    int n = 0, real = 0;
    owner.StartTask(Count(n, 0.5f));
    // The counter is passed as a parameter and not captured: the lambda object is gone after this
    // statement, while parameters are kept in the coroutine.
    owner.StartTask([](int& r) -> Task {
        for (;;) {
            co_await WaitRealtime(0.5f);
            ++r;
        }
    }(real));
    rt.RunFrames(10);  // 1 s
    EXPECT_EQ(n, 2);
    EXPECT_EQ(real, 2);
    Time::SetTimeScale(0);
    rt.RunFrames(10);
    EXPECT_EQ(n, 2);      // paused
    EXPECT_EQ(real, 4);   // unscaled waits go on
    Time::SetTimeScale(2);
    rt.RunFrames(5);  // 0.5 s of clock, 1 s of game time: game time 1.2, 1.4, 1.6 (due 1.5), 1.8, 2.0
    // A wait counts from the moment it is awaited: resumed at 1.6, the next is due at 2.1, after
    // the last frame here.
    EXPECT_EQ(n, 3);
}

TEST(Tasks, ResumePointsWithinTheFrame) {
    Runtime rt;
    std::vector<std::string> log;
    TaskHandle h = rt.StartTask(Steps(log));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));  // runs at once up to its first wait
    rt.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "next", "eof"}));
    rt.RunFrames(2);
    EXPECT_TRUE(rt.IsTaskRunning(h));
    rt.Step();
    EXPECT_EQ(log.back(), "until");
    EXPECT_FALSE(rt.IsTaskRunning(h));
}

TEST(Tasks, StopWhenOwnerDisabledOrDestroyedOrByHandle) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.1}};
    GameObject& go = GameObject::Create("A");
    auto& owner = go.AddComponent<Owner>();
    int a = 0, b = 0, c = 0;
    owner.StartTask(Count(a, 0.1f));
    rt.RunFrames(3);
    EXPECT_EQ(a, 3);
    owner.SetEnabled(false);
    rt.RunFrames(3);
    EXPECT_EQ(a, 3);
    // Disabling removes the task rather than pausing it.
    EXPECT_EQ(rt.taskCount(), 0u);

    owner.SetEnabled(true);
    TaskHandle hb = owner.StartTask(Count(b, 0.1f));
    owner.StartTask(Count(c, 0.1f));
    rt.RunFrames(2);
    owner.StopTask(hb);
    rt.RunFrames(2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 4);
    Destroy(go);
    rt.RunFrames(2);
    EXPECT_EQ(c, 5);  // resumed once more in the frame the destroy was requested
    EXPECT_EQ(rt.taskCount(), 0u);
}

TEST(Tasks, NestedTaskRunsAsAStep) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.05}};
    std::vector<std::string> log;
    rt.StartTask(Outer(log));
    EXPECT_EQ(log, (std::vector<std::string>{"inner-start"}));
    // Gives 0.15 s, enough for the inner wait of 0.1 s; the outer task goes on once the inner one
    // has ended.
    rt.RunFrames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"inner-start", "inner-end", "outer-end"}));
}

TEST(Tasks, FailingTaskIsLoggedAndEnds) {
    Runtime rt;
    TaskHandle h = rt.StartTask(Thrower());
    // The exception is thrown while a frame resumes the task; it ends that task and does not come
    // out of RunFrames.
    rt.RunFrames(2);
    EXPECT_FALSE(rt.IsTaskRunning(h));
}

TEST(Tasks, InvokeCallsAfterDelayUnlessOwnerDisabled) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.1}};
    auto& owner = GameObject::Create("A").AddComponent<Owner>();
    int calls = 0;
    owner.Invoke([&] { ++calls; }, 0.25f);
    rt.RunFrames(2);
    EXPECT_EQ(calls, 0);
    // Frames fall at 0.1, 0.2 and 0.3 s, so a delay of 0.25 s is met in the third.
    rt.RunFrames(1);
    EXPECT_EQ(calls, 1);
    owner.Invoke([&] { ++calls; }, 0.1f);
    owner.SetEnabled(false);
    rt.RunFrames(3);
    EXPECT_EQ(calls, 1);
}

TEST(Tasks, StopFromInsideTheTaskItself) {
    Runtime rt;
    GameObject& go = GameObject::Create("A");
    auto& owner = go.AddComponent<Owner>();
    int after = 0;
    owner.StartTask([](Owner& o, int& after) -> Task {
        co_await NextFrame();
        // The task is stopped while it is still running, so it goes on to its next wait and is not
        // resumed from there.
        o.SetEnabled(false);  // stops this very task
        co_await NextFrame();
        ++after;
    }(owner, after));
    rt.RunFrames(4);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(rt.taskCount(), 0u);
}
