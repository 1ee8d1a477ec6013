#pragma once
// The Facebook SDK as the platform client uses it: initialise, log in with read permissions,
// the current access token and user id, graph GET requests, log out.
//
// On the desktop there is no Facebook app to hand the sign-in to: `DesktopFacebook` asks the
// player in a small sign-in window of its own (FacebookSignInWindow.h), drawn on a canvas of its
// own above every other, where the player picks or types a test identity and confirms or cancels.
// Its access token is a signed identity assertion (the form the game API verifies, see
// engine/net/SignedEnvelope.h), keyed with the signing key it is initialised with: the same secret
// as the game API's `facebookSecret`. Every answer arrives on a later frame, on the main loop.
#include "engine/render/Texture.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

struct FacebookAccessToken {
    std::string userId;
    std::string tokenString;  // what the game API checks: the signed identity assertion
};

struct FacebookLoginResult {
    std::string error;  // "" unless the sign-in failed
    bool cancelled = false;
    std::optional<FacebookAccessToken> accessToken;
};

struct FacebookGraphResult {
    std::string error;  // "" unless the request failed
    bool cancelled = false;
    std::string rawResult;                               // the answer's JSON text
    std::map<std::string, std::string> resultDictionary;  // its text members
    std::shared_ptr<engine::render::Texture> texture;     // picture requests
};

// A test identity of the sign-in window.
struct FacebookTestUser {
    std::string name;
    std::string email;  // "" for a profile without an e-mail
};

class Facebook {
  public:
    struct InitOptions {
        std::string appId;
        std::string signingKey;  // the game API's facebookSecret
    };
    using InitCallback = std::function<void()>;
    using VisibilityCallback = std::function<void(bool isGameShown)>;
    using LoginCallback = std::function<void(const FacebookLoginResult&)>;
    using GraphCallback = std::function<void(const FacebookGraphResult&)>;

    virtual ~Facebook() = default;
    // Finishes on a later frame with `onInit`; an SDK already initialised answers at once.
    virtual void Init(const InitOptions& options, InitCallback onInit, VisibilityCallback onVisibility) = 0;
    virtual bool IsInitialized() const = 0;
    virtual void ActivateApp() = 0;
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback done) = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::optional<FacebookAccessToken> CurrentAccessToken() const = 0;
    // GET of a graph query ("/me?fields=id,name,email", "/me/picture?...").
    virtual void API(const std::string& query, GraphCallback done) = 0;
    virtual void LogOut() = 0;

    // The desktop stand-in unless another was installed.
    static Facebook& Current();
    static void Install(std::shared_ptr<Facebook> facebook);  // nullptr: a new desktop stand-in
};

class DesktopFacebook : public Facebook, public std::enable_shared_from_this<DesktopFacebook> {
  public:
    // The identities the sign-in window offers.
    static const std::vector<FacebookTestUser>& TestUsers();
    // The user id of an identity: the same name (case and outer spaces aside) is the same id.
    static std::string UserIdFor(std::string_view name);
    // How long an access token is good for.
    int tokenSeconds = 3600;
    // Unix seconds; the system clock unless set.
    std::function<std::int64_t()> clock;

    void Init(const InitOptions& options, InitCallback onInit, VisibilityCallback onVisibility) override;
    bool IsInitialized() const override { return initialized_; }
    void ActivateApp() override;
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback done) override;
    bool IsLoggedIn() const override { return user_.has_value(); }
    std::optional<FacebookAccessToken> CurrentAccessToken() const override { return token_; }
    void API(const std::string& query, GraphCallback done) override;
    void LogOut() override;

    // The sign-in window's answer (its buttons call these): the identity, or a cancel.
    void CompleteSignIn(const FacebookTestUser& user);
    void CancelSignIn();
    bool signInWindowOpen() const { return pendingLogin_ != nullptr; }

    // A generated square profile picture for a user id (the same id, the same picture).
    static std::shared_ptr<engine::render::Texture> PictureFor(std::string_view userId, int size = 128);

  private:
    std::int64_t Now() const;
    bool initializing_ = false, initialized_ = false;
    std::string signingKey_;
    std::vector<InitCallback> initWaiters_;
    VisibilityCallback visibility_;
    std::optional<FacebookTestUser> user_;
    std::optional<FacebookAccessToken> token_;
    std::shared_ptr<LoginCallback> pendingLogin_;
};

}  // namespace sdk
