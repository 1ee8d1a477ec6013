/*
 * Gives render tests a runtime that needs no graphics context: each test gets a fresh Runtime
 * whose render system sits on the null backend, and both are dropped when it ends.
 */
#pragma once
// A runtime with the null renderer (or the GL one) for render tests.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

namespace render_test {

struct NullRenderFixture : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;
    std::shared_ptr<engine::RenderSystem> rs;

    void SetUp() override {
        // Screen size and render settings are static, so they are set again for each test;
        // otherwise what one test left behind would reach the next.
        engine::Screen::Set(540, 960);
        engine::RenderSettings::Reset();
        rt = std::make_unique<engine::Runtime>();
        rs = std::make_shared<engine::RenderSystem>(engine::CreateNullBackend());
        rt->AddSystem(rs);
    }
    void TearDown() override {
        rs.reset();
        rt.reset();
    }
    // A camera at `pos` looking at `target`.
    engine::Camera& MakeCamera(engine::Vector3 pos, engine::Vector3 target, const char* tag = "MainCamera") {
        engine::GameObject& go = engine::GameObject::Create("Camera");
        go.SetTag(tag);
        auto& cam = go.AddComponent<engine::Camera>();
        go.transform().SetPosition(pos);
        // Must follow SetPosition, because the direction to the target depends on where the camera
        // stands.
        go.transform().LookAt(target);
        return cam;
    }
};

}  // namespace render_test
