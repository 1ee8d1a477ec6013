#pragma once
// Ready-made synthesized sounds for an arcade car game. Each call renders a fresh clip (a few
// milliseconds, the music loop longer); content builds the ones it uses once at start-up.
#include <span>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine::sounds {

AudioClipPtr EngineLoop();     // 1 s car-engine hum that loops without a seam
AudioClipPtr EngineRev();      // engine revving up
AudioClipPtr Whoosh();         // something knocked away / flying past
AudioClipPtr Crash();          // car-on-car impact
AudioClipPtr Explosion();      // big blast with a low rumble
AudioClipPtr CoinChime();      // coin picked up
AudioClipPtr ScoreChime();     // a loop completed / points scored
AudioClipPtr ButtonClick();    // UI button
AudioClipPtr Tick();           // chooser snap, counting
AudioClipPtr UnlockJingle();   // item bought or unlocked
AudioClipPtr GameOverSting();  // end of a run
AudioClipPtr RewardFanfare();  // reward credited
AudioClipPtr MusicLoop();      // 16 s background music, loops seamlessly

struct Preset {
    std::string_view name;
    AudioClipPtr (*make)();
};
// Every preset with its name (the name is also the clip's name).
std::span<const Preset> AllPresets();

}  // namespace engine::sounds
