#include "platform/ui/account/LandingScreens.h"

#include "engine/core/Log.h"
#include "engine/device/UrlLauncher.h"
#include "engine/ui/InputField.h"
#include "platform/facade/Quorvix.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"

#include <algorithm>
#include <cctype>

namespace platform {

using engine::Log;

namespace {

QuorvixWebService* WS() {
    return QuorvixWebService::Instance();
}

void Popup(const std::string& heading, const std::string& msg) {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowPopup(heading, msg);
}

void ShowLoadingBar() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoadingBar();
}

void HideLoadingBar() {
    if (auto* ui = QuorvixUI::Instance()) ui->HideLoadingBar();
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool Is401(const std::string& error) {
    return Lower(error).find("401") != std::string::npos;
}

std::string StoredUserId() {
    return std::to_string(QuorvixPrefs::UserId());
}

// A fixed refusal text, followed by the server's own reason when it says something more.
std::string WithServerMessage(const std::string& fixed, const std::string& message) {
    if (message.empty() || message == fixed) return fixed;
    return fixed + "\n" + message;
}

std::string TextOf(const engine::Ref<CustomInput>& input) {
    auto* in = input.get();
    return in ? in->text() : std::string();
}

void SetActive(const engine::Ref<engine::GameObject>& go, bool active) {
    if (auto* g = go.get()) g->SetActive(active);
}

void SetVisible(const engine::Ref<ShellButton>& b, bool active) {
    if (auto* btn = b.get()) btn->gameObject().SetActive(active);
}

void SetText(const engine::Ref<ShellText>& t, const std::string& text) {
    if (auto* s = t.get()) s->text = text;
}

void SetInteractable(const engine::Ref<ShellButton>& b, bool on) {
    if (auto* btn = b.get()) btn->interactable = on;
}

void ReportLoggedIn() {
    if (auto* q = Quorvix::Instance()) q->ReportUserLoggedIn(StoredUserId());
}

void ReportRegistered() {
    if (auto* q = Quorvix::Instance()) q->ReportUserRegistered(StoredUserId());
}

// The chosen section's tab is underlined and bright, the other dimmed.
void SelectTabs(const engine::Ref<ShellButton>& email, const engine::Ref<ShellButton>& phone, bool emailShown) {
    for (auto [button, on] : {std::pair{email.get(), emailShown}, std::pair{phone.get(), !emailShown}})
        if (button)
            if (auto* tab = button->gameObject().GetComponent<CustomButton>()) {
                if (on)
                    tab->SelectBtn();
                else
                    tab->DeselectBtn();
            }
}

// A reply that claims success but carries no data cannot be acted upon: it is reported as a
// refusal with its message.
template <class R>
bool Succeeded(const R& r) {
    return r.IsSuccess() && r.data.has_value();
}

}  // namespace

LandingScreenUI* LandingContainer() {
    auto* ui = QuorvixUI::Instance();
    return ui ? ui->landingScreenUI.get() : nullptr;
}

// =============================================================================================
// Landing window

bool LandingWindowUI::IsLogin() const {
    auto* c = LandingContainer();
    return c && c->landing.IsLogin;
}

bool LandingWindowUI::IsLinking() const {
    auto* c = LandingContainer();
    return c && c->landing.IsLinking;
}

void LandingWindowUI::Awake() {
    Bind(withFacebookBtn, &LandingWindowUI::LoginWithFacebookBtn_OnClick);
    Bind(withEmailBtn, &LandingWindowUI::LoginWithEmailBtn_OnClick);
    Bind(withPhoneBtn, &LandingWindowUI::LoginWithPhoneBtn_OnClick);
    Bind(loginOrSignUpInsteadBtn, &LandingWindowUI::ToggleLoginSignUpBtn_OnClick);
    Bind(closeBtn, &LandingWindowUI::CloseBtn_OnClick);
}

void LandingWindowUI::OnEnable() {
    SetVisible(withFacebookBtn, true);
    SetVisible(withEmailBtn, true);
    SetVisible(withPhoneBtn, true);
    updateUIForLoginOrSignUp();
}

void LandingWindowUI::updateUIForLoginOrSignUp() {
    SetActive(smsRegistrationOption, QuorvixPrefs::SMSAvailable());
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
        ws->LoginFB(&LandingWindowUI::OnLoginFBResponse, &LandingWindowUI::OnLoginFBFailure);
    } else if (IsLinking()) {
        ws->LinkFB(&LandingWindowUI::OnEditProfileResponse, &LandingWindowUI::OnLoginFBFailure);
    } else {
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
    const auto& d = *response.data;
    QuorvixPrefs::SetUserId(d.id);
    QuorvixPrefs::SetProfilePicUrl(d.image);
    QuorvixPrefs::SetEmail(d.email);
    QuorvixPrefs::SetAccessToken(d.token);
    QuorvixPrefs::SetRefreshToken(d.refresh);
    ReportLoggedIn();
}

void LandingWindowUI::OnLoginFBFailure(const std::string& error) {
    Log::Info("{}", error);
    if (Is401(error)) Popup("ERROR", "You need to register first.");
}

void LandingWindowUI::OnRegisterFBResponse(const RegisterResponse& response) {
    HideLoadingBar();
    if (!Succeeded(response)) {
        Log::Info("{}", response.message);
        Popup("ERROR", "There was an error: " + response.message);
        QuorvixPrefs::SetEmail("");
        QuorvixPrefs::SetUsername("");
        return;
    }
    QuorvixPrefs::SetUserId(response.data->id);
    // The stored picture is its PNG (in Base64): sent as it is, nothing decoded.
    if (const std::string pic = QuorvixPrefs::ProfilePic(); !pic.empty()) {
        auto png = QuorvixUtils::Base64Decode(pic);
        if (auto* ws = WS(); ws && png)
            ws->StartTask(ws->UploadProfilePicPng(
                std::move(*png), [](const std::string&) { Log::Info("Successfully uploaded profile picture."); },
                [](const std::string&) { Log::Info("Error uploading profile image.  Please try again."); }));
        else
            Log::Info("Error uploading profile image.  Please try again.");
    }
    if (auto* ui = QuorvixUI::Instance()) ui->ShowRegistrationSuccessWindow(false);
    ReportRegistered();
}

void LandingWindowUI::OnRegisterFBFailure(const std::string& error) {
    HideLoadingBar();
    Log::Info("{}", error);
    Popup("ERROR", error);
    QuorvixPrefs::SetEmail("");
    QuorvixPrefs::SetUsername("");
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
    withFacebookBtn = map.Remap(withFacebookBtn);
    withEmailBtn = map.Remap(withEmailBtn);
    withPhoneBtn = map.Remap(withPhoneBtn);
    loginOrSignUpInsteadBtn = map.Remap(loginOrSignUpInsteadBtn);
    closeBtn = map.Remap(closeBtn);
    withFacebookTextLabel = map.Remap(withFacebookTextLabel);
    withEmailTextLabel = map.Remap(withEmailTextLabel);
    withPhoneTextLabel = map.Remap(withPhoneTextLabel);
    registerOrLoginTextLabel = map.Remap(registerOrLoginTextLabel);
    registerOrLoginActionTextLabel = map.Remap(registerOrLoginActionTextLabel);
    landingWindowDescriptionText = map.Remap(landingWindowDescriptionText);
    smsRegistrationOption = map.Remap(smsRegistrationOption);
}

// =============================================================================================
// Log-in window

bool LoginWindowUI::IsEmail() const {
    auto* c = LandingContainer();
    return !c || c->login.IsEmail;
}

void LoginWindowUI::Awake() {
    Bind(fbBtn, &LoginWindowUI::FBBtn_OnClick);
    Bind(emailBtn, &LoginWindowUI::EmailBtn_OnClick);
    Bind(phoneBtn, &LoginWindowUI::PhoneBtn_OnClick);
    Bind(backBtn, &LoginWindowUI::BackBtn_OnClick);
}

void LoginWindowUI::OnEnable() {
    ShowSection(IsEmail());
}

void LoginWindowUI::ShowSection(bool email) {
    SetActive(phoneSection, !email);
    SetActive(emailSection, email);
    SelectTabs(emailBtn, phoneBtn, email);
}

void LoginWindowUI::FBBtn_OnClick() {
    if (auto* ws = WS()) ws->LoginFB(&LandingWindowUI::OnLoginFBResponse, &LandingWindowUI::OnLoginFBFailure);
}

void LoginWindowUI::PhoneBtn_OnClick() {
    ShowSection(false);
}

void LoginWindowUI::EmailBtn_OnClick() {
    ShowSection(true);
}

void LoginWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLandingWindow(true, false);
}

