/*
 * Checks how scenes are built and replaced, how templates are copied, and how lookups and weak
 * references behave afterwards. Small components count their callbacks or hold a reference, so a
 * test can tell what woke and where a copied reference points. Scenes are registered under a name
 * with a build function, which runs when the scene is loaded. The counters are static and outlive
 * a single test, so a test that reads them either resets them first or compares with a value taken
 * before.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {

// Counts wakes and destroys over all instances in the process, template copies included.
struct Counter : ComponentT<Counter> {
    static inline int awakes = 0;
    static inline int destroys = 0;
    // Finds a sibling object in Awake: every object of a scene exists before the first Awake.
    bool sawOther = false;
    std::string other;
    void Awake() override {
        ++awakes;
        if (!other.empty()) sawOther = FindGameObject(other) != nullptr;
    }
    void OnDestroy() override { ++destroys; }
};

struct Holder : ComponentT<Holder> {
    Ref<GameObject> target;
    int value = 0;
    // Part of copying an object tree: a target inside the template is swapped for its counterpart
    // in the copy, while one outside stays as it is. Without this, a copy would still point at the
    // template's own object.
    void RemapReferences(const CloneMap& map) override { target = map.Remap(target); }
};

// Only shows something: counts its wakes and frames.
struct Glow : ComponentT<Glow> {
    static inline int awakes = 0, frames = 0;
    bool IsLookOnly() const override { return true; }
    void Awake() override { ++awakes; }
    void Update() override { ++frames; }
};

}  // namespace

// A simulation-only runtime leaves look-only objects (and all below them) and look-only components
// out of a copy, with references to them null rather than into the template; a look-only
// component added by code never wakes. An ordinary runtime copies and runs everything.
TEST(Templates, SimulationOnlyLeavesOutWhatOnlyShows) {
    // Built before a runtime exists and used for both passes, so the difference between them comes
    // from the runtime option alone.
    auto tmpl = Template::Create("Car");
    GameObject& root = tmpl->root();
    root.AddComponent<Glow>();
    GameObject& body = root.AddChild("Body");
    // The mark covers the whole subtree, so the Wheel goes too although its component is an
    // ordinary one.
    body.SetLookOnly(true);
    body.AddChild("Wheel").AddComponent<Counter>();
    root.AddChild("Trigger");
    auto& holder = root.AddComponent<Holder>();
    holder.target = body;
    for (bool simulationOnly : {false, true}) {
        SCOPED_TRACE(simulationOnly ? "simulation only" : "ordinary");
        // Static counts carry over from the previous pass, so they are reset before anything can
        // wake.
        Glow::awakes = Glow::frames = 0;
        RuntimeOptions options;
        options.simulationOnly = simulationOnly;
        Runtime rt(options);
        EXPECT_EQ(rt.simulationOnly(), simulationOnly);
        EXPECT_EQ(SimulationOnly(), simulationOnly);
        GameObject& car = Instantiate(*tmpl);
        // Added by code rather than copied, which tests the other way a look-only component can
        // arrive.
        GameObject::Create("Lamp").AddComponent<Glow>();
        rt.RunFrames(3);
        // Carries no mark, so it is copied in both passes.
        EXPECT_NE(car.transform().Find("Trigger"), nullptr);
        EXPECT_EQ(car.transform().Find("Body") != nullptr, !simulationOnly);
        EXPECT_EQ(car.GetComponent<Glow>() != nullptr, !simulationOnly);
        GameObject* target = car.GetComponent<Holder>()->target.get();
        if (simulationOnly) {
            EXPECT_EQ(target, nullptr);
            EXPECT_EQ(Glow::awakes, 0);
            EXPECT_EQ(Glow::frames, 0);
        } else {
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(target, car.transform().Find("Body") ? &car.transform().Find("Body")->gameObject() : nullptr);
            // Two instances wake, the copied one on the car and the one on the lamp; over three
            // frames that makes 2 * 3 = 6 updates.
            EXPECT_EQ(Glow::awakes, 2);
            EXPECT_EQ(Glow::frames, 6);
        }
    }
    EXPECT_FALSE(SimulationOnly());  // no runtime
}

TEST(Scenes, ReloadKeepsPersistentObjectsAndDropsTheRest) {
    Runtime rt;
    int builds = 0;
    SceneManager::Register("Level", [&](Scene&) {
        ++builds;
        GameObject::Create("Enemy").AddComponent<Counter>();
        // The persistent object survives the reload, so the build function has to look for it
        // first; otherwise the second build would add another.
        if (!FindGameObject("Services")) {
            GameObject& s = GameObject::Create("Services");
            DontDestroyOnLoad(s);
        }
    });
    ASSERT_TRUE(rt.LoadSceneNow("Level"));
    Ref<GameObject> enemy(FindGameObject("Enemy"));
    Ref<GameObject> services(FindGameObject("Services"));
    ASSERT_TRUE(enemy && services);

    EXPECT_TRUE(SceneManager::LoadScene(SceneManager::GetActiveScene().name()));
    EXPECT_TRUE(enemy);  // the load waits for the end of the frame
    // The end of this frame drops the old scene and runs the build function a second time.
    rt.Step();
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(enemy);
    EXPECT_TRUE(services);
    EXPECT_EQ(services->scene(), &rt.persistentScene());
    EXPECT_NE(FindGameObject("Enemy"), nullptr);  // the new scene's own enemy
    // Just the new enemy: the persistent object is a root of the persistent scene and is not
    // counted here.
    EXPECT_EQ(rt.activeScene().rootCount(), 1);
}

TEST(Scenes, UnknownSceneIsRefusedAndTheCurrentOneStays) {
    Runtime rt;
    SceneManager::Register("One", [](Scene&) { GameObject::Create("X"); });
    rt.LoadSceneNow("One");
    EXPECT_FALSE(SceneManager::LoadScene("NoSuchScene"));
    // A refused request leaves nothing pending, so a full frame changes nothing.
    rt.Step();
    EXPECT_EQ(rt.activeScene().name(), "One");
    EXPECT_NE(FindGameObject("X"), nullptr);
}

TEST(Scenes, EveryObjectOfTheSceneExistsBeforeTheFirstAwake) {
    Runtime rt;
    SceneManager::Register("Order", [](Scene&) {
        // `other` is set after AddComponent returns, which works because a scene load holds back
        // Awake until the build function is done. On an active object outside a load, Awake would
        // already have run with an empty name.
        GameObject::Create("First").AddComponent<Counter>().other = "Second";
        GameObject::Create("Second");
    });
    rt.LoadSceneNow("Order");
    EXPECT_TRUE(FindGameObject("First")->GetComponent<Counter>()->sawOther);
}

TEST(Templates, InstantiateCopiesHierarchyValuesAndInnerReferences) {
    Runtime rt;
    auto tpl = Template::Create("Pursuer");
    GameObject& body = tpl->root().AddChild("Body");
    body.transform().SetLocalPosition({0, 1, 0});
    auto& holder = tpl->root().AddComponent<Holder>();
    holder.value = 7;
    holder.target = Ref<GameObject>(body);
    GameObject& outside = GameObject::Create("Outside");
    // A second reference that leads out of the template, to contrast with the inner one above.
    auto& h2 = body.AddComponent<Holder>();
    h2.target = Ref<GameObject>(outside);

    const int awakesBefore = Counter::awakes;
    tpl->root().AddComponent<Counter>();
    EXPECT_EQ(Counter::awakes, awakesBefore);  // template components never run

    GameObject& copy = Instantiate(*tpl, Vector3{5, 0, 5}, Quaternion::Euler(0, 90, 0));
    EXPECT_TRUE(copy.activeInHierarchy());
    // The copy's component wakes inside Instantiate, without a step.
    EXPECT_EQ(Counter::awakes, awakesBefore + 1);
    auto* ch = copy.GetComponent<Holder>();
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->value, 7);
    Transform* copiedBody = copy.transform().Find("Body");
    ASSERT_NE(copiedBody, nullptr);
    EXPECT_EQ(ch->target.get(), &copiedBody->gameObject());  // points into the copy
    EXPECT_EQ(copiedBody->gameObject().GetComponent<Holder>()->target.get(), &outside);  // outside stays
    // The body sits 1 above the root, on the axis of the yaw, so the turn does not move it: (5, 0,
    // 5) + (0, 1, 0).
    EXPECT_EQ(copiedBody->position(), (Vector3{5, 1, 5}));
    EXPECT_NEAR(copy.transform().eulerAngles().y, 90.0f, 1e-3f);

    // This form puts the copy under an existing parent.
    GameObject& second = Instantiate(*tpl, &outside.transform());
    EXPECT_EQ(second.transform().parent(), &outside.transform());
    EXPECT_EQ(Counter::awakes, awakesBefore + 2);
}

TEST(Lookups, FindByNameTagTypeAndPath) {
    Runtime rt;
    GameObject& a = GameObject::Create("Button");
    GameObject& price = a.AddChild("PriceString");
    price.SetTag("Price");
    price.AddComponent<Counter>();
    GameObject& hidden = GameObject::Create("Hidden");
    // Shares its tag with the price object, so the tag lookups below would find two if inactive
    // objects counted.
    hidden.SetTag("Price");
    hidden.SetActive(false);

    EXPECT_EQ(FindGameObject("PriceString"), &price);
    EXPECT_EQ(FindGameObject("Hidden"), nullptr);  // only active objects
    EXPECT_EQ(FindWithTag("Price"), &price);
    EXPECT_EQ(FindGameObjectsWithTag("Price").size(), 1u);
    EXPECT_EQ(FindObjectOfType<Counter>(), price.GetComponent<Counter>());
    GameObject& root = GameObject::Create("Root");
    a.transform().SetParent(&root.transform());
    // The path is relative and starts below the object searched, so "Root" is not part of it.
    EXPECT_EQ(root.transform().Find("Button/PriceString"), &price.transform());
    EXPECT_EQ(root.transform().Find("Button/Nope"), nullptr);
    EXPECT_EQ(a.GetComponentInChildren<Counter>(), price.GetComponent<Counter>());
    // The search upwards begins with the object itself, which holds the component here.
    EXPECT_EQ(price.GetComponentInParent<Counter>(), price.GetComponent<Counter>());
}

TEST(References, WeakHandleEmptyAfterDestroyAndSceneLoad) {
    Runtime rt;
    SceneManager::Register("Empty", [](Scene&) {});
    GameObject& go = GameObject::Create("A");
    auto& c = go.AddComponent<Counter>();
    Ref<Counter> rc(c);
    // A handle to a derived type converts to one of its base and follows the same object.
    Ref<Component> asBase(rc);
    EXPECT_EQ(asBase.get(), &c);
    // Loading drops the object although it was made outside a build function. From here on `go`
    // and `c` dangle, and just the handles may be used.
    rt.LoadSceneNow("Empty");
    EXPECT_FALSE(rc);
    EXPECT_FALSE(asBase);
    EXPECT_TRUE(rc == nullptr);
}
