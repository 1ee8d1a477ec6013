// Controls a player taps and types into: every platform window's way back to the game, and the
// form field bound to the toolkit's input field.
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTestDriver.h"
#include "platform/ads/AdsManager.h"
#include "platform/ui/shell/PlatformCanvas.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/Widgets.h"
#include "tests/platform/PlatformTestStores.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using engine::ui::UiTestDriver;
using platform::QuorvixUI;

// (landscape template, landscape window): the configuration picks the template, and a desktop
// window may have the other orientation.
class BackToGameTest : public platformtest::StoresFixture,
                       public ::testing::WithParamInterface<std::tuple<bool, bool>> {
  protected:
    // The screen size is set before the runtime, template and canvas exist, so everything built
    // afterwards sees the size of this case. QuorvixUI::Instance() is read only after Instantiate,
    // since the copy, not the template, is the one under test. If the assertion fails, gtest skips
    // the test body but still runs TearDown.
    void SetUp() override {
        StoresFixture::SetUp();
        landscape_ = std::get<0>(GetParam());
        const bool wide = std::get<1>(GetParam());
        // The window takes its shape from the second parameter alone, so a landscape template may
        // sit in a 540 by 960 window and the other way round.
        engine::Screen::Set(wide ? 960 : 540, wide ? 540 : 960);
        rt_ = std::make_unique<engine::Runtime>();
        ads_ = &engine::GameObject::Create("Ads").AddComponent<platform::AdsManager>();
        tmpl_ = engine::Template::Create("Canvas");
        platform::BuildPlatformCanvas(tmpl_->root(), landscape_);
        // The test looks objects up by paths that begin with "Platform/", so the copy has to carry
        // this name.
        engine::Instantiate(*tmpl_).name = "Platform";
        ui_ = QuorvixUI::Instance();
        ASSERT_NE(ui_, nullptr);
        rt_->Step();
    }
    // The runtime goes first, while the stores of the base fixture are still in place. The screen
    // size is static state shared by the whole process, so it is put back to portrait for the
    // tests that follow.
    void TearDown() override {
        rt_.reset();
        engine::Screen::Set(540, 960);
        StoresFixture::TearDown();
    }

    struct Shown {
        std::string path;  // below the canvas root
        std::function<void()> show;
    };
    // Every window as the window manager opens it.
    std::vector<Shown> AllWindows() {
        std::vector<Shown> out;
        // The container name becomes part of the lookup path, so it must match the object's name
        // under UIParent. Windows are opened by object, overlays by name.
        const auto add = [&](platform::ScreenContainer* c, const std::string& container) {
            for (const auto& w : c->windows) {
                // The closures outlive this loop, so each captures its own Ref by value instead of
                // a reference to the loop variable.
                engine::Ref<engine::GameObject> ref = w;
                out.push_back({container + "/" + w->name, [c, ref] { c->ShowWindow(ref.get()); }});
            }
            for (const auto& w : c->overlays) {
                const std::string name = w->name;
                out.push_back({container + "/" + name, [c, name] { c->ShowOverlay(name); }});
            }
        };
        add(ui_->onboardingTutorialUI.get(), "OnboardingTutorialScreen");
        add(ui_->landingScreenUI.get(), "LandingScreen");
        add(ui_->tournamentLobbyScreenUI.get(), "TournamentLobbyScreen");
        // These two screens are not taken from a container's lists, so each is added by hand with
        // its own way of opening.
        out.push_back({"BuyCoinsSuccessScreen", [this] { ui_->ShowBuyCoinsSuccessScreen(100); }});
        out.push_back({"FreeTokensPanel", [this] { ui_->freeTokensUI->SetActive(true); }});
        return out;
    }

    bool landscape_ = false;
    std::unique_ptr<engine::Runtime> rt_;
    // Plain pointers that own nothing; they are not to be used once TearDown has dropped the
    // runtime.
    platform::AdsManager* ads_ = nullptr;
    std::shared_ptr<engine::Template> tmpl_;
    QuorvixUI* ui_ = nullptr;
};

