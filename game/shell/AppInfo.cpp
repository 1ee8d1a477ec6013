/*
 * Completes the link prefixes with their ids, in the instance that holds the shared slot.
 */
#include "game/shell/AppInfo.h"

namespace game {

void AppInfo::Awake() {
    instance_.Claim(*this);
}

void AppInfo::Start() {
    // Appending twice would repeat the ids, hence the flag.
    if (linksCompleted_ || instance_.get() != this) return;
    APPSTORE_LINK += APPSTORE_ID;
    PLAYSTORE_LINK += BUNDLE_ID;
    APPSTORE_SHARE_LINK += APPSTORE_ID;
    PLAYSTORE_SHARE_LINK += BUNDLE_ID;
    FACEBOOK_LINK += FACEBOOK_ID;
    TWITTER_LINK += TWITTER_NAME;
    linksCompleted_ = true;
}

void AppInfo::OnDestroy() {
    instance_.Release(*this);
}

}  // namespace game
