#include "content/game/Autoplay.h"

#include <unistd.h>

#include <filesystem>
#include <ostream>

#include <fmt/format.h>

#include "content/Scenes.h"
#include "content/game/GameScenes.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/store/SettingsStore.h"
#include "game/run/CoinManager.h"
#include "game/run/EnemyController.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerController.h"
#include "game/run/ScoreManager.h"

namespace content {

using namespace engine;

namespace game {

uint32_t AutoplayBot::Next() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

void AutoplayBot::Update() {
    ::game::GameManager* gm = ::game::GameManager::Instance();
    GameObject* car = gm ? gm->PlayerObject() : nullptr;
    if (!car || gm->State() != ::game::GameState::Playing) {
        Input::SimulatePointer({0, 0}, false);
        return;
    }
    const float dt = Time::deltaTime();
    held_ = side_ != 0 ? held_ + dt : 0;
    decideIn_ -= dt;
    if (decideIn_ <= 0) {
        decideIn_ = 0.15f + static_cast<float>(Next() % 100) / 400.0f;
        // The nearest pursuer in front within 28 units decides the side: turn away from it.
        const Vector3 p = car->transform().position(), fwd = car->transform().forward(),
                      right = car->transform().right();
        float best = 28.0f * 28.0f;
        int away = 0;
        for (auto* e : FindObjectsOfType<::game::EnemyController>()) {
            if (e->flying) continue;
            const Vector3 d = e->transform().position() - p;
            if (Vector3::Dot(d, fwd) < -4.0f || d.sqrMagnitude() > best) continue;
            best = d.sqrMagnitude();
            away = Vector3::Dot(d, right) > 0 ? -1 : 1;
        }
        if (away != 0) {
            side_ = away;
        } else {
            const uint32_t r = Next() % 10;
            side_ = r < 6 ? 0 : (r < 8 ? -1 : 1);
        }
    }
    // A turn held about a second and a half would close the loops that drop a grenade.
    if (held_ > 1.4f) side_ = 0, held_ = 0, decideIn_ = 0.4f;
    const float x = side_ < 0 ? 0.2f : 0.8f;
    Input::SimulatePointer(
        {x * static_cast<float>(Screen::width()), static_cast<float>(Screen::height()) * 0.3f}, side_ != 0);
}

}  // namespace game

std::vector<AutoplayRun> RunAutoplay(int seed, int runs, const GameTuning& tuning, std::ostream& out,
                                     double maxSeconds) {
    RegisterScenes();
    const GameTuning saved = Tuning();
    Tuning() = tuning;
    namespace fs = std::filesystem;
    const fs::path scratch =
        fs::temp_directory_path() / fmt::format("vanto-autoplay-{}", static_cast<long>(getpid()));
    std::vector<AutoplayRun> results;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        Prefs::Install(SettingsStore::Open(scratch / "settings.db"),
                       ProtectedStore::Open(scratch / "secure"));
        Input::Reset();
        ::game::GameManager::isRestart = true;  // the run starts without the start screen
        ::game::GameManager::SetGameCount(0);
        Random::InitState(seed + 1000003 * i);
        AutoplayRun run;
        {
            Runtime rt;  // virtual clock
            rt.AddSystem(std::make_shared<InputSystem>());
            if (!rt.LoadSceneNow(game::kMainScene)) break;
            auto& bot = GameObject::Create("AutoplayBot").AddComponent<game::AutoplayBot>();
            bot.seed = static_cast<uint32_t>(seed + 1000003 * i) * 2654435761u + 1u;
            if (auto* tap = FindObjectOfType<game::TapToPlay>()) tap->enabledForBots = true;
            const int coins0 = ::game::CoinManager::Instance() ? ::game::CoinManager::Instance()->Coins() : 0;
            const auto over = [] {
                auto* gm = ::game::GameManager::Instance();
                return gm && gm->State() == ::game::GameState::GameOver;
            };
            while (!over() && Time::timeAsDouble() < maxSeconds) rt.Step();
            run.finished = over();
            run.seconds = Time::timeAsDouble();
            run.physicsSteps = bot.physicsSteps;
            run.score = ::game::ScoreManager::Instance() ? ::game::ScoreManager::Instance()->Score() : 0;
            run.coins =
                (::game::CoinManager::Instance() ? ::game::CoinManager::Instance()->Coins() : 0) - coins0;
        }
        Input::Reset();
        out << fmt::format("run {}: score {} coins {} seconds {:.2f} steps {}{}\n", i + 1, run.score,
                           run.coins, run.seconds, run.physicsSteps, run.finished ? "" : " (time cap)");
        results.push_back(run);
    }
    Prefs::Reset();
    fs::remove_all(scratch);
    ::game::GameManager::isRestart = false;
    Tuning() = saved;
    return results;
}

}  // namespace content
