/*
 * Turns the scene into backend draw calls once per frame. For each camera it fills a pass
 * description, gathers visible mesh renderers, trails and particle systems into batches, sorts
 * those batches and submits them; the 2D overlays follow on top. The batches live in one scratch
 * object that is reused from camera to camera, so a camera must be fully drawn before the next one
 * starts gathering. Screen captures are served after the overlays, and presenting waits for the
 * separate end-of-frame call. Counters build up in `current_` and move to `last_` when the frame's
 * drawing is done.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"

namespace engine {
namespace {

// The standard library has no hash for pairs. Multiplying the first hash by 31 makes the order of
// the two pointers count, so swapped pairs normally land on different values.
struct PairHash {
    size_t operator()(const std::pair<const void*, const void*>& p) const {
        return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
    }
};

InstanceData MakeInstance(const Matrix4x4& m, Color c) {
    InstanceData d;
    std::memcpy(d.model, m.m, sizeof d.model);
    d.color[0] = c.r;
    d.color[1] = c.g;
    d.color[2] = c.b;
    d.color[3] = c.a;
    return d;
}

// Six planes taken from the combined projection and view matrix. A point is in view when -w <= x,
// y, z <= w in clip space, so adding row i to row 3 gives the lower bound and subtracting it gives
// the upper one. Inside points yield values of zero or more for every plane.
struct Frustum {
    float planes[6][4];
    explicit Frustum(const Matrix4x4& m) {
        for (int i = 0; i < 3; ++i)
            for (int s = 0; s < 2; ++s) {
                float* p = planes[i * 2 + s];
                const float sign = s == 0 ? 1.0f : -1.0f;
                for (int c = 0; c < 4; ++c) p[c] = m.at(3, c) + sign * m.at(i, c);
                const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                // Unit-length normals turn the plane equation into a distance in world units,
                // which can then be compared with a radius. A degenerate plane is left as it is to
                // avoid dividing by zero.
                if (len > 0)
                    for (float& v : planes[i * 2 + s]) v /= len;
            }
    }
    // True only when the whole sphere lies behind one plane: with radius 2, a signed distance of
    // -1.5 is kept and -2.5 is rejected. A sphere near a corner may be kept although it is out of
    // view, which costs a draw but loses nothing visible.
    bool Outside(Vector3 c, float r) const {
        for (const auto& p : planes)
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -r) return true;
        return false;
    }
};

// Length of the longest basis column. Under a scale of (1, 3, 2) it returns 3, so a bounding
// radius multiplied by it still covers the stretched mesh.
float MaxScale(const Matrix4x4& m) {
    float s = 0;
    for (int c = 0; c < 3; ++c)
        s = std::max(s, Vector3(m.m[c * 4], m.m[c * 4 + 1], m.m[c * 4 + 2]).magnitude());
    return s;
}

bool OnLayer(const Component& c, int mask) {
    const int layer = c.gameObject().layer();
    // The range test has to come before the shift, because shifting by a negative count or by 32
    // or more is undefined for a 32-bit int.
    return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

// Built on first use and kept by the static pointer, so the raw material pointers that batches
// take from it stay valid while they are drawn.
const std::shared_ptr<Material>& DefaultTrailMaterial() {
    static const std::shared_ptr<Material> m = [] {
        auto mat = Material::Create(ShaderKind::Unlit, Color::white());
        mat->blend = BlendMode::Alpha;
        mat->doubleSided = true;
        mat->name = "Trail";
        return mat;
    }();
    return m;
}

}  // namespace

// Working memory kept between cameras and frames. Only the first `used` entries of `batches`
// belong to the current camera; later ones are leftovers whose instance storage is waiting to be
// reused.
struct RenderSystem::Scratch {
    struct Batch {
        const std::shared_ptr<Mesh>* mesh = nullptr;
        const Material* material = nullptr;
        std::vector<InstanceData> instances;
        float distance = 0;
    };
    std::vector<Batch> batches;
    size_t used = 0;
    std::unordered_map<std::pair<const void*, const void*>, size_t, PairHash> index;
    std::vector<size_t> order;
    render::DrawList2D overlay;

    Batch& Next(const std::shared_ptr<Mesh>* mesh, const Material* mat) {
        // Growing the vector can move the batches, so a reference returned by an earlier call must
        // not be used after this one.
        if (used == batches.size()) batches.emplace_back();
        Batch& b = batches[used++];
        b.mesh = mesh;
        b.material = mat;
        b.instances.clear();
        b.distance = 0;
        return b;
    }
};

RenderSystem::RenderSystem(std::unique_ptr<RenderBackend> backend)
    : backend_(std::move(backend)), scratch_(std::make_unique<Scratch>()) {}

RenderSystem::~RenderSystem() = default;

RenderSystem* RenderSystem::Current() {
    Runtime* rt = Runtime::TryCurrent();
    return rt ? rt->GetSystem<RenderSystem>() : nullptr;
}

void RenderSystem::Render() {
    backend_->BeginFrame(Screen::width(), Screen::height());
    for (Camera* cam : Camera::allCameras()) DrawCamera(*cam);
    DrawOverlays();
    // This runs after the overlays so that captures include them. One readback serves all waiting
    // callbacks.
    if (!captures_.empty()) {
        render::Texture shot(Screen::width(), Screen::height());
        const bool ok = backend_->ReadPixels(nullptr, shot);
        // The list is emptied before the callbacks run, so one that asks for another capture is
        // queued for the next frame instead of changing the list being walked. If the readback
        // failed, the requests are dropped without being called.
        for (auto& done : std::exchange(captures_, {})) {
            if (ok) done(shot);
        }
        if (!ok) Log::Error("render: the screen could not be read back");
    }
    // Resetting here means that a camera drawn by hand between two frames is counted in the
    // following frame's statistics.
    last_ = current_;
    current_ = {};
}

void RenderSystem::EndFrame() {
    backend_->EndFrame();
    if (present_) present_();
}

void RenderSystem::RenderCamera(Camera& camera) {
    backend_->BeginFrame(Screen::width(), Screen::height());
    DrawCamera(camera);
}

void RenderSystem::CaptureScreen(std::function<void(const render::Texture&)> done) {
    captures_.push_back(std::move(done));
}

void RenderSystem::DrawCamera(Camera& cam) {
    const Rect viewport = cam.pixelRect();
    // Leaving before BeginCamera keeps the begin and end calls paired and leaves an empty viewport
    // out of the camera count.
    if (viewport.width <= 0 || viewport.height <= 0) return;
    CameraPass pass;
    pass.view = cam.worldToCameraMatrix();
    pass.projection = cam.projectionMatrix();
    const Transform& ct = cam.transform();
    pass.position = ct.position();
    pass.viewport = viewport;
    pass.targetSize = cam.targetSize();
    pass.target = cam.targetTexture.get();
    pass.clearFlags = cam.clearFlags;
    pass.background = cam.backgroundColor;
    if (Light* light = Light::main()) {
        pass.lightDirection = light->transform().forward();
        pass.lightColor = light->color * light->intensity;
    }
    pass.ambient = RenderSettings::ambientLight;
    pass.fog = RenderSettings::fog;
    pass.fogColor = RenderSettings::fogColor;
    pass.fogStart = RenderSettings::fogStartDistance;
    // Keeps the fog range from being empty or reversed: a start of 10 with an end of 5 gives an
    // end of 10.001.
    pass.fogEnd = std::max(RenderSettings::fogEndDistance, RenderSettings::fogStartDistance + 1e-3f);
    backend_->BeginCamera(pass);
    ++current_.cameras;

    Scratch& s = *scratch_;
    s.used = 0;
    s.index.clear();
    const Frustum frustum(pass.projection * pass.view);
    const int mask = cam.cullingMask;

    for (MeshRenderer* r : MeshRenderer::All()) {
        if (!r->mesh || !r->sharedMaterial || !OnLayer(*r, mask)) continue;
        const Matrix4x4& world = r->transform().localToWorldMatrix();
        const Mesh& mesh = *r->mesh;
        // The local bounding sphere is moved to world space, with its radius enlarged by the
        // largest axis scale.
        if (frustum.Outside(world.MultiplyPoint3x4(mesh.boundsCenter()),
                            mesh.boundsRadius() * MaxScale(world))) {
            ++current_.culled;
            continue;
        }
        const auto key = std::make_pair(static_cast<const void*>(r->mesh.get()),
                                        static_cast<const void*>(r->sharedMaterial.get()));
        auto it = s.index.find(key);
        size_t bi;
        if (it == s.index.end()) {
            // The index is read before Next() advances `used`, and it is the index that goes into
            // the map because batch addresses can change as the vector grows.
            bi = s.used;
            s.Next(&r->mesh, r->sharedMaterial.get());
            s.index.emplace(key, bi);
        } else {
            bi = it->second;
        }
        s.batches[bi].instances.push_back(MakeInstance(world, Color::white()));
    }

    for (TrailRenderer* t : TrailRenderer::All()) {
        if (!OnLayer(*t, mask) || !t->BuildMesh(pass.position)) continue;
        const Material* mat = t->material ? t->material.get() : DefaultTrailMaterial().get();
        // Trail vertices are already in world space, hence the identity matrix. Each trail has its
        // own mesh, so there is nothing to merge and the map is bypassed.
        s.Next(&t->mesh(), mat).instances.push_back(MakeInstance(Matrix4x4::identity(), Color::white()));
    }

    const Quaternion camRot = ct.rotation();
    for (ParticleSystem* p : ParticleSystem::All()) {
        if (p->particleCount() == 0 || !OnLayer(*p, mask)) continue;
        const Material* mat = p->material ? p->material.get() : ParticleSystem::DefaultMaterial().get();
        auto& b = s.Next(&Mesh::Shared(PrimitiveType::Quad), mat);
        b.instances.reserve(p->particles().size());
        for (const Particle& q : p->particles()) {
            const Vector3 pos = p->WorldPosition(q);
            // The camera's rotation turns the quad to match the view, and the particle's own angle
            // then rolls it within that plane.
            const Matrix4x4 m =
                Matrix4x4::TRS(pos, camRot * Quaternion::Euler(0, 0, q.rotation), Vector3::one() * q.size);
            b.instances.push_back(MakeInstance(m, q.color));
        }
        // Instances of one batch blend in the order they are stored, so alpha particles are sorted
        // from farthest to nearest. Elements 12 to 14 of the column-major matrix hold the
        // position.
        if (mat->blend == BlendMode::Alpha) {
            const Vector3 eye = pass.position;
            std::sort(b.instances.begin(), b.instances.end(),
                      [&](const InstanceData& x, const InstanceData& y) {
                          const Vector3 px{x.model[12], x.model[13], x.model[14]},
                              py{y.model[12], y.model[13], y.model[14]};
                          return (px - eye).sqrMagnitude() > (py - eye).sqrMagnitude();
                      });
        }
    }

    // Opaque first (grouped by material), then transparent from far to near.
    s.order.clear();
    for (size_t i = 0; i < s.used; ++i) {
        auto& b = s.batches[i];
        if (b.instances.empty()) continue;
        // The first instance stands for the whole batch; for alpha particles it is the farthest
        // one after the sort above.
        if (b.material->transparent()) {
            const auto& m = b.instances.front().model;
            b.distance = (Vector3(m[12], m[13], m[14]) - pass.position).magnitude();
        }
        s.order.push_back(i);
    }
    // Transparency is compared before the render queue, so a transparent material with a low queue
    // still follows every opaque one. The stable sort keeps gathering order where all the keys are
    // equal.
    std::stable_sort(s.order.begin(), s.order.end(), [&](size_t x, size_t y) {
        const auto &a = s.batches[x], &b = s.batches[y];
        const bool ta = a.material->transparent(), tb = b.material->transparent();
        if (ta != tb) return !ta;
        if (a.material->renderQueue != b.material->renderQueue)
            return a.material->renderQueue < b.material->renderQueue;
        if (ta) return a.distance > b.distance;
        return a.material < b.material;
    });
    for (size_t i : s.order) {
        const auto& b = s.batches[i];
        const int n = static_cast<int>(b.instances.size());
        backend_->Draw({b.mesh, b.material, b.instances.data(), n});
        ++current_.drawCalls;
        current_.instances += n;
        // A mesh of 12 triangles with 50 instances adds 600.
        current_.triangles += static_cast<long long>((*b.mesh)->triangleCount()) * n;
    }
    backend_->EndCamera();
}

void RenderSystem::DrawOverlays() {
    std::vector<render::OverlayProvider*> providers = render::OverlayRegistry::Providers();
    if (providers.empty()) return;
    // This sorts a local copy, leaving the registry's order alone. Higher sort orders are drawn
    // later and end up on top; equal ones keep their registry order.
    std::stable_sort(providers.begin(), providers.end(),
                     [](auto* a, auto* b) { return a->overlaySortOrder() < b->overlaySortOrder(); });
    const int w = Screen::width(), h = Screen::height();
    for (auto* p : providers) {
        scratch_->overlay.Clear();
        p->BuildOverlay(scratch_->overlay, w, h);
        // Providers share one list that is cleared before each, and an empty result skips the
        // backend call.
        if (scratch_->overlay.indices.empty()) continue;
        const int calls = backend_->DrawOverlay(scratch_->overlay, w, h);
        current_.drawCalls += calls;
        current_.overlayDrawCalls += calls;
        current_.triangles += static_cast<long long>(scratch_->overlay.indices.size() / 3);
    }
}

}  // namespace engine
