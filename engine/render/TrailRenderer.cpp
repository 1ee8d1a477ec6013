/*
 * Records the path of a moving object and turns it into a ribbon mesh. Enabled trails sit in a
 * per-thread registry that the renderer walks. LateUpdate expires old points, adds new ones and
 * trims the length, and BuildMesh then creates the geometry from what is left. The mesh is rebuilt
 * for every camera because a view-aligned ribbon depends on the eye position, so it has to be
 * drawn before the next camera rebuilds it. Points flagged `segmentStart` separate ribbons that
 * must not be joined.
 */
#include "engine/render/TrailRenderer.h"

#include <algorithm>
#include <array>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
std::vector<TrailRenderer*>& Registry() {
    thread_local std::vector<TrailRenderer*> r;  // per thread, like the runtime
    return r;
}
}  // namespace

TrailRenderer::TrailRenderer() : mesh_(std::make_shared<Mesh>()) {
    mesh_->name = "Trail";
}

// A copy takes the settings but starts without points and with its own mesh, since sharing one
// would let two trails overwrite each other's geometry.
TrailRenderer::TrailRenderer(const TrailRenderer& o)
    : ComponentT(o),
      time(o.time),
      maxLength(o.maxLength),
      minVertexDistance(o.minVertexDistance),
      startWidth(o.startWidth),
      endWidth(o.endWidth),
      startColor(o.startColor),
      endColor(o.endColor),
      alignment(o.alignment),
      emitting(o.emitting),
      material(o.material),
      mesh_(std::make_shared<Mesh>()) {
    mesh_->name = "Trail";
}

const std::vector<TrailRenderer*>& TrailRenderer::All() {
    return Registry();
}

void TrailRenderer::OnEnable() {
    Registry().push_back(this);
    wasEmitting_ = false;
}

void TrailRenderer::OnDisable() {
    std::erase(Registry(), this);
    Clear();
}

void TrailRenderer::Clear() {
    points_.clear();
    wasEmitting_ = false;
}

void TrailRenderer::LateUpdate() {
    // Points are stored in order of birth, so expiry only has to look at the front.
    const double now = Time::timeAsDouble();
    while (!points_.empty() && now - points_.front().born > time) points_.pop_front();
    // The point before it may have expired, so the oldest survivor has to open its segment.
    if (!points_.empty()) points_.front().segmentStart = true;

    const Vector3 pos = transform().position();
    if (emitting) {
        // Emission that has just resumed, or an empty trail, starts a separate ribbon, so no strip
        // bridges the gap.
        if (!wasEmitting_ || points_.empty()) {
            points_.push_back({pos, transform().up(), now, true});
        } else if ((pos - points_.back().position).sqrMagnitude() >= minVertexDistance * minVertexDistance) {
            points_.push_back({pos, transform().up(), now, false});
        }
    }
    wasEmitting_ = emitting;

    if (maxLength > 0 && points_.size() > 1) {
        // The length is measured backwards from the object, including the stretch between it and
        // the newest point.
        float length = emitting ? (pos - points_.back().position).magnitude() : 0.0f;
        size_t keep = points_.size();
        for (size_t i = points_.size() - 1; i > 0; --i) {
            // The gap between two segments is not drawn and so does not count towards the length.
            if (points_[i].segmentStart) continue;
            length += (points_[i].position - points_[i - 1].position).magnitude();
            if (length > maxLength) {
                // The point that crosses the limit is kept, so the ribbon can exceed it by part of
                // one step. With 5 points and the limit crossed at i = 2, keep is 4 and only point
                // 0 is dropped.
                keep = points_.size() - (i - 1);
                break;
            }
        }
        while (points_.size() > keep) points_.pop_front();
        if (!points_.empty()) points_.front().segmentStart = true;
    }
}

bool TrailRenderer::BuildMesh(Vector3 eye) {
    Mesh& m = *mesh_;
    m.vertices.clear();
    m.normals.clear();
    m.uv.clear();
    m.colors.clear();
    m.triangles.clear();
    const double now = Time::timeAsDouble();
    // Avoids dividing by zero when `time` is zero or negative.
    const float life = time > 0 ? time : 1e-3f;

    // Each segment is drawn as a strip; the live head joins the newest segment while emitting.
    std::vector<Point> seg;
    // Emits the collected points as one strip with two vertices per point. A single point has no
    // direction to extrude along and is discarded.
    auto flush = [&] {
        if (seg.size() < 2) {
            seg.clear();
            return;
        }
        const uint32_t base = static_cast<uint32_t>(m.vertices.size());
        float along = 0;
        for (size_t i = 0; i < seg.size(); ++i) {
            const Vector3 p = seg[i].position;
            const Vector3 prev = seg[i > 0 ? i - 1 : 0].position,
                          next = seg[std::min(i + 1, seg.size() - 1)].position;
            Vector3 dir = (next - prev);
            // Coinciding neighbours give no direction, and a normal parallel to the path gives no
            // side below; fixed axes replace both so that no zero vector is normalised.
            if (dir.sqrMagnitude() < 1e-12f) dir = Vector3::forward();
            dir.Normalize();
            if (i > 0) along += (p - seg[i - 1].position).magnitude();
            Vector3 normal = alignment == TrailAlignment::Flat ? seg[i].up : (eye - p).normalized();
            Vector3 side = Vector3::Cross(normal, dir);
            if (side.sqrMagnitude() < 1e-12f) side = Vector3::right();
            side.Normalize();
            // Age as a fraction of the lifetime, from 0 at the head to 1 at the tail; it drives
            // both width and colour.
            const float f = Mathf::Clamp01(static_cast<float>((now - seg[i].born) / life));
            const float w = Mathf::Lerp(startWidth, endWidth, f) * 0.5f;
            const Color c = Color::Lerp(startColor, endColor, f);
            m.vertices.push_back(p - side * w);
            m.vertices.push_back(p + side * w);
            m.normals.push_back(normal);
            m.normals.push_back(normal);
            m.uv.push_back({0, along});
            m.uv.push_back({1, along});
            m.colors.push_back(c);
            m.colors.push_back(c);
        }
        for (uint32_t i = 0; i + 1 < seg.size(); ++i) {
            // Corners of the quad between points i and i + 1: with base 0 and i = 1, a, b, c, d
            // are 2, 3, 5, 4.
            const uint32_t a = base + i * 2, b = a + 1, c = a + 3, d = a + 2;
            for (auto tri : {std::array<uint32_t, 3>{a, b, c}, std::array<uint32_t, 3>{a, c, d}}) {
                const Vector3 face = Vector3::Cross(m.vertices[tri[1]] - m.vertices[tri[0]],
                                                    m.vertices[tri[2]] - m.vertices[tri[0]]);
                // Flips the winding when a triangle faces away from its normal, so both halves of
                // the quad face the same side.
                if (Vector3::Dot(face, m.normals[tri[0]]) < 0) std::swap(tri[1], tri[2]);
                for (uint32_t k : tri) m.triangles.push_back(k);
            }
        }
        seg.clear();
    };
    for (const Point& p : points_) {
        if (p.segmentStart) flush();
        seg.push_back(p);
    }
    // Points are dropped only every `minVertexDistance`, so a temporary one at the object's
    // current position closes the gap. It is not stored in `points_`.
    if (emitting && isActiveAndEnabled() && !seg.empty()) {
        const Vector3 head = transform().position();
        if ((head - seg.back().position).sqrMagnitude() > 1e-8f)
            seg.push_back({head, transform().up(), now, false});
    }
    flush();
    m.MarkChanged();
    return !m.triangles.empty();
}

}  // namespace engine
