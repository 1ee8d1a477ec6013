/*
 * Checks the rects that anchors, scaling and layout groups produce. Each test builds elements on
 * the fixture's canvas, runs a layout pass and compares the resulting rects with numbers worked
 * out by hand. Rects are in canvas units with y growing upwards from the bottom-left corner, so
 * they stay the same when only the pixel scale changes. Tests that alter a property run the pass
 * again before they read a rect.
 */
#include <vector>

#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiFixture.h"

using namespace uitest;

namespace {

struct Screenful {
    int w, h;
    float scale;  // expected pixels per unit (reference 540×960, match 0.5)
};

struct Placement {
    const char* name;
    // Where both anchors coincide, size is the element's own size; where they are apart, it is
    // added to the span between them, so a negative value insets the element.
    Vector2 anchorMin, anchorMax, pivot, position, size;
    // Expected rect in canvas units as a function of the canvas size.
    Rect (*expect)(Vector2 canvas);
};

const Placement kPlacements[] = {
    {"top-right corner",
     {1, 1},
     {1, 1},
     {1, 1},
     {-10, -20},
     {100, 50},
     [](Vector2 c) {
         // The pivot is the top-right corner, at (c.x - 10, c.y - 20); taking off the 100 x 50
         // size gives the bottom-left corner.
         return Rect{c.x - 110, c.y - 70, 100, 50};
     }},
    {"stretched with insets",
     {0, 0},
     {1, 1},
     {0.5f, 0.5f},
     {-10, -10},
     {-60, -80},
     [](Vector2 c) {
         // The centre lies at c.x / 2 - 10 and the width is c.x - 60, so the left edge is c.x / 2
         // - 10 - (c.x - 60) / 2 = 20. The bottom edge comes to 30 the same way.
         return Rect{20, 30, c.x - 60, c.y - 80};
     }},
    {"bottom centre",
     {0.5f, 0},
     {0.5f, 0},
     {0.5f, 0},
     {0, 10},
     {200, 40},
     [](Vector2 c) {
         return Rect{c.x / 2 - 100, 10, 200, 40};
     }},
    {"top bar",
     {0, 1},
     {1, 1},
     {0.5f, 1},
     {0, -5},
     {-20, 60},
     [](Vector2 c) {
         return Rect{10, c.y - 65, c.x - 20, 60};
     }},
    {"centre, pivot bottom-left",
     {0.5f, 0.5f},
     {0.5f, 0.5f},
     {0, 0},
     {5, 5},
     {30, 30},
     [](Vector2 c) {
         return Rect{c.x / 2 + 5, c.y / 2 + 5, 30, 30};
     }},
};

// Failures are reported at these lines, not at the caller's, so a caller that loops needs a
// SCOPED_TRACE to tell which case failed.
void ExpectRect(const Rect& got, const Rect& want, float tol = 0.01f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.width, want.width, tol);
    EXPECT_NEAR(got.height, want.height, tol);
}

}  // namespace

class AnchoredLayout : public UiTest {};

TEST_F(AnchoredLayout, PlacementsHoldAtTwoResolutionsInBothOrientations) {
    // At 960x540 the width is 16/9 of the reference and the height 9/16. The two ratios cancel out
    // at match 0.5, so the scale stays 1 and the canvas becomes 960 x 540 units.
    const Screenful screens[] = {{540, 960, 1}, {1080, 1920, 2}, {960, 540, 1}, {1920, 1080, 2}};
    std::vector<RectTransform*> rts;
    for (const auto& p : kPlacements) {
        RectTransform& r = Add(p.name);
        r.anchorMin = p.anchorMin, r.anchorMax = p.anchorMax, r.pivot = p.pivot;
        r.anchoredPosition = p.position, r.sizeDelta = p.size;
        // Kept in the order of kPlacements, because the loop below pairs the two by index.
        rts.push_back(&r);
    }
    for (const auto& s : screens) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h);
        canvas->UpdateLayout(s.w, s.h);
        EXPECT_NEAR(canvas->scale(), s.scale, 1e-4f);
        const Vector2 size = canvas->size();
        EXPECT_NEAR(size.x * s.scale, s.w, 0.01f);
        for (size_t i = 0; i < rts.size(); ++i) {
            SCOPED_TRACE(kPlacements[i].name);
            ExpectRect(rts[i]->worldRect(), kPlacements[i].expect(size));
        }
    }
}

TEST_F(AnchoredLayout, ConstantPixelSizeScalesEverythingByTheFactor) {
    canvas->uiScaleMode = Canvas::ScaleMode::ConstantPixelSize;
    canvas->scaleFactor = 2;
    RectTransform& r = Add("box");
    r.Place({0, 0}, {10, 10}, {50, 20});
    // 800 x 600 pixels at factor 2 leave 400 x 300 units, while the box keeps its size in units.
    canvas->UpdateLayout(800, 600);
    EXPECT_EQ(canvas->size(), Vector2(400, 300));
    ExpectRect(r.worldRect(), {10, 10, 50, 20});
}

