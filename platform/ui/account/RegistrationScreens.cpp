/*
 * Drives account creation and account linking by email, phone or Facebook, up to the success page.
 * The window takes its mode from the landing container and shows one of two sections; each section
 * asks the window, through mainRegistrationUI, whether it is linking and whether the terms are
 * accepted. A new email account goes through RegisterEmail, while linking an email and both phone
 * cases go through EditProfile, after which the phone path moves on to the code window. Section
 * callbacks hold a Ref and look the section up again before use, because it can be gone when the
 * reply arrives.
 */
#include "platform/ui/account/LandingScreens.h"

#include "engine/core/Log.h"
#include "engine/device/UrlLauncher.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/ui/account/LandingParts.h"

namespace platform {

using engine::Log;
using namespace landing;

// =============================================================================================
// Registration window

bool RegistrationWindowUI::IsEmail() const {
    // Without a landing container the answer is email, so the window still has a section to show.
    auto* c = LandingContainer();
    return !c || c->registration.IsEmail;
}

bool RegistrationWindowUI::IsLinking() const {
    // A missing container counts as plain registration, which keeps the agreement check in force
    // in both sections.
    auto* c = LandingContainer();
    return c && c->registration.IsLinking;
}

bool RegistrationWindowUI::IsAgreementAcceptedEmail() const {
    // A missing checkbox reads as not accepted, so registration cannot pass the agreement check
    // without one.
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
    // Both sections have their own copies of these buttons. Terms and privacy share a handler,
    // while log-in has one per section because it opens the login window with a different
    // argument.
    Bind(termsOfUseBtnEmail, &RegistrationWindowUI::TermsOfUseBtn_OnClick);
    Bind(termsOfUseBtnPhone, &RegistrationWindowUI::TermsOfUseBtn_OnClick);
    Bind(privacyPolicyBtnEmail, &RegistrationWindowUI::PrivacyPolicyBtn_OnClick);
    Bind(privacyPolicyBtnPhone, &RegistrationWindowUI::PrivacyPolicyBtn_OnClick);
    Bind(loginBtnEmail, &RegistrationWindowUI::LoginBtn_OnClickEmail);
    Bind(loginBtnPhone, &RegistrationWindowUI::LoginBtn_OnClickPhone);
}

void RegistrationWindowUI::OnEnable() {
    SetText(titleText, IsLinking() ? "Link your account" : "Create your account");
    // Linking adds a sign-in method to this account: no Facebook sign-up (Facebook links from the
    // landing window) and no "Have an account? LOG IN".
    if (auto* b = fbBtn.get()) b->gameObject().SetActive(!IsLinking());
    ShowSection(IsEmail());
}

// The choice is not written back to the container, so the next OnEnable starts again from
// IsEmail(). Linking is read here and not only in OnEnable, so switching sections cannot bring a
// log-in link back: with email true while linking, the links get true && false and false && false,
// and both stay hidden.
void RegistrationWindowUI::ShowSection(bool email) {
    ShowEmailOrPhone(emailSection, phoneSection, emailBtn, phoneBtn, email);
    // The log-in link of the section shown.
    if (auto* b = loginBtnEmail.get()) b->gameObject().SetActive(email && !IsLinking());
    if (auto* b = loginBtnPhone.get()) b->gameObject().SetActive(!email && !IsLinking());
}

void RegistrationWindowUI::FBBtn_OnClick() {
    // The handlers are passed without an object, so they work through the preferences and the UI
    // instance and cannot touch this window's fields.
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
    // The linking mode is passed on, so going back does not turn a linking visit into a
    // registration.
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLandingWindow(false, IsLinking());
}

void RegistrationWindowUI::LoginBtn_OnClickEmail() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoginWindow(true);
}

void RegistrationWindowUI::LoginBtn_OnClickPhone() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoginWindow(false);
}

void RegistrationWindowUI::OnRegisterFBResponse(const RegisterResponse& response) {
    // The lines below dereference response.data, so a refused reply has to leave here.
    if (!Succeeded(response)) {
        FBSignUpRefused(response.message, "There was an error: " + response.message);
        return;
    }
    QuorvixPrefs::SetUserId(response.data->id);
    Popup("SUCCESS", "You have registered successfully.");
    // Stored before the login window opens, so that the window finds the new address if it reads
    // the preferences.
    QuorvixPrefs::SetEmail(response.data->email);
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLoginWindow(true);
    ReportRegistered();
}

void RegistrationWindowUI::OnRegisterFBFailure(const std::string& error) {
    // A failed request has no server reply to wrap, so the same text serves for both arguments.
    FBSignUpRefused(error, error);
}

// A reference left out of this list would keep pointing at the object it had before cloning, so a
// new Ref member must be added here too.
void RegistrationWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(titleText, emailSection, phoneSection, agreementCheckboxPhone, agreementCheckboxEmail, fbBtn,
                 emailBtn, phoneBtn, backBtn, learnMoreBtn, termsOfUseBtnEmail, privacyPolicyBtnEmail,
                 termsOfUseBtnPhone, privacyPolicyBtnPhone, loginBtnEmail, loginBtnPhone);
}

