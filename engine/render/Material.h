#pragma once
// Materials: how a mesh is shaded. Shared between renderers (renderers with the same mesh and the
// same material are drawn together, instanced); a renderer may swap its material at any time.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

enum class ShaderKind {
    Lit,    // one directional light, ambient and distance fog
    Unlit,  // colour and texture only (fog optional)
};

enum class BlendMode { Opaque, Alpha, Additive };

class Material {
  public:
    explicit Material(ShaderKind shader = ShaderKind::Lit, Color color = Color::white())
        : shader(shader), color(color) {}
    static std::shared_ptr<Material> Create(ShaderKind shader = ShaderKind::Lit,
                                            Color color = Color::white()) {
        return std::make_shared<Material>(shader, color);
    }
    // A copy that can be changed without affecting the original's users.
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

    std::string name;
    ShaderKind shader;
    Color color;                                   // multiplied with the texture
    Color emission = Color::black();               // added after lighting (lit shader)
    std::shared_ptr<render::Texture> mainTexture;  // null: white
    Vector2 mainTextureScale = Vector2::one();
    Vector2 mainTextureOffset = Vector2::zero();
    BlendMode blend = BlendMode::Opaque;
    bool fog = true;
    bool doubleSided = false;
    // Within the opaque or the transparent pass, lower queues draw first.
    int renderQueue = 0;

    bool transparent() const { return blend != BlendMode::Opaque; }
    void SetTransparent(bool on) { blend = on ? BlendMode::Alpha : BlendMode::Opaque; }
};

}  // namespace engine