// A missing object, or one without a RectTransform, gives a default Rect instead of a crash.
engine::Rect WorldRect(const std::string& path) {
    auto* go = UiTestDriver().Find(path);
    auto* rt = go ? go->GetComponent<engine::ui::RectTransform>() : nullptr;
    return rt ? rt->worldRect() : engine::Rect{};
}

// The comparisons are strict, so parts that only share an edge do not overlap: spans 0 to 10 and
// 10 to 20 give 10 < 10, which is false.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

// Edges count as inside here, so a bar that runs the full width of the screen passes.
bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.xMin() >= outer.xMin() && inner.yMin() >= outer.yMin() && inner.xMax() <= outer.xMax() &&
           inner.yMax() <= outer.yMax();
}

// Each window shows a readable title and a control that a player can tap, laid out without
// overlaps inside the window; the tap leaves the platform: no window stays open (none comes back
// with the next opening) and the banner returns.
TEST_P(BackToGameTest, EveryWindowHasATitleAndAControlBackToTheGame) {
    const auto windows = AllWindows();
    // The exact count keeps the loop from passing on a short or empty list; it has to be updated
    // when a window is added or removed.
    ASSERT_EQ(windows.size(), 29u);
    for (const auto& w : windows) {
        SCOPED_TRACE(w.path);
        // Every round ends with the platform off, so it must be switched on before the window is
        // opened.
        ui_->EnableUI(true);
        w.show();
        rt_->Step();
        const std::string base = "Platform/UIParent/" + w.path;
        UiTestDriver driver;
        ASSERT_TRUE(driver.IsVisible(base + "/TitleBar/Title"));
        const std::string title = driver.GetText(base + "/TitleBar/Title");
        EXPECT_FALSE(title.empty());
        EXPECT_EQ(title.find("Window"), std::string::npos)
            << "a title for players, not an object name: " << title;
        const engine::Rect screen = WorldRect("Platform");
        const std::vector<engine::Rect> parts = {WorldRect(base + "/TitleBar"), WorldRect(base + "/Brand"),
                                                 WorldRect(base + "/Note"), WorldRect(base + "/BackToGame")};
        // Starting j at i + 1 compares each pair once and never a part with itself: four parts
        // make six pairs.
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(Inside(parts[i], screen)) << "part " << i;
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(Overlap(parts[i], parts[j])) << i << "/" << j;
        }
        ASSERT_TRUE(driver.Click(base + "/BackToGame"));
        rt_->Step();
        EXPECT_FALSE(ui_->isUIenabled());
        // Comparing with a filled optional also fails when no banner request was made at all.
        EXPECT_EQ(ads_->bannerRequested, std::optional<bool>(true));
        EXPECT_FALSE(driver.IsVisible(base));
        // While the platform is off, a window left active would be invisible through its parent.
        // Only a second opening shows whether the window itself was closed.
        ui_->EnableUI(true);
        rt_->Step();
        EXPECT_FALSE(driver.IsVisible(base)) << "reopening the platform brought the window back";
        ui_->EnableUI(false);
    }
}

// Combine yields the four pairs of template and window orientation. The generator gives each a
// distinct name, such as LandscapeCanvasInPortraitWindow for (true, false).
INSTANTIATE_TEST_SUITE_P(Orientations, BackToGameTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Landscape" : "Portrait") +
                                    "CanvasIn" + (std::get<1>(info.param) ? "Landscape" : "Portrait") +
                                    "Window";
                         });

class CustomInputTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Screen::Set(540, 960); }
    engine::Runtime rt_;
};

