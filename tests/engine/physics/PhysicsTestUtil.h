#pragma once
// Shared fixture: a runtime whose every frame is exactly one 0.02 s physics step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace physics_test {

using namespace engine;

// Writes "<object>.<Enter|Stay|Exit>:<other object>" for every trigger call it receives and
// runs an optional hook on each call.
class TriggerLog : public ComponentT<TriggerLog> {
  public:
    explicit TriggerLog(std::vector<std::string>* out = nullptr) : out_(out) {}
    std::function<void(TriggerLog&, const char*, Collider&)> hook;
    bool logStays = true;

    void OnTriggerEnter(Collider& o) override { Record("Enter", o); }
    void OnTriggerStay(Collider& o) override {
        if (logStays) Record("Stay", o);
    }
    void OnTriggerExit(Collider& o) override { Record("Exit", o); }

  private:
    void Record(const char* kind, Collider& o) {
        if (out_) out_->push_back(gameObject().name + "." + kind + ":" + o.gameObject().name);
        if (hook) hook(*this, kind, o);
    }
    std::vector<std::string>* out_;
};

// Sets the body's velocity and angular velocity at every physics step, as the game's cars do.
class Driver : public ComponentT<Driver> {
  public:
    Vector3 velocity;
    Vector3 angularVelocity;
    std::function<void(Driver&)> onFixed;

  protected:
    void FixedUpdate() override {
        if (auto* rb = GetComponent<Rigidbody>()) {
            rb->SetVelocity(velocity);
            rb->SetAngularVelocity(angularVelocity);
        }
        if (onFixed) onFixed(*this);
    }
};

class PhysicsFixture : public ::testing::Test {
  protected:
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
    std::vector<std::string> log;

    GameObject& Make(const std::string& name, Vector3 pos) {
        GameObject& go = GameObject::Create(name);
        go.transform().SetPosition(pos);
        return go;
    }
    // A body with a collider of type C, driven at `velocity`, gravity off.
    template <class C>
    GameObject& Mover(const std::string& name, Vector3 pos, Vector3 velocity, bool trigger = true) {
        GameObject& go = Make(name, pos);
        auto& rb = go.AddComponent<Rigidbody>();
        rb.SetUseGravity(false);
        go.AddComponent<C>().SetIsTrigger(trigger);
        go.AddComponent<Driver>().velocity = velocity;
        go.AddComponent<TriggerLog>(&log);
        return go;
    }
    template <class C>
    GameObject& Static(const std::string& name, Vector3 pos, bool trigger = true) {
        GameObject& go = Make(name, pos);
        go.AddComponent<C>().SetIsTrigger(trigger);
        go.AddComponent<TriggerLog>(&log);
        return go;
    }
    void Steps(int n) { rt.RunFrames(n); }
    // Entries of the log that are not stays.
    std::vector<std::string> Changes() const {
        std::vector<std::string> out;
        for (const auto& s : log)
            if (s.find(".Stay:") == std::string::npos) out.push_back(s);
        return out;
    }
};

}  // namespace physics_test
