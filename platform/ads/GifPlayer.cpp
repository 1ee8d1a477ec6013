#include "platform/ads/GifPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "platform/net/QuorvixWebService.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace platform {

std::optional<GifAnimation> DecodeGif(std::string_view bytes, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<GifAnimation> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (bytes.empty()) return fail("empty image");
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail(SDL_GetError());
    IMG_Animation* anim = IMG_LoadAnimation_RW(rw, 1);
    if (!anim) return fail(std::string("not an animation: ") + IMG_GetError());
    GifAnimation out;
    out.width = anim->w;
    out.height = anim->h;
    for (int i = 0; i < anim->count; ++i) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(anim->frames[i], SDL_PIXELFORMAT_RGBA32, 0);
        if (!rgba) continue;
        auto tex = std::make_shared<engine::render::Texture>(rgba->w, rgba->h);
        auto& px = tex->MutablePixels();
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(px.data() + size_t(y) * rgba->w * 4,
                        static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch, size_t(rgba->w) * 4);
        SDL_UnlockSurface(rgba);
        SDL_FreeSurface(rgba);
        out.frames.push_back(std::move(tex));
        const int ms = anim->delays ? anim->delays[i] : 0;
        out.delays.push_back((ms <= 10 ? 100 : ms) / 1000.0f);
    }
    IMG_FreeAnimation(anim);
    if (out.frames.empty()) return fail("an animation without frames");
    return out;
}

engine::Task GifPlayer::LoadFromUrl(std::string url, bool autoPlay) {
    url_ = url;
    auto* rt = engine::Runtime::TryCurrent();
    if (!rt || url.empty()) co_return;
    engine::net::HttpRequest req;
    req.url = url;
    HttpAwait exchange(HttpSystem::For(*rt), std::move(req));
    co_await exchange.Wait();
    const auto& res = exchange.response();
    if (!res.Ok()) {
        engine::Log::Warning("GIF {}: Error: {}", url, res.error);
        co_return;
    }
    std::string why;
    auto anim = DecodeGif(res.body, &why);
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
    if (!playing_ || !animation_ || animation_->frames.size() < 2) return;
    shownFor_ += engine::Time::unscaledDeltaTime();
    bool changed = false;
    // A long frame (a slow machine, a paused app) skips ahead by the file's own delays.
    while (shownFor_ >= animation_->delays[size_t(frame_)]) {
        shownFor_ -= animation_->delays[size_t(frame_)];
        frame_ = (frame_ + 1) % static_cast<int>(animation_->frames.size());
        changed = true;
    }
    if (changed) Show();
}

}  // namespace platform
