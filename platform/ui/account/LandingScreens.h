/*
 * Declares the components that drive the account windows. Window components switch between whole
 * sections, while the e-mail and phone sections have components of their own, with their own
 * fields, checks and server callbacks. The window builders fill the public Ref members on a
 * template. When the window is cloned, RemapReferences has to point them at the clone's controls
 * before Awake binds handlers, or the live copy would listen to the template. Handlers take no
 * arguments and read what they need when they run, so the classes keep little state of their own.
 */
#pragma once
// The account windows of the landing container: the landing window (log in, sign up or link a
// further method), the log-in window with its e-mail and phone sections, the registration window
// with its e-mail and phone sections, the one-time-code window and the registration success
// window. Each reads what it was opened with from the container (LandingScreenUI) when it is
// shown; the controls are bound in Awake on the live copy of the canvas. The landing window is in
// LandingScreens.cpp, the log-in window in LoginScreens.cpp, the registration windows in
// RegistrationScreens.cpp, the one-time code in VerifyPhoneScreen.cpp.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Selectable.h"
#include "platform/net/Responses.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/shell/ShellElements.h"
#include "platform/ui/shell/Widgets.h"

#include <functional>
#include <string>

namespace platform {

// The landing container of the platform canvas, or null.
LandingScreenUI* LandingContainer();

// What every account screen shares: binding a button or a field to a member of the screen.
template <class Self>
class AccountScreen : public engine::ComponentT<Self> {
  protected:
    // The cast holds because a screen passes itself as Self (class X : AccountScreen<X>). Any
    // other Self would make the cast, and so the handler call, invalid.
    void Bind(const engine::Ref<ShellButton>& button, void (Self::*handler)()) {
        kit::Bind(button, static_cast<Self*>(this), handler);
    }
    // Calls the handler whenever the text inside the input changes. The new text is dropped, so
    // the handler has to read the field again. An unset input, or one without an inner text field,
    // is skipped silently. Listeners add up: binding the same handler twice runs it twice per
    // change, which is why this belongs in Awake and not in OnEnable.
    void BindChange(const engine::Ref<CustomInput>& input, void (Self::*handler)()) {
        if (auto* in = input.get())
            if (auto* field = in->textInput.get()) {
                // The listener holds a Ref and not the bare pointer, since the field may raise a
                // change after the screen is gone; get() then yields null and the handler is
                // skipped.
                engine::Ref<Self> self(static_cast<Self*>(this));
                field->onValueChanged.Add([self, handler](const std::string&) {
                    if (auto* s = self.get()) (s->*handler)();
                });
            }
    }
};

// ---- landing window ----

class LandingWindowUI : public AccountScreen<LandingWindowUI> {
  public:
    engine::Ref<ShellButton> withFacebookBtn, withEmailBtn, withPhoneBtn, loginOrSignUpInsteadBtn, closeBtn;
    engine::Ref<ShellText> withFacebookTextLabel, withEmailTextLabel, withPhoneTextLabel;
    engine::Ref<ShellText> registerOrLoginTextLabel, registerOrLoginActionTextLabel, landingWindowDescriptionText;
    // The object that holds the phone button, so the phone option can be switched on or off as a
    // whole, apart from the button inside it.
    engine::Ref<engine::GameObject> smsRegistrationOption;

    // The mode, kept in the container (ShowLandingWindow sets it, the switch flips IsLogin).
    bool IsLogin() const;
    // Linking is a mode of its own beside log-in and sign-up: the description the builder wrote is
    // the wording for it.
    bool IsLinking() const;

    void updateUIForLoginOrSignUp();

    void LoginWithFacebookBtn_OnClick();
    void LoginWithEmailBtn_OnClick();
    void LoginWithPhoneBtn_OnClick();
    void ToggleLoginSignUpBtn_OnClick();
    void CloseBtn_OnClick();

