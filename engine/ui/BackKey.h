#pragma once
// The back key (the phone's back, Escape on the desktop): one rule for every screen. It goes to
// what is on top, and only to that: the canvases from the top down, and in each the objects drawn
// last first. The first active object with an enabled back handler that takes the key ends it.
// The event system sends the key (not while a keyboard is up: then the first back only closes
// the keyboard).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class IBackHandler {
  public:
    virtual ~IBackHandler() = default;
    // True when it took the key: it closed something, or it is a view that cannot be left yet.
    virtual bool OnBack() = 0;
};

// A screen's way back: the first of its controls that shows and can be pressed is pressed (its
// close, back or "no thanks" button). With none showing the key stops here when `blocks` (an ad
// whose close control is not there yet), else it goes on to what is under the screen.
class BackAction : public ComponentT<BackAction>, public IBackHandler {
  public:
    std::vector<Ref<GameObject>> controls;
    bool blocks = true;

    bool OnBack() override;
    void RemapReferences(const CloneMap& map) override;
};

// Sends the back key to what is on top. False when nothing took it.
bool DispatchBack();

}  // namespace engine::ui
