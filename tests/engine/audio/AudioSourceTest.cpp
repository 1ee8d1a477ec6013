/*
 * Checks how sounds start, overlap, pause, change volume and end, through an AudioSource component
 * and directly on the AudioSystem. The parameterised tests share a fixture that opens a system in
 * one of two modes, adds it to a Runtime and steps frames, since a sound's natural end shows up
 * only as frames run. Waits are bounded by real time, because the dummy device plays in real time
 * while the deviceless mode follows the virtual clock. The plain tests at the end cover the
 * missing-device warning, the channel limit and exclusive ownership of the device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

// The same tests run on SDL's dummy driver (a real device that consumes sound in real time) and
// with no device at all, where sounds last their length on the engine clock.
enum class Mode { Dummy, NoDevice };

// A driver name SDL does not know makes opening fail, which gives the deviceless mode. The
// variable belongs to the whole process, so it goes back to "dummy" straight after Create;
// otherwise later tests would find no device either. Dummy mode leaves the variable alone and
// relies on what the environment already holds.
std::shared_ptr<AudioSystem> OpenSystem(Mode mode, AudioSystemOptions options = {}) {
    if (mode == Mode::Dummy) return AudioSystem::Create(options);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto system = AudioSystem::Create(options);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return system;
}

AudioClipPtr Beep(float seconds, float frequency = 660) {
    synth::Tone t;
    t.frequency = frequency;
    t.duration = seconds;
    return AudioClip::Create("beep", synth::Render(t));
}

class AudioTest : public testing::TestWithParam<Mode> {
  protected:
    void SetUp() override {
        audio = OpenSystem(GetParam());
        // Stops a test from running in the wrong mode: if the dummy driver did not open, the
        // reason is printed and the test body is skipped.
        ASSERT_EQ(audio->hasDevice(), GetParam() == Mode::Dummy) << audio->silentReason();
        rt.AddSystem(audio);
        source = &GameObject::Create("Speaker").AddComponent<AudioSource>();
        // One frame passes before the test body, so the new component is past its first step when
        // sounds start.
        rt.Step();
    }
    // Steps frames (1/60 s on the virtual clock, a couple of milliseconds of real time each)
    // until cond holds; returns the real seconds it took, or -1 after 3 s.
    double StepUntil(const std::function<bool()>& cond) {
        // The limit is real time, not a number of frames. The condition is tested after a step, so
        // at least one frame runs even if it held beforehand. Without a device there is no real
        // pause between frames, and a 0.25 s clip is over after some 15 quick steps.
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(3)) {
            rt.Step();
            if (cond()) return std::chrono::duration<double>(Clock::now() - start).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(GetParam() == Mode::Dummy ? 3 : 0));
        }
        return -1;
    }
    void StepFrames(int n) {
        for (int i = 0; i < n; ++i) rt.Step();
    }

    Runtime rt;
    std::shared_ptr<AudioSystem> audio;
    // Not owned: the component belongs to its game object, and the pointer dangles once that
    // object is destroyed.
    AudioSource* source = nullptr;
};

}  // namespace

TEST_P(AudioTest, OneShotsOverlapAndEndWithTheirClip) {
    const AudioClipPtr clip = Beep(0.25f);
    // An id of 0 means that no sound was started.
    EXPECT_NE(source->PlayOneShot(clip), 0u);
    EXPECT_NE(source->PlayOneShot(clip, 0.5f), 0u);
    rt.Step();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->playingCount(), 2);
    // Frame counts say something about a sound's progress only without a device. With the step
    // above, 11 frames or about 0.18 s have passed, still short of 0.25 s.
    if (GetParam() == Mode::NoDevice) {
        StepFrames(10);  // 1/6 s of the 1/4 s clip
        EXPECT_EQ(source->playingCount(), 2);
    }
    const double took = StepUntil([&] { return !source->isPlaying(); });
    ASSERT_GE(took, 0) << "still playing after 3 s";
    // With a device the end comes from the mixer, which plays in real time: never early.
    if (GetParam() == Mode::Dummy) {
        // Less than the clip's 0.25 s because the sound began before StepUntil started its clock;
        // 0.07 s is left for that.
        EXPECT_GE(took, 0.18);
    }
    EXPECT_EQ(audio->PlayingCount(), 0);
}

TEST_P(AudioTest, LoopPlaysUntilStoppedAndPlayRestarts) {
    source->clip = Beep(0.05f);
    source->loop = true;
    const VoiceId first = source->Play();
    const VoiceId second = source->Play();  // restarts: still one sound
    EXPECT_FALSE(audio->IsPlaying(first));
    EXPECT_TRUE(audio->IsPlaying(second));
    EXPECT_EQ(source->playingCount(), 1);
    const auto start = Clock::now();
    // 250 ms is five clip lengths for the device. On the virtual clock up to 50 frames fit in,
    // about 0.8 s or 16 lengths.
    while (Clock::now() - start < std::chrono::milliseconds(250)) {
        rt.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(source->isPlaying());  // many times the clip's length
    source->Stop();
    // Asked before the next step: Stop takes effect at once, without waiting for a frame.
    EXPECT_FALSE(source->isPlaying());
    rt.Step();
    EXPECT_FALSE(source->isPlaying());  // a late finish report of the stopped sound changes nothing
}

// A voice's volume is source volume times one-shot scale times master volume: 0.8 * 0.5 = 0.4,
// then 0.5 * 0.5 = 0.25, then 0.25 * 0.5 = 0.125. No frame is stepped in between, so every setter
// must reach a sound that is already playing.
TEST_P(AudioTest, VolumeScaleMuteAndMasterVolume) {
    const AudioClipPtr clip = Beep(1.0f);
    source->SetVolume(0.8f);
    const VoiceId v = source->PlayOneShot(clip, 0.5f);
    constexpr float kStep = 1.0f / 128;  // the mixer's volume resolution
    EXPECT_NEAR(audio->VoiceVolume(v), 0.4f, kStep);
    source->SetVolume(0.5f);
    EXPECT_NEAR(audio->VoiceVolume(v), 0.25f, kStep);
    source->SetMute(true);
    EXPECT_EQ(audio->VoiceVolume(v), 0.0f);
    EXPECT_TRUE(source->isPlaying());  // muted sounds still count
    source->SetMute(false);
    audio->SetMasterVolume(0.5f);
    EXPECT_NEAR(audio->VoiceVolume(v), 0.125f, kStep);
    audio->SetMuted(true);
    EXPECT_EQ(audio->VoiceVolume(v), 0.0f);
    audio->SetMuted(false);
    // With the source held at 1.0, the voice gets 1.0 * 0.5 * 0.5 = 0.25; an unclamped 7 would
    // give 1.75.
    source->SetVolume(7.0f);  // clamped
    EXPECT_EQ(source->volume(), 1.0f);
    EXPECT_NEAR(audio->VoiceVolume(v), 0.25f, kStep);
}

TEST_P(AudioTest, PauseHoldsTheSoundAndDisableOrDestroyStopsIt) {
    source->clip = Beep(0.15f);
    source->Play();
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    // Paused for longer than the clip lasts: it resumes and still plays to its end.
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(300)) {
        rt.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    source->UnPause();
    rt.Step();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GE(StepUntil([&] { return !source->isPlaying(); }), 0);

    // A looping sound has no end of its own, so only the disabling can explain the silence that
    // follows.
    source->loop = true;
    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->Play(), 0u);  // a disabled source does not start what nothing would stop
    EXPECT_EQ(source->PlayOneShot(source->clip), 0u);
    source->SetEnabled(true);
    EXPECT_FALSE(source->isPlaying());  // playOnAwake is off
    // The flag acts on each enabling, not just the first: switching off and on again starts the
    // clip.
    source->playOnAwake = true;
    source->SetEnabled(false);
    source->SetEnabled(true);
    EXPECT_TRUE(source->isPlaying());
    const VoiceId v = source->PlayOneShot(source->clip);
    // Two sounds are running here, the loop started by enabling and the one-shot, and both must
    // end. From here on only the audio system may be asked, as source points to a destroyed
    // component.
    DestroyImmediate(source->gameObject());
    EXPECT_FALSE(audio->IsPlaying(v));
    EXPECT_EQ(audio->PlayingCount(), 0);
}

TEST_P(AudioTest, MusicChannelLoopsPausesResumesAndStops) {
    audio->PlayMusic(Beep(0.05f, 220));
    EXPECT_TRUE(audio->isMusicPlaying());
    source->PlayOneShot(Beep(0.05f));  // effects never take the music's channel
    const auto start = Clock::now();
    while (Clock::now() - start < std::chrono::milliseconds(200)) {
        rt.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->PauseMusic();
    // Paused music does not count as playing; isMusicPaused tells it from stopped music, for which
    // both are false.
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_TRUE(audio->isMusicPaused());
    audio->SetMusicVolume(0.5f);
    audio->ResumeMusic();
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->StopMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_FALSE(audio->isMusicPaused());
    audio->ResumeMusic();  // nothing to resume
    EXPECT_FALSE(audio->isMusicPlaying());

    audio->PlayMusic(Beep(0.1f, 220), /*loop=*/false);
    EXPECT_GE(StepUntil([&] { return !audio->isMusicPlaying(); }), 0);
}

