/*
 * Turns a component's settings into calls on the current AudioSystem, which keeps the voices; the
 * two are tied together by the owner id. Starting a sound goes through System(), which can refuse,
 * while stopping, pausing and volume changes use AudioSystem::Current() directly and so still work
 * on a disabled source.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

AudioSource::AudioSource() : id_(AudioSystem::NewOwnerId()) {}

// The copy takes a new owner id and leaves main_ at 0; with a shared id, stopping one source would
// silence the other.
AudioSource::AudioSource(const AudioSource& o)
    : ComponentT<AudioSource>(o),
      clip(o.clip),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      pitch(o.pitch),
      volume_(o.volume_),
      mute_(o.mute_),
      id_(AudioSystem::NewOwnerId()) {}

AudioSystem* AudioSource::System() const {
    if (SimulationOnly()) return nullptr;  // nothing is heard in a run that is only simulated
    if (!isActiveAndEnabled()) {
        // Nothing would stop it: a disabled source gets no OnDisable.
        Log::Warning("AudioSource on '{}' is disabled and cannot play", name());
        return nullptr;
    }
    AudioSystem* system = AudioSystem::Current();
    // Shared by all sources; exchange lets only the first one log.
    static std::atomic<bool> warned{false};
    if (!system && !warned.exchange(true))
        Log::Warning("AudioSource: the runtime has no AudioSystem; sounds are not played");
    return system;
}

void AudioSource::SetVolume(float volume) {
    // Stored even without a system, since the next Play reads it through Gain().
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (AudioSystem* s = AudioSystem::Current()) s->SetOwnerGain(id_, Gain());
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    if (AudioSystem* s = AudioSystem::Current()) s->SetOwnerGain(id_, Gain());
}

VoiceId AudioSource::Play() {
    AudioSystem* s = System();
    if (!s) return 0;
    if (!clip) {
        Log::Warning("AudioSource on '{}': Play without a clip", name());
        return 0;
    }
    // Ends only the voice of the previous Play, so one-shots go on. An id that is 0 or has already
    // ended is ignored.
    s->Stop(main_);
    VoiceParams p;
    p.owner = id_;
    p.gain = Gain();
    p.pitch = pitch;
    p.loop = loop;
    main_ = s->Play(clip, p);
    return main_;
}

VoiceId AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    AudioSystem* s = System();
    if (!s) return 0;
    if (!oneShot) {
        Log::Warning("AudioSource on '{}': PlayOneShot without a clip", name());
        return 0;
    }
    VoiceParams p;
    p.owner = id_;
    p.gain = Gain();
    // Kept apart from the gain so that a later SetVolume does not lose it. There is no upper limit
    // here; the system clamps the final product, so volume 0.5 with scale 3 plays at 1.
    p.scale = std::max(volumeScale, 0.0f);
    p.pitch = pitch;
    return s->Play(oneShot, p);
}

void AudioSource::Stop() {
    if (AudioSystem* s = AudioSystem::Current()) s->StopOwner(id_);
    main_ = 0;
}

void AudioSource::Pause() {
    if (AudioSystem* s = AudioSystem::Current()) s->SetOwnerPaused(id_, true);
}

void AudioSource::UnPause() {
    if (AudioSystem* s = AudioSystem::Current()) s->SetOwnerPaused(id_, false);
}

bool AudioSource::isPlaying() const {
    return playingCount() > 0;
}

int AudioSource::playingCount() const {
    AudioSystem* s = AudioSystem::Current();
    return s ? s->PlayingCount(id_) : 0;
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace engine
