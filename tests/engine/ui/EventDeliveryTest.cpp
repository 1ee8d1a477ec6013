/*
 * Drives the UI event system with simulated pointers, keys and text, and checks which object
 * receives what. Most tests build a small object tree under the fixture's root canvas, act through
 * the test driver, and compare the handler calls that Recorder and ClickOnly append to one shared
 * list, in order. Others look at component state, such as toggles, button looks and text fields.
 * Two tests feed the Input class instead, so that events travel through InputSystem and a frame
 * step before they reach the UI.
 */
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "tests/engine/ui/UiFixture.h"

using namespace uitest;

namespace {

// Shared by all handlers, so the order of calls across different objects can be compared. The
// fixture empties it before each test, and tests empty it again between stages.
std::vector<std::string> g_log;

// Logs the pointer events it handles, with its object's name.
class Recorder : public ComponentT<Recorder>,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
  public:
    void OnPointerDown(PointerEventData&) override { Log("down"); }
    void OnPointerUp(PointerEventData&) override { Log("up"); }
    void OnPointerClick(PointerEventData&) override { Log("click"); }
    void OnBeginDrag(PointerEventData&) override { Log("begin"); }
    // Drag moves are counted and not logged, since their number depends on how finely a gesture is
    // cut up; the exact list comparisons would otherwise break.
    void OnDrag(PointerEventData&) override { ++drags; }
    void OnEndDrag(PointerEventData&) override { Log("end"); }
    int drags = 0;

  private:
    // Entries read like "Panel.down", so one string shows both the receiver and the event.
    void Log(const char* what) { g_log.push_back(gameObject().name + "." + what); }
};

// Handles clicks and nothing else, so presses, releases and drags on its object have to go to a
// parent that handles them.
class ClickOnly : public ComponentT<ClickOnly>, public IPointerClickHandler {
  public:
    void OnPointerClick(PointerEventData&) override { g_log.push_back(gameObject().name + ".click"); }
};

}  // namespace

class EventDelivery : public UiTest {
  protected:
    void SetUp() override { g_log.clear(); }
    // panel (handler) > card (no handler) > label (raycast target, no handler)
    void BuildNest() {
        // The offsets add up through the nesting: the label starts at 50 + 10 = 60 on both axes
        // and measures 100 by 40, so the point (70, 70) used by the tests lies on it.
        Image& panel = UiFactory::CreatePanel(*root, "Panel", Color::white());
        panel.GetComponent<RectTransform>()->Place({0, 0}, {0, 0}, {400, 400});
        panel.gameObject().AddComponent<Recorder>();
        Image& card = UiFactory::CreatePanel(panel.gameObject().transform(), "Card", Color::white());
        card.GetComponent<RectTransform>()->Place({0, 0}, {50, 50}, {200, 200});
        Text& label = UiFactory::CreateText(card.gameObject().transform(), "Label", "hi");
        // Makes the label itself the raycast's hit, so events start two levels below the only
        // handler and have to climb.
        label.raycastTarget = true;
        label.GetComponent<RectTransform>()->Place({0, 0}, {10, 10}, {100, 40});
    }
    UiTestDriver ui;
};

TEST_F(EventDelivery, PointerEventsBubbleFromTheInnermostTargetToTheNearestHandler) {
    BuildNest();
    EXPECT_EQ(&ui.events().Raycast({70, 70})->gameObject(), ui.Find("Canvas/Panel/Card/Label"));
    ASSERT_TRUE(ui.Click("Canvas/Panel/Card/Label"));
    EXPECT_EQ(g_log, (std::vector<std::string>{"Panel.down", "Panel.up", "Panel.click"}));

    // A handler closer to the target takes the event; it goes no further.
    g_log.clear();
    ui.Find("Canvas/Panel/Card")->AddComponent<ClickOnly>();
    ASSERT_TRUE(ui.Click("Canvas/Panel/Card/Label"));
    // Down and up still go to the panel (the card has no down handler), the click to the card.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Panel.down", "Panel.up", "Card.click"}));

    // Releasing somewhere else is no click (the move made it a drag of the panel).
    g_log.clear();
    // The release point lies outside the 400 by 400 panel. The panel still gets the release,
    // because it took the press.
    ui.PointerDown({70, 70});
    ui.PointerUp({500, 900});
    EXPECT_EQ(g_log, (std::vector<std::string>{"Panel.down", "Panel.begin", "Panel.up", "Panel.end"}));
}

