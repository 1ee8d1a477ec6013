// Trigger contacts: which pairs report, when enter/stay/exit arrive, and safety of call-backs
// that switch colliders off or destroy objects.
#include <map>

#include "tests/engine/physics/PhysicsTestUtil.h"

using namespace physics_test;

namespace {

struct ShapeCase {
    const char* name;
    std::function<void(GameObject&)> addTarget;  // the static trigger at x = 3.05
    int enterStep, exitStep;                     // first step with / without overlap
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class TriggerShapes : public PhysicsFixture, public ::testing::WithParamInterface<ShapeCase> {};

}  // namespace

// A unit box body moves along +x at 0.1 per step from x = 0 through a static trigger at x = 3.05.
TEST_P(TriggerShapes, EnterAndExitArriveAtTheStepsOverlapBeginsAndEnds) {
    const ShapeCase& c = GetParam();
    GameObject& mover = Mover<BoxCollider>("car", {0, 0, 0}, {5, 0, 0}, false);
    GameObject& target = Make("zone", {3.05f, 0, 0});
    c.addTarget(target);
    target.AddComponent<TriggerLog>(&log);

    std::map<std::string, int> firstStep;
    for (int step = 1; step <= 70; ++step) {
        const size_t before = log.size();
        Steps(1);
        for (size_t i = before; i < log.size(); ++i) firstStep.try_emplace(log[i], step);
    }
    EXPECT_EQ(firstStep["car.Enter:zone"], c.enterStep);
    EXPECT_EQ(firstStep["zone.Enter:car"], c.enterStep);
    EXPECT_EQ(firstStep["car.Exit:zone"], c.exitStep);
    EXPECT_EQ(firstStep["zone.Exit:car"], c.exitStep);
    EXPECT_EQ(Changes(), (std::vector<std::string>{"car.Enter:zone", "zone.Enter:car", "car.Exit:zone",
                                                   "zone.Exit:car"}));
    const auto stays = std::count(log.begin(), log.end(), "car.Stay:zone");
    EXPECT_EQ(stays, c.exitStep - c.enterStep - 1);
    EXPECT_NEAR(mover.transform().position().x, 7.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TriggerShapes,
    ::testing::Values(
        // Unit box against unit box: overlap while 2.05 < x < 4.05.
        ShapeCase{"BoxBox", [](GameObject& g) { g.AddComponent<BoxCollider>().SetIsTrigger(true); }, 21, 41},
        // Sphere of radius 0.5: the same span along the axis.
        ShapeCase{"BoxSphere", [](GameObject& g) { g.AddComponent<SphereCollider>().SetIsTrigger(true); }, 21,
                  41},
        // Capsule 3 long along x: 1.05 < x < 5.05.
        ShapeCase{"BoxCapsule",
                  [](GameObject& g) {
                      auto& cap = g.AddComponent<CapsuleCollider>();
                      cap.SetDirection(0);
                      cap.SetHeight(3);
                      cap.SetIsTrigger(true);
                  },
                  11, 51},
        // Box sized 1 but scaled 4 along x by its transform: 0.55 < x < 5.55.
        ShapeCase{"ScaledBox",
                  [](GameObject& g) {
                      g.transform().SetLocalScale({4, 1, 1});
                      g.AddComponent<BoxCollider>().SetIsTrigger(true);
                  },
                  6, 56},
        // Unit box turned 45 degrees about y, a corner towards the car: 3.05 - 0.707 < x + 0.5, and
        // x - 0.5 < 3.05 + 0.707.
        ShapeCase{"TurnedBox",
                  [](GameObject& g) {
                      g.transform().SetEulerAngles({0, 45, 0});
                      g.AddComponent<BoxCollider>().SetIsTrigger(true);
                  },
                  19, 43},
        // Sphere of radius 0.5 beside the car's path (0.9 off in z): it meets the box's side
        // (0.4 away) while the box spans its centre, and the box's edge within 0.5, that is while
        // 2.25 < x < 3.85; a rounded edge would narrow the span.
        ShapeCase{"SphereBesideThePath",
                  [](GameObject& g) {
                      g.transform().SetPosition({3.05f, 0, 0.9f});
                      g.AddComponent<SphereCollider>().SetIsTrigger(true);
                  },
                  23, 39},
        // Centre offset by +1 in local units (scaled by 2, so at x = 5.05): 3.55 < x < 6.55.
        ShapeCase{"OffsetCentre",
                  [](GameObject& g) {
                      g.transform().SetLocalScale({2, 1, 1});
                      auto& b = g.AddComponent<BoxCollider>();
                      b.SetCenter({1, 0, 0});
                      b.SetSize({1, 1, 1});
                      b.SetIsTrigger(true);
                  },
                  36, 66}),
    [](const auto& info) { return std::string(info.param.name); });

// Which pairs report: at least one trigger, at least one body (kinematic counts), not the same
// body, layers not ignored.
TEST_F(PhysicsFixture, OnlyPairsWithATriggerAndABodyReport) {
    struct Case {
        const char* name;
        bool aTrigger, aBody, aKinematic, bTrigger, bBody;
        bool ignoreLayers;
        bool reports;
    };
    const Case cases[] = {
        {"static triggers", true, false, false, true, false, false, false},
        {"static trigger, static solid", true, false, false, false, false, false, false},
        {"kinematic solid, static trigger", false, true, true, true, false, false, true},
        {"dynamic trigger, static solid", true, true, false, false, false, false, true},
        {"solid body, static solid", false, true, true, false, false, false, false},
        {"two kinematic triggers", true, true, true, true, true, false, true},
        {"trigger pair on ignored layers", true, true, true, true, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const float z = 10.0f * n++;  // each case far from the others
        Physics::IgnoreLayerCollision(8, 9, c.ignoreLayers);
        GameObject& a = Make("a", {0, 0, z});
        a.SetLayer(8);
        if (c.aBody) {
            auto& rb = a.AddComponent<Rigidbody>();
            rb.SetIsKinematic(c.aKinematic);
            rb.SetUseGravity(false);
        }
        a.AddComponent<BoxCollider>().SetIsTrigger(c.aTrigger);
        a.AddComponent<TriggerLog>(&log);
        GameObject& b = Make("b", {0.5f, 0, z});
        b.SetLayer(9);
        if (c.bBody) {
            auto& rb = b.AddComponent<Rigidbody>();
            rb.SetIsKinematic(true);
        }
        b.AddComponent<BoxCollider>().SetIsTrigger(c.bTrigger);
        b.AddComponent<TriggerLog>(&log);
        Steps(2);
        if (c.reports)
            EXPECT_EQ(log, (std::vector<std::string>{"a.Enter:b", "b.Enter:a", "a.Stay:b", "b.Stay:a"}));
        else
            EXPECT_TRUE(log.empty()) << log.front();
        DestroyImmediate(a);
        DestroyImmediate(b);
        Steps(1);
    }
}

// Colliders without a body that code moves (the game's bobbing coins) must meet bodies at rest
// wherever they go, in small moves and in jumps, long after they came on; they never meet each
// other; queries find them where they are now.
TEST_F(PhysicsFixture, CollidersWithoutABodyMovedByCodeMeetBodiesAtRest) {
    GameObject& car = Mover<BoxCollider>("car", {3.05f, 0, 0}, {0, 0, 0}, false);
    GameObject& coin = Static<BoxCollider>("coin", {0, 0, 0});
    GameObject& other = Static<SphereCollider>("other", {0, 5, 0});
    Steps(5);  // long enough for both to settle among the colliders at rest
    ASSERT_TRUE(log.empty()) << log.front();

    // 0.1 per step along +x through the car (overlap while 2.05 < x < 4.05); "other" follows the
    // coin a little above it, overlapping it throughout.
    std::map<std::string, int> firstStep;
    for (int step = 1; step <= 60; ++step) {
        coin.transform().SetPosition({0.1f * step, 0, 0});
        other.transform().SetPosition({0.1f * step, 0.5f, 0});
        const size_t before = log.size();
        Steps(1);
        for (size_t i = before; i < log.size(); ++i) firstStep.try_emplace(log[i], step);
    }
    EXPECT_EQ(firstStep["car.Enter:coin"], 21);
    EXPECT_EQ(firstStep["coin.Exit:car"], 41);
    EXPECT_EQ(firstStep["car.Enter:other"], 21);
    EXPECT_EQ(firstStep["other.Exit:car"], 41);
    EXPECT_EQ(firstStep.count("coin.Enter:other"), 0u);

    // A jump far away and back onto the car.
    log.clear();
    coin.transform().SetPosition({500, 0, 0});
    Steps(3);
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(Physics::OverlapSphere({500, 0, 0}, 1).size(), 1u);
    EXPECT_TRUE(Physics::OverlapSphere({6, -0.6f, 0}, 0.4f).empty());  // where it was
    coin.transform().SetPosition({3, 0, 0});
    Steps(1);
    EXPECT_EQ(Changes(), (std::vector<std::string>{"car.Enter:coin", "coin.Enter:car"}));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-10, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(&hit.collider->gameObject(), &coin);
    EXPECT_NEAR(hit.point.x, 2.5f, 1e-3f);
    (void)car;
}

TEST_F(PhysicsFixture, CollidersOfOneBodyDoNotReportEachOtherButChildrenReportToTheBody) {
    GameObject& car = Mover<BoxCollider>("car", {0, 0, 0}, {0, 0, 0}, true);
    GameObject& bumper = car.AddChild("bumper");
    bumper.transform().SetLocalPosition({0, 0, 0.7f});
    bumper.AddComponent<SphereCollider>().SetIsTrigger(true);
    bumper.AddComponent<TriggerLog>(&log);
    Static<BoxCollider>("wall", {0, 0, 1.5f}, false);
    Steps(1);
    // Only the bumper reaches the wall; the car's body object hears about its child's contact.
    EXPECT_EQ(log, (std::vector<std::string>{"bumper.Enter:wall", "car.Enter:wall", "wall.Enter:bumper"}));
    EXPECT_EQ(bumper.GetComponent<Collider>()->attachedRigidbody(), car.GetComponent<Rigidbody>());
}

TEST_F(PhysicsFixture, PairsAreDeliveredInInstanceIdOrderWhateverTheirPlace) {
    // Three zones created in this order, placed so that the body meets them in reverse.
    Static<BoxCollider>("z1", {2, 0, 0});
    Static<BoxCollider>("z2", {1, 0, 0});
    Static<BoxCollider>("z3", {0, 0, 0});
    GameObject& body = Mover<SphereCollider>("b", {1, 0, 0}, {0, 0, 0}, false);
    body.GetComponent<SphereCollider>()->SetRadius(1.2f);
    Steps(1);
    EXPECT_EQ(log, (std::vector<std::string>{"z1.Enter:b", "b.Enter:z1", "z2.Enter:b", "b.Enter:z2",
                                             "z3.Enter:b", "b.Enter:z3"}));
}

// A collider that goes away while touching gives its partner an exit at the next step, once.
TEST_F(PhysicsFixture, ExitIsDeliveredWhenAColliderGoesAway) {
    struct Case {
        const char* name;
        std::function<void(GameObject&)> remove;
        bool zoneHearsExit;  // the zone's own components are still live
    };
    const Case cases[] = {
        {"collider switched off", [](GameObject& g) { g.GetComponent<Collider>()->SetEnabled(false); }, true},
        {"object deactivated", [](GameObject& g) { g.SetActive(false); }, false},
        {"object destroyed", [](GameObject& g) { Destroy(g); }, false},
        {"object destroyed at once", [](GameObject& g) { DestroyImmediate(g); }, false},
        {"collider destroyed", [](GameObject& g) { Destroy(*g.GetComponent<Collider>()); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& car = Mover<BoxCollider>("car", {0, 0, 0}, {0, 0, 0}, false);
        GameObject& zone = Static<BoxCollider>("zone", {0.5f, 0, 0});
        const Ref<GameObject> zoneRef(zone);
        Steps(2);
        log.clear();
        c.remove(zone);
        Steps(3);
        std::vector<std::string> expected{"car.Exit:zone"};
        if (c.zoneHearsExit) expected.push_back("zone.Exit:car");
        EXPECT_EQ(Changes(), expected);
        EXPECT_EQ(PhysicsSystem::Get().triggerPairCount(), 0u);
        DestroyImmediate(car);
        if (zoneRef) DestroyImmediate(*zoneRef);
        Steps(1);
        log.clear();
    }
}

TEST_F(PhysicsFixture, ASwitchedOffColliderEntersAgainWhenSwitchedOn) {
    Mover<BoxCollider>("car", {0, 0, 0}, {0, 0, 0}, false);
    GameObject& zone = Static<BoxCollider>("zone", {0.5f, 0, 0});
    Steps(1);
    zone.GetComponent<Collider>()->SetEnabled(false);
    Steps(1);
    zone.GetComponent<Collider>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(Changes(), (std::vector<std::string>{"car.Enter:zone", "zone.Enter:car", "car.Exit:zone",
                                                   "zone.Exit:car", "car.Enter:zone", "zone.Enter:car"}));
}

// What the game does: a pursuer switches its own collider off (or the other car is destroyed)
// inside its enter call-back.
TEST_F(PhysicsFixture, CallBacksMaySwitchCollidersOffOrDestroyObjects) {
    struct Case {
        const char* name;
        std::function<void(TriggerLog&, Collider&)> onEnter;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"own collider off",
         [](TriggerLog& self, Collider&) { self.GetComponent<Collider>()->SetEnabled(false); },
         {"enemy.Enter:player", "player.Enter:enemy", "enemy.Exit:player", "player.Exit:enemy"}},
        {"other's collider off",
         [](TriggerLog&, Collider& other) { other.SetEnabled(false); },
         {"enemy.Enter:player", "player.Enter:enemy", "enemy.Exit:player", "player.Exit:enemy"}},
        {"other destroyed at once",
         [](TriggerLog&, Collider& other) { DestroyImmediate(other.gameObject()); },
         {"enemy.Enter:player", "enemy.Exit:player"}},
        {"self destroyed at once",
         [](TriggerLog& self, Collider&) { DestroyImmediate(self.gameObject()); },
         {"enemy.Enter:player", "player.Enter:enemy", "player.Exit:enemy"}},
        {"other destroyed later",
         [](TriggerLog&, Collider& other) { Destroy(other.gameObject()); },
         {"enemy.Enter:player", "player.Enter:enemy", "enemy.Exit:player"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        GameObject& enemy = Mover<BoxCollider>("enemy", {-2.05f, 0, 0}, {50, 0, 0}, true);
        GameObject& player = Mover<BoxCollider>("player", {0, 0, 0}, {0, 0, 0}, false);
        const Ref<GameObject> enemyRef(enemy), playerRef(player);
        enemy.GetComponent<TriggerLog>()->hook = [&c](TriggerLog& self, const char* kind, Collider& other) {
            if (std::string(kind) == "Enter") c.onEnter(self, other);
        };
        Steps(6);
        EXPECT_EQ(Changes(), c.expected);
        const auto stays =
            std::count_if(log.begin(), log.end(), [](auto& s) { return s.find("Stay") != s.npos; });
        EXPECT_EQ(stays, 0);
        if (enemyRef) DestroyImmediate(*enemyRef);
        if (playerRef) DestroyImmediate(*playerRef);
        Steps(1);
    }
}

TEST_F(PhysicsFixture, ComponentsThatAreOffHearNothing) {
    Mover<BoxCollider>("car", {0, 0, 0}, {0, 0, 0}, false);
    GameObject& zone = Static<BoxCollider>("zone", {0.5f, 0, 0});
    zone.GetComponent<TriggerLog>()->SetEnabled(false);
    Steps(2);
    EXPECT_EQ(log, (std::vector<std::string>{"car.Enter:zone", "car.Stay:zone"}));
}

TEST_F(PhysicsFixture, ChangingTheLayerOrTheMatrixTakesEffectAtTheNextStep) {
    Mover<BoxCollider>("car", {0, 0, 0}, {0, 0, 0}, false);
    GameObject& zone = Static<BoxCollider>("zone", {0.5f, 0, 0});
    zone.GetComponent<TriggerLog>()->logStays = false;
    Steps(1);
    Physics::IgnoreLayerCollision(0, 5);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(5, 0));
    zone.SetLayer(5);
    Steps(1);
    Physics::IgnoreLayerCollision(0, 5, false);
    Steps(1);
    EXPECT_EQ(Changes(), (std::vector<std::string>{"car.Enter:zone", "zone.Enter:car", "car.Exit:zone",
                                                   "zone.Exit:car", "car.Enter:zone", "zone.Enter:car"}));
}

namespace {
// A backend whose frame hook creates the first collider of the runtime (and so the physics
// system) while the runtime walks its systems.
struct SpawningSystem : EngineSystem {
    int frames = 0;
    void BeginFrame() override {
        if (frames++ == 0) GameObject::Create("spawned").AddComponent<BoxCollider>();
    }
};
struct CountingSystem : EngineSystem {
    int frames = 0;
    void BeginFrame() override { ++frames; }
};
}  // namespace

TEST(PhysicsSystemLife, CreatedOnDemandEvenFromAnotherSystemsFrameHook) {
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
    auto spawner = std::make_shared<SpawningSystem>();
    auto counter = std::make_shared<CountingSystem>();
    rt.AddSystem(spawner);
    rt.AddSystem(counter);
    EXPECT_EQ(rt.GetSystem<PhysicsSystem>(), nullptr);
    rt.RunFrames(3);
    ASSERT_NE(rt.GetSystem<PhysicsSystem>(), nullptr);
    EXPECT_EQ(rt.GetSystem<PhysicsSystem>()->colliderCount(), 1u);
    EXPECT_EQ(counter->frames, 3);
}

// A body that comes after its colliders takes them (also on children); when it goes, they are
// static again, or join a body further up.
TEST_F(PhysicsFixture, CollidersJoinTheNearestBodyAboveWheneverBodiesComeAndGo) {
    Static<BoxCollider>("zone", {0, 0, 0});
    GameObject& outer = Make("outer", {0, 0, 5});
    GameObject& inner = outer.AddChild("inner");
    GameObject& part = inner.AddChild("part");
    part.transform().SetLocalPosition({0, 0, -5});  // inside the zone
    auto& partCollider = part.AddComponent<SphereCollider>();
    part.AddComponent<TriggerLog>(&log).logStays = false;
    Steps(1);
    EXPECT_TRUE(log.empty());  // static against static
    EXPECT_EQ(partCollider.attachedRigidbody(), nullptr);

    auto& innerBody = inner.AddComponent<Rigidbody>();
    innerBody.SetIsKinematic(true);
    Steps(1);
    EXPECT_EQ(Changes(), (std::vector<std::string>{"zone.Enter:part", "part.Enter:zone"}));
    EXPECT_EQ(partCollider.attachedRigidbody(), &innerBody);

    auto& outerBody = outer.AddComponent<Rigidbody>();
    outerBody.SetIsKinematic(true);
    innerBody.SetEnabled(false);
    Steps(1);
    EXPECT_EQ(partCollider.attachedRigidbody(), &outerBody);
    EXPECT_EQ(PhysicsSystem::Get().triggerPairCount(), 1u);  // still touching, now through the outer body
    outerBody.SetEnabled(false);
    Steps(1);
    EXPECT_EQ(Changes(), (std::vector<std::string>{"zone.Enter:part", "part.Enter:zone", "zone.Exit:part",
                                                   "part.Exit:zone"}));
}

TEST_F(PhysicsFixture, ColliderMovedThroughItsParentAndTriggerFlagSwitchedAreSeen) {
    GameObject& car = Mover<BoxCollider>("car", {4.05f, 0, 0}, {0, 0, 0});
    GameObject& holder = Make("holder", {0, 0, 0});
    GameObject& coin = holder.AddChild("coin");
    auto& sphere = coin.AddComponent<SphereCollider>();
    sphere.SetIsTrigger(true);
    coin.AddComponent<TriggerLog>(&log);
    Steps(3);
    ASSERT_TRUE(Changes().empty());
    // Only the parent moves: the child's collider follows (overlap once x > 4.05 - 0.5 - 0.5).
    int entered = 0;
    for (int step = 1; step <= 40 && !entered; ++step) {
        holder.transform().SetPosition({0.1f * step, 0, 0});
        Steps(1);
        if (!Changes().empty()) entered = step;
    }
    EXPECT_EQ(entered, 31);
    EXPECT_EQ(Changes(), (std::vector<std::string>{"car.Enter:coin", "coin.Enter:car"}));
    // Neither is a trigger any more: the pair stops reporting at the next step.
    log.clear();
    sphere.SetIsTrigger(false);
    car.GetComponent<BoxCollider>()->SetIsTrigger(false);
    Steps(1);
    EXPECT_EQ(Changes(), (std::vector<std::string>{"car.Exit:coin", "coin.Exit:car"}));
    log.clear();
    sphere.SetIsTrigger(true);
    Steps(1);
    EXPECT_EQ(Changes(), (std::vector<std::string>{"car.Enter:coin", "coin.Enter:car"}));
}
