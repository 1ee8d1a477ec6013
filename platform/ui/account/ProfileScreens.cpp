/*
 * Drives the signed-in player's account windows: account summary, name editing, password change
 * and the stats view of a chosen player, plus the picker that supplies a profile photo. Each
 * window binds its buttons in Awake, refreshes its labels when enabled, and sends requests to the
 * shared web service, whose callbacks update widgets or open a popup. QuorvixPrefs is the state
 * shared between windows: answers are written there and later screens read the name, balance and
 * registration from it. Requests can outlive a window, so callbacks that touch one hold a Ref and
 * test it first. Log-out from either account window ends in the same clean-up routine.
 */
#include "platform/ui/account/ProfileScreens.h"

#include "engine/core/Log.h"
#include "engine/device/UrlLauncher.h"
#include "platform/facade/Quorvix.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixNativeWrapper.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/ImageCodec.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenKit.h"
#include "platform/ui/shell/ShellCalls.h"
#include "sdk/gallery/GalleryPicker.h"

#include <fmt/format.h>

namespace platform {
namespace {

using engine::Log;

// The instance can be null, so callers test the result before sending anything and skip the
// request without it.
QuorvixWebService* Service() {
    return QuorvixWebService::Instance();
}

using kit::BalanceText;
using kit::Bind;
using kit::Popup;

// Shared by the three windows that show a token balance, so that they format it the same way.
void ShowBalance(const engine::Ref<ShellText>& label) {
    kit::SetText(label, BalanceText());
}

// A texture object alone does not prove there is a picture: one of 0 x 64 counts as empty just
// like a null pointer. Callers use this before replacing an image that is already on screen.
bool IsEmptyPicture(const std::shared_ptr<engine::render::Texture>& tex) {
    return !tex || tex->width() <= 0 || tex->height() <= 0;
}

// One text for an unreadable picture, a refused upload and a failed request; the actual reason
// goes to the log.
constexpr const char* kUploadError = "Error uploading profile image.  Please try again.";

}  // namespace

// ---- ImagePicker ----

void ImagePicker::Awake() {
    // The path panel starts hidden and is opened by PickImage when no gallery dialog can be shown.
    Bind(chooseBtn, this, &ImagePicker::ChooseBtn_OnClick);
    Bind(cancelBtn, this, &ImagePicker::CancelBtn_OnClick);
    if (auto* p = pathPanel.get()) p->SetActive(false);
}

// Starts one pick. The callback and size limit are stored because the path arrives later, either
// through Update polling the dialog or through the panel's choose button; both routes meet in
// Deliver. A new call replaces the stored callback. Cancelling drops the callback without running
// it, so the caller hears nothing in that case.
void ImagePicker::PickImage(Callback callback, int maxSize, const std::string& title) {
    callback_ = std::move(callback);
    maxSize_ = maxSize;
    if (auto* msg = pathMessageTxt.get()) msg->text.clear();
    auto& picker = sdk::gallery::Picker::Current();
    // Begin's result selects the route: true means a dialog is open and Update must poll for its
    // answer, false means the path panel is used instead.
    waitingForDialog_ = picker.Begin(title, kMediaFilter);
    if (waitingForDialog_) return;
    // No gallery dialog here: the player gives the file's path.
    if (auto* t = pathTitleTxt.get()) t->text = title;
    if (auto* p = pathPanel.get()) p->SetActive(true);
}

// Polls the dialog until it has an answer. The waiting flag is cleared before delivery so that one
// answer is handled once.
void ImagePicker::Update() {
    if (!waitingForDialog_) return;
    auto answer = sdk::gallery::Picker::Current().Poll();
    if (!answer) return;
    waitingForDialog_ = false;
    Deliver(*answer, false);
}

// Handles the panel's choose button. Without a stored callback no pick is in progress and the
// click is ignored. An empty path keeps the panel open with a hint, since Deliver would take an
// empty path for a cancelled dialog.
void ImagePicker::ChooseBtn_OnClick() {
    if (!callback_) return;
    std::string path = pathField ? pathField->text() : std::string();
    // A path pasted from a file manager may come quoted or with spaces around it.
    while (!path.empty() && (path.back() == ' ' || path.back() == '\n')) path.pop_back();
    while (!path.empty() && path.front() == ' ') path.erase(path.begin());
    // Quotes are removed after the outer blanks, because they are recognised at the very ends. For
    // example, " '/pics/me.png' " first becomes '/pics/me.png' and then /pics/me.png. The length
    // test keeps a single quote from counting as both the opening and the closing one.
    if (path.size() >= 2 && path.front() == '\'' && path.back() == '\'') path = path.substr(1, path.size() - 2);
    // This also catches a pair of quotes with nothing between them, which the step above turns
    // into an empty path.
    if (path.empty()) {
        if (auto* msg = pathMessageTxt.get()) msg->text = "Please enter the path of a PNG or JPEG picture.";
        return;
    }
    Deliver(path, true);
}

// Dropping the callback also covers a load already under way: Load reads callback_ after its wait,
// finds it empty and reports to nobody.
void ImagePicker::CancelBtn_OnClick() {
    callback_ = nullptr;
    if (auto* p = pathPanel.get()) p->SetActive(false);
}

// Ends a pick that is still open when the component is disabled. The picker is shared, so its
// dialog is cancelled here rather than left to answer a later pick. The loading flag must be reset
// here because a stopped Load cannot reach its own reset, and Deliver would then refuse every
// later path.
void ImagePicker::OnDisable() {
    if (waitingForDialog_) sdk::gallery::Picker::Current().Cancel();
    waitingForDialog_ = false;
    loading_ = false;  // the load's task stops with this component; its result is dropped
    callback_ = nullptr;
    if (auto* p = pathPanel.get()) p->SetActive(false);
}

// Common end of both routes. fromPanel is passed on because a failed load ends a dialog pick but
// leaves a panel pick open for another try.
void ImagePicker::Deliver(const std::string& path, bool fromPanel) {
    if (path.empty()) {  // cancelled in the dialog
        callback_ = nullptr;
        return;
    }
    // A second click during a load is ignored, so two loads cannot compete for the same callback.
    if (loading_) return;
    StartTask(Load(path, fromPanel));
}

// Reads and scales the picture away from the main thread, then resumes to update the panel and
// report. The path is taken by value because the coroutine goes on after Deliver has returned,
// when a reference could dangle. On failure the callback still runs, with a null picture, so the
// caller can show its own error.
engine::Task ImagePicker::Load(std::string path, bool fromPanel) {
    loading_ = true;
    // The path and size limit are copied into the lambda, so the worker does not read this
    // component's fields while the main thread may change them.
    OffMainThread<std::shared_ptr<engine::render::Texture>> load(
        [path, maxSize = maxSize_](std::string& error) { return sdk::gallery::LoadPicture(path, maxSize, &error); });
    co_await load.Wait();
    loading_ = false;
    const std::string why = load.error();
    auto picture = std::move(load.result());
    // A local copy is called at the end, so callback_ can be cleared first. A callback that starts
    // another pick then keeps its new callback instead of having it wiped afterwards.
    Callback callback = callback_;
    if (picture) {
        callback_ = nullptr;
        if (auto* p = pathPanel.get()) p->SetActive(false);
    } else {
        Log::Warning("Gallery: {}: {}", path, why);
        // A mistyped path can be corrected: the panel stays open with the reason and callback_ is
        // kept for the next attempt. A dialog pick has nothing left on screen to retry from, so
        // its callback is dropped.
        if (fromPanel) {
            if (auto* msg = pathMessageTxt.get()) msg->text = why;
        } else {
            callback_ = nullptr;
        }
    }
    if (callback) callback(std::move(picture), path);
}

// Points the references of a cloned component at the clone's own objects. A widget reference added
// to the class belongs in this list too, or the clone would go on using the original's widget.
void ImagePicker::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(pathPanel, pathTitleTxt, pathMessageTxt, pathField, chooseBtn, cancelBtn);
}