TEST_F(EventDelivery, DragGoesToTheDragHandlerAndCancelsTheClick) {
    BuildNest();
    // With a click handler on the card, a click that survived the drag would show up as
    // Card.click; the list below must not contain it.
    ui.Find("Canvas/Panel/Card")->AddComponent<ClickOnly>();
    ASSERT_TRUE(ui.Drag("Canvas/Panel/Card/Label", {0, 60}, 6));
    auto* rec = ui.Find("Canvas/Panel")->GetComponent<Recorder>();
    EXPECT_EQ(g_log, (std::vector<std::string>{"Panel.down", "Panel.begin", "Panel.up", "Panel.end"}));
    // The 60 units are covered in six steps of 10. The bound of five leaves room for a step that
    // only starts the drag.
    EXPECT_GE(rec->drags, 5);
    // A small move under the threshold is still a click.
    g_log.clear();
    ui.PointerDown({70, 70});
    // A shift of (4, 2) is about 4.5 units long, small enough to count as a shaky click.
    ui.PointerMove({74, 72});
    ui.PointerUp({74, 72});
    EXPECT_EQ(g_log, (std::vector<std::string>{"Panel.down", "Panel.up", "Card.click"}));
}

TEST_F(EventDelivery, TopmostCanvasAndLaterSiblingsWinAndGroupsCanPassRaycasts) {
    BuildNest();
    Canvas& over = UiFactory::CreateCanvas("Overlay", 10);
    Image& cover = UiFactory::CreatePanel(over.gameObject().transform(), "Cover", Color::white());
    cover.GetComponent<RectTransform>()->Stretch();
    cover.gameObject().AddComponent<ClickOnly>();
    EXPECT_FALSE(ui.Click("Canvas/Panel/Card/Label"));  // covered: the driver refuses
    // Sends the pointer events by position, past the driver's own visibility check, to see who
    // really receives them.
    ui.PointerDown({70, 70});
    ui.PointerUp({70, 70});
    // The panel below gets no press or release, although the cover handles neither: events climb
    // to parents, not to whatever lies underneath on the screen.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Cover.click"}));

    // A group that passes raycasts lets the canvas below take them.
    g_log.clear();
    cover.gameObject().AddComponent<CanvasGroup>().blocksRaycasts = false;
    EXPECT_TRUE(ui.Click("Canvas/Panel/Card/Label"));
    EXPECT_EQ(g_log.back(), "Panel.click");
    // A lower sort order goes below the game canvas.
    over.sortOrder = -1;
    // Blocking is switched on again, so the click can get through only because of the new sort
    // order.
    cover.gameObject().GetComponent<CanvasGroup>()->blocksRaycasts = true;
    EXPECT_TRUE(ui.Click("Canvas/Panel/Card/Label"));
}

TEST_F(EventDelivery, ButtonsClickUntilDisabledAndShowTheirStates) {
    Button& b = UiFactory::CreateButton(*root, "Play", "PLAY");
    int clicks = 0;
    const EventHandle h = b.onClick.Add([&] { ++clicks; });
    b.onClick.Add([&] { clicks += 10; });
    ASSERT_TRUE(ui.Click("Canvas/Play"));
    // Both listeners ran: 1 + 10. With the first removed, the next click adds only 10 and gives
    // 21, and with none left the count stays there.
    EXPECT_EQ(clicks, 11);
    b.onClick.Remove(h);
    ui.Click("Canvas/Play");
    EXPECT_EQ(clicks, 21);
    b.onClick.RemoveAll();
    ui.Click("Canvas/Play");
    EXPECT_EQ(clicks, 21);

    b.onClick.Add([&] { ++clicks; });
    b.interactable = false;
    EXPECT_TRUE(ui.Click("Canvas/Play"));  // the click arrives and is ignored
    EXPECT_EQ(clicks, 21);
    EXPECT_EQ(b.currentState(), Selectable::State::Disabled);
    // Applies the look directly, so the tint can be checked without stepping a frame.
    b.ApplyLook();
    auto* bg = b.GetComponent<Image>();
    EXPECT_LT(bg->tint.r, 1.0f);
    // The whole button, label included, is drawn faded.
    render::DrawList2D drawn;
    canvas->BuildOverlay(drawn, 540, 960);
    ASSERT_FALSE(drawn.vertices.empty());
    // Vertex alpha runs from 0 to 255, and the extra 1 allows for rounding: a disabledAlpha of 0.5
    // would give a limit of 128.5.
    for (const auto& v : drawn.vertices) EXPECT_LE(v.a, 255 * b.colors.disabledAlpha + 1);
    // A disabled button still stops the click from reaching a handler behind it.
    root->gameObject().AddComponent<ClickOnly>();
    ui.Click("Canvas/Play");
    EXPECT_TRUE(g_log.empty());

    // A group that is not interactable disables everything inside it.
    b.interactable = true;
    EXPECT_EQ(b.currentState(), Selectable::State::Highlighted);  // the pointer is still on it
    // The button's own flag is on again here, so only the group can be what stops the click.
    b.gameObject().AddComponent<CanvasGroup>().interactable = false;
    ui.Click("Canvas/Play");
    EXPECT_EQ(clicks, 21);
    b.GetComponent<CanvasGroup>()->interactable = true;

    Vector2 c;
    ASSERT_TRUE(ui.ScreenCenter("Canvas/Play", c));
    ui.PointerMove(c);
    EXPECT_EQ(b.currentState(), Selectable::State::Highlighted);
    ui.PointerDown(c);
    EXPECT_EQ(b.currentState(), Selectable::State::Pressed);
    // Pressed must look darker than merely highlighted; the red channel is enough to tell.
    EXPECT_LT(bg->tint.r, b.colors.highlightedColor.r);
    ui.PointerUp(c);
    ui.PointerMove({1, 1});
    EXPECT_EQ(b.currentState(), Selectable::State::Selected);  // the last one clicked
    // Only this last press and release counted, 21 + 1; the clicks made while the button or its
    // group was disabled added nothing.
    EXPECT_EQ(clicks, 22);
}

