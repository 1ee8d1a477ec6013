/*
 * Runs a one-second countdown, keeps a row list that can also page sideways, and ties an input
 * field and a tab caption to their visual states. The countdown task only lowers a number, and a
 * per-frame update turns it into label text. Paging works the same way: the page calls and the end
 * of a drag set a target position, and the list's update eases the scroll view toward it.
 * References are held weakly and tested before use, so a widget with some parts missing still
 * works. A copied widget must have its references remapped to its own objects.
 */
#include "platform/ui/shell/Widgets.h"

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace platform {

// ---- countdown ----

CountdownTimer::Labels CountdownTimer::Split(int seconds) {
    // Each unit is cut off before the next is read, so a skipped branch leaves its "00". 93784
    // gives 01 day with 7384 left, 02 hours with 184 left, 03 minutes and 04 seconds. Two digits
    // is a minimum width: 100 days prints as "100".
    Labels l{"00", "00", "00", ""};
    int rest = seconds;
    if (rest >= 86400) {
        l.days = fmt::format("{:02}", rest / 86400);
        rest %= 86400;
    }
    if (rest >= 3600) {
        l.hours = fmt::format("{:02}", rest / 3600);
        rest %= 3600;
    }
    if (rest >= 60) {
        l.minutes = fmt::format("{:02}", rest / 60);
        rest %= 60;
    }
    // Two digits like the other cells; a time already past shows as zero.
    l.seconds = fmt::format("{:02}", std::max(rest, 0));
    return l;
}

// Restarts cleanly when called during a running countdown. With 0 or less the task ends at once
// without calling onFinished, and the labels show zeros from the next update.
void CountdownTimer::Init(int seconds, bool /*purpleBackground*/) {
    secondsRemaining = seconds;
    for (auto* label :
         {daysTextLabel.get(), hoursTextLabel.get(), minutesTextLabel.get(), secondsTextLabel.get()})
        if (label) label->text.clear();
    // The time scale is global, so starting a countdown also ends any pause or slow motion
    // elsewhere.
    engine::Time::SetTimeScale(1.0f);
    // Two live tasks would both lower secondsRemaining and the time would run at double speed.
    if (counter.valid()) StopTask(counter);
    counter = StartTask(Count());
}

engine::Task CountdownTimer::Count() {
    if (secondsRemaining <= 0) co_return;
    while (secondsRemaining > 0) {
        co_await engine::Wait(1.0f);
        --secondsRemaining;
    }
    // The labels are written before the callback, so whatever onFinished does, it finds them at
    // zero and not at the last frame's value.
    ShowLabels();
    if (onFinished) onFinished();
}

void CountdownTimer::ShowLabels() {
    const Labels l = Split(secondsRemaining);
    if (auto* t = daysTextLabel.get()) t->text = l.days;
    if (auto* t = hoursTextLabel.get()) t->text = l.hours;
    if (auto* t = minutesTextLabel.get()) t->text = l.minutes;
    if (auto* t = secondsTextLabel.get()) t->text = l.seconds;
}

// Reads secondsRemaining afresh each frame, so a value written from outside shows without a
// restart.
void CountdownTimer::Update() {
    ShowLabels();
}

void CountdownTimer::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(daysTextLabel, hoursTextLabel, minutesTextLabel, secondsTextLabel, daysDisplayTextLabel,
                 hoursDisplayTextLabel, minutesDisplayTextLabel, secondsDisplayTextLabel, secondsTextLabelBG);
}

// ---- list ----

void ListBox::AddItem(engine::GameObject& row) {
    // The new row lands after the footer, so the pinned rows are moved back to the ends: header,
    // A, footer plus B becomes header, A, B, footer. A header or footer kept outside the holder is
    // left where it is.
    auto* holder = listItemsHolder.get();
    if (!holder) return;
    row.transform().SetParent(&holder->transform(), false);
    if (auto* h = header.get(); h && h->transform().parent() == &holder->transform())
        h->transform().SetAsFirstSibling();
    if (auto* f = footer.get(); f && f->transform().parent() == &holder->transform())
        f->transform().SetAsLastSibling();
}

void ListBox::ClearList() {
    auto* holder = listItemsHolder.get();
    if (!holder) return;
    // Collected first, because unparenting a child during the index loop would shift the ones
    // after it and skip some.
    std::vector<engine::GameObject*> doomed;
    auto& t = holder->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        engine::GameObject& child = t.GetChild(i).gameObject();
        if (&child == header.get() || &child == footer.get()) continue;
        doomed.push_back(&child);
    }
    // Taken out of the list at once, destroyed at the end of the frame.
    for (auto* child : doomed) {
        child->SetActive(false);
        child->transform().SetParent(nullptr, false);
        engine::Destroy(*child);
    }
}

