#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/LayoutCheck.h"
#include "engine/ui/LayoutMarks.h"
#include "engine/render/Texture.h"
#include "tests/engine/ui/UiFixture.h"

namespace {

using namespace uitest;

class LayoutCheckTest : public UiTest {
  protected:
    Button& AddButton(const std::string& name, Vector2 anchor, Vector2 pos, Vector2 size, Transform* parent = nullptr) {
        Button& b = UiFactory::CreateButton(parent ? *parent : *root, name, name);
        b.gameObject().GetComponent<RectTransform>()->Place(anchor, pos, size);
        return b;
    }
    Text& AddText(const std::string& name, const std::string& s, float size, Vector2 box, Vector2 pos = {}) {
        Text& t = UiFactory::CreateText(*root, name, s, size, Color::white(), TextAnchor::MiddleCenter);
        t.gameObject().GetComponent<RectTransform>()->Place({0.5f, 0.5f}, pos, box);
        return t;
    }
    std::vector<LayoutFault> Check(LayoutCheckOptions o = {}) {
        if (o.width == 0) o.width = Screen::width(), o.height = Screen::height();
        return CheckLayout(o);
    }
    static int Count(const std::vector<LayoutFault>& f, LayoutFaultKind k, const std::string& path) {
        return static_cast<int>(std::count_if(f.begin(), f.end(), [&](const LayoutFault& x) {
            return x.kind == k && (x.path == path || x.otherPath == path);
        }));
    }
};

TEST_F(LayoutCheckTest, ReportsEachFaultWithBothPathsAndRects) {
    // Two buttons sharing 20 units of height (at 540 x 960 a unit is a pixel).
    AddButton("Sound", {0.5f, 0.5f}, {0, 40}, {300, 64});
    AddButton("Music", {0.5f, 0.5f}, {0, -4}, {300, 64});
    // Half off the right edge.
    AddButton("Edge", {1, 0}, {60, 100}, {160, 60});
    // A panel over the lower half of a button.
    AddButton("Under", {0.5f, 0}, {0, 300}, {200, 80});
    Image& lid = UiFactory::CreatePanel(*root, "Lid", Color::black());
    lid.gameObject().GetComponent<RectTransform>()->Place({0.5f, 0}, {0, 280}, {400, 40});
    AddText("Long", "A CAPTION FAR TOO LONG FOR ITS BOX", 30, {200, 40}, {0, 200});
    Text& split = AddText("Split", "UNBREAKABLEWORD", 30, {120, 200}, {0, -200});
    split.verticalOverflow = VerticalWrapMode::Overflow;

    const auto faults = Check();
    SCOPED_TRACE(Describe(faults));
    ASSERT_EQ(Count(faults, LayoutFaultKind::Overlap, "Canvas/Music"), 1);
    const auto overlap = *std::find_if(faults.begin(), faults.end(),
                                       [](const LayoutFault& f) { return f.kind == LayoutFaultKind::Overlap; });
    EXPECT_EQ(overlap.path, "Canvas/Sound");
    EXPECT_EQ(overlap.otherPath, "Canvas/Music");
    // Pixels from the top-left corner: Sound spans 408..472, Music 452..516.
    EXPECT_FLOAT_EQ(overlap.rect.y, 408);
    EXPECT_FLOAT_EQ(overlap.otherRect.y, 452);
    EXPECT_FLOAT_EQ(overlap.rect.height, 64);
    EXPECT_NE(Describe(overlap).find("Canvas/Sound [120,408 300x64] / Canvas/Music [120,452 300x64]"),
              std::string::npos);

    EXPECT_EQ(Count(faults, LayoutFaultKind::OutsideSafeArea, "Canvas/Edge"), 1);
    EXPECT_EQ(Count(faults, LayoutFaultKind::Covered, "Canvas/Under"), 1);
        EXPECT_EQ(Count(faults, LayoutFaultKind::TextOverflow, "Canvas/Long"), 1);
    EXPECT_EQ(Count(faults, LayoutFaultKind::TextCut, "Canvas/Split"), 1);
    // The label of the button off the edge is cut by the window; nothing else (the other labels
    // fit and are part of their buttons).
    EXPECT_EQ(Count(faults, LayoutFaultKind::TextCut, "Canvas/Edge/Text"), 1);
    EXPECT_EQ(faults.size(), 6u);
}

TEST_F(LayoutCheckTest, NestedControlsAndScreensUnderAFullOverlayAreNoFaults) {
    // The start screen's button under a full-screen overlay that takes every tap.
    AddButton("Play", {0.5f, 0}, {0, 100}, {200, 80});
    Image& overlay = UiFactory::CreatePanel(*root, "Overlay", Color(0, 0, 0, 0.9f), false);
    overlay.gameObject().GetComponent<RectTransform>()->Stretch();
    // Over it, a scroll view whose rows are buttons (inside the control that scrolls them), with
    // rows scrolled below its viewport.
    ScrollRect& list = UiFactory::CreateScrollView(*root, "List");
    list.gameObject().GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {400, 300});
    for (int i = 0; i < 8; ++i) {
        Button& row = UiFactory::CreateButton(list.content->transform(), "Row" + std::to_string(i), "ROW");
        row.gameObject().AddComponent<LayoutElement>().preferredHeight = 70;
    }
    // A page body that reaches the window's bottom edge: its second line straddles the edge.
    ScrollRect& body = UiFactory::CreateScrollView(*root, "Body");
    body.gameObject().GetComponent<RectTransform>()->Place({0.5f, 0}, {0, 0}, {400, 93});
    for (int i = 0; i < 3; ++i)
        UiFactory::CreateText(body.content->transform(), "Line" + std::to_string(i), "A LINE OF TEXT", 24)
            .gameObject()
            .AddComponent<LayoutElement>()
            .preferredHeight = 45;
    rt.RunFrames(2);

