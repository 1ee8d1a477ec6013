/*
 * Static access to the current runtime's TimeState. Getters read it through T() on every call, so
 * they follow a change of runtime; with none current they return defaults and the setters do
 * nothing. While inFixedStep is set, deltaTime and both forms of time switch to the fixed-step
 * values, so the same game code works in either loop.
 */
#include "engine/core/Time.h"

#include "engine/core/Runtime.h"

namespace engine {
namespace {
// The idle state reads as time 0, time scale 1 and target frame rate -1.
const TimeState& T() {
    thread_local const TimeState idle;
    const Runtime* rt = Runtime::TryCurrent();
    return rt ? const_cast<Runtime*>(rt)->time() : idle;
}
}  // namespace

float Time::deltaTime() {
    const TimeState& t = T();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
float Time::time() {
    const TimeState& t = T();
    return static_cast<float>(t.inFixedStep ? t.fixedTime : t.time);
}
// Keeps the precision time() loses: from 131072 seconds on, neighbouring floats lie 1/64 second
// apart.
double Time::timeAsDouble() {
    const TimeState& t = T();
    return t.inFixedStep ? t.fixedTime : t.time;
}
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
double Time::unscaledTimeAsDouble() { return T().unscaledTime; }
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(T().realtime); }
float Time::timeScale() { return T().timeScale; }
void Time::SetTimeScale(float scale) {
    // NaN also becomes 0, because the comparison is false for it.
    if (auto* rt = Runtime::TryCurrent()) rt->time().timeScale = scale > 0 ? scale : 0.0f;
}
int Time::frameCount() { return T().frameCount; }
bool Time::inFixedTimeStep() { return T().inFixedStep; }

int Application::targetFrameRate() { return T().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) {
    if (auto* rt = Runtime::TryCurrent()) rt->time().targetFrameRate = fps;
}
void Application::Quit() {
    if (auto* rt = Runtime::TryCurrent()) rt->RequestQuit();
}
bool Application::IsQuitting() {
    const Runtime* rt = Runtime::TryCurrent();
    return rt && rt->quitRequested();
}

}  // namespace engine
