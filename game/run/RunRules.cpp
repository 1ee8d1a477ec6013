/*
 * Works out a run's arithmetic as free functions that keep no state of their own. What must
 * persist between calls, such as the zone, the tiles with their centre and the running distance,
 * is passed by reference and changed in place. The other functions only turn their arguments into
 * a result.
 */
#include "game/run/RunRules.h"

#include <climits>
#include <cmath>

#include "engine/math/DetMath.h"

namespace game::rules {

int SpawnEdgeEnd(int i, int r) {
    int j = r == 1 ? i + 1 : i - 1;
    // Wraps an index that left 0..3 back inward, so i = 0 with r = 0 gives 1 and i = 3 with r = 1
    // gives 2.
    if (j == -1)
        j = i + 1;
    else if (j == 4)
        j = i - 1;
    return j;
}

int RoundToIntSaturating(float f) {
    if (std::isnan(f) || f < -2147483648.0f) return INT_MIN;
    // 2147483648.0f is 2^31, one more than INT_MAX, which a float cannot hold exactly. Casting an
    // out-of-range float to int is undefined, so both ends are caught first.
    if (f >= 2147483648.0f) return INT_MAX;
    return static_cast<int>(std::nearbyint(f));  // the default rounding mode rounds halves to even
}

int MaxEnemyOnRoad(int score, float base, int maxEnemySpawn) {
    const float l =
        static_cast<float>(engine::det::Log(static_cast<double>(score)) / engine::det::Log(static_cast<double>(base)));
    const int n = RoundToIntSaturating(l);
    return n < maxEnemySpawn ? n : maxEnemySpawn;
}

float EdgeZAt(Vector3 pi, Vector3 pj, float x) {
    const Vector3 e = pi - pj;
    // n is perpendicular to the edge on the ground, and z solves n.(x, z) = n.pi. With pi = (0, 0,
    // 0), pj = (4, 0, 8) and x = 1, n is (8, 0, -4) and z is -8 / -4 = 2.
    const Vector3 n(-e.z, 0, e.x);
    const float z = (n.x * pi.x - n.x * x + n.z * pi.z) / n.z;
    // An edge along z (its ends at one x): any point of it is on it; its middle is taken.
    return std::isfinite(z) ? z : (pi.z + pj.z) * 0.5f;
}

std::array<Vector3, 4> SpawnZone(Vector3 tl, Vector3 tr, Vector3 bl, Vector3 br, float m) {
    // Bottom right comes before bottom left, unlike in the parameters, so that neighbouring
    // indices are neighbouring corners.
    return {Vector3(tl.x - m, 0, tl.z + m), Vector3(tr.x + m, 0, tr.z + m), Vector3(br.x + m, 0, br.z - m),
            Vector3(bl.x - m, 0, bl.z - m)};
}

bool FollowZone(Zone& zone, Vector3 p, float padding) {
    // Both bounds are taken before any move, so the second pair of tests still sees the old zone.
    // With centre 0, size 100 and padding 10, p.x = 42 passes the edge at 40 and the centre goes
    // to 50.
    const Vector3 max = zone.max();
    const Vector3 min = zone.min();
    bool moved = false;
    if (p.x >= max.x - padding) {
        zone.position.x = max.x;
        moved = true;
    } else if (p.z >= max.z - padding) {
        zone.position.z = max.z;
        moved = true;
    }
    if (p.x <= min.x + padding) {
        zone.position.x = min.x;
        moved = true;
    } else if (p.z <= min.z + padding) {
        zone.position.z = min.z;
        moved = true;
    }
    return moved;
}

void FollowTiles(std::vector<Vector3>& tiles, Vector3& center, Vector3 p, float size) {
    const Vector3 d = p - center;
    const float half = size / 2;
    if (std::fabs(d.x) < half && std::fabs(d.z) < half) return;
    for (Vector3& t : tiles) {
        if (p.x - t.x >= 1.5f * size)
            t.x += 3 * size;
        else if (p.x - t.x <= -1.5f * size)
            t.x -= 3 * size;
        if (p.z - t.z >= 1.5f * size)
            t.z += 3 * size;
        else if (p.z - t.z <= -1.5f * size)
            t.z -= 3 * size;
    }
    // d still holds the offset from the old centre. With size 10, d.x = 7 moves the centre by 5,
    // and d.x = 4 leaves that axis alone.
    if (std::fabs(d.x) >= half) center.x += engine::Mathf::Clamp(d.x, -half, half);
    if (std::fabs(d.z) >= half) center.z += engine::Mathf::Clamp(d.z, -half, half);
}

int TurnDirectionFor(float viewportX) {
    return viewportX > 0.5f ? 1 : -1;
}

float BankedZ(float z, int dir, float tilt, float maxLeftTilt, float minRightTilt) {
    // fmod keeps the sign of its first operand, so a negative angle needs a full turn added: 10 -
    // 15 = -5 becomes 355.
    z = std::fmod(z - static_cast<float>(dir) * tilt, 360.0f);
    if (z < 0) z += 360.0f;
    return dir < 0 ? engine::Mathf::Clamp(z, 0.0f, maxLeftTilt)
                   : engine::Mathf::Clamp(z, minRightTilt, 360.0f);
}

bool InLoopWindow(Vector3 p, Vector3 start, float epsilon) {
    return std::fabs(p.x - start.x) <= epsilon && std::fabs(p.z - start.z) <= epsilon;
}

int AccumulateDistance(float& movingDistance, float step, float perScore) {
    movingDistance += step;
    // One call scores at most one point, however long the step: with perScore 10, a step of 25
    // gives 1.
    if (movingDistance >= perScore) {
        movingDistance = 0;
        return 1;
    }
    return 0;
}

HitOutcome ClassifyHit(float angle, Vector2 bounds) {
    return angle < bounds.x || angle > bounds.y ? HitOutcome::Damage : HitOutcome::Score;
}

Vector3 FlankPoint(Vector3 pursuer, Vector3 target, Vector3 targetRight, float offset) {
    const Vector3 left = target - targetRight * offset;
    const Vector3 right = target + targetRight * offset;
    return pursuer.x > target.x ? right : left;
}

Vector3 SteerTowards(Vector3 to, Vector3 forward, float turnSpeed) {
    // With unit vectors the length is turnSpeed times the sine of the angle between them, so the
    // turn fades as the car lines up.
    return -Vector3::Cross(to, forward) * turnSpeed;
}

}  // namespace game::rules
