#pragma once
// Captures a picture of the game when the player's car is wrecked, for the share screen's
// preview. A persistent service: the first one becomes Instance and survives scene loads, a later
// one removes its own object.
//
// The capture draws the main camera into a temporary target of the screen's size (24-bit depth)
// at the end of the wreck's frame, and copies it two frames later into CapturedScreenshot. The
// picture is the 3D scene without the screens drawn over it. The image is made once, at the size
// of the first capture, and reused by every later capture.
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"
#include "engine/render/Texture.h"
#include "game/run/GameState.h"

namespace game {

enum class SharedImageType { PNG = 0, GIF = 1, Both = 2 };

class ScreenshotSharer : public engine::ComponentT<ScreenshotSharer> {
  public:
    static ScreenshotSharer* Instance() { return instance_.get(); }
    static constexpr const char* kDefaultShareMessage =
        "Awesome! I've just scored [score] in [AppName]! [#AppName]";

    bool disableSharing = false;
    SharedImageType sharedImageFormat = SharedImageType::PNG;
    std::string shareMessage = kDefaultShareMessage;

    // RGB, 8 bits per channel, no mipmaps (held as an opaque RGBA texture, so that the screens can
    // draw it); null until the first capture.
    const std::shared_ptr<engine::render::Texture>& CapturedScreenshot() const { return captured_; }
    // Number of captures copied into the image so far.
    int captureCount() const { return captures_; }

    void PlayerController_PlayerDied();
    void GameManager_GameStateChanged(GameState, GameState) {}
    void StopRecordClip() {}
    engine::Task CRCaptureScreenshot();

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void CopyIntoScreenshot(const engine::render::Texture& frame);

    static inline thread_local engine::SingleInstance<ScreenshotSharer> instance_;
    std::shared_ptr<engine::render::Texture> captured_;
    int captures_ = 0;
    engine::EventHandle diedH_ = 0, stateH_ = 0;
};

}  // namespace game
