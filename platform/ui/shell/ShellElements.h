#pragma once
// The small elements the shell's dialogs and widgets are made of: a text, an image and a button
// with a listener list. They hold the state the platform code sets and reads; drawing them is
// the UI toolkit's part (engine/ui), attached to the same objects.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A text the platform code sets; a UI toolkit text on the same object shows it.
class ShellText : public engine::ComponentT<ShellText> {
  public:
    std::string text;
    engine::Color color = engine::Color::white();
    bool syncColor = false;  // also drive the shown text's colour (tab buttons)

  protected:
    void LateUpdate() override;
};

// A picture the platform code sets; a UI toolkit image on the same object shows it (in white,
// in place of its sprite) once one is set.
class ShellImage : public engine::ComponentT<ShellImage> {
  public:
    std::shared_ptr<engine::render::Texture> texture;

  protected:
    void LateUpdate() override;

  private:
    std::shared_ptr<engine::render::Texture> shown_;
};

// A button's click listeners, run in the order they were added. Taps on a UI toolkit button on
// the same object arrive here.
class ShellButton : public engine::ComponentT<ShellButton> {
  public:
    using Action = std::function<void()>;
    bool interactable = true;
    void AddListener(Action a) {
        if (a) listeners_.push_back(std::move(a));
    }
    void RemoveAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    // What a tap does: nothing while the button is hidden or not interactable.
    void Click();

  protected:
    void Awake() override;
    // The toolkit button follows `interactable` (it fades while off).
    void LateUpdate() override;

  private:
    std::vector<Action> listeners_;
};

// A scroll view's state: normalised positions (0 to 1), which axes scroll, elasticity, inertia.
class ShellScrollView : public engine::ComponentT<ShellScrollView> {
  public:
    bool horizontal = true;
    bool vertical = false;
    float horizontalNormalizedPosition = 0;
    float verticalNormalizedPosition = 1;
    float elasticity = 0.1f;
    bool inertia = true;
};

}  // namespace platform
