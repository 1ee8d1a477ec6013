#pragma once
// Animated ads: a GIF decoded into frames (the picture codec's GIF decoder) and a player that
// shows them in a UI picture, each frame for the delay the file gives it.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct GifAnimation {
    int width = 0, height = 0;
    std::vector<std::shared_ptr<engine::render::Texture>> frames;
    std::vector<float> delays;  // seconds per frame
};

// Null with `error` set when the bytes are not an animation (a still picture is one frame).
// Delays of 10 ms or less are read as 100 ms, as browsers show them.
std::optional<GifAnimation> DecodeGif(std::string_view bytes, std::string* error = nullptr);

class GifPlayer : public engine::ComponentT<GifPlayer> {
  public:
    engine::Ref<engine::ui::Image> target;  // where the frames show

    // Downloads the animation (a plain GET) and plays it in `target` when `autoPlay`; the task
    // ends once it has loaded (or failed, logged).
    engine::Task LoadFromUrl(std::string url, bool autoPlay);
    // Plays an animation already decoded.
    void Play(GifAnimation animation);
    void Stop();

    bool loaded() const { return animation_.has_value(); }
    bool playing() const { return playing_; }
    int frame() const { return frame_; }
    const GifAnimation* animation() const { return animation_ ? &*animation_ : nullptr; }

    void RemapReferences(const engine::CloneMap& map) override { target = map.Remap(target); }

  protected:
    void Update() override;

  private:
    void Show();
    std::optional<GifAnimation> animation_;
    bool playing_ = false;
    int frame_ = 0;
    float shownFor_ = 0;
    std::string url_;
};

}  // namespace platform
