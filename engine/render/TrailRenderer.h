#pragma once
// A ribbon that follows its object: points are dropped as the object moves, each fades out over
// `time` seconds (and the ribbon is cut to `maxLength`), with width and colour blended from the
// head to the tail. Turning `emitting` off stops adding points; the existing ribbon fades out, and
// turning it on again starts a new ribbon.
#include <deque>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

enum class TrailAlignment {
    View,  // the ribbon faces the camera
    Flat,  // the ribbon lies across the object's up axis (tyre marks on the ground)
};

class TrailRenderer : public ComponentT<TrailRenderer> {
  public:
    bool IsLookOnly() const override { return true; }
    TrailRenderer();
    TrailRenderer(const TrailRenderer& o);

    float time = 1.0f;       // seconds a point lives
    float maxLength = 0.0f;  // world units kept behind the head; 0: no limit
    float minVertexDistance = 0.1f;
    float startWidth = 0.3f, endWidth = 0.3f;
    Color startColor = Color::white(), endColor = Color(1, 1, 1, 0);
    TrailAlignment alignment = TrailAlignment::View;
    bool emitting = true;
    std::shared_ptr<Material> material;  // null: an unlit alpha-blended white one

    void Clear();
    int positionCount() const { return static_cast<int>(points_.size()); }
    Vector3 GetPosition(int i) const { return points_[i].position; }

    // Builds the ribbon as seen from a camera at `eye` into the trail's mesh; false when empty.
    bool BuildMesh(Vector3 eye);
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }

    static const std::vector<TrailRenderer*>& All();

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

  private:
    struct Point {
        Vector3 position;
        Vector3 up;
        double born;
        bool segmentStart;
    };
    std::deque<Point> points_;
    std::shared_ptr<Mesh> mesh_;
    bool wasEmitting_ = false;
};

}  // namespace engine