// ---- My Account ----

void MyAccountWindowUI::Awake() {
    // A picker assigned beforehand wins; otherwise the one on the same object is used. It may
    // still be missing, which ProfilePic_OnClick checks.
    if (!imagePicker) imagePicker = GetComponent<ImagePicker>();
    // The placeholder is taken before any download can replace the texture. OnEnable and
    // RemovePicBtn_OnClick both return to it.
    if (auto* img = profilePicImg.get()) picPlaceholder = img->texture;
    Bind(backBtn, this, &MyAccountWindowUI::BackBtn_OnClick);
    Bind(profilePicBtn, this, &MyAccountWindowUI::ProfilePic_OnClick);
    Bind(removePicBtn, this, &MyAccountWindowUI::RemovePicBtn_OnClick);
    Bind(editAccountBtn, this, &MyAccountWindowUI::EditAccountBtn_OnClick);
    Bind(linkAccountBtn, this, &MyAccountWindowUI::LinkAccountBtn_OnClick);
    Bind(updatePasswordBtn, this, &MyAccountWindowUI::UpdatePassword_OnClick);
    Bind(termsBtn, this, &MyAccountWindowUI::TermsOfUseAndPrivacyBtn_OnClick);
    Bind(saveAcctBtn, this, &MyAccountWindowUI::SaveAcctBtn_OnClick);
    Bind(withdrawBtn, this, &MyAccountWindowUI::WithdrawBtnClicked);
    Bind(loginBtn, this, &MyAccountWindowUI::LoginBtn_OnClick);
    Bind(logoutBtn, this, &MyAccountWindowUI::LogoutBtn_OnClick);
}

