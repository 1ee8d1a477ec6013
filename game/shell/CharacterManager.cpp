/*
 * Keeps the selected car's index in the settings store, checks it against the template list on
 * reading, and finds a template's Character.
 */
#include "game/shell/CharacterManager.h"

#include "engine/store/SettingsStore.h"
#include "game/run/StoredValue.h"
#include "game/shell/Character.h"

namespace game {

void CharacterManager::Awake() {
    instance_.Claim(*this);
}

void CharacterManager::OnDestroy() {
    instance_.Release(*this);
}

int CharacterManager::CurrentCharacterIndex() const {
    const int count = static_cast<int>(characters.size());
    // With an empty list every non-negative index passes, so a stored 3 is returned as 3; with
    // three templates it is refused and reads as 0.
    return ReadStoredInt(CURRENT_CHARACTER_KEY,
                         [count](int v) { return v >= 0 && (count == 0 || v < count); })
        .value_or(0);
}

void CharacterManager::SetCurrentCharacterIndex(int index) {
    auto& store = engine::Prefs::Settings();
    store.SetInt(CURRENT_CHARACTER_KEY, index);
    store.Save();
}

Character* CharacterManager::CharacterAt(int index) const {
    // The range tests come first because the null test indexes the vector.
    if (index < 0 || index >= static_cast<int>(characters.size()) || !characters[index]) return nullptr;
    return characters[index]->root().GetComponent<Character>();
}

}  // namespace game
