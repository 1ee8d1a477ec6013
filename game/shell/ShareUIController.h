#pragma once
// The share screen: previews the picture captured at the wreck (or, in the clip format, says
// that no clip was recorded), switches between the two formats, and builds the share message.
// Handing the picture to the system's share function is not part of the game: Share only logs.
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"

namespace game {

enum class ImageFormat { GIF = 0, PNG = 1 };
enum class ScaleMode { AutoHeight = 0, AutoWidth = 1 };

class ShareUIController : public engine::ComponentT<ShareUIController> {
  public:
    using Obj = engine::Ref<engine::GameObject>;

    std::shared_ptr<engine::render::Texture> ImgTex;  // the picture to preview
    ImageFormat ImageType = ImageFormat::PNG;
    ScaleMode scaleMode = ScaleMode::AutoHeight;
    engine::Color buttonEnableColor = engine::Color::white();
    engine::Color buttonDisableColor = engine::Color(0.5f, 0.5f, 0.5f, 1.0f);

    Obj container, modal, noImageMsg, clipPlayer, noClipMsg, toolbar, statusbar, gifButton, pngButton;
    engine::Ref<engine::ui::Image> staticImage;
    Obj logo1, logo2;

    void Share();
    void SharePNG();
    void ShareGIF();
    void SwitchFormat();
    void ShowToolbar();
    std::string ConstructShareMessage() const;
    void LoadStaticImage();
    void LoadAnimatedClip(float delay);
    // AutoHeight keeps the container's width and fits its height to the aspect (width / height);
    // AutoWidth keeps the height and fits the width.
    void ScaleContainer(float aspect);
    void ShowGifExportingProgress(float) {}
    void ShowGifUploadingProgress(float) {}

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    engine::Task ShowNoClipMessage();
    void LoadMatchingView();
    static void SetOn(const Obj& o, bool on) {
        if (auto* go = o.get()) go->SetActive(on);
    }
    engine::Ref<engine::ui::Image> gifImage_, pngImage_;
    engine::Rect containerRect_;
};

}  // namespace game