// Fills the window from stored values first, so it is usable at once, and then asks for the
// profile; OnProfile replaces those values when the answer arrives. If the request fails, the
// stored name and the placeholder picture stay.
void MyAccountWindowUI::OnEnable() {
    Log::Info("User current token balance - {}", BalanceText());
    UpdateCreditUI();
    if (auto* t = userNameLabel.get()) t->text = QuorvixPrefs::Username();
    if (auto* img = profilePicImg.get()) img->texture = picPlaceholder;
    isPhotoRemoved = false;
    // Saving the account (registration) is offered to guests only.
    if (auto* b = saveAcctBtn.get()) b->gameObject().SetActive(!QuorvixPrefs::IsRegisteredQuorvixUser());
    if (auto* ws = Service()) {
        // The answer may come after the window has gone, so the callback holds a Ref and tests it
        // instead of capturing a bare this.
        engine::Ref<MyAccountWindowUI> self(this);
        ws->ViewProfile(
            "",
            [self](const ViewProfileResponse& r) {
                if (auto* s = self.get()) s->OnProfile(r);
            },
            [](const std::string& e) { Log::Warning("My Account: profile not read: {}", e); });
    }
    if (auto* b = logoutBtn.get()) b->gameObject().SetActive(true);
    if (auto* b = loginBtn.get()) b->gameObject().SetActive(false);
}

// Copies the server's profile into the prefs, where the other account windows read it, and then
// redraws what depends on it. A refused answer or one without data returns before anything is
// written, leaving the stored values in place.
void MyAccountWindowUI::OnProfile(const ViewProfileResponse& r) {
    if (!r.IsSuccess() || !r.data) {
        Log::Warning("My Account: profile refused: {}", r.message);
        return;
    }
    const ViewProfileData& d = *r.data;
    if (auto* t = userNameLabel.get()) t->text = d.username;
    QuorvixPrefs::SetProfilePicUrl(d.image);
    QuorvixPrefs::SetUsername(d.username);
    // An answer without a status is stored as UNREGISTERED, so an older stored status does not
    // survive it.
    QuorvixPrefs::SetUserStatus(d.status.value_or(static_cast<int>(RegistationStatus::UNREGISTERED)));
    QuorvixPrefs::SetCurrentTokenBalance(d.clientBalance);
    QuorvixPrefs::SetFacebookID(d.facebookLoginId);
    // Redrawn after the new balance has been stored.
    UpdateCreditUI();
    // Evaluated a second time because OnEnable decided it from the prefs as they were before this
    // answer.
    if (auto* b = saveAcctBtn.get()) b->gameObject().SetActive(!QuorvixPrefs::IsRegisteredQuorvixUser());
    if (auto* ws = Service()) {
        engine::Ref<MyAccountWindowUI> self(this);
        ws->FetchImage(
            d.image,
            [self](std::shared_ptr<engine::render::Texture> tex) {
                auto* s = self.get();
                // The removal flag is tested when the picture arrives, not when it is requested: a
                // player who removes the photo during the download keeps the placeholder. An empty
                // picture is dropped for the same effect.
                if (!s || IsEmptyPicture(tex) || s->isPhotoRemoved) return;
                if (auto* img = s->profilePicImg.get()) img->texture = std::move(tex);
            },
            [](const std::string& e) { Log::Warning("My Account: picture not loaded: {}", e); }, true);
    }
}

void MyAccountWindowUI::UpdateCreditUI() {
    ShowBalance(userTokensTxt);
}

void MyAccountWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

// The account counts as fully linked when it has an email address, a verified phone and a Facebook
// ID. If one of the three is missing, say the phone, the landing window opens so it can be added.
void MyAccountWindowUI::LinkAccountBtn_OnClick() {
    if (!QuorvixPrefs::Email().empty() && QuorvixPrefs::IsPhoneVerified() && !QuorvixPrefs::FacebookID().empty()) {
        Popup("Already Linked", "Your account is already linked.");
        return;
    }
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLandingWindow(false, QuorvixPrefs::IsRegisteredQuorvixUser());
}

// The link-email dialog appears in one case: a registered account with no stored email. Accounts
// with an email, and guests, go straight to the password window.
void MyAccountWindowUI::UpdatePassword_OnClick() {
    auto* ui = QuorvixUI::Instance();
    if (!ui) return;
    if (!QuorvixPrefs::IsRegisteredQuorvixUser() || !QuorvixPrefs::Email().empty()) {
        ui->ShowUpdateProfileWindow();
        return;
    }
    ui->ShowAlertDialog(
        warningIcon, "Link Email",
        "Please link your email address before you are able to add or update your password. Would you like to "
        "link your email now?",
        "Link Now", "Link Later",
        [] {
            // The UI instance is looked up again on the click rather than captured, since the
            // dialog may be answered much later. The alert is hidden before the landing window
            // opens.
            if (auto* u = QuorvixUI::Instance()) {
                u->HideAlertDialog();
                u->ShowLandingWindow(false, QuorvixPrefs::IsRegisteredQuorvixUser());
            }
        },
        [] {
            if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
        });
}

