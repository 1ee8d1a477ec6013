/*
 * Runs the landing window, which serves three modes: log in, link another sign-in method, or sign
 * up. Two flags on the landing container choose the mode, and they are read again at each redraw
 * and click, never cached here. Facebook goes straight to the web service, while e-mail and phone
 * open further windows. The reply handlers write the account into QuorvixPrefs before reporting to
 * Quorvix, because the report reads the user id back from there.
 */
#include "platform/ui/account/LandingScreens.h"

#include "engine/core/Log.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/ui/account/LandingParts.h"

namespace platform {

using engine::Log;
using namespace landing;

// Returns a non-owning pointer, null while the shell or its landing container does not exist, so
// callers test it.
LandingScreenUI* LandingContainer() {
    auto* ui = QuorvixUI::Instance();
    return ui ? ui->landingScreenUI.get() : nullptr;
}

// =============================================================================================
// Landing window

bool LandingWindowUI::IsLogin() const {
    // Without a container both this and IsLinking are false, and the window falls back to sign-up.
    auto* c = LandingContainer();
    return c && c->landing.IsLogin;
}

bool LandingWindowUI::IsLinking() const {
    auto* c = LandingContainer();
    return c && c->landing.IsLinking;
}

void LandingWindowUI::Awake() {
    // Bound once for all modes; the handlers pick their branch at click time, so switching modes
    // needs no rebinding.
    Bind(withFacebookBtn, &LandingWindowUI::LoginWithFacebookBtn_OnClick);
    Bind(withEmailBtn, &LandingWindowUI::LoginWithEmailBtn_OnClick);
    Bind(withPhoneBtn, &LandingWindowUI::LoginWithPhoneBtn_OnClick);
    Bind(loginOrSignUpInsteadBtn, &LandingWindowUI::ToggleLoginSignUpBtn_OnClick);
    Bind(closeBtn, &LandingWindowUI::CloseBtn_OnClick);
}

void LandingWindowUI::OnEnable() {
    // The linking mode may have hidden some of these, and the other two modes do not show them
    // again. Without this reset a later log-in could lack a button.
    SetVisible(withFacebookBtn, true);
    SetVisible(withEmailBtn, true);
    SetVisible(withPhoneBtn, true);
    updateUIForLoginOrSignUp();
}

void LandingWindowUI::updateUIForLoginOrSignUp() {
    SetActive(smsRegistrationOption, QuorvixPrefs::SMSAvailable());
    // Log-in is tested before linking here and in the click handlers, so it wins if both flags are
    // set.
    if (IsLogin()) {
        SetText(withFacebookTextLabel, "Log in with FB");
        SetText(withEmailTextLabel, "Log in with email");
        SetText(withPhoneTextLabel, "Log in with phone");
        SetText(registerOrLoginTextLabel, "Need an account?");
        SetText(registerOrLoginActionTextLabel, "REGISTER");
        SetText(landingWindowDescriptionText, "Log in to your Quorvix account to get back into the tournament arena");
        SetVisible(loginOrSignUpInsteadBtn, true);
    } else if (IsLinking()) {
        SetText(withEmailTextLabel, "Link email");
        SetText(withFacebookTextLabel, "Link FB");
        SetText(withPhoneTextLabel, "Link phone");
        SetText(landingWindowDescriptionText, "Add another way to sign in to your Quorvix account");
        SetVisible(loginOrSignUpInsteadBtn, false);
        // Offers just the methods still missing: with an e-mail stored, the phone unverified and
        // no Facebook id, the phone and Facebook buttons remain.
        SetVisible(withEmailBtn, QuorvixPrefs::Email().empty());
        SetVisible(withPhoneBtn, !QuorvixPrefs::IsPhoneVerified());
        SetVisible(withFacebookBtn, QuorvixPrefs::FacebookID().empty());
    } else {
        SetText(withFacebookTextLabel, "Use FB");
        SetText(withEmailTextLabel, "Use email");
        SetText(withPhoneTextLabel, "Use phone");
        SetText(registerOrLoginTextLabel, "Have an account?");
        SetText(registerOrLoginActionTextLabel, "LOG IN");
        SetText(landingWindowDescriptionText,
                "Choose the most convenient way to save your progress and create your Quorvix account");
        SetVisible(loginOrSignUpInsteadBtn, true);
    }
}

void LandingWindowUI::LoginWithFacebookBtn_OnClick() {
    auto* ws = WS();
    if (!ws) return;
    if (IsLogin()) {
        // The handlers are passed without an object, and their bodies use no member of the window.
        ws->LoginFB(&LandingWindowUI::OnLoginFBResponse, &LandingWindowUI::OnLoginFBFailure);
    } else if (IsLinking()) {
        ws->LinkFB(&LandingWindowUI::OnEditProfileResponse, &LandingWindowUI::OnLoginFBFailure);
    } else {
        // Sign-up alone raises the bar here, so both of its handlers lower it before anything
        // else.
        ShowLoadingBar();
        ws->RegisterFB(&LandingWindowUI::OnRegisterFBResponse, &LandingWindowUI::OnRegisterFBFailure);
    }
}

void LandingWindowUI::LoginWithEmailBtn_OnClick() {
    auto* ui = QuorvixUI::Instance();
    auto* c = LandingContainer();
    if (IsLogin()) {
        if (ui) ui->ShowLoginWindow(true);
    } else if (c) {
        // The linking flag goes along because the registration window is opened for both sign-up
        // and linking.
        c->ShowRegistrationWindowEmail(IsLinking());
    }
}

void LandingWindowUI::LoginWithPhoneBtn_OnClick() {
    auto* ui = QuorvixUI::Instance();
    auto* c = LandingContainer();
    if (IsLogin()) {
        if (ui) ui->ShowLoginWindow(false);
    } else if (c) {
        c->ShowRegistrationWindowPhone(IsLinking());
    }
}

void LandingWindowUI::ToggleLoginSignUpBtn_OnClick() {
    if (auto* c = LandingContainer()) c->landing.IsLogin = !c->landing.IsLogin;
    // Redraws at once, since flipping the flag alone changes nothing on screen.
    updateUIForLoginOrSignUp();
}

void LandingWindowUI::CloseBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->HideLandingWindow();
}

