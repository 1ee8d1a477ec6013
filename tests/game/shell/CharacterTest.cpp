/*
 * Checks buying and selecting cars against the coin balance and the settings store. The fixture
 * puts the coin and character services on one object and fills the list with three car templates.
 * Ownership is one stored integer per car and the selection is a stored index into that list, so
 * the order of the cars matters.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "game/run/CoinManager.h"
#include "game/shell/Character.h"
#include "game/shell/CharacterManager.h"
#include "tests/game/GameTestSupport.h"

using namespace game;

namespace {
class Characters : public gametest::StoreFixture {
  protected:
    void SetUp() override {
        // The base set-up comes first, before any service that reads the store is created.
        StoreFixture::SetUp();
        auto& go = engine::GameObject::Create("Services");
        coins = &go.AddComponent<CoinManager>();
        manager = &go.AddComponent<CharacterManager>();
        const struct {
            const char* name;
            int price;
            bool free;
        } cars[] = {{"Roadster", 0, true}, {"Van", 100, false}, {"Muscle", 300, false}};
        for (const auto& c : cars) {
            // The list holds templates, so the price and name are set on the template's root and
            // no car is placed in the scene.
            auto t = engine::Template::Create(c.name);
            auto& ch = t->root().AddComponent<Character>();
            ch.characterName = c.name;
            ch.price = c.price;
            ch.isFree = c.free;
            manager->characters.push_back(t);
        }
    }
    engine::Runtime rt;
    CoinManager* coins = nullptr;
    CharacterManager* manager = nullptr;
};
}  // namespace

TEST_F(Characters, BuyingChargesOnceStoresOwnershipUnderTheUpperCaseName) {
    // 250 coins cover the van at 100 and leave 150, which is too little for the 300 of the third
    // car.
    coins->AddCoins(250);
    Character& van = *manager->CharacterAt(1);
    EXPECT_FALSE(van.IsUnlocked());
    EXPECT_TRUE(van.Unlock());
    EXPECT_EQ(coins->Coins(), 150);
    EXPECT_EQ(store().GetInt("VAN"), 1);
    EXPECT_TRUE(van.IsUnlocked());
    EXPECT_TRUE(van.Unlock());  // owned: nothing charged again
    EXPECT_EQ(coins->Coins(), 150);

    Character& muscle = *manager->CharacterAt(2);
    EXPECT_FALSE(muscle.Unlock());  // too few coins: nothing changes
    EXPECT_EQ(coins->Coins(), 150);
    EXPECT_FALSE(store().HasKey("MUSCLE"));

    Character& free = *manager->CharacterAt(0);
    EXPECT_TRUE(free.IsUnlocked());
    EXPECT_TRUE(free.Unlock());
    EXPECT_EQ(coins->Coins(), 150);
    store().SetInt("MUSCLE", 2);  // any value but 1 is not bought
    EXPECT_FALSE(muscle.IsUnlocked());
}

TEST_F(Characters, SelectionIsStoredAndABadStoredIndexReadsAsTheFirstCar) {
    EXPECT_EQ(manager->CurrentCharacterIndex(), 0);
    manager->SetCurrentCharacterIndex(2);
    EXPECT_EQ(manager->CurrentCharacterIndex(), 2);
    EXPECT_EQ(store().GetInt(CharacterManager::CURRENT_CHARACTER_KEY), 2);

    struct Case {
        const char* what;
        void (*write)(engine::SettingsStore&);
    };
    const Case cases[] = {
        {"past the end", [](engine::SettingsStore& s) { s.SetInt("VANTO_CURRENT_CHARACTER", 8); }},
        {"negative", [](engine::SettingsStore& s) { s.SetInt("VANTO_CURRENT_CHARACTER", -1); }},
        {"a string", [](engine::SettingsStore& s) { s.SetString("VANTO_CURRENT_CHARACTER", "2"); }},
    };
    // The first case starts from a valid selection of 2, so the 0 read back comes from rejecting
    // the bad value. The string "2" would be a valid index if converted, yet its type alone rules
    // it out. The second read checks that the warning is not repeated.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::ResetBadValueReports();
        warnings.clear();
        c.write(store());
        EXPECT_EQ(manager->CurrentCharacterIndex(), 0);
        EXPECT_EQ(manager->CurrentCharacterIndex(), 0);
        EXPECT_EQ(WarningsContaining("VANTO_CURRENT_CHARACTER"), 1);
    }
}
