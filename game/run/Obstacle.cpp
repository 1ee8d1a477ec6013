#include "game/run/Obstacle.h"

#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/run/AutoDestroy.h"
#include "game/run/CoinManager.h"
#include "game/run/EffectManager.h"
#include "game/run/GameManager.h"
#include "game/run/GroundController.h"
#include "game/run/PlayerController.h"
#include "game/shell/SoundManager.h"

namespace game {

using engine::Vector3;

// ---- Obstacle ----

void Obstacle::Awake() {
    obsCollider = GetComponent<engine::Collider>();
    obsRb = GetComponent<engine::Rigidbody>();
    if (auto* c = obsCollider.get()) yModelHaflSize = c->bounds().size().y / 2;
    targetPos = transform().position();
}

void Obstacle::FixedUpdate() {
    remainingDistance = transform().position().y - groundPositionY - yModelHaflSize;
    if (remainingDistance > epsilon) {
        if (!isFlying) {
            if (auto* c = obsCollider.get()) c->SetEnabled(false);
            targetPos.y = engine::Mathf::MoveTowards(targetPos.y, groundPositionY + yModelHaflSize,
                                                     fallingSpeed * engine::Time::deltaTime());
            transform().SetPosition(targetPos);
        }
    } else if (!isFlying) {
        if (auto* c = obsCollider.get()) c->SetEnabled(true);
    }
}

void Obstacle::Update() {
    if (isFlying) transform().Rotate(spin_ * spinningSpeed, engine::Space::World);
}

void Obstacle::OnTriggerEnter(engine::Collider& other) {
    if (isFlying || !other.CompareTag("Player")) return;
    engine::GameObject& car = other.gameObject();
    if (auto* pc = car.GetComponent<PlayerController>()) pc->TakeDamage(damageAmount);
    isFlying = true;
    if (auto* c = obsCollider.get()) c->SetEnabled(false);
    if (EffectManager* fx = EffectManager::instance())
        fx->ShowVFX(fx->impactSpark, transform().position(), engine::Quaternion::identity());
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(sound->flyAway, false, false, 0.75f);
    const Vector3 v = car.transform().forward() + transform().up();
    if (auto* rb = obsRb.get()) rb->AddForce(v * flyAwayForce, engine::ForceMode::Impulse);
    spin_ = v;
    engine::Destroy(gameObject(), 2.0f);
}

void Obstacle::OnTriggerExit(engine::Collider& other) {
    if (other.CompareTag("Boundary")) engine::Destroy(gameObject());
}

void Obstacle::OnDestroy() {
    GroundController::currentObstacleCount -= 1;
}

// ---- CoinController ----

void CoinController::Start() {
    StartTask(Bob());
    engine::Destroy(gameObject(), 8.0f);
}

engine::Task CoinController::Bob() {
    while (!stop) {
        for (int leg = 0; leg < 2 && !stop; ++leg) {
            const float from = transform().localPosition().y;
            const float to = leg == 0 ? from + 0.5f : from - 0.5f;
            for (float t = 0; t < 0.5f && !stop;) {
                t += engine::Time::deltaTime();
                Vector3 p = transform().localPosition();
                p.y = engine::Mathf::Lerp(from, to, t / 0.5f);
                transform().SetLocalPosition(p);
                co_await engine::NextFrame();
            }
        }
    }
}

void CoinController::Update() {
    transform().Rotate(transform().up() * 2.0f, engine::Space::Self);
    GameManager* gm = GameManager::Instance();
    if (gm && gm->State() == GameState::GameOver)
        if (auto* ad = GetComponent<AutoDestroy>()) ad->SetEnabled(true);
}

void CoinController::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    if (EffectManager* fx = EffectManager::instance()) fx->StartCoinEffect(transform());
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(sound->coin, false, false, 0.75f);
    engine::Destroy(gameObject());
}

void CoinController::OnDestroy() {
    if (CoinManager* coins = CoinManager::Instance()) coins->AddCoins(1);
}

void CoinController::GoUp() {
    stop = true;
    StartTask(Rise());
}

engine::Task CoinController::Rise() {
    const float from = transform().position().y;
    for (float t = 0; t < 0.5f;) {
        t += engine::Time::deltaTime();
        Vector3 p = transform().position();
        p.y = engine::Mathf::Lerp(from, from + 10, t / 0.5f);
        transform().SetPosition(p);
        co_await engine::NextFrame();
    }
    gameObject().SetActive(false);
    if (auto* c = GetComponent<engine::Collider>()) c->SetEnabled(true);
    transform().SetPosition(Vector3::zero());
    if (CoinManager* coins = CoinManager::Instance()) transform().SetParent(&coins->transform());
}

// ---- GrenadeController ----

void GrenadeController::Start() {
    countdown = explodeDelay;
    StartTask(Grow());
}

engine::Task GrenadeController::Grow() {
    while ((transform().localScale() - targetScale).sqrMagnitude() >= engine::Mathf::Epsilon) {
        transform().SetLocalScale(Vector3::MoveTowards(transform().localScale(), targetScale,
                                                       scaleSpeed * engine::Time::deltaTime()));
        co_await engine::NextFrame();
    }
    attempExplode = true;
}

void GrenadeController::Update() {
    if (!attempExplode) return;
    countdown -= engine::Time::deltaTime();
    if (countdown > 0 || hasExploded) return;
    overlapColliders = engine::Physics::OverlapSphere(transform().position(), blastRadius);
    for (engine::Collider* c : overlapColliders)
        if (c && c->CompareTag("Player"))
            if (auto* pc = c->gameObject().GetComponent<PlayerController>()) pc->TakeDamage(damageAmount);
    if (EffectManager* fx = EffectManager::instance())
        fx->ShowVFX(fx->grenadeExplosion, transform().position(), engine::Quaternion::identity());
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(sound->explode, false, true, 1.0f);
    engine::Destroy(gameObject());
    hasExploded = true;
}

}  // namespace game
