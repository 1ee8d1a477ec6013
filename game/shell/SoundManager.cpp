/*
 * Plays effects as one-shots and music on a source of its own, and keeps the two on/off
 * preferences in the settings store. Each effect runs a coroutine that holds a place in its
 * Sound's count for part of the clip's length, and that count limits and quietens overlaps.
 * Switching sound or music off mutes the sources instead of refusing calls, so effects started
 * while muted still take places.
 */
#include "game/shell/SoundManager.h"

#include "engine/audio/Feedback.h"

#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "game/run/StoredValue.h"

namespace game {

engine::Event<bool>& SoundManager::MusicStatusChanged() {
    thread_local engine::Event<bool> e;
    return e;
}

engine::Event<bool>& SoundManager::SoundStatusChanged() {
    thread_local engine::Event<bool> e;
    return e;
}

void SoundManager::Awake() {
    instance_.Claim(*this);
}

void SoundManager::Start() {
    // The stored preference, or "on" when there is none, goes through the setter so that the
    // sources' mute matches it. With a stored 0 or 1, or nothing stored, the value does not change
    // and no event is raised.
    SetMusicOn(!IsMusicOff());
    SetSoundOn(!IsSoundOff());
}

void SoundManager::OnDestroy() {
    instance_.Release(*this);
}

void SoundManager::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(bgmSource, sfxSource, specialSfxSource);
}

void SoundManager::PlaySound(Sound& sound, bool isSpecialSound, bool autoScaleVolume, float maxVolumeScale) {
    if (engine::SimulationOnly()) return;  // nothing is heard in a run that is only simulated
    // The task holds a reference to the sound across its wait, so the caller must pass one that
    // outlives it, such as a member of this class.
    StartTask(CRPlaySound(sound, isSpecialSound, autoScaleVolume, maxVolumeScale));
}

engine::Task SoundManager::CRPlaySound(Sound& sound, bool isSpecialSound, bool autoScaleVolume,
                                       float maxVolumeScale) {
    // With a limit of 7, an eighth copy ends here before it is counted, so it has nothing to give
    // back.
    if (!sound.clip || sound.simultaneousPlayCount >= maxSimultaneousSounds) co_return;
    sound.simultaneousPlayCount += 1;
    // The count already includes this copy: the first plays at full volume and the third at a
    // third. Copies already playing keep the volume they started with.
    const float volume =
        autoScaleVolume ? maxVolumeScale / static_cast<float>(sound.simultaneousPlayCount) : maxVolumeScale;
    engine::AudioSource* src = isSpecialSound && specialSfxSource ? specialSfxSource.get() : sfxSource.get();
    if (src) src->PlayOneShot(sound.clip, volume);
    // A copy counts as overlapping for most of its length.
    co_await engine::Wait(0.7f * sound.clip->length());
    sound.simultaneousPlayCount -= 1;
}

void SoundManager::StopSound(bool isSpecialSound) {
    // Chosen as in playback, so without a special source, stopping special sounds silences the
    // ordinary effects as well.
    engine::AudioSource* src = isSpecialSound && specialSfxSource ? specialSfxSource.get() : sfxSource.get();
    if (src) src->Stop();
}

void SoundManager::PlayMusic(Sound& music, bool loop) {
    if (auto* src = bgmSource.get()) {
        src->clip = music.clip;
        src->loop = loop;
        src->Play();
    }
    musicState = PlayingState::Playing;
}

void SoundManager::PauseMusic() {
    // Only playing music can become paused, so stopped music cannot be brought back by a later
    // resume.
    if (musicState != PlayingState::Playing) return;
    if (auto* src = bgmSource.get()) src->Pause();
    musicState = PlayingState::Paused;
}

void SoundManager::ResumeMusic() {
    if (musicState != PlayingState::Paused) return;
    if (auto* src = bgmSource.get()) src->UnPause();
    musicState = PlayingState::Playing;
}

void SoundManager::StopMusic() {
    if (auto* src = bgmSource.get()) src->Stop();
    musicState = PlayingState::Stopped;
}

bool SoundManager::IsMusicOff() const {
    return ReadStoredInt(MUSIC_PREF_KEY).value_or(MUSIC_ON) == MUSIC_OFF;
}
bool SoundManager::IsSoundOff() const {
    return ReadStoredInt(SOUND_PREF_KEY).value_or(SOUND_ON) == SOUND_OFF;
}

void SoundManager::SetMusicOn(bool on) {
    // Read before the write below, or the change could not be detected.
    const int before = ReadStoredInt(MUSIC_PREF_KEY).value_or(MUSIC_ON);
    const int now = on ? MUSIC_ON : MUSIC_OFF;
    engine::Prefs::Settings().SetInt(MUSIC_PREF_KEY, now);
    if (auto* src = bgmSource.get()) src->SetMute(!on);
    // Raised last, so a listener that asks for the setting gets the new value.
    if (before != now) MusicStatusChanged().Raise(on);
}

void SoundManager::SetSoundOn(bool on) {
    const int before = ReadStoredInt(SOUND_PREF_KEY).value_or(SOUND_ON);
    const int now = on ? SOUND_ON : SOUND_OFF;
    engine::Prefs::Settings().SetInt(SOUND_PREF_KEY, now);
    if (auto* src = sfxSource.get()) src->SetMute(!on);
    if (auto* src = specialSfxSource.get()) src->SetMute(!on);
    engine::feedback::SetMuted(!on);  // the platform's and the shared cues follow the setting
    if (before != now) SoundStatusChanged().Raise(on);
}

void SoundManager::ToggleMusic() {
    if (IsMusicOff()) {
        SetMusicOn(true);
        // Music paused by switching it off continues from where it was, while stopped music stays
        // stopped.
        if (musicState == PlayingState::Paused) ResumeMusic();
    } else {
        SetMusicOn(false);
        if (musicState == PlayingState::Playing) PauseMusic();
    }
}

void SoundManager::ToggleSound() {
    // Being off now is exactly the new "on" value, so this flips the setting.
    SetSoundOn(IsSoundOff());
}

}  // namespace game
