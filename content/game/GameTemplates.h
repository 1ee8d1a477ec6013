#pragma once
// The game's templates, built in code from procedural meshes: the cars of the collection, the
// player's car body, three pursuers, falling obstacles, the coin, the grenade, the effects and
// the ground tile with four patterned materials. Built once per process and shared by every
// scene build.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

namespace content::game {

// Height of the cars' bodies above the ground (the ground tiles lie 2 below the start position).
inline constexpr float kCarHeight = 2.0f;
// Physics layers: cars, coins and the near-miss volume stay on the default layer 0.
inline constexpr int kBoundaryLayer = 9;
inline constexpr int kObstacleLayer = 10;
// The car chooser draws its cars with a camera of its own on this layer; the game camera skips it.
inline constexpr int kChooserLayer = 11;

struct CarSpec {
    std::string name;
    int price;
    bool isFree;
};

struct GameTemplates {
    std::vector<std::shared_ptr<engine::Template>> characters;  // car models (each a Character)
    std::shared_ptr<engine::Template> playerBody;
    std::vector<std::shared_ptr<engine::Template>> pursuers;
    std::vector<std::shared_ptr<engine::Template>> obstacles;
    std::shared_ptr<engine::Template> coin, grenade, groundTile;
    std::shared_ptr<engine::Template> carExplosion, grenadeExplosion, coinCollectedEffect, fireSpark,
        impactSpark;
    std::vector<std::shared_ptr<engine::Material>> groundMaterials;
    // The ground materials whose colours share no hue with the paint of the car at that index of
    // the collection (all of them for an index outside it), so the car always stands out.
    std::vector<std::shared_ptr<engine::Material>> GroundMaterialsFor(int carIndex) const;
    std::vector<uint32_t> carPaints;                   // body colour of each car, by index
    std::vector<std::array<uint32_t, 2>> groundInks;  // the two colours of each ground material
};

// The templates for the current tuning (rebuilt when the tuning changed since the last call).
const GameTemplates& Templates();
// The collection's cars, in order.
const std::vector<CarSpec>& Cars();

}  // namespace content::game