    // Shared with the log-in window's Facebook button.
    static void OnLoginFBResponse(const LoginResponse& response);
    // Like the response handlers beside it, this is static: it needs no window instance, so the
    // answer can be handled even when the window that sent the request is gone.
    static void OnLoginFBFailure(const std::string& error);
    static void OnRegisterFBResponse(const RegisterResponse& response);
    static void OnRegisterFBFailure(const std::string& error);
    static void OnEditProfileResponse(const EditProfileResponse& response);

    // Any new Ref to something inside the window has to be added here as well; one left out would
    // keep pointing at the template's object after cloning.
    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
};

// ---- log-in window ----

class LoginEmailUI : public AccountScreen<LoginEmailUI> {
  public:
    engine::Ref<CustomInput> emailField, passwordField;
    engine::Ref<ShellButton> loginBtn, showPasswordBtn, resetPasswordBtn;

    // Decides from the current text of both fields whether the log-in button may be pressed; run
    // again on each change and when the section is enabled.
    bool IsFormValid() const;
    void EmailField_OnValueChanged();
    void PasswordField_OnValueChanged();
    void ShowPasswordBtn_OnClick();
    void LoginBtn_OnClick();
    void ResetPasswordBtn_OnClick();

    // The server callbacks are instance methods, reached through a Ref to this section, so they
    // are skipped if the section no longer exists when the answer arrives.
    void OnLoginEmailResponse(const LoginResponse& response);
    void OnLoginEmailFailure(const std::string& error);
    void OnResetPasswordResponse(const Response& response);
    void OnResetPasswordFailure(const std::string& error);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
};

// The phone way in takes two steps: this section only asks for a code to be sent, and the
// one-time-code window takes over from there.
class LoginPhoneUI : public AccountScreen<LoginPhoneUI> {
  public:
    engine::Ref<CustomInput> phoneNumberField;
    engine::Ref<ShellButton> loginBtn;

    bool IsFormValid() const;
    void PhoneNumberField_OnValueChanged();
    void PhoneNumberPrefixField_OnValueChanged();
    void ContinueBtn_OnClick();

    void OnLoginPhoneResponse(const LoginResponse& response);
    void OnLoginPhoneFailure(const std::string& error);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
};

// Owns the two sections and the tabs, but not their fields: those belong to the LoginEmailUI and
// LoginPhoneUI components on the section objects.
class LoginWindowUI : public AccountScreen<LoginWindowUI> {
  public:
    engine::Ref<engine::GameObject> emailSection, phoneSection;
    engine::Ref<ShellButton> fbBtn, emailBtn, phoneBtn, backBtn;

    bool IsEmail() const;
    void FBBtn_OnClick();
    void PhoneBtn_OnClick();
    void EmailBtn_OnClick();
    void BackBtn_OnClick();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    // Shows one section and marks its tab; true means e-mail, false means phone.
    void ShowSection(bool email);
};

// ---- registration window ----

class RegistrationWindowUI : public AccountScreen<RegistrationWindowUI> {
  public:
    engine::Ref<ShellText> titleText;
    engine::Ref<engine::GameObject> emailSection, phoneSection;
    // There is one box per section, so acceptance is read separately through
    // IsAgreementAcceptedPhone and IsAgreementAcceptedEmail.
    engine::Ref<engine::ui::Toggle> agreementCheckboxPhone, agreementCheckboxEmail;
    engine::Ref<ShellButton> fbBtn, emailBtn, phoneBtn, backBtn, learnMoreBtn;
    engine::Ref<ShellButton> termsOfUseBtnEmail, privacyPolicyBtnEmail, termsOfUseBtnPhone, privacyPolicyBtnPhone;
    engine::Ref<ShellButton> loginBtnEmail, loginBtnPhone;

    // The platform's public page, opened by the learn-more link.
    static constexpr const char* kLearnMoreUrl = "https://www.quorvix.com";

    bool IsEmail() const;
    bool IsLinking() const;
    bool IsAgreementAcceptedEmail() const;
    bool IsAgreementAcceptedPhone() const;

