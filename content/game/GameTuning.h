#pragma once
// The values the game scenes are built with (written down in docs/game.md). Tools and tests may
// change them before a scene loads; every field has the game's chosen value as its default.
#include <string>
#include <string_view>

namespace content {

struct GameTuning {
    // Run and scoring
    float increasingDiffValue = 0.0f;  // log base 12
    float startCountdown = 2.4f;       // game seconds the car waits when a run starts ("3", "2", "1")
    int initialCoins = 0;
    // Player car
    int detonateCount = 6;  // loops in one unbroken turn before a grenade drops
    float playerBehaviourDuration = 2.0f;
    // Pursuers
    float pursuerBehaviourDuration = 1.2f;
    // Ground and spawning
    int maxEnemySpawn = 6;
    int maxEnemyInOneWave = 2;
    int maxObstacleOnRoad = 10;
    float spawnDelayTime = 2.0f;
};

// The tuning the next scene build uses.
GameTuning& Tuning();

// Applies "name=value" to `t` (names as the fields above); false with a message for an unknown
// name or a value that is not a number of the field's kind.
bool ApplyTuningOverride(GameTuning& t, std::string_view assignment, std::string& error);

}  // namespace content
