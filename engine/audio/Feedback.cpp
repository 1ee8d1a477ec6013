/*
 * Plays a short sound for a game cue and counts the requests. Play raises the count, stops if
 * muted or without an audio system, and otherwise builds the cue's clip on first use and starts
 * it.
 */
#include "engine/audio/Feedback.h"

#include <array>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundPresets.h"

namespace engine::feedback {
namespace {

struct State {
    bool muted = false;
    // Both arrays are indexed by the Cue's value, so a fifth cue needs them enlarged.
    std::array<AudioClipPtr, 4> clips{};
    std::array<int, 4> played{};
};
State& S() {
    thread_local State s;  // per thread, like the runtime
    return s;
}

AudioClipPtr Make(Cue cue) {
    switch (cue) {
        case Cue::Tap: return sounds::ButtonClick();
        case Cue::Purchase: return sounds::UnlockJingle();
        case Cue::Win: return sounds::RewardFanfare();
        case Cue::LostHeart: return sounds::Crash();
    }
    return nullptr;
}

}  // namespace

void Play(Cue cue) {
    State& s = S();
    const auto i = static_cast<size_t>(cue);
    // Counted before the check below, so PlayedCount rises even when nothing sounds.
    ++s.played[i];
    AudioSystem* audio = AudioSystem::Current();
    if (s.muted || !audio) return;
    if (!s.clips[i]) s.clips[i] = Make(cue);
    VoiceParams p;
    p.scale = cue == Cue::Tap ? 0.6f : 0.9f;
    audio->Play(s.clips[i], p);
}

void SetMuted(bool muted) {
    S().muted = muted;
}

bool Muted() {
    return S().muted;
}

int PlayedCount(Cue cue) {
    return S().played[static_cast<size_t>(cue)];
}

}  // namespace engine::feedback
