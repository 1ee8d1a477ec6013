/*
 * Drives the car chooser with a simulated pointer and checks which car ends up centred, what the
 * caption and buttons show, and what is stored. A test first creates the chooser with a stored
 * selection, then drags, then runs enough frames for the snap to finish before it looks at the
 * result. The pointer state is global, so it is reset before and after each test.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "game/run/CoinManager.h"
#include "game/shell/CharacterEvents.h"
#include "game/shell/CharacterScroller.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/RunSceneSupport.h"

using namespace game;
using engine::Vector2;
using engine::Vector3;

namespace {

class Chooser : public gametest::StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        engine::Input::Reset();
        // The input system has to be part of the runtime for the simulated pointer to be processed
        // during a step.
        rt.AddSystem(std::make_shared<engine::InputSystem>());
        auto& go = engine::GameObject::Create("Services");
        go.AddComponent<CoinManager>();
        auto& cm = go.AddComponent<CharacterManager>();
        // The price also decides ownership: the two cars at 0 are free, the other six must be
        // bought.
        const int prices[8] = {0, 0, 150, 250, 300, 500, 750, 1000};
        for (int i = 0; i < 8; ++i)
            cm.characters.push_back(
                gametest::MakeCarModel("Car" + std::to_string(i), prices[i], prices[i] == 0));
    }
    void TearDown() override {
        engine::Input::Reset();
        StoreFixture::TearDown();
    }
    CharacterScroller& Make(ScrollerStyle style, int stored) {
        // Stored before the component is added, because the scroller takes its starting car from
        // this key.
        store().SetInt(CharacterManager::CURRENT_CHARACTER_KEY, stored);
        auto& go = engine::GameObject::Create("Chooser");
        auto& s = go.AddComponent<CharacterScroller>();
        s.scrollerStyle = style;
        s.selectionIndex = engine::GameObject::Create("Index").AddComponent<engine::ui::Text>();
        s.priceText = engine::GameObject::Create("Price").AddComponent<engine::ui::Text>();
        s.totalCoins = engine::GameObject::Create("Total").AddComponent<engine::ui::Text>();
        s.priceImg = engine::GameObject::Create("PriceImg");
        s.selectButon = engine::GameObject::Create("Select");
        s.unlockButton = engine::GameObject::Create("Unlock");
        s.lockButton = engine::GameObject::Create("Lock");
        // Two frames let the component start and lay out its cars before a test reads them.
        rt.RunFrames(2);
        return s;
    }
    // Presses at x, moves by `step` pixels per frame for `frames` frames, releases.
    void Drag(float x, float step, int frames) {
        // Press, moves and release each get a frame of their own, so the scroller sees them as
        // separate events. The release repeats the last position and so adds no movement.
        engine::Input::SimulatePointer(Vector2(x, 400), true);
        rt.Step();
        for (int i = 1; i <= frames; ++i) {
            engine::Input::SimulatePointer(Vector2(x + step * static_cast<float>(i), 400), true);
            rt.Step();
        }
        engine::Input::SimulatePointer(Vector2(x + step * static_cast<float>(frames), 400), false);
        rt.Step();
    }
    std::vector<Vector3> Positions(const CharacterScroller& s) {
        std::vector<Vector3> out;
        for (const auto& c : s.listCharacter) out.push_back(c->transform().localPosition());
        return out;
    }
    // The virtual clock advances 1/30 s per frame whatever the real speed, so 15 frames are 0.5 s
    // and outlast the snap of 0.3 s.
    engine::Runtime rt{engine::RuntimeOptions{engine::ClockKind::Virtual, 1.0 / 30}};
};

}  // namespace

TEST_F(Chooser, StartsCentredOnTheStoredCarWithItsCaptionAndButtons) {
    CharacterScroller& s = Make(ScrollerStyle::Line, 1);
    EXPECT_EQ(s.selectionIndex->text(), "2/8");
    EXPECT_EQ(s.currentCharacter, s.listCharacter[1]);
    EXPECT_TRUE(s.isCurrentCharacterRotating);
    EXPECT_FALSE(s.priceText->gameObject().activeSelf());  // a free car shows no price
    EXPECT_FALSE(s.priceImg->activeSelf());
    EXPECT_TRUE(s.selectButon->activeSelf());
    EXPECT_EQ(s.listCharacter[1]->transform().localPosition(), Vector3(0, 0, 2));
    // Car 3 is two places from the centred car 1, so the spacing is 3 units. The centred car
    // stands 2 units apart in z and is enlarged to 1.5.
    EXPECT_EQ(s.listCharacter[3]->transform().localPosition(), Vector3(6, 0, 0));
    EXPECT_EQ(s.listCharacter[1]->transform().localScale(), Vector3(1.5f, 1.5f, 1.5f));
}

TEST_F(Chooser, DragBelowTheThresholdMovesNothing) {
    CharacterScroller& s = Make(ScrollerStyle::Line, 1);
    const auto before = Positions(s);
    Drag(270, 2, 2);  // 4 pixels in all
    rt.RunFrames(15);
    // The comparison is exact, so even a shift that is later undone incompletely would fail.
    EXPECT_EQ(Positions(s), before);
    EXPECT_TRUE(s.isCurrentCharacterRotating);
    EXPECT_EQ(s.currentCharacter, s.listCharacter[1]);
}

TEST_F(Chooser, FastDragCentresTheNearestCarAndShowsItsPriceAndButtons) {
    CoinManager::Instance()->AddCoins(100);
    CharacterScroller& s = Make(ScrollerStyle::Line, 1);
    // At 3 units per car, 9 units lead from car 1 to car 4, whose price is 300.
    Drag(400, -30, 12);  // 360 px left: about 9 units, three cars
    rt.RunFrames(15);    // the snap takes 0.3 s
    EXPECT_EQ(s.currentCharacter, s.listCharacter[4]);
    EXPECT_EQ(s.selectionIndex->text(), "5/8");
    EXPECT_NEAR(s.listCharacter[4]->transform().localPosition().x, 0, 1e-3f);
    EXPECT_NEAR(s.listCharacter[4]->transform().localPosition().z, 2, 1e-3f);
    EXPECT_EQ(s.priceText->text(), "300");
    EXPECT_TRUE(s.priceImg->activeSelf());
    EXPECT_FALSE(s.selectButon->activeSelf());
    EXPECT_FALSE(s.unlockButton->activeSelf());
    EXPECT_TRUE(s.lockButton->activeSelf());  // 100 coins do not buy it
    EXPECT_TRUE(s.isCurrentCharacterRotating);
}

TEST_F(Chooser, RingWrapsPastTheLastCarToTheFirst) {
    CharacterScroller& s = Make(ScrollerStyle::Circle, 7);
    EXPECT_EQ(s.selectionIndex->text(), "8/8");
    Drag(400, -20, 10);  // 200 px left: one car on
    rt.RunFrames(40);
    EXPECT_EQ(s.currentCharacter, s.listCharacter[0]);
    EXPECT_EQ(s.selectionIndex->text(), "1/8");
    // The first car sits at angle 0 or at a whole number of turns. Adding 0.005 before the
    // remainder carries an angle a hair below a full turn past it, so that it gives a value near 0
    // and not near 2 pi.
    EXPECT_NEAR(std::fmod(s.currentAngle + 0.005f, 2 * engine::Mathf::PI), 0.005f, 0.02f);
}

TEST_F(Chooser, BuyingAndSelectingStoreTheCarAndAnnounceIt) {
    CoinManager::Instance()->AddCoins(250);
    // The balance of 250 covers the price of 150, so the unlock button shows instead of the lock,
    // and 100 coins remain after buying.
    CharacterScroller& s = Make(ScrollerStyle::Line, 2);  // Car2, 150 coins
    EXPECT_TRUE(s.unlockButton->activeSelf());
    EXPECT_FALSE(s.lockButton->activeSelf());
    s.UnlockCharacter();
    EXPECT_EQ(CoinManager::Instance()->Coins(), 100);
    EXPECT_EQ(store().GetInt("CAR2"), 1);
    EXPECT_FALSE(s.unlockButton->activeSelf());
    EXPECT_TRUE(s.selectButon->activeSelf());
    std::vector<int> announced;
    engine::ScopedHandler<int> h(CharacterEvents::ChangeCharacter(), [&](int i) { announced.push_back(i); });
    // Overwrites the selection that Make stored, so the 2 read afterwards can only come from
    // SelectCharacter.
    store().SetInt(CharacterManager::CURRENT_CHARACTER_KEY, 0);
    s.SelectCharacter();
    EXPECT_EQ(store().GetInt(CharacterManager::CURRENT_CHARACTER_KEY), 2);
    EXPECT_EQ(announced, (std::vector<int>{2}));
}