void LandingWindowUI::OnLoginFBResponse(const LoginResponse& response) {
    if (!Succeeded(response)) {
        Log::Info("{}", response.message);
        Popup("ERROR", "There was an error: " + response.message);
        return;
    }
    // Must come before ReportLoggedIn: with id 42 the preference is set first, then "42" is
    // reported. Reversed, the previous id would go out.
    KeepSignIn(*response.data);
    QuorvixPrefs::SetEmail(response.data->email);
    ReportLoggedIn();
}

void LandingWindowUI::OnLoginFBFailure(const std::string& error) {
    Log::Info("{}", error);
    // Other errors are logged without a popup.
    if (Is401(error)) Popup("ERROR", "You need to register first.");
}

void LandingWindowUI::OnRegisterFBResponse(const RegisterResponse& response) {
    HideLoadingBar();
    if (!Succeeded(response)) {
        FBSignUpRefused(response.message, "There was an error: " + response.message);
        return;
    }
    // Stored ahead of ReportRegistered below, which reads it back.
    QuorvixPrefs::SetUserId(response.data->id);
    // The stored picture is its PNG (in Base64): sent as it is, nothing decoded.
    if (const std::string pic = QuorvixPrefs::ProfilePic(); !pic.empty()) {
        auto png = QuorvixUtils::Base64Decode(pic);
        // Both the service and a decoded picture are needed; the upload then runs as its own task
        // and takes over the bytes.
        if (auto* ws = WS(); ws && png)
            ws->StartTask(ws->UploadProfilePicPng(
                std::move(*png), [](const std::string&) { Log::Info("Successfully uploaded profile picture."); },
                [](const std::string&) { Log::Info("Error uploading profile image.  Please try again."); }));
        else
            Log::Info("Error uploading profile image.  Please try again.");
    }
    // Reached whatever became of the picture: a failed upload is logged and does not undo the
    // registration.
    if (auto* ui = QuorvixUI::Instance()) ui->ShowRegistrationSuccessWindow(false);
    ReportRegistered();
}

void LandingWindowUI::OnRegisterFBFailure(const std::string& error) {
    HideLoadingBar();
    // Also clears the stored e-mail and username, which linking mode would otherwise read as an
    // account's own.
    FBSignUpRefused(error, error);
}

void LandingWindowUI::OnEditProfileResponse(const EditProfileResponse& response) {
    if (response.IsSuccess()) {
        Popup("SUCCESS", "Successfully linked your account");
        if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
    } else {
        Popup("ERROR", "Failed to save changes.");
    }
}

void LandingWindowUI::RemapReferences(const engine::CloneMap& map) {
    // Lists each widget this window's code uses; a newly added reference belongs here too, so that
    // cloning remaps it.
    map.RemapAll(withFacebookBtn, withEmailBtn, withPhoneBtn, loginOrSignUpInsteadBtn, closeBtn,
                 withFacebookTextLabel, withEmailTextLabel, withPhoneTextLabel, registerOrLoginTextLabel,
                 registerOrLoginActionTextLabel, landingWindowDescriptionText, smsRegistrationOption);
}

}  // namespace platform
