/*
 * Drives a pursuer from spawn to removal. InitializeValue finds the target and model, then each
 * physics step sets velocity, steers, and raises both speeds a little. A trigger contact settles
 * score, damage or coin and starts the wreck, which throws the body back and removes it after
 * behaviourDuration. The flags ready_, flying and wrecked_ decide which of these steps may still
 * run.
 */
#include "game/run/EnemyController.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/render/TrailRenderer.h"
#include "game/run/AutoDestroy.h"
#include "game/run/EffectManager.h"
#include "game/run/GameManager.h"
#include "game/run/GroundController.h"
#include "game/run/PlayerController.h"
#include "game/run/RunRules.h"
#include "game/run/ScoreManager.h"
#include "game/shell/SoundManager.h"

namespace game {

using engine::Vector3;

void EnemyController::OnCarStart() {
    CarController::OnCarStart();
    InitializeValue();
}

void EnemyController::InitializeValue() {
    // The player's car is the object chased in every game scene; looking it up through the game
    // manager spares a walk over the whole scene for each new pursuer.
    GameManager* gm = GameManager::Instance();
    engine::GameObject* car = gm ? gm->PlayerObject() : nullptr;
    // The manager's car is used only if it is active and carries the tag; otherwise the scene is
    // searched.
    target =
        car && car->activeInHierarchy() && car->CompareTag(targetTag) ? car : engine::FindWithTag(targetTag);
    if (!target) {
        engine::Log::Error("The target has not been taged or not on the heirachy");
        return;
    }
    carSideTarget = DeterminedCarSideTarget(target->transform());
    // Squared once here for the distance test in TurnModel, so a later change of
    // offsetToFollowTarget has no effect until this runs again.
    sqrOffsetToFollowTarget = offsetToFollowTarget * offsetToFollowTarget;
    engine::GameObject* model = FindModel();
    if (!model) {
        engine::Log::Error("The model has not been set parent to the player prefabs!!");
        return;
    }
    carModel = model;
    FindWheels(wheels);
    // Wheels roll only when exactly four were found.
    if (wheels.size() == 4) AddWheelController(wheels);
    // Set last, so a pursuer without a model is not driven by OnCarFixedStep.
    ready_ = true;
}

Vector3 EnemyController::DeterminedCarSideTarget(const engine::Transform& t) {
    carSide.left = t.position() - t.right() * offsetToCarSide;
    carSide.right = t.position() + t.right() * offsetToCarSide;
    return rules::FlankPoint(transform().position(), t.position(), t.right(), offsetToCarSide);
}

void EnemyController::OnCarFixedStep() {
    engine::Rigidbody* rb = carRb.get();
    // Checked before everything else, so game over also reaches wrecks and cars that are not
    // ready. Enabling AutoDestroy lets its Start run, which begins the countdown to removal. The
    // linear velocity is left as it was.
    if (!target || GameManager::CurrentState() == GameState::GameOver) {
        if (rb) rb->SetAngularVelocity(Vector3::zero());
        SetTrailEffect(false);
        if (auto* ad = GetComponent<AutoDestroy>()) ad->SetEnabled(true);
        return;
    }
    // A wreck must skip MoveTowards, which would overwrite the velocity given by the impulse in
    // FlyAway.
    if (flying) {
        SetTrailEffect(false);
        return;
    }
    if (!ready_) return;
    carSideTarget = DeterminedCarSideTarget(target->transform());
    if (GameManager::CurrentState() == GameState::Playing) {
        MoveTowards();
        TurnModel();
    }
}

void EnemyController::MoveTowards() {
    CarController::MoveTowards();
    // The gain is per physics step: from 25 to the limit of 70 at 0.05 a step takes 900 steps. The
    // new speed is first used in the next step.
    moveSpeed = engine::Mathf::Clamp(moveSpeed + speedIncreaseFactor, 0.0f, maxMoveSpeed);
}

void EnemyController::TurnModel() {
    engine::Rigidbody* rb = carRb.get();
    if (!rb) return;
    const Vector3 v = rb->velocity();
    // Trails show only while the direction of travel has changed by at least deltaAngleEpsilon
    // since the last step, that is, in a turn.
    SetTrailEffect(Vector3::Angle(preVelocity, v) >= deltaAngleEpsilon);
    preVelocity = v;
    const Vector3 to = target->transform().position();
    // Far away it aims beside the car, close up at the car itself. With the default 30 the limit
    // is 900: at distance 40 (1600) it takes the flank point, at 20 (400) the car.
    if ((to - transform().position()).sqrMagnitude() > sqrOffsetToFollowTarget)
        TurnModelToTarget(carSideTarget);
    else
        TurnModelToTarget(to);
}

void EnemyController::TurnModelToTarget(Vector3 p) {
    const Vector3 d = (p - transform().position()).normalized();
    if (auto* rb = carRb.get())
        rb->SetAngularVelocity(rules::SteerTowards(d, transform().forward(), turnSpeed));
    turnSpeed = engine::Mathf::Clamp(turnSpeed + rotateIncreaseFactor, 0.0f, maxTurnSpeed);
}

// Against the car, the angle between the two headings decides between damage and score, never
// both. Either way the pursuer is wrecked.
void EnemyController::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.gameObject();
    if (o.CompareTag("Player")) {
        const float a = Vector3::Angle(transform().forward(), o.transform().forward());
        if (rules::ClassifyHit(a, deathAngle) == rules::HitOutcome::Damage) {
            if (auto* pc = o.GetComponent<PlayerController>()) pc->TakeDamage(damageAmount);
        } else if (ScoreManager* score = ScoreManager::Instance()) {
            if (GameManager* gm = GameManager::Instance()) score->AddScore(gm->ScorePerCar());
        }
        DestroyCar(false);
    } else if (o.CompareTag("Enemy")) {
        // When both pursuers of a crash get this call, the shared counter reaches 1 for the first,
        // which leaves the coin, and 2 for the second, which does not.
        if (EffectManager* fx = EffectManager::instance()) {
            fx->SetDestroyCount(fx->destroyCount() + 1);
            fx->SpawnCoin(transform().position(), engine::Quaternion::identity());
        }
        DestroyCar(false);
    }
}