void MyAccountWindowUI::TermsOfUseAndPrivacyBtn_OnClick() {
    // The lobby screen owns the terms window, so the click does nothing when either the UI or the
    // lobby is absent.
    auto* ui = QuorvixUI::Instance();
    if (auto* lobby = ui ? ui->tournamentLobbyScreenUI.get() : nullptr)
        lobby->ShowTermsOfUseOrPrivacyWindow("TERMS_OF_USE");
}

void MyAccountWindowUI::ProfilePic_OnClick() {
    auto* picker = imagePicker.get();
    if (!picker) return;
    engine::Ref<MyAccountWindowUI> self(this);
    picker->PickImage(
        [self](std::shared_ptr<engine::render::Texture> picture, const std::string& path) {
            if (auto* s = self.get()) s->OnImagePicked(std::move(picture), path);
        },
        kProfilePicMaxSize, "Select your profile photo");
}

// Receives the picker's result. Cancelled picks do not reach this point, so an empty picture here
// means that loading failed or gave no pixels. A good picture is shown and stored locally before
// the upload starts, so the player sees it without waiting for the server.
void MyAccountWindowUI::OnImagePicked(std::shared_ptr<engine::render::Texture> picture, const std::string& path) {
    if (IsEmptyPicture(picture)) {
        Popup("ERROR", kUploadError);
        return;
    }
    Log::Info("My Account: uploading the picture from {}", path);
    // A new photo takes back an earlier removal, so pictures are accepted again.
    isPhotoRemoved = false;
    if (auto* img = profilePicImg.get()) img->texture = picture;
    QuorvixPrefs::SetProfilePic(QuorvixUtils::TextureToString(*picture));
    auto* ws = Service();
    if (!ws) return;
    // The upload runs on the web service, so that leaving the window does not cut it off.
    ws->StartTask(ws->UploadProfilePic(
        picture,
        [](const std::string& body) {
            std::string why;
            // The upload returns raw text, so success needs two things: the body must parse and
            // the parsed reply must report success. When parsing fails there is no reply to take a
            // message from, and the log uses the parser's reason instead.
            auto reply = QuorvixJsonHelper::FromJson<Response>(body, &why);
            if (reply && reply->IsSuccess()) {
                Popup("SUCCESS", "Successfully uploaded profile picture.");
            } else {
                Log::Warning("My Account: upload refused: {}", reply ? reply->message : why);
                Popup("ERROR", kUploadError);
            }
        },
        [](const std::string& e) {
            Log::Warning("My Account: upload failed: {}", QuorvixWebService::ForLog(e));
            Popup("ERROR", kUploadError);
        }));
}

// Changes this window's display and sets the flag that makes OnProfile's picture callback discard
// a download still on its way. OnEnable resets the flag.
void MyAccountWindowUI::RemovePicBtn_OnClick() {
    isPhotoRemoved = true;
    if (auto* img = profilePicImg.get()) img->texture = picPlaceholder;
}

void MyAccountWindowUI::EditAccountBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowEditProfileWindow();
}

void MyAccountWindowUI::SaveAcctBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLandingWindow(false, false);
}

void MyAccountWindowUI::LoginBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLandingWindow(true, false);
}

void MyAccountWindowUI::WithdrawBtnClicked() {
    auto* q = Quorvix::Instance();
    // A missing Quorvix instance and an unset address both give an empty string, so one check
    // handles both.
    const std::string url = q ? q->WithdrawURL() : std::string();
    if (url.empty()) {
        Log::Warning("My Account: no withdraw address is configured");
        return;
    }
    engine::OpenURL(url);
}

// A registered player is logged out at once. A guest must confirm first, because an unsaved
// account cannot be recovered afterwards.
void MyAccountWindowUI::LogoutBtn_OnClick() {
    if (QuorvixPrefs::IsRegisteredQuorvixUser()) {
        Logout();
        return;
    }
    auto* ui = QuorvixUI::Instance();
    if (!ui) return;
    engine::Ref<MyAccountWindowUI> self(this);
    ui->ShowAlertDialog(
        warningIcon, "Confirmation",
        "You are about to logout without saving your progress.  If you don't save your account, all progress, "
        "tokens, and history will be lost. \n<color=#FF4500>Are you sure you want to logout?</color>",
        "Log Out", "Cancel",
        [self] {
            if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
            // Logout is a member function, so it runs only if the window still exists; the alert
            // is hidden in either case.
            if (auto* s = self.get()) s->Logout();
        },
        [] {
            if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
        });
}

// Logs out locally without waiting for the server: the prefs are cleared and the start page opens
// right after the request is sent. The request must come first, as clearing the prefs before it
// would remove the session it needs. A request that fails is logged and does not bring the player
// back.
void MyAccountWindowUI::Logout() {
    // The request takes its authorization from the session now, before the state is cleared.
    if (auto* ws = Service())
        ws->Logout([](const LogoutResponse&) { OnLogoutResponse(""); },
                   [](const std::string& e) { Log::Warning("My Account: log-out not confirmed: {}", e); });
    QuorvixPrefs::ClearPrefs();
    if (auto* ui = QuorvixUI::Instance()) ui->ShowOnboardingStartWindow();
}

