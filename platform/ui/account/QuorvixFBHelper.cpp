/*
 * Signs the player in through the Facebook SDK and passes the id, e-mail, name and, for a
 * registration, the picture to the caller. A request stores its callbacks, then runs from
 * BeginLogIn through AuthCallback and two Graph queries to OnUsernameResponse, which picks the
 * callback by `isRegistering`. There is one set of these fields, so a second request started
 * before the first has ended takes over its answer. SDK callbacks hold weak pointers: an answer
 * that comes after the helper is gone is dropped. Login and Register wrap the same path and
 * deliver a FacebookIdentity.
 */
#include "platform/ui/account/QuorvixFBHelper.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "platform/core/QuorvixUtils.h"

namespace platform {

using engine::Log;

std::shared_ptr<QuorvixFBHelper> QuorvixFBHelper::Create(std::string signingKey) {
    // Start cannot move into the constructor: it calls weak_from_this, which yields an empty
    // pointer until a shared_ptr owns the object.
    auto helper = std::shared_ptr<QuorvixFBHelper>(new QuorvixFBHelper(std::move(signingKey)));
    helper->Start();
    return helper;
}

void QuorvixFBHelper::Start() {
    auto& fb = sdk::Facebook::Current();
    // The SDK object is shared by the whole program and may already be running when another helper
    // is created; it is then just activated, not initialised twice.
    if (fb.IsInitialized()) {
        fb.ActivateApp();
        return;
    }
    std::weak_ptr<QuorvixFBHelper> weak = weak_from_this();
    fb.Init({"", signingKey_},
            [weak] {
                if (auto s = weak.lock()) s->InitCallback();
            },
            [weak](bool shown) {
                if (auto s = weak.lock()) s->OnVisibilityChanged(shown);
            });
}

// A failed start is logged and not reported to a caller. Later requests find the SDK uninitialised
// in BeginLogIn and fail there with `kNotReady`.
void QuorvixFBHelper::InitCallback() {
    auto& fb = sdk::Facebook::Current();
    if (fb.IsInitialized())
        fb.ActivateApp();
    else
        Log::Info("Failed to Initialize the Facebook SDK");
}

// Game time stands still while the SDK covers the game. Coming back sets the scale to 1, whatever
// it was before.
void QuorvixFBHelper::OnVisibilityChanged(bool isGameShown) {
    engine::Time::SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void QuorvixFBHelper::Fail(const std::string& message) {
    // Calls a copy, because the callback may start a new request and so replace FailureCallback
    // while it is still running.
    if (auto cb = FailureCallback) cb(message);
}

void QuorvixFBHelper::RegisterRequest(RegisterCallback successCallback, FailureCallbackType failureCallback) {
    RegisterSuccessCallback = std::move(successCallback);
    FailureCallback = std::move(failureCallback);
    // Set before BeginLogIn, which can call the failure callback before it returns.
    isRegistering = true;
    BeginLogIn();
}

void QuorvixFBHelper::LoginRequest(LoginCallback successCallback, FailureCallbackType failureCallback) {
    LoginSuccessCallback = std::move(successCallback);
    FailureCallback = std::move(failureCallback);
    isRegistering = false;
    BeginLogIn();
}

void QuorvixFBHelper::BeginLogIn() {
    auto& fb = sdk::Facebook::Current();
    if (!fb.IsInitialized()) {
        // Nothing would ever answer this request: end it now, so the caller's loading bar goes.
        Log::Info("Facebook request before the SDK finished initialising");
        Fail(kNotReady);
        return;
    }
    std::weak_ptr<QuorvixFBHelper> weak = weak_from_this();
    fb.LogInWithReadPermissions({"public_profile", "email"}, [weak](const sdk::FacebookLoginResult& r) {
        if (auto s = weak.lock()) s->AuthCallback(r);
    });
}

void QuorvixFBHelper::AuthCallback(const sdk::FacebookLoginResult& result) {
    // A refusal by the player and an SDK error end alike: the caller receives `kCancelled`, not
    // the SDK's own text.
    if (!result.error.empty() || result.cancelled) {
        Log::Info("{}", kCancelled);
        Fail(kCancelled);
        return;
    }
    auto& fb = sdk::Facebook::Current();
    const auto token = fb.CurrentAccessToken();
    UserId = token ? token->userId : std::string();
    Log::Info("{}", UserId);
    Log::Info("Logged into facebook");
    if (!fb.IsLoggedIn() || UserId.empty()) {
        // A sign-in without a user to ask about: it ends here, as a failed one.
        Log::Info("Facebook reported no logged-in user");
        Fail(kCancelled);
        return;
    }
    std::weak_ptr<QuorvixFBHelper> weak = weak_from_this();
    // The picture is asked for after the profile has answered, even if that answer is an error;
    // OnUsernameResponse judges it at the end. `profile` is captured by value because the
    // reference is not sure to outlive its callback.
    fb.API(usernameQuery, [weak](const sdk::FacebookGraphResult& profile) {
        auto s = weak.lock();
        if (!s) return;
        Log::Info("{}", profile.rawResult);
        sdk::Facebook::Current().API(profilePicQuery, [weak, profile](const sdk::FacebookGraphResult& picture) {
            auto s2 = weak.lock();
            if (!s2) return;
            Log::Info("FACEBOOK GET PICTURE RESULT {}", picture.rawResult);
            s2->OnUsernameResponse(profile, picture.texture);
        });
    });
}

void QuorvixFBHelper::OnUsernameResponse(const sdk::FacebookGraphResult& result,
                                         std::shared_ptr<engine::render::Texture> newImageToUpload) {
    if (!result.error.empty() || result.cancelled) {
        Fail(result.error);
        return;
    }
    Log::Info("FACEBOOK RESULTS DICTIONARY");
    const auto& d = result.resultDictionary;
    const auto name = d.find("name"), email = d.find("email");
    // One of the two is enough to go on, since an account may share no e-mail; the missing one
    // becomes an empty string.
    if (name == d.end() && email == d.end()) {
        for (const auto& [k, v] : d) Log::Info("dictionary data is --- {}: {}", k, v);
        Log::Info("calling");
        Fail(result.error);
        return;
    }
    Username = name != d.end() ? name->second : std::string();
    Email = email != d.end() ? email->second : std::string();
    if (isRegistering) {
        // The picture goes to a registration alone; a log-in ignores it.
        if (auto cb = RegisterSuccessCallback) cb(UserId, Email, Username, std::move(newImageToUpload));
    } else if (auto cb = LoginSuccessCallback) {
        cb(UserId, Email, Username);
    }
}

void QuorvixFBHelper::Logout() {
    auto& fb = sdk::Facebook::Current();
    if (fb.IsInitialized() && fb.IsLoggedIn()) fb.LogOut();
}

// ---- the web service's side ----

namespace {
std::string Assertion() {
    // Read when the identity is built, after the sign-in, so it is the new session's token;
    // without one the result is empty.
    const auto token = sdk::Facebook::Current().CurrentAccessToken();
    return token ? token->tokenString : std::string();
}
}  // namespace

void QuorvixFBHelper::Login(OnIdentity onSuccess, OnError onFailure) {
    LoginRequest(
        [onSuccess](const std::string& id, const std::string& email, const std::string& name) {
            // The callback brings e-mail before name, but the identity takes name before e-mail.
            // All are strings, so a swap would compile unnoticed.
            if (onSuccess) onSuccess(FacebookIdentity{id, name, email, "", Assertion()});
        },
        std::move(onFailure));
}

void QuorvixFBHelper::Register(OnIdentity onSuccess, OnError onFailure) {
    RegisterRequest(
        [onSuccess](const std::string& id, const std::string& email, const std::string& name,
                    std::shared_ptr<engine::render::Texture> picture) {
            std::string png;
            if (picture && picture->width() > 0) {
                // A picture that cannot be encoded must not cost the player the registration:
                // `png` stays empty and the identity is still delivered.
                try {
                    png = QuorvixUtils::TextureToString(*picture);
                } catch (const std::exception& e) {
                    Log::Warning("Facebook picture not kept: {}", e.what());
                }
            }
            if (onSuccess) onSuccess(FacebookIdentity{id, name, email, png, Assertion()});
        },
        std::move(onFailure));
}

}  // namespace platform
