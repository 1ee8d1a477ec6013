#pragma once
// "ui-gallery": one screen with every widget of the UI toolkit, for looking at them
// (vanto --screenshot FILE --scene ui-gallery) and trying them in a window.
namespace engine {
class Scene;
}

namespace content {

inline constexpr const char* kUiGalleryScene = "ui-gallery";

void RegisterUiGallery();
// Builds the gallery into the scene being built (also usable without a registry).
void BuildUiGallery();

}  // namespace content
