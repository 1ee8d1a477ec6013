#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <functional>

#include "engine/core/Runtime.h"
#include "engine/input/InputFeed.h"

namespace engine {
namespace {

constexpr int kButtons = 5;
// Left_Ctrl is the last Key, so this is one more than the highest value; a Key added after it
// needs this line changed, or KeyEvent would drop it.
constexpr int kKeys = static_cast<int>(Key::Left_Ctrl) + 1;

struct InputState {
    std::array<bool, kButtons> held{}, down{}, up{};
    Vector2 mouse;
    Vector2 scroll;
    std::array<bool, kKeys> keyHeld{}, keyDown{}, keyUp{};
    std::vector<Touch> touches;
    int pointerFinger = -1;  // the touch that drives the pointer
    TextInputState text;
    bool textActive = false;
    std::vector<std::function<void()>> queued;
    void (*startText)() = nullptr;
    TextInputKind textKind = TextInputKind::Text;
    void (*stopText)() = nullptr;
};

InputState& S() {
    thread_local InputState s;  // per thread, like the runtime
    return s;
}

int KeyIndex(Key k) {
    return static_cast<int>(k);
}

// Simulated input that arrives between frames belongs to the next frame: it is kept until that
// frame's BeginFrame has cleared the old edges. Inside a frame (and with no runtime) it applies at
// once, so a bot component sees its own input in the frame it sends it.
void Apply(std::function<void()> change) {
    Runtime* rt = Runtime::TryCurrent();
    const bool betweenFrames = rt && rt->currentFrameForWaits() != rt->time().frameCount;
    if (betweenFrames)
        S().queued.push_back(std::move(change));
    else
        change();
}

}  // namespace

namespace input_detail {

void PointerButton(int button, Vector2 position, bool down) {
    auto& s = S();
    s.mouse = position;
    if (button < 0 || button >= kButtons) return;
    if (down && !s.held[button]) s.down[button] = true;
    if (!down && s.held[button]) s.up[button] = true;
    s.held[button] = down;
}

void PointerMove(Vector2 position) {
    S().mouse = position;
}

void TouchEvent(int fingerId, Vector2 position, TouchPhase phase) {
    auto& s = S();
    auto it = std::find_if(s.touches.begin(), s.touches.end(),
                           [&](const Touch& t) { return t.fingerId == fingerId; });
    if (phase == TouchPhase::Began) {
        if (it == s.touches.end()) {
            s.touches.push_back({fingerId, position, Vector2::zero(), TouchPhase::Began});
        } else {
            // A Began for a finger that is still listed, such as one that ended earlier in the
            // same frame, reuses its entry, so no finger is listed twice.
            it->deltaPosition = position - it->position;
            it->position = position;
            it->phase = TouchPhase::Began;
        }
        // A finger takes the pointer only if it lands while no other drives it. If fingers 1 and 2
        // land in that order and 1 lifts, 2 does not inherit the pointer; the next finger to land
        // gets it.
        if (s.pointerFinger < 0) {
            s.pointerFinger = fingerId;
            PointerButton(0, position, true);
        }
        return;
    }
    if (it == s.touches.end()) return;
    it->deltaPosition = position - it->position;
    it->position = position;
    it->phase = phase;
    if (fingerId == s.pointerFinger) {
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
            PointerButton(0, position, false);
            s.pointerFinger = -1;
        } else {
            s.mouse = position;
        }
    }
}

void KeyEvent(Key key, bool down) {
    auto& s = S();
    const int i = KeyIndex(key);
    if (i <= 0 || i >= kKeys) return;
    if (down && !s.keyHeld[i]) s.keyDown[i] = true;
    if (!down && s.keyHeld[i]) s.keyUp[i] = true;
    s.keyHeld[i] = down;
}

void Text(const std::string& utf8) {
    // Appended, since several text events can arrive in one frame; the commit also ends the
    // composition.
    S().text.committed += utf8;
    S().text.composition.clear();
    S().text.compositionCursor = 0;
}

void Composition(const std::string& utf8, int cursor) {
    S().text.composition = utf8;
    S().text.compositionCursor = cursor;
}

void Scroll(Vector2 delta) {
    S().scroll += delta;
}

void SetTextInputHooks(void (*start)(), void (*stop)()) {
    S().startText = start;
    S().stopText = stop;
}

}  // namespace input_detail

