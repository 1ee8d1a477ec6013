/*
 * Turns GIF bytes into textures with a delay each and steps a UI picture through them. LoadFromUrl
 * downloads, decodes off the main thread and, with autoPlay, hands the result to Play, which
 * restarts at frame 0. Update then moves the frame on and Show puts it on the target. A failed
 * download or decode leaves the animation already held in place.
 */
#include "platform/ads/GifPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "platform/net/ImageCodec.h"
#include "platform/net/QuorvixWebService.h"

#include <cstring>

namespace platform {

std::optional<GifAnimation> DecodeGif(std::string_view bytes, std::string* error) {
    if (bytes.empty()) {
        if (error) *error = "empty image";
        return std::nullopt;
    }
    auto gif = DecodeGifFrames(bytes, error);
    if (!gif) return std::nullopt;
    GifAnimation out;
    out.width = gif->frames.front()->width();
    out.height = gif->frames.front()->height();
    out.frames = std::move(gif->frames);
    // 40 ms becomes 0.04 and 0 becomes 0.1; no delay ends up zero, which the loop in Update needs
    // to finish.
    for (const int ms : gif->delaysMs) out.delays.push_back((ms <= 10 ? 100 : ms) / 1000.0f);
    return out;
}

engine::Task GifPlayer::LoadFromUrl(std::string url, bool autoPlay) {
    url_ = url;
    if (url.empty()) co_return;
    const auto exchange = HttpGet(url);
    if (!exchange) co_return;
    co_await exchange->Wait();
    const auto& res = exchange->response();
    if (!res.Ok()) {
        engine::Log::Warning("GIF {}: Error: {}", url, res.error);
        co_return;
    }
    OffMainThread<std::optional<GifAnimation>> decode(
        [bytes = res.body](std::string& error) { return DecodeGif(bytes, &error); });
    co_await decode.Wait();
    const std::string why = decode.error();
    auto anim = std::move(decode.result());
    if (!anim) {
        engine::Log::Warning("GIF {}: {}", url, why);
        co_return;
    }
    if (autoPlay)
        Play(std::move(*anim));
    else
        animation_ = std::move(*anim);
}

void GifPlayer::Play(GifAnimation animation) {
    animation_ = std::move(animation);
    playing_ = true;
    frame_ = 0;
    shownFor_ = 0;
    Show();
}

void GifPlayer::Stop() {
    // Frames and position are kept, so the last picture stays up.
    playing_ = false;
}

void GifPlayer::Show() {
    if (!animation_ || animation_->frames.empty()) return;
    if (auto* img = target.get()) {
        img->sprite.reset();
        img->texture = animation_->frames[size_t(frame_)];
        img->uvRect = {0, 0, 1, 1};
    }
}

void GifPlayer::Update() {
    // A single frame was already drawn by Play.
    if (!playing_ || !animation_ || animation_->frames.size() < 2) return;
    shownFor_ += engine::Time::unscaledDeltaTime();
    bool changed = false;
    // A long frame (a slow machine, a paused app) skips ahead by the file's own delays.
    while (shownFor_ >= animation_->delays[size_t(frame_)]) {
        // Subtracting keeps the remainder: with 0.1 s delays, 0.25 s moves two frames on and
        // leaves 0.05.
        shownFor_ -= animation_->delays[size_t(frame_)];
        frame_ = (frame_ + 1) % static_cast<int>(animation_->frames.size());
        changed = true;
    }
    // Drawn once after the loop, so skipped frames never reach the picture.
    if (changed) Show();
}

}  // namespace platform