    const auto faults = Check();
    EXPECT_TRUE(faults.empty()) << Describe(faults);
}

TEST_F(LayoutCheckTest, ControlsAndTextsOverASubjectButNotItsOwnParts) {
    Image& picture = UiFactory::CreatePanel(*root, "Picture", Color::white(), false);
    picture.gameObject().GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 100}, {300, 300});
    Text& mark = UiFactory::CreateText(picture.transform(), "Watermark", "LOGO", 20, Color::white());
    mark.gameObject().GetComponent<RectTransform>()->Place({0, 1}, {60, -20}, {100, 30});
    AddButton("Share", {0.5f, 0.5f}, {0, -40}, {200, 60});  // its top 10 units over the picture
    AddText("Price", "250", 30, {100, 40}, {0, -160});       // clear of both subjects

    LayoutCheckOptions o;
    o.subjects.push_back({"picture", {}, &picture.gameObject()});
    o.subjects.push_back({"car", {200, 700, 140, 80}, nullptr});  // pixels, top-left: 700..780
    auto faults = Check(o);
    SCOPED_TRACE(Describe(faults));
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].kind, LayoutFaultKind::HidesSubject);
    EXPECT_EQ(faults[0].path, "Canvas/Share");
    EXPECT_EQ(faults[0].otherPath, "picture");

    // The price moved onto the car (its box spans 720..760 from the top).
    UiFactory::CreateText(*root, "Over", "250", 30, Color::white(), TextAnchor::MiddleCenter)
        .gameObject()
        .GetComponent<RectTransform>()
        ->Place({0.5f, 0.5f}, {0, -260}, {100, 40});
    faults = Check(o);
    EXPECT_EQ(Count(faults, LayoutFaultKind::HidesSubject, "Canvas/Over"), 1) << Describe(faults);
}

TEST_F(LayoutCheckTest, SafeAreaAndWindowSize) {
    AddButton("Top", {0.5f, 1}, {0, -10}, {200, 60});
    LayoutCheckOptions o;
    o.width = 1080, o.height = 2400;
    EXPECT_TRUE(Check(o).empty());
    o.safeArea = {0, 96, 1080, 2400 - 96 - 48};  // a notch at the top, a gesture bar below
    const auto faults = Check(o);
    ASSERT_EQ(faults.size(), 1u) << Describe(faults);
    EXPECT_EQ(faults[0].kind, LayoutFaultKind::OutsideSafeArea);
}

