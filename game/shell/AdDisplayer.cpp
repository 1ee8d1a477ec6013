#include "game/shell/AdDisplayer.h"

namespace game {

void AdDisplayer::Awake() {
    if (instance_ && instance_ != this) {
        // Removed at the end of the frame: an immediate destroy would pull the object away from
        // under the code that is adding this component.
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
    if (!transform().parent()) engine::DontDestroyOnLoad(gameObject());
}

void AdDisplayer::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

}  // namespace game
