/*
 * Drives the player's car through a run: each fixed step it scores the distance covered, moves,
 * then steers by the held side of the screen. While a turn is held, it watches for the car coming
 * back to where the turn began, counts loops and drops a grenade once enough are made. Damage
 * leads to the wreck, which throws the car up and announces the death; a revival undoes the
 * wreck's state in place. Whatever is only for show is skipped in a run that is only simulated, so
 * nothing the score depends on may be moved behind those checks.
 */
#include "game/run/PlayerController.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "game/run/EffectManager.h"
#include "game/run/GameManager.h"
#include "game/run/RunRules.h"
#include "game/run/RunTape.h"
#include "game/run/ScoreManager.h"
#include "game/shell/SoundManager.h"

namespace game {

using engine::Vector3;

void PlayerController::OnCarStart() {
    CarController::OnCarStart();
    if (auto* rb = carRb.get()) rb->SetIsKinematic(true);  // parked until the run starts
    preAngularVelocity = Vector3::zero();
    currentDetonate = 0;
    currentHealth = _playerHealth;
    auSource_ = GetComponent<engine::AudioSource>();
}

// The handlers capture `this`, so the handles are kept and OnDisable must remove both before the
// car goes away.
void PlayerController::OnEnable() {
    stateHandler_ =
        GameManager::GameStateChanged().Add([this](GameState n, GameState o) { OnGameStateChanged(n, o); });
    revivalHandler_ = GameManager::RevivalGameEvent().Add([this] { OnRevival(); });
}

void PlayerController::OnDisable() {
    GameManager::GameStateChanged().Remove(stateHandler_);
    GameManager::RevivalGameEvent().Remove(revivalHandler_);
}

void PlayerController::OnGameStateChanged(GameState now, GameState) {
    if (now != GameState::Playing) return;
    // Set before the simulation-only return, because scoring needs it in each kind of run: the
    // first step would otherwise count the way from an older position.
    prePlayerPos = transform().position();
    // The model only tilts, rolls its wheels and tumbles for show: a run that is only simulated
    // leaves it alone.
    if (engine::SimulationOnly()) return;
    engine::GameObject* model = FindModel();
    if (!model) {
        engine::Log::Error("The model has not been set parent to the player prefabs!!");
        return;
    }
    carModel = model;
    // Playing can be entered more than once, so the wheels are gathered afresh; they get their
    // controllers only when exactly four are found.
    wheels.clear();
    FindWheels(wheels);
    if (wheels.size() == 4) AddWheelController(wheels);
    originalEulerAngles = model->transform().eulerAngles();
}

void PlayerController::OnCarFixedStep() {
    if (!GameManager::Driving()) return;  // parked before the run and through its countdown
    engine::Rigidbody* rb = carRb.get();
    // The body was made kinematic in OnCarStart and is released by the first step that really
    // drives.
    if (rb && rb->isKinematic()) rb->SetIsKinematic(false);
    // Scoring comes before the move, so it measures what the body covered since the previous step.
    CheckAddScore();
    MoveTowards();
    TurnModel();
}

// Gives at most one point a step, however far the car went. Without a game or score manager it
// leaves prePlayerPos alone, so the distance is measured from there once both exist.
void PlayerController::CheckAddScore() {
    GameManager* gm = GameManager::Instance();
    ScoreManager* score = ScoreManager::Instance();
    if (!gm || !score) return;
    const Vector3 p = transform().position();
    const float step = Vector3::Distance(prePlayerPos, p);
    prePlayerPos = p;
    if (rules::AccumulateDistance(movingDistance, step, gm->MovingDistancePerScore()) > 0) score->AddScore(1);
}

// Steers, and keeps the state of the turn that loops are counted in: `turning`, firstTurnPosition
// and currentDetonate. Letting go of the screen ends the turn and forgets its loops.
void PlayerController::TurnModel() {
    engine::Rigidbody* rb = carRb.get();
    if (!rb) return;
    engine::GameObject* model = carModel.get();
    SoundManager* sound = SoundManager::Instance();
    // The held half of the screen, through the run's seam (recorded in a match, replayed by the
    // server's check).
    if (const int steering = RunTape::Steering(); steering != 0) {
        turnDirection = steering;
        rb->SetAngularVelocity(transform().up() * static_cast<float>(turnDirection) * turnSpeed);
        if (model) {
            const Vector3 e = model->transform().localEulerAngles();
            model->transform().SetLocalEulerAngles(
                {e.x, e.y, rules::BankedZ(e.z, turnDirection, tilt, maxLeftTilt, minRightTilt)});
        }
        // Runs before a new turn is opened below, so the step that opens a turn cannot count as a
        // loop of it.
        CheckDetonatingGrenade();
        if (!turning) {
            turning = true;
            firstTurnPosition = transform().position();
        }
        // A changed turn rate breaks the turn: a new turn counts from its second step.
        if ((preAngularVelocity - rb->angularVelocity()).sqrMagnitude() >= 1e-10f) {
            turning = false;
            currentDetonate = 0;
        }
        // The next step compares its rate with this one. The limit of 1e-10 is on the squared
        // length, so a difference shorter than 1e-5 passes as the same turn.
        preAngularVelocity = rb->angularVelocity();
        SetTrailEffect(true);
        if (auto* au = auSource_.get(); au && !au->isPlaying() && !(sound && sound->IsSoundOff())) au->Play();
    } else {
        SetTrailEffect(false);
        rb->SetAngularVelocity(Vector3::zero());
        // Clamped to 1, so with a turnSpeed of 1 or more the model snaps upright in one step; a
        // smaller value eases it back over several.
        if (model)
            model->transform().SetLocalEulerAngles(Vector3::Lerp(model->transform().localEulerAngles(),
                                                                 originalEulerAngles,
                                                                 engine::Mathf::Clamp01(turnSpeed)));
        turning = false;
        currentDetonate = 0;
        if (auto* au = auSource_.get()) au->Stop();
    }
}

// Counts a loop when the car is back in the window around firstTurnPosition, and pays ScorePerLoop
// for it. Needs an open turn, so it does nothing on a turn's first step.
void PlayerController::CheckDetonatingGrenade() {
    engine::Rigidbody* rb = carRb.get();
    if (!rb || !turning) return;
    const float speed = rb->velocity().magnitude();
    const float rate = rb->angularVelocity().magnitude();
    const Vector3 p = transform().position();
    if (rules::InLoopWindow(p, firstTurnPosition, epsilon)) {
        if (EffectManager* fx = EffectManager::instance())
            fx->ShowVFX(fx->fireSpark, p, engine::Quaternion::identity());
        currentDetonate += 1;
        if (ScoreManager* score = ScoreManager::Instance())
            if (GameManager* gm = GameManager::Instance()) score->AddScore(gm->ScorePerLoop());
        if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(sound->score, false, true, 1.0f);
    }
    if (currentDetonate == detonateCount) {
        // The grenade lands in the middle of the circle being driven, whose radius is speed over
        // turn rate: at speed 20 and rate 2 it is 10 units to the car's right for direction 1, to
        // its left for -1. The check on the rate avoids a division by zero.
        if (grenadeToSpawn && rate > 0) {
            const Vector3 centre =
                p + transform().right() * (speed / rate) * static_cast<float>(turnDirection);
            engine::Instantiate(*grenadeToSpawn, centre, engine::Quaternion::identity());
        }
        // TurnModel opens a new turn in this same step, so the next count starts from the car's
        // present position.
        turning = false;
        currentDetonate = 0;
    }
}

void PlayerController::TakeDamage(int amount) {
    if (wrecked_) return;  // the wreck sequence runs once
    currentHealth -= amount;
    // Raised before the health is tested, so listeners hear of the last hit before they hear of
    // the death.
    PlayerTakeDamage().Raise(amount);
    if (currentHealth <= 0) DestroyCar(false);
}

void PlayerController::Die() {
    PlayerDied().Raise();
}

// Everything up to the wait happens at once: further damage is shut out first, then the collider
// goes off, the car is thrown up and the death is announced. After behaviourDuration the body is
// frozen and the spin stopped.
engine::Task PlayerController::DestroyBehaviour() {
    wrecked_ = true;
    if (auto* c = carCollider.get()) c->SetEnabled(false);
    SetTrailEffect(false);
    if (auto* au = auSource_.get()) au->Stop();
    BlowUpAndRandomRotate();
    AddSeperateVFX();
    Die();
    co_await engine::Wait(behaviourDuration);
    if (auto* rb = carRb.get()) rb->SetIsKinematic(true);
    StopTask(spin_);
}

void PlayerController::BlowUpAndRandomRotate() {
    if (blowUp) return;
    if (auto* rb = carRb.get()) {
        // Stopped first, so the throw is the same whatever speed the car had.
        rb->SetVelocity(Vector3::zero());
        rb->SetUseGravity(true);
        rb->AddForce(transform().up() * blowUpForce, engine::ForceMode::Impulse);
        rb->SetAngularVelocity(Vector3::zero());
    }
    // A simulated run skips this draw, so it must not come from the generator that the run's
    // outcome depends on.
    if (!engine::SimulationOnly()) spin_ = StartTask(RandomSpin(engine::VisualRandom::insideUnitSphere()));
    blowUp = true;
}

// Never ends by itself; it runs until spin_ is stopped. The angle is per frame and not scaled by
// frame time.
engine::Task PlayerController::RandomSpin(Vector3 axis) {
    for (;;) {
        if (auto* m = carModel.get()) m->transform().Rotate(axis * blowRotateSpeed, engine::Space::Self);
        co_await engine::NextFrame();
    }
}

void PlayerController::AddSeperateVFX() {
    if (EffectManager* fx = EffectManager::instance()) fx->ShakeStaticCamera();
}

// Revives the car where it was wrecked: x and z stay, while height and rotation go back to those
// of the start. Clearing wrecked_ lets TakeDamage work again, and clearing blowUp allows another
// throw.
void PlayerController::OnRevival() {
    GameManager* gm = GameManager::Instance();
    const Vector3 p = transform().position();
    transform().SetPosition({p.x, gm ? gm->StartPlayerPosition().y : p.y, p.z});
    transform().SetRotation(engine::Quaternion::identity());
    if (auto* m = carModel.get()) m->transform().SetEulerAngles(originalEulerAngles);
    currentHealth = _playerHealth;
    if (auto* c = carCollider.get()) c->SetEnabled(true);
    SetTrailEffect(true);
    if (auto* rb = carRb.get()) {
        rb->SetUseGravity(false);
        rb->SetIsKinematic(false);
    }
    blowUp = false;
    wrecked_ = false;
    StopTask(spin_);
}

}  // namespace game
