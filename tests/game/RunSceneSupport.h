#pragma once
// A headless game scene for the run tests: the persistent services (created once, as the menu
// does), and "Main" with the game manager, a camera and the effect manager. Car bodies are plain
// templates here unless a test gives its own.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "game/run/CameraController.h"
#include "game/run/CoinManager.h"
#include "game/run/EffectManager.h"
#include "game/run/GameManager.h"
#include "game/run/ScoreManager.h"
#include "game/shell/Character.h"
#include "game/shell/CharacterManager.h"
#include "game/shell/DailyRewardController.h"
#include "game/shell/SoundManager.h"

namespace gametest {

// A car model template: root, its first child holding four wheels.
inline std::shared_ptr<engine::Template> MakeCarModel(const std::string& name, int price, bool free,
                                                      engine::Vector3 local = {0, 0.5f, 0}) {
    auto t = engine::Template::Create(name);
    t->root().transform().SetLocalPosition(local);
    auto& ch = t->root().AddComponent<game::Character>();
    ch.characterName = name;
    ch.price = price;
    ch.isFree = free;
    auto& body = t->root().AddChild("Body");
    for (const char* w : {"wheel_fl", "wheel_fr", "wheel_rl", "wheel_rr"}) body.AddChild(w);
    return t;
}

// Builds the services once (they survive every reload), like the menu scene does.
inline void EnsureServices(int cars = 3) {
    if (game::ScoreManager::Instance()) return;
    auto& go = engine::GameObject::Create("Services");
    go.AddComponent<game::ScoreManager>();
    go.AddComponent<game::CoinManager>();
    auto& cm = go.AddComponent<game::CharacterManager>();
    for (int i = 0; i < cars; ++i)
        cm.characters.push_back(MakeCarModel("Car" + std::to_string(i), 100 * i, i == 0));
    go.AddComponent<game::DailyRewardController>();
    auto& sm = go.AddComponent<game::SoundManager>();
    sm.sfxSource = go.AddComponent<engine::AudioSource>();
    sm.bgmSource = go.AddComponent<engine::AudioSource>();
    engine::DontDestroyOnLoad(go);
}

struct RunSceneOptions {
    std::shared_ptr<engine::Template> body;  // null: an empty body
    engine::Vector3 start{0, 0.5f, 0};
    std::function<void()> extra;  // more scene objects
};

inline void RegisterRunScene(const std::string& name, RunSceneOptions opt) {
    engine::SceneManager::Register(name, [opt](engine::Scene&) {
        EnsureServices();
        auto& camGo = engine::GameObject::Create("Main Camera");
        camGo.SetTag("MainCamera");
        camGo.transform().SetPosition({0, 60, -30});
        camGo.AddComponent<game::CameraController>();
        auto& fx = engine::GameObject::Create("Effects").AddComponent<game::EffectManager>();
        fx.cam = camGo;
        auto& gm = engine::GameObject::Create("GameManager").AddComponent<game::GameManager>();
        gm.startPlayerPosition = opt.start;
        gm.playerToSpawn = opt.body ? opt.body : engine::Template::Create("PlayerBody");
        if (opt.extra) opt.extra();
    });
}

}  // namespace gametest