void LoginWindowUI::RemapReferences(const engine::CloneMap& map) {
    emailSection = map.Remap(emailSection);
    phoneSection = map.Remap(phoneSection);
    fbBtn = map.Remap(fbBtn);
    emailBtn = map.Remap(emailBtn);
    phoneBtn = map.Remap(phoneBtn);
    backBtn = map.Remap(backBtn);
}

// ---- e-mail section ----

void LoginEmailUI::Awake() {
    SetInteractable(loginBtn, false);
    Bind(loginBtn, &LoginEmailUI::LoginBtn_OnClick);
    Bind(showPasswordBtn, &LoginEmailUI::ShowPasswordBtn_OnClick);
    Bind(resetPasswordBtn, &LoginEmailUI::ResetPasswordBtn_OnClick);
    BindChange(emailField, &LoginEmailUI::EmailField_OnValueChanged);
    BindChange(passwordField, &LoginEmailUI::PasswordField_OnValueChanged);
}

void LoginEmailUI::OnEnable() {
    if (auto* f = emailField.get()) f->SetText("");
    if (auto* f = passwordField.get()) f->SetText("");
    SetInteractable(loginBtn, IsFormValid());
}

bool LoginEmailUI::IsFormValid() const {
    return QuorvixUtils::IsEmailValid(TextOf(emailField)) && QuorvixUtils::IsPasswordValid(TextOf(passwordField));
}

