#include <gtest/gtest.h>

#include <cmath>

#include <climits>
#include <set>

#include "game/run/RunRules.h"

using namespace game::rules;
using engine::Vector2;
using engine::Vector3;

// With corners 0 to 3 in a chain, r picks one of the two neighbours of an inner corner. The end
// corners have a single permitted neighbour, so both values of r give the same answer: 0 leads to
// 1 and 3 leads to 2. That is what keeps the edge 3-0 out.
TEST(SpawnRules, EdgeBetweenLastAndFirstCornerIsNeverChosen) {
    struct Case {
        int i, r, j;
    };
    const Case cases[] = {{0, 0, 1}, {0, 1, 1}, {1, 0, 0}, {1, 1, 2},
                          {2, 0, 1}, {2, 1, 3}, {3, 0, 2}, {3, 1, 2}};
    std::set<std::pair<int, int>> edges;
    for (const Case& c : cases) {
        EXPECT_EQ(SpawnEdgeEnd(c.i, c.r), c.j) << "i=" << c.i << " r=" << c.r;
        // Sorting the two corners makes 0 to 1 and 1 to 0 the same edge, so the eight cases
        // collapse to three entries.
        edges.insert({std::min(c.i, c.j), std::max(c.i, c.j)});
    }
    EXPECT_EQ(edges, (std::set<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}}));
}

TEST(SpawnRules, PursuersAllowedGrowWithTheLogarithmOfTheScore) {
    struct Case {
        int score;
        float base;
        int cap;
        int expected;
    };
    // The expected count is the logarithm of the score in the given base, rounded to the nearest
    // integer and then limited by the cap. For 42 in base 12 that is 1.504, giving 2; for
    // 100000000 it is about 7.4, which rounds to 7 and is cut to 6. The cap works only upwards, so
    // a score of 0 keeps INT_MIN, and callers must compare with the result rather than use it as a
    // size.
    const Case cases[] = {
        {0, 12, 6, INT_MIN},                          // log 0 saturates: no pursuer
        {1, 12, 6, 0},        {3, 12, 6, 0},          // log12 3 = 0.442
        {4, 12, 6, 1},                                // 0.558
        {41, 12, 6, 1},                               // 1.494
        {42, 12, 6, 2},                               // 1.504
        {498, 12, 6, 2},                              // 2.4996
        {499, 12, 6, 3},      {100000000, 12, 6, 6},  // capped
        {144, 12, 200, 2},    {1000, 10, 6, 3},       // a harder base: 12 - 2
        {-5, 12, 6, INT_MIN},                         // NaN saturates low as well
    };
    for (const Case& c : cases) EXPECT_EQ(MaxEnemyOnRoad(c.score, c.base, c.cap), c.expected) << c.score;
}

TEST(SpawnRules, HalvesRoundToEvenAndExtremesSaturate) {
    EXPECT_EQ(RoundToIntSaturating(0.5f), 0);
    EXPECT_EQ(RoundToIntSaturating(1.5f), 2);
    EXPECT_EQ(RoundToIntSaturating(2.5f), 2);
    EXPECT_EQ(RoundToIntSaturating(-0.5f), 0);
    EXPECT_EQ(RoundToIntSaturating(-INFINITY), INT_MIN);
    EXPECT_EQ(RoundToIntSaturating(INFINITY), INT_MAX);
    // 3e9 is finite but above INT_MAX. Converting such a float straight to int is undefined in
    // C++, so the range check has to come before the cast.
    EXPECT_EQ(RoundToIntSaturating(3e9f), INT_MAX);
}

TEST(SpawnRules, SpawnPointLiesOnTheChosenEdge) {
    const Vector3 a(-40, 0, 60), b(35, 0, 70);
    for (float x : {-40.0f, -10.0f, 0.0f, 35.0f}) {
        const float z = EdgeZAt(a, b, x);
        const float t = (x - a.x) / (b.x - a.x);
        EXPECT_NEAR(z, a.z + t * (b.z - a.z), 1e-3f) << x;
    }
    // An edge that runs straight along z (a view with almost no width, far out where the floats
    // no longer tell its ends apart): the point is still on the edge, never non-finite.
    for (float x : {500.0f, 500.5f}) {
        const float z = EdgeZAt({500, 0, 40}, {500, 0, 90}, x);
        EXPECT_TRUE(std::isfinite(z)) << x;
        EXPECT_GE(z, 40.0f);
        EXPECT_LE(z, 90.0f);
    }
    const auto zone = SpawnZone({-10, 0, 20}, {10, 0, 20}, {-12, 0, -5}, {12, 0, -5}, 29);
    EXPECT_EQ(zone[0], Vector3(-39, 0, 49));
    EXPECT_EQ(zone[1], Vector3(39, 0, 49));
    EXPECT_EQ(zone[2], Vector3(41, 0, -34));
    EXPECT_EQ(zone[3], Vector3(-41, 0, -34));
}

