#pragma once
// The Facebook sign-in of the web service: log in with read permissions through the Facebook SDK
// (sdk/facebook), then the two graph requests (name and e-mail, then the picture), ending in one
// of two callbacks. One set of callbacks: a new request replaces those of one still running.
// A request made before the SDK has finished initialising, or a log-in after which the SDK
// reports no user, ends through the failure callback (so the web service's loading bar goes).
#include "engine/render/Texture.h"
#include "platform/net/QuorvixWebService.h"
#include "sdk/facebook/Facebook.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class QuorvixFBHelper : public FacebookSignIn, public std::enable_shared_from_this<QuorvixFBHelper> {
  public:
    using RegisterCallback = std::function<void(const std::string& userId, const std::string& email,
                                                const std::string& username,
                                                std::shared_ptr<engine::render::Texture> picture)>;
    using LoginCallback =
        std::function<void(const std::string& userId, const std::string& email, const std::string& username)>;
    using FailureCallbackType = std::function<void(const std::string& message)>;

    static constexpr const char* usernameQuery = "/me?fields=id,name,email";
    static constexpr const char* profilePicQuery = "/me/picture?type=square&width=750&height=750";
    static constexpr const char* kCancelled = "Facebook login failed/cancelled.";
    static constexpr const char* kNotReady = "Facebook is still starting. Please try again.";

    // Starts the SDK (`signingKey`: the client configuration's facebookSecret). Use Create, so
    // that the SDK's answers can reach the helper.
    static std::shared_ptr<QuorvixFBHelper> Create(std::string signingKey);

    std::string UserId, Username, Email;
    RegisterCallback RegisterSuccessCallback;
    LoginCallback LoginSuccessCallback;
    FailureCallbackType FailureCallback;
    bool isRegistering = false;

    void RegisterRequest(RegisterCallback successCallback, FailureCallbackType failureCallback);
    void LoginRequest(LoginCallback successCallback, FailureCallbackType failureCallback);

    // ---- the SDK's answers ----
    void InitCallback();
    void OnVisibilityChanged(bool isGameShown);
    void AuthCallback(const sdk::FacebookLoginResult& result);
    void OnUsernameResponse(const sdk::FacebookGraphResult& result,
                            std::shared_ptr<engine::render::Texture> newImageToUpload);

    // ---- FacebookSignIn (the web service's side) ----
    void Login(OnIdentity onSuccess, OnError onFailure) override;
    void Register(OnIdentity onSuccess, OnError onFailure) override;
    void Logout() override;

  private:
    explicit QuorvixFBHelper(std::string signingKey) : signingKey_(std::move(signingKey)) {}
    void Start();
    void BeginLogIn();
    void Fail(const std::string& message);
    std::string signingKey_;
};

}  // namespace platform
