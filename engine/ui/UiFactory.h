#pragma once
// Building standard widgets in code, with the toolkit's default look: each call creates the
// objects a widget is made of (frame, label, caret, viewport, handle...) under a parent and
// returns the main component. Screens restyle the parts afterwards as they like.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine::ui {

class Canvas;

struct UiTheme {
    Color background = Color::Hex(0x161A26);
    Color panel = Color::Hex(0x232A3B);
    Color primary = Color::Hex(0x3D7BFF);
    Color accent = Color::Hex(0xFFB020);
    Color text = Color::Hex(0xF2F4F8);
    Color mutedText = Color::Hex(0x9AA3B5);
    Color field = Color::Hex(0xFFFFFF);
    Color fieldText = Color::Hex(0x1A1D26);
    Color placeholder = Color::Hex(0x8A90A0);
    float fontSize = 22;
};

class UiFactory {
  public:
    static UiTheme& theme();
    // A rounded rectangle (corner radius 8 units) for sliced frames, and a filled circle.
    static std::shared_ptr<Sprite> RoundedSprite();
    static std::shared_ptr<Sprite> CircleSprite();

    static Canvas& CreateCanvas(const std::string& name, int sortOrder = 0,
                                Vector2 referenceResolution = {540, 960}, float matchWidthOrHeight = 0.5f);
    // An empty UI object (RectTransform, centred, 100×100).
    static GameObject& CreateObject(Transform& parent, const std::string& name);
    static Image& CreatePanel(Transform& parent, const std::string& name, Color color, bool rounded = true);
    static Text& CreateText(Transform& parent, const std::string& name, const std::string& text,
                            float fontSize = 0, Color color = Color::clear(),
                            TextAnchor alignment = TextAnchor::MiddleLeft);
    static Button& CreateButton(Transform& parent, const std::string& name, const std::string& label);
    static Toggle& CreateToggle(Transform& parent, const std::string& name, const std::string& label,
                                bool on = false);
    static InputField& CreateInputField(Transform& parent, const std::string& name,
                                        const std::string& placeholder,
                                        InputField::ContentType type = InputField::ContentType::Standard);
    static Scrollbar& CreateScrollbar(Transform& parent, const std::string& name,
                                      Scrollbar::Direction direction = Scrollbar::Direction::BottomToTop);
    // A scroll view whose "Viewport/Content" stacks its children (a vertical or horizontal layout
    // group sized to fit), with a scroll bar for the scrolling axis.
    static ScrollRect& CreateScrollView(Transform& parent, const std::string& name, bool vertical = true,
                                        bool withScrollbar = true);
    // A progress bar: returns the filled image (fillAmount is the progress).
    static Image& CreateProgressBar(Transform& parent, const std::string& name, float progress);
};

}  // namespace engine::ui
