#pragma once
// Interactive widgets: hover, pressed, selected and disabled looks as colour tints of a target
// graphic. Not interactable (or inside a CanvasGroup that is not) shows the disabled look and
// ignores input, but still takes the events, so they do not reach the widgets behind it.
#include "engine/core/Event.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.9f, 0.9f, 0.9f, 1};
    Color pressedColor{0.72f, 0.72f, 0.72f, 1};
    Color selectedColor{0.95f, 0.95f, 0.95f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 1};
    float disabledAlpha = 0.55f;  // the whole widget (label included) fades by this while disabled
};

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable = true;
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    bool IsInteractable() const;
    State currentState() const;
    void RemapReferences(const CloneMap& map) override { targetGraphic = map.Remap(targetGraphic); }
    // Puts the look of the current state on the target graphic (done every frame as well).
    void ApplyLook();

    void OnPointerEnter(PointerEventData&) override {
        hovered_ = true;
        ApplyLook();
    }
    void OnPointerExit(PointerEventData&) override {
        hovered_ = false;
        ApplyLook();
    }
    void OnPointerDown(PointerEventData&) override {
        pressed_ = true;
        ApplyLook();
    }
    void OnPointerUp(PointerEventData&) override {
        pressed_ = false;
        ApplyLook();
    }
    void OnSelect() override {
        selected_ = true;
        ApplyLook();
    }
    void OnDeselect() override {
        selected_ = false;
        ApplyLook();
    }

  protected:
    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override { ApplyLook(); }
    bool hovered_ = false, pressed_ = false, selected_ = false;
};

class Button : public ComponentT<Button, Selectable>, public IPointerClickHandler {
  public:
    Event<> onClick;
    void OnPointerClick(PointerEventData&) override { Press(); }
    // A click from code or a key; does nothing when not interactable.
    void Press() {
        if (IsInteractable()) onClick.Raise();
    }
};

class ToggleGroup;

class Toggle : public ComponentT<Toggle, Selectable>, public IPointerClickHandler {
  public:
    Event<bool> onValueChanged;
    Ref<Graphic> graphic;  // shown while on (the check mark)
    Ref<ToggleGroup> group;

    void RemapReferences(const CloneMap& map) override {
        Selectable::RemapReferences(map);
        map.RemapAll(graphic, group);
    }
    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(PointerEventData&) override;

  protected:
    void Start() override { ShowGraphic(); }

  private:
    void Set(bool on, bool notify);
    void ShowGraphic();
    bool isOn_ = false;
};

// At most one toggle of the group is on; with allowSwitchOff false a click cannot switch the
// one that is on off.
class ToggleGroup : public ComponentT<ToggleGroup> {
  public:
    bool allowSwitchOff = false;
    void NotifyOn(Toggle& on);
    void Register(Toggle& t);
    Toggle* ActiveToggle() const;
    void RemapReferences(const CloneMap& map) override {
        for (auto& t : toggles_) t = map.Remap(t);
    }

  private:
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine::ui
