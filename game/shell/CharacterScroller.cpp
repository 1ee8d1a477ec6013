/*
 * Lays out a clone of each car template in a row or on a ring, and lets the player drag through
 * them, buy one and confirm one. Start builds the clones and sets started_, without which Update
 * does nothing. While the button is held, Update moves the cars; on release it picks the nearest
 * one and starts a snap task that brings it to the centre and sets it spinning again. The row
 * keeps its state in the cars' own positions, while the ring derives every position from
 * currentAngle. The buttons follow from comparing currentCharacter with lastCurrentCharacter.
 */
#include "game/shell/CharacterScroller.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/run/CoinManager.h"
#include "game/shell/Character.h"
#include "game/shell/CharacterEvents.h"
#include "game/shell/CharacterManager.h"
#include "game/shell/SoundManager.h"

namespace game {

using engine::Vector3;

namespace {
// Ring angles are in radians, while the rotations handed to transforms are in degrees.
constexpr float kTwoPi = 2.0f * engine::Mathf::PI;
Character* CharacterOf(const engine::Ref<engine::GameObject>& go) {
    return go ? go->GetComponent<Character>() : nullptr;
}
void SetOn(const engine::Ref<engine::GameObject>& go, bool on) {
    if (auto* g = go.get()) g->SetActive(on);
}
}  // namespace

void CharacterScroller::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(characterScrollerCamera, totalCoins, priceText, selectionIndex, priceImg, selectButon,
                 unlockButton, lockButton);
}

// The newest scroller wins here: an earlier one is destroyed at once, unlike the persistent
// services, where the first stays.
void CharacterScroller::Awake() {
    if (instance_ && instance_ != this) engine::DestroyImmediate(instance_->gameObject());
    instance_ = this;
}

void CharacterScroller::OnDestroy() {
    // Clears the pointer only while it still names this object, so a replaced scroller cannot wipe
    // out its successor.
    if (instance_ == this) instance_ = nullptr;
}

void CharacterScroller::OnEnable() {
    // The first enabling comes before Start has built any car, so only later ones restart the
    // spin.
    if (started_ && currentCharacter) StartRotateCurrentCharacter();
}

// Valid only after Start has turned centerPoint into a world position; converting back on each
// call keeps the result right if the scroller itself has moved.
Vector3 CharacterScroller::LocalCenter() const {
    return transform().InverseTransformPoint(centerPoint);
}

// With no manager or no cars it logs and returns with started_ still false, which keeps Update and
// OnEnable idle and avoids dividing by zero in the angle spacing.
void CharacterScroller::Start() {
    CharacterManager* cm = CharacterManager::Instance();
    const int n = cm ? static_cast<int>(cm->characters.size()) : 0;
    if (n == 0) {
        engine::Log::Error("CharacterScroller: no cars to choose from");
        return;
    }
    currentCharacterIndex = engine::Mathf::Clamp(cm->CurrentCharacterIndex(), 0, n - 1);
    // Overwrites the local point with its world position, so this must run once, before the first
    // LocalCenter call and before the clones are placed.
    centerPoint = transform().TransformPoint(centerPoint);
    if (auto* cam = characterScrollerCamera.get()) cam->orthographic = scrollerStyle == ScrollerStyle::Line;
    characterAngleSpace = kTwoPi / static_cast<float>(n);
    currentAngle = characterAngleSpace * static_cast<float>(currentCharacterIndex);
    const int layer = engine::LayerMask::NameToLayer("CharacterSelectionUI");
    const Vector3 c = LocalCenter();
    for (int i = 0; i < n; ++i) {
        engine::GameObject& copy = engine::Instantiate(cm->characters[i]->root(), centerPoint,
                                                       engine::Quaternion::Euler(originalRotation));
        // The clone's number is its index in the manager's list; SelectCharacter later stores this
        // number as the selection.
        if (auto* ch = copy.GetComponent<Character>()) ch->characterSequenceNumber = i;
        listCharacter.emplace_back(copy);
        copy.transform().SetLocalScale(originalScale);
        copy.transform().SetParent(&transform(), true);
        if (scrollerStyle == ScrollerStyle::Line) {
            Vector3 p = copy.transform().localPosition();
            // Offsets count from the selected car: with five cars and index 2 they run from -2 to
            // +2 spacings, leaving the selected one at the centre.
            p.x += characterSpace * static_cast<float>(i - currentCharacterIndex);
            copy.transform().SetLocalPosition(p);
        } else {
            // Angle 0 is the front of the ring, at -z. With four cars and index 1 selected, car 1
            // gets 0 and car 2 gets a quarter turn, which puts it at +x.
            const float a = characterAngleSpace * static_cast<float>(i) - currentAngle;
            copy.transform().SetLocalPosition(c + Vector3(std::sin(a), 0, -std::cos(a)) *
                                                      characterScrollerRadius);
        }
        // A negative layer means the name is not defined, and the clones then keep their own
        // layers. Otherwise the layer goes to the root and to the children of its first child, not
        // to that first child itself.
        if (layer >= 0) {
            copy.SetLayer(layer);
            if (copy.transform().childCount() > 0) {
                engine::Transform& first = copy.transform().GetChild(0);
                for (int k = 0; k < first.childCount(); ++k) first.GetChild(k).gameObject().SetLayer(layer);
            }
        }
    }
    currentCharacter = listCharacter[currentCharacterIndex];
    engine::Transform& ct = currentCharacter->transform();
    ct.SetLocalScale(originalScale * maxScale);
    if (scrollerStyle == ScrollerStyle::Line) {
        Vector3 p = ct.localPosition();
        p.z += moveForwardAmount;
        ct.SetLocalPosition(p);
    }
    // An empty previous car differs from the current one, so Update sets the buttons from its
    // first frame on.
    lastCurrentCharacter.reset();
    started_ = true;
    StartRotateCurrentCharacter();
}

