// Render submission: N identical boxes (one mesh, one material) gathered, batched and submitted
// per frame, on the null backend (CPU cost of the pass alone) and on GL ES (llvmpipe through SDL's
// offscreen driver when there is no display; glFinish included, so that row is CPU + software GPU).
// Counters: draw calls and instances of the frame. A row with a material per box shows what
// batching saves.
#include <GLES3/gl3.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {

void Scene(int n, bool materialPerBox) {
    GameObject& camObj = GameObject::Create("Camera");
    auto& cam = camObj.AddComponent<Camera>();
    cam.farClipPlane = 500;
    camObj.transform().SetPosition({0, 60, -45});
    camObj.transform().LookAt(Vector3(0, 0, 12));
    GameObject::Create("Sun").AddComponent<Light>().transform().SetEulerAngles({50, -30, 0});
    auto shared = Material::Create(ShaderKind::Lit, Color(1, 0.5f, 0.2f));
    for (int i = 0; i < n; ++i) {
        auto mat = materialPerBox ? Material::Create(ShaderKind::Lit, Color(1, 0.5f, 0.2f)) : shared;
        CreatePrimitive(PrimitiveType::Box, mat)
            .transform()
            .SetPosition({float(i % 40) - 20, 0, float(i / 40)});
    }
}

void Report(benchmark::State& state, RenderSystem& rs) {
    state.counters["drawCalls"] = rs.stats().drawCalls;
    state.counters["instances"] = rs.stats().instances;
}

void BM_NullSubmit(benchmark::State& state) {
    Screen::Set(540, 960);
    Runtime rt;
    auto rs = std::make_shared<RenderSystem>(CreateNullBackend());
    rt.AddSystem(rs);
    Scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    rt.Step();
    for (auto _ : state) rs->Render();
    Report(state, *rs);
}
BENCHMARK(BM_NullSubmit)
    ->ArgsProduct({{10, 100, 1000}, {0}})
    ->Args({1000, 1})
    ->ArgNames({"boxes", "materialEach"})
    ->Unit(benchmark::kMicrosecond);

void BM_GlSubmit(benchmark::State& state) {
    static Window* window = nullptr;
    if (!window) {
        const char* d = std::getenv("DISPLAY");
        if (!(d && *d) && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowOptions o;
        o.hidden = true;
        WindowError err;
        window = Window::Open(o, err).release();
        if (!window) {
            state.SkipWithError(("no GL context: " + err.message).c_str());
            return;
        }
    }
    Screen::Set(window->drawableWidth(), window->drawableHeight());
    Runtime rt;
    auto rs = std::make_shared<RenderSystem>(CreateGlBackend());
    rt.AddSystem(rs);
    Scene(static_cast<int>(state.range(0)), state.range(1) != 0);
    rt.Step();
    glFinish();
    for (auto _ : state) {
        rs->Render();
        glFinish();
    }
    Report(state, *rs);
}
BENCHMARK(BM_GlSubmit)
    ->ArgsProduct({{10, 100, 1000}, {0}})
    ->Args({1000, 1})
    ->ArgNames({"boxes", "materialEach"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