bool Input::GetMouseButton(int b) {
    return b >= 0 && b < kButtons && S().held[b];
}
bool Input::GetMouseButtonDown(int b) {
    return b >= 0 && b < kButtons && S().down[b];
}
bool Input::GetMouseButtonUp(int b) {
    return b >= 0 && b < kButtons && S().up[b];
}
Vector3 Input::mousePosition() {
    return {S().mouse.x, S().mouse.y, 0};
}
Vector2 Input::mouseScrollDelta() {
    return S().scroll;
}
int Input::touchCount() {
    return static_cast<int>(S().touches.size());
}
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    // A bad index gives a default Touch, which reads as finger 0 in phase Began, so check
    // touchCount first.
    return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}
bool Input::touchSupported() {
    return true;
}

bool Input::GetKey(Key k) {
    return KeyIndex(k) > 0 && KeyIndex(k) < kKeys && S().keyHeld[KeyIndex(k)];
}
bool Input::GetKeyDown(Key k) {
    return KeyIndex(k) > 0 && KeyIndex(k) < kKeys && S().keyDown[KeyIndex(k)];
}
bool Input::GetKeyUp(Key k) {
    return KeyIndex(k) > 0 && KeyIndex(k) < kKeys && S().keyUp[KeyIndex(k)];
}
bool Input::ctrlHeld() {
    return GetKey(Key::Left_Ctrl);
}
bool Input::shiftHeld() {
    return GetKey(Key::Left_Shift);
}

const TextInputState& Input::textInput() {
    return S().text;
}
void Input::StartTextInput(TextInputKind kind) {
    S().textActive = true;
    S().textKind = kind;
    if (S().startText) S().startText();
}
void Input::StopTextInput() {
    S().textActive = false;
    S().text.composition.clear();
    if (S().stopText) S().stopText();
}
bool Input::isTextInputActive() {
    return S().textActive;
}
TextInputKind Input::textInputKind() {
    return S().textKind;
}

void Input::BeginFrame() {
    auto& s = S();
    s.down.fill(false);
    s.up.fill(false);
    s.keyDown.fill(false);
    s.keyUp.fill(false);
    s.scroll = Vector2::zero();
    s.text.committed.clear();
    // Ended touches leave; the others stand still until an event says otherwise.
    std::erase_if(s.touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2::zero();
    }
    // Runs after the clearing above, so the edges these changes set last for the whole frame. The
    // list is emptied first, so each change is applied once.
    auto queued = std::exchange(s.queued, {});
    for (auto& q : queued) q();
}

void Input::SimulatePointer(Vector2 p, bool down) {
    Apply([=] { input_detail::PointerButton(0, p, down); });
}
void Input::SimulatePointerMove(Vector2 p) {
    Apply([=] { input_detail::PointerMove(p); });
}
void Input::SimulateKey(Key key, bool down) {
    Apply([=] { input_detail::KeyEvent(key, down); });
}
void Input::SimulateText(const std::string& utf8) {
    // The lambda holds its own copy of the string, as it may run in a later frame when the
    // caller's is gone.
    Apply([=] { input_detail::Text(utf8); });
}
void Input::SimulateComposition(const std::string& utf8, int cursor) {
    Apply([=] { input_detail::Composition(utf8, cursor); });
}
void Input::SimulateScroll(Vector2 delta) {
    Apply([=] { input_detail::Scroll(delta); });
}

void Input::Reset() {
    auto& s = S();
    auto start = s.startText;
    auto stop = s.stopText;
    // Drops queued changes and touches too; the hooks are put back because they belong to the
    // window, not to the input.
    s = InputState{};
    s.startText = start;
    s.stopText = stop;
}

}  // namespace engine
