#pragma once
// The screen kit's layouts that follow the window's shape: a window that drops its decorations
// when short, groups of controls that go into two columns when the window is wide, and a page of
// an illustration beside (or above) its text. Each is a component on the window, set up by the
// window's builder and applied as the window is laid out.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "platform/ui/shell/ScreenKit.h"

#include <string>
#include <vector>

namespace platform::kit {

// A group of controls in the column, stacked top-down; its height follows what is shown in it.
engine::GameObject& Section(engine::Transform& parent, const std::string& name);

// A window in a short window (landscape): its decorations (brand line, spacers, big marks) go
// and its buttons get lower, so that every choice shows without scrolling. Follows the window's
// height as laid out.
class CompactWhenShort : public engine::ComponentT<CompactWhenShort> {
  public:
    static constexpr float kShortHeight = 700;
    std::vector<engine::Ref<engine::GameObject>> extras, buttons;

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void LateUpdate() override;

  private:
    bool applied_ = false, compact_ = false;
};

// A window's groups of controls: one above the other in the scrolling body of the page, or in
// two columns side by side while the window is wide and short (a phone held sideways), where
// the single column would leave most of the controls below the fold.
class TwoColumnsWhenWide : public engine::ComponentT<TwoColumnsWhenWide> {
  public:
    static constexpr float kMaxWideHeight = 700;
    engine::Ref<engine::GameObject> tallBody, tallContent, wideBody, wideLeft, wideRight;
    struct Group {
        engine::Ref<engine::GameObject> object;
        bool right = false;  // its column when wide
    };
    std::vector<Group> groups;  // in the order of the single column

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void LateUpdate() override;

  private:
    bool wide_ = false;
};

// Adds TwoColumnsWhenWide to a page's window, with the two halves it moves the groups into.
TwoColumnsWhenWide& TwoColumns(engine::GameObject& window, const Page& page);
// A group of controls (a Section in the page's body) for TwoColumnsWhenWide; `right` is its
// column when wide.
engine::Transform& ColumnGroup(TwoColumnsWhenWide& columns, const Page& page, const std::string& name, bool right);

// Places the illustration, the text column and the actions (page dots and buttons) for the
// canvas's shape: in a tall canvas the illustration on top, the text under it and the actions at
// the bottom; in a wide one the illustration at the left and the text over the actions at the
// right. The illustration (drawn at `artSize`) is scaled to its area.
class ArtPageLayout : public engine::ComponentT<ArtPageLayout> {
  public:
    engine::Ref<engine::GameObject> art, artScene, body, actions;
    float actionsHeight = 200;
    engine::Vector2 artSize{440, 300};

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void OnEnable() override { Apply(); }
    void LateUpdate() override { Apply(); }

  private:
    void Apply();
};

}  // namespace platform::kit
