#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/input/SdlInput.h"

using namespace engine;

namespace {

struct InputTest : ::testing::Test {
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

struct Edges {
    bool down, held, up;
    bool operator==(const Edges&) const = default;
};
Edges Pointer() {
    return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)};
}
Edges KeyState(Key k) {
    return {Input::GetKeyDown(k), Input::GetKey(k), Input::GetKeyUp(k)};
}

// Records what the pointer looked like to a component during each frame's Update.
struct PointerProbe : ComponentT<PointerProbe> {
    std::vector<Edges> seen;
    void Update() override { seen.push_back(Pointer()); }
};

}  // namespace

// Press, hold, release between frames of a running engine: each edge shows in exactly one frame.
TEST_F(InputTest, EdgesBetweenFramesBelongToTheNextFrame) {
    Runtime rt;
    rt.AddSystem(std::make_shared<InputSystem>());
    SceneManager::Register("InputProbe",
                           [](Scene&) { GameObject::Create("Probe").AddComponent<PointerProbe>(); });
    ASSERT_TRUE(rt.LoadSceneNow("InputProbe"));
    auto* probe = FindObjectOfType<PointerProbe>();
    ASSERT_NE(probe, nullptr);

    Input::SimulatePointer({100, 200}, true);
    rt.Step();  // pressed
    rt.Step();  // held
    Input::SimulatePointer({120, 210}, false);
    rt.Step();  // released
    rt.Step();  // nothing
    Input::SimulatePointer({5, 5}, true);
    Input::SimulatePointer({5, 5}, false);
    rt.Step();  // a tap inside one gap: both edges, not held

    const std::vector<Edges> expected = {{true, true, false},
                                         {false, true, false},
                                         {false, false, true},
                                         {false, false, false},
                                         {true, false, true}};
    EXPECT_EQ(probe->seen, expected);
    EXPECT_EQ(Input::mousePosition(), Vector3(5, 5, 0));
}

// Without a running frame (tools, plain tests) simulated input applies at once, and BeginFrame
// clears the edges but keeps what is held.
TEST_F(InputTest, KeysAndTextWithoutRuntime) {
    Input::SimulateKey(Key::Escape, true);
    EXPECT_EQ(KeyState(Key::Escape), (Edges{true, true, false}));
    Input::BeginFrame();
    EXPECT_EQ(KeyState(Key::Escape), (Edges{false, true, false}));
    Input::SimulateKey(Key::Escape, true);  // a repeat is not a new press
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
    Input::SimulateKey(Key::Left_Ctrl, true);
    EXPECT_TRUE(Input::ctrlHeld());
    Input::SimulateKey(Key::Escape, false);
    EXPECT_EQ(KeyState(Key::Escape), (Edges{false, false, true}));
    EXPECT_FALSE(Input::GetKey(Key::Unknown));

    Input::SimulateComposition("ni", 2);
    EXPECT_EQ(Input::textInput().composition, "ni");
    Input::SimulateText("你");
    Input::SimulateText("好");
    EXPECT_EQ(Input::textInput().committed, "你好");
    EXPECT_EQ(Input::textInput().composition, "");
    Input::BeginFrame();
    EXPECT_EQ(Input::textInput().committed, "");

    Input::SimulateScroll({0, 2});
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 2));
    Input::BeginFrame();
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));

    Input::SetClipboardText("copied");
    EXPECT_EQ(Input::GetClipboardText(), "copied");
}

// SDL events: window points become drawable pixels with the origin at the bottom left; the first
// touch drives the pointer, the mouse events SDL synthesises from touches are ignored.
TEST_F(InputTest, SdlEventsMapToPointerKeysAndText) {
    const PointerScale scale{2.0f, 2.0f, 1080, 1920};
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = 0;
    e.button.x = 10;
    e.button.y = 20;
    EXPECT_TRUE(FeedSdlEvent(e, scale));
    EXPECT_EQ(Pointer(), (Edges{true, true, false}));
    EXPECT_EQ(Input::mousePosition(), Vector3(20, 1920 - 40, 0));

    e.type = SDL_MOUSEBUTTONUP;
    FeedSdlEvent(e, scale);
    Input::BeginFrame();
    EXPECT_EQ(Pointer(), (Edges{false, false, false}));

    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = SDL_TOUCH_MOUSEID;
    FeedSdlEvent(e, scale);
    EXPECT_FALSE(Input::GetMouseButton(0)) << "touch-synthesised mouse events must not press twice";

    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 7;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.75f;
    FeedSdlEvent(e, scale);
    EXPECT_EQ(Pointer(), (Edges{true, true, false}));
    EXPECT_EQ(Input::mousePosition(), Vector3(270, 480, 0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);

    e.tfinger.fingerId = 8;  // a second finger does not move the pointer
    e.tfinger.x = 0.9f;
    FeedSdlEvent(e, scale);
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::mousePosition(), Vector3(270, 480, 0));

    Input::BeginFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    e.type = SDL_FINGERUP;
    e.tfinger.fingerId = 7;
    e.tfinger.x = 0.25f;
    FeedSdlEvent(e, scale);
    EXPECT_EQ(Pointer(), (Edges{false, false, true}));
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 1);

    e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_AC_BACK;  // the phone's back button
    FeedSdlEvent(e, scale);
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    e.key.repeat = 1;
    Input::BeginFrame();
    FeedSdlEvent(e, scale);
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));

    e = {};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "é");
    FeedSdlEvent(e, scale);
    EXPECT_EQ(Input::textInput().committed, "é");
    e = {};
    e.type = SDL_TEXTEDITING;
    std::snprintf(e.edit.text, sizeof e.edit.text, "%s", "ka");
    e.edit.start = 1;
    FeedSdlEvent(e, scale);
    EXPECT_EQ(Input::textInput().composition, "ka");
    EXPECT_EQ(Input::textInput().compositionCursor, 1);
}