// Pitch is taken when a sound starts. The first lasts 0.5 / 2 = 0.25 s and the second 0.2 / 0.5 =
// 0.4 s; if the later change to 0.5 reached the first sound, it would last 1 s and the second
// would end before it.
TEST_P(AudioTest, PitchChangesHowLongASoundLasts) {
    source->pitch = 2.0f;
    source->PlayOneShot(Beep(0.5f));
    source->pitch = 0.5f;
    const VoiceId slow = source->PlayOneShot(Beep(0.2f));
    const double fast = StepUntil([&] { return source->playingCount() < 2; });
    ASSERT_GE(fast, 0);
    EXPECT_TRUE(audio->IsPlaying(slow));  // 0.2 s at half speed outlasts 0.5 s at double speed
    EXPECT_GE(StepUntil([&] { return !source->isPlaying(); }), 0);
}

TEST_P(AudioTest, ManySimultaneousSoundsAllPlay) {
    const AudioClipPtr clip = Beep(1.0f);
    std::vector<VoiceId> voices;
    for (int i = 0; i < 40; ++i) voices.push_back(source->PlayOneShot(clip));
    EXPECT_EQ(source->playingCount(), 40);
    if (GetParam() == Mode::Dummy) {
        // 40 effects plus the channel kept for music.
        EXPECT_GE(audio->channelCount(), 41);
    }
    source->Stop();
    EXPECT_EQ(audio->PlayingCount(), 0);
}

