#pragma once
// Pictures to and from bytes for the web service: fetched images (PNG, JPEG, GIF's first frame)
// and the PNG of an uploaded profile picture.
#include "engine/core/Task.h"
#include "engine/render/Texture.h"

#include <atomic>
#include <thread>

#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// What one picture may cost once decoded. A picture past any of these is refused, with "picture
// too large", before the decoder does that work: a side over kMaxImageSide or more than
// kMaxImagePixels (its size, or a GIF's logical screen, as the header states); for a GIF, frames
// whose own areas (what the decoder has to produce, clipped to the screen or not) add up past
// kMaxDecodedPixels, more than kMaxGifFrames frames, or composed copies past kMaxComposedBytes.
inline constexpr unsigned kMaxImageSide = 4096;
inline constexpr size_t kMaxImagePixels = size_t{8} << 20;     // 8 Mpx: 32 MiB as RGBA
inline constexpr size_t kMaxDecodedPixels = size_t{16} << 20;  // all of a GIF's frames together
inline constexpr size_t kMaxComposedBytes = size_t{96} << 20;
inline constexpr size_t kMaxGifFrames = 500;

// A GIF's frames, each composed at the size of its logical screen, and their delays as the file
// gives them (milliseconds).
struct GifFrames {
    std::vector<std::shared_ptr<engine::render::Texture>> frames;
    std::vector<int> delaysMs;
};
// The first `maxFrames` frames (0: all); nullopt with `error` set as DecodeImage does.
std::optional<GifFrames> DecodeGifFrames(std::string_view bytes, std::string* error = nullptr, int maxFrames = 0);

// The width and height a PNG, JPEG or GIF header states (0 x 0 for anything else).
std::pair<unsigned, unsigned> ImageHeaderSize(std::string_view bytes);

// PNG, JPEG or GIF (its first frame); null with `error` set when the bytes are none of these,
// are damaged, or state a side longer than kMaxImageSide.
std::shared_ptr<engine::render::Texture> DecodeImage(std::string_view bytes, std::string* error = nullptr);
// Frees what the picture libraries keep per thread (SDL's error text, made the first time an error
// is set on a thread and otherwise kept past the thread's end). A worker calls it as it ends.
void EndWorkerThread();

// Runs `work(error)` on a worker thread, so that decoding a picture never holds the frame loop; a
// task awaits Wait() and resumes on a later frame once it is done. A task stopped meanwhile
// leaves the worker to finish on its own (its result is dropped). The budget above bounds it.
// The browser build has no threads: there the work runs at once, within the budget.
template <class R>
class OffMainThread {
  public:
    template <class Work>
    explicit OffMainThread(Work work) : state_(std::make_shared<State>()) {
#ifdef __EMSCRIPTEN__
        state_->result = work(state_->error);
        state_->done.store(true);
#else
        std::thread([s = state_, w = std::move(work)]() mutable {
            s->result = w(s->error);
            EndWorkerThread();
            s->done.store(true);
        }).detach();
#endif
    }
    engine::detail::WaitAwaiter Wait() const {
        return engine::WaitUntil([s = state_] { return s->done.load(); });
    }
    R& result() { return state_->result; }
    const std::string& error() const { return state_->error; }

  private:
    struct State {
        std::atomic<bool> done{false};
        R result{};
        std::string error;
    };
    std::shared_ptr<State> state_;
};

// The PNG encoding of the texture's RGBA pixels; "" with `error` set on failure.
std::string EncodePNG(const engine::render::Texture& texture, std::string* error = nullptr);

}  // namespace platform