// Runs when the server confirms, by which time the start page may already have stored another
// session. The token comparison decides whether the full clean-up may run, since that clean-up
// would wipe the newer account as well.
void MyAccountWindowUI::OnLogoutResponse(const std::string& sessionAtLogout) {
    if (QuorvixPrefs::AccessToken() != sessionAtLogout) {
        // The start page has stored a new guest meanwhile: that account stays.
        Log::Info("My Account: log-out confirmed; the session stored since is kept");
        return;
    }
    EditProfileWindowUI::LogoutDone();
}

void MyAccountWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(userTokensTxt, userNameLabel, profilePicImg, loginBtn, logoutBtn, imagePicker, backBtn,
                 profilePicBtn, removePicBtn, editAccountBtn, linkAccountBtn, updatePasswordBtn, termsBtn,
                 saveAcctBtn, withdrawBtn);
}

// ---- Edit Profile ----

void EditProfileWindowUI::Awake() {
    Bind(backBtn, this, &EditProfileWindowUI::BackBtn_OnClick);
    Bind(saveBtn, this, &EditProfileWindowUI::SaveBtn_OnClick);
    Bind(updatePasswordBtn, this, &EditProfileWindowUI::UpdatePassword_OnClick);
    Bind(linkFBBtn, this, &EditProfileWindowUI::LinkFBBtn_OnClick);
    Bind(logoutBtn, this, &EditProfileWindowUI::LogoutBtn_OnClick);
    Bind(saveAccountBtn, this, &EditProfileWindowUI::SaveAcctBtn_OnClick);
}

// The name field is emptied on purpose: the profile answer writes only into an empty field, so
// text left from an earlier visit would block the current name from appearing.
void EditProfileWindowUI::OnEnable() {
    UpdateCreditUI();
    if (auto* f = nameField.get()) f->SetText("");
    if (auto* b = saveAccountBtn.get()) b->gameObject().SetActive(!QuorvixPrefs::IsRegisteredQuorvixUser());
    if (auto* ws = Service()) {
        engine::Ref<EditProfileWindowUI> self(this);
        ws->ViewProfile(
            "",
            [self](const ViewProfileResponse& r) {
                auto* s = self.get();
                if (!s || !r.IsSuccess() || !r.data) return;
                // A slow answer does not replace what the player has begun to type.
                if (auto* f = s->nameField.get(); f && f->text().empty()) f->SetText(r.data->username);
            },
            [](const std::string& e) { Log::Warning("Edit Profile: profile not read: {}", e); });
    }
}

void EditProfileWindowUI::UpdateCreditUI() {
    ShowBalance(userTokensTxt);
}

// Validates the name, remembers it as pending and sends it. The prefs are left alone until the
// server accepts, so a failed save does not change the stored name.
void EditProfileWindowUI::SaveBtn_OnClick() {
    const std::string name = nameField ? nameField->text() : std::string();
    if (!QuorvixUtils::IsUsernameValid(name)) {
        Popup("ERROR", "Please enter your name.");
        return;
    }
    // The name waiting to be saved is the one in the field: a name typed back to the stored one
    // after a failed save sends nothing, not the failed name again.
    updatedUserName = name != QuorvixPrefs::Username() ? name : std::string();
    auto* ws = Service();
    if (!ws) return;
    engine::Ref<EditProfileWindowUI> self(this);
    ws->EditProfile(
        updatedUserName, "", "",
        [self](const EditProfileResponse& r) {
            if (auto* s = self.get()) s->OnEditProfileResponse(r);
        },
        [self](const std::string& e) {
            if (auto* s = self.get()) s->OnEditProfileFailure(e);
        });
}

// Shared by saving the name and linking Facebook. A refusal keeps the player on this window, with
// the server's message if there is one and a general text otherwise.
void EditProfileWindowUI::OnEditProfileResponse(const EditProfileResponse& r) {
    if (!r.IsSuccess()) {
        Popup("ERROR", r.message.empty() ? std::string("Failed to save changes.") : r.message);
        return;
    }
    // The accepted name is taken from the pending field, not from the answer, and then copied to
    // the prefs and to Intercom. Clearing it last keeps a later answer from applying it again.
    if (!updatedUserName.empty()) {
        QuorvixPrefs::SetUsername(updatedUserName);
        QuorvixNativeWrapper::UpdateUsernameToIntercom(updatedUserName);
        updatedUserName.clear();
    }
    if (auto* ui = QuorvixUI::Instance()) ui->ShowTournamentLobby();
}

void EditProfileWindowUI::OnEditProfileFailure(const std::string& error) {
    Log::Warning("Edit Profile: {}", QuorvixWebService::ForLog(error));
    Popup("Error", "Error updating profile.  Please try again.");
}

void EditProfileWindowUI::UpdatePassword_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowUpdateProfileWindow();
}

