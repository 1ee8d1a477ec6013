/*
 * Draws numbers from two separate xorshift128 streams, one for Random and one for VisualRandom,
 * each kept in a thread-local state. A draw steps its stream, and ranges and shapes are built from
 * such draws. Shapes reject points, so they use up a varying number of steps.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {
namespace {

Random::State FromSeed(int seed) {
    // The usual linear-congruential spread of one seed over the four words.
    Random::State s;
    // Seed 0 works: s0 is 0 but s1 becomes 1, so the state is not all zero, which xorshift could
    // never leave.
    s.s0 = static_cast<uint32_t>(seed);
    s.s1 = s.s0 * 1812433253u + 1u;
    s.s2 = s.s1 * 1812433253u + 1u;
    s.s3 = s.s2 * 1812433253u + 1u;
    return s;
}

// One xorshift128 step.
uint32_t Step(Random::State& s) {
    uint32_t t = s.s0 ^ (s.s0 << 11);
    s.s0 = s.s1;
    s.s1 = s.s2;
    s.s2 = s.s3;
    s.s3 = s.s3 ^ (s.s3 >> 19) ^ t ^ (t >> 8);
    return s.s3;
}

// Keeps the low 23 bits, which a float holds exactly, so 0 maps to 0 and 0x7FFFFF to exactly 1.
float ToUnit(uint32_t u) { return static_cast<float>(u & 0x7FFFFFu) / 8388607.0f; }

// Both generators draw the same shapes from their own streams.
template <class Generator>
Vector3 InsideUnitSphere() {
    for (;;) {
        // Braces fix the order of the draws as x, y, z; the sequence depends on it.
        const Vector3 p{Generator::Range(-1.0f, 1.0f), Generator::Range(-1.0f, 1.0f), Generator::Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Random::State& S() {
    thread_local Random::State s = FromSeed(0);  // one generator per thread, like the runtime
    return s;
}

}  // namespace

void Random::InitState(int seed) {
    S() = FromSeed(seed);
    VisualRandom::InitState(seed);
}

Random::State Random::state() { return S(); }
void Random::SetState(State s) { S() = s; }

uint32_t Random::NextUInt() { return Step(S()); }

int Random::Range(int a, int b) {
    // Equal bounds return without a draw, so the stream does not advance.
    if (a == b) return a;
    if (a < b) {
        const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
        return static_cast<int>(a + static_cast<int64_t>(NextUInt() % span));
    }
    // Counts down from a, so b stays excluded: Range(5, 2) has span 3 and gives 5, 4 or 3.
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(a) - b);
    return static_cast<int>(a - static_cast<int64_t>(NextUInt() % span));
}

float Random::value() { return ToUnit(NextUInt()); }

float Random::Range(float a, float b) {
    const float t = value();
    return a * (1.0f - t) + b * t;
}

Vector3 Random::insideUnitSphere() { return InsideUnitSphere<Random>(); }

Vector2 Random::insideUnitCircle() {
    for (;;) {
        const Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        const Vector3 p = insideUnitSphere();
        // Points within 0.001 of the centre are redrawn, as so short a vector gives a poor
        // direction.
        if (p.sqrMagnitude() > 1e-6f) return p.normalized();
    }
}

namespace {
Random::State& VisualState() {
    thread_local Random::State s = FromSeed(0x2545F491);
    return s;
}
}  // namespace

void VisualRandom::InitState(int seed) { VisualState() = FromSeed(seed ^ 0x2545F491); }

uint32_t VisualRandom::NextUInt() { return Step(VisualState()); }

int VisualRandom::Range(int a, int b) {
    if (a >= b) return a;
    return static_cast<int>(a + static_cast<int64_t>(NextUInt() % static_cast<uint32_t>(static_cast<int64_t>(b) - a)));
}

float VisualRandom::value() { return ToUnit(NextUInt()); }

float VisualRandom::Range(float a, float b) {
    const float t = value();
    return a * (1.0f - t) + b * t;
}

Vector3 VisualRandom::insideUnitSphere() { return InsideUnitSphere<VisualRandom>(); }

}  // namespace engine
