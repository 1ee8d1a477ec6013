/*
 * Measures rendered sound by its numbers: length, peak, RMS level and zero crossings stand in for
 * listening. The tests go from single tones and envelopes through sequences, mixing and note names
 * to the finished presets, which must be audible, within full scale and free of clicks. The last
 * test writes a small clip as a WAV file and checks its bytes. Sample positions written as plain
 * numbers assume 44100 samples a second, so 4410 is a tenth of a second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/SoundPresets.h"
#include "engine/audio/Synth.h"

using namespace engine;
using namespace engine::synth;

namespace {

// Estimates pitch by counting sign changes between neighbours within [begin, end). Zero counts as
// positive, so silence gives none. The end must not exceed the size.
int ZeroCrossings(const Samples& s, size_t begin, size_t end) {
    int n = 0;
    for (size_t i = begin + 1; i < end; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

}  // namespace

TEST(Synth, ToneHasItsLengthLevelAndPitch) {
    struct Case {
        Wave wave;
        float frequency;
    };
    for (Case c :
         {Case{Wave::Sine, 440}, Case{Wave::Square, 220}, Case{Wave::Saw, 330}, Case{Wave::Triangle, 550}}) {
        Tone t;
        t.wave = c.wave;
        t.frequency = c.frequency;
        t.duration = 0.5f;
        t.volume = 0.6f;
        // No attack, decay or release and full sustain: the level stays flat, so peak and
        // crossings reflect the wave alone. Sine at 440 Hz for 0.5 s should cross zero 2 * 440 *
        // 0.5 = 440 times.
        t.envelope = {0.0f, 0.0f, 1.0f, 0.0f};
        const Samples s = Render(t);
        ASSERT_EQ(s.size(), 22050u);
        EXPECT_NEAR(Peak(s), 0.6f, 0.08f) << static_cast<int>(c.wave);
        EXPECT_GT(Rms(s), 0.2f);
        // Two zero crossings per cycle.
        EXPECT_NEAR(ZeroCrossings(s, 0, s.size()), 2 * c.frequency * 0.5f, 4) << static_cast<int>(c.wave);
    }
    // A narrow pulse carries no offset (it would eat headroom and thump when a sound starts).
    Tone pulse;
    pulse.wave = Wave::Square;
    pulse.frequency = 100;
    pulse.duty = 0.25f;
    pulse.duration = 1.0f;
    pulse.envelope = {0.0f, 0.0f, 1.0f, 0.0f};
    // A plain pulse that is high for a quarter of the time would average 0.25 - 0.75 = -0.5 of its
    // level. The tone lasts 1 s, so dividing by the sample rate gives the mean.
    double sum = 0;
    for (float v : Render(pulse)) sum += v;
    EXPECT_NEAR(sum / kAudioSampleRate, 0.0, 0.01);
}

TEST(Synth, EnvelopeFollowsAttackDecaySustainRelease) {
    // In a 1 s tone the attack ends at 0.1 s, the decay at 0.2 s, and the 0.2 s release starts at
    // 0.8 s. At 0.9 s half the release is over, so the level is half of the 0.5 sustain.
    const Envelope e{0.1f, 0.1f, 0.5f, 0.2f};
    struct Point {
        float t, level;
    };
    for (Point p : {Point{0.0f, 0.0f}, Point{0.05f, 0.5f}, Point{0.1f, 1.0f}, Point{0.15f, 0.75f},
                    Point{0.2f, 0.5f}, Point{0.5f, 0.5f}, Point{0.8f, 0.5f}, Point{0.9f, 0.25f},
                    Point{0.999f, 0.0025f}, Point{1.0f, 0.0f}})
        EXPECT_NEAR(e.At(p.t, 1.0f), p.level, 0.01f) << "t=" << p.t;
    // Segments longer than the tone shrink in proportion and still end at silence.
    EXPECT_NEAR(e.At(0.025f, 0.2f), 0.5f, 0.01f);
    // The segments add up to 0.4 s, so a 0.2 s tone halves each: the attack takes 0.05 s and
    // reaches 0.5 at 0.025 s, and the release fills the last 0.1 s.
    EXPECT_NEAR(e.At(0.1999f, 0.2f), 0.0f, 0.01f);
    // A rendered tone carries the envelope: loud in the sustain, fading out at the end.
    Tone t;
    t.duration = 1.0f;
    t.volume = 1.0f;
    t.envelope = e;
    const Samples s = Render(t);
    // These samples lie between 0.5 and 0.68 s, inside the sustain; a sine's RMS is its peak
    // divided by the root of two, here about 0.354.
    EXPECT_NEAR(Rms(s, 22050, 30000), 0.5f / std::sqrt(2.0f), 0.02f);
    EXPECT_LT(Rms(s, 44000, 44100), 0.01f);
}

TEST(Synth, SweepsNoiseAndFilters) {
    Tone sweep;
    sweep.frequency = 200;
    sweep.endFrequency = 800;
    sweep.duration = 1.0f;
    sweep.envelope = {0, 0, 1, 0};
    const Samples s = Render(sweep);
    // Compares the first and last tenth of a second. The pitch rises fourfold overall, so asking
    // for a bit more than double leaves room for the sweep inside each window.
    EXPECT_LT(ZeroCrossings(s, 0, 4410), ZeroCrossings(s, 39690, 44100) / 2);

    Tone noise;
    noise.wave = Wave::Noise;
    noise.frequency = 0;
    noise.duration = 0.2f;
    noise.envelope = {0, 0, 1, 0};
    noise.seed = 3;
    const Samples a = Render(noise), b = Render(noise);
    EXPECT_EQ(a, b);  // deterministic
    noise.seed = 4;
    EXPECT_NE(Render(noise), a);
    EXPECT_GT(Rms(a), 0.2f);
    // A low-pass takes the high frequencies out: far fewer zero crossings.
    noise.lowpassHz = 300;
    // The seed is still 4 while a was made with 3; that does no harm, as only crossing counts are
    // compared.
    const Samples dark = Render(noise);
    EXPECT_LT(ZeroCrossings(dark, 0, dark.size()) * 4, ZeroCrossings(a, 0, a.size()));
}

TEST(Synth, SequenceMixesAndLoopTailsWrap) {
    Tone blip;
    blip.duration = 0.2f;
    blip.volume = 0.5f;
    Sequence seq;
    seq.notes = {{0.0f, blip}, {0.5f, blip}};
    const Samples s = Render(seq);
    // The length runs to the end of the last note, 0.5 + 0.2 = 0.7 s; adding 0.5 rounds to the
    // nearest sample.
    EXPECT_EQ(s.size(), static_cast<size_t>(0.7f * kAudioSampleRate + 0.5f));
    EXPECT_LT(Rms(s, 0.3 * kAudioSampleRate, 0.5 * kAudioSampleRate), 1e-6f);  // the gap
    seq.loopLength = 0.6f;  // the second blip runs 0.1 s past the end and wraps to the start
    const Samples loop = Render(seq);
    ASSERT_EQ(loop.size(), static_cast<size_t>(0.6f * kAudioSampleRate + 0.5f));
    // The same loop without the second blip is the baseline: anything louder in the first 0.1 s is
    // the wrapped tail.
    Samples onlyFirst = Render(Sequence{{{0.0f, blip}}, 0.6f});
    EXPECT_GT(Rms(loop, 0, 4410), Rms(onlyFirst, 0, 4410) * 1.2f);

    Samples mix(100, 0.25f);
    // Mixing starts at sample 80 and runs for 50, so the buffer grows from 100 to 130. Each added
    // sample is 0.5 * 0.5 = 0.25: on top of the old 0.25 it makes 0.5, and beyond the old end it
    // stands alone.
    MixInto(mix, Samples(50, 0.5f), 80.0f / kAudioSampleRate, 0.5f);
    ASSERT_EQ(mix.size(), 130u);
    EXPECT_FLOAT_EQ(mix[79], 0.25f);
    EXPECT_FLOAT_EQ(mix[80], 0.5f);
    EXPECT_FLOAT_EQ(mix[129], 0.25f);
}

// Twelve numbers an octave with C-1 at 0, so C4 is 5 * 12 = 60 and Eb3 is 48 + 3 = 51. Names that
// do not parse or fall out of range give -1, and a frequency of 0.
TEST(Synth, NoteNames) {
    struct Case {
        const char* name;
        int number;
    };
    for (Case c :
         {Case{"A4", 69}, Case{"C4", 60}, Case{"C#5", 73}, Case{"Eb3", 51}, Case{"a4", 69}, Case{"C-1", 0},
          Case{"H2", -1}, Case{"", -1}, Case{"C", -1}, Case{"C#", -1}, Case{"A4x", -1}, Case{"G99", -1}})
        EXPECT_EQ(NoteNumber(c.name), c.number) << c.name;
    EXPECT_FLOAT_EQ(NoteFrequency("A5"), 880.0f);
    EXPECT_EQ(NoteFrequency("nope"), 0.0f);
}

TEST(SoundPresets, EveryPresetIsAudibleBoundedAndEndsCleanly) {
    for (const sounds::Preset& preset : sounds::AllPresets()) {
        SCOPED_TRACE(std::string(preset.name));
        AudioClipPtr clip = preset.make();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->name(), preset.name);
        const Samples& s = clip->samples();
        EXPECT_GT(clip->length(), 0.02f);
        EXPECT_LE(clip->length(), 16.01f);
        const float peak = Peak(s);
        EXPECT_GT(peak, 0.5f);
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(Rms(s), 0.02f);
        for (float v : s) ASSERT_TRUE(std::isfinite(v));
        // Loops are known by name here. A new looping preset has to be added, or it will be held
        // to the silent ending of the others.
        const bool loops = preset.name == "EngineLoop" || preset.name == "MusicLoop";
        if (loops) {
            // The jump from the last sample back to the first is no bigger than the signal's own steps.
            float maxStep = 0;
            for (size_t i = 1; i < s.size(); ++i) maxStep = std::max(maxStep, std::abs(s[i] - s[i - 1]));
            EXPECT_LE(std::abs(s.front() - s.back()), maxStep);
        } else {
            EXPECT_LT(Rms(s, s.size() - 64, s.size()), 0.02f);  // no click at the end
        }
    }
    EXPECT_NEAR(sounds::MusicLoop()->length(), 16.0f, 0.001f);
    EXPECT_NEAR(sounds::EngineLoop()->length(), 1.0f, 0.001f);
}

TEST(SoundPresets, WavExportForListening) {
    const char* base = std::getenv("VANTO_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / "audio-wav";
    std::filesystem::create_directories(dir);
    const AudioClipPtr clip = AudioClip::Create("ramp", {0.0f, 0.5f, -1.0f, 1.0f}, 22050);
    ASSERT_TRUE(WriteWav(*clip, dir / "ramp.wav"));
    std::ifstream in(dir / "ramp.wav", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // A 44-byte header and four 16-bit mono samples.
    ASSERT_EQ(bytes.size(), 44u + 8u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    // Reads a little-endian pair. The casts to uint8_t matter, since a char may be signed and
    // would spread its sign bit over the high byte.
    auto u16 = [&](size_t at) {
        return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
    };
    EXPECT_EQ(u16(24) | u16(26) << 16, 22050);  // sample rate
    // Samples are scaled by 32767 and rounded: 0.5 gives 16383.5, stored as 16384, and -1 gives
    // -32767 rather than -32768.
    EXPECT_EQ(static_cast<int16_t>(u16(44 + 2)), 16384);
    EXPECT_EQ(static_cast<int16_t>(u16(44 + 4)), -32767);
    EXPECT_EQ(static_cast<int16_t>(u16(44 + 6)), 32767);
    // A missing folder is reported as false and not created.
    EXPECT_FALSE(WriteWav(*clip, dir / "no-such-folder" / "x.wav"));
}
