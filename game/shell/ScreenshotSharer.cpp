#include "game/shell/ScreenshotSharer.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerEvents.h"

namespace game {

void ScreenshotSharer::Awake() {
    if (!instance_.Claim(*this)) return;
    sharedImageFormat = SharedImageType::PNG;
}

void ScreenshotSharer::OnEnable() {
    if (instance_.get() != this) return;
    stateH_ = GameManager::GameStateChanged().Add(
        [this](GameState n, GameState o) { GameManager_GameStateChanged(n, o); });
    diedH_ = PlayerEvents::PlayerDied().Add([this] { PlayerController_PlayerDied(); });
}

void ScreenshotSharer::OnDisable() {
    GameManager::GameStateChanged().Remove(stateH_);
    PlayerEvents::PlayerDied().Remove(diedH_);
    stateH_ = diedH_ = 0;
}

void ScreenshotSharer::OnDestroy() {
    instance_.Release(*this);
}

void ScreenshotSharer::PlayerController_PlayerDied() {
    if (disableSharing) return;
    if (sharedImageFormat == SharedImageType::PNG || sharedImageFormat == SharedImageType::Both)
        StartTask(CRCaptureScreenshot());
}

engine::Task ScreenshotSharer::CRCaptureScreenshot() {
    if (engine::SimulationOnly()) co_return;  // nothing is drawn, so there is nothing to share
    co_await engine::EndOfFrame();
    engine::Camera* main = engine::Camera::main();
    const int w = engine::Screen::width(), h = engine::Screen::height();
    if (!main || w <= 0 || h <= 0) {
        engine::Log::Warning("ScreenshotSharer: no main camera or no screen to capture");
        co_return;
    }
    engine::Ref<engine::Camera> cam(*main);
    std::shared_ptr<engine::RenderTexture> target = engine::RenderTexture::GetTemporary(w, h, 24);
    const auto previous = main->targetTexture;
    main->targetTexture = target;
    main->Render();
    co_await engine::NextFrame();
    // Detached before this frame's own pass: the screen misses no frame, and the target keeps
    // the picture of the wreck's frame.
    if (engine::Camera* c = cam.get(); c && c->targetTexture == target) c->targetTexture = previous;
    co_await engine::NextFrame();
    engine::render::Texture frame(target->width(), target->height());
    if (target->ReadPixels(frame))
        CopyIntoScreenshot(frame);
    else
        engine::Log::Info("ScreenshotSharer: the capture could not be read back (no renderer)");
    engine::RenderTexture::ReleaseTemporary(target);
}

void ScreenshotSharer::CopyIntoScreenshot(const engine::render::Texture& frame) {
    if (!captured_) {
        captured_ = std::make_shared<engine::render::Texture>(frame.width(), frame.height());
        captured_->mipmaps = false;
        captured_->name = "CapturedScreenshot";
    }
    engine::render::Texture& img = *captured_;
    // Both are stored top row first; a target of another size than the image meets it at the
    // bottom-left corner, as texture coordinates do, and what lies outside is left out.
    const int cw = std::min(img.width(), frame.width()), ch = std::min(img.height(), frame.height());
    auto& dst = img.MutablePixels();
    const auto& src = frame.pixels();
    for (int y = 0; y < ch; ++y) {
        const size_t srow = static_cast<size_t>(frame.height() - 1 - y) * frame.width() * 4;
        const size_t drow = static_cast<size_t>(img.height() - 1 - y) * img.width() * 4;
        std::memcpy(dst.data() + drow, src.data() + srow, static_cast<size_t>(cw) * 4);
        for (int x = 0; x < cw; ++x) dst[drow + static_cast<size_t>(x) * 4 + 3] = 255;  // RGB: opaque
    }
    captures_ += 1;
}

}  // namespace game
