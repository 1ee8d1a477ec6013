#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {
std::atomic<uint64_t> g_nextClipId{1};
}

AudioClip::AudioClip(std::string name, std::vector<float> samples, int frequency)
    : name_(std::move(name)), samples_(std::move(samples)), frequency_(frequency), id_(g_nextClipId++) {
    if (frequency_ < 1)
        throw std::invalid_argument("audio clip '" + name_ + "': sample rate must be positive");
    for (float& s : samples_) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, std::vector<float> samples,
                                                   int frequency) {
    return std::make_shared<const AudioClip>(std::move(name), std::move(samples), frequency);
}

}  // namespace engine