TEST_F(EventDelivery, TogglesFlipRaiseChangesAndKeepOneOnInAGroup) {
    Toggle& a = UiFactory::CreateToggle(*root, "A", "Sound");
    // Moves the first toggle away from the second, so that each can be clicked separately.
    a.GetComponent<RectTransform>()->anchoredPosition = {0, 100};
    Toggle& b = UiFactory::CreateToggle(*root, "B", "Music", true);
    std::vector<bool> changes;
    a.onValueChanged.Add([&](bool on) { changes.push_back(on); });
    rt.Step();
    ASSERT_TRUE(ui.Click("Canvas/A"));
    EXPECT_TRUE(a.isOn());
    EXPECT_TRUE(ui.Find("Canvas/A/Background/Checkmark")->GetComponent<Text>()->enabled());
    ui.Click("Canvas/A");
    EXPECT_FALSE(a.isOn());
    EXPECT_FALSE(ui.Find("Canvas/A/Background/Checkmark")->GetComponent<Text>()->enabled());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    a.SetIsOnWithoutNotify(true);
    // The silent setter changes the state without calling the listener, so the list keeps its two
    // entries.
    EXPECT_EQ(changes.size(), 2u);

    auto& group = root->gameObject().AddComponent<ToggleGroup>();
    a.group = &group;
    b.group = &group;
    // The first toggle was on when it joined the group, so the start is set explicitly: a off, b
    // on. The click on a must then switch b off by itself.
    a.SetIsOn(false);
    b.SetIsOn(true);
    ui.Click("Canvas/A");
    EXPECT_TRUE(a.isOn());
    EXPECT_FALSE(b.isOn());
    ui.Click("Canvas/A");  // the one that is on cannot be switched off
    EXPECT_TRUE(a.isOn());
    EXPECT_EQ(group.ActiveToggle(), &a);
}

TEST_F(EventDelivery, EventSystemReadsThePointerFromInput) {
    rt.AddSystem(std::make_shared<InputSystem>());
    // Input keeps its state in static members shared between tests, so it is reset here and again
    // at the end.
    Input::Reset();
    // Makes the event system take its pointer from Input, in place of direct calls from the
    // driver.
    ui.events().readInput = true;
    Button& b = UiFactory::CreateButton(*root, "Go", "GO");
    int clicks = 0;
    b.onClick.Add([&] { ++clicks; });
    Vector2 c;
    ASSERT_TRUE(ui.ScreenCenter("Canvas/Go", c));
    Input::SimulatePointer(c, true);
    rt.Step();
    Input::SimulatePointer(c, false);
    rt.Step();
    EXPECT_EQ(clicks, 1);
    // A quick tap: press and release between two frames.
    for (int i = 0; i < 3; ++i) {
        // Both changes fall before a single step. Looking only at the final state of each frame
        // would show a pointer that was never down and miss the tap.
        Input::SimulatePointer(c, true);
        Input::SimulatePointer(c, false);
        rt.Step();
    }
    // One click from before plus one for each of the three quick taps.
    EXPECT_EQ(clicks, 4);
    // A release and the next press between two frames: the first tap ends, the second begins.
    Input::SimulatePointer(c, true);
    rt.Step();
    Input::SimulatePointer(c, false);
    // The pointer is down before and after this frame, yet a release lies in between. That must
    // finish the first click and start a second, taking the count from 4 to 6.
    Input::SimulatePointer(c, true);
    rt.Step();
    Input::SimulatePointer(c, false);
    rt.Step();
    EXPECT_EQ(clicks, 6);
    Input::Reset();
}