TEST(GroundRules, TilesMoveAheadOfTheCarAndTheCentreAdvancesHalfATile) {
    const float size = 150;
    std::vector<Vector3> tiles;
    // Builds a 3 x 3 grid centred on the origin, with columns at x = -150, 0 and 150.
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) tiles.emplace_back(size * j, -2, size * i);
    Vector3 center(0, 0, 0);

    FollowTiles(tiles, center, {74, 0, 0}, size);  // inside the middle tile: nothing
    EXPECT_EQ(center, Vector3(0, 0, 0));
    // The limit is half a tile from the centre and is included: 74 does nothing, 75 triggers. The
    // centre then moves by 75, while the column at x = -150 moves by three tile widths, 450, to x
    // = 300.
    FollowTiles(tiles, center, {75, 0, 0}, size);
    EXPECT_EQ(center, Vector3(75, 0, 0));
    int moved = 0;
    for (const Vector3& t : tiles) {
        EXPECT_NE(t.x, -150.0f);
        if (t.x == 300.0f) ++moved;
    }
    EXPECT_EQ(moved, 3);  // the column behind went three tiles ahead
    FollowTiles(tiles, center, {150, 0, 0}, size);
    EXPECT_EQ(center, Vector3(150, 0, 0));

    // Wherever the car goes, a tile lies under it and one on each side.
    for (Vector3 p = {150, 0, 0}; p.z > -2000; p += Vector3(37, 0, -53)) {
        // The tiles and centre carry over from step to step. A step of 37 by 53 stays below the
        // half tile of 75 on each axis, so the car never outruns the grid in one call.
        FollowTiles(tiles, center, p, size);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                // Probes lie 135 units to each side, short of a full tile, so the car may stand
                // off-centre on its tile and still need the neighbours.
                const Vector3 q = p + Vector3(dx * size * 0.9f, 0, dz * size * 0.9f);
                bool covered = false;
                for (const Vector3& t : tiles)
                    covered |=
                        std::fabs(q.x - t.x) <= size / 2 + 1e-3f && std::fabs(q.z - t.z) <= size / 2 + 1e-3f;
                ASSERT_TRUE(covered) << "no tile at " << q << " with the car at " << p;
            }
    }
}

// A jump starts once the car is within the padding of an edge, limit included: 100 - 54 = 46 on x
// and 150 - 54 = 96 on z. The zone then moves by half its size on that axis alone, 100 or 150. The
// last case, 45 and 95, stays just inside both limits.
TEST(GroundRules, ZoneJumpsHalfItsSizeTowardsTheEdgeTheCarNears) {
    struct Case {
        Vector3 car;
        Vector3 expected;
        bool moved;
    };
    // A 200 x 300 zone at the origin, padding 54: edges at x = +-100, z = +-150.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, false},     {{46, 0, 0}, {100, 0, 0}, true},  // x reached before z
        {{46, 0, 96}, {100, 0, 0}, true},                                    // both near: x wins on that side
        {{0, 0, 96}, {0, 0, 150}, true},   {{-46, 0, 0}, {-100, 0, 0}, true},
        {{0, 0, -96}, {0, 0, -150}, true}, {{45, 0, 95}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Zone z{{0, 0, 0}, {200, 300}};
        EXPECT_EQ(FollowZone(z, c.car, 54), c.moved) << c.car;
        EXPECT_EQ(z.position, c.expected) << c.car;
    }
}

TEST(CarRules, HoldOnTheMiddleTurnsLeft) {
    EXPECT_EQ(TurnDirectionFor(0.5f), -1);
    EXPECT_EQ(TurnDirectionFor(0.5001f), 1);
    EXPECT_EQ(TurnDirectionFor(0.0f), -1);
    EXPECT_EQ(TurnDirectionFor(1.0f), 1);
}

