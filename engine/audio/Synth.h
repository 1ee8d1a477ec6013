#pragma once
// A small synthesizer for building the game's sounds at start-up, so that no sound files ship:
// oscillators (sine, square, saw, triangle, noise), ADSR envelopes, pitch and filter sweeps,
// sequences of notes and mixing. Output is mono float PCM; everything is deterministic (noise
// comes from its own seeded generator, never from the game's random generator).
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine::synth {

using Samples = std::vector<float>;

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// Attack, decay and release in seconds; sustain as a level in [0, 1]. The release ends the
// tone: it starts `release` seconds before the tone's end. When attack + decay + release do not
// fit the duration they are shortened in proportion. `exponential` gives decay and release the
// curve of a struck or plucked sound instead of straight lines.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.8f;
    float release = 0.05f;
    bool exponential = false;

    // Level in [0, 1] at time t of a tone lasting `duration` seconds.
    float At(float t, float duration) const;
};

struct Tone {
    Wave wave = Wave::Sine;
    float frequency = 440.0f;   // Hz at the start (for noise: sample-and-hold rate, 0 = white)
    float endFrequency = 0.0f;  // Hz at the end: a pitch sweep (exponential); 0 keeps `frequency`
    float duration = 0.2f;      // seconds, release included
    float volume = 0.5f;        // peak level
    Envelope envelope;
    float duty = 0.5f;  // pulse width of the square wave
    float vibratoHz = 0.0f;
    float vibratoSemitones = 0.0f;
    float lowpassHz = 0.0f;     // one-pole low-pass at the start; 0 = off
    float lowpassEndHz = 0.0f;  // low-pass cut-off at the end (filter sweep); 0 keeps `lowpassHz`
    float highpassHz = 0.0f;    // one-pole high-pass; 0 = off
    uint32_t seed = 1;          // noise generator seed
};

// Renders one tone (exactly duration × rate samples, rounded).
Samples Render(const Tone& tone, int rate = kAudioSampleRate);

// Adds `src` × gain into `dst` starting at `atSeconds`; `dst` grows to fit.
void MixInto(Samples& dst, const Samples& src, float atSeconds, float gain = 1.0f,
             int rate = kAudioSampleRate);
// Like MixInto, but whatever runs past the end of `dst` wraps round to its start (for loops).
void MixIntoLoop(Samples& dst, const Samples& src, float atSeconds, float gain = 1.0f,
                 int rate = kAudioSampleRate);

// A sequence: tones placed in time. With a loop length the result is exactly that long and
// every tail that runs past the end sounds again from the start, so the loop repeats seamlessly.
struct Note {
    float start = 0.0f;  // seconds
    Tone tone;
};
struct Sequence {
    std::vector<Note> notes;
    float loopLength = 0.0f;  // 0: as long as the last note lasts
};
Samples Render(const Sequence& sequence, int rate = kAudioSampleRate);

// Equal-tempered frequency of a MIDI note number (69 = A4 = 440 Hz).
float NoteFrequency(int midiNote);
// "A4", "C#5", "Eb3" → MIDI note number; -1 for text that is not a note name.
int NoteNumber(std::string_view name);
// Frequency of a note name; 0 for an unknown name.
float NoteFrequency(std::string_view name);

float Peak(const Samples& s);
float Rms(const Samples& s, size_t begin = 0, size_t end = SIZE_MAX);
// Scales so the highest absolute sample equals `peak` (silence stays silence).
void Normalize(Samples& s, float peak = 0.9f);
// Gentle saturation that keeps every sample inside (-1, 1) without hard clipping.
void SoftClip(Samples& s, float drive = 1.0f);
// Turns a buffer rendered `crossfadeSeconds` longer than `loopSeconds` into a seamless loop of
// `loopSeconds`: the overhang is cross-faded into the start.
void MakeSeamless(Samples& s, float loopSeconds, float crossfadeSeconds, int rate = kAudioSampleRate);

}  // namespace engine::synth
