/*
 * Builds the primitive shapes and keeps a mesh's bounds and version in step with its arrays. Each
 * generator fills positions, normals, uvs and indices and finishes with MarkChanged, without which
 * the bounds would keep their defaults. The box, cylinder and sphere builders let FixWinding turn
 * triangles that face inwards, so their normals must be complete before it runs; the quad and
 * plane list their corners clockwise directly.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

// Flips every triangle whose winding disagrees with its vertex normals, so that all front faces
// are clockwise seen from outside whatever order the generator produced.
void FixWinding(Mesh& m) {
    // Every index must have a normal. A triangle of zero area gives a dot product of 0 and stays
    // as it is; one or two leftover indices are ignored.
    for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        const uint32_t a = m.triangles[t], b = m.triangles[t + 1], c = m.triangles[t + 2];
        const Vector3 face = Vector3::Cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
        const Vector3 n = m.normals[a] + m.normals[b] + m.normals[c];
        if (Vector3::Dot(face, n) < 0) std::swap(m.triangles[t + 1], m.triangles[t + 2]);
    }
}

// The viewer's right for a face with outward normal n and viewer's up u (left-handed).
Vector3 FaceRight(Vector3 n, Vector3 u) {
    return Vector3::Cross(u, -n);
}

// One face of a (rounded) box as a grid over `coords` along the face's right and up axes.
void AddBoxFace(Mesh& m, Vector3 half, float radius, Vector3 n, Vector3 up, const std::vector<float>& cr,
                const std::vector<float>& cu) {
    const Vector3 r = FaceRight(n, up);
    // The absolute value gives negative axes such as left or down a positive half extent. This
    // works only for axes along x, y or z.
    const auto axisHalf = [&](Vector3 axis) { return std::fabs(Vector3::Dot(axis, half)); };
    const float hn = axisHalf(n), hr = axisHalf(r), hu = axisHalf(up);
    const Vector3 inner = {half.x - radius, half.y - radius, half.z - radius};
    const uint32_t base = static_cast<uint32_t>(m.vertices.size());
    const int nr = static_cast<int>(cr.size()), nu = static_cast<int>(cu.size());
    for (int j = 0; j < nu; ++j)
        for (int i = 0; i < nr; ++i) {
            const Vector3 v = n * hn + r * (cr[i] * hr) + up * (cu[j] * hu);
            Vector3 p = v, normal = n;
            if (radius > 0) {
                // The closest point of the box shrunk by the radius is the centre of the rounding.
                // With half extents 0.5 and radius 0.15, the corner (0.5, 0.5, 0.5) clamps to 0.35
                // on each axis, and 0.15 along the diagonal from there lands at about 0.437. On
                // the flat part v and c differ only along n, so the point stays put.
                const Vector3 c = {Mathf::Clamp(v.x, -inner.x, inner.x), Mathf::Clamp(v.y, -inner.y, inner.y),
                                   Mathf::Clamp(v.z, -inner.z, inner.z)};
                normal = (v - c).normalized();
                p = c + normal * radius;
            }
            m.vertices.push_back(p);
            m.normals.push_back(normal);
            m.uv.push_back({(cr[i] + 1) * 0.5f, (cu[j] + 1) * 0.5f});
        }
    for (int j = 0; j + 1 < nu; ++j)
        for (int i = 0; i + 1 < nr; ++i) {
            // The corners run around one grid cell: b is one step right of a, d one row up. A 2 by
            // 2 grid gives 0, 1, 3 and 0, 3, 2, offset by base.
            const uint32_t a = base + j * nr + i, b = a + 1, c = a + nr + 1, d = a + nr;
            for (uint32_t k : {a, b, c, a, c, d}) m.triangles.push_back(k);
        }
}

std::shared_ptr<Mesh> MakeBox(Vector3 size, float radius, int segments, const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    const Vector3 half = size * 0.5f;
    radius = Mathf::Clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
    // Face coordinates in -1..1 of the face's half extent; rounded boxes get extra rows in the bends.
    const auto coords = [&](float h) {
        std::vector<float> c;
        if (radius <= 0 || segments < 1) return std::vector<float>{-1, 1};
        // The flat part ends at this fraction of the half extent. For h 0.5, radius 0.15 and 3
        // segments it is 0.7, and the positive side gets 0.7, 0.85, 0.96 and 1, mirrored on the
        // negative side. The clamp above leaves a positive radius only when h is positive too, so
        // the division is defined.
        const float in = (h - radius) / h;
        for (int k = segments; k >= 0; --k)
            c.push_back(-(in + (1 - in) * std::sin(Mathf::PI * 0.5f * k / segments)));
        for (int k = 0; k <= segments; ++k)
            c.push_back(in + (1 - in) * std::sin(Mathf::PI * 0.5f * k / segments));
        // When the radius equals h there is no flat part: -0 and 0 meet in the middle, and keeping
        // both would add a strip of zero width.
        c.erase(std::unique(c.begin(), c.end()), c.end());
        return c;
    };
    struct Face {
        Vector3 n, up;
    };
    const std::array<Face, 6> faces = {{{Vector3::forward(), Vector3::up()},
                                        {Vector3::back(), Vector3::up()},
                                        {Vector3::right(), Vector3::up()},
                                        {Vector3::left(), Vector3::up()},
                                        {Vector3::up(), Vector3::forward()},
                                        {Vector3::down(), Vector3::back()}}};
    // Faces share no vertices, so a sharp box keeps one flat normal per face (24 vertices, 12
    // triangles). Coordinates are worked out per axis because one radius is a different fraction
    // of each side.
    for (const auto& f : faces) {
        const Vector3 r = FaceRight(f.n, f.up);
        const float hr = std::fabs(Vector3::Dot(r, half)), hu = std::fabs(Vector3::Dot(f.up, half));
        AddBoxFace(*m, half, radius, f.n, f.up, coords(hr), coords(hu));
    }
    FixWinding(*m);
    m->MarkChanged();
    return m;
}

}  // namespace

// The version rises even for an empty mesh, so clearing counts as a change too. The centre is the
// middle of the bounding box, and the radius needs a second pass because it is measured from that
// final centre.
void Mesh::MarkChanged() {
    ++version_;
    if (vertices.empty()) {
        boundsCenter_ = Vector3::zero();
        boundsRadius_ = 0;
        return;
    }
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const auto& v : vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    boundsCenter_ = (lo + hi) * 0.5f;
    float r2 = 0;
    for (const auto& v : vertices) r2 = std::max(r2, (v - boundsCenter_).sqrMagnitude());
    boundsRadius_ = std::sqrt(r2);
}

void Mesh::Clear() {
    vertices.clear();
    normals.clear();
    uv.clear();
    colors.clear();
    triangles.clear();
    MarkChanged();
}

std::shared_ptr<Mesh> Mesh::CreateBox(Vector3 size) {
    return MakeBox(size, 0, 0, "Box");
}

std::shared_ptr<Mesh> Mesh::CreateRoundedBox(Vector3 size, float radius, int segments) {
    // At least one segment is needed for a bend; a radius of 0 still yields the sharp box.
    return MakeBox(size, radius, std::max(1, segments), "RoundedBox");
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Cylinder";
    segments = std::max(3, segments);
    const float h = height * 0.5f;
    // Side, with a duplicated seam so the uvs wrap once around.
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * Mathf::PI * s / segments;
        const Vector3 n{std::cos(a), 0, std::sin(a)};
        for (float y : {-h, h}) {
            m->vertices.push_back(n * radius + Vector3{0, y, 0});
            m->normals.push_back(n);
            m->uv.push_back({static_cast<float>(s) / segments, y > 0 ? 1.0f : 0.0f});
        }
    }
    for (int s = 0; s < segments; ++s) {
        // Even indices are the ring at -h and odd ones the ring at h, so a and b form one column,
        // d and c the next.
        const uint32_t a = s * 2, b = a + 1, c = a + 3, d = a + 2;
        for (uint32_t k : {a, b, c, a, c, d}) m->triangles.push_back(k);
    }
    // Caps.
    for (float y : {-h, h}) {
        const Vector3 n{0, y > 0 ? 1.0f : -1.0f, 0};
        // Caps need their own vertices because their normals point along y. The ring repeats its
        // first point, which keeps centre + 2 + s in range for the last triangle.
        const uint32_t centre = static_cast<uint32_t>(m->vertices.size());
        m->vertices.push_back({0, y, 0});
        m->normals.push_back(n);
        m->uv.push_back({0.5f, 0.5f});
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * Mathf::PI * s / segments;
            m->vertices.push_back({std::cos(a) * radius, y, std::sin(a) * radius});
            m->normals.push_back(n);
            m->uv.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int s = 0; s < segments; ++s) {
            for (uint32_t k : {centre, centre + 1 + s, centre + 2 + s}) m->triangles.push_back(k);
        }
    }
    FixWinding(*m);
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::CreateSphere(float radius, int segments, int rings) {
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    for (int r = 0; r <= rings; ++r) {
        const float theta = Mathf::PI * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * Mathf::PI * s / segments;
            const Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                            std::sin(theta) * std::sin(phi)};
            m->vertices.push_back(n * radius);
            m->normals.push_back(n);
            m->uv.push_back({static_cast<float>(s) / segments, 1.0f - static_cast<float>(r) / rings});
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = r * row + s, b = a + 1, c = a + row + 1, d = a + row;
            // Rows 0 and rings hold a full row of vertices at one pole, so one triangle of each
            // cell there would have no area and is left out. With 24 segments and 16 rings, 720
            // triangles remain of 768.
            if (r != 0)
                for (uint32_t k : {a, b, c}) m->triangles.push_back(k);
            if (r != rings - 1)
                for (uint32_t k : {a, c, d}) m->triangles.push_back(k);
        }
    FixWinding(*m);
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::CreateQuad(Vector2 size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    const float x = size.x * 0.5f, y = size.y * 0.5f;
    m->vertices = {{-x, y, 0}, {x, y, 0}, {x, -y, 0}, {-x, -y, 0}};
    m->normals.assign(4, Vector3::back());
    m->uv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    m->triangles = {0, 1, 2, 0, 2, 3};
    m->MarkChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::CreatePlane(Vector2 size, int subdivisions, Vector2 uvTiles) {
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    const int n = std::max(1, subdivisions);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float u = static_cast<float>(i) / n, v = static_cast<float>(j) / n;
            m->vertices.push_back({(u - 0.5f) * size.x, 0, (v - 0.5f) * size.y});
            m->normals.push_back(Vector3::up());
            m->uv.push_back({u * uvTiles.x, v * uvTiles.y});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Here d is the cell's corner at low x and z, and a, b lie one row further along z.
            // For n = 1 the triangles are 2, 3, 1 and 2, 1, 0, clockwise from above.
            const uint32_t d = j * (n + 1) + i, c = d + 1, a = d + n + 1, b = a + 1;
            for (uint32_t k : {a, b, c, a, c, d}) m->triangles.push_back(k);
        }
    m->MarkChanged();
    return m;
}

const std::shared_ptr<Mesh>& Mesh::Shared(PrimitiveType type) {
    // The order must match PrimitiveType, whose value is the index. The first call builds all six,
    // and editing a returned mesh changes it for everyone who uses it.
    static const std::array<std::shared_ptr<Mesh>, 6> shared = {
        CreateBox(), CreateRoundedBox(), CreateCylinder(), CreateSphere(), CreateQuad(), CreatePlane()};
    return shared[static_cast<int>(type)];
}

}  // namespace engine
