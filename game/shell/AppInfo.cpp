#include "game/shell/AppInfo.h"

namespace game {

void AppInfo::Awake() {
    if (instance_ && instance_ != this) {
        // Removed at the end of the frame: an immediate destroy would pull the object away from
        // under the code that is adding this component.
        engine::Destroy(gameObject());
        return;
    }
    instance_ = this;
    if (!transform().parent()) engine::DontDestroyOnLoad(gameObject());
}

void AppInfo::Start() {
    if (linksCompleted_ || instance_ != this) return;
    APPSTORE_LINK += APPSTORE_ID;
    PLAYSTORE_LINK += BUNDLE_ID;
    APPSTORE_SHARE_LINK += APPSTORE_ID;
    PLAYSTORE_SHARE_LINK += BUNDLE_ID;
    FACEBOOK_LINK += FACEBOOK_ID;
    TWITTER_LINK += TWITTER_NAME;
    linksCompleted_ = true;
}

void AppInfo::OnDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

}  // namespace game
