/*
 * Postpones a function by wrapping it in a coroutine on the current runtime, or calls it
 * immediately when there is none.
 */
#include "engine/device/Deferred.h"

#include "engine/core/Runtime.h"
#include "engine/core/Task.h"

namespace engine {

namespace {
// Taking fn by value keeps it alive in the coroutine frame during the wait.
Task DeferredCall(std::function<void()> fn, float seconds) {
    if (seconds > 0.0f)
        co_await WaitRealtime(seconds);
    else
        co_await NextFrame();
    fn();
}
}  // namespace

void RunLater(std::function<void()> fn, float seconds) {
    if (!fn) return;
    if (Runtime* rt = Runtime::TryCurrent()) {
        rt->StartTask(DeferredCall(std::move(fn), seconds));
    } else {
        fn();
    }
}

}  // namespace engine