void EditProfileWindowUI::LinkFBBtn_OnClick() {
    auto* ws = Service();
    if (!ws) return;
    engine::Ref<EditProfileWindowUI> self(this);
    ws->LinkFB(
        [self](const EditProfileResponse& r) {
            if (auto* s = self.get()) s->OnEditProfileResponse(r);
        },
        [self](const std::string& e) {
            if (auto* s = self.get()) s->OnEditProfileFailure(e);
        });
}

// Unlike the log-out in the account window, this one waits: the local state is cleared when the
// server has answered. On failure the player stays logged in and the window stays open.
void EditProfileWindowUI::LogoutBtn_OnClick() {
    if (auto* ws = Service())
        ws->Logout([](const LogoutResponse&) { LogoutDone(); },
                   [](const std::string& e) { Log::Warning("Edit Profile: log-out failed: {}", e); });
}

// The full local clean-up, also called by MyAccountWindowUI::OnLogoutResponse. It uses no window
// instance, so it completes even if the window that asked for the log-out has closed. Besides the
// prefs it ends the Facebook and Intercom sessions, which would otherwise still belong to the
// previous player.
void EditProfileWindowUI::LogoutDone() {
    QuorvixPrefs::SetUserId(0);
    QuorvixPrefs::SetProfilePicUrl("");
    QuorvixPrefs::ClearPrefs();
    if (auto* ws = Service()) ws->FBLogout();
    if (auto* ui = QuorvixUI::Instance()) ui->ShowOnboardingStartWindow();
    QuorvixNativeWrapper::LogoutFromIntercom();
}

void EditProfileWindowUI::SaveAcctBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLandingWindow(false, false);
}

void EditProfileWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowMyAccountWindow();
}

void EditProfileWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(userTokensTxt, nameField, saveAccountBtn, backBtn, saveBtn, updatePasswordBtn, linkFBBtn,
                 logoutBtn);
}

// ---- Update Password ----

void UpdatePasswordWindowUI::Awake() {
    Bind(backBtn, this, &UpdatePasswordWindowUI::BackBtn_OnClick);
    Bind(savePasswordBtn, this, &UpdatePasswordWindowUI::UpdateBtn_OnClick);
    Bind(showCurrentPasswordBtn, this, &UpdatePasswordWindowUI::ShowCurrentPasswordBtn_OnClick);
    Bind(showNewPasswordBtn, this, &UpdatePasswordWindowUI::ShowNewPasswordBtn_OnClick);
    Bind(showConfirmPasswordBtn, this, &UpdatePasswordWindowUI::ShowConfirmPasswordBtn_OnClick);
}

// Passwords typed on an earlier visit are cleared each time the window opens. The button state is
// then recomputed at once, so it does not stay enabled from before until the next Update.
void UpdatePasswordWindowUI::OnEnable() {
    UpdateCreditUI();
    for (auto* f : {oldPasswordField.get(), newPasswordField.get(), newPasswordConfirmField.get()})
        if (f) f->SetText("");
    PasswordField_OnValueChanged();
}

void UpdatePasswordWindowUI::Update() {
    // The save button follows the fields as they change.
    PasswordField_OnValueChanged();
}

void UpdatePasswordWindowUI::UpdateCreditUI() {
    ShowBalance(userTokensTxt);
}

// Decides whether the save button can be pressed. Each of the three entries must pass the password
// rule, the two new ones must match, and the new one must differ from the old. With valid
// passwords A and B, old A with new B and B passes; old A with new A and A does not.
bool UpdatePasswordWindowUI::IsFormValid() const {
    const std::string o = oldPasswordField ? oldPasswordField->text() : std::string();
    const std::string n = newPasswordField ? newPasswordField->text() : std::string();
    const std::string c = newPasswordConfirmField ? newPasswordConfirmField->text() : std::string();
    return QuorvixUtils::IsPasswordValid(o) && QuorvixUtils::IsPasswordValid(n) &&
           QuorvixUtils::IsPasswordValid(c) && n == c && n != o;
}

void UpdatePasswordWindowUI::PasswordField_OnValueChanged() {
    if (auto* b = savePasswordBtn.get()) b->interactable = IsFormValid();
}

// Flips one field between hidden and readable text. The earlier state is read once and drives both
// changes, so the field and its caption cannot disagree.
void UpdatePasswordWindowUI::ToggleMask(engine::Ref<CustomInput>& field, engine::Ref<ShellButton>& button) {
    auto* f = field ? field->textInput.get() : nullptr;
    if (!f) return;
    using CT = engine::ui::InputField::ContentType;
    const bool masked = f->contentType == CT::Password;
    f->contentType = masked ? CT::Standard : CT::Password;
    // The caption names what the next press will do: a field that has just become readable gets
    // "HIDE".
    if (auto* b = button.get())
        if (auto* caption = kit::Caption(*b)) caption->text = masked ? "HIDE" : "SHOW";
    // The text on screen was drawn for the previous content type, so the label is redrawn now
    // rather than at the next edit.
    f->ForceLabelUpdate();
}

