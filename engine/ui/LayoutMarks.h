#pragma once
// Marks that tell the layout (and the layout check) what an object is for.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine::ui {

// The main action of a window or screen (LOG IN, PLAY, CONTINUE): the layout check reports one
// that is outside the first view with no sign that the view scrolls.
class PrimaryAction : public ComponentT<PrimaryAction> {};

// Shrinks its object (its transform's scale, about the pivot) so that its rect fits inside its
// parent's with `margin` units to spare on every side: a dialog card on a short landscape window
// or above a banner. Never grows it.
class ScaleToFit : public ComponentT<ScaleToFit> {
  public:
    float margin = 12;

  protected:
    void LateUpdate() override;
};

// Keeps the Text on its object on one line: when the text at its own size is wider than its rect,
// the size comes down (to `minFontSize` at least) until it fits. Titles, captions, numbers.
class FitTextToWidth : public ComponentT<FitTextToWidth> {
  public:
    float minFontSize = 14;
    bool IsLookOnly() const override { return true; }
    // Fits the size to the rect as laid out now (what every frame does); true when it changed.
    bool Fit();

  protected:
    void LateUpdate() override { Fit(); }

  private:
    float baseSize_ = 0, lastWidth_ = -1;
    std::string lastText_;
};

// A strip along the bottom of the window that its object takes for itself (a banner ad): while it
// is active, every canvas with `avoidScreenStrips` lays out in the window above it. The strip's
// height is its rect's height on its own canvas (bottom-anchored, canvas units).
class ScreenStrip : public ComponentT<ScreenStrip> {
  public:
    ScreenStrip() = default;
    ScreenStrip(const ScreenStrip&) = default;
    ~ScreenStrip() override;
    // The strips' height in window pixels for a window of that size (0 when none is active).
    static float BottomPixels(int width, int height);
    // The active strips.
    static const std::vector<ScreenStrip*>& Active();

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine::ui