    void FBBtn_OnClick();
    void EmailBtn_OnClick();
    void PhoneBtn_OnClick();
    void TermsOfUseBtn_OnClick();
    void PrivacyPolicyBtn_OnClick();
    void LearnMoreBtn_OnClick();
    void BackBtn_OnClick();
    void LoginBtn_OnClickEmail();
    void LoginBtn_OnClickPhone();

    static void OnRegisterFBResponse(const RegisterResponse& response);
    static void OnRegisterFBFailure(const std::string& error);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    // Same rule as in the log-in window: true means the e-mail section, false the phone section.
    void ShowSection(bool email);
};

// Sits on the e-mail section object, while the acceptance box and its links are held by the window
// component; mainRegistrationUI is the way back to them.
class RegistrationEmailUI : public AccountScreen<RegistrationEmailUI> {
  public:
    engine::Ref<ShellText> saveBtnText;
    // The two validity marks belong to the input fields themselves; the builder takes them from
    // CustomInput, so they have to be remapped together with the fields.
    engine::Ref<engine::GameObject> termsAndConditionsView, isValidEmail, isValidPassword;
    engine::Ref<CustomInput> emailField, passwordField;
    engine::Ref<ShellButton> continueBtn;
    engine::Ref<RegistrationWindowUI> mainRegistrationUI;

    void ContinueBtn_OnClick();
    void onEmailInputChange();
    void onPasswordInputChange();

    void OnRegisterEmailResponse(const RegisterResponse& response);
    void OnRegisterEmailFailure(const std::string& error);
    void OnEditProfileResponse(const EditProfileResponse& response);
    void OnEditProfileFailure(const std::string& error);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    std::string sentEmail_;  // the address of the request in flight
};

// The phone counterpart of RegistrationEmailUI, with the prefix as an input of its own beside the
// number.
class RegistrationPhoneUI : public AccountScreen<RegistrationPhoneUI> {
  public:
    engine::Ref<ShellText> saveBtnText;
    engine::Ref<engine::GameObject> termsAndConditionsView, isValidPrefixImage, isValidPhoneNumberImage;
    engine::Ref<CustomInput> phoneNumberField, phoneNumberPrefixField;
    engine::Ref<ShellButton> continueBtn;
    engine::Ref<RegistrationWindowUI> mainRegistrationUI;
    std::string combinedCountryCodeAndPhoneNumber;

    bool IsFormValid() const;
    void ContinueBtn_OnClick();
    void onPhoneNumberPrefixInputChange();
    void onPhoneNumberInputChange();

    void OnEditProfileResponse(const EditProfileResponse& response);
    void OnEditProfileFailure(const std::string& error);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
};

// ---- one-time code ----

class VerifyPhoneWindowUI : public AccountScreen<VerifyPhoneWindowUI> {
  public:
    engine::Ref<CustomInput> otpField;
    engine::Ref<ShellButton> backBtn, verifyBtn, resendBtn;
    engine::Ref<ShellText> phoneNumberText;

    bool IsRegistering() const;
    bool IsLinking() const;
    std::string PhoneNumberToVerify() const;

    // Takes what the back button should do, because this window is reached from more than one
    // flow; the log-in section, for one, passes an action that reopens the log-in window.
    void SetBackBtnAction(std::function<void()> action);
    void VerifyBtn_OnClick();
    void ResendBtn_OnClick();

    // The check of the code is answered with a LoginResponse, the same type the log-in requests
    // return.
    void OnVerifyPhoneResponse(const LoginResponse& response);
    void OnVerifyPhoneFailure(const std::string& error);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
};

// ---- registration success ----

class RegistrationSuccessUI : public AccountScreen<RegistrationSuccessUI> {
  public:
    engine::Ref<ShellButton> resendEmailButton, continueBtn;
    // Kept as an object and not as text, so the e-mail hint can be shown or hidden whole.
    engine::Ref<engine::GameObject> emailInstructions;

    bool IsEmail() const;
    void ResendEmailBtn_OnClick();
    void ContinueBtn_OnClick();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
};

}  // namespace platform
