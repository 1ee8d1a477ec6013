#pragma once
// The platform's one look, and the builders every platform window is made with: a page (title
// bar and a body column that scrolls when it is taller than the window), texts, buttons, fields,
// rows and cards. Windows built from these read alike in portrait and landscape: the column is
// at most `kColumnMaxWidth` wide and centred, and everything in it stacks top-down, each element
// reporting its height to the column's layout.
//
// Builders make objects and set the components' references; they add no listeners that capture
// objects (a template is copied, and a captured pointer would name the template's object).
// Screen components bind their buttons in Awake, on the live copy.
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/ui/ButtonStyle.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Palette.h"
#include "engine/ui/Text.h"
#include "platform/ui/shell/ShellElements.h"
#include "platform/ui/shell/Widgets.h"

#include <memory>
#include <string>

namespace platform::kit {

// ---- palette (the one palette of every screen, engine/ui/Palette.h) ----
using namespace engine::ui::palette;
inline constexpr engine::Color kFacebook = engine::ui::kFacebookBlue;

// ---- type sizes and metrics (canvas units) ----
inline constexpr float kTitleSize = 32;
inline constexpr float kHeadingSize = 28;
inline constexpr float kBodySize = 22;
inline constexpr float kSmallSize = 18;
inline constexpr float kButtonTextSize = engine::ui::kButtonCaptionSize;
inline constexpr float kMainButtonTextSize = engine::ui::kMainCaptionSize;
inline constexpr float kTitleBarHeight = 96;
inline constexpr float kButtonHeight = 76;
inline constexpr float kFieldHeight = 68;
inline constexpr float kColumnMaxWidth = 500;
inline constexpr float kMargin = 24;
inline constexpr float kSpacing = 18;

engine::ui::RectTransform& Rect(engine::GameObject& go);
// The height (and optionally width) the enclosing layout gives the object.
void SetHeight(engine::GameObject& go, float height);
void SetWidth(engine::GameObject& go, float width);
void SetFlexibleWidth(engine::GameObject& go, float weight = 1);

// ---- pages ----
struct PageOptions {
    bool back = true;    // a back arrow at the left of the title bar
    bool close = false;  // a close cross at the right of the title bar
    bool scroll = true;  // the body scrolls when taller than the window
};

struct Page {
    engine::GameObject* window = nullptr;
    engine::GameObject* titleBar = nullptr;
    ShellText* title = nullptr;
    ShellButton* back = nullptr;   // "TitleBar/Back"
    ShellButton* close = nullptr;  // "TitleBar/Close"
    // Right side of the title bar, for a balance or a small action (empty, 200 wide).
    engine::GameObject* titleBarRight = nullptr;
    // The column the window's content goes in: a vertical layout, top-down, centred.
    engine::GameObject* body = nullptr;
};

// Fills a window panel (a full-screen panel that the screen container made): background colour,
// title bar, and the body column ("Body/Viewport/Content" when it scrolls, "Body" otherwise).
Page BuildPage(engine::GameObject& window, const std::string& title, const PageOptions& options = {});

// A column of its own inside any rect: a vertical layout at most kColumnMaxWidth wide, centred.
engine::GameObject& Column(engine::Transform& parent, const std::string& name, float spacing = kSpacing);

// ---- texts (each sized by its content's height at the column's width) ----
ShellText& Title(engine::Transform& parent, const std::string& name, const std::string& text);
ShellText& Heading(engine::Transform& parent, const std::string& name, const std::string& text,
                   engine::ui::TextAnchor anchor = engine::ui::TextAnchor::MiddleCenter);
ShellText& Paragraph(engine::Transform& parent, const std::string& name, const std::string& text,
                     engine::ui::TextAnchor anchor = engine::ui::TextAnchor::UpperCenter,
                     float size = kBodySize, engine::Color color = kMutedText);
// A field's caption above it ("EMAIL").
ShellText& Label(engine::Transform& parent, const std::string& name, const std::string& text);
// A text at a fixed place (not in a layout): stretched over its parent with the insets.
ShellText& TextIn(engine::Transform& parent, const std::string& name, const std::string& text, float size,
                  engine::ui::TextAnchor anchor, engine::Color color = kText, bool bold = false);

// ---- buttons: the toolkit's button with a ShellButton on the same object and the caption as a
// ShellText on its child "Text" ----
// The one button style (engine/ui/ButtonStyle.h), used by Button below, by the dialogs and by the
// game's own screens.
using engine::ui::ButtonStyle;
using engine::ui::StyleButton;
inline constexpr float kButtonInset = engine::ui::kButtonCaptionInset;
ShellButton& Button(engine::Transform& parent, const std::string& name, const std::string& caption,
                     ButtonStyle style = ButtonStyle::Primary, engine::Ref<ShellText>* captionOut = nullptr);
// A square button with a glyph or a short word, for title bars and rows ("<", "X", "SHOW").
ShellButton& SmallButton(engine::Transform& parent, const std::string& name, const std::string& glyph,
                         engine::Vector2 size = {64, 64}, ButtonStyle style = ButtonStyle::Link,
                         engine::Ref<ShellText>* captionOut = nullptr);
// The caption of a kit button.
ShellText* Caption(ShellButton& button);

// Binds a button to a member of the screen component that owns it, through a reference that
// reads empty once the component is gone (so a copied screen binds its own buttons in Awake).
template <class Self, class Handler>
void Bind(const engine::Ref<ShellButton>& button, Self* self, Handler handler) {
    auto* b = button.get();
    if (!b) return;
    engine::Ref<Self> ref(self);
    b->AddListener([ref, handler] {
        if (auto* s = ref.get()) (s->*handler)();
    });
}

// ---- fields ----
// A CustomInput at field height, with the kit's colours.
CustomInput& Field(engine::Transform& parent, const std::string& name, const std::string& placeholder,
                   engine::ui::InputField::ContentType type = engine::ui::InputField::ContentType::Standard);

// ---- structure ----
// A horizontal row at `height`: children take their preferred widths (SetWidth), and those made
// flexible (SetFlexibleWidth) share what is left.
engine::GameObject& Row(engine::Transform& parent, const std::string& name, float height,
                        float spacing = 12);
// A rounded card with a vertical layout inside (padding 20); its height follows its content.
engine::GameObject& Card(engine::Transform& parent, const std::string& name,
                         engine::Color color = kCard);
// A template for the rows and cards a list copies: its root is a rounded card in `color`; the
// caller gives it its layout and height.
std::shared_ptr<engine::Template> CardTemplate(const std::string& name, engine::Color color = kCard);
engine::GameObject& Spacer(engine::Transform& parent, float height);
// A thin line across the column.
engine::GameObject& Divider(engine::Transform& parent);
// A picture holder (ShellImage on a toolkit Image), optionally round.
ShellImage& Picture(engine::Transform& parent, const std::string& name, engine::Vector2 size,
                    bool round = false);
// A countdown (CountdownTimer) of four cells, each its value over its caption: DAYS, HRS, MIN, SEC.
engine::GameObject& Countdown(engine::Transform& parent, const std::string& name, float valueSize);

// ---- a screen's references (each may read empty once its object is gone) ----
inline void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (auto* g = go.get()) g->SetActive(active);
}
inline void SetText(const engine::Ref<ShellText>& t, const std::string& text) {
    if (auto* s = t.get()) s->text = text;
}
// Shows or hides the button's object.
inline void SetVisible(const engine::Ref<ShellButton>& b, bool shown) {
    if (auto* btn = b.get()) btn->gameObject().SetActive(shown);
}
inline void SetInteractable(const engine::Ref<ShellButton>& b, bool on) {
    if (auto* btn = b.get()) btn->interactable = on;
}
inline std::string TextOf(const engine::Ref<CustomInput>& input) {
    auto* in = input.get();
    return in ? in->text() : std::string();
}

}  // namespace platform::kit
