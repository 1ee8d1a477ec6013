#pragma once
// Stepwise tasks as C++20 coroutines, resumed by the engine once per frame:
//
//   engine::Task Blink(Ref<GameObject> light) {
//       for (int i = 0; i < 3; ++i) {
//           co_await engine::Wait(0.5f);
//           if (auto* go = light.get()) go->SetActive(!go->activeSelf());
//       }
//   }
//   StartTask(Blink(obj));
//
// A task runs at once up to its first wait. It belongs to the component that started it (or to
// the runtime) and stops when that component is disabled or destroyed, or by its handle.
// A task may await another Task, which then runs as its nested step.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Task {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto c = h.promise().continuation;
                return c ? c : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Task() = default;
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a task runs it as a nested step of the awaiting one.
    auto operator co_await() && noexcept {
        struct Awaiter {
            std::coroutine_handle<promise_type> child;
            bool await_ready() const noexcept { return !child || child.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
                child.promise().continuation = parent;
                return child;
            }
            void await_resume() {
                if (child && child.promise().error) std::rethrow_exception(child.promise().error);
            }
        };
        return Awaiter{h_};
    }

    // Hands the coroutine frame to the scheduler.
    std::coroutine_handle<promise_type> Release() { return std::exchange(h_, {}); }

private:
    explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    std::coroutine_handle<promise_type> h_;
};

struct TaskHandle {
    uint64_t id = 0;
    bool valid() const { return id != 0; }
    bool operator==(const TaskHandle&) const = default;
};

enum class WaitKind { None, NextFrame, Seconds, Realtime, Until, EndOfFrame, FixedUpdate };

namespace detail {
// Records what the running task waits for; called by the awaiters below.
void SuspendCurrentTask(std::coroutine_handle<> h, WaitKind kind, double seconds, std::function<bool()> pred);

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> pred;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { SuspendCurrentTask(h, kind, seconds, std::move(pred)); }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits `seconds` of scaled time (time scale 0 pauses the wait); 0 waits for the next frame.
inline detail::WaitAwaiter Wait(float seconds) { return {WaitKind::Seconds, seconds, {}}; }
// Waits `seconds` of unscaled clock time.
inline detail::WaitAwaiter WaitRealtime(float seconds) { return {WaitKind::Realtime, seconds, {}}; }
// Resumes in the next frame, after Update.
inline detail::WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0, {}}; }
// Resumes at the end of the current frame, after rendering.
inline detail::WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
// Resumes after the next physics step.
inline detail::WaitAwaiter WaitForFixedUpdate() { return {WaitKind::FixedUpdate, 0, {}}; }
// Checks `pred` once per frame from the next frame on and resumes when it holds.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> pred) { return {WaitKind::Until, 0, std::move(pred)}; }
// Waits `seconds` of wall-clock time and of unscaled clock time, whichever ends later: retries
// spaced this way keep their spacing on a virtual clock that runs faster than the wall.
detail::WaitAwaiter WaitWallClock(double seconds);
inline detail::WaitAwaiter WaitWhile(std::function<bool()> pred) {
    return {WaitKind::Until, 0, [p = std::move(pred)] { return !p(); }};
}

}  // namespace engine
