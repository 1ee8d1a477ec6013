#include <gtest/gtest.h>

#include "content/Scenes.h"
#include "content/demo/DemoScene.h"
#include "engine/core/Runtime.h"
#include "engine/input/InputSystem.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

// One lap of the demo car flashes every pad once, through the physics triggers, and the scene
// keeps its draw calls small (the scenery is instanced).
TEST(DemoScene, EveryPadFlashesOncePerLap) {
    content::RegisterScenes();
    Runtime rt;
    rt.AddSystem(std::make_shared<InputSystem>());
    auto rs = std::make_shared<RenderSystem>(CreateNullBackend());
    rt.AddSystem(rs);
    ASSERT_TRUE(rt.LoadSceneNow(content::demo::kSceneName));
    auto* driver = FindObjectOfType<content::demo::DemoDriver>();
    ASSERT_NE(driver, nullptr);
    driver->angle = 90;  // half-way between two pads
    const float lapSeconds = 360.0f / driver->degreesPerSecond;
    rt.RunFrames(static_cast<int>(lapSeconds * 60) + 2);
    const auto pads = FindObjectsOfType<content::demo::DemoPad>();
    ASSERT_EQ(pads.size(), 4u);
    for (auto* p : pads) EXPECT_EQ(p->flashCount, 1) << p->transform().position();
    EXPECT_GT(rs->stats().instances, 50);
    EXPECT_LT(rs->stats().drawCalls, 25);
}
