#pragma once
// The endless arena: a 3 x 3 grid of ground tiles kept under the car, a zone (this object, a flat
// quad) kept near it, and the spawn waves of pursuers and falling obstacles at the edges of an
// area a little larger than the screen. The pursuers allowed grow with the score's logarithm.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"

namespace game {

class GroundController : public engine::ComponentT<GroundController> {
  public:
    static GroundController* Instance() { return instance_.get(); }
    static inline thread_local int currentEnemiesCount = 0;
    static inline thread_local int currentObstacleCount = 0;

    std::vector<std::shared_ptr<engine::Material>> groundMaterials;
    float groundSize = 150.0f;
    float padding = 54.0f;
    int maxEnemyInOneWave = 2;
    int maxEnemySpawn = 6;
    std::vector<std::shared_ptr<engine::Template>> enemiesToSpawn;
    int maxObstacleOnRoad = 10;
    std::vector<std::shared_ptr<engine::Template>> obstaclesToSpawn;
    float fromScreenToEnemyZone = 29.0f;
    float maxSpawnZoneY = 100.0f;
    float spawnDelayTime = 2.0f;
    bool drawEnemySpawnZone = false;
    engine::Ref<engine::Camera> mainCamera;
    std::shared_ptr<engine::Template> groundTemplate;

    int maxEnemyOnRoad = 0;
    std::vector<engine::Ref<engine::GameObject>> groundList;
    engine::Vector3 centerGroundPoint;
    engine::Vector3 maxPosition, minPosition;
    const engine::Vector3 vpTopLeft{0, 1, 0}, vpTopRight{1, 1, 0}, vpBottomLeft{0, 0, 0},
        vpBottomRight{1, 0, 0};
    engine::Vector3 topLeft, topRight, bottomLeft, bottomRight;
    std::array<engine::Vector3, 4> spawnZonePoints{};
    bool reachBorder = false;
    engine::Vector3 randomSpawnPosition, normalVector, currentOffset;

    void InitGroundContainer();
    void ClearGroundContainer();
    void InitializeValue();
    void CalculateBorder();
    void UpdateGroundPosition(engine::Vector3 p);
    void UpdateGroundListPosition(engine::Vector3 p);
    void CalculateWorldPointScreenCorners();
    void CalculateSpawnZone();
    void SpawnEnemies();
    void SpawnObstacles();
    void OnPlayerChangeCharacter(int index);
    void ChangeGroundMaterial();

    void RemapReferences(const engine::CloneMap& map) override { mainCamera = map.Remap(mainCamera); }

  protected:
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Task CR_SpawnObjects();
    engine::Task UpdateGroundWhenCreateNewCharacter();

    static inline thread_local engine::SingleInstance<GroundController> instance_;
    engine::Ref<engine::GameObject> container_;
    engine::EventHandle changeHandler_ = 0;
};

}  // namespace game