// What a player notices at a glance, each fault next to the same thing done right.
TEST_F(LayoutCheckTest, OneLineTextsPicturesEdgesAndMainActions) {
    // A title that wraps and one that fits; a number that wraps.
    AddText("WindowTitle", "Create your account", 34, {300, 100}, {0, 400});
    AddText("ShortTitle", "Log in", 34, {200, 90}, {0, 300});
    AddText("Amount", "1 000 000 000", 24, {110, 100}, {-150, 300});
    // A button whose label runs up to its frame; one with room.
    Button& tight = AddButton("Tight", {0.5f, 0.5f}, {0, 200}, {246, 60});
    Text& tightLabel = *tight.gameObject().GetComponentInChildren<Text>();
    tightLabel.SetText("ALL TOURNAMENTS");
    tightLabel.gameObject().GetComponent<RectTransform>()->Stretch();
    AddButton("Roomy", {0.5f, 0.5f}, {0, 120}, {300, 60});
    // A round picture drawn flattened, and one drawn square.
    auto disc = std::make_shared<render::Texture>(64, 64);
    Image& flat = UiFactory::CreatePanel(*root, "Flat", Color::white(), false);
    flat.texture = disc;
    flat.gameObject().GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {-150, 0}, {100, 80});
    Image& round = UiFactory::CreatePanel(*root, "Round", Color::white(), false);
    round.texture = disc;
    round.gameObject().GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {150, 0}, {90, 90});
    // A circle sprite in a panel (sliced without borders: it stretches) drawn taller than wide.
    Image& dot = UiFactory::CreatePanel(*root, "Dot", Color::white(), true);
    dot.sprite = UiFactory::CircleSprite();
    dot.gameObject().GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {-220, 100}, {24, 32});
    // A caption that runs into the progress bar under it; one clear of its bar.
    for (auto [name, y] : {std::pair{"Touching", 16.0f}, std::pair{"Apart", 34.0f}}) {
        RectTransform& group = Add(name);
        group.Place({0.5f, 0.5f}, {name[0] == 'T' ? -120.0f : 120.0f, -300}, {220, 80});
        Image& bar = UiFactory::CreateProgressBar(group.gameObject().transform(), "Bar", 0.5f);
        bar.transform().parent()->gameObject().GetComponent<RectTransform>()->Place({0.5f, 0}, {0, 10}, {200, 14});
        UiFactory::CreateText(group.gameObject().transform(), "Caption", "REWARD IN 8 S", 20, Color::white())
            .gameObject()
            .GetComponent<RectTransform>()
            ->Place({0.5f, 0}, {0, y}, {200, 30});
    }
    // A button 2 units from the left edge; one 20 units from the right.
    AddButton("Hugging", {0, 0.5f}, {2, -100}, {160, 60});
    AddButton("Clear", {1, 0.5f}, {-20, -100}, {160, 60});
    // A title over its subtitle, in one card.
    RectTransform& cardRect = Add("Card");
    cardRect.Place({0.5f, 0.5f}, {0, -200}, {400, 100});
    Transform& card = cardRect.gameObject().transform();
    for (auto [name, y] : {std::pair{"Name", 10.0f}, std::pair{"Line", -5.0f}})
        UiFactory::CreateText(card, name, name, 24, Color::white())
            .gameObject()
            .GetComponent<RectTransform>()
            ->Place({0.5f, 0.5f}, {0, y}, {300, 30});

    const auto faults = Check();
    SCOPED_TRACE(Describe(faults));
    EXPECT_EQ(Count(faults, LayoutFaultKind::TextWraps, "Canvas/WindowTitle"), 1);
    EXPECT_EQ(Count(faults, LayoutFaultKind::TextWraps, "Canvas/Amount"), 1);
    EXPECT_EQ(Count(faults, LayoutFaultKind::LabelCramped, "Canvas/Tight/Text"), 1);
    EXPECT_EQ(Count(faults, LayoutFaultKind::Distorted, "Canvas/Flat"), 1);
    EXPECT_EQ(Count(faults, LayoutFaultKind::NearEdge, "Canvas/Hugging"), 1);
    EXPECT_EQ(Count(faults, LayoutFaultKind::Overlap, "Canvas/Card/Name"), 1);
    EXPECT_EQ(Count(faults, LayoutFaultKind::Distorted, "Canvas/Dot"), 1);
    EXPECT_EQ(Count(faults, LayoutFaultKind::Overlap, "Canvas/Touching/Caption"), 1);
    const auto fault = *std::find_if(faults.begin(), faults.end(),
                                     [](const LayoutFault& f) { return f.kind == LayoutFaultKind::Distorted; });
    EXPECT_NE(Describe(fault).find("Canvas/Flat [70,440 100x80]"), std::string::npos);
    EXPECT_EQ(faults.size(), 8u);
}

