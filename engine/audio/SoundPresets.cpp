/*
 * Builds sound effects and a music loop from code instead of recorded audio. A preset fills in
 * Tone descriptions, renders them to sample buffers, adds those together as layers and hands the
 * sum to Finish, which sets the level and wraps the samples in a clip. The two looping presets
 * take extra steps: the engine hum is rendered longer than its loop and cross-faded, while the
 * music goes through a Sequence whose renderer wraps notes round the end. No mutable state is
 * shared between calls.
 */
#include "engine/audio/SoundPresets.h"

#include <array>
#include <cmath>
#include <numbers>

#include "engine/audio/Synth.h"

namespace engine::sounds {

using namespace engine::synth;

namespace {

// Sets only the five values given here; sweep, filters, duty, vibrato and seed keep Tone's
// defaults until the caller changes them.
Tone Make(Wave wave, float freq, float duration, float volume, Envelope env) {
    Tone t;
    t.wave = wave;
    t.frequency = freq;
    t.duration = duration;
    t.volume = volume;
    t.envelope = env;
    return t;
}

// Decays to a sustain of zero, so the note dies away by itself. The stages add up to 0.302 s; in a
// shorter tone Envelope::At shrinks them in proportion, so the 0.25 s overtone in ScoreChime gets
// a decay of about 0.207 s.
constexpr Envelope kPluck{0.002f, 0.25f, 0.0f, 0.05f, true};
// Full level from the first sample to the last. Looping material needs this, because an attack or
// release would be heard as a dip each time the loop came round.
constexpr Envelope kHold{0.0f, 0.0f, 1.0f, 0.0f, false};

// Scales the mix so that its loudest sample reaches peak. Layer volumes inside a preset therefore
// set the balance between layers, not the final level, except where SoftClip runs first and reacts
// to how loud the sum is. Call it last: anything mixed in afterwards would move the peak.
AudioClipPtr Finish(std::string_view name, Samples s, float peak) {
    Normalize(s, peak);
    return AudioClip::Create(std::string(name), std::move(s));
}

}  // namespace

AudioClipPtr EngineLoop() {
    // Every partial and the firing pulse complete whole cycles in one second, so the loop
    // repeats seamlessly; the cross-fade hides the filters settling at the start.
    constexpr float kLoop = 1.0f, kFade = 0.05f;
    // The extra kFade seconds are the overhang that MakeSeamless blends into the start, so each
    // layer has to be rendered to 1.05 s, not 1 s.
    Tone body = Make(Wave::Saw, 55.0f, kLoop + kFade, 0.5f, kHold);
    body.lowpassHz = 700.0f;
    Tone sub = Make(Wave::Square, 55.0f, kLoop + kFade, 0.35f, kHold);
    sub.duty = 0.3f;
    sub.lowpassHz = 400.0f;
    // For noise the frequency is the rate at which a new random value is drawn: 800 times a second
    // here, which makes it coarser than per-sample noise.
    Tone rumble = Make(Wave::Noise, 800.0f, kLoop + kFade, 0.12f, kHold);
    rumble.lowpassHz = 500.0f;
    Samples s = Render(body);
    MixInto(s, Render(sub), 0.0f);
    MixInto(s, Render(rumble), 0.0f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kAudioSampleRate;
        // Swings the level between 0.5 and 1.0, 22 times a second. It has to run before
        // MakeSeamless so that the overhang carries the same pulse as the start it is blended
        // with.
        s[i] *= 0.75f + 0.25f * std::sin(2.0f * std::numbers::pi_v<float> * 22.0f * t);
    }
    MakeSeamless(s, kLoop, kFade);
    return Finish("EngineLoop", std::move(s), 0.7f);
}

AudioClipPtr EngineRev() {
    Tone body = Make(Wave::Saw, 70.0f, 1.0f, 0.6f, {0.02f, 0.1f, 0.9f, 0.25f});
    // Body and sub both triple in pitch (70 to 210 Hz, 35 to 105 Hz), so the sub stays one octave
    // below for the whole sweep. Change one end and the other layer's must follow.
    body.endFrequency = 210.0f;
    body.lowpassHz = 600.0f;
    body.lowpassEndHz = 2400.0f;
    body.vibratoHz = 18.0f;
    body.vibratoSemitones = 0.3f;
    Tone sub = Make(Wave::Square, 35.0f, 1.0f, 0.3f, {0.02f, 0.1f, 0.9f, 0.25f});
    sub.endFrequency = 105.0f;
    sub.duty = 0.3f;
    sub.lowpassHz = 300.0f;
    sub.lowpassEndHz = 900.0f;
    Samples s = Render(body);
    MixInto(s, Render(sub), 0.0f);
    return Finish("EngineRev", std::move(s), 0.8f);
}

AudioClipPtr Whoosh() {
    // A noise frequency of zero draws a new random value for each sample. The movement comes from
    // the low-pass opening from 400 to 5000 Hz, while the high-pass keeps low rumble out.
    Tone air = Make(Wave::Noise, 0.0f, 0.5f, 0.9f, {0.18f, 0.05f, 0.9f, 0.3f});
    air.lowpassHz = 400.0f;
    air.lowpassEndHz = 5000.0f;
    air.highpassHz = 150.0f;
    air.seed = 7;
    Tone drop = Make(Wave::Sine, 320.0f, 0.45f, 0.12f, {0.15f, 0.05f, 0.8f, 0.25f});
    drop.endFrequency = 120.0f;
    Samples s = Render(air);
    // Starting at 0.03 s, the 0.45 s drop ends at 0.48 s, inside the 0.5 s of air, so the clip
    // does not get longer.
    MixInto(s, Render(drop), 0.03f);
    return Finish("Whoosh", std::move(s), 0.7f);
}

AudioClipPtr Crash() {
    Tone smash = Make(Wave::Noise, 0.0f, 0.6f, 1.0f, {0.001f, 0.45f, 0.0f, 0.1f, true});
    smash.lowpassHz = 4000.0f;
    smash.lowpassEndHz = 800.0f;
    smash.seed = 11;
    Tone thump = Make(Wave::Sine, 110.0f, 0.25f, 0.8f, {0.001f, 0.2f, 0.0f, 0.04f, true});
    thump.endFrequency = 40.0f;
    Samples s = Render(smash);
    MixInto(s, Render(thump), 0.0f);
    // The partials are not whole multiples of a shared audible fundamental, so they clang like
    // struck metal instead of fusing into one musical note.
    for (float partial : {317.0f, 513.0f, 741.0f, 1093.0f}) {
        Tone metal = Make(Wave::Square, partial, 0.35f, 0.12f, {0.001f, 0.3f, 0.0f, 0.04f, true});
        metal.lowpassHz = 3000.0f;
        MixInto(s, Render(metal), 0.005f);
    }
    // Rounds off the peaks where the layers pile up. It belongs after the last MixInto, so that it
    // acts on the sum, and before Finish, which restores the level.
    SoftClip(s, 1.3f);
    return Finish("Crash", std::move(s), 0.9f);
}

AudioClipPtr Explosion() {
    Tone boom = Make(Wave::Sine, 90.0f, 0.8f, 1.0f, {0.002f, 0.7f, 0.0f, 0.08f, true});
    boom.endFrequency = 28.0f;
    Tone blast = Make(Wave::Noise, 0.0f, 1.4f, 0.9f, {0.002f, 1.2f, 0.0f, 0.15f, true});
    blast.lowpassHz = 2500.0f;
    blast.lowpassEndHz = 150.0f;
    blast.seed = 23;
    // Holds each random value for 1/2500 s, which gives a grainier noise than the blast; the
    // high-pass then keeps it clear of the boom.
    Tone crackle = Make(Wave::Noise, 2500.0f, 0.4f, 0.3f, {0.001f, 0.35f, 0.0f, 0.04f, true});
    crackle.highpassHz = 1500.0f;
    crackle.seed = 5;
    Samples s = Render(blast);
    MixInto(s, Render(boom), 0.0f);
    MixInto(s, Render(crackle), 0.02f);
    SoftClip(s, 1.5f);
    return Finish("Explosion", std::move(s), 0.95f);
}

AudioClipPtr CoinChime() {
    // Starts empty: MixInto grows the buffer to fit, here to 0.39 s (0.07 s plus the 0.32 s second
    // note).
    Samples s;
    Tone first = Make(Wave::Square, NoteFrequency("B5"), 0.07f, 0.35f, {0.002f, 0.05f, 0.6f, 0.015f});
    first.duty = 0.25f;
    first.lowpassHz = 6000.0f;
    Tone second = Make(Wave::Square, NoteFrequency("E6"), 0.32f, 0.35f, kPluck);
    second.duty = 0.25f;
    second.lowpassHz = 6000.0f;
    Tone shimmer = Make(Wave::Sine, NoteFrequency("E7"), 0.3f, 0.12f, kPluck);
    MixInto(s, Render(first), 0.0f);
    // The second note enters exactly where the 0.07 s first one ends. The shimmer starts with it,
    // one octave higher.
    MixInto(s, Render(second), 0.07f);
    MixInto(s, Render(shimmer), 0.07f);
    return Finish("CoinChime", std::move(s), 0.8f);
}

AudioClipPtr ScoreChime() {
    Samples s;
    const std::array<const char*, 4> notes{"C6", "E6", "G6", "C7"};
    for (size_t i = 0; i < notes.size(); ++i) {
        const float f = NoteFrequency(notes[i]);
        // Notes start 60 ms apart but last 0.4 s, so they ring together as a chord. The last
        // starts at 0.18 s, which makes the clip 0.58 s long.
        MixInto(s, Render(Make(Wave::Triangle, f, 0.4f, 0.4f, {0.002f, 0.35f, 0.0f, 0.05f, true})),
                0.06f * i);
        MixInto(s, Render(Make(Wave::Sine, 2.0f * f, 0.25f, 0.12f, kPluck)), 0.06f * i);
    }
    return Finish("ScoreChime", std::move(s), 0.8f);
}

AudioClipPtr ButtonClick() {
    // The stages add up to the tone's 35 ms exactly; a shorter duration would make Envelope::At
    // squeeze them.
    Tone blip = Make(Wave::Sine, 1500.0f, 0.035f, 0.8f, {0.001f, 0.03f, 0.0f, 0.004f, true});
    blip.endFrequency = 500.0f;
    Tone tick = Make(Wave::Noise, 0.0f, 0.01f, 0.2f, {0.0005f, 0.008f, 0.0f, 0.001f, true});
    tick.highpassHz = 3000.0f;
    Samples s = Render(blip);
    MixInto(s, Render(tick), 0.0f);
    return Finish("ButtonClick", std::move(s), 0.7f);
}

AudioClipPtr Tick() {
    Tone t = Make(Wave::Square, 2200.0f, 0.025f, 0.5f, {0.001f, 0.02f, 0.0f, 0.004f, true});
    t.lowpassHz = 5000.0f;
    return Finish("Tick", Render(t), 0.6f);
}

AudioClipPtr UnlockJingle() {
    Samples s;
    const std::array<const char*, 4> run{"G5", "C6", "E6", "G6"};
    for (size_t i = 0; i < run.size(); ++i) {
        Tone n = Make(Wave::Square, NoteFrequency(run[i]), 0.1f, 0.25f, {0.002f, 0.06f, 0.4f, 0.02f});
        n.lowpassHz = 4000.0f;
        // A step of 70 ms against a note length of 100 ms lets neighbouring notes overlap by 30
        // ms, so the run sounds joined up.
        MixInto(s, Render(n), 0.07f * i);
    }
    for (const char* note : {"C6", "E6", "G6"}) {
        Tone chord = Make(Wave::Triangle, NoteFrequency(note), 0.6f, 0.22f, {0.005f, 0.5f, 0.0f, 0.1f, true});
        chord.vibratoHz = 6.0f;
        chord.vibratoSemitones = 0.1f;
        // 0.28 s is four steps of 0.07 s, the place where a fifth run note would fall. Adding
        // notes to the run or changing its step means moving the chord too.
        MixInto(s, Render(chord), 0.28f);
    }
    return Finish("UnlockJingle", std::move(s), 0.85f);
}

AudioClipPtr GameOverSting() {
    Samples s;
    const std::array<const char*, 4> fall{"G4", "F#4", "F4", "E4"};
    for (size_t i = 0; i < fall.size(); ++i) {
        // The first three notes fill their 0.3 s steps; the last is held for 0.9 s with a longer
        // release, a darker filter and vibrato, so the clip runs 0.9 + 0.9 = 1.8 s.
        const bool last = i + 1 == fall.size();
        const float length = last ? 0.9f : 0.3f;
        Tone lead =
            Make(Wave::Saw, NoteFrequency(fall[i]), length, 0.4f, {0.01f, 0.1f, 0.8f, last ? 0.3f : 0.06f});
        lead.lowpassHz = 1800.0f;
        lead.lowpassEndHz = last ? 500.0f : 1200.0f;
        if (last) {
            lead.vibratoHz = 6.0f;
            lead.vibratoSemitones = 0.3f;
        }
        // Copied after the filter and vibrato are set, so both layers move together; only the
        // wave, the octave and the volume differ.
        Tone low = lead;
        low.wave = Wave::Triangle;
        low.frequency *= 0.5f;
        low.volume = 0.35f;
        MixInto(s, Render(lead), 0.3f * i);
        MixInto(s, Render(low), 0.3f * i);
    }
    return Finish("GameOverSting", std::move(s), 0.85f);
}

AudioClipPtr RewardFanfare() {
    Samples s;
    const std::array<const char*, 4> call{"C5", "E5", "G5", "C6"};
    for (size_t i = 0; i < call.size(); ++i) {
        const bool last = i + 1 == call.size();
        // Short notes last exactly one 0.12 s step. The final one starts at 0.36 s, together with
        // the chord below, whose 0.8 s sets the clip's end at 1.16 s.
        Tone brass = Make(Wave::Square, NoteFrequency(call[i]), last ? 0.6f : 0.12f, 0.3f,
                          {0.005f, 0.05f, 0.7f, last ? 0.2f : 0.02f});
        brass.lowpassHz = 3500.0f;
        Tone body = brass;
        body.wave = Wave::Triangle;
        body.frequency *= 0.5f;
        MixInto(s, Render(brass), 0.12f * i);
        MixInto(s, Render(body), 0.12f * i);
    }
    for (const char* note : {"C5", "E5", "G5", "C6"}) {
        Tone chord = Make(Wave::Triangle, NoteFrequency(note), 0.8f, 0.18f, {0.02f, 0.2f, 0.6f, 0.35f});
        chord.vibratoHz = 5.0f;
        chord.vibratoSemitones = 0.12f;
        MixInto(s, Render(chord), 0.36f);
    }
    return Finish("RewardFanfare", std::move(s), 0.85f);
}

AudioClipPtr MusicLoop() {
    // 8 bars at 120 beats per minute in A minor: Am F C G Am F C E, drums and bass throughout,
    // a 16th-note arpeggio, and a lead melody over the second half.
    constexpr float kBeat = 0.5f;
    constexpr float kBar = 4 * kBeat;
    // Pitches are MIDI note numbers: bass 45 is A2, or 110 Hz. The tones are ordered low to high
    // and stay between 56 and 67, so the arpeggio moves little from one chord to the next.
    struct Chord {
        int bass;
        std::array<int, 3> tones;
    };
    const std::array<Chord, 8> bars{{{45, {57, 60, 64}},
                                     {41, {57, 60, 65}},
                                     {48, {60, 64, 67}},
                                     {43, {59, 62, 67}},
                                     {45, {57, 60, 64}},
                                     {41, {57, 60, 65}},
                                     {48, {60, 64, 67}},
                                     {40, {56, 59, 64}}}};
    Sequence seq;
    // Eight bars of 2 s give 16 s. A positive loop length also makes Render wrap any note tail
    // past the end back to the start, so no cross-fade is needed.
    seq.loopLength = bars.size() * kBar;
    auto add = [&](float at, Tone t) { seq.notes.push_back({at, std::move(t)}); };
    // Raised before each snare and hat, so no two hits share a noise pattern, yet the loop renders
    // the same on each call.
    uint32_t seed = 100;

    for (size_t bar = 0; bar < bars.size(); ++bar) {
        const float t0 = bar * kBar;
        const Chord& chord = bars[bar];
        for (int beat = 0; beat < 4; ++beat) {
            Tone kick = Make(Wave::Sine, 140.0f, 0.22f, 0.8f, {0.001f, 0.2f, 0.0f, 0.02f, true});
            kick.endFrequency = 45.0f;
            add(t0 + beat * kBeat, kick);
            // Beats count from 0, so the snare falls on the second and fourth beat of the bar.
            if (beat % 2 == 1) {
                Tone snare = Make(Wave::Noise, 0.0f, 0.16f, 0.35f, {0.001f, 0.14f, 0.0f, 0.02f, true});
                snare.lowpassHz = 6000.0f;
                snare.highpassHz = 900.0f;
                snare.seed = ++seed;
                add(t0 + beat * kBeat, snare);
                Tone body = Make(Wave::Triangle, 190.0f, 0.08f, 0.25f, {0.001f, 0.07f, 0.0f, 0.01f, true});
                body.endFrequency = 150.0f;
                add(t0 + beat * kBeat, body);
            }
            Tone hat = Make(Wave::Noise, 0.0f, 0.035f, 0.12f, {0.0005f, 0.03f, 0.0f, 0.004f, true});
            hat.highpassHz = 7000.0f;
            hat.seed = ++seed;
            add(t0 + beat * kBeat + kBeat / 2, hat);
        }
        for (int eighth = 0; eighth < 8; ++eighth) {
            // Eighths 2 and 6 jump up an octave. Each note lasts 0.23 s of its 0.25 s step, which
            // leaves a short gap between notes.
            const int note = chord.bass + (eighth % 4 == 2 ? 12 : 0);
            Tone bass = Make(Wave::Saw, NoteFrequency(note), 0.23f, 0.35f, {0.005f, 0.1f, 0.6f, 0.03f});
            bass.lowpassHz = 500.0f;
            add(t0 + eighth * kBeat / 2, bass);
        }
        // Up and down the chord; in the second half of the bar the top note jumps to the octave.
        static constexpr std::array<int, 4> kArp{0, 1, 2, 1};
        for (int sixteenth = 0; sixteenth < 16; ++sixteenth) {
            const int step = kArp[sixteenth % 4];
            // Over A minor, sixteenth 2 plays tone 64, while sixteenth 10 plays 57 + 12 = 69.
            const bool octave = sixteenth >= 8 && step == 2;
            const int note = octave ? chord.tones[0] + 12 : chord.tones[step];
            Tone arp = Make(Wave::Square, NoteFrequency(note), 0.12f, 0.1f, {0.002f, 0.08f, 0.2f, 0.03f});
            arp.duty = 0.25f;
            arp.lowpassHz = 2500.0f;
            add(t0 + sixteenth * kBeat / 4, arp);
        }
    }

    // Bar and beat both count from 0, and beats is the length. Within each bar of the melody the
    // lengths add up to four, so the line has no gaps.
    struct Phrase {
        int bar;
        float beat;
        const char* note;
        float beats;
    };
    static constexpr Phrase kMelody[] = {
        {4, 0, "E5", 1},    {4, 1, "A5", 1},       {4, 2, "C6", 0.5f}, {4, 2.5f, "B5", 0.5f}, {4, 3, "A5", 1},
        {5, 0, "C6", 1.5f}, {5, 1.5f, "A5", 0.5f}, {5, 2, "F5", 1},    {5, 3, "A5", 1},       {6, 0, "G5", 1},
        {6, 1, "E5", 0.5f}, {6, 1.5f, "G5", 0.5f}, {6, 2, "C6", 1},    {6, 3, "E6", 1},       {7, 0, "D6", 1},
        {7, 1, "B5", 1},    {7, 2, "G#5", 1},      {7, 3, "B5", 1},
    };
    for (const Phrase& p : kMelody) {
        // The entry {5, 1.5, "A5", 0.5} starts at 5 * 2 + 1.5 * 0.5 = 10.75 s and lasts 0.25 s.
        const float at = p.bar * kBar + p.beat * kBeat;
        Tone lead =
            Make(Wave::Triangle, NoteFrequency(p.note), p.beats * kBeat, 0.22f, {0.01f, 0.1f, 0.7f, 0.08f});
        lead.vibratoHz = 5.0f;
        lead.vibratoSemitones = 0.15f;
        add(at, lead);
        Tone edge = lead;
        edge.wave = Wave::Square;
        edge.volume = 0.08f;
        edge.lowpassHz = 3000.0f;
        add(at, edge);
    }

    Samples s = Render(seq);
    // Works on each sample alone, with no memory of earlier ones, so it cannot open a seam at the
    // loop point; a filter run here could.
    SoftClip(s, 1.2f);
    return Finish("MusicLoop", std::move(s), 0.8f);
}

std::span<const Preset> AllPresets() {
    // Static storage keeps the returned span valid after the call. Each name repeats the string
    // that preset passes to Finish, so rename both together.
    static constexpr Preset kAll[] = {
        {"EngineLoop", &EngineLoop},
        {"EngineRev", &EngineRev},
        {"Whoosh", &Whoosh},
        {"Crash", &Crash},
        {"Explosion", &Explosion},
        {"CoinChime", &CoinChime},
        {"ScoreChime", &ScoreChime},
        {"ButtonClick", &ButtonClick},
        {"Tick", &Tick},
        {"UnlockJingle", &UnlockJingle},
        {"GameOverSting", &GameOverSting},
        {"RewardFanfare", &RewardFanfare},
        {"MusicLoop", &MusicLoop},
    };
    return kAll;
}

}  // namespace engine::sounds
