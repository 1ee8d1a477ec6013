#pragma once
// A screen-space canvas: the root of a UI hierarchy. It lays out its subtree (rects, groups,
// fitters), draws it in hierarchy order (parents under children, earlier siblings under later
// ones) as a 2D overlay, and answers hit tests. Several canvases stack by sortOrder (higher on
// top; equal orders in the order they were enabled).
//
// Scaling: ConstantPixelSize uses scaleFactor pixels per canvas unit. ScaleWithScreenSize fits
// the referenceResolution to the screen, matching its width (0), its height (1) or a mix, so the
// same layout serves portrait and landscape windows.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Overlay2D.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

class Graphic;
class RectTransform;

class Canvas : public ComponentT<Canvas>, public render::OverlayProvider {
  public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    int sortOrder = 0;
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1;
    Vector2 referenceResolution{540, 960};
    float matchWidthOrHeight = 0.5f;
    // A press on this canvas's raycast targets is its own: the scene below does not read it as
    // play input (an ad over the game).
    bool takesPointerFromScene = false;
    // Lays out in the window above the active screen strips (a banner), not in the whole window.
    bool avoidScreenStrips = false;

    Canvas() = default;
    Canvas(const Canvas& o);
    ~Canvas() override;

    // Pixels per canvas unit for a screen size, and the canvas size in units.
    float ScaleFor(int screenWidth, int screenHeight) const;
    float scale() const { return scale_; }
    Vector2 size() const { return size_; }
    // The part of the canvas its subtree lays out in (units): the whole canvas, less the screen
    // strips when it avoids them.
    Rect layoutRect() const { return layoutRect_; }

    // Lays out the subtree for the screen (the current Screen size by default).
    void UpdateLayout(int screenWidth, int screenHeight);
    void UpdateLayout();
    // Every enabled canvas.
    static void UpdateAllLayouts();

    int overlaySortOrder() const override { return sortOrder; }
    void BuildOverlay(render::DrawList2D& out, int screenWidth, int screenHeight) override;

    // The innermost raycast-target graphic under a pointer (pixels, origin bottom-left), or null.
    Graphic* Raycast(Vector2 pixelPosition) const;
    Vector2 PixelToCanvas(Vector2 pixelPosition) const { return pixelPosition / scale_; }

    // While a canvas lays out or draws its subtree: its scale; 0 otherwise.
    static float CurrentLayoutScale();

    // Enabled canvases, topmost first.
    static std::vector<Canvas*> SortedForRaycast();
    // Whether the topmost canvas hit at that pixel (origin bottom-left) takes the pointer from the
    // scene (`takesPointerFromScene`).
    static bool PointerTakenFromScene(Vector2 pixelPosition);
    static const std::vector<Canvas*>& All() { return Enabled(); }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    static std::vector<Canvas*>& Enabled();
    float scale_ = 1;
    Vector2 size_;
    Rect layoutRect_{};
    int screenHeight_ = 0;
    uint64_t enableOrder_ = 0;
};

// The canvas an object is drawn by (the nearest Canvas above or on it), or null.
Canvas* CanvasOf(const GameObject& go);

}  // namespace engine::ui