// Angles are degrees in 0 to 360, so a right turn from 0 goes to 357 rather than -3. Near a limit
// the step is cut short: 6 + 3 would be 9 but stops at 7. After a reversal the angle does not pass
// back through level; it goes straight to the other limit.
TEST(CarRules, BankingClampsToTheTurnsRangeAndJumpsOnReversal) {
    struct Case {
        float z;
        int dir;
        float expected;
    };
    const Case cases[] = {
        {0, -1, 3},   {3, -1, 6},    {6, -1, 7},    {7, -1, 7},  // left turn stops at 7
        {0, 1, 357},  {357, 1, 354}, {354, 1, 352}, {352, 1, 352},
        {7, 1, 352},   // reversing from the left limit jumps to the right limit
        {352, -1, 7},  // and back
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(BankedZ(c.z, c.dir, 3, 7, 352), c.expected) << c.z << " " << c.dir;
}

TEST(CarRules, DistanceScoreDropsTheRemainder) {
    float d = 0;
    int points = 0;
    // A point comes every 20 calls, at 10 units. After 40 calls there are two points, and the last
    // 10 calls leave 5 units in d.
    for (int i = 0; i < 50; ++i) points += AccumulateDistance(d, 0.5f, 10);  // 25 units
    EXPECT_EQ(points, 2);
    EXPECT_FLOAT_EQ(d, 5.0f);
    d = 0;
    EXPECT_EQ(AccumulateDistance(d, 12.5f, 10), 1);
    EXPECT_EQ(d, 0.0f);  // 2.5 dropped, not carried over
}

TEST(CarRules, LoopWindowIsASquareThatIgnoresHeight) {
    const Vector3 s(10, 0, 10);
    // The offsets of 0.59 and 0.61 keep clear of the limit of 0.6, so float rounding cannot decide
    // the result.
    EXPECT_TRUE(InLoopWindow({10.59f, 5, 9.41f}, s, 0.6f));
    EXPECT_FALSE(InLoopWindow({10.61f, 0, 10}, s, 0.6f));
    EXPECT_TRUE(InLoopWindow({10.5f, 0, 10.5f}, s, 0.6f));  // a corner of the square, outside a circle
}

TEST(PursuerRules, GlancingStrikesScoreAndTheBoundsAreIncluded) {
    struct Case {
        float angle;
        HitOutcome outcome;
    };
    const Case cases[] = {{0, HitOutcome::Damage},  {2.99f, HitOutcome::Damage}, {3, HitOutcome::Score},
                          {20, HitOutcome::Score},  {40, HitOutcome::Score},     {40.01f, HitOutcome::Damage},
                          {90, HitOutcome::Damage}, {180, HitOutcome::Damage}};
    for (const Case& c : cases) EXPECT_EQ(ClassifyHit(c.angle, {3, 40}), c.outcome) << c.angle;
}

TEST(PursuerRules, FlankPointOnThePursuersSideTiesGoLeft) {
    const Vector3 target(5, 0, 5), right(1, 0, 0);
    // The result is the target plus or minus 10 along the right vector. The sign comes from
    // comparing the world x of pursuer and target, and equal x takes the minus side.
    EXPECT_EQ(FlankPoint({20, 0, 0}, target, right, 10), Vector3(15, 0, 5));
    EXPECT_EQ(FlankPoint({-20, 0, 0}, target, right, 10), Vector3(-5, 0, 5));
    EXPECT_EQ(FlankPoint({5, 0, 90}, target, right, 10), Vector3(-5, 0, 5));
    // The player's own left and right, chosen by world x: a car heading -z has its right at -x.
    EXPECT_EQ(FlankPoint({20, 0, 0}, target, {-1, 0, 0}, 10), Vector3(-5, 0, 5));
}

TEST(PursuerRules, SteeringTurnsTowardsTheTargetAndNotWhenAligned) {
    const Vector3 fwd(0, 0, 1);
    EXPECT_GT(SteerTowards(Vector3(1, 0, 1).normalized(), fwd, 10).y,
              0);  // target to the right: turn right (+y)
    EXPECT_LT(SteerTowards(Vector3(-1, 0, 1).normalized(), fwd, 10).y, 0);
    EXPECT_EQ(SteerTowards(fwd, fwd, 10), Vector3::zero());
    // A target exactly behind also gives zero, so this call alone never turns a pursuer that faces
    // directly away.
    EXPECT_EQ(SteerTowards(-fwd, fwd, 10), Vector3::zero());
}