TEST_F(EventDelivery, DriverReportsVisibility) {
    BuildNest();
    EXPECT_TRUE(ui.IsVisible("Canvas/Panel/Card/Label"));
    // Asked for the card, which has no text of its own, the driver returns the text of the label
    // inside it.
    EXPECT_EQ(ui.GetText("Canvas/Panel/Card"), "hi");
    EXPECT_FALSE(ui.IsVisible("Canvas/Nothing"));
    ui.Find("Canvas/Panel/Card")->SetActive(false);
    EXPECT_FALSE(ui.IsVisible("Canvas/Panel/Card/Label"));
    EXPECT_EQ(ui.GetText("Canvas/Panel/Card/Label"), "hi");  // found while inactive
    ui.Find("Canvas/Panel/Card")->SetActive(true);
    ui.Find("Canvas/Panel")->AddComponent<CanvasGroup>().alpha = 0;
    EXPECT_FALSE(ui.IsVisible("Canvas/Panel/Card/Label"));
    // Each cause of invisibility is undone before the next is tried, so that one left over cannot
    // explain a later result.
    ui.Find("Canvas/Panel")->GetComponent<CanvasGroup>()->alpha = 1;
    // Moved outside a mask, or off screen.
    ui.Find("Canvas/Panel/Card")->AddComponent<RectMask2D>();
    // The masked card is only 200 wide, so a label shifted by 500 lies fully outside it.
    ui.Find("Canvas/Panel/Card/Label")->GetComponent<RectTransform>()->anchoredPosition = {500, 0};
    EXPECT_FALSE(ui.IsVisible("Canvas/Panel/Card/Label"));
    ui.Find("Canvas/Panel")->GetComponent<RectTransform>()->anchoredPosition = {-1000, 0};
    EXPECT_FALSE(ui.IsVisible("Canvas/Panel"));
}

TEST_F(EventDelivery, TextAndCompositionArriveThroughInput) {
    rt.AddSystem(std::make_shared<InputSystem>());
    Input::Reset();
    ui.events().readInput = true;
    InputField& f = UiFactory::CreateInputField(*root, "Name", "Name");
    f.ActivateInputField();
    EXPECT_TRUE(Input::isTextInputActive());
    Input::SimulateComposition("\xE3\x81\x8B", 1);
    rt.Step();
    EXPECT_EQ(f.composition(), "\xE3\x81\x8B");
    // The composition is cleared before the final text is sent, as when an input method commits;
    // both arrive in the same step.
    Input::SimulateComposition("", 0);
    Input::SimulateText("\xE6\xBC\xA2!");
    rt.Step();
    EXPECT_EQ(f.text(), "\xE6\xBC\xA2!");
    rt.Step();  // typed text is read once
    EXPECT_EQ(f.text(), "\xE6\xBC\xA2!");
    Input::SimulateKey(Key::Backspace, true);
    rt.Step();
    Input::SimulateKey(Key::Backspace, false);
    // Backspace removes one whole character, the exclamation mark, and leaves the three bytes of
    // the other one together.
    EXPECT_EQ(f.text(), "\xE6\xBC\xA2");
    f.DeactivateInputField();
    EXPECT_FALSE(Input::isTextInputActive());
    Input::Reset();
}

namespace {
// Removes its own object at once when pressed or released.
class SelfDestroyer : public ComponentT<SelfDestroyer>, public IPointerDownHandler, public IPointerUpHandler {
  public:
    // Chooses the event that destroys the object: true for the press, false for the release.
    bool onDown = true;
    void OnPointerDown(PointerEventData&) override {
        if (onDown) DestroyImmediate(gameObject());
    }
    void OnPointerUp(PointerEventData&) override {
        if (!onDown) DestroyImmediate(gameObject());
    }
};
}  // namespace

// The event system must not use an object again after a handler has destroyed it. The first round
// destroys it on the press, so move and release come later; the second destroys it on the release,
// just before a click would follow.
TEST_F(EventDelivery, HandlersThatDestroyTheirObjectAtOnceAreSafe) {
    for (bool onDown : {true, false}) {
        Image& w = UiFactory::CreatePanel(*root, "Doomed", Color::white());
        w.gameObject().AddComponent<SelfDestroyer>().onDown = onDown;
        // A click delivered in spite of the destruction would appear in the log as Doomed.click.
        w.gameObject().AddComponent<ClickOnly>();
        Vector2 c;
        ASSERT_TRUE(ui.ScreenCenter("Canvas/Doomed", c));
        ui.PointerDown(c);
        ui.PointerMove(c + Vector2{0, 30});
        ui.PointerUp(c);
        // Also needed for the loop: the second round creates an object with the same name and must
        // not find the old one.
        EXPECT_EQ(ui.Find("Canvas/Doomed"), nullptr);
        EXPECT_TRUE(g_log.empty());
    }
}
