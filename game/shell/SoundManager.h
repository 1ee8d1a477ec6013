#pragma once
// Every sound effect and the music of the game, with a limit on overlapping copies of one effect
// and the player's sound and music preferences. A persistent service.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"

namespace game {

// A clip with the number of its copies now counted as playing.
struct Sound {
    engine::AudioClipPtr clip;
    int simultaneousPlayCount = 0;
    explicit operator bool() const { return clip != nullptr; }
};

enum class PlayingState { Playing = 0, Paused = 1, Stopped = 2 };

class SoundManager : public engine::ComponentT<SoundManager> {
  public:
    static constexpr const char* MUSIC_PREF_KEY = "MusicPreference";
    static constexpr const char* SOUND_PREF_KEY = "SoundPreference";
    static constexpr int MUSIC_ON = 1, MUSIC_OFF = 0, SOUND_ON = 1, SOUND_OFF = 0;

    static SoundManager* Instance() { return instance_.get(); }
    static engine::Event<bool>& MusicStatusChanged();
    static engine::Event<bool>& SoundStatusChanged();

    int maxSimultaneousSounds = 7;
    Sound background, button, coin, score, gameOver, tick, rewarded, unlock, flyAway, explode;
    engine::Ref<engine::AudioSource> bgmSource;
    engine::Ref<engine::AudioSource> sfxSource;
    engine::Ref<engine::AudioSource> specialSfxSource;  // optional
    PlayingState musicState = PlayingState::Stopped;

    // Plays on this service, so the copy outlives its caller. A copy beyond the limit is dropped;
    // with autoScaleVolume the n-th overlapping copy plays at 1/n of maxVolumeScale.
    void PlaySound(Sound& sound, bool isSpecialSound = false, bool autoScaleVolume = true,
                   float maxVolumeScale = 1.0f);
    engine::Task CRPlaySound(Sound& sound, bool isSpecialSound, bool autoScaleVolume, float maxVolumeScale);
    void StopSound(bool isSpecialSound = false);

    void PlayMusic(Sound& music, bool loop = true);
    void PauseMusic();
    void ResumeMusic();
    void StopMusic();

    bool IsMusicOff() const;
    void SetMusicOn(bool on);
    void ToggleMusic();
    bool IsSoundOff() const;
    void SetSoundOn(bool on);
    void ToggleSound();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    static inline thread_local engine::SingleInstance<SoundManager> instance_;
};

}  // namespace game
