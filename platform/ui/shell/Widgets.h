#pragma once
// The small widgets several platform screens share: the countdown, the list with optional header
// and footer rows and paging, the highlighted input and the tab button.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/InputField.h"
#include "platform/ui/shell/Dialogs.h"
#include "platform/ui/shell/ShellElements.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class CountdownTimer : public engine::ComponentT<CountdownTimer> {
  public:
    engine::Ref<ShellText> daysTextLabel, hoursTextLabel, minutesTextLabel, secondsTextLabel;
    engine::Ref<ShellText> daysDisplayTextLabel, hoursDisplayTextLabel, minutesDisplayTextLabel,
        secondsDisplayTextLabel;
    engine::Ref<engine::GameObject> secondsTextLabelBG;
    engine::TaskHandle counter;
    int secondsRemaining = 0;

    // Counts down once per second while more than 0 remain; the labels follow every frame.
    void Init(int seconds, bool purpleBackground);
    // Called once when a countdown started above 0 reaches 0.
    std::function<void()> onFinished;

    struct Labels {
        std::string days, hours, minutes, seconds;
    };
    // Days, hours and minutes as two digits ("00" when less than one unit remains); seconds as
    // the plain number.
    static Labels Split(int seconds);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Update() override;

  private:
    engine::Task Count();
    void ShowLabels();
};

class ListBox : public engine::ComponentT<ListBox> {
  public:
    engine::Ref<engine::GameObject> listItemsHolder;
    engine::Ref<engine::GameObject> header, footer;
    engine::Ref<ShellScrollView> scrollRect, scroll;

    std::vector<float> points;
    int screens = 1;
    float stepSize = 0;
    bool LerpH = false, LerpV = false;
    float targetH = 0, targetV = 0;
    bool snapInH = true, snapInV = true;
    int currentIndex = 0;

    void AddItem(engine::GameObject& row);
    void ClearList();
    engine::GameObject* GetItem(int index) const;
    engine::GameObject* GetItem() const { return listItemsHolder.get(); }
    engine::GameObject* Header() const { return header.get(); }

    void SetUpForScreenCount(int screenCount);
    void next();
    void back();
    void ManualDrag(int _currentIndex);
    void OnDrag();
    void DragEnd();
    void DidSelectItem();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Update() override;

  private:
    int NearestPoint(float position) const;
};

// A form field: the toolkit's input field with a highlighted and an unhighlighted frame, a
// validity mark and a verifying indicator. Every change of the field's text (typing, pasting,
// SetText) runs onTextInputChange while the widget is enabled.
class CustomInput : public engine::ComponentT<CustomInput> {
  public:
    engine::Ref<engine::GameObject> highlightedImage, unhighlightedImage, isValidImage;
    engine::Ref<engine::ui::InputField> textInput;
    engine::Ref<LoadingBar> isVerifying;

    // The field's text ("" without a field).
    std::string text() const;
    void SetText(const std::string& utf8);

    // Highlights the field: highlighted frame on, unhighlighted frame off.
    void onTextInputChange();
    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

  private:
    void Bind();
    void Unbind();
    engine::Ref<engine::ui::InputField> boundTo_;
    engine::EventHandle changeHandle_ = 0;
};

// Builds a CustomInput under `parent`: a frame pair around an input field (a thin outline while
// untouched, an accent outline once edited) and a validity mark at its right end, hidden.
CustomInput& CreateCustomInput(
    engine::Transform& parent, const std::string& name, const std::string& placeholder,
    engine::ui::InputField::ContentType type = engine::ui::InputField::ContentType::Standard);

class CustomButton : public engine::ComponentT<CustomButton> {
  public:
    engine::Ref<ShellText> btnTxt;
    engine::Ref<engine::GameObject> underline;
    engine::Color selectedClr = engine::Color::white();
    engine::Color deselectedClr{0.6f, 0.6f, 0.6f, 1.0f};

    void SelectBtn();
    void DeselectBtn();
    void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace platform
