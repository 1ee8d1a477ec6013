/*
 * Keeps a list of the enabled cameras and converts points between world, viewport and screen
 * space. World points go through the view and projection matrices to the viewport, then through
 * pixelRect to pixels; the way back undoes these steps directly, without inverting a matrix. Sizes
 * are read from the target on each call, so results follow a change of screen or texture size.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Screen.h"
#include "engine/math/DetMath.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"

namespace engine {
namespace {
// Raw pointers in the order of enabling. The list owns nothing, so OnDisable must remove a camera
// before it is destroyed.
std::vector<Camera*>& Registry() {
    thread_local std::vector<Camera*> r;  // per thread, like the runtime
    return r;
}
}  // namespace

void Camera::OnEnable() {
    Registry().push_back(this);
}
void Camera::OnDisable() {
    // Keeps the order of the remaining cameras, on which main() depends.
    std::erase(Registry(), this);
}

Camera* Camera::main() {
    for (Camera* c : Registry())
        if (c->CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    // Sorts a copy, because main() needs the list in its enabling order.
    std::vector<Camera*> out = Registry();
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

Vector2 Camera::targetSize() const {
    if (targetTexture)
        return {static_cast<float>(targetTexture->width()), static_cast<float>(targetTexture->height())};
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

Rect Camera::pixelRect() const {
    const Vector2 size = targetSize();
    // Clamps the edges, not the size: x = -0.25 with width 0.75 ends at 0.5, so an 800-pixel
    // target gives 400 pixels from 0. A negative width gives 0.
    const float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    const float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    return {x0 * size.x, y0 * size.y, std::max(0.0f, x1 - x0) * size.x, std::max(0.0f, y1 - y0) * size.y};
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // The right-hand factor applies first: move the camera to the origin, then undo its rotation.
    // Scale is left out.
    return Matrix4x4::Rotate(Quaternion::Inverse(t.rotation())) * Matrix4x4::Translate(-t.position());
}

// Both branches map the near plane to -1 and the far plane to 1. In perspective with n = 1 and f =
// 3, z becomes 2z - 3 and is divided by w = z: 1 gives -1, and 3 gives 3 / 3 = 1.
Matrix4x4 Camera::projectionMatrix() const {
    Matrix4x4 p;
    const float n = nearClipPlane, f = farClipPlane, a = aspect();
    if (orthographic) {
        const float s = orthographicSize > 0 ? orthographicSize : 1e-3f;
        p.at(0, 0) = 1.0f / (s * a);
        p.at(1, 1) = 1.0f / s;
        p.at(2, 2) = 2.0f / (f - n);
        p.at(2, 3) = -(f + n) / (f - n);
        p.at(3, 3) = 1.0f;
    } else {
        const float t = 1.0f / det::Tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
        p.at(0, 0) = t / a;
        p.at(1, 1) = t;
        p.at(2, 2) = (f + n) / (f - n);
        p.at(2, 3) = -2.0f * f * n / (f - n);
        p.at(3, 2) = 1.0f;
    }
    return p;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 c = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(c, 1.0f);
    // Avoids dividing by zero for points level with the camera. Points behind it keep a negative w
    // and come out mirrored, so callers must check that z is positive.
    const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, c.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    const Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    const Rect r = pixelRect();
    // An empty rectangle gives 0 instead of a division by zero.
    return {r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    return ViewportToWorldPointFrom(v, transform().position());
}

Vector3 Camera::ViewportToWorldPointFrom(Vector3 v, Vector3 eye) const {
    // Viewport 0..1 becomes -1..1, and z stays a distance along forward. With a 90 degree view and
    // aspect 2, (1, 0.5, 10) gives the camera-space point (20, 0, 10).
    const float nx = v.x * 2 - 1, ny = v.y * 2 - 1, z = v.z;
    Vector3 c;
    if (orthographic) {
        c = {nx * orthographicSize * aspect(), ny * orthographicSize, z};
    } else {
        const float t = det::Tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
        c = {nx * z * t * aspect(), ny * z * t, z};
    }
    return eye + transform().rotation() * c;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

Ray Camera::ViewportPointToRay(Vector3 v) const {
    return ViewportPointToRay(v, transform().position());
}

Ray Camera::ViewportPointToRay(Vector3 v, Vector3 eye) const {
    // The z of v is ignored. In perspective nearClipPlane must not be 0, or the origin would equal
    // the eye and leave no direction.
    const Vector3 origin = ViewportToWorldPointFrom({v.x, v.y, nearClipPlane}, eye);
    if (orthographic) return Ray(origin, transform().forward());
    return Ray(origin, origin - eye);
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
    return ViewportPointToRay(ScreenToViewportPoint(s));
}

void Camera::Render() {
    // Does nothing when there is no current render system.
    if (RenderSystem* rs = RenderSystem::Current()) rs->RenderCamera(*this);
}

}  // namespace engine
