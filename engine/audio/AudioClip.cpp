/*
 * Builds sound clips and writes them out as WAV data. The constructor cleans the samples once, so
 * that code reading them later can scale to 16 bits without checking the range again. WriteWav
 * assembles header and samples in memory and then writes them in one go.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

namespace {
std::atomic<uint64_t> g_nextClipId{1};
}

AudioClip::AudioClip(std::string name, std::vector<float> samples, int frequency)
    : name_(std::move(name)), samples_(std::move(samples)), frequency_(frequency), id_(g_nextClipId++) {
    // length() divides by the rate, so zero must not get through.
    if (frequency_ < 1)
        throw std::invalid_argument("audio clip '" + name_ + "': sample rate must be positive");
    // The finite test comes first because clamp would let a NaN pass.
    for (float& s : samples_) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, std::vector<float> samples,
                                                   int frequency) {
    return std::make_shared<const AudioClip>(std::move(name), std::move(samples), frequency);
}

bool WriteWav(const AudioClip& clip, const std::filesystem::path& file) {
    std::string bytes;
    // Appends the low n bytes of v, lowest first, as WAV requires: put(0x0102, 2) adds 02, then
    // 01.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const uint32_t data = static_cast<uint32_t>(clip.sampleCount() * 2);
    bytes += "RIFF";
    // 36 is the rest of the header after this field: 4 for "WAVE", 24 for the format chunk, 8 for
    // the data chunk's header.
    put(36 + data, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(static_cast<uint32_t>(clip.frequency()), 4);
    put(static_cast<uint32_t>(clip.frequency()) * 2, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(data, 4);
    for (float s : clip.samples())
        put(static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767.0f))), 2);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Tested after close, so a failed flush is noticed as well.
    if (!out) {
        Log::Error("cannot write {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace engine
