#pragma once
// Builds the platform canvas under a root object: the window manager, the three screen
// containers with their windows (under "UIParent", inactive until the platform opens), and above
// them the popup, the alert dialog and the loading bar (hidden). The content templates for
// portrait and landscape are made from it.
#include "engine/core/GameObject.h"

#include <functional>
#include <map>
#include <string>

namespace platform {

struct PlatformCanvasLayout {
    bool landscape = false;
    // Reference resolution of the canvas: 540 x 960 in portrait, 960 x 540 in landscape.
    int referenceWidth() const { return landscape ? 960 : 540; }
    int referenceHeight() const { return landscape ? 540 : 960; }
};

// The canvas's layout marker, read by the drawing side.
class PlatformCanvas : public engine::ComponentT<PlatformCanvas> {
  public:
    PlatformCanvasLayout layout;
};

// Fills one window: `window` is the empty full-screen panel the container made, already named
// and in its place; the builder adds the screen's objects and components (see ScreenKit.h).
using WindowBuilder = std::function<void(engine::GameObject& window, const PlatformCanvasLayout& layout)>;
// The screens by window name; a window without one shows a placeholder with BACK TO GAME.
using WindowBuilders = std::map<std::string, WindowBuilder, std::less<>>;

// Fills `root` (normally a template's root) with the canvas; returns root.
engine::GameObject& BuildPlatformCanvas(engine::GameObject& root, bool landscape,
                                        const WindowBuilders& builders = {});

}  // namespace platform
