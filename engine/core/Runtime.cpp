/*
 * Runs a game frame by frame: Step moves the clock on, starts new components, runs fixed steps and
 * the per-frame call-backs, and resumes coroutine tasks between them. Removal is deferred
 * throughout: a component that leaves live_ leaves a null hole, and a finished task stays in
 * tasks_ with a mark, so loops that walk by index stay valid until CompactLive closes the gaps at
 * the end of the frame. Destroy requests wait in a heap ordered by due time, and a requested scene
 * load waits for the end of the frame, after the destroys. Tasks and waits find their runtime
 * through a per-thread current pointer, which the constructor sets and the destructor restores.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace detail {
// Null for an unregistered name, which both load functions below test before they touch the
// current scene.
const SceneManager::Builder* FindSceneBuilder(const std::string& name);
}

// Bookkeeping for one coroutine. root is the outermost frame, which FinishTask destroys; resumeAt
// is the handle to continue, which may be a different one, and it is empty while the task runs.
struct TaskState {
    uint64_t id = 0;
    std::coroutine_handle<Task::promise_type> root;
    std::coroutine_handle<> resumeAt;
    WaitKind kind = WaitKind::None;
    // Due time of a timed wait: on the scaled clock for Seconds, on the unscaled clock for
    // Realtime.
    double until = 0;
    std::function<bool()> pred;
    int frame = 0;
    Component* owner = nullptr;
    bool running = false;
    bool finished = false;
    // Set by StopTask. A task stopped from inside its own call cannot be freed there, so stopped
    // may be true before finished is.
    bool stopped = false;
};

namespace {
// Waits are given in float seconds, the clock counts in double: allow for the float's rounding.
constexpr double kWaitTolerance = 1e-6;
// Each thread runs its own runtime (a verification runs beside the game): current per thread.
thread_local Runtime* g_current = nullptr;
// The task whose coroutine is now on this thread's stack; it tells SuspendCurrentTask whose wait
// to record.
thread_local TaskState* g_runningTask = nullptr;

// By index, holding each: a hook may add a system (physics is created on demand) or remove one.
template <class F>
void ForEachSystem(const std::vector<std::shared_ptr<EngineSystem>>& systems, F&& f) {
    for (size_t i = 0; i < systems.size(); ++i) {
        const std::shared_ptr<EngineSystem> s = systems[i];
        f(*s);
    }
}

// Keeps one failing hook from cutting short the loop that called it. Only exceptions derived from
// std::exception are caught; others pass through to the caller.
template <class F>
void Guarded(const GameObject& go, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error("{}: {} failed: {}", go.name, what, e.what());
    }
}
}  // namespace

// Called as a coroutine suspends: stores where and when to go on, for ResumeTasks to read.
// ResumeTask emptied resumeAt before resuming, so setting it here is also the proof that the task
// has a valid wait.
void detail::SuspendCurrentTask(std::coroutine_handle<> h, WaitKind kind, double seconds,
                                std::function<bool()> pred) {
    TaskState* st = g_runningTask;
    if (!st) {
        Log::Error("a wait was awaited outside a running task; it will never resume");
        return;
    }
    Runtime& rt = Runtime::Current();
    st->resumeAt = h;
    st->kind = kind;
    st->pred = std::move(pred);
    // A wait started between frames counts for the frame just finished. After frame 9 the counter
    // reads 10, so the wait stores 9 and can already be due in the next Step, where 10 > 9.
    st->frame = rt.currentFrameForWaits();
    // Without this note the end-of-frame and fixed-step phases would return early and leave the
    // task waiting.
    rt.NoteWait(kind);
    if (kind == WaitKind::Seconds) st->until = rt.time().time + seconds;
    if (kind == WaitKind::Realtime) st->until = rt.time().unscaledTime + seconds;
}

// Holds until both clocks have passed the delay, so frames that run faster than real time cannot
// end it early, nor can real time that passes without frames. Both deadlines count from this call,
// not from the moment the result is awaited.
detail::WaitAwaiter WaitWallClock(double seconds) {
    const auto wallDue = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const double clockDue = Runtime::Current().time().unscaledTime + seconds;
    return WaitUntil([wallDue, clockDue] {
        return std::chrono::steady_clock::now() >= wallDue && Runtime::Current().time().unscaledTime >= clockDue;
    });
}

// Becomes the thread's current runtime and remembers the one before it, so nested runtimes must be
// destroyed in reverse order of creation. nextFrameDue_ reads clockStart_, which relies on their
// declaration order in the class.
Runtime::Runtime(RuntimeOptions options)
    : options_(options),
      previous_(g_current),
      clockStart_(std::chrono::steady_clock::now()),
      nextFrameDue_(clockStart_),
      active_(std::make_unique<Scene>("Untitled")),
      persistent_(std::make_unique<Scene>("DontDestroyOnLoad", true)) {
    g_current = this;
}

// Scene objects go first, while systems and tasks still exist for their OnDestroy hooks. Then
// suspended coroutine frames are freed, then the systems, and g_current is restored last so that
// code run by these steps can still call Current.
Runtime::~Runtime() {
    for (Scene* s : {active_.get(), persistent_.get()}) {
        ForEachSystem(systems_, [&](EngineSystem& sys) { sys.SceneUnloading(*s); });
        // A copy, because DestroyNow erases each root from roots_.
        const auto roots = s->roots_;
        for (const auto& r : roots) DestroyNow(*r);
    }
    for (auto& t : tasks_)
        if (!t->finished && t->root) t->root.destroy();
    tasks_.clear();
    taskIndex_.clear();
    systems_.clear();
    g_current = previous_;
}

// For callers that cannot go on without a runtime: it aborts when the thread has none, where
// TryCurrent returns null.
Runtime& Runtime::Current() {
    if (!g_current) {
        Log::Error("no engine runtime is running");
        std::abort();
    }
    return *g_current;
}

Runtime* Runtime::TryCurrent() {
    return g_current;
}

bool SimulationOnly() {
    return g_current && g_current->simulationOnly();
}

void Runtime::AddSystem(std::shared_ptr<EngineSystem> system) {
    systems_.push_back(std::move(system));
}

void Runtime::RemoveSystem(const EngineSystem* system) {
    systems_.erase(
        std::remove_if(systems_.begin(), systems_.end(), [&](const auto& s) { return s.get() == system; }),
        systems_.end());
}

size_t Runtime::liveComponentCount() const {
    return liveCount_;
}

// ---- frame loop ----

void Runtime::AdvanceClock() {
    double dt;
    if (options_.clock == ClockKind::Virtual) {
        // With no fixed frame time set, a target rate of 30 gives 1/30 s per frame, and an unset
        // rate gives 1/60 s.
        const int fps = time_.targetFrameRate > 0 ? time_.targetFrameRate : 60;
        dt = options_.virtualFrameSeconds > 0 ? options_.virtualFrameSeconds : 1.0 / fps;
        time_.realtime += dt;
    } else if (options_.clock == ClockKind::Fed) {
        dt = nextFrameSeconds_;
        time_.realtime += dt;
    } else {
        const auto elapsed = std::chrono::steady_clock::now() - clockStart_;
        // Counts whole ticks since the start instead of adding up rounded frame times, so the
        // rounding does not build up over many frames.
        const int64_t ticks =
            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / (1000000 / kClockTicksPerSecond);
        // The first frame advances by zero, so the time between construction and the first Step
        // does not count as game time.
        dt = time_.frameCount == 0 ? 0.0 : ClockTicksToSeconds(ticks - lastClockTicks_);
        lastClockTicks_ = ticks;
        time_.realtime = ClockTicksToSeconds(ticks);
    }
    // A frame whose clock ran while the program was unseen advances no game time.
    const float scale = unseen_ ? 0.0f : time_.timeScale;
    // Renewed only after scale has read it: the first frame after the program is shown again still
    // sees the old true and gets scale 0, and the frame after that runs normally.
    unseen_ = !shown_;
    time_.frameSeconds = dt;
    time_.frameTimeScale = scale;
    time_.unscaledDeltaTime = static_cast<float>(dt);
    time_.unscaledTime += dt;
    // The clamp comes before the scale and leaves the unscaled clock alone. With dt 0.5, a maximum
    // of 0.1 and scale 2, unscaledTime gains 0.5 while time and the fixed accumulator gain 0.2.
    // This also bounds how many fixed steps one long frame can cause.
    const double clamped = std::min(dt, static_cast<double>(time_.maximumDeltaTime));
    time_.deltaTime = static_cast<float>(clamped * scale);
    time_.time += clamped * scale;
    fixedAccumulator_ += clamped * scale;
}

template <class F>
void Runtime::ForEachLive(int loop, F&& call) {
    std::vector<Component*>& list = live_[loop];
    const uint8_t bit = static_cast<uint8_t>(1u << loop);
    // The length is taken once, so components that come on during the pass wait for the next one.
    // Indexing, not iterators, survives the list growing under a call-back.
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        // Thousands of small components: ask for the one eight places on while this one runs
        // (a prefetch of a null pointer is harmless).
        if (i + 8 < n) __builtin_prefetch(list[i + 8]);
        // The call may destroy this component. ComponentLeftLive then nulls its slot, which is why
        // the check after the call compares the slot before it reads anything through c.
        Component* c = list[i];
        if (!c || !c->started_ || c->pendingDestroy_) continue;
        try {
            call(*c);
        } catch (const std::exception& e) {
            Log::Error("{}: call-back failed: {}", c->owner_->name, e.what());
        }
        // Still in its place (so still alive) but its class has no such call-back: leave the loop.
        if (list[i] == c && !(c->frameCalls_ & bit)) {
            // Leaves a hole rather than erasing, since erasing would shift the entries this loop
            // has yet to visit.
            list[i] = nullptr;
            c->liveSlot_[loop] = -1;
            liveHoles_ = true;
        }
    }
}

void Runtime::Step() {
    // Makes waits that start during the frame count for this frame, so a next-frame wait cannot
    // resume within it.
    inFrame_ = true;
    AdvanceClock();
    ForEachSystem(systems_, [](EngineSystem& s) { s.BeginFrame(); });
    // Comes before the fixed steps so that new components have had Start before their first
    // FixedUpdate.
    RunPendingStarts();
    RunFixedSteps();
    RunPendingStarts();
    ForEachLive(1, [](Component& c) { c.Update(); });
    ResumeTasks(WaitKind::NextFrame);
    ForEachLive(2, [](Component& c) { c.LateUpdate(); });
    ForEachSystem(systems_, [](EngineSystem& s) { s.Render(); });
    ResumeTasks(WaitKind::EndOfFrame);
    ForEachSystem(systems_, [](EngineSystem& s) { s.EndFrame(); });
    ProcessDestroys();
    // Runs when no loop is walking live_ or tasks_, and after the destroys so that their holes go
    // too.
    CompactLive();
    if (!pendingScene_.empty()) {
        // Emptied before the load, so a load requested while the new scene builds is kept for the
        // next frame.
        const std::string name = std::exchange(pendingScene_, {});
        DoSceneLoad(name);
    }
    ++time_.frameCount;
    inFrame_ = false;
}

// A Start may bring further components live; they queue for the next round of the same call. The
// cap of 64 rounds ends a chain that keeps creating more, and what remains stays queued.
void Runtime::RunPendingStarts() {
    for (int round = 0; round < 64 && !pendingStart_.empty(); ++round) {
        auto batch = std::exchange(pendingStart_, {});
        for (auto& w : batch) {
            auto obj = w.lock();
            auto* c = static_cast<Component*>(obj.get());
            // Entries can be stale or duplicate: the component may be gone, switched off again or
            // already started. One switched off is dropped here and queued again by
            // ComponentBecameLive.
            if (!c || c->started_ || !c->live_ || c->pendingDestroy_ || c->destroyed_) continue;
            // Set before the call, so a Start that throws is not run again.
            c->started_ = true;
            Guarded(*c->owner_, "Start", [&] { c->Start(); });
        }
    }
}

void Runtime::RunFixedSteps() {
    const double step = time_.fixedDeltaTime;
    // Spends the accumulated time in whole steps: with 0.05 s held and a step of 0.02 it runs
    // twice and carries 0.01 to the next frame. The small allowance keeps rounding from delaying a
    // step that is due.
    while (fixedAccumulator_ >= step - 1e-9) {
        fixedAccumulator_ -= step;
        time_.fixedTime += step;
        time_.inFixedStep = true;
        ForEachLive(0, [](Component& c) { c.FixedUpdate(); });
        ForEachSystem(systems_, [&](EngineSystem& s) { s.FixedStep(static_cast<float>(step)); });
        ResumeTasks(WaitKind::FixedUpdate);
        time_.inFixedStep = false;
        // Components made in this step get Start before the next step's FixedUpdate.
        RunPendingStarts();
    }
}

void Runtime::RunFrames(int frames) {
    for (int i = 0; i < frames && !quit_; ++i) {
        Step();
        if (options_.clock == ClockKind::Real) PaceFrame();
    }
}

// The condition is not tested before the first frame. The final test covers a quit request and a
// maxFrames of 0, where no frame runs.
bool Runtime::RunUntil(const std::function<bool()>& cond, int maxFrames) {
    for (int i = 0; i < maxFrames && !quit_; ++i) {
        Step();
        if (options_.clock == ClockKind::Real) PaceFrame();
        if (cond()) return true;
    }
    return cond();
}

void Runtime::PaceFrame() {
    if (options_.clock != ClockKind::Real) return;
    const int fps = time_.targetFrameRate > 0 ? time_.targetFrameRate : 60;
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / fps));
    // Counts from the previous due time, not from now, so a slightly late wake-up shortens the
    // next sleep instead of slowing the average rate.
    nextFrameDue_ += period;
    const auto now = std::chrono::steady_clock::now();
    if (nextFrameDue_ < now - period) nextFrameDue_ = now;  // fell behind: don't try to catch up
    std::this_thread::sleep_until(nextFrameDue_);
}

// ---- components ----

void Runtime::ComponentBecameLive(Component& c) {
    for (int loop = 0; loop < 3; ++loop) {
        if (!(c.frameCalls_ & (1u << loop))) continue;
        // Remembers the index so that leaving needs no search.
        c.liveSlot_[loop] = static_cast<int>(live_[loop].size());
        live_[loop].push_back(&c);
    }
    ++liveCount_;
    // A component that is switched on again after its Start is not queued a second time.
    if (!c.started_) pendingStart_.push_back(c.weak_from_this());
}

void Runtime::ComponentLeftLive(Component& c) {
    for (int loop = 0; loop < 3; ++loop) {
        const int slot = c.liveSlot_[loop];
        auto& list = live_[loop];
        // Nulls the entry in place because a frame loop may be walking this list right now.
        if (slot >= 0 && static_cast<size_t>(slot) < list.size() && list[slot] == &c) list[slot] = nullptr;
        c.liveSlot_[loop] = -1;
    }
    if (liveCount_ > 0) --liveCount_;
    liveHoles_ = true;
}

void Runtime::CompactLive() {
    if (liveHoles_) {
        for (int loop = 0; loop < 3; ++loop) {
            auto& list = live_[loop];
            size_t w = 0;
            for (size_t r = 0; r < list.size(); ++r) {
                if (!list[r]) continue;
                list[w] = list[r];
                // Entries move down but keep their order; the stored slot must follow, or
                // ComponentLeftLive would miss its entry.
                list[w]->liveSlot_[loop] = static_cast<int>(w);
                ++w;
            }
            list.resize(w);
        }
        liveHoles_ = false;
    }
    // Finished tasks are freed here and not in FinishTask, because ResumeTasks and ResumeTask
    // still hold references to them at that point. The index entry goes in the same pass, so
    // FindTask cannot return a freed state.
    const auto done = std::remove_if(tasks_.begin(), tasks_.end(), [&](const auto& t) {
        if (!t->finished) return false;
        taskIndex_.erase(t->id);
        return true;
    });
    tasks_.erase(done, tasks_.end());
}

// ---- tasks ----

TaskHandle Runtime::StartTaskFor(Component* owner, Task task) {
    // The task runs at once up to its first wait, so it may already be finished when the handle
    // comes back. An empty task gives an empty handle.
    auto h = task.Release();
    if (!h) return {};
    auto st = std::make_unique<TaskState>();
    st->id = nextTaskId_++;
    st->root = h;
    st->resumeAt = h;
    st->owner = owner;
    st->frame = time_.frameCount;
    // Stays valid while the body starts more tasks: tasks_ may reallocate, but each state has its
    // own heap allocation.
    TaskState& ref = *st;
    taskIndex_[ref.id] = &ref;
    tasks_.push_back(std::move(st));
    if (owner) owner->tasks_.push_back({ref.id});
    // Comes after the registration, so the body can already be found and stopped by its id.
    ResumeTask(ref);
    return {ref.id};
}

TaskState* Runtime::FindTask(uint64_t id) const {
    auto it = taskIndex_.find(id);
    return it == taskIndex_.end() ? nullptr : it->second;
}

// Frees the coroutine and unlinks it from its owner, but leaves the state in tasks_ marked
// finished until CompactLive. The task must not be running, since its frame is destroyed here.
void Runtime::FinishTask(TaskState& st) {
    if (st.root) st.root.destroy();
    st.root = {};
    st.resumeAt = {};
    st.pred = nullptr;
    st.finished = true;
    if (st.owner) {
        auto& list = st.owner->tasks_;
        list.erase(std::remove(list.begin(), list.end(), TaskHandle{st.id}), list.end());
        st.owner = nullptr;
    }
}

void Runtime::ResumeTask(TaskState& st) {
    if (st.finished || st.stopped || !st.resumeAt) return;
    // Resumes can nest, as when a task's body starts another task; the outer one must be current
    // again afterwards for its own waits.
    TaskState* prev = g_runningTask;
    g_runningTask = &st;
    st.running = true;
    // Emptied so that the check after the call can tell whether a new wait was recorded.
    auto h = std::exchange(st.resumeAt, {});
    st.kind = WaitKind::None;
    h.resume();
    st.running = false;
    g_runningTask = prev;
    // Tests root, not the resumed handle, since the two may differ and the task ends only with its
    // root.
    if (st.root.done()) {
        if (auto e = st.root.promise().error) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                Log::Error("task failed: {}", ex.what());
            } catch (...) {
                Log::Error("task failed with an unknown exception");
            }
        }
        FinishTask(st);
    } else if (st.stopped) {
        // StopTask was called while the task ran; now that it has suspended, its frame can be
        // destroyed.
        FinishTask(st);
    } else if (!st.resumeAt) {
        Log::Error("a task suspended on something the engine cannot resume; it is stopped");
        FinishTask(st);
    }
}

// A waiting task is freed at once. A running one, such as a task that stops itself, goes on to its
// next suspension or its end, and ResumeTask frees it then.
void Runtime::StopTask(TaskHandle h) {
    TaskState* st = FindTask(h.id);
    if (!st || st->finished) return;
    st->stopped = true;
    if (!st->running)
        FinishTask(*st);
    else if (st->owner) {
        // Unlinked now, so the later FinishTask does not reach back into an owner that may be gone
        // by then.
        auto& list = st->owner->tasks_;
        list.erase(std::remove(list.begin(), list.end(), TaskHandle{st->id}), list.end());
        st->owner = nullptr;
    }
}

// Also true for a task that is waiting; false for an id whose state has already been removed.
bool Runtime::IsTaskRunning(TaskHandle h) const {
    const TaskState* st = FindTask(h.id);
    return st && !st->finished && !st->stopped;
}

size_t Runtime::taskCount() const {
    return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(),
                                             [](const auto& t) { return !t->finished && !t->stopped; }));
}

void Runtime::ResumeTasks(WaitKind phase) {
    // Every task waiting for these phases is due in them: with none waiting there is no walk.
    if (phase == WaitKind::EndOfFrame && !std::exchange(waitsEndOfFrame_, false)) return;
    // The flag is cleared before the walk, so a task that waits for the same phase again during it
    // sets the flag anew for the next time.
    if (phase == WaitKind::FixedUpdate && !std::exchange(waitsFixedUpdate_, false)) return;
    // Tasks started during the walk are left out; they have already run to their first wait. Each
    // task is visited once, so one that waits for the end of the frame again resumes in the next
    // frame.
    const size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        TaskState& st = *tasks_[i];
        if (st.finished || st.stopped || st.running || !st.resumeAt) continue;
        bool due = false;
        // Applies to the waits served after Update. End-of-frame and fixed-step waits skip it, so
        // a wait begun in Update can end in the same frame's end-of-frame phase.
        const bool laterFrame = time_.frameCount > st.frame;
        switch (phase) {
            case WaitKind::NextFrame:
                switch (st.kind) {
                    case WaitKind::NextFrame:
                        due = laterFrame;
                        break;
                    case WaitKind::Seconds:
                        // A wait of 0.5 begun at time 2.0 is due at 2.5, less the tolerance, and
                        // never in the frame it began.
                        due = laterFrame && time_.time >= st.until - kWaitTolerance;
                        break;
                    case WaitKind::Realtime:
                        due = laterFrame && time_.unscaledTime >= st.until - kWaitTolerance;
                        break;
                    case WaitKind::Until:
                        if (laterFrame) {
                            try {
                                due = st.pred && st.pred();
                            } catch (const std::exception& e) {
                                Log::Error("task wait condition failed: {}", e.what());
                                // A condition that throws would throw again each frame, so its
                                // task is ended.
                                StopTask({st.id});
                                continue;
                            }
                        }
                        break;
                    default:
                        break;
                }
                break;
            case WaitKind::EndOfFrame:
                due = st.kind == WaitKind::EndOfFrame;
                break;
            case WaitKind::FixedUpdate:
                due = st.kind == WaitKind::FixedUpdate;
                break;
            default:
                break;
        }
        if (due) ResumeTask(*tasks_[i]);
    }
}

// ---- destruction ----

void Runtime::QueueDestroy(std::shared_ptr<Object> target, float delay) {
    if (!target || target->destroyed_) return;
    if (delay <= 0) {
        // Without a delay the whole subtree is marked at once: frame call-backs and pending Starts
        // skip it for the rest of the frame, though the objects live on until ProcessDestroys.
        // With a delay nothing is marked, and the target keeps running until it is due.
        if (auto* go = dynamic_cast<GameObject*>(target.get())) {
            std::function<void(GameObject&)> mark = [&](GameObject& g) {
                g.pendingDestroy_ = true;
                for (auto& c : g.components_) c->pendingDestroy_ = true;
                for (auto& child : g.transform_.children_) mark(*child);
            };
            mark(*go);
        } else if (auto* c = dynamic_cast<Component*>(target.get())) {
            c->pendingDestroy_ = true;
        }
    }
    // The deadline is in scaled time: a delay of 2 requested at time 10 falls due at 12, and does
    // not come nearer while the time scale is 0. The request holds the target weakly.
    destroys_.push_back({target, time_.time + std::max(0.0f, delay), nextDestroySeq_++});
    std::push_heap(destroys_.begin(), destroys_.end(), LaterRequest{});
}

void Runtime::ProcessDestroys() {
    std::vector<DestroyRequest> due;
    // OnDestroy hooks may request more destroys; those already due are taken in the next round of
    // the same frame. After 16 rounds the rest wait for the next frame.
    for (int round = 0; round < 16 && !destroys_.empty(); ++round) {
        due.clear();
        while (!destroys_.empty() && time_.time >= destroys_.front().at - 1e-9) {
            std::pop_heap(destroys_.begin(), destroys_.end(), LaterRequest{});
            due.push_back(std::move(destroys_.back()));
            destroys_.pop_back();
        }
        if (due.empty()) break;
        // In the order they were requested.
        std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.seq < b.seq; });
        for (auto& d : due) {
            auto obj = d.target.lock();
            // The target may have gone with its parent earlier in this batch, or have been
            // requested twice.
            if (!obj || obj->destroyed_) continue;
            if (auto* go = dynamic_cast<GameObject*>(obj.get()))
                DestroyNow(*go);
            else if (auto* c = dynamic_cast<Component*>(obj.get()))
                DestroyNow(*c);
        }
    }
}

void Runtime::DestroyNow(GameObject& go) {
    if (go.destroyed_) return;
    // Erasing the object from its parent's or scene's list below may drop the last other owner
    // while go is still in use.
    auto keep = std::static_pointer_cast<GameObject>(go.shared_from_this());
    std::vector<std::shared_ptr<GameObject>> all;
    std::function<void(GameObject&)> collect = [&](GameObject& g) {
        all.push_back(std::static_pointer_cast<GameObject>(g.shared_from_this()));
        for (auto& child : g.transform_.children_) collect(*child);
    };
    collect(go);
    // Each stage finishes for the whole subtree before the next begins: mark, disable, OnDestroy,
    // flag as destroyed. So no OnDestroy runs while part of the subtree has yet to be disabled.
    for (auto& g : all) {
        g->pendingDestroy_ = true;
        for (auto& c : g->components_) c->pendingDestroy_ = true;
    }
    for (auto& g : all) {
        // A copy, since hooks may change the component list.
        const auto comps = g->components_;
        for (auto& c : comps) c->Refresh();  // leaves live: OnDisable
    }
    for (auto& g : all) {
        const auto comps = g->components_;
        for (auto& c : comps) {
            if (c->destroyed_) continue;
            // Set before the hook, so a nested destroy of the same component returns at once.
            // References to the component already read as empty in its OnDestroy, while those to
            // the game objects still resolve until the next stage.
            c->destroyed_ = true;
            if (c->awoken_) Guarded(*g, "OnDestroy", [&] { c->OnDestroy(); });
        }
    }
    for (auto& g : all) {
        g->destroyed_ = true;
        g->activeInHierarchy_ = false;
    }
    // Detach from the parent or the scene; the subtree goes with it.
    Transform& t = go.transform_;
    if (t.parent_) {
        auto& list = t.parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), keep), list.end());
        t.parent_ = nullptr;
    } else if (go.scene_) {
        auto& list = go.scene_->roots_;
        list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    }
}

void Runtime::DestroyNow(Component& c) {
    if (c.destroyed_) return;
    // Keeps the component alive past its removal from the owner's list.
    auto keep = c.shared_from_this();
    c.pendingDestroy_ = true;
    // Takes it out of the live lists before destroyed_ is set and OnDestroy runs.
    c.Refresh();
    c.destroyed_ = true;
    if (c.awoken_) Guarded(*c.owner_, "OnDestroy", [&] { c.OnDestroy(); });
    auto& list = c.owner_->components_;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; }),
               list.end());
}

// ---- scenes ----

void Runtime::DontDestroyOnLoad(GameObject& obj) {
    if (obj.transform_.parent_) {
        Log::Warning("DontDestroyOnLoad: '{}' is not a root object; only roots can persist", obj.name);
        return;
    }
    if (!obj.scene_ || obj.scene_ == persistent_.get()) return;
    if (obj.scene_->building_) {
        // The scene's root list is left alone while its builder runs; DoSceneLoad repeats the call
        // once the build ends.
        pendingPersistent_.push_back(obj.weak_from_this());
        return;
    }
    auto self = std::static_pointer_cast<GameObject>(obj.shared_from_this());
    auto& list = obj.scene_->roots_;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    persistent_->roots_.push_back(self);
    obj.SetContainer(persistent_.get(), false);
}

// Replaces the active scene within the call instead of at the end of a frame. True means the name
// was known: a builder that throws is logged and still gives true.
bool Runtime::LoadSceneNow(const std::string& name) {
    if (!detail::FindSceneBuilder(name)) {
        Log::Error("LoadScene: no scene named '{}' is registered", name);
        return false;
    }
    DoSceneLoad(name);
    return true;
}

void Runtime::DoSceneLoad(const std::string& name) {
    const SceneManager::Builder* builder = detail::FindSceneBuilder(name);
    if (!builder) {
        Log::Error("LoadScene: no scene named '{}' is registered", name);
        return;
    }
    ForEachSystem(systems_, [&](EngineSystem& s) { s.SceneUnloading(*active_); });
    const auto oldRoots = active_->roots_;
    // Runs while active_ is still the old scene, so hooks that ask for the active scene get the
    // one being unloaded.
    for (const auto& r : oldRoots) DestroyNow(*r);
    // Objects of the old scene are gone; references to them read as empty. Keep the old Scene
    // object alive until here so nothing points at freed memory while it unloads.
    auto old = std::move(active_);
    active_ = std::make_unique<Scene>(name);
    // Directs new root objects to this scene through targetScene.
    building_ = active_.get();
    active_->building_ = true;
    try {
        (*builder)(*active_);
    } catch (const std::exception& e) {
        // A failed build is not undone: the scene stays active with whatever was made before the
        // exception.
        Log::Error("scene '{}' failed to build: {}", name, e.what());
    }
    // Must be cleared before the postponed DontDestroyOnLoad calls, which would otherwise queue
    // themselves again.
    active_->building_ = false;
    building_ = nullptr;
    for (auto& w : std::exchange(pendingPersistent_, {}))
        if (auto o = w.lock()) DontDestroyOnLoad(*static_cast<GameObject*>(o.get()));
    for (Scene* s : {persistent_.get(), active_.get()}) {
        // A copy that also holds the roots, since refreshing may run code that adds, moves or
        // destroys some; destroyed ones are then skipped.
        const auto roots = s->roots_;
        for (const auto& r : roots)
            if (!r->destroyed_) r->RefreshHierarchy();
    }
    old.reset();
    // Raised last, when the postponed moves are done and both scenes' hierarchies are refreshed.
    SceneManager::sceneLoaded().Raise(*active_);
}

}  // namespace engine
