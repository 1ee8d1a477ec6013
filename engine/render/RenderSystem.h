#pragma once
// The render pass as an engine system: after LateUpdate it draws every enabled camera in ascending
// depth (each gathers the renderers on its layers into one instanced batch per mesh and material),
// then the 2D overlays, through a backend: OpenGL ES 3.0, or the null backend that draws nothing
// but counts the same statistics. The picture is presented at the end of the frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Overlay2D.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderTexture.h"

namespace engine {

// One instance of a batch: the model matrix (column-major) and a colour multiplied in.
struct InstanceData {
    float model[16];
    float color[4];
};

struct DrawBatch {
    const std::shared_ptr<Mesh>* mesh;
    const Material* material;
    const InstanceData* instances;
    int count;
};

// Everything a backend needs to know about the camera being drawn.
struct CameraPass {
    Matrix4x4 view;
    Matrix4x4 projection;
    Vector3 position;
    Rect viewport;                    // pixels in the target, origin bottom-left
    Vector2 targetSize;               // pixels
    RenderTexture* target = nullptr;  // null: the screen
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color background;
    Vector3 lightDirection = {0, -1, 0};  // towards which the light shines
    Color lightColor = Color::black();
    Color ambient;
    bool fog = false;
    Color fogColor;
    float fogStart = 0, fogEnd = 1;
};

class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    virtual bool drawsPixels() const = 0;
    virtual void BeginFrame(int /*screenWidth*/, int /*screenHeight*/) {}
    virtual void BeginCamera(const CameraPass& pass) = 0;
    virtual void Draw(const DrawBatch& batch) = 0;
    virtual void EndCamera() {}
    // Screen-space overlay; returns the number of draw calls it made.
    virtual int DrawOverlay(const render::DrawList2D& list, int screenWidth, int screenHeight) = 0;
    // Reads a render texture, or the screen as drawn so far in this frame when `target` is null.
    virtual bool ReadPixels(const RenderTexture* target, render::Texture& out) = 0;
    virtual void EndFrame() {}
};

std::unique_ptr<RenderBackend> CreateNullBackend();
// Needs a current OpenGL ES 3.0 context; null with `error` set when shaders cannot be built.
std::unique_ptr<RenderBackend> CreateGlBackend(std::string* error = nullptr);

class RenderSystem : public EngineSystem {
  public:
    explicit RenderSystem(std::unique_ptr<RenderBackend> backend);
    ~RenderSystem() override;

    // The render system of the current runtime, or null.
    static RenderSystem* Current();

    void Render() override;
    void EndFrame() override;

    // Draws one camera now (outside the frame's own pass); its batches count in this frame's stats.
    void RenderCamera(Camera& camera);
    // Statistics of the last rendered frame.
    const RenderStats& stats() const { return last_; }
    RenderBackend& backend() { return *backend_; }
    // Called after the next frame is drawn and before it is presented, with the screen's pixels.
    void CaptureScreen(std::function<void(const render::Texture&)> done);
    // Presents the frame (the window swaps its buffers); unset for offscreen or headless runs.
    void SetPresent(std::function<void()> present) { present_ = std::move(present); }

  private:
    void DrawCamera(Camera& camera);
    void DrawOverlays();

    std::unique_ptr<RenderBackend> backend_;
    std::function<void()> present_;
    std::vector<std::function<void(const render::Texture&)>> captures_;
    RenderStats current_, last_;
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
};

}  // namespace engine
