#pragma once
// Delivers an answer later on the main thread, the way a phone's services answer: as an engine
// task of the current runtime, after `seconds` of unscaled time (at the earliest the next frame).
// Without a runtime the call happens at once. The function must check itself whether what it
// refers to still exists (capture a weak_ptr).
#include <functional>

namespace engine {

void RunLater(std::function<void()> fn, float seconds = 0.0f);

}  // namespace engine
