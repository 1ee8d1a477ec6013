#include "content/game/Autoplay.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <ostream>

#include <fmt/format.h>

#include "content/Scenes.h"
#include "content/game/GameScenes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/store/SettingsStore.h"
#include "game/run/CoinManager.h"
#include "game/run/EnemyController.h"
#include "game/run/GameManager.h"
#include "game/run/Obstacle.h"
#include "game/run/PlatformLink.h"
#include "game/run/PlayerController.h"
#include "game/run/RunTape.h"
#include "game/run/ScoreManager.h"
#include "game/shell/CharacterManager.h"

namespace content {

using namespace engine;

namespace game {

namespace {

constexpr int kHorizon = 32;     // physics steps looked ahead (0.64 s at 0.02 s)
constexpr int kMaxPursuers = 8;  // nearest pursuers played forward
constexpr float kPursuerRange = 110.0f;
constexpr float kObstacleRange = 40.0f;
constexpr float kHalfWidth = 1.0f;  // the cars' trigger box: 2 wide, 4.2 long
constexpr float kHalfLength = 2.1f;
constexpr float kObstacleMargin = 0.4f;

// What an outcome is worth to the bot.
constexpr float kDamage = 1000.0f;   // a straight or steep hit, an obstacle
constexpr float kGlancing = 220.0f;  // a glancing hit: the pursuer is gone and it scores
constexpr float kCrash = 150.0f;     // two pursuers crash into each other

// The plans tried at every replan: hold one control throughout, or switch once.
const std::vector<AutoplayBot::Plan>& Plans() {
    static const std::vector<AutoplayBot::Plan> plans = [] {
        std::vector<AutoplayBot::Plan> v;
        for (int u = -1; u <= 1; ++u) v.push_back({static_cast<int8_t>(u), static_cast<int8_t>(u), kHorizon});
        for (int a = -1; a <= 1; ++a)
            for (int b = -1; b <= 1; ++b)
                if (a != b)
                    for (int n : {2, 5, 10, 20})
                        v.push_back(
                            {static_cast<int8_t>(a), static_cast<int8_t>(b), static_cast<int16_t>(n)});
        return v;
    }();
    return plans;
}

// Separating-axis test of two boxes of the cars' size on the ground (centre, unit forward).
bool CarsOverlap(float ax, float az, float afx, float afz, float bx, float bz, float bfx, float bfz) {
    const float dx = bx - ax, dz = bz - az;
    constexpr float reach = 2.0f * 2.3259f;  // twice the half diagonal
    if (dx * dx + dz * dz > reach * reach) return false;
    const float axes[4][2] = {{afx, afz}, {afz, -afx}, {bfx, bfz}, {bfz, -bfx}};
    for (const auto& n : axes) {
        const float ra = kHalfWidth * std::fabs(afz * n[0] - afx * n[1]) +
                         kHalfLength * std::fabs(afx * n[0] + afz * n[1]);
        const float rb = kHalfWidth * std::fabs(bfz * n[0] - bfx * n[1]) +
                         kHalfLength * std::fabs(bfx * n[0] + bfz * n[1]);
        if (std::fabs(dx * n[0] + dz * n[1]) > ra + rb) return false;
    }
    return true;
}

// The car's box against an axis-aligned box (centre, half extents), grown by `margin`.
bool CarMeetsBlock(float ax, float az, float afx, float afz, float bx, float bz, float hx, float hz,
                   float margin) {
    const float dx = bx - ax, dz = bz - az;
    hx += margin;
    hz += margin;
    const float reach = 2.3259f + hx + hz;
    if (dx * dx + dz * dz > reach * reach) return false;
    const float axes[4][2] = {{1, 0}, {0, 1}, {afx, afz}, {afz, -afx}};
    for (const auto& n : axes) {
        const float ra = kHalfWidth * std::fabs(afz * n[0] - afx * n[1]) +
                         kHalfLength * std::fabs(afx * n[0] + afz * n[1]);
        const float rb = hx * std::fabs(n[0]) + hz * std::fabs(n[1]);
        if (std::fabs(dx * n[0] + dz * n[1]) > ra + rb) return false;
    }
    return true;
}

// Turns a unit heading (x, z) by the angle whose cosine and sine are c and s (a positive angle
// turns right, as a positive yaw rate does).
inline void Turn(float& fx, float& fz, float c, float s) {
    const float x = fx * c + fz * s;
    fz = fz * c - fx * s;
    fx = x;
}

// Cosine and sine of a turn of at most 1.4 rad in one step (70 rad/s at 0.02 s), by their series:
// within 2e-3 there, and much closer for the usual small angles.
inline void SmallCosSin(float a, float& c, float& s) {
    const float a2 = a * a;
    c = 1.0f - a2 * (0.5f - a2 * (1.0f / 24 - a2 * (1.0f / 720)));
    s = a * (1.0f - a2 * (1.0f / 6 - a2 * (1.0f / 120 - a2 * (1.0f / 5040))));
}

// 1 / sqrt(x) for x > 0 to about 5e-6 relative, without a division (two Newton steps from the
// bit-level first guess); the same on every machine.
inline float InverseSqrt(float x) {
    uint32_t i;
    std::memcpy(&i, &x, sizeof i);
    i = 0x5f375a86u - (i >> 1);
    float y;
    std::memcpy(&y, &i, sizeof y);
    y *= 1.5f - 0.5f * x * y * y;
    y *= 1.5f - 0.5f * x * y * y;
    return y;
}

// What a hit at `angle` degrees between the headings is worth: glancing inside the range, with
// the risk of a misjudged angle near its ends counted as part damage.
float HitValue(float angle, engine::Vector2 range) {
    if (angle < range.x || angle > range.y) return -kDamage;
    const float margin = std::min(angle - range.x, range.y - angle);
    const float sure = std::clamp(margin / 10.0f, 0.0f, 1.0f);
    return sure * kGlancing - (1.0f - sure) * 0.6f * kDamage;
}

}  // namespace

uint32_t AutoplayBot::Next() {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

void AutoplayBot::Press(int side) {
    side_ = side;
    const float x = side < 0 ? 0.2f : 0.8f;
    Input::SimulatePointer(
        {x * static_cast<float>(Screen::width()), static_cast<float>(Screen::height()) * 0.3f}, side != 0);
}

void AutoplayBot::Update() {
    ::game::GameManager* gm = ::game::GameManager::Instance();
    if (!gm || !gm->PlayerObject() || gm->State() != ::game::GameState::Playing) {
        if (side_ != 0) Press(0);
    }
}

void AutoplayBot::FixedUpdate() {
    ++physicsSteps;
    ::game::GameManager* gm = ::game::GameManager::Instance();
    GameObject* car = gm ? gm->PlayerObject() : nullptr;
    auto* pc = car ? car->GetComponent<::game::PlayerController>() : nullptr;
    if (!pc || gm->State() != ::game::GameState::Playing) {
        replanIn_ = 0;
        return;
    }
    if (retireAt >= 0 && Time::timeAsDouble() >= retireAt) {
        if (side_ != 0) Press(0);
        return;
    }
    const Vector3 p = car->transform().position();
    for (float f : {p.x, p.y, p.z}) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int b = 0; b < 4; ++b) track = (track ^ ((bits >> (8 * b)) & 0xffu)) * 1099511628211ull;
    }
    if (--scanIn_ <= 0) {
        Scan(p);
        scanIn_ = 10;
    }
    if (--replanIn_ <= 0 || planStep_ >= kHorizon) {
        // When the car has already taken this step, what is pressed now steers the next one.
        const bool carStepped = (pc->prePlayerPos - p).sqrMagnitude() < 1e-12f;
        Replan(*car, *pc, carStepped ? side_ : 2);
    }
    int want = plan_.Control(planStep_++);
    // A turn held through detonateCount loops would drop a grenade: let go for a step first.
    if (want != 0 && want == side_ && pc->detonateCount > 0 && pc->currentDetonate >= pc->detonateCount - 2)
        want = 0;
    Press(want);
}

void AutoplayBot::Scan(const Vector3& carPos) {
    // Pursuers and obstacles are spawned at the top of the scene: its roots are enough.
    pursuerObjects_.clear();
    obstacleObjects_.clear();
    for (const auto& root : SceneManager::GetActiveScene().roots()) {
        GameObject& go = *root;
        if (go.IsDestroyed() || !go.activeSelf()) continue;
        if (go.CompareTag("Enemy")) {
            pursuerObjects_.emplace_back(go);
        } else if (go.CompareTag("Obstacle")) {
            const Vector3 d = go.transform().position() - carPos;
            if (d.x * d.x + d.z * d.z < 80.0f * 80.0f) obstacleObjects_.emplace_back(go);
        }
    }
}

void AutoplayBot::Replan(const GameObject& car, const ::game::PlayerController& pc, int applied) {
    const float dt = Time::fixedDeltaTime();
    const Vector3 cp = car.transform().position();
    const Vector3 cf = car.transform().forward();
    float x = cp.x, z = cp.z, fx = cf.x, fz = cf.z;
    {
        const float n = std::sqrt(fx * fx + fz * fz);
        if (n > 1e-6f) fx /= n, fz /= n;
    }
    const float speed = pc.moveSpeed;
    const float turnC = Mathf::Cos(pc.turnSpeed * dt), turnS = Mathf::Sin(pc.turnSpeed * dt);

    pursuers_.clear();
    for (const auto& ref : pursuerObjects_) {
        GameObject* go = ref.get();
        if (!go || !go->activeInHierarchy()) continue;
        auto* e = go->GetComponent<::game::EnemyController>();
        if (!e || e->flying || !e->isActiveAndEnabled()) continue;
        const Vector3 ep = go->transform().position(), ef = go->transform().forward();
        const float dx = ep.x - x, dz = ep.z - z;
        // Only a pursuer that can come within reach before the horizon is played forward.
        const float fastest = std::min(e->moveSpeed + e->speedIncreaseFactor * kHorizon, e->maxMoveSpeed);
        const float reach = (fastest + pc.moveSpeed) * kHorizon * dt + 8.0f;
        if (dx * dx + dz * dz > std::min(reach, kPursuerRange) * std::min(reach, kPursuerRange)) continue;
        const float n = std::sqrt(ef.x * ef.x + ef.z * ef.z);
        if (n < 1e-6f) continue;
        pursuers_.push_back({ep.x, ep.z, ef.x / n, ef.z / n, e->moveSpeed, e->turnSpeed,
                             e->speedIncreaseFactor, e->rotateIncreaseFactor, e->maxMoveSpeed,
                             e->maxTurnSpeed, e->offsetToCarSide, e->sqrOffsetToFollowTarget});
    }
    if (pursuers_.size() > static_cast<size_t>(kMaxPursuers)) {
        const auto d2 = [&](const Pursuer& q) { return (q.x - x) * (q.x - x) + (q.z - z) * (q.z - z); };
        std::partial_sort(pursuers_.begin(), pursuers_.begin() + kMaxPursuers, pursuers_.end(),
                          [&](const Pursuer& a, const Pursuer& b) { return d2(a) < d2(b); });
        pursuers_.resize(kMaxPursuers);
    }
    blocks_.clear();
    for (const auto& ref : obstacleObjects_) {
        GameObject* go = ref.get();
        if (!go || !go->activeInHierarchy()) continue;
        auto* o = go->GetComponent<::game::Obstacle>();
        if (!o || o->isFlying) continue;
        const Vector3 op = go->transform().position();
        if ((op.x - x) * (op.x - x) + (op.z - z) * (op.z - z) > kObstacleRange * kObstacleRange) continue;
        auto* c = go->GetComponent<engine::Collider>();
        if (!c) continue;
        const engine::Bounds b = c->bounds();
        const float remaining = op.y - o->groundPositionY - o->yModelHaflSize;
        const float perStep = std::max(o->fallingSpeed * dt, 1e-3f);
        const int landsIn =
            remaining > ::game::Obstacle::epsilon ? static_cast<int>(std::ceil(remaining / perStep)) : 0;
        blocks_.push_back({b.center.x, b.center.z, b.extents.x, b.extents.z, landsIn});
    }

    // The plan in hand first, then the three steady ones; the whole set only when the best of them
    // is not free of risk.
    const auto& plans = Plans();
    const float carStep = speed * dt;
    Plan chosen{0, 0, kHorizon};
    float best = -1e30f;
    bool bestRisky = false;
    const auto consider = [&](const Plan& plan, float bonus) {
        bool risky = false;
        const float tie = static_cast<float>(Next() & 0xff) * (0.5f / 256);
        const float v = Score(plan, applied, x, z, fx, fz, turnC, turnS, carStep, &risky) + bonus + tie;
        if (v > best) best = v, chosen = plan, bestRisky = risky;
    };
    const int left = plan_.firstSteps - planStep_;
    if (left > 0)
        consider({plan_.first, plan_.then, static_cast<int16_t>(left)}, 1.0f);
    else
        consider({plan_.then, plan_.then, kHorizon}, 1.0f);
    // While the plan in hand is free of risk, the steady ones are weighed against it only at every
    // third replan (they matter for the room left at the end, which changes slowly).
    if (bestRisky || ++steadyIn_ >= 3) {
        steadyIn_ = 0;
        for (int i = 0; i < 3; ++i) consider(plans[i], plans[i].first == side_ ? 1.0f : 0.0f);
    }
    if (bestRisky)
        for (size_t i = 3; i < plans.size(); ++i) consider(plans[i], plans[i].first == side_ ? 1.0f : 0.0f);
    plan_ = chosen;
    planStep_ = 0;
    float nearest = 1e30f;
    for (const auto& q : pursuers_)
        nearest = std::min(nearest, (q.x - x) * (q.x - x) + (q.z - z) * (q.z - z));
    // Close by the plan is checked often; with nothing within reach, now and then.
    replanIn_ = nearest < 12.0f * 12.0f ? 3 : (bestRisky || nearest < 25.0f * 25.0f ? 4 : 6);
}

float AutoplayBot::Score(const Plan& plan, int applied, float x, float z, float fx, float fz, float turnC,
                         float turnS, float carStep, bool* risky) const {
    const float dt = Time::fixedDeltaTime();
    std::array<Pursuer, kMaxPursuers> q{};
    std::array<bool, kMaxPursuers> alive{};
    const int n = static_cast<int>(pursuers_.size());
    for (int i = 0; i < n; ++i) q[i] = pursuers_[i], alive[i] = true;
    uint64_t blockHit = 0;
    const engine::Vector2 range{3, 40};
    float value = 0;
    // When the car has already taken this physics step with the control it held (applied), the
    // plan starts with the next one: that step is played first.
    for (int k = applied != 2 ? -1 : 0; k < kHorizon; ++k) {
        const float conf = 1.0f - 0.5f * static_cast<float>(std::max(k, 0)) / kHorizon;
        const float rx = fz, rz = -fx;
        for (int i = 0; i < n; ++i) {
            if (!alive[i]) continue;
            Pursuer& e = q[i];
            float tx = x, tz = z;
            const float ox = x - e.x, oz = z - e.z;
            if (ox * ox + oz * oz > e.follow2) {
                const float side = e.x > x ? e.flank : -e.flank;
                tx += rx * side;
                tz += rz * side;
            }
            float ux = tx - e.x, uz = tz - e.z;
            const float len2 = ux * ux + uz * uz;
            float w = 0;
            if (len2 > 1e-12f) w = e.turn * (ux * e.fz - uz * e.fx) * InverseSqrt(len2);
            e.x += e.fx * e.speed * dt;
            e.z += e.fz * e.speed * dt;
            if (w != 0) {
                float c, sn;
                SmallCosSin(w * dt, c, sn);
                Turn(e.fx, e.fz, c, sn);
            }
            e.speed = std::min(e.speed + e.speedStep, e.maxSpeed);
            e.turn = std::min(e.turn + e.turnStep, e.maxTurn);
        }
        x += fx * carStep;
        z += fz * carStep;
        const int u = k < 0 ? applied : plan.Control(k);
        if (u != 0) Turn(fx, fz, turnC, u * turnS);

        for (int i = 0; i < n; ++i) {
            if (!alive[i]) continue;
            const Pursuer& e = q[i];
            if (CarsOverlap(x, z, fx, fz, e.x, e.z, e.fx, e.fz)) {
                const float dot = std::clamp(fx * e.fx + fz * e.fz, -1.0f, 1.0f);
                value += conf * HitValue(Mathf::Acos(dot) * 57.29578f, range);
                alive[i] = false;
                continue;
            }
            const float d2 = (e.x - x) * (e.x - x) + (e.z - z) * (e.z - z);
            if (d2 < 49.0f) {
                const float miss = 7.0f - std::sqrt(d2);
                value -= conf * 4.0f * miss * miss;
            }
        }
        for (int i = 0; i < n; ++i) {
            if (!alive[i]) continue;
            for (int j = i + 1; j < n; ++j) {
                if (!alive[j]) continue;
                if (CarsOverlap(q[i].x, q[i].z, q[i].fx, q[i].fz, q[j].x, q[j].z, q[j].fx, q[j].fz)) {
                    value += conf * kCrash;
                    alive[i] = alive[j] = false;
                    break;
                }
            }
        }
        for (size_t b = 0; b < blocks_.size() && b < 64; ++b) {
            const Block& o = blocks_[b];
            if ((blockHit >> b & 1) || k + 2 < o.landsIn) continue;
            if (CarMeetsBlock(x, z, fx, fz, o.x, o.z, o.hx, o.hz, kObstacleMargin)) {
                value -= conf * kDamage;
                blockHit |= uint64_t{1} << b;
            }
        }
    }
    // What is left at the end: pursuers close by, and obstacles straight ahead.
    if (risky) *risky = value < -30.0f;
    for (int i = 0; i < n; ++i) {
        if (!alive[i]) continue;
        const float d = std::sqrt((q[i].x - x) * (q[i].x - x) + (q[i].z - z) * (q[i].z - z));
        value -= 60.0f * Mathf::Exp(-d / 15.0f);
    }
    for (size_t b = 0; b < blocks_.size() && b < 64; ++b) {
        const Block& o = blocks_[b];
        if (blockHit >> b & 1) continue;
        const float dx = o.x - x, dz = o.z - z;
        const float ahead = dx * fx + dz * fz, side = std::fabs(dx * fz - dz * fx);
        if (ahead > 0 && ahead < 12.0f && side < std::max(o.hx, o.hz) + 2.0f) {
            value -= 150.0f * (1.0f - ahead / 12.0f);
            if (risky) *risky = true;
        }
    }
    return value;
}

}  // namespace game

