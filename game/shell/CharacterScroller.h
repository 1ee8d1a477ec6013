/*
 * Holds the scroller's adjustable settings next to the state that its drag handling and animation
 * tasks share. Distances are in local units, and swipeThresholdX is in the units of the mouse
 * position. Start derives characterAngleSpace and currentAngle from the number of cars, so values
 * given to them earlier are overwritten.
 */
#pragma once
// The car chooser: a row or a ring of the collection's cars that the player drags with one finger;
// it snaps to the nearest car, spins the centred one, shows its price and position, and offers
// the buy and select controls. The newest chooser is the Instance.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"

namespace game {

enum class ScrollerStyle { Line = 0, Circle = 1 };

class CharacterScroller : public engine::ComponentT<CharacterScroller> {
  public:
    static CharacterScroller* Instance() { return instance_; }

    engine::Ref<engine::Camera> characterScrollerCamera;
    ScrollerStyle scrollerStyle = ScrollerStyle::Line;
    float minScale = 1.0f;
    float maxScale = 1.5f;
    float characterSpace = 3.0f;
    // Line style only: how far the centred car's z is shifted from the centre's.
    float moveForwardAmount = 2.0f;
    float swipeThresholdX = 5.0f;
    float rotateSpeed = 30.0f;
    float snapTime = 0.3f;
    // Degrees per second, like rotateSpeed; used when a drag turns the car back to
    // originalRotation.
    float resetRotateSpeed = 180.0f;
    float characterScrollerRadius = 100.0f;
    float scrollSpeedFactor = 0.25f;
    // Set in local space; Start replaces it with the world position.
    engine::Vector3 centerPoint;
    engine::Vector3 originalScale{1, 1, 1};
    engine::Vector3 originalRotation;
    engine::Ref<engine::ui::Text> totalCoins, priceText, selectionIndex;
    engine::Ref<engine::GameObject> priceImg, selectButon, unlockButton, lockButton;

    // In the order of the manager's collection, so the position here equals
    // characterSequenceNumber.
    std::vector<engine::Ref<engine::GameObject>> listCharacter;
    engine::Ref<engine::GameObject> currentCharacter, lastCurrentCharacter;
    bool isCurrentCharacterRotating = false;
    engine::Vector3 startPos, endPos, dir;
    float startTime = 0, endTime = 0;
    bool hasMoved = false;
    int currentCharacterIndex = 0;
    float characterAngleSpace = 1.0f;
    // Radians the ring has been turned; index times characterAngleSpace brings that car to the
    // front.
    float currentAngle = 0;

    void UnlockCharacter();
    void SelectCharacter();
    void StartRotateCurrentCharacter();
    void StopRotateCurrentCharacter(bool resetRotation);
    void MoveAndScale(engine::Transform& car, engine::Vector3 move);
    void MoveAndScaleCircleVer(engine::Transform& car, engine::Vector3 move, int index);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Task SnapAndRotate(float snapDistance);
    engine::Task SnapAndRotateCircleVer();
    engine::Task CRRotateCharacter(engine::Ref<engine::GameObject> car);
    engine::Task CRResetCharacterRotation(engine::Ref<engine::GameObject> car);
    void EndSnap(bool changed);
    void WrapAngle();
    engine::Vector3 LocalCenter() const;
    void PlaySound(bool unlock);

    static inline thread_local CharacterScroller* instance_ = nullptr;
    // Handle of the endless spin only; the snap and reset tasks are not tracked.
    engine::TaskHandle spin_;
    // Stays false when the collection is empty, which leaves Update idle.
    bool started_ = false;
};

}  // namespace game