TEST_F(AnchoredLayout, ChildScaleGrowsAboutThePivotForDrawingOnly) {
    RectTransform& r = Add("pulse");
    r.Place({0.5f, 0.5f}, {0, 0}, {100, 40});
    r.transform().SetLocalScale({1.5f, 1.5f, 1});
    RectTransform& child = Add("child", &r.transform());
    child.Stretch();
    canvas->UpdateLayout(540, 960);
    // rect() leaves out the element's own scale; worldRect() applies it about the pivot at (270,
    // 480), so the left edge is 270 - 150 / 2 = 195. The child fills the unscaled parent and
    // inherits the scale.
    ExpectRect(r.rect(), {220, 460, 100, 40});
    ExpectRect(r.worldRect(), {195, 450, 150, 60});
    ExpectRect(child.worldRect(), {195, 450, 150, 60});
}

class LayoutGroups : public UiTest {};

TEST_F(LayoutGroups, VerticalGroupStacksWithPaddingAndSpacingAndFitsItsContent) {
    RectTransform& list = Add("list");
    list.anchorMin = {0, 1};
    list.anchorMax = {1, 1};
    list.pivot = {0.5f, 1};
    list.sizeDelta = {0, 0};
    auto& g = list.gameObject().AddComponent<VerticalLayoutGroup>();
    g.padding = {10, 20, 30, 40};
    g.spacing = 5;
    g.childForceExpandWidth = true;
    list.gameObject().AddComponent<ContentSizeFitter>().verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    const float heights[] = {50, 60, 70};
    std::vector<RectTransform*> rows;
    for (float h : heights) {
        RectTransform& row = Add("row", &list.transform());
        row.gameObject().AddComponent<LayoutElement>().preferredHeight = h;
        rows.push_back(&row);
    }
    Layout();
    EXPECT_NEAR(list.rect().height, 30 + 50 + 5 + 60 + 5 + 70 + 40, 0.01f);
    const float top = 960;
    // Rows are placed downwards from the canvas top, and a rect's y is its bottom edge. The second
    // row starts 30 + 50 + 5 = 85 below the top, the third 85 + 60 + 5 = 150.
    ExpectRect(rows[0]->rect(), {10, top - 30 - 50, 540 - 30, 50});
    ExpectRect(rows[1]->rect(), {10, top - 85 - 60, 510, 60});
    ExpectRect(rows[2]->rect(), {10, top - 150 - 70, 510, 70});

    // An inactive or ignored row takes no room.
    rows[1]->gameObject().SetActive(false);
    rows[2]->gameObject().GetComponent<LayoutElement>()->ignoreLayout = true;
    Layout();
    // With one row left there is no gap to space, so only the padding and that row count.
    EXPECT_NEAR(list.rect().height, 30 + 50 + 40, 0.01f);
}

TEST_F(LayoutGroups, HorizontalGroupAlignsFixedChildrenAndSharesFlexibleRoom) {
    RectTransform& bar = Add("bar");
    bar.Place({0, 0}, {0, 0}, {300, 100});
    auto& g = bar.gameObject().AddComponent<HorizontalLayoutGroup>();
    g.spacing = 10;
    g.childAlignment = TextAnchor::MiddleCenter;
    // The group now only positions the children, and their sizes come from sizeDelta.
    g.childControlWidth = g.childControlHeight = false;
    RectTransform& a = Add("a", &bar.transform());
    a.sizeDelta = {40, 20};
    RectTransform& b = Add("b", &bar.transform());
    b.sizeDelta = {60, 30};
    Layout();
    // 40 + 10 + 60 = 110 wide, centred in 300: starts at 95; vertically centred.
    ExpectRect(a.rect(), {95, 40, 40, 20});
    ExpectRect(b.rect(), {145, 35, 60, 30});

    g.childControlWidth = true;
    g.childAlignment = TextAnchor::UpperLeft;
    a.gameObject().AddComponent<LayoutElement>().flexibleWidth = 1;
    auto& le = b.gameObject().AddComponent<LayoutElement>();
    le.preferredWidth = 60;
    le.flexibleWidth = 3;
    Layout();
    // 300 − 10 spacing − 40 − 60 preferred = 190 spare, shared 1 : 3.
    EXPECT_NEAR(a.rect().width, 40 + 47.5f, 0.01f);
    EXPECT_NEAR(b.rect().width, 60 + 142.5f, 0.01f);
    EXPECT_NEAR(b.rect().x, a.rect().xMax() + 10, 0.01f);
}

TEST_F(LayoutGroups, FittedListGrowsWithWrappedTextRows) {
    RectTransform& list = Add("list");
    list.Place({0.5f, 1}, {0, 0}, {200, 0});
    auto& g = list.gameObject().AddComponent<VerticalLayoutGroup>();
    g.childForceExpandWidth = true;
    list.gameObject().AddComponent<ContentSizeFitter>().verticalFit =
        ContentSizeFitter::FitMode::PreferredSize;
    Text& t = UiFactory::CreateText(list.transform(), "row", "short", 20);
    Layout();
    const float one = list.rect().height;
    EXPECT_GT(one, 15);
    t.SetText("a much longer line of text that has to wrap over several lines in two hundred units");
    Layout();
    // The height of wrapped text depends on its width, which the group sets, so the list is
    // measured after two passes. More than 2.5 times the one-line height means at least three
    // lines.
    Layout();
    EXPECT_GT(list.rect().height, one * 2.5f);
    EXPECT_NEAR(t.rectTransform()->rect().width, 200, 0.01f);
}
