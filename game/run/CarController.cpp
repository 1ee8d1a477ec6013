/*
 * Shared driving, wreck and wheel code for the cars. OnCarStart looks up the body and collider
 * that MoveTowards and DestroyCar use later, and each use checks for null, so a car lacking one
 * skips that step. For the wheels, FindWheels gathers them from `carModel`, which must be set
 * first, and AddWheelController makes them roll.
 */
#include "game/run/CarController.h"

#include "engine/render/TrailRenderer.h"
#include "game/run/EffectManager.h"
#include "game/run/GameManager.h"

namespace game {

void CarController::OnCarStart() {
    carRb = GetComponent<engine::Rigidbody>();
    carCollider = GetComponent<engine::Collider>();
}

void CarController::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(leftTrail, rightTrail);
}

void CarController::MoveTowards() {
    // Replaces the whole velocity, vertical part included, so turning the body is enough to change
    // its course.
    if (auto* rb = carRb.get()) rb->SetVelocity(rb->rotation() * engine::Vector3::forward() * moveSpeed);
}

void CarController::DestroyCar(bool showFullVFX) {
    if (showFullVFX) {
        if (EffectManager* fx = EffectManager::instance()) {
            // Raised before the effect starts, so StartDestroyEffect runs with this wreck already
            // counted.
            fx->SetDestroyCount(fx->destroyCount() + 1);
            if (auto* c = carCollider.get()) fx->StartDestroyEffect(*c);
        }
    } else {
        StartTask(DestroyBehaviour());
    }
}

void CarController::SetTrailEffect(bool on) {
    for (auto* t : {leftTrail.get(), rightTrail.get()})
        if (t)
            if (auto* r = t->GetComponent<engine::TrailRenderer>()) r->emitting = on;
}

engine::GameObject* CarController::FindModel() const {
    engine::Transform* t = transform().Find(CAR_MODEL_NAME);
    return t ? &t->gameObject() : nullptr;
}

void CarController::FindWheels(std::vector<engine::Ref<engine::GameObject>>& list) {
    list.clear();
    engine::GameObject* model = carModel.get();
    if (!model || model->transform().childCount() == 0) return;
    // Only direct children of the model's first child are searched. The match is a case-sensitive
    // substring: "wheel_left" counts, "Wheel" does not.
    engine::Transform& holder = model->transform().GetChild(0);
    for (int i = 0; i < holder.childCount(); ++i) {
        engine::GameObject& w = holder.GetChild(i).gameObject();
        if (w.name.find(CAR_WHEEL_NAME) != std::string::npos) list.emplace_back(w);
    }
}

void CarController::AddWheelController(const std::vector<engine::Ref<engine::GameObject>>& list) {
    // Wheels that already roll are skipped, so a repeated call does not double their speed.
    for (const auto& w : list)
        if (auto* go = w.get(); go && !go->GetComponent<WheelController>())
            go->AddComponent<WheelController>();
}

void WheelController::Update() {
    GameManager* gm = GameManager::Instance();
    if (gm && gm->State() == GameState::Playing)
        transform().Rotate({rollingSpeed, 0, 0}, engine::Space::Self);
}

}  // namespace game
