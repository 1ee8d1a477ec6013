#pragma once
// Triangle meshes shared between renderers. Positions, normals and uvs per vertex, optional vertex
// colours, and clockwise triangles (seen from the front, as in a left-handed world). The render
// backend uploads a mesh whenever its version changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class PrimitiveType { Box, RoundedBox, Cylinder, Sphere, Quad, Plane };

class Mesh {
  public:
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<Color> colors;  // empty: white
    std::vector<uint32_t> triangles;

    // Call after editing the arrays: recomputes the bounds and marks the mesh for upload.
    void MarkChanged();
    void Clear();
    // Centre and radius of a sphere around every vertex (local space).
    Vector3 boundsCenter() const { return boundsCenter_; }
    float boundsRadius() const { return boundsRadius_; }
    int triangleCount() const { return static_cast<int>(triangles.size() / 3); }
    uint64_t version() const { return version_; }

    // Procedural meshes, centred on the origin.
    static std::shared_ptr<Mesh> CreateBox(Vector3 size = Vector3::one());
    // A box whose edges are rounded with `radius` (clamped to half the smallest side).
    static std::shared_ptr<Mesh> CreateRoundedBox(Vector3 size = Vector3::one(), float radius = 0.15f,
                                                  int segments = 3);
    // Axis along y.
    static std::shared_ptr<Mesh> CreateCylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);
    static std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, int segments = 24, int rings = 16);
    // In the x-y plane, facing -z (towards a camera that looks along +z).
    static std::shared_ptr<Mesh> CreateQuad(Vector2 size = Vector2::one());
    // In the x-z plane facing +y; uvs run 0..uvTiles across it.
    static std::shared_ptr<Mesh> CreatePlane(Vector2 size = {10, 10}, int subdivisions = 1,
                                             Vector2 uvTiles = Vector2::one());
    // One shared unit-size instance per primitive: renderers that use it batch together.
    static const std::shared_ptr<Mesh>& Shared(PrimitiveType type);

    // Owned by the render backend.
    uint32_t backendHandle = 0;
    uint64_t uploadedVersion = 0;

  private:
    Vector3 boundsCenter_;
    float boundsRadius_ = 0;
    uint64_t version_ = 1;
};

}  // namespace engine