void EnemyController::DestroyCar(bool showFullVFX) {
    if (!showFullVFX) {
        if (wrecked_) return;  // one wreck sequence, however many contacts arrive in its step
        wrecked_ = true;
    }
    CarController::DestroyCar(showFullVFX);
}

// The throw happens at once; the wait only keeps the wreck in the scene while it flies.
engine::Task EnemyController::DestroyBehaviour() {
    FlyAway();
    co_await engine::Wait(behaviourDuration);
    engine::Destroy(gameObject());
}

// Velocities are cleared before the impulse so that the throw does not depend on the speed at
// impact. Disabling the collider keeps the flying wreck from striking other cars.
void EnemyController::FlyAway() {
    engine::Rigidbody* rb = carRb.get();
    if (rb) {
        rb->SetVelocity(Vector3::zero());
        rb->SetAngularVelocity(Vector3::zero());
    }
    if (auto* c = carCollider.get()) c->SetEnabled(false);
    if (EffectManager* fx = EffectManager::instance())
        fx->ShowVFX(fx->impactSpark, transform().position(), engine::Quaternion::identity());
    if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(sound->flyAway, false, false, 1.0f);
    // Backwards and up in equal parts, so the vector is about 1.41 long and the default force of
    // 200 gives an impulse of about 283.
    const Vector3 v = -transform().forward() + transform().up();
    if (rb) rb->AddForce(v * flyAwayForce, engine::ForceMode::Impulse);
    if (!engine::SimulationOnly()) StartTask(Spining(v));  // the model's tumble is only seen
    flying = true;
}

// Has no exit of its own and relies on DestroyBehaviour removing the object. It turns only the
// model, so the body's flight is not disturbed.
engine::Task EnemyController::Spining(Vector3 axis) {
    for (;;) {
        if (auto* m = carModel.get()) m->transform().Rotate(axis * turnSpeed, engine::Space::Self);
        co_await engine::NextFrame();
    }
}

void EnemyController::OnDestroy() {
    // Runs for a wreck and for a removal by AutoDestroy alike, so the shared count drops in both
    // cases.
    GroundController::currentEnemiesCount -= 1;
}

void NearmissManager::OnTriggerExit(engine::Collider& other) {
    if (other.CompareTag("Enemy")) engine::Log::Debug("Nearmiss!!");
}

}  // namespace game
