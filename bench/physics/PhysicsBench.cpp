// Cost of one physics step with N moving trigger bodies, through the real components: each body
// is a Rigidbody with a trigger BoxCollider and a component that sets its velocity and angular
// velocity every step (as the game's cars do) and counts its trigger calls.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

struct Car : ComponentT<Car> {
    float speed = 20, turn = 1;
    int contacts = 0;
    Rigidbody* rb = nullptr;
    void Start() override { rb = GetComponent<Rigidbody>(); }
    void FixedUpdate() override {
        rb->SetVelocity(transform().forward() * speed);
        rb->SetAngularVelocity(Vector3::up() * turn);
    }
    void OnTriggerEnter(Collider&) override { ++contacts; }
    void OnTriggerStay(Collider&) override { ++contacts; }
};

// Bodies spread over a square with about 16 square units each, so that a few percent touch.
void Populate(int n) {
    Random::InitState(7);
    const float side = std::sqrt(static_cast<float>(n)) * 4.0f;
    for (int i = 0; i < n; ++i) {
        GameObject& go = GameObject::Create("car");
        go.transform().SetPosition({Random::Range(0.0f, side), 0, Random::Range(0.0f, side)});
        go.transform().SetRotation(Quaternion::Euler(0, Random::Range(0.0f, 360.0f), 0));
        go.AddComponent<Rigidbody>().SetUseGravity(false);
        go.AddComponent<BoxCollider>().SetIsTrigger(true);
        auto& car = go.AddComponent<Car>();
        car.turn = Random::Range(-2.0f, 2.0f);
    }
}

// A whole frame that runs exactly one fixed step: FixedUpdate of every car, then the physics step
// (pose write-back, trigger detection and delivery).
void BM_FrameWithOnePhysicsStep(benchmark::State& state) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
    Populate(static_cast<int>(state.range(0)));
    rt.RunFrames(10);
    for (auto _ : state) rt.Step();
    state.counters["triggerPairs"] = static_cast<double>(PhysicsSystem::Get().triggerPairCount());
}
BENCHMARK(BM_FrameWithOnePhysicsStep)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The physics system's step alone (velocities stay as the cars last set them).
void BM_PhysicsStepOnly(benchmark::State& state) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
    Populate(static_cast<int>(state.range(0)));
    rt.RunFrames(10);
    PhysicsSystem& sys = PhysicsSystem::Get();
    for (auto _ : state) sys.FixedStep(0.02f);
    state.counters["triggerPairs"] = static_cast<double>(sys.triggerPairCount());
}
BENCHMARK(BM_PhysicsStepOnly)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A frame in which one car comes and one goes among N (the spawner adds pursuers, wrecks leave):
// the cost of a structural change.
void BM_FrameWithOneSpawnAndOneRemoval(benchmark::State& state) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
    Populate(static_cast<int>(state.range(0)));
    rt.RunFrames(10);
    for (auto _ : state) {
        GameObject& go = GameObject::Create("spawned");
        go.AddComponent<Rigidbody>().SetUseGravity(false);
        go.AddComponent<BoxCollider>().SetIsTrigger(true);
        go.AddComponent<Car>();
        rt.Step();
        DestroyImmediate(go);
    }
}
BENCHMARK(BM_FrameWithOneSpawnAndOneRemoval)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
