#pragma once
// Shows one group of objects and hides the others: tabs and panels whose controls call
// EnableGroup with their group's index.
#include <vector>

#include "engine/core/GameObject.h"

namespace game {

class ObjectToggleUI : public engine::ComponentT<ObjectToggleUI> {
  public:
    struct Group {
        std::vector<engine::Ref<engine::GameObject>> items;
    };
    std::vector<Group> groups;

    // Every present item of group `groupID` on, every item of the other groups off; an index
    // outside the groups switches every item off.
    void EnableGroup(int groupID);

    void RemapReferences(const engine::CloneMap& map) override {
        for (auto& g : groups)
            for (auto& item : g.items) item = map.Remap(item);
    }
};

}  // namespace game