void LoginEmailUI::EmailField_OnValueChanged() {
    SetInteractable(loginBtn, IsFormValid());
}

void LoginEmailUI::PasswordField_OnValueChanged() {
    SetInteractable(loginBtn, IsFormValid());
}

void LoginEmailUI::ShowPasswordBtn_OnClick() {
    auto* in = passwordField.get();
    auto* field = in ? in->textInput.get() : nullptr;
    if (!field) return;
    ShellText* label = showPasswordBtn ? showPasswordBtn->gameObject().GetComponentInChildren<ShellText>(true) : nullptr;
    if (field->contentType == engine::ui::InputField::ContentType::Password) {
        field->contentType = engine::ui::InputField::ContentType::Standard;
        if (label) label->text = "HIDE";
    } else {
        field->contentType = engine::ui::InputField::ContentType::Password;
        if (label) label->text = "SHOW";
    }
    field->ForceLabelUpdate();
}

void LoginEmailUI::LoginBtn_OnClick() {
    const std::string email = TextOf(emailField), password = TextOf(passwordField);
    if (!QuorvixUtils::IsEmailValid(email)) {
        Popup("ERROR", "Please enter a valid email address.");
        return;
    }
    if (!QuorvixUtils::IsPasswordValid(password)) {
        Popup("ERROR", "Password must be at least 8 characters long.");
        return;
    }
    auto* ws = WS();
    if (!ws) return;
    engine::Ref<LoginEmailUI> self(this);
    ws->LoginEmail(
        email, password,
        [self, email](const LoginResponse& r) {
            // The address is kept only once the server has accepted it.
            if (Succeeded(r)) QuorvixPrefs::SetEmail(email);
            if (auto* s = self.get()) s->OnLoginEmailResponse(r);
        },
        [self](const std::string& e) {
            if (auto* s = self.get()) s->OnLoginEmailFailure(e);
        });
}

void LoginEmailUI::OnLoginEmailResponse(const LoginResponse& response) {
    if (!Succeeded(response)) {
        Popup("ERROR", response.message);
        return;
    }
    const auto& d = *response.data;
    QuorvixPrefs::SetUserId(d.id);
    QuorvixPrefs::SetAccessToken(d.token);
    QuorvixPrefs::SetRefreshToken(d.refresh);
    QuorvixPrefs::SetProfilePicUrl(d.image);
    ReportLoggedIn();
}

void LoginEmailUI::OnLoginEmailFailure(const std::string& error) {
    Log::Info("{}", error);
    Popup("ERROR", Is401(error) ? "Invalid email/password." : error);
}

void LoginEmailUI::ResetPasswordBtn_OnClick() {
    const std::string email = TextOf(emailField);
    if (!QuorvixUtils::IsEmailValid(email)) {
        Popup("ERROR", "Please enter a valid email address.");
        return;
    }
    auto* ws = WS();
    if (!ws) return;
    engine::Ref<LoginEmailUI> self(this);
    ws->ResetPassword(
        email,
        [self](const Response& r) {
            if (auto* s = self.get()) s->OnResetPasswordResponse(r);
        },
        [self](const std::string& e) {
            if (auto* s = self.get()) s->OnResetPasswordFailure(e);
        });
}

void LoginEmailUI::OnResetPasswordResponse(const Response& response) {
    Popup(response.IsSuccess() ? "SUCCESS" : "ERROR", response.message);
}

