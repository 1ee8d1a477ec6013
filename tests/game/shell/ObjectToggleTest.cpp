#include "game/shell/ObjectToggleUI.h"

#include "engine/core/Runtime.h"

#include <gtest/gtest.h>

// One group on, the others off; a missing item is skipped and an index outside the groups
// switches everything off.
TEST(ObjectToggleUI, EnableGroupShowsThatGroupOnly) {
    engine::Runtime rt;
    auto& host = engine::GameObject::Create("Tabs");
    auto& toggle = host.AddComponent<game::ObjectToggleUI>();
    std::vector<engine::GameObject*> items;
    for (int g = 0; g < 3; ++g) {
        game::ObjectToggleUI::Group group;
        for (int k = 0; k < 2; ++k) {
            auto& go = engine::GameObject::Create("Item" + std::to_string(g) + std::to_string(k));
            group.items.emplace_back(go);
            items.push_back(&go);
        }
        toggle.groups.push_back(group);
    }
    toggle.groups[2].items.emplace_back();  // an unset item
    const auto shown = [&] {
        std::string s;
        for (auto* go : items) s += go->activeSelf() ? '1' : '0';
        return s;
    };
    toggle.EnableGroup(1);
    EXPECT_EQ(shown(), "001100");
    toggle.EnableGroup(0);
    EXPECT_EQ(shown(), "110000");
    toggle.EnableGroup(3);
    EXPECT_EQ(shown(), "000000");
    toggle.EnableGroup(-1);
    EXPECT_EQ(shown(), "000000");
    toggle.groups.clear();
    toggle.EnableGroup(0);  // no groups: nothing to do
    EXPECT_EQ(shown(), "000000");
}
