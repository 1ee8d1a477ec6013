#pragma once
// Pointer and keyboard events for UI objects. A pointer event goes to the innermost
// raycast-target graphic under the pointer (topmost canvas first) and from there to the nearest
// object up the hierarchy that has an active component implementing the handler interface;
// that object handles it and it goes no further. Keys and text go to the selected object.
//
// Positions are pixels with the origin at the bottom-left, as engine::Input reports them.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine::ui {

class Graphic;
class Canvas;

struct PointerEventData {
    Vector2 position, delta, pressPosition, scrollDelta;
    Ref<GameObject> pointerEnter;     // the object under the pointer (raycast hit)
    Ref<GameObject> rawPointerPress;  // what the press hit
    Ref<GameObject> pointerPress;     // what handled the press (down or click handler)
    Ref<GameObject> pointerDrag;      // the drag handler of the press
    bool dragging = false;
    bool eligibleForClick = false;
    int clickCount = 0;
    bool used = false;
    void Use() { used = true; }
};

class IPointerEnterHandler {
  public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData&) = 0;
};
class IPointerExitHandler {
  public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData&) = 0;
};
class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData&) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData&) = 0;
};
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData&) = 0;
};
class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData&) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData&) = 0;
};
class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData&) = 0;
};
class IScrollHandler {
  public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData&) = 0;
};
class ISelectHandler {
  public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
class IDeselectHandler {
  public:
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};
// Keys and text for the selected object.
class ITextInputHandler {
  public:
    virtual ~ITextInputHandler() = default;
    virtual void OnKeyDown(Key key, bool shift, bool ctrl) = 0;
    virtual void OnTextInput(const std::string& utf8) = 0;
    virtual void OnComposition(const std::string& utf8, int cursor) = 0;
};

// The first object from `start` upwards with an active component implementing T, or null.
template <class T>
GameObject* GetEventHandler(GameObject* start) {
    for (GameObject* go = start; go;
         go = go->transform().parent() ? &go->transform().parent()->gameObject() : nullptr)
        for (const auto& c : go->components())
            if (c->isActiveAndEnabled() && dynamic_cast<T*>(c.get())) return go;
    return nullptr;
}
// Calls fn on every active component of `go` implementing T; true when there was one.
template <class T, class F>
bool Execute(GameObject* go, F&& fn) {
    if (!go) return false;
    bool any = false;
    const auto comps = go->components();  // a handler may add or remove components
    for (const auto& c : comps)
        if (c->isActiveAndEnabled())
            if (auto* h = dynamic_cast<T*>(c.get())) {
                fn(*h);
                any = true;
            }
    return any;
}
// Sends to the nearest handler up from `start`; returns the object that handled it (empty if
// the handler destroyed it).
template <class T, class F>
Ref<GameObject> ExecuteHierarchy(GameObject* start, F&& fn) {
    GameObject* h = GetEventHandler<T>(start);
    Ref<GameObject> ref(h);
    if (h) Execute<T>(h, fn);
    return ref;
}

class EventSystem : public ComponentT<EventSystem> {
  public:
    float dragThreshold = 10;  // pixels the pointer moves before a press becomes a drag
    // Read engine::Input every frame (pointer, scroll, keys, text). Tests feed events directly.
    bool readInput = true;

    EventSystem() = default;
    EventSystem(const EventSystem& o)
        : ComponentT<EventSystem>(o), dragThreshold(o.dragThreshold), readInput(o.readInput) {}
    ~EventSystem() override;

    static EventSystem* current();
    // The current event system, or a new one on a persistent object when there is none.
    static EventSystem& Ensure();

    // Hit test over every enabled canvas, topmost first; lays them out first.
    Graphic* Raycast(Vector2 pixelPosition) const;

    void PointerMove(Vector2 pixelPosition);
    void PointerDown(Vector2 pixelPosition);
    void PointerUp(Vector2 pixelPosition);
    void Scroll(Vector2 pixelPosition, Vector2 delta);
    void KeyDown(Key key, bool shift = false, bool ctrl = false);
    void TextInput(const std::string& utf8);
    void Composition(const std::string& utf8, int cursor);

    GameObject* selected() const { return selected_.get(); }
    void SetSelectedGameObject(GameObject* go);
    bool pointerHeld() const { return held_; }
    GameObject* hovered() const { return data_.pointerEnter.get(); }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void UpdateHover(GameObject* over);
    void PollInput();
    PointerEventData data_;
    Ref<GameObject> pressClick_;
    std::vector<Ref<GameObject>> hoverChain_;
    Ref<GameObject> selected_;
    bool held_ = false;
    bool typingLastFrame_ = false;
    bool polledDown_ = false;
    Vector2 lastPolled_{-1, -1};
    std::string lastComposition_;
};

}  // namespace engine::ui
