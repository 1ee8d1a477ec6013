#pragma once
// The car templates and the selected car. A persistent service.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"

namespace game {

class Character;

class CharacterManager : public engine::ComponentT<CharacterManager> {
  public:
    static constexpr const char* CURRENT_CHARACTER_KEY = "VANTO_CURRENT_CHARACTER";
    static CharacterManager* Instance() { return instance_.get(); }

    // Each template's root carries a Character.
    std::vector<std::shared_ptr<engine::Template>> characters;

    // The stored selection; 0 when absent, or when the stored value is no index of `characters`
    // (logged once; the stored value is left until a car is selected).
    int CurrentCharacterIndex() const;
    void SetCurrentCharacterIndex(int index);  // stores and flushes

    Character* CharacterAt(int index) const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    static inline thread_local engine::SingleInstance<CharacterManager> instance_;
};

}  // namespace game