TEST_F(LayoutCheckTest, MainActionOutOfViewAndTheBannerStrip) {
    // A form taller than its view: the main action below the fold, no scroll bar.
    ScrollRect& body = UiFactory::CreateScrollView(*root, "Body");
    body.gameObject().GetComponent<RectTransform>()->Stretch(0, 200, 0, 0);
    auto* group = body.content->gameObject().GetComponent<VerticalLayoutGroup>();
    if (!group) group = &body.content->gameObject().AddComponent<VerticalLayoutGroup>();
    for (int i = 0; i < 12; ++i)
        UiFactory::CreateText(body.content->transform(), "Line" + std::to_string(i), "A LINE", 24)
            .gameObject()
            .AddComponent<LayoutElement>()
            .preferredHeight = 70;
    Button& go = UiFactory::CreateButton(body.content->transform(), "Go", "GO");
    go.gameObject().AddComponent<LayoutElement>().preferredHeight = 70;
    go.gameObject().AddComponent<PrimaryAction>();
    // A banner strip over the bottom 100 units, on a canvas of its own, and a button under it.
    auto& adCanvas = UiFactory::CreateCanvas("Ads", 50, {540, 960}, 0.5f);
    Image& banner = UiFactory::CreatePanel(adCanvas.gameObject().transform(), "Banner", Color::black(), true);
    auto& brt = *banner.gameObject().GetComponent<RectTransform>();
    brt.SetAnchors({0, 0}, {1, 0});
    brt.pivot = {0.5f, 0};
    brt.sizeDelta = {0, 100};
    banner.gameObject().AddComponent<ScreenStrip>();
    AddButton("Low", {0.5f, 0}, {0, 60}, {200, 60});
    rt.RunFrames(2);

    auto faults = Check();
    EXPECT_EQ(Count(faults, LayoutFaultKind::PrimaryOutOfView, "Canvas/Body/Viewport/Content/Go"), 1) << Describe(faults);
    EXPECT_EQ(Count(faults, LayoutFaultKind::UnderBanner, "Canvas/Low"), 1) << Describe(faults);
    EXPECT_FLOAT_EQ(ScreenStrip::BottomPixels(540, 960), 100);
    EXPECT_FLOAT_EQ(ScreenStrip::BottomPixels(1080, 1920), 200);

    // The canvas takes the room above the strip; a scroll bar shows the form scrolls.
    canvas->avoidScreenStrips = true;
    Scrollbar& bar = UiFactory::CreateScrollbar(body.transform(), "Bar");
    body.verticalScrollbar = bar;
    rt.RunFrames(2);
    faults = Check();
    EXPECT_EQ(Count(faults, LayoutFaultKind::PrimaryOutOfView, "Canvas/Body/Viewport/Content/Go"), 0) << Describe(faults);
    EXPECT_EQ(Count(faults, LayoutFaultKind::UnderBanner, "Canvas/Low"), 0) << Describe(faults);
    EXPECT_FLOAT_EQ(canvas->layoutRect().y, 100);
    // Banner gone: the whole window again.
    banner.gameObject().SetActive(false);
    rt.RunFrames(1);
    canvas->UpdateLayout();
    EXPECT_FLOAT_EQ(canvas->layoutRect().y, 0);
}

}  // namespace
