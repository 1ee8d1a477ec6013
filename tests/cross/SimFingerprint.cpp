// sim-fingerprint: digests of the simulation's maths and physics, for comparing targets. Prints
//   maths <hex>     results of every maths function over a sweep of arguments
//   physics <hex>   poses of falling, colliding and spinning bodies and trigger cars after 1,500
//                   steps, with their trigger call-back counts
// tools/replay-cross-check runs the native build and the arm64 build (under qemu-user) and
// compares the lines: the same simulation gives the same bits on both.
#include <cstring>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/math/DetMath.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

using namespace engine;

namespace {

template <class To, class From>
To BitCast(From from) {
    To to;
    std::memcpy(&to, &from, sizeof(To));
    return to;
}

struct Digest {
    uint64_t h = 0xcbf29ce484222325ULL;
    void Add(uint32_t b) { h = (h ^ b) * 0x100000001b3ULL; }
    void Add(float v) { Add(v != v ? 0x7fc00000u : BitCast<uint32_t>(v)); }
    void Add(Vector3 v) { Add(v.x), Add(v.y), Add(v.z); }
    void Add(Quaternion q) { Add(q.x), Add(q.y), Add(q.z), Add(q.w); }
};

uint64_t Maths() {
    Digest d;
    for (uint64_t i = 0; i <= 0xffffffffULL; i += 16411) {
        const float x = BitCast<float>(static_cast<uint32_t>(i));
        for (float (*f)(float) : {det::Sin, det::Cos, det::Tan, det::Asin, det::Acos, det::Atan, det::Exp, det::Log})
            d.Add(f(x));
        d.Add(det::Atan2(x, -0.625f));
        d.Add(det::Pow(0.75f, x));
        d.Add(static_cast<float>(det::Log(static_cast<double>(x) * 3.0e7)));
    }
    return d.h;
}

// A trigger car that drives and turns, as the game's do, and counts its call-backs.
struct Car : ComponentT<Car> {
    float speed = 12, turn = 1;
    uint32_t calls = 0;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        rb->SetVelocity(transform().forward() * speed);
        rb->SetAngularVelocity(Vector3::up() * turn);
    }
    void OnTriggerEnter(Collider&) override { calls += 1; }
    void OnTriggerStay(Collider&) override { calls += 1u << 8; }
    void OnTriggerExit(Collider&) override { calls += 1u << 16; }
};

uint64_t Physics() {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
    Random::InitState(11);
    GameObject& ground = GameObject::Create("ground");
    ground.transform().SetPosition({0, -1, 0});
    ground.AddComponent<BoxCollider>().SetSize({60, 2, 60});
    std::vector<GameObject*> bodies;
    for (int i = 0; i < 40; ++i) {
        GameObject& go = GameObject::Create("body");
        go.transform().SetPosition(Vector3{Random::Range(-8.0f, 8.0f), Random::Range(1.0f, 12.0f), Random::Range(-8.0f, 8.0f)});
        // One draw per statement: the order in which a call's arguments are evaluated differs
        // between compilers and targets.
        const float pitch = Random::Range(0.0f, 360.0f);
        const float yaw = Random::Range(0.0f, 360.0f);
        go.transform().SetRotation(Quaternion::Euler(pitch, yaw, 0));
        if (i % 3 == 0) go.AddComponent<SphereCollider>().SetRadius(Random::Range(0.3f, 0.9f));
        else go.AddComponent<BoxCollider>().SetSize(Vector3{Random::Range(0.4f, 1.6f), 0.8f, Random::Range(0.4f, 1.6f)});
        auto& rb = go.AddComponent<Rigidbody>();
        rb.SetMass(Random::Range(0.5f, 3.0f));
        rb.SetVelocity(Vector3{Random::Range(-3.0f, 3.0f), 0, Random::Range(-3.0f, 3.0f)});  // braces: in order
        rb.SetAngularVelocity(Vector3{Random::Range(-9.0f, 9.0f), Random::Range(-30.0f, 30.0f), Random::Range(-9.0f, 9.0f)});
        bodies.push_back(&go);
    }
    for (int i = 0; i < 20; ++i) {
        GameObject& go = GameObject::Create("car");
        go.transform().SetPosition(Vector3{Random::Range(-10.0f, 10.0f), 0.5f, Random::Range(-10.0f, 10.0f)});
        go.transform().SetRotation(Quaternion::Euler(0, Random::Range(0.0f, 360.0f), 0));
        go.AddComponent<Rigidbody>().SetUseGravity(false);
        go.AddComponent<BoxCollider>().SetIsTrigger(true);
        go.AddComponent<Car>().turn = Random::Range(-4.0f, 4.0f);
        bodies.push_back(&go);
    }
    rt.RunFrames(1500);
    Digest d;
    for (GameObject* go : bodies) {
        d.Add(go->transform().position());
        d.Add(go->transform().rotation());
        if (auto* car = go->GetComponent<Car>()) d.Add(car->calls);
    }
    return d.h;
}

}  // namespace

int main() {
    std::printf("maths %016" PRIx64 "\n", Maths());
    std::printf("physics %016" PRIx64 "\n", Physics());
    return 0;
}