// Typing reaches the widget's text and its change handler (the highlight); a disabled widget no
// longer reacts, and an enabled one again does.
TEST_F(CustomInputTest, TypingReachesTheTextAndTheChangeHandler) {
    auto& canvas = engine::ui::UiFactory::CreateCanvas("Form");
    auto& input = platform::CreateCustomInput(canvas.transform(), "Email", "E-mail");
    rt_.Step();
    ASSERT_TRUE(input.textInput);
    EXPECT_FALSE(input.highlightedImage->activeSelf());
    EXPECT_TRUE(input.unhighlightedImage->activeSelf());
    EXPECT_FALSE(input.isValidImage->activeSelf());

    UiTestDriver driver;
    ASSERT_TRUE(driver.Type("Form/Email/Field", "ada@example.com"));
    EXPECT_EQ(input.text(), "ada@example.com");
    EXPECT_TRUE(input.highlightedImage->activeSelf());
    EXPECT_FALSE(input.unhighlightedImage->activeSelf());

    // The highlight is reset by hand, because it stays on after typing and would hide whether the
    // handler ran again.
    input.highlightedImage->SetActive(false);
    input.unhighlightedImage->SetActive(true);
    input.SetEnabled(false);
    // The caret goes to the end so that "x" is appended. The field itself still takes the text;
    // what a disabled widget drops is the reaction to the change.
    driver.Key(engine::Key::End);
    driver.TextInput("x");
    EXPECT_EQ(input.text(), "ada@example.comx");
    EXPECT_FALSE(input.highlightedImage->activeSelf());
    input.SetEnabled(true);
    // Text set from code must reach the toolkit's field as well as the highlight, just as typed
    // text does.
    input.SetText("grace@example.com");
    EXPECT_EQ(driver.GetText("Form/Email/Field"), "grace@example.com");
    EXPECT_TRUE(input.highlightedImage->activeSelf());
}

// A copy made from a template is bound to its own field: typing into it highlights the copy only,
// and the field going away first leaves the widget safe to disable and destroy.
TEST_F(CustomInputTest, CopiesBindToTheirOwnFieldAndOutliveIt) {
    // Each copy needs a canvas of its own, so the template's root gets one before the input is
    // added under it.
    auto tmpl = engine::Template::Create("FormTemplate");
    tmpl->root().AddComponent<engine::ui::RectTransform>();
    tmpl->root().AddComponent<engine::ui::Canvas>();
    platform::CreateCustomInput(tmpl->root().transform(), "Password", "Password",
                                engine::ui::InputField::ContentType::Password);
    engine::GameObject& a = engine::Instantiate(*tmpl);
    a.name = "A";
    engine::GameObject& b = engine::Instantiate(*tmpl);
    b.name = "B";
    b.transform().SetPosition({0, 0, 0});
    rt_.Step();
    auto* inA = a.transform().Find("Password")->gameObject().GetComponent<platform::CustomInput>();
    auto* inB = b.transform().Find("Password")->gameObject().GetComponent<platform::CustomInput>();
    ASSERT_TRUE(inA && inB);
    // A reference left pointing at the template's field would be non-null too, so the parentage is
    // checked.
    EXPECT_TRUE(inA->textInput->gameObject().transform().IsChildOf(a.transform()));
    b.SetActive(false);  // B's canvas would cover A's at the same place

    UiTestDriver driver;
    ASSERT_TRUE(driver.Type("A/Password/Field", "s3cret"));
    EXPECT_EQ(inA->text(), "s3cret");
    EXPECT_EQ(inB->text(), "");
    EXPECT_TRUE(inA->highlightedImage->activeSelf());
    EXPECT_FALSE(inB->highlightedImage->activeSelf());

    // With the field gone, text() gives an empty string, and SetText and SetEnabled have to cope
    // without it. The widget is destroyed after that, and the last step runs a frame with both
    // gone.
    engine::DestroyImmediate(inA->textInput->gameObject());
    EXPECT_EQ(inA->text(), "");
    inA->SetText("ignored");
    inA->SetEnabled(false);
    engine::DestroyImmediate(a);
    rt_.Step();
}

}  // namespace