void CharacterScroller::StartRotateCurrentCharacter() {
    // Ends any earlier spin first, since two tasks turning the same car would add up their speeds.
    StopTask(spin_);
    if (!isActiveAndEnabled() || !currentCharacter) return;
    spin_ = StartTask(CRRotateCharacter(currentCharacter));
    isCurrentCharacterRotating = true;
}

void CharacterScroller::StopRotateCurrentCharacter(bool resetRotation) {
    StopTask(spin_);
    isCurrentCharacterRotating = false;
    if (resetRotation && currentCharacter) StartTask(CRResetCharacterRotation(currentCharacter));
}

engine::Task CharacterScroller::CRRotateCharacter(engine::Ref<engine::GameObject> car) {
    for (;;) {
        // The car is looked up again after each wait because it may have been destroyed between
        // frames.
        if (auto* c = car.get())
            c->transform().Rotate({0, rotateSpeed * engine::Time::deltaTime(), 0}, engine::Space::Self);
        co_await engine::NextFrame();
    }
}

engine::Task CharacterScroller::CRResetCharacterRotation(engine::Ref<engine::GameObject> car) {
    if (!car) co_return;
    const Vector3 from = car->transform().eulerAngles();
    // The time depends on the y difference alone: 90 degrees at a speed of 180 takes half a
    // second. With no difference the loop is skipped and the final line sets the rotation
    // directly.
    const float seconds = std::fabs(from.y - originalRotation.y) / resetRotateSpeed;
    for (float t = 0; t < seconds;) {
        t += engine::Time::deltaTime();
        if (auto* c = car.get())
            c->transform().SetEulerAngles(Vector3::Lerp(from, originalRotation, t / seconds));
        co_await engine::NextFrame();
    }
    if (auto* c = car.get()) c->transform().SetEulerAngles(originalRotation);
}

// Corrects by a single turn, so it brings the angle back to 0 to 2 pi only when the last change
// was less than a full turn.
void CharacterScroller::WrapAngle() {
    if (currentAngle > kTwoPi) currentAngle -= kTwoPi;
    if (currentAngle < 0) currentAngle += kTwoPi;
}

void CharacterScroller::MoveAndScale(engine::Transform& car, Vector3 move) {
    const Vector3 c = LocalCenter();
    Vector3 p = car.localPosition() + move;
    const float d = std::fabs(p.x - c.x);
    const float h = characterSpace * 0.5f;
    if (d < h) {
        // f falls from 1 at the centre to 0 at half a spacing, so scale and depth meet the other
        // branch without a jump. With a spacing of 4, a car 0.5 away gets 1 - 0.5 / 2 = 0.75.
        const float f = 1 - d / h;
        car.SetLocalScale(originalScale * engine::Mathf::Lerp(minScale, maxScale, f));
        p.z = c.z + engine::Mathf::Lerp(0, moveForwardAmount, f);
    } else {
        car.SetLocalScale(originalScale * minScale);
        p.z = c.z;
    }
    car.SetLocalPosition(p);
}

