/*
 * Runs the log-in window: the window component chooses between the e-mail and phone sections, and
 * the sections check their input, send the request and handle the answer. An accepted e-mail
 * log-in is stored and reported at once, while an accepted phone number only leads on to the
 * one-time-code window. Section callbacks hold a Ref instead of this, because an answer may arrive
 * after the section is gone. The server and UI objects are fetched at each use and may be null, in
 * which case the action is dropped.
 */
#include "platform/ui/account/LandingScreens.h"

#include "engine/core/Log.h"
#include "engine/ui/InputField.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/ui/account/LandingParts.h"

namespace platform {

using engine::Log;
using namespace landing;

// =============================================================================================
// Log-in window

bool LoginWindowUI::IsEmail() const {
    // Without a container the window falls back to the e-mail section.
    auto* c = LandingContainer();
    return !c || c->login.IsEmail;
}

void LoginWindowUI::Awake() {
    Bind(fbBtn, &LoginWindowUI::FBBtn_OnClick);
    Bind(emailBtn, &LoginWindowUI::EmailBtn_OnClick);
    Bind(phoneBtn, &LoginWindowUI::PhoneBtn_OnClick);
    Bind(backBtn, &LoginWindowUI::BackBtn_OnClick);
}

// Each enabling starts from the section asked for in the container; the tab handlers call
// ShowSection without writing login.IsEmail themselves.
void LoginWindowUI::OnEnable() {
    ShowSection(IsEmail());
}

void LoginWindowUI::ShowSection(bool email) {
    ShowEmailOrPhone(emailSection, phoneSection, emailBtn, phoneBtn, email);
}

// Both handlers are static members of the landing window, so no Ref to this window is needed and
// the answer does not depend on it staying open.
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

// Lists the six refs this class declares; a new one has to be added here too.
void LoginWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(emailSection, phoneSection, fbBtn, emailBtn, phoneBtn, backBtn);
}

// ---- e-mail section ----

void LoginEmailUI::Awake() {
    // Keeps the button off until the fields have been checked for the first time.
    SetInteractable(loginBtn, false);
    Bind(loginBtn, &LoginEmailUI::LoginBtn_OnClick);
    Bind(showPasswordBtn, &LoginEmailUI::ShowPasswordBtn_OnClick);
    Bind(resetPasswordBtn, &LoginEmailUI::ResetPasswordBtn_OnClick);
    BindChange(emailField, &LoginEmailUI::EmailField_OnValueChanged);
    BindChange(passwordField, &LoginEmailUI::PasswordField_OnValueChanged);
}

// Empties the form at each showing, so an earlier password does not stay in it. The button is set
// explicitly afterwards and so does not depend on SetText raising a change event.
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

// Flips the field between hidden and readable. Any type other than Password counts as readable, so
// the next press hides the text again. The caption names what the next press will do and is
// optional.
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
    // Changing the type does not redraw text that is already typed, so the label has to be
    // refreshed by hand.
    field->ForceLabelUpdate();
}

void LoginEmailUI::LoginBtn_OnClick() {
    // Copied before sending: the address stored on success has to be the one sent, even if the
    // field is edited while the request runs.
    const std::string email = TextOf(emailField), password = TextOf(passwordField);
    if (!CheckEmailAndPassword(email, password)) return;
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

// The early return matters: data may be read only after Succeeded has said yes. The sign-in is
// stored before it is reported, so whatever reacts to the report finds it in place.
void LoginEmailUI::OnLoginEmailResponse(const LoginResponse& response) {
    if (!Succeeded(response)) {
        Popup("ERROR", response.message);
        return;
    }
    KeepSignIn(*response.data);
    ReportLoggedIn();
}

// A 401 here means wrong credentials and gets a readable message; other errors are shown as they
// came.
void LoginEmailUI::OnLoginEmailFailure(const std::string& error) {
    Log::Info("{}", error);
    Popup("ERROR", Is401(error) ? "Invalid email/password." : error);
}

// Uses the address from the log-in form and checks only that; the password field may be empty.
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

// Both outcomes show the server's own message; only the heading differs.
void LoginEmailUI::OnResetPasswordResponse(const Response& response) {
    Popup(response.IsSuccess() ? "SUCCESS" : "ERROR", response.message);
}

void LoginEmailUI::OnResetPasswordFailure(const std::string& error) {
    Log::Info("{}", error);
}

void LoginEmailUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(emailField, passwordField, loginBtn, showPasswordBtn, resetPasswordBtn);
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

// Checks the number field alone; the fixed prefix shown beside it is not part of the input.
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
    const std::string number = EnteredPhoneNumber(TextOf(phoneNumberField));
    // An empty result means the entry gave no usable number, so nothing is stored or sent.
    if (number.empty()) return;
    // Stored before sending, because both the request and OnLoginPhoneResponse read the number
    // back from the preferences.
    QuorvixPrefs::SetPhoneNumber(number);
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

// Success means only that the code step can begin, so no sign-in is stored here and IsSuccess is
// enough: data is not touched. The back action passed along fetches the UI again when pressed
// instead of holding on to this pointer.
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
    map.RemapAll(phoneNumberField, loginBtn);
}

}  // namespace platform
