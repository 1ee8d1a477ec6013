#pragma once
// Driving and reading a UI without a window: find widgets by path ("Canvas/Login/Password"),
// click them through real event delivery (hit test included), type into them, press keys, drag,
// and read their text and whether a player could see them.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"

namespace engine::ui {

class EventSystem;

class UiTestDriver {
  public:
    // Uses the current event system, creating one when there is none; input polling is
    // switched off so that only the driver's events arrive.
    UiTestDriver();

    // The first path element names a root object (active scene or persistent); the rest is a
    // child path below it. Inactive objects are found too.
    GameObject* Find(const std::string& path) const;
    // The centre of the object's rect on screen, pixels with the origin bottom-left.
    bool ScreenCenter(const std::string& path, Vector2& out) const;

    // Presses and releases the pointer at the widget's centre. False (and nothing sent) when the
    // widget is missing, not visible, or covered there by another widget.
    bool Click(const std::string& path);
    // Clicks the field to focus it, then types the text as committed text input.
    bool Type(const std::string& path, const std::string& utf8);
    void Key(Key key, bool shift = false, bool ctrl = false);
    void Compose(const std::string& utf8, int cursor);
    void TextInput(const std::string& utf8);
    // Presses at the widget's centre, moves by `delta` pixels in `steps` moves, releases.
    bool Drag(const std::string& path, Vector2 delta, int steps = 8, bool release = true);
    void PointerDown(Vector2 p);
    void PointerMove(Vector2 p);
    void PointerUp(Vector2 p);

    // The text shown by the widget: an input field's text, a Text's, or the first Text below it.
    std::string GetText(const std::string& path) const;
    // Active, inside an enabled canvas, not faded out, with a non-empty rect that is on screen
    // and not clipped away by a mask.
    bool IsVisible(const std::string& path) const;

    // Frames of the current runtime.
    void Step(int frames = 1);
    EventSystem& events() { return *es_; }

  private:
    EventSystem* es_;
};

}  // namespace engine::ui
