#pragma once
// One car of the collection, on its template: name, price, and whether it is owned. Ownership is
// the settings-store int 1 under the upper-cased name.
#include <string>

#include "engine/core/GameObject.h"

namespace game {

class Character : public engine::ComponentT<Character> {
  public:
    int characterSequenceNumber = 0;
    std::string characterName;
    int price = 0;
    bool isFree = false;

    // The settings-store key of the ownership record (the name in upper case).
    std::string Key() const;
    bool IsUnlocked() const;
    // Buys the car when it is not owned and the coins suffice; true when it is owned afterwards.
    bool Unlock();

  protected:
    void Awake() override;
};

}  // namespace game