// Checks again in a fixed order, old password, new password, then the match, and stops at the
// first problem so the player gets one specific message. The fields are copied into strings first,
// so the checks and the request use the same text.
void UpdatePasswordWindowUI::UpdateBtn_OnClick() {
    const std::string o = oldPasswordField ? oldPasswordField->text() : std::string();
    const std::string n = newPasswordField ? newPasswordField->text() : std::string();
    const std::string c = newPasswordConfirmField ? newPasswordConfirmField->text() : std::string();
    if (!QuorvixUtils::IsPasswordValid(o)) {
        Popup("ERROR", "Must enter your last password");
        return;
    }
    if (!QuorvixUtils::IsPasswordValid(n)) {
        Popup("ERROR", "Please enter a new password.  New password must be at least 8 characters long.");
        return;
    }
    if (n != c) {
        Popup("ERROR", "Password and confirm password do not match.");
        return;
    }
    auto* ws = Service();
    if (!ws) return;
    ws->UpdatePassword(
        o, n,
        [](const UpdatePasswordResponse& r) {
            if (r.IsSuccess()) {
                Log::Info("Password Updated Successfully");
                Popup("SUCCESS", "Successfully updated your password.");
                if (auto* ui = QuorvixUI::Instance()) ui->ShowMyAccountWindow();
                return;
            }
            Popup("ERROR", r.message.empty() ? std::string("Failed to update password.  Please try again.") : r.message);
        },
        [](const std::string& e) { Log::Warning("Update Password: {}", QuorvixWebService::ForLog(e)); });
}

void UpdatePasswordWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowMyAccountWindow();
}

void UpdatePasswordWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(userTokensTxt, oldPasswordField, newPasswordField, newPasswordConfirmField,
                 showCurrentPasswordBtn, showNewPasswordBtn, showConfirmPasswordBtn, savePasswordBtn,
                 backBtn);
}

// ---- profile view ----

void ViewProfileWindowUI::Awake() {
    // A second set of references to the two tab buttons; RemapReferences has to update it
    // separately.
    gameTypeOptionBtns = {tournamentsBtn, practiceBtn};
    if (auto* img = profilePicImg.get()) picPlaceholder = img->texture;
    Bind(backBtn, this, &ViewProfileWindowUI::BackBtn_OnClick);
    Bind(tournamentsTab, this, &ViewProfileWindowUI::TournamentBtn_OnClick);
    Bind(practiceTab, this, &ViewProfileWindowUI::PracticeBtn_OnClick);
}

// The lobby holds the code of the player being viewed, so it must be set before this window is
// enabled. Without a lobby nothing is requested.
void ViewProfileWindowUI::OnEnable() {
    auto* ui = QuorvixUI::Instance();
    auto* lobby = ui ? ui->tournamentLobbyScreenUI.get() : nullptr;
    if (lobby) Init(lobby->viewingUserCode);
}

// Requests the profile and the scores for one player, then blanks what the previous player left on
// screen. The blanking comes after the requests are issued, so it relies on the answers arriving
// after this method returns; an immediate answer would be erased by it.
void ViewProfileWindowUI::Init(const std::string& code) {
    viewingUserCode = code;
    if (auto* ws = Service()) {
        engine::Ref<ViewProfileWindowUI> self(this);
        ws->ViewProfile(
            code,
            [self](const ViewProfileResponse& r) {
                auto* s = self.get();
                if (!s || !r.IsSuccess() || !r.data) return;
                if (auto* t = s->userNameTxt.get()) t->text = r.data->username;
                s->currentProfileData = *r.data;
                s->SetProfileStats();
                auto* service = Service();
                if (!service) return;
                // Builds one picture callback per target image. The target is copied into the
                // callback because this scope has ended by the time the download finishes.
                const auto show = [self](engine::Ref<ShellImage> target) {
                    return [self, target](std::shared_ptr<engine::render::Texture> tex) {
                        if (!self.get() || IsEmptyPicture(tex)) return;
                        if (auto* img = target.get()) {
                            img->texture = std::move(tex);
                            // The flag image is hidden when the previous profile is cleared, so a
                            // loaded picture has to switch its object on again. A player without a
                            // flag leaves it hidden.
                            img->gameObject().SetActive(true);
                        }
                    };
                };
                const auto logged = [](const std::string& e) { Log::Warning("Profile: picture not loaded: {}", e); };
                service->FetchImage(r.data->image, show(s->profilePicImg), logged, false);
                if (!r.data->countryFlag.empty())
                    service->FetchImage(r.data->countryFlag, show(s->countryFlagImg), logged, false);
            },
            [](const std::string& e) { Log::Warning("Profile: not read: {}", e); });
    }
    // Must follow the assignment of viewingUserCode, which the request reads.
    RequestScoreboard();
    // Data is present only if an earlier profile was loaded, so the first opening has nothing to
    // clear. It is reset before SetProfileStats, which then writes zeros instead of the old
    // numbers.
    if (currentProfileData) {
        if (auto* t = userNameTxt.get()) t->text.clear();
        currentProfileData.reset();
        if (auto* img = countryFlagImg.get()) {
            img->texture = nullptr;
            img->gameObject().SetActive(false);
        }
        if (auto* img = profilePicImg.get()) img->texture = picPlaceholder;
        SetProfileStats();
    }
}

