#pragma once
// A component that plays clips through the runtime's AudioSystem.
//
//   auto& sfx = go.AddComponent<engine::AudioSource>();
//   sfx.PlayOneShot(coinClip, 0.75f);      // overlapping one-shots mix
//   engine.clip = engineLoop; engine.loop = true; engine.Play();
//
// Play starts `clip` (restarting it if it already plays); PlayOneShot adds an independent copy
// of any clip. Volume and mute act at once on everything the source plays; pitch applies from
// the next Play. Stop, and disabling or destroying the source, end all of its sounds.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Component.h"

namespace engine {

class AudioSource : public ComponentT<AudioSource> {
  public:
    bool IsLookOnly() const override { return true; }
    AudioSource();
    AudioSource(const AudioSource& o);  // the settings, not what plays

    AudioClipPtr clip;
    bool loop = false;
    bool playOnAwake = false;  // play `clip` whenever the source becomes enabled
    float pitch = 1.0f;        // playback speed (0.05 to 8); higher is shorter

    float volume() const { return volume_; }
    void SetVolume(float volume);  // clamped to [0, 1]
    bool mute() const { return mute_; }
    void SetMute(bool mute);  // muted sounds keep playing (and counting) at volume 0

    // Both return the voice they started (0 when nothing could play, for example while the
    // source is disabled or its object inactive).
    VoiceId Play();
    VoiceId PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);
    void Stop();
    void Pause();
    void UnPause();
    // Whether anything this source started still sounds (paused sounds do not count).
    bool isPlaying() const;
    // How many of its sounds play now, one-shots included.
    int playingCount() const;

    uint64_t audioId() const { return id_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    AudioSystem* System() const;
    float Gain() const { return mute_ ? 0.0f : volume_; }

    float volume_ = 1.0f;
    bool mute_ = false;
    uint64_t id_;
    VoiceId main_ = 0;
};

}  // namespace engine
