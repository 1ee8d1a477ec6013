/*
 * Claims the shared instance slot on waking and releases it on destruction.
 */
#include "game/shell/AdDisplayer.h"

namespace game {

void AdDisplayer::Awake() {
    instance_.Claim(*this);
}

void AdDisplayer::OnDestroy() {
    instance_.Release(*this);
}

}  // namespace game
