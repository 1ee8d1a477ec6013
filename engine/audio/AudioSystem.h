#pragma once
// The mixer behind every AudioSource and the music channel, on SDL_mixer.
//
// Each playing sound is a voice on its own mixer channel; channel 0 is kept for music. Channels
// are added (up to a limit) when all are busy; at the limit the oldest one-shot gives way.
// SDL_mixer reports finished channels on its audio thread; the call-back only queues them, and
// the queue is drained on the main thread (every frame, and before any is-playing answer), so a
// sound reads as playing until the device has really finished it.
//
// Without a sound device (no driver, no device, or the device already held by another system)
// the system runs silent: it logs that once, plays nothing, and every voice still lasts its
// clip's length on the engine's unscaled clock, so code that counts playing sounds behaves the
// same.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Runtime.h"

namespace engine {

struct AudioSystemOptions {
    int frequency = kAudioSampleRate;
    int chunkSize = 1024;      // device buffer in sample frames (latency)
    int initialChannels = 32;  // mixer channels, music included
    int maxChannels = 256;
    // False: run silent without trying a device (headless runs, where sounds must follow the
    // virtual clock so that a run is reproducible).
    bool openDevice = true;
};

using VoiceId = uint64_t;

struct VoiceParams {
    uint64_t owner = 0;  // who started it (an AudioSource's id); 0 = nobody in particular
    float gain = 1.0f;   // the owner's volume, 0 while the owner is muted
    float scale = 1.0f;  // this voice's own factor (PlayOneShot's volume scale)
    float pitch = 1.0f;  // playback speed; also scales the length (0.05 to 8)
    bool loop = false;
};

class AudioSystem : public EngineSystem {
  public:
    // Opens the default sound device, or runs silent when none can be opened (never throws).
    static std::shared_ptr<AudioSystem> Create(AudioSystemOptions options = {});
    // The system of the current runtime, or nullptr.
    static AudioSystem* Current();
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool hasDevice() const { return device_; }
    // Why there is no device ("" when there is one).
    const std::string& silentReason() const { return silentReason_; }
    int channelCount() const { return channelCount_; }

    // Voices. A voice ends when its clip has played (never, when looping) or when stopped.
    VoiceId Play(const AudioClipPtr& clip, const VoiceParams& params);
    void Stop(VoiceId voice);
    void StopOwner(uint64_t owner);
    void SetPaused(VoiceId voice, bool paused);
    void SetOwnerPaused(uint64_t owner, bool paused);
    void SetOwnerGain(uint64_t owner, float gain);
    bool IsPlaying(VoiceId voice);
    int PlayingCount(uint64_t owner);
    int PlayingCount();  // all voices, music included
    // The voices an owner started that still sound or are paused, oldest first.
    std::vector<VoiceId> VoicesOf(uint64_t owner);
    // The volume the mixer applies to a voice now (read back from the mixer channel when there
    // is a device), in [0, 1]; -1 for a voice that is not playing.
    float VoiceVolume(VoiceId voice);

    // The music channel: one clip at a time, looping by default.
    void PlayMusic(const AudioClipPtr& clip, bool loop = true);
    void StopMusic();
    void PauseMusic();
    void ResumeMusic();
    bool isMusicPlaying();  // true while paused too, until the clip ends or is stopped
    bool isMusicPaused() const { return musicPaused_; }
    AudioClipPtr musicClip() const { return musicClip_; }
    float musicVolume() const { return musicVolume_; }
    void SetMusicVolume(float volume);
    bool musicMuted() const { return musicMuted_; }
    void SetMusicMuted(bool muted);

    // Master volume over everything, and a master mute (for example while an ad plays).
    float masterVolume() const { return masterVolume_; }
    void SetMasterVolume(float volume);
    bool muted() const { return muted_; }
    void SetMuted(bool muted);

    // EngineSystem: finished channels are collected and volumes applied once per frame.
    void BeginFrame() override;

    // A fresh source id for AudioSource.
    static uint64_t NewOwnerId();
    static constexpr uint64_t kMusicOwner = std::numeric_limits<uint64_t>::max();

    struct Chunk;

  private:
    explicit AudioSystem(AudioSystemOptions options);
    struct Voice {
        VoiceId id = 0;
        uint64_t owner = 0;
        AudioClipPtr clip;
        std::shared_ptr<Chunk> chunk;
        int channel = -1;  // -1: tracked on the clock only
        uint32_t generation = 0;
        double started = 0;
        double duration = 0;  // seconds of playback; infinity when looping
        double pausedAt = -1;
        float gain = 1, scale = 1;
        bool loop = false;
    };

    void OpenDevice();
    void Collect();  // applies finished-channel reports and clock expiry
    double Now() const;
    int FreeChannel();
    std::shared_ptr<Chunk> ChunkFor(const AudioClipPtr& clip, float pitch);
    void ApplyVolume(const Voice& v);
    float EffectiveVolume(const Voice& v) const;
    void HaltVoice(Voice& v);
    Voice* Find(VoiceId id);
    VoiceId Start(const AudioClipPtr& clip, const VoiceParams& params, int channel);

    AudioSystemOptions options_;
    bool device_ = false;
    bool ownsSdlAudio_ = false;
    std::string silentReason_;
    int channelCount_ = 0;
    bool warnedChannelLimit_ = false;

    std::vector<Voice> voices_;
    std::vector<VoiceId> channelVoice_;  // voice on each channel, 0 when free
    VoiceId nextVoice_ = 1;

    struct ChunkEntry {
        std::weak_ptr<const AudioClip> clip;
        std::shared_ptr<Chunk> chunk;
    };
    std::map<std::pair<uint64_t, int>, ChunkEntry> chunks_;

    VoiceId musicVoice_ = 0;
    AudioClipPtr musicClip_;
    bool musicPaused_ = false;
    float musicVolume_ = 1.0f;
    bool musicMuted_ = false;
    float masterVolume_ = 1.0f;
    bool muted_ = false;
};

}  // namespace engine
