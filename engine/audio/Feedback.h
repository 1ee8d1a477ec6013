#pragma once
// Sound feedback for what the player does and gets, shared by the game and the platform: a tap,
// a purchase, a win, a lost heart. The sounds come from the synthesizer's presets (SoundPresets.h)
// and play on the current audio system; the game's sound setting mutes them.
namespace engine::feedback {

enum class Cue { Tap, Purchase, Win, LostHeart };

void Play(Cue cue);
// The player's sound setting (the game keeps it in step with its own).
void SetMuted(bool muted);
bool Muted();
// Cues played so far (diagnostics and tests; counted when muted or silent too, not played).
int PlayedCount(Cue cue);

}  // namespace engine::feedback
