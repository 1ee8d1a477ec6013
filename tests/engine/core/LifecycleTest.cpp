/*
 * Checks when components get their callbacks as objects are created, switched off and on, and
 * destroyed. A test attaches a recording component, advances virtual time through a runtime, then
 * compares the shared call log or the component's own counters with the expected order. The log is
 * global and is emptied before a test body starts. Waking, enabling and immediate destruction
 * happen inside the call that causes them, whereas Start, the updates and a plain Destroy wait for
 * a step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {

std::vector<std::string> g_calls;

// Records every call-back as "<id>.<name>".
class Recorder : public ComponentT<Recorder> {
public:
    explicit Recorder(std::string id = "r") : id_(std::move(id)) {}
    // Hooks run after the call has been logged. One set after AddComponent misses the Awake of an
    // active object, which has already run by then.
    std::function<void(Recorder&)> onAwake, onStart, onUpdate;
    int updates = 0, fixedUpdates = 0;

protected:
    void Awake() override { Log("Awake"); if (onAwake) onAwake(*this); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); if (onStart) onStart(*this); }
    // Counts each fixed step but logs just the first, so the log shows the order within one frame
    // however many frames a test runs.
    void FixedUpdate() override { ++fixedUpdates; if (fixedUpdates == 1) Log("FixedUpdate"); }
    void Update() override { ++updates; if (updates == 1) Log("Update"); if (onUpdate) onUpdate(*this); }
    void LateUpdate() override { if (updates == 1) Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }

private:
    void Log(const char* what) { g_calls.push_back(id_ + "." + what); }
    std::string id_;
};

class Lifecycle : public ::testing::Test {
protected:
    // The fixture's runtime is built before SetUp runs, so anything logged by then, or by an
    // earlier test, is dropped here.
    void SetUp() override { g_calls.clear(); }
    Runtime rt{RuntimeOptions{ClockKind::Virtual, 0.02}};
};

}  // namespace

TEST_F(Lifecycle, CallbacksRunInEngineOrder) {
    GameObject& go = GameObject::Create("A");
    go.AddComponent<Recorder>("a");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    rt.Step();
    Destroy(go);
    EXPECT_EQ(g_calls.size(), 6u);  // destroy is deferred to the end of the frame
    rt.Step();
    const std::vector<std::string> expected{"a.Awake",      "a.OnEnable", "a.Start",   "a.FixedUpdate",
                                            "a.Update",     "a.LateUpdate", "a.OnDisable", "a.OnDestroy"};
    EXPECT_EQ(g_calls, expected);
}

TEST_F(Lifecycle, ComponentAddedWhileRunningStartsBeforeItsFirstUpdate) {
    GameObject& go = GameObject::Create("A");
    auto& a = go.AddComponent<Recorder>("a");
    a.onUpdate = [](Recorder& self) {
        // Without the check on the count, another "b" would be added in each frame.
        if (self.updates == 1) self.gameObject().AddComponent<Recorder>("b");
    };
    rt.Step();
    // Awake and OnEnable at once, no Update in the frame it was added.
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "b.OnEnable"), g_calls.end());
    EXPECT_EQ(std::find(g_calls.begin(), g_calls.end(), "b.Update"), g_calls.end());
    rt.Step();
    auto pos = [&](const std::string& s) { return std::find(g_calls.begin(), g_calls.end(), s) - g_calls.begin(); };
    EXPECT_LT(pos("b.Awake"), pos("b.Start"));
    EXPECT_LT(pos("b.Start"), pos("b.Update"));
}

TEST_F(Lifecycle, DisabledInAwakeGetsNoEnableStartOrUpdate) {
    GameObject& go = GameObject::Create("A");
    auto& a = go.AddComponent<Recorder>("a");
    (void)a;
    auto& b = go.AddComponent<Recorder>("b");
    (void)b;
    g_calls.clear();
    GameObject& go2 = GameObject::Create("B");
    auto& c = go2.AddComponent<Recorder>();
    (void)c;
    // A component that switches itself off in Awake.
    GameObject& go3 = GameObject::Create("C");
    // Inactive first, so that AddComponent does not run Awake before the hook below is in place.
    go3.SetActive(false);
    auto& d = go3.AddComponent<Recorder>("d");
    d.onAwake = [](Recorder& self) { self.SetEnabled(false); };
    g_calls.clear();
    // Awake runs inside this call, and the hook turns the component off before OnEnable would
    // follow.
    go3.SetActive(true);
    rt.RunFrames(3);
    EXPECT_EQ(d.updates, 0);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "d.Awake"), 1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "d.OnEnable"), 0);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "d.Start"), 0);
    // Start was put off, not lost: once enabled, the component gets it in the next frame.
    d.SetEnabled(true);
    rt.Step();
    EXPECT_EQ(d.updates, 1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "d.Start"), 1);
}

TEST_F(Lifecycle, DestroyedInStartGetsNoUpdateAndIsGoneAtFrameEnd) {
    GameObject& go = GameObject::Create("A");
    auto& a = go.AddComponent<Recorder>("a");
    a.onStart = [](Recorder& self) { Destroy(self.gameObject()); };
    Ref<GameObject> ref(go);
    rt.Step();
    EXPECT_FALSE(ref);
    // Start comes before the frame's fixed step, so a destroy requested there leaves out
    // FixedUpdate as well as Update.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(Lifecycle, DeactivatingObjectDisablesChildrenAndReactivatingResumes) {
    GameObject& parent = GameObject::Create("P");
    GameObject& child = parent.AddChild("C");
    auto& r = child.AddComponent<Recorder>("c");
    rt.Step();
    parent.SetActive(false);
    // activeSelf is the child's own switch and stays on; activeInHierarchy needs the parent to be
    // active too.
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(r.isActiveAndEnabled());
    rt.RunFrames(2);
    EXPECT_EQ(r.updates, 1);
    parent.SetActive(true);
    rt.Step();
    EXPECT_EQ(r.updates, 2);
    // OnEnable runs again on reactivation, while Start is not repeated.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "c.Start"), 1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "c.OnEnable"), 2);
}

TEST_F(Lifecycle, InactiveObjectWakesOnlyWhenActivated) {
    GameObject& go = GameObject::Create("A");
    go.SetActive(false);
    go.AddComponent<Recorder>("a");
    rt.Step();
    EXPECT_TRUE(g_calls.empty());
    go.SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
}

TEST_F(Lifecycle, FixedStepsFollowTheAccumulator) {
    // 1/60 s frames: 0.0167 holds no step, 0.0333 holds one, ...; a long frame holds several.
    Runtime local{RuntimeOptions{ClockKind::Virtual, 1.0 / 60}};
    // The fixture's runtime exists as well, but the object belongs to the newer one: stepping
    // `local` is what drives its counter.
    GameObject& go = GameObject::Create("A");
    auto& r = go.AddComponent<Recorder>("a");
    local.Step();
    EXPECT_EQ(r.fixedUpdates, 0);
    local.Step();
    EXPECT_EQ(r.fixedUpdates, 1);
    // The remainder is carried over: after two frames 0.0333 - 0.02 = 0.0133 s is left, so 60
    // frames lose nothing and give 1 / 0.02 = 50 steps.
    local.RunFrames(58);  // one second in all
    EXPECT_EQ(r.fixedUpdates, 50);
    local.time().timeScale = 0;
    // At scale 0 frames still pass but add no game time, so no fixed step falls due.
    local.RunFrames(10);
    EXPECT_EQ(r.fixedUpdates, 50);
}

TEST_F(Lifecycle, DestroyImmediateRunsCallbacksAtOnceAndEmptiesReferences) {
    GameObject& go = GameObject::Create("A");
    GameObject& child = go.AddChild("B");
    auto& r = child.AddComponent<Recorder>("b");
    Ref<Recorder> ref(r);
    Ref<GameObject> childRef(child);
    rt.Step();
    g_calls.clear();
    // Takes the child along and finishes before returning, so the references can be tested without
    // a step.
    DestroyImmediate(go);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b.OnDisable", "b.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(FindGameObject("A"), nullptr);
}

TEST_F(Lifecycle, DestroyAfterDelayWaitsScaledTime) {
    GameObject& go = GameObject::Create("A");
    Ref<GameObject> ref(go);
    Destroy(go, 0.1f);
    rt.RunFrames(4);  // 0.08 s
    EXPECT_TRUE(ref);
    // Reaches 0.12 s, well past the delay, so rounding at the fifth frame (0.1 s) does not matter.
    rt.RunFrames(2);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, RemovingOneComponentKeepsTheOthers) {
    GameObject& go = GameObject::Create("A");
    auto& a = go.AddComponent<Recorder>("a");
    go.AddComponent<Recorder>("b");
    rt.Step();
    Destroy(a);
    // The component goes at the end of this frame; `a` must not be used after it.
    rt.Step();
    EXPECT_EQ(go.GetComponents<Recorder>().size(), 1u);
    EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "a.OnDestroy"), g_calls.end());
    EXPECT_EQ(std::find(g_calls.begin(), g_calls.end(), "b.OnDestroy"), g_calls.end());
}
