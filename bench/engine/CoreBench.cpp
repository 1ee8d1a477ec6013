// Cost of the engine's frame loop: a scene of 1,000 objects with 3 components each.
#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {

struct Spinner : ComponentT<Spinner> {
    void Update() override { transform().Rotate({0, 90.0f * Time::deltaTime(), 0}); }
};
struct Mover : ComponentT<Mover> {
    Vector3 velocity{1, 0, 0.5f};
    void FixedUpdate() override { transform().SetPosition(transform().position() + velocity * Time::deltaTime()); }
};
struct Watcher : ComponentT<Watcher> {
    float sum = 0;
    void LateUpdate() override { sum += transform().position().x; }
};

// Each frame: 3,000 Update/LateUpdate calls plus (at 1/50 s frames) 1,000 FixedUpdate calls.
void BM_StepScene(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
    for (int i = 0; i < objects; ++i) {
        GameObject& go = GameObject::Create("obj");
        go.transform().SetPosition({float(i % 40), 0, float(i / 40)});
        go.AddComponent<Spinner>();
        go.AddComponent<Mover>();
        go.AddComponent<Watcher>();
    }
    rt.Step();
    for (auto _ : state) rt.Step();
    const double callsPerFrame = objects * 3.0;  // one Update, one FixedUpdate, one LateUpdate each
    // Time per call-back = the frame time divided by this.
    state.counters["callbacks/frame"] = callsPerFrame;
}
BENCHMARK(BM_StepScene)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The loop alone: components that do nothing in their call-backs.
struct Idle : ComponentT<Idle> {
    void Update() override { benchmark::ClobberMemory(); }
};
void BM_EmptyCallbacks(benchmark::State& state) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
    for (int i = 0; i < 1000; ++i) {
        GameObject& go = GameObject::Create("obj");
        for (int k = 0; k < 3; ++k) go.AddComponent<Idle>();
    }
    rt.Step();
    for (auto _ : state) rt.Step();
    // Every component is visited for FixedUpdate, Update and LateUpdate once per 0.02 s frame.
    state.counters["callbacks/frame"] = 9000;
}
BENCHMARK(BM_EmptyCallbacks)->Unit(benchmark::kMicrosecond);

// Tasks: 1,000 coroutines waiting and resuming every frame.
Task Ticker(int& n) {
    for (;;) {
        co_await NextFrame();
        ++n;
    }
}
void BM_Tasks(benchmark::State& state) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
    int n = 0;
    for (int i = 0; i < 1000; ++i) rt.StartTask(Ticker(n));
    for (auto _ : state) rt.Step();
    state.counters["resumes"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Tasks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