std::vector<AutoplayRun> RunAutoplay(int seed, int runs, const GameTuning& tuning, std::ostream& out,
                                     double maxSeconds, bool withVisuals, std::string* replay,
                                     double recordSeconds, const std::string& secret) {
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
        // A recorded run is a match: it ends with the match-over report, which takes the replay.
        const bool record = replay && i == 0;
        std::optional<int> matchScore;
        if (record) {
            ::game::PlatformLink::Hooks hooks;
            hooks.takeOpenRequest = [] { return false; };
            hooks.openPlatform = [] {};
            hooks.inPlatformMatch = [&] { return !matchScore; };
            hooks.matchOver = [&](int score, const std::string&) {
                matchScore = score;
                *replay = ::game::RunTape::TakeFinished();
            };
            hooks.setOffline = [] {};
            ::game::PlatformLink::SetHooks(std::move(hooks));
            ::game::RunTape::RecordNextRun(seed, secret);
        }
        AutoplayRun run;
        {
            RuntimeOptions options;  // virtual clock
            options.simulationOnly = !withVisuals;
            Runtime rt(options);
            rt.AddSystem(std::make_shared<InputSystem>());
            if (withVisuals) {
                // Sound is part of the game; a bot run with its visuals plays it to no device.
                AudioSystemOptions audio;
                audio.openDevice = false;
                rt.AddSystem(AudioSystem::Create(audio));
            }
            if (!rt.LoadSceneNow(game::kMainScene)) break;
            auto& bot = GameObject::Create("AutoplayBot").AddComponent<game::AutoplayBot>();
            bot.seed = static_cast<uint32_t>(seed + 1000003 * i) * 2654435761u + 1u;
            if (record) bot.retireAt = recordSeconds;
            const int coins0 = ::game::CoinManager::Instance() ? ::game::CoinManager::Instance()->Coins() : 0;
            const auto over = [&] {
                if (record) return matchScore.has_value();
                auto* gm = ::game::GameManager::Instance();
                return gm && gm->State() == ::game::GameState::GameOver;
            };
            // The run's length is the time to the wreck: a screen shown after it (the revival
            // offer) may keep the game from its game over a while longer.
            bool played = false;
            double wreckedAt = -1;
            int64_t wreckedSteps = 0;
            const double cap = record ? std::max(maxSeconds, recordSeconds + 120) : maxSeconds;
            while (!over() && Time::timeAsDouble() < (wreckedAt < 0 ? cap : wreckedAt + 120)) {
                rt.Step();
                auto* gm = ::game::GameManager::Instance();
                const bool playing = gm && gm->State() == ::game::GameState::Playing;
                if (playing) {
                    played = true;
                } else if (played && wreckedAt < 0) {
                    wreckedAt = Time::timeAsDouble();
                    wreckedSteps = bot.physicsSteps;
                }
            }
            run.finished = wreckedAt >= 0;
            run.seconds = wreckedAt >= 0 ? wreckedAt : Time::timeAsDouble();
            run.physicsSteps = wreckedAt >= 0 ? wreckedSteps : bot.physicsSteps;
            run.track = bot.track;
            run.score = ::game::ScoreManager::Instance() ? ::game::ScoreManager::Instance()->Score() : 0;
            if (record) {
                ::game::RunTape::Stop();
                ::game::PlatformLink::SetHooks({});
            }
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

std::string RecordMatch(const MatchRecording& how) {
    RegisterScenes();
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() /
                             fmt::format("vanto-record-{}-{}", static_cast<long>(getpid()),
                                         std::hash<std::thread::id>{}(std::this_thread::get_id()));
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    Prefs::Install(SettingsStore::Open(scratch / "settings.db"), ProtectedStore::Open(scratch / "secure"));
    Prefs::Settings().SetInt(::game::CharacterManager::CURRENT_CHARACTER_KEY, how.car);
    Input::Reset();
    const int width = Screen::width(), height = Screen::height();
    Screen::Set(how.screenWidth, how.screenHeight);
    ::game::GameManager::isRestart = true;
    ::game::GameManager::SetGameCount(0);
    std::string replay;
    bool over = false;
    ::game::PlatformLink::Hooks hooks;
    hooks.takeOpenRequest = [] { return false; };
    hooks.openPlatform = [] {};
    hooks.inPlatformMatch = [&] { return !over; };
    hooks.matchOver = [&](int, const std::string&) {
        over = true;
        replay = ::game::RunTape::TakeFinished();
    };
    hooks.setOffline = [] {};
    ::game::PlatformLink::SetHooks(std::move(hooks));
    ::game::RunTape::RecordNextRun(how.seed, how.secret);
    {
        RuntimeOptions options;
        options.clock = ClockKind::Fed;
        options.simulationOnly = true;
        Runtime rt(options);
        rt.AddSystem(std::make_shared<InputSystem>());
        TimeState& time = rt.time();
        time.fixedDeltaTime = how.fixedStep;
        time.maximumDeltaTime = how.maximumFrame;
        time.time = time.fixedTime = time.unscaledTime = how.startTime;
        if (rt.LoadSceneNow(game::kMainScene)) {
            auto& bot = GameObject::Create("AutoplayBot").AddComponent<game::AutoplayBot>();
            bot.seed = how.botSeed ? how.botSeed : static_cast<uint32_t>(how.seed) * 2654435761u + 1u;
            bot.retireAt = how.startTime + how.botSeconds;
            for (int64_t i = 0; !over && Time::timeAsDouble() < how.startTime + how.maxSeconds; ++i) {
                time.timeScale = how.timeScale ? how.timeScale(i) : 1.0f;
                rt.SetNextFrameSeconds(how.frameSeconds ? how.frameSeconds(i) : 1.0 / 60);
                rt.Step();
            }
        }
        ::game::RunTape::Stop();
        ::game::PlatformLink::SetHooks({});
    }
    Input::Reset();
    Prefs::Reset();
    Screen::Set(width, height);
    ::game::GameManager::isRestart = false;
    fs::remove_all(scratch);
    return over ? replay : std::string();
}

}  // namespace content
