#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {
struct Clockwork : ComponentT<Clockwork> {
    int fixedSteps = 0;
    void FixedUpdate() override { ++fixedSteps; }
};
}  // namespace

// The headless loop: a scene loaded by name, stepped on the virtual clock until a condition
// holds. Two runs step identically.
TEST(HeadlessLoop, RunsSceneUntilConditionDeterministically) {
    SceneManager::Register("Headless", [](Scene&) { GameObject::Create("Clock").AddComponent<Clockwork>(); });
    auto run = [] {
        Runtime rt;  // virtual clock
        Application::SetTargetFrameRate(30);
        EXPECT_TRUE(rt.LoadSceneNow("Headless"));
        auto* c = FindObjectOfType<Clockwork>();
        const bool held = rt.RunUntil([&] { return c->fixedSteps >= 100; }, 1000);
        EXPECT_TRUE(held);
        return std::make_pair(Time::frameCount(), Time::time());
    };
    const auto a = run();
    const auto b = run();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.first, 60);  // 100 steps of 0.02 s at 1/30 s per frame
    EXPECT_FALSE(Runtime().LoadSceneNow("Missing"));
}
