/*
 * Builds the templates of a play test in code and registers a scene that uses them. Each maker
 * returns a shared template whose root carries the tag, colliders and game components.
 * RegisterPlayScene hands the player body and a callback to RegisterRunScene, which calls it on
 * scene load, after the services, camera, effect manager and game manager have been made. The
 * callback then adds to those objects.
 */
#pragma once
// Real car bodies, pursuers, obstacles, coins and grenades for the play tests, on the engine's
// physics: trigger colliders on bodies driven by velocity, as the game scene uses them.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/run/AutoDestroy.h"
#include "game/run/EnemyController.h"
#include "game/run/GroundController.h"
#include "game/run/Obstacle.h"
#include "game/run/PlayerController.h"
#include "tests/game/RunSceneSupport.h"

namespace gametest {

// The default mass of 10 is the player car's; a pursuer passes 20 and a crate 5.
inline void AddBody(engine::GameObject& go, engine::Vector3 box, float mass = 10) {
    auto& rb = go.AddComponent<engine::Rigidbody>();
    rb.SetUseGravity(false);
    rb.SetMass(mass);
    auto& c = go.AddComponent<engine::BoxCollider>();
    c.SetSize(box);
    c.SetIsTrigger(true);
}

inline std::shared_ptr<engine::Template> MakeGrenade() {
    auto t = engine::Template::Create("Grenade");
    t->root().AddComponent<game::GrenadeController>();
    return t;
}

inline std::shared_ptr<engine::Template> MakePlayerBody(int detonateCount = 3) {
    auto t = engine::Template::Create("PlayerBody");
    t->root().SetTag("Player");
    AddBody(t->root(), {2, 1, 4});
    auto& pc = t->root().AddComponent<game::PlayerController>();
    pc.detonateCount = detonateCount;
    pc.behaviourDuration = 1.0f;
    pc.grenadeToSpawn = MakeGrenade();
    return t;
}

inline std::shared_ptr<engine::Template> MakePursuer(const std::string& name = "Pursuer") {
    auto t = engine::Template::Create(name);
    t->root().SetTag("Enemy");
    t->root().transform().SetLocalPosition({0, 0.5f, 0});
    AddBody(t->root(), {2, 1, 4}, 20);
    auto& e = t->root().AddComponent<game::EnemyController>();
    e.behaviourDuration = 1.0f;
    // Added switched off, so a pursuer does not start with it running; whoever needs it must
    // enable it.
    t->root().AddComponent<game::AutoDestroy>().SetEnabled(false);
    // The wheels sit at root, Car, Body, wheel. Car thus stands where the root of a MakeCarModel
    // template would, with its first child holding the wheels.
    auto& model = t->root().AddChild("Car");
    auto& holder = model.AddChild("Body");
    for (const char* w : {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}) holder.AddChild(w);
    return t;
}

inline std::shared_ptr<engine::Template> MakeObstacle(float groundY = 0) {
    auto t = engine::Template::Create("Crate");
    t->root().SetTag("Obstacle");
    AddBody(t->root(), {3, 3, 3}, 5);
    t->root().AddComponent<game::Obstacle>().groundPositionY = groundY;
    return t;
}

inline std::shared_ptr<engine::Template> MakeCoin() {
    auto t = engine::Template::Create("Coin");
    t->root().SetTag("Coin");
    // Unlike cars and crates, a coin gets a collider but no Rigidbody, so AddBody is not used.
    auto& c = t->root().AddComponent<engine::SphereCollider>();
    c.SetIsTrigger(true);
    c.SetRadius(1.5f);
    t->root().AddComponent<game::CoinController>();
    t->root().AddComponent<game::AutoDestroy>().SetEnabled(false);
    return t;
}

// A game scene with the real car body, the camera looking down at it and the effect manager with
// a coin template; `ground` adds the ground controller with the given pursuer and obstacle lists.
struct PlaySceneOptions {
    int detonateCount = 3;
    bool ground = false;
    // Both lists are read only when `ground` is true.
    std::vector<std::shared_ptr<engine::Template>> pursuers;
    std::vector<std::shared_ptr<engine::Template>> obstacles;
};

inline void RegisterPlayScene(const std::string& name, PlaySceneOptions o) {
    RunSceneOptions opt;
    // Made once at registration and shared by every load of the scene, while the coin and tile
    // templates are made anew on each load.
    opt.body = MakePlayerBody(o.detonateCount);
    // Captures the options by copy, since the callback outlives this call; the copied pointers
    // keep the templates alive.
    opt.extra = [o] {
        engine::GameObject* camGo = engine::FindGameObject("Main Camera");
        auto& cam = camGo->AddComponent<engine::Camera>();
        // The camera already stands at (0, 60, -30), so it looks down 59.5 over 30 forward, about
        // 63 degrees.
        camGo->transform().LookAt(engine::Vector3(0, 0.5f, 0));
        auto* fx = engine::FindObjectOfType<game::EffectManager>(true);
        fx->coin = MakeCoin();
        if (!o.ground) return;
        auto& zone = engine::GameObject::Create("Zone");
        zone.transform().SetLocalScale({300, 300, 1});
        // Turns the zone's local XY face flat: it spans 300 by 300 in world X and Z, and its depth
        // of 1 becomes height.
        zone.transform().SetRotation(engine::Quaternion::Euler(90, 0, 0));
        auto& g = zone.AddComponent<game::GroundController>();
        g.mainCamera = cam;
        g.groundMaterials = {engine::Material::Create()};
        g.groundTemplate = engine::Template::Create("Tile");
        g.enemiesToSpawn = o.pursuers;
        g.obstaclesToSpawn = o.obstacles;
    };
    RegisterRunScene(name, opt);
}

}  // namespace gametest