// Writes the numbers for the current tab from the stored profile, so changing tabs needs no new
// profile request. Without a profile the three numbers become "0" and the type caption is left as
// it is. Values absent from the answer also show as 0.
void ViewProfileWindowUI::SetProfileStats() {
    auto set = [](const engine::Ref<ShellText>& t, const std::string& v) {
        if (auto* text = t.get()) text->text = v;
    };
    if (!currentProfileData) {
        set(profileWinCount, "0");
        set(profileTournamentCount, "0");
        set(profileHighestScore, "0");
        return;
    }
    const ViewProfileData& d = *currentProfileData;
    const auto number = [](double v) { return fmt::format("{}", v); };
    set(profileWinCount, std::to_string(d.tournamentsWon.value_or(0)));
    if (gameType == GameType::FREE) {
        set(profileTournamentType, "Practices");
        set(profileTournamentCount, std::to_string(d.practiceGames.value_or(0)));
        set(profileHighestScore, number(d.highestPracticeScore.value_or(0)));
    } else {
        set(profileTournamentType, "Tournaments");
        set(profileTournamentCount, std::to_string(d.tournamentsEntered.value_or(0)));
        set(profileHighestScore, number(d.highestTournamentScore.value_or(0)));
    }
}

// Pressing the tab that is already selected returns early and sends no request. gameType must
// change before the last two calls, since SetProfileStats picks its numbers by it and
// RequestScoreboard sends it. Choosing practice, for example, stores FREE, highlights practiceBtn,
// shows the practice figures and asks for the practice scores.
void ViewProfileWindowUI::SelectTab(GameType type) {
    if (type == gameType) return;
    gameType = type;
    CustomButton* on = type == GameType::FREE ? practiceBtn.get() : tournamentsBtn.get();
    CustomButton* off = type == GameType::FREE ? tournamentsBtn.get() : practiceBtn.get();
    if (on) on->SelectBtn();
    if (off) off->DeselectBtn();
    SetProfileStats();
    RequestScoreboard();
}

void ViewProfileWindowUI::RequestScoreboard() {
    auto* ws = Service();
    if (!ws) return;
    ++scoreboardRequests;
    engine::Ref<ViewProfileWindowUI> self(this);
    ws->ViewScoreboard(
        ws->GameUID(), true, gameType, viewingUserCode,
        [self](const ViewScoreboardResponse& r) {
            if (auto* s = self.get()) s->OnScoreboard(r);
        },
        [](const std::string& e) { Log::Warning("Profile: scores not read: {}", e); });
}

// Rebuilds the score rows from scratch. A refused answer returns before the list is cleared, so
// the rows already shown remain.
void ViewProfileWindowUI::OnScoreboard(const ViewScoreboardResponse& r) {
    if (!r.IsSuccess()) return;
    auto* list = listBox.get();
    auto* tmpl = rowTemplate.get();
    if (!list) return;
    list->ClearList();
    // Fetched after the clearing, because the new rows are attached to this item and must not be
    // removed with the old ones.
    auto* holder = list->GetItem();
    if (!tmpl || !holder) return;
    // Set both ways, so the notice shown for an empty list disappears again once there are scores.
    if (auto* t = noScoresTxt.get()) t->gameObject().SetActive(r.data.empty());
    for (const auto& row : r.data) {
        auto& go = engine::GameObject::Instantiate(*tmpl, &holder->transform(), nullptr, nullptr);
        go.name = "Score";
        // Activated explicitly so that a row is visible even when the template itself is kept
        // inactive.
        go.SetActive(true);
        // Labels are found by the names of the template's direct children. Renaming one in the
        // template leaves that column unfilled without an error.
        if (auto* t = go.transform().Find("Name"))
            if (auto* s = t->gameObject().GetComponent<ShellText>()) s->text = row.name;
        if (auto* t = go.transform().Find("Date"))
            if (auto* s = t->gameObject().GetComponent<ShellText>()) s->text = row.created_at.substr(0, 10);
        if (auto* t = go.transform().Find("Score"))
            if (auto* s = t->gameObject().GetComponent<ShellText>()) s->text = std::to_string(row.score);
    }
}

void ViewProfileWindowUI::BackBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->BackFromUserProfile();
}

void ViewProfileWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(rowTemplate, userNameTxt, profileWinCount, profileTournamentCount, profileHighestScore,
                 profileTournamentType, profilePicImg, countryFlagImg, tournamentsBtn, practiceBtn, listBox);
    // These entries are copies of tournamentsBtn and practiceBtn, and remapping those two does not
    // change them; skipping this loop would leave a clone's array pointing at the original's
    // buttons.
    for (auto& b : gameTypeOptionBtns) b = map.Remap(b);
    map.RemapAll(backBtn, tournamentsTab, practiceTab, noScoresTxt);
}

}  // namespace platform