// The index counts the holder's children as they stand, so with a header inside the holder, index
// 0 is the header and the first row is 1.
engine::GameObject* ListBox::GetItem(int index) const {
    auto* holder = listItemsHolder.get();
    if (!holder || index < 0 || index >= holder->transform().childCount()) return nullptr;
    return &holder->transform().GetChild(index).gameObject();
}

void ListBox::SetUpForScreenCount(int screenCount) {
    LerpH = true;
    screens = screenCount;
    scroll = GetComponent<ShellScrollView>();
    // Inertia would keep moving the view while Update eases it to a page.
    if (auto* s = scroll.get()) s->inertia = false;
    points.clear();
    if (screenCount <= 0) return;
    // A single page has no gap to divide by: screenCount - 1 would be 0.
    if (screenCount == 1) {
        points.push_back(0.0f);
        return;
    }
    // Spreads the pages evenly over the scroll range 0 to 1: three pages give a step of 0.5 and
    // the points 0, 0.5 and 1.
    stepSize = 1.0f / static_cast<float>(screenCount - 1);
    for (int i = 0; i < screenCount; ++i) points.push_back(static_cast<float>(i) * stepSize);
}

void ListBox::next() {
    if (points.empty()) return;
    if (currentIndex < static_cast<int>(points.size()) - 1) {
        ++currentIndex;
        targetH = points[currentIndex];
        LerpH = true;
    }
}

void ListBox::back() {
    if (points.empty()) return;
    if (currentIndex > 0) {
        --currentIndex;
        targetH = points[currentIndex];
        LerpH = true;
    }
}

// Moves the view only; currentIndex keeps its value, so next and back still step from the page it
// names.
void ListBox::ManualDrag(int _currentIndex) {
    if (_currentIndex < 0 || _currentIndex >= static_cast<int>(points.size())) return;
    targetH = points[_currentIndex];
    LerpH = true;
}

// Stops the easing so that Update doesn't pull against the finger; DragEnd starts it again.
void ListBox::OnDrag() {
    LerpH = false;
    LerpV = false;
}

// With points 0, 0.5 and 1, position 0.7 gives index 1 (distance 0.2 against 0.3). An exact tie
// keeps the lower index. Callers must rule out an empty list, for which 0 is returned too.
int ListBox::NearestPoint(float position) const {
    int best = 0;
    for (int i = 1; i < static_cast<int>(points.size()); ++i)
        if (std::fabs(points[i] - position) < std::fabs(points[best] - position)) best = i;
    return best;
}

void ListBox::DragEnd() {
    auto* s = scroll.get() ? scroll.get() : scrollRect.get();
    if (!s || points.empty()) return;
    if (s->horizontal && snapInH) {
        currentIndex = NearestPoint(s->horizontalNormalizedPosition);
        targetH = points[currentIndex];
        LerpH = true;
    }
    // The vertical axis snaps to the same points but leaves currentIndex alone, which follows the
    // horizontal page.
    if (s->vertical && snapInV) {
        targetV = points[NearestPoint(s->verticalNormalizedPosition)];
        LerpV = true;
    }
}

void ListBox::DidSelectItem() {
    engine::Log::Info("Button clicked = {}", currentIndex);
}

void ListBox::Update() {
    auto* s = scroll.get() ? scroll.get() : scrollRect.get();
    if (!s) return;
    // The share of the remaining distance covered this frame: elasticity 0.1 at 60 frames a second
    // gives about 0.083. The steps shrink as the target nears, so the easing ends once within
    // 0.01.
    const float factor = s->elasticity * 50.0f * engine::Time::deltaTime();
    if (LerpH) {
        s->horizontalNormalizedPosition =
            engine::Mathf::Lerp(s->horizontalNormalizedPosition, targetH, factor);
        if (std::fabs(s->horizontalNormalizedPosition - targetH) < 0.01f) LerpH = false;
    }
    if (LerpV) {
        s->verticalNormalizedPosition = engine::Mathf::Lerp(s->verticalNormalizedPosition, targetV, factor);
        if (std::fabs(s->verticalNormalizedPosition - targetV) < 0.01f) LerpV = false;
    }
}

void ListBox::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(listItemsHolder, header, footer, scrollRect, scroll);
}

// ---- input and tab button ----

