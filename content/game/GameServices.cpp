#include "content/game/GameScenes.h"

#include "content/game/GameTemplates.h"
#include "content/game/GameTuning.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundPresets.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "game/run/CoinManager.h"
#include "game/run/ScoreManager.h"
#include "game/shell/AdDisplayer.h"
#include "game/shell/AppInfo.h"
#include "game/shell/CharacterManager.h"
#include "game/shell/DailyRewardController.h"
#include "game/shell/ScreenshotSharer.h"
#include "game/shell/SoundManager.h"
#include "game/shell/StoreUIController.h"

namespace content {

using namespace engine;

namespace game {

void EnsureGameServices() {
    if (::game::ScoreManager::Instance()) return;
    const GameTemplates& t = Templates();
    GameObject& go = GameObject::Create("GameServices");
    go.AddComponent<::game::ScoreManager>();
    go.AddComponent<::game::CoinManager>().initialCoins = Tuning().initialCoins;
    go.AddComponent<::game::CharacterManager>().characters = t.characters;
    go.AddComponent<::game::DailyRewardController>();
    go.AddComponent<::game::InAppPurchaser>().coinPacks = {{"vanto_coins_250", "0.99 USD", 250},
                                                           {"vanto_coins_1000", "2.99 USD", 1000},
                                                           {"vanto_coins_3000", "6.99 USD", 3000},
                                                           {"vanto_coins_10000", "14.99 USD", 10000}};
    auto& sm = go.AddComponent<::game::SoundManager>();
    sm.bgmSource = go.AddComponent<AudioSource>();
    sm.sfxSource = go.AddComponent<AudioSource>();
    sm.specialSfxSource = go.AddComponent<AudioSource>();
    sm.bgmSource->SetVolume(0.55f);
    // Nothing is heard in a run that is only simulated: no clips are made for it.
    if (!SimulationOnly()) {
        // Synthesized once per process: the music loop alone takes a moment to render.
        static const struct Clips {
            AudioClipPtr background = sounds::MusicLoop(), button = sounds::ButtonClick(),
                         coin = sounds::CoinChime(), score = sounds::ScoreChime(),
                         gameOver = sounds::GameOverSting(), tick = sounds::Tick(),
                         rewarded = sounds::RewardFanfare(), unlock = sounds::UnlockJingle(),
                         flyAway = sounds::Whoosh(), explode = sounds::Explosion();
        } clips;
        sm.background.clip = clips.background;
        sm.button.clip = clips.button;
        sm.coin.clip = clips.coin;
        sm.score.clip = clips.score;
        sm.gameOver.clip = clips.gameOver;
        sm.tick.clip = clips.tick;
        sm.rewarded.clip = clips.rewarded;
        sm.unlock.clip = clips.unlock;
        sm.flyAway.clip = clips.flyAway;
        sm.explode.clip = clips.explode;
    }
    go.AddComponent<::game::ScreenshotSharer>();
    go.AddComponent<::game::AdDisplayer>();
    // The store and social ids stay the placeholders until the publisher's pages exist; the
    // AppInfo appends them to the link prefixes on its first frame.
    go.AddComponent<::game::AppInfo>().APP_NAME = "Vanto";
    DontDestroyOnLoad(go);
    // Components added to an object outside a building scene wake at once: read the balance now
    // that initialCoins is set.
    if (auto* coins = ::game::CoinManager::Instance()) coins->Reset();
}

}  // namespace game
}  // namespace content
