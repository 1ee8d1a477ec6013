/*
 * Checks the one-time code sent to a phone number and continues according to why the window was
 * opened: registering, linking or logging in. The number, both flags and the back action are read
 * from the landing container when needed, not cached here. VerifyOtp replies return through a Ref
 * to this window, while resending needs no window at all.
 */
#include "platform/ui/account/LandingScreens.h"

#include "engine/core/Log.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/ui/account/LandingParts.h"

namespace platform {

using engine::Log;
using namespace landing;

// =============================================================================================
// One-time code

bool VerifyPhoneWindowUI::IsRegistering() const {
    // Without a container both flags are false, which leaves plain log-in as the case.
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
        // The back action differs between openings. Without removing the old listener, one press
        // would also run the actions of earlier openings.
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
    // Handled before the data check, because registration needs only a successful reply and does
    // not keep a sign-in here.
    if (IsRegistering()) {
        if (auto* ui = QuorvixUI::Instance()) ui->ShowRegistrationSuccessWindow(false);
        ReportRegistered();
        return;
    }
    if (!response.data) {
        Popup("ERROR", WithServerMessage("Invalid OTP.", response.message));
        return;
    }
    // The sign-in is kept before leaving the window or reporting the log-in, so what follows can
    // rely on it. Linking returns to where it came from, while a log-in is reported.
    KeepSignIn(*response.data);
    if (IsLinking()) {
        if (auto* ui = QuorvixUI::Instance()) ui->BackFromVerifyOTP();
    } else {
        ReportLoggedIn();
    }
}

void VerifyPhoneWindowUI::OnVerifyPhoneFailure(const std::string& error) {
    // The window and the typed code stay as they are, so the player can press verify again.
    Log::Info("{}", error);
}

void VerifyPhoneWindowUI::ResendBtn_OnClick() {
    auto* ws = WS();
    if (!ws) return;
    // A new code is requested with the phone log-in call, whichever of the three purposes the
    // window has.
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
    map.RemapAll(otpField, backBtn, verifyBtn, resendBtn, phoneNumberText);
}

}  // namespace platform
