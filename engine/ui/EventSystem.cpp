/*
 * Turns pointer positions, scrolling, keys and text into handler calls on UI objects. Pointer
 * input is hit-tested against the canvases, topmost first. A press records its targets in data_
 * and pressClick_, movement past a threshold turns it into a drag and cancels the click, and the
 * release delivers what remains and clears the record. Keys and text go to the selected object,
 * except that Tab and Return can move between the fields of a form. Targets are kept as Refs
 * because a handler may destroy them.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutMarks.h"
#include "engine/ui/Selectable.h"

namespace engine::ui {
namespace {
std::vector<EventSystem*>& Systems() {
    thread_local std::vector<EventSystem*> l;  // per thread, like the runtime
    return l;
}
}  // namespace

EventSystem* EventSystem::current() {
    // The system enabled last is the current one; when it is disabled, the one enabled before it
    // takes over again.
    return Systems().empty() ? nullptr : Systems().back();
}

EventSystem& EventSystem::Ensure() {
    if (EventSystem* es = current()) return *es;
    GameObject& go = GameObject::Create("EventSystem");
    DontDestroyOnLoad(go);
    return go.AddComponent<EventSystem>();
}

void EventSystem::OnEnable() {
    Systems().push_back(this);
}

EventSystem::~EventSystem() {
    auto& l = Systems();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void EventSystem::OnDisable() {
    auto& l = Systems();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    UpdateHover(nullptr);
    held_ = false;
}

void EventSystem::Update() {
    if (readInput) PollInput();
}

Graphic* EventSystem::Raycast(Vector2 p) const {
    // Objects may have moved or changed since the last frame, and the hit test reads stored rects,
    // so they are brought up to date first.
    Canvas::UpdateAllLayouts();
    for (Canvas* c : Canvas::SortedForRaycast())
        if (Graphic* g = c->Raycast(p)) return g;
    return nullptr;
}

// Hovering covers the hit object and all its parents. Moving from one button to another in the
// same panel sends an exit to the first and an enter to the second, and nothing to the panel.
// Exits run from the innermost object outwards, enters from the outermost inwards.
void EventSystem::UpdateHover(GameObject* over) {
    std::vector<Ref<GameObject>> chain;
    for (GameObject* go = over; go;
         go = go->transform().parent() ? &go->transform().parent()->gameObject() : nullptr)
        chain.emplace_back(go);
    const auto contains = [](const std::vector<Ref<GameObject>>& v, GameObject* g) {
        return std::any_of(v.begin(), v.end(), [&](const Ref<GameObject>& r) { return r.get() == g; });
    };
    // The new chain is stored before any handler runs and the loops use local copies, so a handler
    // that causes another hover update does not disturb them.
    const auto old = hoverChain_;
    hoverChain_ = chain;
    data_.pointerEnter = over;
    for (const auto& r : old)
        if (GameObject* g = r.get(); g && !contains(chain, g))
            Execute<IPointerExitHandler>(g, [&](IPointerExitHandler& h) { h.OnPointerExit(data_); });
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (GameObject* g = it->get(); g && !contains(old, g))
            Execute<IPointerEnterHandler>(g, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data_); });
}

void EventSystem::PointerMove(Vector2 p) {
    data_.delta = p - data_.position;
    data_.position = p;
    Graphic* hit = Raycast(p);
    UpdateHover(hit ? &hit->gameObject() : nullptr);
    if (!held_) return;
    GameObject* drag = data_.pointerDrag.get();
    // The distance is measured from where the press began, not from the last move, so many small
    // steps add up to a drag. `dragging` then keeps this block from running twice in one press.
    if (drag && !data_.dragging && (p - data_.pressPosition).magnitude() >= dragThreshold) {
        data_.dragging = true;
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data_); });
        // A press that turned into a drag is no longer a click.
        if (GameObject* press = data_.pointerPress.get(); press && press != drag)
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
        // The press target has had its up call by now, so it is forgotten and gets no second one
        // on release. When it is also the drag target it stays, and gets its up call then.
        if (data_.pointerPress.get() != drag) data_.pointerPress = nullptr;
        data_.eligibleForClick = false;
    }
    if (data_.dragging)
        if (GameObject* d = data_.pointerDrag.get())
            Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(data_); });
}

void EventSystem::PointerDown(Vector2 p) {
    // A second press without a release in between first ends the old one, so its handlers still
    // get their up and end-drag calls.
    if (held_) PointerUp(data_.position);
    data_.position = p;
    data_.delta = {};
    data_.pressPosition = p;
    data_.used = false;
    data_.dragging = false;
    data_.eligibleForClick = true;
    held_ = true;
    Graphic* hit = Raycast(p);
    GameObject* over = hit ? &hit->gameObject() : nullptr;
    UpdateHover(over);
    // Handlers may destroy objects at once: look the hit object up again after each of them.
    const Ref<GameObject> overRef(over);
    data_.rawPointerPress = overRef;

    GameObject* newSel = GetEventHandler<ISelectHandler>(overRef.get());
    // A press where nothing can be selected gives null here and so clears the selection.
    if (newSel != selected_.get()) SetSelectedGameObject(newSel);

    Ref<GameObject> press = ExecuteHierarchy<IPointerDownHandler>(
        overRef.get(), [&](IPointerDownHandler& h) { h.OnPointerDown(data_); });
    // Kept apart from pointerPress, which may be a different object that handles only the press.
    // The release compares its click handler with this one.
    pressClick_ = GetEventHandler<IPointerClickHandler>(overRef.get());
    if (!press) press = pressClick_;
    data_.pointerPress = press;
    data_.pointerDrag = GetEventHandler<IDragHandler>(overRef.get());
}

void EventSystem::PointerUp(Vector2 p) {
    if (!held_) return;
    // A release at a new place counts as a move first. If that alone passes the threshold, it
    // starts a drag and no click follows.
    if (!(p == data_.position)) PointerMove(p);
    // Cleared before the handlers run, so a PointerUp called from one of them returns at once.
    held_ = false;
    if (GameObject* press = data_.pointerPress.get())
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data_); });
    Graphic* hit = Raycast(p);  // after the up handler, which may have removed objects
    GameObject* over = hit ? &hit->gameObject() : nullptr;
    // A click goes to the click handler of the press, when the release finds the same one.
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(over);
    if (clickHandler && clickHandler == pressClick_.get() && data_.eligibleForClick) {
        ++data_.clickCount;
        Execute<IPointerClickHandler>(clickHandler,
                                      [&](IPointerClickHandler& h) { h.OnPointerClick(data_); });
    }
    pressClick_ = nullptr;
    // Comes after the up and click calls; the drag target is cleared only afterwards, as it is
    // still needed here.
    if (data_.dragging)
        if (GameObject* d = data_.pointerDrag.get())
            Execute<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(data_); });
    data_.dragging = false;
    data_.pointerPress = nullptr;
    data_.pointerDrag = nullptr;
    data_.rawPointerPress = nullptr;
    data_.eligibleForClick = false;
}

void EventSystem::Scroll(Vector2 p, Vector2 delta) {
    Graphic* hit = Raycast(p);
    data_.position = p;
    data_.scrollDelta = delta;
    (void)ExecuteHierarchy<IScrollHandler>(hit ? &hit->gameObject() : nullptr,
                                           [&](IScrollHandler& h) { h.OnScroll(data_); });
    // The event data is shared by all pointer events, so the scroll amount must not stay behind
    // for the next one.
    data_.scrollDelta = {};
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
    GameObject* old = selected_.get();
    if (old == go) return;
    // Set before the callbacks, so that a handler asking for the selection already sees the new
    // one.
    selected_ = go;
    if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    if (go) Execute<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
}

namespace {

// The text fields a form's Tab walks: the shown, usable ones on the field's canvas, in the order
// they are drawn (top to bottom in a column).
void Fields(GameObject& go, std::vector<InputField*>& out) {
    // Skips the whole subtree of an inactive object, so fields on a hidden page are not part of
    // the walk.
    if (!go.activeSelf()) return;
    if (auto* f = go.GetComponent<InputField>(); f && f->enabled() && f->IsInteractable()) out.push_back(f);
    Transform& t = go.transform();
    for (int i = 0; i < t.childCount(); ++i) Fields(t.GetChild(i).gameObject(), out);
}

// The form's main action: the nearest shown, usable one, looking outwards from the field.
Button* MainActionNear(GameObject& field) {
    // Each step outwards searches the whole subtree of that parent, so an action in the field's
    // own group is found before one further away. The canvas's object is the last one searched.
    for (Transform* t = field.transform().parent(); t; t = t->parent()) {
        std::vector<PrimaryAction*> found;
        t->gameObject().GetComponentsInChildren<PrimaryAction>(found);
        for (PrimaryAction* p : found)
            if (auto* b = p->gameObject().GetComponent<Button>();
                b && p->gameObject().activeInHierarchy() && b->IsInteractable())
                return b;
        if (t->gameObject().GetComponent<Canvas>()) break;
    }
    return nullptr;
}

}  // namespace

void EventSystem::KeyDown(Key key, bool shift, bool ctrl) {
    // In a form Tab and Shift-Tab go to the next and the previous field; Return goes to the next
    // one, and on the last it submits the field and presses the form's main action.
    auto* field = selected_ ? selected_->GetComponent<InputField>() : nullptr;
    // Return with Ctrl, or in a field of several lines, is not a form key and reaches the field
    // like any other key.
    const bool enter = key == Key::Enter && !ctrl && field && field->lineType == InputField::LineType::SingleLine;
    if (field && (key == Key::Tab || enter)) {
        std::vector<InputField*> fields;
        if (Canvas* canvas = CanvasOf(field->gameObject())) Fields(canvas->gameObject(), fields);
        const auto at = std::find(fields.begin(), fields.end(), field);
        const int i = static_cast<int>(at - fields.begin()), n = static_cast<int>(fields.size());
        if (at != fields.end() && n > 1 && (key == Key::Tab || i + 1 < n)) {
            // Tab wraps around at both ends. With three fields, Shift-Tab on index 0 gives (0 + 3
            // - 1) % 3 = 2, and Tab on index 2 gives 0. Return does not wrap, as the condition
            // above lets it through only before the last field.
            const int next = key == Key::Tab && shift ? (i + n - 1) % n : (i + 1) % n;
            SetSelectedGameObject(&fields[static_cast<size_t>(next)]->gameObject());
            return;
        }
        if (enter) {
            GameObject& go = field->gameObject();
            // The field handles Return before the button is pressed, so that the action runs after
            // the field's own submit.
            Execute<ITextInputHandler>(&go, [&](ITextInputHandler& h) { h.OnKeyDown(key, shift, ctrl); });
            if (Button* action = MainActionNear(go)) action->Press();
            return;
        }
    }
    // Also reached by Tab when the canvas has no other usable field to go to.
    Execute<ITextInputHandler>(selected_.get(), [&](ITextInputHandler& h) { h.OnKeyDown(key, shift, ctrl); });
}

void EventSystem::TextInput(const std::string& utf8) {
    if (utf8.empty()) return;
    Execute<ITextInputHandler>(selected_.get(), [&](ITextInputHandler& h) { h.OnTextInput(utf8); });
}

void EventSystem::Composition(const std::string& utf8, int cursor) {
    // Unlike in TextInput, an empty string is passed on to the handler.
    Execute<ITextInputHandler>(selected_.get(), [&](ITextInputHandler& h) { h.OnComposition(utf8, cursor); });
}

}  // namespace engine::ui
