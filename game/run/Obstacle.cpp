/*
 * Moves the obstacles, coins and grenades of a run and settles what happens when the car meets
 * them. An obstacle has its collider off while it falls, gets it back on landing and is flung off
 * by the car; a coin bobs until it is touched or times out; a grenade grows, counts down and then
 * damages the player in range. Obstacles and coins do their bookkeeping in OnDestroy, so the
 * shared obstacle count and the coin balance stay right whichever path removed the object.
 */
#include "game/run/Obstacle.h"

#include <cmath>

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
    // Half the height, so that the fall ends with the base on the ground and not the centre.
    if (auto* c = obsCollider.get()) yModelHaflSize = c->bounds().size().y / 2;
    targetPos = transform().position();
}

// Measures the gap under the base: at y = 100 with a half height of 1 and ground at 0, it is 99.
// MoveTowards stops exactly at the resting height, so a later step finds the gap within epsilon
// and switches the collider on. Once the obstacle is flying neither branch acts, which leaves the
// motion to the rigidbody.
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
    // The flag and the disabled collider limit the obstacle to one hit. The flag also keeps
    // FixedUpdate from pulling it back to targetPos.
    isFlying = true;
    if (auto* c = obsCollider.get()) c->SetEnabled(false);
    if (EffectManager* fx = EffectManager::instance())
        fx->ShowVFX(fx->impactSpark, transform().position(), engine::Quaternion::identity());
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(sound->flyAway, false, false, 0.75f);
    // Two unit vectors at right angles add up to a length of about 1.41, so with flyAwayForce at
    // 100 an upright obstacle gets an impulse of about 141, at 45 degrees upwards.
    const Vector3 v = car.transform().forward() + transform().up();
    if (auto* rb = obsRb.get()) rb->AddForce(v * flyAwayForce, engine::ForceMode::Impulse);
    spin_ = v;
    engine::Destroy(gameObject(), 2.0f);
}

void Obstacle::OnTriggerExit(engine::Collider& other) {
    if (other.CompareTag("Boundary")) engine::Destroy(gameObject());
}

void Obstacle::OnDestroy() {
    // Pairs with the increment in GroundController::SpawnObstacles; without it the count would
    // only grow and obstacles would stop coming.
    GroundController::currentObstacleCount -= 1;
}

// ---- CoinController ----

engine::Transform& CoinController::Look() {
    engine::Transform& self = transform();
    // Compares addresses before following look_, so a pointer to a destroyed child is not
    // dereferenced. A look that is not the first child is searched for again on each call.
    if (look_ && self.childCount() > 0 && &self.GetChild(0) == look_) return *look_;
    look_ = self.Find(kModelName);
    return look_ ? *look_ : self;
}

void CoinController::Start() {
    bobbing_ = true;
    BobStep();
    engine::Destroy(gameObject(), 8.0f);
}

void CoinController::BobStep() {
    if (stop || !bobbing_) return;
    engine::Transform& t = Look();
    // A new leg starts from the height actually reached. From y = 1 the first leg aims at 1.5,
    // then bobLeg_ flips and the next aims half a unit lower.
    if (!bobLegStarted_ || bobT_ >= 0.5f) {
        if (bobLegStarted_) bobLeg_ ^= 1;
        bobLegStarted_ = true;
        bobFrom_ = t.localPosition().y;
        bobTo_ = bobLeg_ == 0 ? bobFrom_ + 0.5f : bobFrom_ - 0.5f;
        bobT_ = 0;
    }
    bobT_ += engine::Time::deltaTime();
    Vector3 p = t.localPosition();
    p.y = engine::Mathf::Lerp(bobFrom_, bobTo_, bobT_ / 0.5f);
    t.SetLocalPosition(p);
    bobFrame_ = engine::Time::frameCount();
}

void CoinController::Update() {
    engine::Transform& t = Look();
    // Rotate(up × 2, Self), with the turn's quaternion kept while the axis stays the same (a coin
    // that starts upright turns about the exact vertical for ever).
    static Vector3 lastEuler{std::nanf(""), 0, 0};
    // The identity here is never applied: lastEuler starts with a NaN, which equals nothing, so
    // the first call computes a real turn.
    static engine::Quaternion lastTurn = engine::Quaternion::identity();
    const Vector3 euler = t.up() * 2.0f;
    if (!(euler.x == lastEuler.x && euler.y == lastEuler.y && euler.z == lastEuler.z)) {
        lastEuler = euler;
        lastTurn = engine::Quaternion::Euler(euler);
    }
    t.SetLocalRotation(t.localRotation() * lastTurn);
    // Start has already taken this frame's step when both run in one frame; a second would make
    // the bob jump ahead.
    if (bobFrame_ != engine::Time::frameCount()) BobStep();
    GameManager* gm = GameManager::Instance();
    if (gm && gm->State() == GameState::GameOver)
        if (auto* ad = GetComponent<AutoDestroy>()) ad->SetEnabled(true);
}

void CoinController::OnDisable() {
    bobbing_ = false;  // like a task of the coin's, the bob ends when the coin is switched off
}

void CoinController::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag("Player")) return;
    if (EffectManager* fx = EffectManager::instance()) fx->StartCoinEffect(Look());
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(sound->coin, false, false, 0.75f);
    // No coin is added here, because OnDestroy does that; adding one here too would pay twice.
    engine::Destroy(gameObject());
}

void CoinController::OnDestroy() {
    if (CoinManager* coins = CoinManager::Instance()) coins->AddCoins(1);
}

void CoinController::GoUp() {
    // Stops the bob before the rise, since both would write the height of a coin that has no model
    // child.
    stop = true;
    StartTask(Rise());
}

// Lifts the whole coin 10 units in half a second, so it is 5 up after 0.25 s. The coin is then
// switched off and parked under CoinManager, not destroyed, so this path itself pays nothing.
// Nothing is awaited after the loop, so the closing steps run together.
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
    // MoveTowards ends exactly on the target, which lets the loop finish. From scale 1 to 10 on
    // each axis the distance is about 15.6, or roughly 0.16 s at the default speed.
    while ((transform().localScale() - targetScale).sqrMagnitude() >= engine::Mathf::Epsilon) {
        transform().SetLocalScale(Vector3::MoveTowards(transform().localScale(), targetScale,
                                                       scaleSpeed * engine::Time::deltaTime()));
        co_await engine::NextFrame();
    }
    attempExplode = true;
}

void GrenadeController::Update() {
    // The countdown waits until Grow has finished, so explodeDelay counts from full size and not
    // from the drop.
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