std::string CustomInput::text() const {
    auto* f = textInput.get();
    return f ? f->text() : std::string();
}

void CustomInput::SetText(const std::string& utf8) {
    if (auto* f = textInput.get()) f->SetText(utf8);
}

void CustomInput::onTextInputChange() {
    if (auto* go = highlightedImage.get()) go->SetActive(true);
    if (auto* go = unhighlightedImage.get()) go->SetActive(false);
}

// Bound while enabled, to the field named now: a field set after the widget was enabled (built in
// code) is bound from Start on.
void CustomInput::Bind() {
    // Makes repeated calls harmless: OnEnable and Start both come here, and a second listener on
    // the same field is never added. A changed textInput falls through and is rebound.
    if (boundTo_.get() == textInput.get() && (changeHandle_ || !textInput)) return;
    Unbind();
    auto* field = textInput.get();
    if (!field) return;
    // The listener is stored in the field, which may outlive this widget, so it holds a reference
    // that can read empty instead of a bare this.
    engine::Ref<CustomInput> self(this);
    changeHandle_ = field->onValueChanged.Add([self](const std::string&) {
        if (auto* s = self.get()) s->onTextInputChange();
    });
    boundTo_ = textInput;
}

void CustomInput::Unbind() {
    // The field may have been replaced or destroyed since: unbind from the one bound to.
    if (auto* field = boundTo_.get()) field->onValueChanged.Remove(changeHandle_);
    boundTo_ = {};
    changeHandle_ = 0;
}

void CustomInput::OnEnable() {
    Bind();
}

void CustomInput::Start() {
    Bind();
}

void CustomInput::OnDisable() {
    Unbind();
}

void CustomInput::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(highlightedImage, unhighlightedImage, isValidImage, textInput, isVerifying);
}

CustomInput& CreateCustomInput(engine::Transform& parent, const std::string& name,
                               const std::string& placeholder, engine::ui::InputField::ContentType type) {
    using engine::ui::UiFactory;
    engine::GameObject& root = UiFactory::CreateObject(parent, name);
    root.GetComponent<engine::ui::RectTransform>()->sizeDelta = {420, 64};
    // Both frames reach 3 units past the root on every side and are made before the field, which
    // covers their middle and leaves an outline. They take no raycasts, so taps go to the field.
    const auto frame = [&](const char* n, engine::Color c) -> engine::GameObject& {
        auto& img = UiFactory::CreatePanel(root.transform(), n, c, true);
        img.raycastTarget = false;
        img.gameObject().GetComponent<engine::ui::RectTransform>()->Stretch(-3, -3, -3, -3);
        return img.gameObject();
    };
    engine::GameObject& unhighlighted = frame("Unhighlighted", engine::Color::Hex(0x59607A));
    engine::GameObject& highlighted = frame("Highlighted", engine::Color::Hex(0x1FB5A8));
    highlighted.SetActive(false);
    auto& field = UiFactory::CreateInputField(root.transform(), "Field", placeholder, type);
    field.gameObject().GetComponent<engine::ui::RectTransform>()->Stretch();
    auto& valid = UiFactory::CreatePanel(root.transform(), "IsValid", engine::Color::Hex(0x2BC48A), false);
    valid.sprite = UiFactory::CircleSprite();
    valid.raycastTarget = false;
    valid.gameObject().GetComponent<engine::ui::RectTransform>()->Place({1, 0.5f}, {-22, 0}, {20, 20});
    valid.gameObject().SetActive(false);

    // The references are set after the component is added, so an OnEnable that runs during the add
    // finds no field, and Start does the binding. isVerifying stays empty here.
    auto& input = root.AddComponent<CustomInput>();
    input.highlightedImage = highlighted;
    input.unhighlightedImage = unhighlighted;
    input.isValidImage = valid.gameObject();
    input.textInput = field;
    return input;
}

void CustomButton::SelectBtn() {
    if (auto* t = btnTxt.get()) {
        t->color = selectedClr;
        // Without syncColor the new colour would stay in the ShellText and not reach the text on
        // screen.
        t->syncColor = true;
    }
    if (auto* u = underline.get()) u->SetActive(true);
}

// Affects this tab alone: selecting one tab doesn't deselect another, so the owner has to call
// this on the previous one.
void CustomButton::DeselectBtn() {
    if (auto* t = btnTxt.get()) {
        t->color = deselectedClr;
        t->syncColor = true;
    }
    if (auto* u = underline.get()) u->SetActive(false);
}

void CustomButton::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(btnTxt, underline);
}

}  // namespace platform
