#pragma once
// The one global pseudo-random generator (xorshift128). The same seed gives the same sequence on
// every run of the same build. Integer ranges exclude the upper bound, float ranges include both.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Random {
public:
    struct State {
        uint32_t s0, s1, s2, s3;
        bool operator==(const State&) const = default;
    };

    static void InitState(int seed);
    static State state();
    static void SetState(State s);

    // [a, b) for a < b; (b, a] for b < a; a when equal.
    static int Range(int a, int b);
    // [a, b], both included.
    static float Range(float a, float b);
    // [0, 1], both included.
    static float value();
    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
    static Vector3 onUnitSphere();

    static uint32_t NextUInt();
};

// The generator of code that only shows something (camera shake, a wreck's tumble, a reward's
// wobble, the ground's pattern). It is apart from Random so that a run draws the same numbers
// whether or not its visuals run: visual code never draws from Random. Random::InitState seeds it
// too (from the same seed), so a screenshot repeats as a run does.
class VisualRandom {
public:
    static void InitState(int seed);
    static int Range(int a, int b);  // [a, b) for a < b, else a
    static float Range(float a, float b);
    static float value();
    static Vector3 insideUnitSphere();
    static uint32_t NextUInt();
};

}  // namespace engine
