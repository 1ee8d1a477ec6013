/*
 * Turns pointer, selection and interactable flags into one look for a widget, and keeps toggles in
 * step with their group. Event handlers change the flags, currentState() ranks them, and
 * ApplyLook() writes the matching colour to the target graphic. Both public setters of a toggle go
 * through Set(), which stores the value, tells the group and then raises the event.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"

namespace engine::ui {

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
    hovered_ = pressed_ = false;
    ApplyLook();
}

bool Selectable::IsInteractable() const {
    return interactable && GroupsAllowInteraction(gameObject());
}

Selectable::State Selectable::currentState() const {
    if (!IsInteractable()) return State::Disabled;
    // A press whose pointer has left the widget falls through to Selected or Normal, and looks
    // pressed again once the pointer returns.
    if (pressed_ && hovered_) return State::Pressed;
    if (hovered_) return State::Highlighted;
    if (selected_) return State::Selected;
    return State::Normal;
}

void Selectable::ApplyLook() {
    Graphic* g = targetGraphic.get();
    if (!g) return;
    switch (currentState()) {
        case State::Normal:
            g->tint = colors.normalColor;
            break;
        case State::Highlighted:
            g->tint = colors.highlightedColor;
            break;
        case State::Pressed:
            g->tint = colors.pressedColor;
            break;
        case State::Selected:
            g->tint = colors.selectedColor;
            break;
        case State::Disabled:
            g->tint = colors.disabledColor;
            break;
    }
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    // Done before the equality check, so a toggle that stays off still becomes known to its group.
    if (ToggleGroup* g = group.get()) g->Register(*this);
    if (on == isOn_) return;
    // Stored before the group and the listeners run, so they read the new value; a nested call
    // with the same value ends at the check above.
    isOn_ = on;
    ShowGraphic();
    if (on)
        if (ToggleGroup* g = group.get()) g->NotifyOn(*this);
    if (notify) onValueChanged.Raise(on);
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    if (isOn_ && group && !group->allowSwitchOff) return;
    SetIsOn(!isOn_);
}

void ToggleGroup::Register(Toggle& t) {
    for (const auto& r : toggles_)
        if (r.get() == &t) return;
    toggles_.emplace_back(&t);
}

void ToggleGroup::NotifyOn(Toggle& on) {
    Register(on);
    for (const auto& r : toggles_)
        if (Toggle* t = r.get(); t && t != &on && t->isOn()) t->SetIsOn(false);
}

Toggle* ToggleGroup::ActiveToggle() const {
    for (const auto& r : toggles_)
        if (Toggle* t = r.get(); t && t->isOn()) return t;
    return nullptr;
}

}  // namespace engine::ui
