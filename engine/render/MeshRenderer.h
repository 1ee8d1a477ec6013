#pragma once
// Draws a shared mesh with a shared material at its object's transform, for the cameras whose
// culling mask holds the object's layer. Renderers with the same mesh and material are drawn as
// one instanced batch.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public ComponentT<MeshRenderer> {
  public:
    bool IsLookOnly() const override { return true; }
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material)
        : mesh(std::move(mesh)), sharedMaterial(std::move(material)) {}
    MeshRenderer(const MeshRenderer& o) : ComponentT(o), mesh(o.mesh), sharedMaterial(o.sharedMaterial) {}

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> sharedMaterial;

    // This renderer's own copy of its material, made on first use (changing it changes only this
    // renderer; it no longer batches with the others).
    Material& material();
    void SetMaterial(std::shared_ptr<Material> m) {
        sharedMaterial = std::move(m);
        ownsMaterial_ = false;
    }

    // Every enabled renderer (the render pass walks this).
    static const std::vector<MeshRenderer*>& All();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    int slot_ = -1;
    bool ownsMaterial_ = false;
};

// An object with a MeshRenderer drawing the shared mesh of `type` (unit size: scale the transform).
// A null material gets a shared white lit one.
GameObject& CreatePrimitive(PrimitiveType type, std::shared_ptr<Material> material = nullptr,
                            std::string name = "");
// The white lit material that primitives use by default.
const std::shared_ptr<Material>& DefaultMaterial();

}  // namespace engine
