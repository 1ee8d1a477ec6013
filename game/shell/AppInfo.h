#pragma once
// The app's identity strings and its store, social and support addresses. A persistent service:
// the first one becomes Instance and survives scene loads, a later one removes its own object.
// On its first frame the ids are appended to the link prefixes, so a scene sets the ids and
// leaves the prefixes alone.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"

namespace game {

class AppInfo : public engine::ComponentT<AppInfo> {
  public:
    static AppInfo* Instance() { return instance_.get(); }
    static constexpr const char* kDefaultAppName = "[YOUR_APP_NAME]";

    std::string APP_NAME = kDefaultAppName;
    std::string APPSTORE_ID = "[YOUR_APPSTORE_ID";
    std::string BUNDLE_ID = "[YOUR_BUNDLE_ID]";
    // The store apps' own link schemes, then their web pages.
    std::string APPSTORE_LINK = "itms-apps://itunes.apple.com/app/id";
    std::string PLAYSTORE_LINK = "market://details?id=";
    std::string APPSTORE_SHARE_LINK = "https://apps.apple.com/app/id";
    std::string PLAYSTORE_SHARE_LINK = "https://play.google.com/store/apps/details?id=";
    std::string APPSTORE_HOMEPAGE = "[YOUR_APPSTORE_PUBLISHER_LINK]";
    std::string PLAYSTORE_HOMEPAGE = "[YOUR_GOOGLEPLAY_PUBLISHER_NAME]";
    std::string FACEBOOK_ID = "[YOUR_FACEBOOK_PAGE_ID]";
    std::string TWITTER_NAME = "[YOUR_TWITTER_PAGE_NAME]";
    std::string SUPPORT_EMAIL = "[YOUR_SUPPORT_EMAIL]";
    std::string FACEBOOK_LINK = "https://www.facebook.com/";
    std::string TWITTER_LINK = "https://twitter.com/";

    // True once the ids have been appended to the links.
    bool linksCompleted() const { return linksCompleted_; }

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    static inline thread_local engine::SingleInstance<AppInfo> instance_;
    bool linksCompleted_ = false;
};

}  // namespace game
