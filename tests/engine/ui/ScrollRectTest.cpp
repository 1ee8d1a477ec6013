#include "engine/ui/Layout.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "tests/engine/ui/UiFixture.h"

using namespace uitest;

class ScrollViewTest : public UiTest {
  protected:
    void SetUp() override {
        scroll = &UiFactory::CreateScrollView(*root, "List");
        scroll->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {300, 400});
        content = scroll->content.get();
        for (int i = 0; i < 20; ++i) {
            Image& row =
                UiFactory::CreatePanel(content->transform(), "Row" + std::to_string(i), Color::white());
            row.gameObject().AddComponent<LayoutElement>().preferredHeight = 72;
        }
        Layout();
        rt.Step();
    }
    float Top() const { return scroll->verticalNormalizedPosition(); }

    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    UiTestDriver ui;
};

TEST_F(ScrollViewTest, NormalizedPositionsMapToTheContentEnds) {
    // 20 rows of 72 with 8 spacing and 10 padding: 1,612 units in a 400 viewport.
    EXPECT_NEAR(content->rect().height, 20 * 72 + 19 * 8 + 20, 0.1f);
    EXPECT_NEAR(Top(), 1, 1e-4f);
    scroll->SetVerticalNormalizedPosition(0);
    Layout();
    EXPECT_NEAR(content->rect().y, scroll->viewport->rect().y, 0.01f);  // bottom edges meet
    EXPECT_NEAR(Top(), 0, 1e-4f);
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(Top(), 0.5f, 1e-4f);
    // The bound scroll bar follows, and moving the bar moves the view (value 1 is the top).
    rt.Step();
    Scrollbar* bar = scroll->verticalScrollbar.get();
    EXPECT_NEAR(bar->value(), 0.5f, 1e-3f);
    EXPECT_NEAR(bar->size(), 400.0f / content->rect().height, 1e-3f);
    bar->SetValue(1);
    EXPECT_NEAR(Top(), 1, 1e-4f);
    // A horizontal position on a view that cannot scroll that way stays put.
    EXPECT_EQ(scroll->horizontalNormalizedPosition(), 0);
}

TEST_F(ScrollViewTest, ClampedWithoutInertiaStopsAtTheEndsAndWhereReleased) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    scroll->inertia = false;
    // Dragging down at the top would pull past it: refused.
    ui.Drag("Canvas/List/Viewport", {0, -150});
    EXPECT_NEAR(Top(), 1, 1e-4f);
    EXPECT_EQ(scroll->OverscrollOffset(), Vector2(0, 0));
    // Dragging up scrolls by the distance moved after the drag began (the first of the eight
    // 15-pixel moves crosses the threshold) and stops dead on release.
    ui.Drag("Canvas/List/Viewport", {0, 120});
    const float after = Top();
    EXPECT_NEAR(after, 1 - 105 / (content->rect().height - 400), 1e-3f);
    ui.Step(30);
    EXPECT_NEAR(Top(), after, 1e-5f);
    EXPECT_EQ(scroll->velocity, Vector2(0, 0));
    scroll->SetVerticalNormalizedPosition(1.7f);
    EXPECT_NEAR(Top(), 1, 1e-4f);
}

TEST_F(ScrollViewTest, ElasticDragPastTheEndResistsThenSettles) {
    scroll->movementType = ScrollRect::MovementType::Elastic;
    scroll->elasticity = 0.1f;
    ui.Drag("Canvas/List/Viewport", {0, -200}, 8, false);
    // Past the top by less than the pointer moved (rubber band).
    const float over = scroll->OverscrollOffset().y;  // what would bring the top back down
    EXPECT_GT(over, 20);
    EXPECT_LT(over, 200);
    Vector2 c;
    ui.ScreenCenter("Canvas/List/Viewport", c);
    ui.PointerUp(c + Vector2{0, -200});
    ui.Step(60);
    EXPECT_NEAR(scroll->OverscrollOffset().y, 0, 0.5f);
    EXPECT_NEAR(Top(), 1, 1e-3f);
}

TEST_F(ScrollViewTest, InertiaCarriesTheContentOnAndDragEventsReachListeners) {
    int begins = 0, drags = 0, ends = 0;
    scroll->onBeginDrag.Add([&](PointerEventData&) { ++begins; });
    scroll->onDrag.Add([&](PointerEventData&) { ++drags; });
    scroll->onEndDrag.Add([&](PointerEventData&) { ++ends; });
    scroll->inertia = true;
    ui.Drag("Canvas/List/Viewport", {0, 160}, 4);
    const float released = Top();
    EXPECT_GT(scroll->velocity.y, 100);
    ui.Step(10);
    EXPECT_LT(Top(), released - 0.01f);  // kept moving down the list
    ui.Step(600);
    EXPECT_EQ(scroll->velocity, Vector2(0, 0));
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_GE(drags, 3);
    // A row's own click still works under the scroll view when nothing is dragged.
    int clicks = 0;
    ui.Find("Canvas/List/Viewport/Content/Row0")->AddComponent<Button>().onClick.Add([&] { ++clicks; });
    scroll->SetVerticalNormalizedPosition(1);
    ui.Step();
    EXPECT_TRUE(ui.Click("Canvas/List/Viewport/Content/Row0"));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollViewTest, DraggingTheScrollbarHandleMovesTheView) {
    rt.Step();
    Vector2 c;
    ASSERT_TRUE(ui.ScreenCenter("Canvas/List/Scrollbar/Handle", c));
    ui.PointerDown(c);
    for (int i = 1; i <= 10; ++i) ui.PointerMove(c + Vector2{0, -30.0f * i});
    ui.PointerUp(c + Vector2{0, -300});
    EXPECT_LT(scroll->verticalScrollbar->value(), 0.9f);
    EXPECT_NEAR(Top(), scroll->verticalScrollbar->value(), 1e-3f);
}

// Bringing a row into view moves the content the least: a row below the view ends at its bottom
// edge, one above starts at its top, one in view stays put, and the last row never pulls the
// content past its end.
TEST_F(ScrollViewTest, ScrollIntoViewShowsTheRowAndMovesNoFurther) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    auto row = [&](int i) { return content->transform().GetChild(i).gameObject().GetComponent<RectTransform>(); };
    const RectTransform& view = *scroll->viewport;
    auto inView = [&](int i) {
        Layout();
        const Rect v = view.worldRect(), r = row(i)->worldRect();
        return r.y >= v.y - 0.01f && r.yMax() <= v.yMax() + 0.01f;
    };
    ASSERT_FALSE(inView(12));
    scroll->ScrollIntoView(*row(12));
    EXPECT_TRUE(inView(12));
    EXPECT_NEAR(row(12)->worldRect().y, view.worldRect().y, 0.01f);  // at the bottom edge
    const float at = Top();
    scroll->ScrollIntoView(*row(11));  // already shown: nothing moves
    EXPECT_NEAR(Top(), at, 1e-5f);
    scroll->ScrollIntoView(*row(2));
    EXPECT_TRUE(inView(2));
    EXPECT_NEAR(row(2)->worldRect().yMax(), view.worldRect().yMax(), 0.01f);  // at the top edge
    scroll->ScrollIntoView(*row(19));
    EXPECT_TRUE(inView(19));
    EXPECT_LT(Top(), 0.01f);  // the content's bottom padding may stay below
    EXPECT_EQ(scroll->OverscrollOffset(), Vector2(0, 0));
}
