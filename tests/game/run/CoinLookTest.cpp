// The coin's bob and spin: 0.5 up over 0.5 s and back by frame time, 2 degrees about its up axis
// every frame; on the coin's look when it has one (its trigger then stays put), else on the coin.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/physics/Collider.h"
#include "game/run/Obstacle.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

std::shared_ptr<engine::Template> Coin(bool withLook) {
    auto t = engine::Template::Create("Coin");
    t->root().SetTag("Coin");
    auto& s = t->root().AddComponent<engine::SphereCollider>();
    s.SetIsTrigger(true);
    s.SetRadius(2);
    t->root().AddComponent<game::CoinController>();
    if (withLook) t->root().AddChild(game::CoinController::kModelName).AddChild("Disc");
    return t;
}

}  // namespace

TEST(CoinLook, BobsAndSpinsTheLookWhileTheTriggerStaysPut) {
    for (bool withLook : {true, false}) {
        SCOPED_TRACE(withLook ? "with a look" : "without a look");
        engine::Runtime rt{engine::RuntimeOptions{engine::ClockKind::Virtual, 0.0625}};  // 8 frames a leg
        const auto tmpl = Coin(withLook);
        engine::GameObject& coin = engine::Instantiate(*tmpl, Vector3(3, 2, -4), Quaternion::identity());
        engine::Transform& look = withLook ? coin.transform().GetChild(0) : coin.transform();
        const float base = withLook ? 0.0f : 2.0f;
        // Frame k of the run: the first step comes with the coin's start, one more every frame.
        for (int k = 1; k <= 40; ++k) {
            rt.Step();
            const int inLeg = (k - 1) % 8 + 1;
            const bool rising = ((k - 1) / 8) % 2 == 0;
            const float expected = base + (rising ? 0.0625f * inLeg : 0.5f - 0.0625f * inLeg);
            ASSERT_FLOAT_EQ(look.localPosition().y, expected) << "frame " << k;
        }
        // 40 turns of 2 degrees about the vertical.
        EXPECT_NEAR(Quaternion::Angle(look.rotation(), Quaternion::AngleAxis(80, Vector3::up())), 0.0f,
                    1e-2f);
        EXPECT_NEAR(look.up().y, 1.0f, 1e-6f);
        if (withLook) {
            EXPECT_EQ(coin.transform().position(), Vector3(3, 2, -4));
            EXPECT_EQ(coin.transform().rotation(), Quaternion::identity());
            EXPECT_EQ(look.GetChild(0).position(), look.position());
        }
        coin.GetComponent<game::CoinController>()->stop = true;
        const float stopped = look.localPosition().y;
        rt.Step();
        EXPECT_EQ(look.localPosition().y, stopped);
    }
}
