/*
 * Tracks enabled renderers in a per-thread list and gives a renderer a private material on demand.
 * Each renderer remembers its index in that list, so disabling needs no search.
 */
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {
std::vector<MeshRenderer*>& Registry() {
    thread_local std::vector<MeshRenderer*> r;  // per thread, like the runtime
    return r;
}
}  // namespace

Material& MeshRenderer::material() {
    // A null material is replaced by a copy of the default, so callers never edit the shared
    // default through this method.
    if (!ownsMaterial_ || !sharedMaterial) {
        sharedMaterial = sharedMaterial ? sharedMaterial->Clone() : DefaultMaterial()->Clone();
        ownsMaterial_ = true;
    }
    return *sharedMaterial;
}

void MeshRenderer::OnEnable() {
    slot_ = static_cast<int>(Registry().size());
    Registry().push_back(this);
}

void MeshRenderer::OnDisable() {
    auto& r = Registry();
    if (slot_ >= 0 && slot_ < static_cast<int>(r.size()) && r[slot_] == this) {
        // The last entry fills the gap, so list order is not kept: disabling A in A, B, C leaves
        // C, B. Resetting slot_ must come last, because when this renderer is itself the last
        // entry, the line below writes its own slot_.
        r[slot_] = r.back();
        r[slot_]->slot_ = slot_;
        r.pop_back();
    }
    slot_ = -1;
}

const std::vector<MeshRenderer*>& MeshRenderer::All() {
    return Registry();
}

const std::shared_ptr<Material>& DefaultMaterial() {
    static const std::shared_ptr<Material> m = [] {
        auto mat = Material::Create(ShaderKind::Lit, Color::white());
        mat->name = "Default";
        return mat;
    }();
    return m;
}

GameObject& CreatePrimitive(PrimitiveType type, std::shared_ptr<Material> material, std::string name) {
    // Must stay in PrimitiveType order.
    static const char* names[] = {"Box", "RoundedBox", "Cylinder", "Sphere", "Quad", "Plane"};
    GameObject& go = GameObject::Create(name.empty() ? names[static_cast<int>(type)] : std::move(name));
    go.AddComponent<MeshRenderer>(Mesh::Shared(type), material ? std::move(material) : DefaultMaterial());
    return go;
}

}  // namespace engine
