#pragma once
// Cameras: draw the layers in their culling mask, in ascending depth, into the screen or into a
// RenderTexture. Screen points are in pixels with the origin at the bottom left; viewport points
// run 0..1 across the camera's rectangle; z of a viewport or screen point is the distance along the
// camera's forward axis.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

namespace engine {

class RenderTexture;

enum class CameraClearFlags {
    SolidColor,  // colour and depth
    Depth,       // depth only: draws over the cameras before it
    Nothing,
};

class Camera : public ComponentT<Camera> {
  public:
    bool orthographic = false;
    float fieldOfView = 60.0f;      // vertical, degrees (perspective)
    float orthographicSize = 5.0f;  // half the view height in world units (orthographic)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    float depth = 0.0f;  // lower depths draw first
    int cullingMask = LayerMask::All;
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor = Color(0.19f, 0.30f, 0.47f, 1.0f);
    Rect rect = {0, 0, 1, 1};  // normalised viewport within the target
    std::shared_ptr<RenderTexture> targetTexture;

    // The first enabled camera tagged "MainCamera", or null.
    static Camera* main();
    // Every enabled camera, in ascending depth (stable for equal depths).
    static std::vector<Camera*> allCameras();

    // Pixel size of the target (the render texture, else the screen) and of this camera's part of it.
    Vector2 targetSize() const;
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }
    float aspect() const;

    // World to camera space (+z forward, left-handed), and camera space to GL clip space.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // A ray from the near plane through the point (for orthographic cameras, along forward).
    Ray ViewportPointToRay(Vector3 viewport) const;
    // The same ray for the camera standing at `eye` (its rotation and lens as they are).
    Ray ViewportPointToRay(Vector3 viewport, Vector3 eye) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    // Draws this camera now, outside the frame's own pass (into its target texture, if any).
    void Render();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    Vector3 ViewportToWorldPointFrom(Vector3 viewport, Vector3 eye) const;
};

}  // namespace engine
