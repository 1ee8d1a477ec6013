/*
 * Checks that the score and coin services keep their values in the settings store, announce
 * changes through static events and exist once across scene loads. The fixture supplies the store
 * and the captured warnings, and the runtime member lets objects and scenes live during a test.
 * Stored values are often written before a component is added or reset, because that is when the
 * service reads them.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "game/run/CoinManager.h"
#include "game/run/ScoreManager.h"
#include "tests/game/GameTestSupport.h"

using namespace game;

namespace {
class ScoreCoin : public gametest::StoreFixture {
  protected:
    engine::Runtime rt;
};
}  // namespace

TEST_F(ScoreCoin, FreshInstallationShowsZeroBestScoreAndTheInitialCoins) {
    auto& go = engine::GameObject::Create("Services");
    auto& score = go.AddComponent<ScoreManager>();
    auto& coins = go.AddComponent<CoinManager>();
    coins.initialCoins = 75;
    // Reset reads the balance again; with no stored key it falls back to initialCoins.
    coins.Reset();
    EXPECT_EQ(score.HighScore(), 0);
    EXPECT_EQ(score.Score(), 0);
    EXPECT_EQ(coins.Coins(), 75);
    EXPECT_FALSE(store().HasKey("VANTO_COINS"));  // reading writes nothing
}

TEST_F(ScoreCoin, BestScoreIsStoredAsSoonAsItIsBeatenAndNewBestFlagFollowsTheLastAdd) {
    // Written before the component exists, so that the service starts with 10 as the score to
    // beat.
    store().SetInt("HIGHSCORE", 10);
    auto& score = engine::GameObject::Create("S").AddComponent<ScoreManager>();
    std::vector<int> scores, highs;
    // The events are static and the lambdas hold references to local vectors, so the subscriptions
    // must end with this test.
    engine::ScopedHandler<int> a(ScoreManager::ScoreUpdated(), [&](int s) { scores.push_back(s); });
    engine::ScopedHandler<int> b(ScoreManager::HighscoreUpdated(), [&](int s) { highs.push_back(s); });

    score.AddScore(10);
    EXPECT_FALSE(score.HasNewHighScore());  // equal is not better
    EXPECT_EQ(store().GetInt("HIGHSCORE"), 10);
    score.AddScore(5);
    EXPECT_TRUE(score.HasNewHighScore());
    EXPECT_EQ(store().GetInt("HIGHSCORE"), 15);  // stored mid-run
    score.AddScore(0);
    EXPECT_FALSE(score.HasNewHighScore());  // no longer above the just-updated best
    score.AddScore(30);
    EXPECT_EQ(store().GetInt("HIGHSCORE"), 45);
    // The score event fires for every AddScore, even the one adding 0. The best-score event fires
    // only when the record rises, here at 15 and 45.
    EXPECT_EQ(scores, (std::vector<int>{10, 15, 15, 45}));
    EXPECT_EQ(highs, (std::vector<int>{15, 45}));

    score.UpdateHighScore(20);  // lower: ignored
    EXPECT_EQ(score.HighScore(), 45);
    score.Reset();
    EXPECT_EQ(score.Score(), 0);
    EXPECT_EQ(score.HighScore(), 45);
}

TEST_F(ScoreCoin, CoinsAreStoredOnEveryChangeWithoutBoundChecks) {
    auto& coins = engine::GameObject::Create("C").AddComponent<CoinManager>();
    std::vector<int> seen;
    engine::ScopedHandler<int> h(CoinManager::CoinsUpdated(), [&](int c) { seen.push_back(c); });
    coins.AddCoins(3);
    // Removing 5 from 3 is carried out and stored as -2, so a caller that must not overdraw has to
    // compare the balance first.
    coins.RemoveCoins(5);
    EXPECT_EQ(coins.Coins(), -2);
    EXPECT_EQ(store().GetInt("VANTO_COINS"), -2);
    EXPECT_EQ(seen, (std::vector<int>{3, -2}));
}

TEST_F(ScoreCoin, SecondServiceRemovesItselfAndTheFirstSurvivesSceneLoads) {
    engine::SceneManager::Register("ScoreCoinScene", [](engine::Scene&) {
        auto& go = engine::GameObject::Create("Services");
        go.AddComponent<ScoreManager>();
        go.AddComponent<CoinManager>();
    });
    ASSERT_TRUE(rt.LoadSceneNow("ScoreCoinScene"));
    ScoreManager* first = ScoreManager::Instance();
    ASSERT_NE(first, nullptr);
    first->AddScore(7);
    engine::SceneManager::LoadScene("ScoreCoinScene");
    // LoadScene only requests the load, so frames must run before the result is checked.
    rt.Step();
    rt.Step();
    EXPECT_EQ(ScoreManager::Instance(), first);
    // The score of 7 shows that the first object itself was kept, since a fresh service would
    // start at 0.
    EXPECT_EQ(first->Score(), 7);
    EXPECT_EQ(engine::FindObjectsOfType<ScoreManager>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<CoinManager>().size(), 1u);
}

TEST_F(ScoreCoin, BadStoredValuesReadAsAbsentAreLoggedOnceAndAreNotLost) {
    struct Case {
        const char* what;
        void (*write)(engine::SettingsStore&);
    };
    const Case cases[] = {
        {"negative coins",
         [](engine::SettingsStore& s) {
             s.SetInt("VANTO_COINS", -40);
             s.SetInt("HIGHSCORE", -1);
         }},
        {"wrong types",
         [](engine::SettingsStore& s) {
             s.SetString("VANTO_COINS", "lots");
             s.SetFloat("HIGHSCORE", 3.5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store().DeleteAll();
        // Warnings are given once per key, so this memory is cleared to let each case report
        // afresh.
        game::ResetBadValueReports();
        warnings.clear();
        c.write(store());
        auto& go = engine::GameObject::Create("Services");
        auto& score = go.AddComponent<ScoreManager>();
        auto& coins = go.AddComponent<CoinManager>();
        coins.initialCoins = 5;
        coins.Reset();
        // The second Reset reads the same bad value again and must not add a second warning.
        coins.Reset();
        score.Reset();
        EXPECT_EQ(coins.Coins(), 5);
        EXPECT_EQ(score.HighScore(), 0);
        EXPECT_EQ(WarningsContaining("VANTO_COINS"), 1);
        EXPECT_EQ(WarningsContaining("HIGHSCORE"), 1);
        // The game plays on and its next writes are good values.
        score.AddScore(12);
        coins.AddCoins(1);
        EXPECT_EQ(store().GetInt("HIGHSCORE"), 12);
        EXPECT_EQ(store().GetInt("VANTO_COINS"), 6);
        // Removed at once, because a service left alive would make the next case's new one a
        // duplicate that removes itself.
        engine::DestroyImmediate(go);
    }
}
