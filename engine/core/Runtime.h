#pragma once
// The engine's frame loop: one Runtime is current at a time (the app's, or a test's own).
//
// Frame order: pending Starts; fixed steps (FixedUpdate, then each system's fixed step, then
// tasks waiting for the fixed step) as many as the scaled-time accumulator holds; pending Starts;
// Update; tasks (next frame, waits, predicates); LateUpdate; systems render; end-of-frame tasks;
// deferred destroys; a requested scene load.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {

class Component;
class GameObject;
class Object;
struct TaskState;

// Backends (physics, rendering, input, audio, networking) hook into the frame through this.
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}             // before Start/FixedUpdate: input, window events
    virtual void FixedStep(float /*dt*/) {}  // after every FixedUpdate round: physics
    virtual void Render() {}                 // after LateUpdate
    virtual void EndFrame() {}               // after end-of-frame tasks, before destroys
    virtual void SceneUnloading(Scene&) {}   // before a scene's objects are destroyed
};

// Real: the steady clock; Virtual: a fixed time per frame; Fed: the time given to
// SetNextFrameSeconds before each frame (a recorded run played back).
enum class ClockKind { Real, Virtual, Fed };

struct RuntimeOptions {
    ClockKind clock = ClockKind::Virtual;
    // Virtual clock: seconds per frame; 0 means 1 / target frame rate (60 when unset).
    double virtualFrameSeconds = 0;
    // A runtime that only simulates (a headless check of a run): look-only objects are not made
    // and look-only components never wake (see Component::IsLookOnly, GameObject::SetLookOnly).
    bool simulationOnly = false;
};

class Runtime {
  public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static Runtime* TryCurrent();

    // One frame.
    void Step();
    // Frames on the current clock; with the real clock the loop paces itself to the target rate.
    void RunFrames(int frames);
    // Steps until cond() holds (checked after each frame) or maxFrames pass; true if it held.
    bool RunUntil(const std::function<bool()>& cond, int maxFrames);
    // Builds a registered scene at once (for start-up and tests); false for an unknown name.
    bool LoadSceneNow(const std::string& name);
    // Sleeps until the next frame is due under the target frame rate (real clock only).
    void PaceFrame();

    void AddSystem(std::shared_ptr<EngineSystem> system);
    void RemoveSystem(const EngineSystem* system);
    template <class T>
    T* GetSystem() const {
        for (const auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Tasks owned by the runtime itself (tools, tests, services without a component).
    TaskHandle StartTask(Task task) { return StartTaskFor(nullptr, std::move(task)); }
    void StopTask(TaskHandle h);
    bool IsTaskRunning(TaskHandle h) const;
    size_t taskCount() const;

    TimeState& time() { return time_; }
    // Fed clock: the seconds the next frame advances by.
    void SetNextFrameSeconds(double seconds) { nextFrameSeconds_ = seconds; }
    // Scaled time not yet taken by fixed steps (a recording starts from it, a playback restores it).
    double fixedAccumulator() const { return fixedAccumulator_; }
    void SetFixedAccumulator(double seconds) { fixedAccumulator_ = seconds; }
    // The frame a wait started in: between frames that is the frame just finished.
    int currentFrameForWaits() const { return inFrame_ ? time_.frameCount : time_.frameCount - 1; }
    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    // The scene that new root objects go to: the one being built, else the active one.
    Scene& targetScene() { return building_ ? *building_ : *active_; }
    // Whether the player can see the program: false while its window is hidden or minimised or its
    // page is hidden (the window reports it). An unseen program's frames advance no game time, nor
    // does the first frame after it is seen again (its clock spans the unseen time), so a run
    // neither goes on nor starts unseen and goes on from where it stood; such frames advance with
    // the time scale 0, which a recording keeps.
    bool shown() const { return shown_; }
    void SetShown(bool shown) {
        if (!shown) unseen_ = true;
        shown_ = shown;
    }
    bool quitRequested() const { return quit_; }
    bool simulationOnly() const { return options_.simulationOnly; }
    void RequestQuit() { quit_ = true; }
    size_t liveComponentCount() const;

    // Engine internals used by GameObject and Component.
    TaskHandle StartTaskFor(Component* owner, Task task);
    void ComponentBecameLive(Component& c);
    void ComponentLeftLive(Component& c);
    void QueueDestroy(std::shared_ptr<Object> target, float delay);
    void DestroyNow(GameObject& obj);
    void DestroyNow(Component& c);
    void RequestSceneLoad(const std::string& name) { pendingScene_ = name; }
    void ResumeTask(TaskState& st);
    // A task started waiting for `kind` (the end-of-frame and fixed-step phases look for tasks
    // only after one did).
    void NoteWait(WaitKind kind) {
        if (kind == WaitKind::EndOfFrame) waitsEndOfFrame_ = true;
        if (kind == WaitKind::FixedUpdate) waitsFixedUpdate_ = true;
    }
    void DontDestroyOnLoad(GameObject& obj);

  private:
    void RunPendingStarts();
    void RunFixedSteps();
    void ResumeTasks(WaitKind phase);
    void ProcessDestroys();
    void CompactLive();
    void DoSceneLoad(const std::string& name);
    void AdvanceClock();
    // One frame loop (0 FixedUpdate, 1 Update, 2 LateUpdate) over the live components that have it.
    template <class F>
    void ForEachLive(int loop, F&& call);

    RuntimeOptions options_;
    Runtime* previous_;
    TimeState time_;
    std::chrono::steady_clock::time_point clockStart_;
    std::chrono::steady_clock::time_point nextFrameDue_;
    int64_t lastClockTicks_ = 0;
    double nextFrameSeconds_ = 0;
    double fixedAccumulator_ = 0;

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    Scene* building_ = nullptr;
    std::string pendingScene_;

    // Live components in the order they came on, one list per frame loop; a component whose
    // class turns out to lack that call-back leaves the list after its first call.
    std::vector<Component*> live_[3];
    size_t liveCount_ = 0;
    bool liveHoles_ = false;
    std::vector<std::weak_ptr<Object>> pendingStart_;

    void FinishTask(TaskState& st);
    TaskState* FindTask(uint64_t id) const;
    std::vector<std::unique_ptr<TaskState>> tasks_;
    std::vector<std::weak_ptr<Object>> pendingPersistent_;
    std::unordered_map<uint64_t, TaskState*> taskIndex_;
    uint64_t nextTaskId_ = 1;
    bool waitsEndOfFrame_ = false, waitsFixedUpdate_ = false;

    struct DestroyRequest {
        std::weak_ptr<Object> target;
        double at;
        uint64_t seq;  // order of the requests
    };
    struct LaterRequest {
        bool operator()(const DestroyRequest& a, const DestroyRequest& b) const {
            return a.at != b.at ? a.at > b.at : a.seq > b.seq;
        }
    };
    std::vector<DestroyRequest> destroys_;  // a heap, soonest first
    uint64_t nextDestroySeq_ = 0;

    std::vector<std::shared_ptr<EngineSystem>> systems_;
    bool quit_ = false;
    bool shown_ = true, unseen_ = false;
    bool inFrame_ = false;
};

// True while the current runtime only simulates: code that only shows or sounds something skips
// its work then.
bool SimulationOnly();

}  // namespace engine
