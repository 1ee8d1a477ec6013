#pragma once
// The arithmetic of a run, kept apart from the components so that every rule is one small
// function: spawn edges and counts, ground tiles and zone, hit angles, flank points, banking.
#include <array>
#include <vector>

#include "engine/core/Math.h"

namespace game::rules {

using engine::Vector2;
using engine::Vector3;

// ---- spawning ----

// The second corner of a spawn edge from the first corner i in [0, 4) and a coin flip r in [0, 2).
// The edge is one of 0-1, 1-2, 2-3: the edge between the corners 3 and 0 is never chosen.
int SpawnEdgeEnd(int i, int r);

// Pursuers allowed on the road for a score: the logarithm of the score in `base`, computed in
// double and rounded to float, taken to the nearest int (halves to even, saturating: a score of 0
// gives the most negative int), capped at maxEnemySpawn.
int MaxEnemyOnRoad(int score, float base, int maxEnemySpawn);

// The nearest int to f with halves to even; NaN and values below the int range give INT_MIN,
// values above it INT_MAX.
int RoundToIntSaturating(float f);

// The narrowest and widest screens the spawn zone follows (a real phone or window is between).
inline constexpr float kNarrowestSpawnAspect = 0.25f, kWidestSpawnAspect = 4.0f;

// The point of the line through pi and pj at x, on the ground (y = 0); for an edge along z (pi.x ==
// pj.x) the middle of the edge.
float EdgeZAt(Vector3 pi, Vector3 pj, float x);

// The spawn zone around the screen's ground footprint: corners top-left, top-right, bottom-right,
// bottom-left, each pushed out by margin, at height 0.
std::array<Vector3, 4> SpawnZone(Vector3 topLeft, Vector3 topRight, Vector3 bottomLeft, Vector3 bottomRight,
                                 float margin);

// ---- ground ----

struct Zone {
    Vector3 position;
    Vector2 size;  // extent along world x and z
    Vector3 min() const { return {position.x - size.x / 2, position.y, position.z - size.y / 2}; }
    Vector3 max() const { return {position.x + size.x / 2, position.y, position.z + size.y / 2}; }
};

// Moves the zone half its size when p comes within `padding` of an edge (x tested before z on
// each side). True when it moved.
bool FollowZone(Zone& zone, Vector3 p, float padding);

// Moves tiles that fell 1.5 tiles behind p by three tiles, and advances the grid's centre by at
// most half a tile per axis. Nothing happens while p is within half a tile of the centre.
void FollowTiles(std::vector<Vector3>& tiles, Vector3& center, Vector3 p, float groundSize);

// ---- cars ----

// Steering side for a pointer at viewport x: +1 right of the middle, -1 on it or left of it.
int TurnDirectionFor(float viewportX);

// The model's local z angle after banking by -turnDirection x tilt, clamped to the turn's range:
// left turn [0, maxLeftTilt], right turn [minRightTilt, 360]. Angles are in [0, 360).
float BankedZ(float currentZ, int turnDirection, float tilt, float maxLeftTilt, float minRightTilt);

// True when (x, z) of p lies in the square window of half-size epsilon around start.
bool InLoopWindow(Vector3 p, Vector3 start, float epsilon);

// Distance scoring: adds the step to the running distance; returns 1 and drops the remainder once
// the distance reaches perScore.
int AccumulateDistance(float& movingDistance, float step, float perScore);

enum class HitOutcome { Damage, Score };
// A pursuer's strike at `angle` degrees to the car's heading: Score inside [bounds.x, bounds.y]
// (both included), Damage outside.
HitOutcome ClassifyHit(float angle, Vector2 bounds);

// The flank point on the pursuer's side: right when its world x is greater than the target's.
Vector3 FlankPoint(Vector3 pursuer, Vector3 target, Vector3 targetRight, float offset);

// Angular velocity that turns a car with `forward` towards `to` (unit direction) at turnSpeed.
Vector3 SteerTowards(Vector3 to, Vector3 forward, float turnSpeed);

}  // namespace game::rules