// Ignores the move: the position comes from the index and currentAngle, so callers must update
// currentAngle first.
void CharacterScroller::MoveAndScaleCircleVer(engine::Transform& car, Vector3, int index) {
    const Vector3 c = LocalCenter();
    const float a = characterAngleSpace * static_cast<float>(index) - currentAngle;
    const Vector3 p = c + Vector3(std::sin(a), 0, -std::cos(a)) * characterScrollerRadius;
    car.SetLocalPosition(p);
    const float theta = Vector3::Angle(Vector3::back(), p - c) * engine::Mathf::Deg2Rad;
    const float h = characterAngleSpace * 0.5f;
    car.SetLocalScale(originalScale *
                      (theta < h ? engine::Mathf::Lerp(minScale, maxScale, 1 - theta / h) : minScale));
}

void CharacterScroller::Update() {
    if (!started_) return;
    const Vector3 mouse = engine::Input::mousePosition();
    const float now = engine::Time::time();
    if (engine::Input::GetMouseButtonDown(0)) {
        startPos = mouse;
        startTime = now;
        hasMoved = false;
    } else if (engine::Input::GetMouseButton(0)) {
        endPos = mouse;
        endTime = now;
        const float dx = std::fabs(startPos.x - endPos.x);
        // The time check keeps the speed division below from dividing by zero. Movement under the
        // threshold is not lost, because startPos stays put until a step is taken.
        if (dx >= swipeThresholdX && endTime > startTime) {
            hasMoved = true;
            if (isCurrentCharacterRotating) StopRotateCurrentCharacter(true);
            dir = startPos.x < endPos.x ? Vector3::right() : Vector3::left();
            const float v = dx / (endTime - startTime);
            const Vector3 move = dir * (v / 10) * scrollSpeedFactor * engine::Time::deltaTime();
            // The minus sign makes the ring follow the finger: a drag to the right lowers the
            // angle, which raises each car's own angle and carries the front car towards +x.
            currentAngle += move.x * characterAngleSpace / -5.0f;
            WrapAngle();
            for (size_t i = 0; i < listCharacter.size(); ++i)
                if (auto* car = listCharacter[i].get()) {
                    if (scrollerStyle == ScrollerStyle::Line)
                        MoveAndScale(car->transform(), move);
                    else
                        MoveAndScaleCircleVer(car->transform(), move, static_cast<int>(i));
                }
            startPos = endPos;
            startTime = endTime;
        }
    }
    // A plain click never sets hasMoved, so it neither snaps nor changes the selection.
    if (engine::Input::GetMouseButtonUp(0) && hasMoved) {
        // Must be saved before the new pick, since the snap tasks and the button refresh below
        // both compare the two.
        lastCurrentCharacter = currentCharacter;
        const int n = static_cast<int>(listCharacter.size());
        if (scrollerStyle == ScrollerStyle::Line) {
            float best = INFINITY;
            for (const auto& car : listCharacter) {
                const float d = Vector3::Distance(car->transform().position(), centerPoint);
                if (d < best) best = d, currentCharacter = car;
            }
            StartTask(SnapAndRotate(LocalCenter().x - currentCharacter->transform().localPosition().x));
        } else {
            int k = static_cast<int>(std::nearbyint(currentAngle / characterAngleSpace));
            if (k < 0) k = n - 1;
            // An angle close to a full turn rounds up to n, which is car 0 again: with four cars,
            // 6.0 / 1.571 = 3.82 rounds to 4 and becomes 0.
            if (k > n - 1) k = 0;
            currentCharacter = listCharacter[k];
            StartTask(SnapAndRotateCircleVer());
        }
        if (currentCharacter != lastCurrentCharacter)
            if (Character* ch = CharacterOf(currentCharacter))
                currentCharacterIndex = ch->characterSequenceNumber;
    }

    Character* ch = CharacterOf(currentCharacter);
    const int balance = CoinManager::Instance() ? CoinManager::Instance()->Coins() : 0;
    if (auto* t = totalCoins.get()) t->SetText(std::to_string(balance));
    if (auto* t = selectionIndex.get())
        t->SetText(std::to_string(currentCharacterIndex + 1) + "/" + std::to_string(listCharacter.size()));
    if (ch) {
        const bool priced = !ch->isFree;
        if (auto* t = priceText.get()) {
            t->gameObject().SetActive(priced);
            if (priced) t->SetText(std::to_string(ch->price));
        }
        SetOn(priceImg, priced);
        // After a drag that ends on the same car the two are equal, and the buttons keep their
        // state until a different car is picked.
        if (currentCharacter != lastCurrentCharacter) {
            if (ch->IsUnlocked()) {
                SetOn(unlockButton, false);
                SetOn(lockButton, false);
                SetOn(selectButon, true);
            } else {
                SetOn(selectButon, false);
                SetOn(unlockButton, balance >= ch->price);
                SetOn(lockButton, balance < ch->price);
            }
        }
    }
}

