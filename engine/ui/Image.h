#pragma once
// Images: a sprite (a region of a texture, with a pivot and optional nine-slice borders) or a
// raw texture, tinted by the colour. Simple, sliced (corners kept, edges and centre stretched)
// or filled (a progress bar: the part given by fillAmount, from the fill origin).
#include <memory>

#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

struct Sprite {
    std::shared_ptr<render::Texture> texture;
    Rect rect;                  // texels, origin top-left of the texture
    Vector2 pivot{0.5f, 0.5f};  // fraction of the sprite, (0,0) bottom-left
    Vector4 border;             // nine-slice insets in texels: left, bottom, right, top
    float pixelsPerUnit = 1;

    // Null when the texture is missing or the region is empty; the region is clipped to the texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<render::Texture> texture, Rect rect,
                                          Vector2 pivot = {0.5f, 0.5f}, Vector4 border = {},
                                          float pixelsPerUnit = 1);
    static std::shared_ptr<Sprite> Create(std::shared_ptr<render::Texture> texture);
    Vector2 size() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
    // Texture coordinates of a point of the sprite given in texels from its top-left corner.
    Vector2 UV(float tx, float ty) const;
};

class Image : public ComponentT<Image, Graphic>, public ILayoutSource {
  public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical };

    std::shared_ptr<Sprite> sprite;
    // Used when there is no sprite; uvRect picks the part of it (fractions, origin top-left).
    std::shared_ptr<render::Texture> texture;
    Rect uvRect{0, 0, 1, 1};
    Type type = Type::Simple;
    bool preserveAspect = false;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // 0: from the left (horizontal) or the bottom (vertical); 1: the other end
    float fillAmount = 1;

    // Sizes the rect to the sprite (or texture) and takes the sprite's pivot.
    void SetNativeSize();

    LayoutSizes GetLayoutSizes(int axis, float otherSize) override;
    void Populate(UiDrawContext& ctx, const RectTransform& rt) override;

  private:
    Vector2 NativeSize() const;
};

}  // namespace engine::ui
