/*
 * Plays the whole reward as one coroutine that suspends between steps, so the show spreads over
 * many frames. isRewarding goes up at its first step and down at its last, and both public calls
 * test it before acting. A scene object or manager that is absent skips its own effect while the
 * sequence carries on.
 */
#include "game/shell/RewardUIController.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/run/CoinManager.h"
#include "game/shell/SoundManager.h"

namespace game {

using engine::Vector3;

void RewardUIController::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(animatedGiftBox, congratsText, sunburst, reward, rewardText);
}

void RewardUIController::Reward(int rewardValue) {
    if (isRewarding) return;
    StartTask(CRReward(rewardValue));
}

void RewardUIController::Close() {
    if (isRewarding) return;
    // Refusing while a reward runs keeps the screen active until the coins, credited late in the
    // sequence, have been added.
    gameObject().SetActive(false);
}

engine::Task RewardUIController::CRReward(int value) {
    isRewarding = true;
    // Clears what an earlier reward left showing.
    for (auto* go : {congratsText.get(), reward.get(), sunburst.get()})
        if (go) go->SetActive(false);
    engine::GameObject* box = animatedGiftBox.get();
    if (box) box->SetActive(true);
    double start = engine::Time::timeAsDouble();
    // A new random pose is set about every 0.07 s, so the box jerks rather than turns smoothly.
    while (engine::Time::timeAsDouble() - start < 2.0) {
        if (box) {
            box->transform().SetLocalRotation(
                engine::Quaternion::Euler(0, 0, engine::VisualRandom::Range(-10.0f, 10.0f)));
            box->transform().SetLocalScale({engine::VisualRandom::Range(0.9f, 1.3f),
                                            engine::VisualRandom::Range(0.9f, 1.3f),
                                            engine::VisualRandom::Range(0.9f, 1.3f)});
        }
        co_await engine::Wait(0.07f);
    }
    // The burst aims at 20x over 0.2 s but stops after 0.15 s, three quarters of the way.
    start = engine::Time::timeAsDouble();
    // Starting from the last shaken scale lets the burst grow without a jump.
    const Vector3 s0 = box ? box->transform().localScale() : Vector3::one();
    while (engine::Time::timeAsDouble() - start < 0.15) {
        // The fraction stays below 0.15 / 0.2 = 0.75, so an axis starting at 1 ends just under 1 +
        // 19 * 0.75 = 15.25.
        const float f = static_cast<float>((engine::Time::timeAsDouble() - start) / 0.2);
        if (box) box->transform().SetLocalScale(Vector3::Lerp(s0, {20, 20, 20}, f));
        co_await engine::NextFrame();
    }
    if (box) box->SetActive(false);
    if (auto* r = reward.get()) r->SetActive(true);
    SoundManager* sound = SoundManager::Instance();
    // The loop changes only the label and the ticks, not the balance. A value of zero skips it and
    // leaves the label's old text.
    for (int i = 1; i <= value; ++i) {
        if (auto* t = rewardText.get()) t->SetText(std::to_string(i));
        if (sound) sound->PlaySound(sound->tick, false, true, 1.0f);
        co_await engine::Wait(0.03f);
    }
    if (CoinManager* coins = CoinManager::Instance()) coins->AddCoins(value);
    co_await engine::Wait(0.2f);
    if (sound) sound->PlaySound(sound->rewarded, false, true, 1.0f);
    for (auto* go : {congratsText.get(), sunburst.get()})
        if (go) go->SetActive(true);
    if (auto* r = reward.get())
        if (auto* anim = r->GetComponent<engine::ui::Animator>()) anim->SetTrigger("Reward");
    co_await engine::Wait(3.0f);
    // The flag outlasts the 3 s of congratulations, so Close has no effect until they are over.
    isRewarding = false;
}

}  // namespace game
