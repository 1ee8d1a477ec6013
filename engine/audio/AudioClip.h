#pragma once
// A sound as mono PCM samples in [-1, 1] at a sample rate. Clips are immutable once built and
// shared between the sources that play them (std::shared_ptr<const AudioClip>).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

inline constexpr int kAudioSampleRate = 44100;

class AudioClip {
  public:
    // Samples outside [-1, 1] are clamped; a rate below 1 is refused (std::invalid_argument).
    AudioClip(std::string name, std::vector<float> samples, int frequency = kAudioSampleRate);
    static std::shared_ptr<const AudioClip> Create(std::string name, std::vector<float> samples,
                                                   int frequency = kAudioSampleRate);

    const std::string& name() const { return name_; }
    int frequency() const { return frequency_; }
    int channels() const { return 1; }
    size_t sampleCount() const { return samples_.size(); }
    // Seconds.
    float length() const { return static_cast<float>(samples_.size()) / static_cast<float>(frequency_); }
    const std::vector<float>& samples() const { return samples_; }
    // Unique per clip object, for the mixer's converted-chunk cache.
    uint64_t id() const { return id_; }

  private:
    std::string name_;
    std::vector<float> samples_;
    int frequency_;
    uint64_t id_;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Writes the clip as a 16-bit mono WAV file (for listening to synthesized sounds outside the
// game). False, with a logged error, when the file cannot be written.
bool WriteWav(const AudioClip& clip, const std::filesystem::path& file);

}  // namespace engine
