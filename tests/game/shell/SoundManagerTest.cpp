/*
 * Plays clips through a real SoundManager and audio system and checks how overlapping copies are
 * limited and scaled, and how the sound and music preferences act on the two sources. Time is
 * virtual at 0.01 s a frame, so clip lengths turn into exact frame counts. Stored preferences take
 * effect at Start, on the first step, so a test that needs one stores it before stepping.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "game/shell/SoundManager.h"
#include "tests/game/GameTestSupport.h"

using namespace game;

namespace {
class Sounds : public gametest::StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        audio = engine::AudioSystem::Create();
        rt.AddSystem(audio);
    }
    // Effects and music get separate sources on one object, so muting one leaves the other alone.
    // Start has not run yet when this returns.
    SoundManager& Make() {
        auto& go = engine::GameObject::Create("Sound");
        auto& sm = go.AddComponent<SoundManager>();
        sm.sfxSource = go.AddComponent<engine::AudioSource>();
        sm.bgmSource = go.AddComponent<engine::AudioSource>();
        return sm;
    }
    engine::Runtime rt{engine::RuntimeOptions{engine::ClockKind::Virtual, 0.01}};
    std::shared_ptr<engine::AudioSystem> audio;
};
}  // namespace

TEST_F(Sounds, SeventhOverlappingCopyPlaysTheEighthIsDroppedVolumesScale) {
    SoundManager& sm = Make();
    sm.coin.clip = engine::AudioClip::Create("beep", std::vector<float>(44100, 0.1f));  // 1 s
    // With the default limit of 7 the eighth call is dropped: neither the count nor the number of
    // voices rises.
    for (int i = 0; i < 8; ++i) sm.PlaySound(sm.coin, false, true, 1.0f);
    EXPECT_EQ(sm.coin.simultaneousPlayCount, 7);
    EXPECT_EQ(sm.sfxSource->playingCount(), 7);
    // The count falls after 0.7 * 1 s = 70 frames. Checking at 69 and 71 leaves a frame of room on
    // either side.
    rt.RunFrames(69);  // 0.69 s: still counted
    EXPECT_EQ(sm.coin.simultaneousPlayCount, 7);
    rt.RunFrames(2);
    EXPECT_EQ(sm.coin.simultaneousPlayCount, 0);  // each counted for 0.7 of its length
    sm.PlaySound(sm.coin, false, true, 1.0f);
    EXPECT_EQ(sm.coin.simultaneousPlayCount, 1);
}

TEST_F(Sounds, AutoScaledCopiesPlayAtOneOverTheirCount) {
    SoundManager& sm = Make();
    sm.tick.clip = engine::AudioClip::Create("t", std::vector<float>(44100, 0.1f));
    // The count includes the copy being started, so the third one plays at 0.9 / 3 = 0.3. Copies
    // already playing keep their volume.
    for (int n = 1; n <= 3; ++n) sm.PlaySound(sm.tick, false, true, 0.9f);
    // The volumes the source's voices were handed: 0.9 / 1, 0.9 / 2, 0.9 / 3.
    const auto voices = audio->VoicesOf(sm.sfxSource->audioId());
    ASSERT_EQ(voices.size(), 3u);
    EXPECT_NEAR(audio->VoiceVolume(voices[0]), 0.9f, 0.01f);
    EXPECT_NEAR(audio->VoiceVolume(voices[1]), 0.45f, 0.01f);
    EXPECT_NEAR(audio->VoiceVolume(voices[2]), 0.3f, 0.01f);
    // Without auto-scaling every copy plays at the maximum; the count still limits.
    sm.maxSimultaneousSounds = 1;
    sm.flyAway.clip = sm.tick.clip;
    sm.PlaySound(sm.flyAway, false, false, 0.75f);
    sm.PlaySound(sm.flyAway, false, false, 0.75f);
    EXPECT_EQ(sm.flyAway.simultaneousPlayCount, 1);
    // Three ticks and one flyAway: the second flyAway met the limit of 1.
    EXPECT_EQ(sm.sfxSource->playingCount(), 4);
}

TEST_F(Sounds, PreferencesDefaultOnAndToggleMusicPausesAndResumes) {
    SoundManager& sm = Make();
    rt.Step();  // Start applies the stored preferences
    EXPECT_FALSE(sm.IsMusicOff());
    EXPECT_FALSE(sm.IsSoundOff());
    sm.background.clip = engine::AudioClip::Create("m", std::vector<float>(44100, 0.1f));

    sm.ToggleMusic();  // music stopped: only the preference changes
    EXPECT_TRUE(sm.IsMusicOff());
    EXPECT_EQ(sm.musicState, PlayingState::Stopped);
    sm.ToggleMusic();
    // Music has to be switched back on first, so that the following toggle finds it playing and
    // pauses it.
    sm.PlayMusic(sm.background, true);
    EXPECT_EQ(sm.musicState, PlayingState::Playing);
    sm.ToggleMusic();
    EXPECT_EQ(sm.musicState, PlayingState::Paused);
    EXPECT_TRUE(sm.bgmSource->mute());
    EXPECT_EQ(store().GetInt(SoundManager::MUSIC_PREF_KEY), 0);
    sm.ToggleMusic();
    EXPECT_EQ(sm.musicState, PlayingState::Playing);
    EXPECT_FALSE(sm.bgmSource->mute());

    int changes = 0;
    // Unsubscribes at the end of the scope, before changes goes away.
    engine::ScopedHandler<bool> h(SoundManager::SoundStatusChanged(), [&](bool) { ++changes; });
    sm.ToggleSound();
    EXPECT_TRUE(sm.IsSoundOff());
    EXPECT_TRUE(sm.sfxSource->mute());
    sm.SetSoundOn(false);  // no change: no event
    EXPECT_EQ(changes, 1);
    sm.ToggleSound();
    EXPECT_EQ(store().GetInt(SoundManager::SOUND_PREF_KEY), 1);
    EXPECT_EQ(changes, 2);
}

TEST_F(Sounds, StoredOffPreferenceIsAppliedAtStart) {
    // Stored before the first step, because Start is where it is read; 0 means off.
    store().SetInt(SoundManager::SOUND_PREF_KEY, 0);
    SoundManager& sm = Make();
    rt.Step();
    EXPECT_TRUE(sm.sfxSource->mute());
    EXPECT_FALSE(sm.bgmSource->mute());
}
