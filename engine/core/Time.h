#pragma once
// Frame time of the running engine. Scaled values follow timeScale (0 pauses them); unscaled
// values follow the clock. Inside FixedUpdate, deltaTime reads the fixed step.
#include <cstdint>

namespace engine {

struct TimeState {
    double time = 0;           // scaled seconds since start
    double unscaledTime = 0;   // unscaled seconds since start
    double fixedTime = 0;      // scaled time of the latest fixed step
    double realtime = 0;       // clock seconds since start
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int frameCount = 0;
    int targetFrameRate = -1;
    bool inFixedStep = false;
    // What the clock gave this frame, before the maximum and the time scale, and the time scale
    // the frame was advanced with (a recording of the run keeps both).
    double frameSeconds = 0;
    float frameTimeScale = 1.0f;
};

// The real clock counts whole ticks of a tenth of a millisecond, so that a frame's time is a
// small whole number that a recording keeps exactly.
inline constexpr int64_t kClockTicksPerSecond = 10000;
inline double ClockTicksToSeconds(int64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(kClockTicksPerSecond);
}

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();
    static float unscaledTime();
    static float fixedTime();
    static float realtimeSinceStartup();
    static double timeAsDouble();
    static double unscaledTimeAsDouble();
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values are refused (read as 0)
    static int frameCount();
    static bool inFixedTimeStep();
};

class Application {
public:
    // Frames per second the loop aims for; -1 means the platform default (60 here).
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static void Quit();
    static bool IsQuitting();
};

}  // namespace engine