void LoginEmailUI::OnResetPasswordFailure(const std::string& error) {
    Log::Info("{}", error);
}

void LoginEmailUI::RemapReferences(const engine::CloneMap& map) {
    emailField = map.Remap(emailField);
    passwordField = map.Remap(passwordField);
    loginBtn = map.Remap(loginBtn);
    showPasswordBtn = map.Remap(showPasswordBtn);
    resetPasswordBtn = map.Remap(resetPasswordBtn);
}

// ---- phone section ----

void LoginPhoneUI::Awake() {
    SetInteractable(loginBtn, false);
    Bind(loginBtn, &LoginPhoneUI::ContinueBtn_OnClick);
    BindChange(phoneNumberField, &LoginPhoneUI::PhoneNumberField_OnValueChanged);
}

void LoginPhoneUI::OnEnable() {
    if (auto* f = phoneNumberField.get()) f->SetText("");
    SetInteractable(loginBtn, IsFormValid());
}

bool LoginPhoneUI::IsFormValid() const {
    return QuorvixUtils::IsPhoneNumberValid(TextOf(phoneNumberField));
}

void LoginPhoneUI::PhoneNumberField_OnValueChanged() {
    SetInteractable(loginBtn, IsFormValid());
}

void LoginPhoneUI::PhoneNumberPrefixField_OnValueChanged() {
    SetInteractable(loginBtn, IsFormValid());
}

void LoginPhoneUI::ContinueBtn_OnClick() {
    if (!IsFormValid()) {
        Popup("ERROR", "Please enter your phone number.");
        return;
    }
    QuorvixPrefs::SetPhoneNumber("+1" + TextOf(phoneNumberField));
    auto* ws = WS();
    if (!ws) return;
    engine::Ref<LoginPhoneUI> self(this);
    ws->LoginPhone(
        QuorvixPrefs::PhoneNumber(),
        [self](const LoginResponse& r) {
            if (auto* s = self.get()) s->OnLoginPhoneResponse(r);
        },
        [self](const std::string& e) {
            if (auto* s = self.get()) s->OnLoginPhoneFailure(e);
        });
}

void LoginPhoneUI::OnLoginPhoneResponse(const LoginResponse& response) {
    if (!response.IsSuccess()) {
        Popup("ERROR", response.message);
        return;
    }
    if (auto* ui = QuorvixUI::Instance())
        ui->ShowVerifyPhoneWindow(QuorvixPrefs::PhoneNumber(), false, [] {
            if (auto* u = QuorvixUI::Instance()) u->ShowLoginWindow(true);
        });
}

void LoginPhoneUI::OnLoginPhoneFailure(const std::string& error) {
    Log::Info("{}", error);
}

void LoginPhoneUI::RemapReferences(const engine::CloneMap& map) {
    phoneNumberField = map.Remap(phoneNumberField);
    loginBtn = map.Remap(loginBtn);
}

// =============================================================================================
// Registration window

bool RegistrationWindowUI::IsEmail() const {
    auto* c = LandingContainer();
    return !c || c->registration.IsEmail;
}

bool RegistrationWindowUI::IsLinking() const {
    auto* c = LandingContainer();
    return c && c->registration.IsLinking;
}

bool RegistrationWindowUI::IsAgreementAcceptedEmail() const {
    auto* t = agreementCheckboxEmail.get();
    return t && t->isOn();
}

bool RegistrationWindowUI::IsAgreementAcceptedPhone() const {
    auto* t = agreementCheckboxPhone.get();
    return t && t->isOn();
}

void RegistrationWindowUI::Awake() {
    Bind(fbBtn, &RegistrationWindowUI::FBBtn_OnClick);
    Bind(emailBtn, &RegistrationWindowUI::EmailBtn_OnClick);
    Bind(phoneBtn, &RegistrationWindowUI::PhoneBtn_OnClick);
    Bind(backBtn, &RegistrationWindowUI::BackBtn_OnClick);
    Bind(learnMoreBtn, &RegistrationWindowUI::LearnMoreBtn_OnClick);
    Bind(termsOfUseBtnEmail, &RegistrationWindowUI::TermsOfUseBtn_OnClick);
    Bind(termsOfUseBtnPhone, &RegistrationWindowUI::TermsOfUseBtn_OnClick);
    Bind(privacyPolicyBtnEmail, &RegistrationWindowUI::PrivacyPolicyBtn_OnClick);
    Bind(privacyPolicyBtnPhone, &RegistrationWindowUI::PrivacyPolicyBtn_OnClick);
    Bind(loginBtnEmail, &RegistrationWindowUI::LoginBtn_OnClickEmail);
    Bind(loginBtnPhone, &RegistrationWindowUI::LoginBtn_OnClickPhone);
}

