/*
 * Turns descriptions of tones and note sequences into buffers of float samples, and supplies the
 * arithmetic to combine and finish them. Rendering a tone runs an oscillator, then optional
 * low-pass and high-pass filters, then volume and envelope, sample by sample; rendering a sequence
 * does this for each note and adds the results at their start times. Mixing does not limit the
 * sum, so samples can pass 1 until SoftClip or Normalize brings them down. Nothing is remembered
 * between calls.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace engine::synth {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Band-limiting correction for the steps of the square and saw waves (polyBLEP), so the bright
// waves do not alias into a harsh fizz at high pitches.
float PolyBlep(float t, float dt) {
    // t is the phase in [0, 1) and dt the phase step per sample, so only samples within one step
    // of the jump are corrected. With dt at zero neither branch is taken, which avoids the
    // division.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct XorShift {
    uint32_t state;
    // A zero state would stay zero under shifts and XORs and yield -1 for ever, so a zero seed is
    // replaced.
    explicit XorShift(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    float Next() {  // uniform in [-1, 1]
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// Share of the gap to the input that the filter closes per sample: 1000 Hz at a rate of 44100
// gives about 0.13. Higher cut-offs approach 1, which passes the input through.
float OnePoleCoefficient(float cutoffHz, int rate) {
    return 1.0f - std::exp(-kTwoPi * cutoffHz / static_cast<float>(rate));
}

size_t SampleCount(float seconds, int rate) {
    // Written as a negated test so that NaN also gives 0, along with zero and negative times.
    if (!(seconds > 0.0f)) return 0;
    return static_cast<size_t>(std::lround(static_cast<double>(seconds) * rate));
}

}  // namespace

float Envelope::At(float t, float duration) const {
    if (t < 0.0f || t >= duration || duration <= 0.0f) return 0.0f;
    float a = std::max(attack, 0.0f), d = std::max(decay, 0.0f), r = std::max(release, 0.0f);
    const float total = a + d + r;
    // Stages too long for the tone shrink by one common factor, so they keep their proportions and
    // the release still ends at the tone's end.
    if (total > duration) {
        const float k = duration / total;
        a *= k;
        d *= k;
        r *= k;
    }
    const float s = std::clamp(sustain, 0.0f, 1.0f);
    // Level during attack, decay and sustain. A stage of zero length is never entered, so neither
    // division can be by zero. The exponential curve is rescaled to run exactly from 1 to 0;
    // halfway through it is at about 0.08, where the linear one is at 0.5.
    auto beforeRelease = [&](float x) {
        if (x < a) return x / a;
        if (x < a + d) {
            const float p = (x - a) / d;
            const float shape =
                exponential ? (std::exp(-5.0f * p) - std::exp(-5.0f)) / (1.0f - std::exp(-5.0f)) : 1.0f - p;
            return s + (1.0f - s) * shape;
        }
        return s;
    };
    const float releaseStart = duration - r;
    if (t < releaseStart) return beforeRelease(t);
    // The release starts from the level the curve has at that moment, so there is no jump into it.
    const float from = beforeRelease(releaseStart);
    const float p = (t - releaseStart) / r;
    const float shape =
        exponential ? (std::exp(-5.0f * p) - std::exp(-5.0f)) / (1.0f - std::exp(-5.0f)) : 1.0f - p;
    return from * shape;
}

Samples Render(const Tone& tone, int rate) {
    const size_t n = SampleCount(tone.duration, rate);
    Samples out(n);
    if (n == 0) return out;
    const float fr = static_cast<float>(rate);
    const float f0 = std::max(tone.frequency, 0.0f);
    const float f1 = tone.endFrequency > 0.0f ? tone.endFrequency : f0;
    const float lp0 = tone.lowpassHz, lp1 = tone.lowpassEndHz > 0.0f ? tone.lowpassEndHz : tone.lowpassHz;
    const float hpA = tone.highpassHz > 0.0f ? OnePoleCoefficient(tone.highpassHz, rate) : 0.0f;
    float lpA = lp0 > 0.0f ? OnePoleCoefficient(lp0, rate) : 0.0f;
    const float duty = std::clamp(tone.duty, 0.01f, 0.99f);
    // The sweep is geometric, equal musical intervals in equal times: 70 to 210 Hz passes about
    // 121 Hz halfway, not 140. The ratio needs both ends above zero.
    const bool sweep = f0 > 0.0f && f1 > 0.0f && f0 != f1;
    XorShift noise(tone.seed);
    float phase = 0.0f, held = noise.Next(), lp = 0.0f, hp = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / fr;
        const float progress = static_cast<float>(i) / static_cast<float>(n);
        float f = sweep ? f0 * std::pow(f1 / f0, progress) : f0;
        if (tone.vibratoHz > 0.0f && tone.vibratoSemitones != 0.0f)
            f *= std::exp2(tone.vibratoSemitones / 12.0f * std::sin(kTwoPi * tone.vibratoHz * t));
        // Capped at half a cycle per sample, the highest frequency the rate can represent; this
        // also keeps PolyBlep's two windows from overlapping.
        const float dt = std::min(f / fr, 0.5f);
        float v = 0.0f;
        switch (tone.wave) {
            case Wave::Sine:
                v = std::sin(kTwoPi * phase);
                break;
            case Wave::Square: {
                v = phase < duty ? 1.0f : -1.0f;
                v += PolyBlep(phase, dt);
                // The falling edge sits at phase duty, so the phase is shifted to put that edge at
                // zero, and the correction is subtracted because the step goes down.
                float shifted = phase - duty;
                if (shifted < 0.0f) shifted += 1.0f;
                v -= PolyBlep(shifted, dt);
                v -= 2.0f * duty - 1.0f;  // a narrow pulse is not centred on zero: take its offset out
                break;
            }
            case Wave::Saw:
                v = 2.0f * phase - 1.0f - PolyBlep(phase, dt);
                break;
            case Wave::Triangle:
                v = 1.0f - 4.0f * std::abs(phase - 0.5f);
                break;
            case Wave::Noise:
                if (f <= 0.0f) {
                    v = noise.Next();
                } else {
                    v = held;
                    // Draws the next value just as the phase is about to wrap, so each value is
                    // held for one cycle.
                    if (phase + dt >= 1.0f) held = noise.Next();
                }
                break;
        }
        // The phase is accumulated, not computed from t, so the wave stays continuous while sweep
        // or vibrato changes the frequency.
        phase += dt;
        if (phase >= 1.0f) phase -= std::floor(phase);
        if (lp0 > 0.0f) {
            // A swept cut-off is recomputed every 32 samples: smooth to the ear, cheap to render.
            if (i % 32 == 0 && lp1 != lp0)
                lpA = OnePoleCoefficient(lp0 * std::pow(lp1 / lp0, progress), rate);
            lp += lpA * (v - lp);
            v = lp;
        }
        if (hpA > 0.0f) {
            // hp follows the slow part of the signal; subtracting it leaves the high frequencies.
            hp += hpA * (v - hp);
            v -= hp;
        }
        out[i] = v * tone.volume * tone.envelope.At(t, tone.duration);
    }
    return out;
}

void MixInto(Samples& dst, const Samples& src, float atSeconds, float gain, int rate) {
    const size_t at = SampleCount(atSeconds, rate);
    // Grows the target with silence when the source reaches past its end, and never shortens it.
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[at + i] += src[i] * gain;
}

void MixIntoLoop(Samples& dst, const Samples& src, float atSeconds, float gain, int rate) {
    // Without this an empty loop would mean a remainder by zero. Otherwise the length stays fixed,
    // and a source longer than the loop wraps as often as needed.
    if (dst.empty()) return;
    const size_t at = SampleCount(atSeconds, rate) % dst.size();
    for (size_t i = 0; i < src.size(); ++i) dst[(at + i) % dst.size()] += src[i] * gain;
}

Samples Render(const Sequence& sequence, int rate) {
    Samples out;
    if (sequence.loopLength > 0.0f) {
        out.assign(SampleCount(sequence.loopLength, rate), 0.0f);
        for (const Note& note : sequence.notes)
            MixIntoLoop(out, Render(note.tone, rate), note.start, 1.0f, rate);
    } else {
        for (const Note& note : sequence.notes) MixInto(out, Render(note.tone, rate), note.start, 1.0f, rate);
    }
    return out;
}

float NoteFrequency(int midiNote) {
    // Note 69 is A4 at 440 Hz, and 12 notes make an octave, so 57 gives 220 Hz.
    return 440.0f * std::exp2(static_cast<float>(midiNote - 69) / 12.0f);
}

// Reads a letter in either case, an optional # or b, and an octave that may be negative; anything
// else gives -1. C4 is (4 + 1) * 12 + 0 = 60.
int NoteNumber(std::string_view name) {
    if (name.empty()) return -1;
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) {
        semitone += name[i] == '#' ? 1 : -1;
        ++i;
    }
    bool negative = false;
    if (i < name.size() && name[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= name.size()) return -1;
    int octave = 0;
    for (; i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
        octave = octave * 10 + (name[i] - '0');
        // Checked after each digit, so a long run of digits cannot overflow the int.
        if (octave > 10) return -1;
    }
    if (negative) octave = -octave;
    const int number = (octave + 1) * 12 + semitone;
    return number >= 0 && number <= 127 ? number : -1;
}

float NoteFrequency(std::string_view name) {
    const int n = NoteNumber(name);
    // A name that does not parse gives 0 Hz, not an error.
    return n < 0 ? 0.0f : NoteFrequency(n);
}

float Peak(const Samples& s) {
    float p = 0.0f;
    for (float v : s) p = std::max(p, std::abs(v));
    return p;
}

float Rms(const Samples& s, size_t begin, size_t end) {
    // The range is half open and cut to the buffer; an empty one gives 0.
    end = std::min(end, s.size());
    if (begin >= end) return 0.0f;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += static_cast<double>(s[i]) * s[i];
    return static_cast<float>(std::sqrt(sum / static_cast<double>(end - begin)));
}

void Normalize(Samples& s, float peak) {
    const float p = Peak(s);
    // A silent buffer is left alone, as there is no peak to divide by.
    if (p <= 0.0f) return;
    const float k = peak / p;
    for (float& v : s) v *= k;
}

void SoftClip(Samples& s, float drive) {
    // Quiet samples grow by about drive while loud ones bend towards 1: at a drive of 1.5, 0.1
    // becomes 0.149 and 1.0 becomes 0.905.
    for (float& v : s) v = std::tanh(v * drive);
}

void MakeSeamless(Samples& s, float loopSeconds, float crossfadeSeconds, int rate) {
    const size_t loop = SampleCount(loopSeconds, rate);
    const size_t fade = std::min(SampleCount(crossfadeSeconds, rate), loop);
    if (s.size() < loop + fade) s.resize(loop + fade, 0.0f);
    // The overhang continues the end of the loop; fading it out over the start while the start
    // fades in makes the jump from the last sample back to the first one inaudible.
    for (size_t i = 0; i < fade; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(fade);
        // At i = 0 the result is s[loop], the sample that followed the loop's last one. The
        // weights add up to 1, so a wave that repeats exactly over the loop passes unchanged.
        s[i] = s[i] * w + s[loop + i] * (1.0f - w);
    }
    s.resize(loop);
}

}  // namespace engine::synth
