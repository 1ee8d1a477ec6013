#pragma once
// Checks a built screen the way a player meets it, at one window size: every control that takes
// a tap lies inside the safe area, no two such controls overlap (their hit rectangles, as the
// event system resolves a tap), no control is partly covered by a panel drawn over it, no text
// is wider or taller than its rectangle, loses lines, breaks inside a word or is cut by a mask or
// the window edge, and no control or text lies over an object the screen names as its subject.
// It also looks for what a player notices at a glance: a one-line text (a title, a caption, a
// button's label, a number) that wraps or touches its button's frame, a window whose main action
// is out of view with no sign that the view scrolls, a control under the banner strip, a picture
// drawn with unequal axes (a flattened circle), and a control nearer than a margin to the edge.
//
// It looks at every enabled canvas, lays them out at the size given, and reports each fault with
// the object paths and rectangles involved. Rectangles are window pixels with the origin at the
// top-left corner, as in a screenshot.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine::ui {

struct LayoutSubject {
    std::string name;  // what the report calls it ("car", "picture")
    // Where it shows, in window pixels (origin top-left), when it is not a UI object: a 3D object
    // the caller projected with its camera.
    Rect pixels{};
    // A UI object: its rect is used, and controls and texts below it are part of it (a watermark
    // on a picture), not over it.
    const GameObject* object = nullptr;
};

struct LayoutCheckOptions {
    int width = 0, height = 0;  // window pixels
    Rect safeArea{};            // window pixels, origin top-left; empty: the whole window
    std::vector<LayoutSubject> subjects;
    float tolerance = 1.0f;  // pixels two rectangles may share before they count as overlapping
    // Canvas units a tap control keeps from the edges of the safe area (a control spanning the
    // window in both directions, a backdrop, is exempt), and a button's label from its frame.
    float edgeMargin = 6.0f;
    float labelPadding = 4.0f;
    // How far a picture's drawn aspect may differ from its texture's (fraction).
    float aspectTolerance = 0.04f;
    // The main action must show in the first view even where a scroll bar says the view scrolls
    // (a phone held sideways, where a window must open with its main action in view).
    bool primaryInFirstView = false;
};

enum class LayoutFaultKind {
    OutsideSafeArea,  // a control reaches beyond the safe area
    Overlap,          // two controls' hit rectangles overlap
    Covered,          // part of a control is under a panel that takes the taps there
    TextOverflow,     // the laid-out text is wider or taller than its rectangle
    TextCut,          // lines dropped, a word broken, or clipped by a mask or the window edge
    HidesSubject,     // a control or text lies over a subject
    TextWraps,        // a one-line text (title, caption, button label, number) breaks into lines
    LabelCramped,     // a button's label touches its frame
    PrimaryOutOfView, // the main action is outside the first view (and nothing shows that it scrolls)
    UnderBanner,      // a control lies under a screen strip (the banner)
    Distorted,        // a picture drawn with unequal axes (a circle flattened)
    NearEdge,         // a control nearer than the margin to the window's edge
};

struct LayoutFault {
    LayoutFaultKind kind;
    std::string path, otherPath;  // otherPath: the other object, subject or area ("" when none)
    Rect rect{}, otherRect{};     // window pixels, origin top-left
    std::string detail;
};

const char* ToString(LayoutFaultKind kind);
// One line: the kind, both paths with their rectangles, the detail.
std::string Describe(const LayoutFault& fault);
std::string Describe(const std::vector<LayoutFault>& faults);

// The object's path from its root ("MainCanvas/Settings/SoundOn").
std::string ObjectPath(const GameObject& go);

std::vector<LayoutFault> CheckLayout(const LayoutCheckOptions& options);

}  // namespace engine::ui