engine::Task CharacterScroller::SnapAndRotate(float snapDistance) {
    // Read at the start because another release during the wait would overwrite
    // lastCurrentCharacter.
    const bool changed = currentCharacter != lastCurrentCharacter;
    const float total = std::fabs(snapDistance);
    PlaySound(false);
    if (total > 0) {
        // Speed scales with distance, so a snap takes about snapTime however far it goes: 3 units
        // in 0.5 s is 6 units per second.
        const float speed = total / snapTime;
        const float sign = snapDistance / total;
        float moved = 0;
        while (std::fabs(moved) < total) {
            const float left = total - std::fabs(moved);
            // Limiting the step to what is left stops a long frame from carrying the row past the
            // centre.
            const float step = engine::Mathf::Clamp(sign * speed * engine::Time::deltaTime(), -left, left);
            for (const auto& car : listCharacter)
                if (car) MoveAndScale(car->transform(), {step, 0, 0});
            moved += step;
            co_await engine::NextFrame();
        }
    }
    EndSnap(changed);
}

engine::Task CharacterScroller::SnapAndRotateCircleVer() {
    const bool changed = currentCharacter != lastCurrentCharacter;
    // Uses the same rounding as the pick in Update but without wrapping it: from 6.0 with four
    // cars the target is 6.283, a short way on, rather than 0, nearly a full turn back.
    const float target = characterAngleSpace * std::nearbyint(currentAngle / characterAngleSpace);
    PlaySound(false);
    // The approach converges for rings of four cars and more; a cap keeps a small ring from spinning on.
    for (int frames = 0; std::fabs(currentAngle - target) > 0.01f && frames < 600; ++frames) {
        // Each step is a share of the remaining gap, so the ring slows as it nears the target; the
        // loop ends within 0.01 rad of it.
        const float x = engine::Time::deltaTime() * (target - currentAngle) / snapTime * 10;
        currentAngle += x * characterAngleSpace;
        WrapAngle();
        for (size_t i = 0; i < listCharacter.size(); ++i)
            if (auto* car = listCharacter[i].get())
                MoveAndScaleCircleVer(car->transform(), {}, static_cast<int>(i));
        co_await engine::NextFrame();
    }
    EndSnap(changed);
}

void CharacterScroller::EndSnap(bool changed) {
    // A drag clears the rotating flag, so the spin restarts even when the same car is chosen
    // again.
    if (changed || !isCurrentCharacterRotating) {
        StopTask(spin_);
        StartRotateCurrentCharacter();
    }
}

void CharacterScroller::PlaySound(bool unlock) {
    if (SoundManager* s = SoundManager::Instance())
        s->PlaySound(unlock ? s->unlock : s->tick, false, true, 1.0f);
}

void CharacterScroller::UnlockCharacter() {
    Character* ch = CharacterOf(currentCharacter);
    if (!ch || !ch->Unlock()) return;
    // Set here because Update leaves the buttons alone while the current and previous cars are
    // equal.
    SetOn(unlockButton, false);
    SetOn(selectButon, true);
    PlaySound(true);
}

void CharacterScroller::SelectCharacter() {
    Character* ch = CharacterOf(currentCharacter);
    CharacterManager* cm = CharacterManager::Instance();
    if (!ch || !cm) return;
    // Stored before the event is raised, so a listener that reads the manager already sees the new
    // car.
    cm->SetCurrentCharacterIndex(ch->characterSequenceNumber);
    CharacterEvents::ChangeCharacter().Raise(cm->CurrentCharacterIndex());
}

}  // namespace game