void RegistrationWindowUI::OnEnable() {
    ShowSection(IsEmail());
    SetText(titleText, IsLinking() ? "Link your account" : "Create your account");
    // Linking adds a sign-in method to this account: no Facebook sign-up (Facebook links from the
    // landing window) and no "Have an account? LOG IN".
    for (auto* b : {fbBtn.get(), loginBtnEmail.get(), loginBtnPhone.get()})
        if (b) b->gameObject().SetActive(!IsLinking());
}

void RegistrationWindowUI::ShowSection(bool email) {
    SetActive(phoneSection, !email);
    SetActive(emailSection, email);
    SelectTabs(emailBtn, phoneBtn, email);
}

void RegistrationWindowUI::FBBtn_OnClick() {
    if (auto* ws = WS())
        ws->RegisterFB(&RegistrationWindowUI::OnRegisterFBResponse, &RegistrationWindowUI::OnRegisterFBFailure);
}

void RegistrationWindowUI::EmailBtn_OnClick() {
    ShowSection(true);
}

void RegistrationWindowUI::PhoneBtn_OnClick() {
    ShowSection(false);
}

void RegistrationWindowUI::TermsOfUseBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTermsOfUseOrPrivacyWindow("TERMS_OF_USE", true);
}

void RegistrationWindowUI::PrivacyPolicyBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTermsOfUseOrPrivacyWindow("PRIVACY_POLICY", true);
}

void RegistrationWindowUI::LearnMoreBtn_OnClick() {
    engine::OpenURL(kLearnMoreUrl);
}

void RegistrationWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLandingWindow(false, IsLinking());
}

void RegistrationWindowUI::LoginBtn_OnClickEmail() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoginWindow(true);
}

void RegistrationWindowUI::LoginBtn_OnClickPhone() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoginWindow(false);
}

void RegistrationWindowUI::OnRegisterFBResponse(const RegisterResponse& response) {
    if (!Succeeded(response)) {
        Log::Info("{}", response.message);
        Popup("ERROR", "There was an error: " + response.message);
        // What the sign-in stored before sending belongs to no account.
        QuorvixPrefs::SetEmail("");
        QuorvixPrefs::SetUsername("");
        return;
    }
    QuorvixPrefs::SetUserId(response.data->id);
    Popup("SUCCESS", "You have registered successfully.");
    QuorvixPrefs::SetEmail(response.data->email);
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoginWindow(true);
    ReportRegistered();
}

void RegistrationWindowUI::OnRegisterFBFailure(const std::string& error) {
    Log::Info("{}", error);
    Popup("ERROR", error);
    QuorvixPrefs::SetEmail("");
    QuorvixPrefs::SetUsername("");
}

void RegistrationWindowUI::RemapReferences(const engine::CloneMap& map) {
    titleText = map.Remap(titleText);
    emailSection = map.Remap(emailSection);
    phoneSection = map.Remap(phoneSection);
    agreementCheckboxPhone = map.Remap(agreementCheckboxPhone);
    agreementCheckboxEmail = map.Remap(agreementCheckboxEmail);
    fbBtn = map.Remap(fbBtn);
    emailBtn = map.Remap(emailBtn);
    phoneBtn = map.Remap(phoneBtn);
    backBtn = map.Remap(backBtn);
    learnMoreBtn = map.Remap(learnMoreBtn);
    termsOfUseBtnEmail = map.Remap(termsOfUseBtnEmail);
    privacyPolicyBtnEmail = map.Remap(privacyPolicyBtnEmail);
    termsOfUseBtnPhone = map.Remap(termsOfUseBtnPhone);
    privacyPolicyBtnPhone = map.Remap(privacyPolicyBtnPhone);
    loginBtnEmail = map.Remap(loginBtnEmail);
    loginBtnPhone = map.Remap(loginBtnPhone);
}

// ---- e-mail section ----

namespace {
bool Linking(const engine::Ref<RegistrationWindowUI>& main) {
    auto* m = main.get();
    return m && m->IsLinking();
}
}  // namespace

void RegistrationEmailUI::Awake() {
    Bind(continueBtn, &RegistrationEmailUI::ContinueBtn_OnClick);
    BindChange(emailField, &RegistrationEmailUI::onEmailInputChange);
    BindChange(passwordField, &RegistrationEmailUI::onPasswordInputChange);
}

