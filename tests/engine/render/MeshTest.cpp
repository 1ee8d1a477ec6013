#include <gtest/gtest.h>

#include "engine/render/Mesh.h"

using namespace engine;

// Every primitive is closed and wound clockwise seen from outside: the sum of its triangles'
// (left-handed) face normals weighted by area points outwards, and each face agrees with its
// vertex normals.
TEST(MeshTest, PrimitivesFaceOutwards) {
    struct Case {
        PrimitiveType type;
        int minTriangles;
    };
    for (const Case c : {Case{PrimitiveType::Box, 12}, Case{PrimitiveType::RoundedBox, 100},
                         Case{PrimitiveType::Cylinder, 40}, Case{PrimitiveType::Sphere, 100},
                         Case{PrimitiveType::Quad, 2}, Case{PrimitiveType::Plane, 2}}) {
        const auto& m = *Mesh::Shared(c.type);
        SCOPED_TRACE(m.name);
        EXPECT_GE(m.triangleCount(), c.minTriangles);
        ASSERT_EQ(m.vertices.size(), m.normals.size());
        ASSERT_EQ(m.vertices.size(), m.uv.size());
        int disagree = 0;
        for (size_t t = 0; t < m.triangles.size(); t += 3) {
            const Vector3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]],
                          cc = m.vertices[m.triangles[t + 2]];
            const Vector3 face = Vector3::Cross(b - a, cc - a);
            if (face.sqrMagnitude() < 1e-14f) continue;
            const Vector3 n = m.normals[m.triangles[t]];
            if (Vector3::Dot(face, n) <= 0) ++disagree;
            // Outwards: away from the centre (planes and quads have a fixed facing instead).
            if (c.type != PrimitiveType::Quad && c.type != PrimitiveType::Plane) {
                EXPECT_GT(Vector3::Dot(face, (a + b + cc) / 3), -1e-6f);
            }
        }
        EXPECT_EQ(disagree, 0);
        EXPECT_GT(m.boundsRadius(), 0.49f);
    }
    EXPECT_EQ(Mesh::Shared(PrimitiveType::Quad)->normals[0], Vector3::back());
    EXPECT_EQ(Mesh::Shared(PrimitiveType::Plane)->normals[0], Vector3::up());
}

// A rounded box keeps the box's outer size; the radius is clamped to what fits.
TEST(MeshTest, RoundedBoxKeepsItsSize) {
    for (float radius : {0.1f, 0.5f, 5.0f}) {
        auto m = Mesh::CreateRoundedBox({2, 1, 4}, radius, 4);
        Vector3 lo = m->vertices[0], hi = m->vertices[0];
        for (auto v : m->vertices) {
            lo = Vector3::Min(lo, v);
            hi = Vector3::Max(hi, v);
        }
        EXPECT_NEAR(hi.x - lo.x, 2, 1e-4f);
        EXPECT_NEAR(hi.y - lo.y, 1, 1e-4f);
        EXPECT_NEAR(hi.z - lo.z, 4, 1e-4f);
    }
}
