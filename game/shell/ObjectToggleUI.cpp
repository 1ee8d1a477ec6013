/*
 * Switches each item by comparing its group's index with the requested one.
 */
#include "game/shell/ObjectToggleUI.h"

namespace game {

void ObjectToggleUI::EnableGroup(int groupID) {
    for (size_t i = 0; i < groups.size(); ++i)
        for (const auto& item : groups[i].items)
            if (auto* go = item.get()) go->SetActive(static_cast<int>(i) == groupID);
}

}  // namespace game