void RegistrationEmailUI::OnEnable() {
    const bool linking = Linking(mainRegistrationUI);
    SetText(saveBtnText, linking ? "LINK ACCOUNT" : "CREATE ACCOUNT");
    SetActive(termsAndConditionsView, !linking);
    if (auto* f = emailField.get()) f->SetText("");
    if (auto* f = passwordField.get()) f->SetText("");
    onEmailInputChange();
    onPasswordInputChange();
}

void RegistrationEmailUI::onEmailInputChange() {
    SetActive(isValidEmail, QuorvixUtils::IsEmailValid(TextOf(emailField)));
}

void RegistrationEmailUI::onPasswordInputChange() {
    SetActive(isValidPassword, QuorvixUtils::IsPasswordValid(TextOf(passwordField)));
}

void RegistrationEmailUI::ContinueBtn_OnClick() {
    const std::string email = TextOf(emailField), password = TextOf(passwordField);
    const bool linking = Linking(mainRegistrationUI);
    if (!QuorvixUtils::IsEmailValid(email)) {
        Popup("ERROR", "Please enter a valid email address.");
        return;
    }
    if (!QuorvixUtils::IsPasswordValid(password)) {
        Popup("ERROR", "Password must be at least 8 characters long.");
        return;
    }
    auto* main = mainRegistrationUI.get();
    if (!linking && !(main && main->IsAgreementAcceptedEmail())) {
        Popup("ERROR", "Please accept our Terms of Use and Privacy Policy.");
        return;
    }
    auto* ws = WS();
    if (!ws) return;
    ShowLoadingBar();
    sentEmail_ = email;
    engine::Ref<RegistrationEmailUI> self(this);
    auto fail = [self](const std::string& e) {
        if (auto* s = self.get()) s->OnRegisterEmailFailure(e);
        else HideLoadingBar();
    };
    if (linking) {
        ws->EditProfile(
            "", "", email,
            [self](const EditProfileResponse& r) {
                HideLoadingBar();
                if (auto* s = self.get()) s->OnEditProfileResponse(r);
            },
            [self](const std::string& e) {
                HideLoadingBar();
                if (auto* s = self.get()) s->OnEditProfileFailure(e);
            });
    } else {
        ws->RegisterEmail(
            email, password,
            [self](const RegisterResponse& r) {
                if (auto* s = self.get()) s->OnRegisterEmailResponse(r);
                else HideLoadingBar();
            },
            fail);
    }
}

void RegistrationEmailUI::OnRegisterEmailResponse(const RegisterResponse& response) {
    HideLoadingBar();
    if (!response.IsSuccess()) {
        Popup("ERROR", WithServerMessage("Sorry there was an issue with your email or password.  Please try again.",
                                         response.message));
        return;
    }
    QuorvixPrefs::SetEmail(sentEmail_);
    ReportRegistered();
    if (auto* ui = QuorvixUI::Instance()) ui->ShowRegistrationSuccessWindow(true);
}

void RegistrationEmailUI::OnRegisterEmailFailure(const std::string& error) {
    HideLoadingBar();
    Log::Info("{}", error);
    Popup("ERROR", error);
}