// The generator replaces the default numeric suffixes, so a failure names its mode.
INSTANTIATE_TEST_SUITE_P(Drivers, AudioTest, testing::Values(Mode::Dummy, Mode::NoDevice),
                         [](const auto& info) { return info.param == Mode::Dummy ? "Dummy" : "NoDevice"; });

// Five sounds on a deviceless system must yield a single warning, so it is given per system and
// not per sound. The sink has to be in place before the system is created, and it is removed
// before the second half opens another one.
TEST(AudioSystem, WithoutADeviceLogsOnceAndOldestSoundGivesWayAtTheChannelLimit) {
    std::vector<std::string> warnings;
    const int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    {
        Runtime rt;
        auto silent = OpenSystem(Mode::NoDevice);
        rt.AddSystem(silent);
        auto& src = GameObject::Create("S").AddComponent<AudioSource>();
        for (int i = 0; i < 5; ++i) src.PlayOneShot(Beep(0.05f));
        rt.Step();
    }
    Log::RemoveSink(sink);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no sound device"), std::string::npos) << warnings[0];

    Runtime rt;
    AudioSystemOptions small;
    small.initialChannels = 2;
    small.maxChannels = 4;  // music + 3 effects
    auto audio = AudioSystem::Create(small);
    ASSERT_TRUE(audio->hasDevice());
    rt.AddSystem(audio);
    const AudioClipPtr clip = Beep(2.0f);
    VoiceParams p;
    std::vector<VoiceId> v;
    // The channels grow from 2 to the limit of 4. One is the music's, so the fourth effect finds
    // the other three taken, and room is made inside Play, before any frame is stepped.
    for (int i = 0; i < 4; ++i) v.push_back(audio->Play(clip, p));
    EXPECT_EQ(audio->channelCount(), 4);
    EXPECT_FALSE(audio->IsPlaying(v[0]));  // the oldest was cut for the fourth
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(audio->IsPlaying(v[i]));
}

TEST(AudioSystem, OnlyOneSystemHoldsTheDevice) {
    auto first = AudioSystem::Create();
    auto second = AudioSystem::Create();
    EXPECT_TRUE(first->hasDevice());
    EXPECT_FALSE(second->hasDevice());
    // The deviceless system goes first, then the owner, so the device is free when the last line
    // opens a third.
    second.reset();
    first.reset();
    EXPECT_TRUE(AudioSystem::Create()->hasDevice());  // released with its owner
}