// ---- e-mail section ----

namespace {
// Shared by the email and phone sections. A section without its window is treated as registering,
// and the agreement check then stops it because there is no window to confirm acceptance.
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
    // The fields are emptied on each showing, so an address or password from an earlier visit does
    // not remain. The two handlers are then called directly to bring the validity marks in line
    // with the empty fields.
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
    if (!CheckEmailAndPassword(email, password)) return;
    auto* main = mainRegistrationUI.get();
    // Acceptance is asked for only when registering, since OnEnable hides the terms view while
    // linking.
    if (!linking && !(main && main->IsAgreementAcceptedEmail())) {
        Popup("ERROR", "Please accept our Terms of Use and Privacy Policy.");
        return;
    }
    auto* ws = WS();
    if (!ws) return;
    ShowLoadingBar();
    // Kept for the success handlers, which store this address. The field itself may have been
    // edited or cleared while the request was under way.
    sentEmail_ = email;
    engine::Ref<RegistrationEmailUI> self(this);
    // The registration handlers hide the loading bar themselves, so the callback hides it only
    // when the section is gone. Without that branch the bar would stay up after the section was
    // destroyed.
    auto fail = [self](const std::string& e) {
        if (auto* s = self.get()) s->OnRegisterEmailFailure(e);
        else HideLoadingBar();
    };
    if (linking) {
        ws->EditProfile(
            "", "", email,
            [self](const EditProfileResponse& r) {
                // Hidden before the lookup, because the profile handlers do not touch the loading
                // bar and it must go even if the section no longer exists.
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
    // The address is stored only after the server accepted it, so a refused attempt leaves the
    // earlier preference alone.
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
        EditProfileRefused(response.message);
        return;
    }
    QuorvixPrefs::SetEmail(sentEmail_);
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

void RegistrationEmailUI::OnEditProfileFailure(const std::string& error) {
    EditProfileFailed(error);
}

void RegistrationEmailUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(saveBtnText, termsAndConditionsView, isValidEmail, isValidPassword, emailField,
                 passwordField, continueBtn, mainRegistrationUI);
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
    // The phone fields are not cleared here, unlike the email ones, so the marks are worked out
    // from whatever text is still in them.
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
    const std::string number = EnteredPhoneNumber(TextOf(phoneNumberField));
    // An empty result means there is no usable number, so nothing is stored or sent.
    if (number.empty()) return;
    // Kept as a member because the reply handler passes the same number to the code window,
    // whatever the field holds by then.
    combinedCountryCodeAndPhoneNumber = number;
    QuorvixPrefs::SetPhoneNumber(combinedCountryCodeAndPhoneNumber);
    auto* main = mainRegistrationUI.get();
    if (!Linking(mainRegistrationUI) && !(main && main->IsAgreementAcceptedPhone())) {
        Popup("ERROR", "Please accept our Terms of Use and Privacy Policy.");
        return;
    }
    auto* ws = WS();
    if (!ws) return;
    engine::Ref<RegistrationPhoneUI> self(this);
    // Registering and linking both send the number as a profile edit with the current user name;
    // they differ only in the agreement check above.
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
        EditProfileRefused(response.message);
        return;
    }
    // The last argument is a callback for the code window to run later, so it holds a Ref and not
    // a bare pointer to this section.
    engine::Ref<RegistrationPhoneUI> self(this);
    if (auto* ui = QuorvixUI::Instance())
        ui->ShowVerifyPhoneWindow(combinedCountryCodeAndPhoneNumber, true, [self] {
            if (auto* s = self.get())
                if (auto* f = s->phoneNumberField.get()) f->SetText("");
            // Outside the lookup above, so the stored number is dropped and the registration
            // window reopened even when this section is gone.
            QuorvixPrefs::SetPhoneNumber("");
            if (auto* u = QuorvixUI::Instance()) u->ShowRegistrationWindow(false, true);
        });
}

void RegistrationPhoneUI::OnEditProfileFailure(const std::string& error) {
    EditProfileFailed(error);
}

void RegistrationPhoneUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(saveBtnText, termsAndConditionsView, isValidPrefixImage, isValidPhoneNumberImage,
                 phoneNumberField, phoneNumberPrefixField, continueBtn, mainRegistrationUI);
}

// =============================================================================================
// Registration success

bool RegistrationSuccessUI::IsEmail() const {
    // Email is the default here too, so without a container the resend button and the instructions
    // are shown.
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
    // These callbacks capture nothing, so the loading bar is hidden and the result shown even if
    // the player has left this page.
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
    map.RemapAll(resendEmailButton, continueBtn, emailInstructions);
}

}  // namespace platform