void RegistrationEmailUI::OnEditProfileResponse(const EditProfileResponse& response) {
    if (!response.IsSuccess()) {
        Popup("ERROR", response.message.empty() ? "Failed to save changes." : response.message);
        return;
    }
    QuorvixPrefs::SetEmail(sentEmail_);
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

void RegistrationEmailUI::OnEditProfileFailure(const std::string& error) {
    Log::Info("{}", error);
    Popup("Error", "Error updating profile.  Please try again.");
}

void RegistrationEmailUI::RemapReferences(const engine::CloneMap& map) {
    saveBtnText = map.Remap(saveBtnText);
    termsAndConditionsView = map.Remap(termsAndConditionsView);
    isValidEmail = map.Remap(isValidEmail);
    isValidPassword = map.Remap(isValidPassword);
    emailField = map.Remap(emailField);
    passwordField = map.Remap(passwordField);
    continueBtn = map.Remap(continueBtn);
    mainRegistrationUI = map.Remap(mainRegistrationUI);
}

// ---- phone section ----

void RegistrationPhoneUI::Awake() {
    Bind(continueBtn, &RegistrationPhoneUI::ContinueBtn_OnClick);
    BindChange(phoneNumberField, &RegistrationPhoneUI::onPhoneNumberInputChange);
    BindChange(phoneNumberPrefixField, &RegistrationPhoneUI::onPhoneNumberPrefixInputChange);
}

void RegistrationPhoneUI::OnEnable() {
    const bool linking = Linking(mainRegistrationUI);
    SetText(saveBtnText, linking ? "LINK ACCOUNT" : "CREATE ACCOUNT");
    SetActive(termsAndConditionsView, !linking);
    onPhoneNumberPrefixInputChange();
    onPhoneNumberInputChange();
}

bool RegistrationPhoneUI::IsFormValid() const {
    return QuorvixUtils::IsPhoneNumberValid(TextOf(phoneNumberField));
}

void RegistrationPhoneUI::onPhoneNumberPrefixInputChange() {
    SetActive(isValidPrefixImage, !TextOf(phoneNumberPrefixField).empty());
}

void RegistrationPhoneUI::onPhoneNumberInputChange() {
    SetActive(isValidPhoneNumberImage, IsFormValid());
}

void RegistrationPhoneUI::ContinueBtn_OnClick() {
    if (!IsFormValid()) {
        Popup("ERROR", "Please enter your phone number.");
        return;
    }
    combinedCountryCodeAndPhoneNumber = "+1" + TextOf(phoneNumberField);
    QuorvixPrefs::SetPhoneNumber(combinedCountryCodeAndPhoneNumber);
    auto* main = mainRegistrationUI.get();
    if (!Linking(mainRegistrationUI) && !(main && main->IsAgreementAcceptedPhone())) {
        Popup("ERROR", "Please accept our Terms of Use and Privacy Policy.");
        return;
    }
    auto* ws = WS();
    if (!ws) return;
    engine::Ref<RegistrationPhoneUI> self(this);
    ws->EditProfile(
        QuorvixPrefs::Username(), combinedCountryCodeAndPhoneNumber, "",
        [self](const EditProfileResponse& r) {
            if (auto* s = self.get()) s->OnEditProfileResponse(r);
        },
        [self](const std::string& e) {
            if (auto* s = self.get()) s->OnEditProfileFailure(e);
        });
}

void RegistrationPhoneUI::OnEditProfileResponse(const EditProfileResponse& response) {
    if (!response.IsSuccess()) {
        Popup("ERROR", response.message.empty() ? "Failed to save changes." : response.message);
        return;
    }
    engine::Ref<RegistrationPhoneUI> self(this);
    if (auto* ui = QuorvixUI::Instance())
        ui->ShowVerifyPhoneWindow(combinedCountryCodeAndPhoneNumber, true, [self] {
            if (auto* s = self.get())
                if (auto* f = s->phoneNumberField.get()) f->SetText("");
            QuorvixPrefs::SetPhoneNumber("");
            if (auto* u = QuorvixUI::Instance()) u->ShowRegistrationWindow(false, true);
        });
}

void RegistrationPhoneUI::OnEditProfileFailure(const std::string& error) {
    Log::Info("{}", error);
    Popup("Error", "Error updating profile.  Please try again.");
}

void RegistrationPhoneUI::RemapReferences(const engine::CloneMap& map) {
    saveBtnText = map.Remap(saveBtnText);
    termsAndConditionsView = map.Remap(termsAndConditionsView);
    isValidPrefixImage = map.Remap(isValidPrefixImage);
    isValidPhoneNumberImage = map.Remap(isValidPhoneNumberImage);
    phoneNumberField = map.Remap(phoneNumberField);
    phoneNumberPrefixField = map.Remap(phoneNumberPrefixField);
    continueBtn = map.Remap(continueBtn);
    mainRegistrationUI = map.Remap(mainRegistrationUI);
}

// =============================================================================================
// One-time code

bool VerifyPhoneWindowUI::IsRegistering() const {
    auto* c = LandingContainer();
    return c && c->verifyPhone.IsRegistering;
}

bool VerifyPhoneWindowUI::IsLinking() const {
    auto* c = LandingContainer();
    return c && c->verifyPhone.IsLinking;
}

std::string VerifyPhoneWindowUI::PhoneNumberToVerify() const {
    auto* c = LandingContainer();
    return c ? c->verifyPhone.PhoneNumberToVerify : std::string();
}

void VerifyPhoneWindowUI::Awake() {
    Bind(verifyBtn, &VerifyPhoneWindowUI::VerifyBtn_OnClick);
    Bind(resendBtn, &VerifyPhoneWindowUI::ResendBtn_OnClick);
}

void VerifyPhoneWindowUI::OnEnable() {
    if (auto* f = otpField.get()) f->SetText("");
    SetText(phoneNumberText, PhoneNumberToVerify());
    auto* c = LandingContainer();
    SetBackBtnAction(c ? c->verifyPhone.backBtnAction : std::function<void()>());
}

void VerifyPhoneWindowUI::SetBackBtnAction(std::function<void()> action) {
    if (auto* b = backBtn.get()) {
        b->RemoveAllListeners();
        b->AddListener(std::move(action));
    }
}

void VerifyPhoneWindowUI::VerifyBtn_OnClick() {
    const std::string code = TextOf(otpField);
    if (code.empty()) {
        Popup("ERROR", "Please enter your OTP.");
        return;
    }
    auto* ws = WS();
    if (!ws) return;
    engine::Ref<VerifyPhoneWindowUI> self(this);
    ws->VerifyOtp(
        code, PhoneNumberToVerify(), IsRegistering(),
        [self](const LoginResponse& r) {
            if (auto* s = self.get()) s->OnVerifyPhoneResponse(r);
        },
        [self](const std::string& e) {
            if (auto* s = self.get()) s->OnVerifyPhoneFailure(e);
        });
}

void VerifyPhoneWindowUI::OnVerifyPhoneResponse(const LoginResponse& response) {
    if (!response.IsSuccess()) {
        Popup("ERROR", WithServerMessage("Invalid OTP.", response.message));
        return;
    }
    if (IsRegistering()) {
        if (auto* ui = QuorvixUI::Instance()) ui->ShowRegistrationSuccessWindow(false);
        ReportRegistered();
        return;
    }
    if (!response.data) {
        Popup("ERROR", WithServerMessage("Invalid OTP.", response.message));
        return;
    }
    const auto& d = *response.data;
    QuorvixPrefs::SetUserId(d.id);
    QuorvixPrefs::SetProfilePicUrl(d.image);
    QuorvixPrefs::SetAccessToken(d.token);
    QuorvixPrefs::SetRefreshToken(d.refresh);
    if (IsLinking()) {
        if (auto* ui = QuorvixUI::Instance()) ui->BackFromVerifyOTP();
    } else {
        ReportLoggedIn();
    }
}

void VerifyPhoneWindowUI::OnVerifyPhoneFailure(const std::string& error) {
    Log::Info("{}", error);
}

void VerifyPhoneWindowUI::ResendBtn_OnClick() {
    auto* ws = WS();
    if (!ws) return;
    ws->LoginPhone(
        PhoneNumberToVerify(),
        [](const LoginResponse& r) {
            if (r.IsSuccess()) Popup("OTP RESENT", "OTP has been resent successfully.");
        },
        [](const std::string& e) {
            Log::Info("{}", e);
            Popup("OTP RESENT", e);
        });
}

void VerifyPhoneWindowUI::RemapReferences(const engine::CloneMap& map) {
    otpField = map.Remap(otpField);
    backBtn = map.Remap(backBtn);
    verifyBtn = map.Remap(verifyBtn);
    resendBtn = map.Remap(resendBtn);
    phoneNumberText = map.Remap(phoneNumberText);
}

// =============================================================================================
// Registration success

bool RegistrationSuccessUI::IsEmail() const {
    auto* c = LandingContainer();
    return !c || c->registrationSuccess.IsEmail;
}

void RegistrationSuccessUI::Awake() {
    Bind(resendEmailButton, &RegistrationSuccessUI::ResendEmailBtn_OnClick);
    Bind(continueBtn, &RegistrationSuccessUI::ContinueBtn_OnClick);
}

void RegistrationSuccessUI::OnEnable() {
    SetVisible(resendEmailButton, IsEmail());
    SetActive(emailInstructions, IsEmail());
}

void RegistrationSuccessUI::ResendEmailBtn_OnClick() {
    auto* ws = WS();
    if (!ws) return;
    ShowLoadingBar();
    ws->ResendEmailVerification(
        [](const Response& r) {
            HideLoadingBar();
            if (r.IsSuccess())
                Popup("Success", "Please check your email for a new verification link.");
            else
                Popup("ERROR", r.message);
        },
        [](const std::string& e) {
            HideLoadingBar();
            Log::Info("{}", e);
            Popup("ERROR", e);
        });
}

void RegistrationSuccessUI::ContinueBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

void RegistrationSuccessUI::RemapReferences(const engine::CloneMap& map) {
    resendEmailButton = map.Remap(resendEmailButton);
    continueBtn = map.Remap(continueBtn);
    emailInstructions = map.Remap(emailInstructions);
}

}  // namespace platform
