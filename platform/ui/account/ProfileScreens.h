#pragma once
// The player's own account windows in the lobby screen (My Account, Edit Profile, Update
// Password), the read-only profile of any player, and the gallery pick of the profile picture.
// Each component lives on its window object; it binds its buttons in Awake and refreshes what it
// shows each time its window is shown.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "platform/core/GameType.h"
#include "platform/net/Responses.h"
#include "platform/ui/shell/ShellElements.h"
#include "platform/ui/shell/Widgets.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The gallery pick of one picture. The gallery is the desktop's picker (sdk/gallery) when it has
// one; otherwise this component shows its own path panel (`pathPanel`) where the player types the
// file's path. A loaded picture goes to the callback with its path; a file that cannot be loaded
// goes to it as a null picture (and its reason stays on the path panel); a cancelled pick calls
// nothing. The file is read and decoded on a worker thread, never on the frame loop; a path given
// while one is still loading is ignored.
class ImagePicker : public engine::ComponentT<ImagePicker> {
  public:
    using Callback = std::function<void(std::shared_ptr<engine::render::Texture> picture, const std::string& path)>;
    static constexpr const char* kMediaFilter = "image/*";

    engine::Ref<engine::GameObject> pathPanel;
    engine::Ref<ShellText> pathTitleTxt, pathMessageTxt;
    engine::Ref<CustomInput> pathField;
    engine::Ref<ShellButton> chooseBtn, cancelBtn;

    void PickImage(Callback callback, int maxSize, const std::string& title);
    void ChooseBtn_OnClick();
    void CancelBtn_OnClick();
    bool IsPicking() const { return callback_ != nullptr; }

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

  private:
    void Deliver(const std::string& path, bool fromPanel);
    engine::Task Load(std::string path, bool fromPanel);
    Callback callback_;
    int maxSize_ = 0;
    bool waitingForDialog_ = false;
    bool loading_ = false;
};

class MyAccountWindowUI : public engine::ComponentT<MyAccountWindowUI> {
  public:
    static constexpr int kProfilePicMaxSize = 750;

    engine::Ref<ShellText> userTokensTxt, userNameLabel;
    engine::Ref<ShellImage> profilePicImg;
    engine::Ref<ShellButton> loginBtn, logoutBtn;
    std::shared_ptr<engine::render::Texture> warningIcon;
    engine::Ref<ImagePicker> imagePicker;
    std::shared_ptr<engine::render::Texture> picPlaceholder;
    bool isPhotoRemoved = false;
    // The other controls of the window.
    engine::Ref<ShellButton> backBtn, profilePicBtn, removePicBtn, editAccountBtn, linkAccountBtn,
        updatePasswordBtn, termsBtn, saveAcctBtn, withdrawBtn;

    void BackBtn_OnClick();
    void LinkAccountBtn_OnClick();
    void UpdatePassword_OnClick();
    void TermsOfUseAndPrivacyBtn_OnClick();
    void ProfilePic_OnClick();
    void RemovePicBtn_OnClick();
    void EditAccountBtn_OnClick();
    void SaveAcctBtn_OnClick();
    void LoginBtn_OnClick();
    void LogoutBtn_OnClick();
    void WithdrawBtnClicked();
    void UpdateCreditUI();

    // The picked picture: shown, stored and uploaded (null: the file was not loaded).
    void OnImagePicked(std::shared_ptr<engine::render::Texture> picture, const std::string& path);
    // The log-out reply. `sessionAtLogout` is the access token stored when the log-out cleared the
    // state (""): a session stored since then (the new guest) is left alone.
    static void OnLogoutResponse(const std::string& sessionAtLogout);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    void OnProfile(const ViewProfileResponse& r);
    void Logout();
};

class EditProfileWindowUI : public engine::ComponentT<EditProfileWindowUI> {
  public:
    engine::Ref<ShellText> userTokensTxt;
    engine::Ref<CustomInput> nameField;
    engine::Ref<ShellButton> saveAccountBtn;
    std::string updatedUserName;
    engine::Ref<ShellButton> backBtn, saveBtn, updatePasswordBtn, linkFBBtn, logoutBtn;

    void SaveBtn_OnClick();
    void UpdatePassword_OnClick();
    void LinkFBBtn_OnClick();
    void LogoutBtn_OnClick();
    void SaveAcctBtn_OnClick();
    void BackBtn_OnClick();
    void UpdateCreditUI();
    void OnEditProfileResponse(const EditProfileResponse& r);
    void OnEditProfileFailure(const std::string& error);
    static void LogoutDone();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
};

class UpdatePasswordWindowUI : public engine::ComponentT<UpdatePasswordWindowUI> {
  public:
    engine::Ref<ShellText> userTokensTxt;
    engine::Ref<CustomInput> oldPasswordField, newPasswordField, newPasswordConfirmField;
    engine::Ref<ShellButton> showCurrentPasswordBtn, showNewPasswordBtn, showConfirmPasswordBtn;
    engine::Ref<ShellButton> savePasswordBtn, backBtn;

    bool IsFormValid() const;
    void PasswordField_OnValueChanged();
    void ShowCurrentPasswordBtn_OnClick() { ToggleMask(oldPasswordField, showCurrentPasswordBtn); }
    void ShowNewPasswordBtn_OnClick() { ToggleMask(newPasswordField, showNewPasswordBtn); }
    void ShowConfirmPasswordBtn_OnClick() { ToggleMask(newPasswordConfirmField, showConfirmPasswordBtn); }
    void UpdateBtn_OnClick();
    void BackBtn_OnClick();
    void UpdateCreditUI();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    static void ToggleMask(engine::Ref<CustomInput>& field, engine::Ref<ShellButton>& button);
};

// Another player's (or the player's own) profile: name, picture, flag, the statistics of the
// tournaments or practice tab, and the player's scores.
class ViewProfileWindowUI : public engine::ComponentT<ViewProfileWindowUI> {
  public:
    engine::Ref<engine::GameObject> rowTemplate;  // inactive; copied for each score row
    engine::Ref<ShellText> userNameTxt;
    engine::Ref<ShellText> profileWinCount, profileTournamentCount, profileHighestScore, profileTournamentType;
    engine::Ref<ShellImage> profilePicImg, countryFlagImg;
    engine::Ref<CustomButton> tournamentsBtn, practiceBtn;
    engine::Ref<ListBox> listBox;
    std::shared_ptr<engine::render::Texture> picPlaceholder;
    std::string viewingUserCode;
    GameType gameType = GameType::PAYED;
    std::vector<engine::Ref<CustomButton>> gameTypeOptionBtns;
    std::optional<ViewProfileData> currentProfileData;
    engine::Ref<ShellButton> backBtn, tournamentsTab, practiceTab;
    engine::Ref<ShellText> noScoresTxt;  // shown while the list is empty
    int scoreboardRequests = 0;  // how many scoreboard requests this window has sent

    void Init(const std::string& code);
    void TournamentBtn_OnClick() { SelectTab(GameType::PAYED); }
    void PracticeBtn_OnClick() { SelectTab(GameType::FREE); }
    void BackBtn_OnClick();
    void SetProfileStats();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    void SelectTab(GameType type);
    void RequestScoreboard();
    void OnScoreboard(const ViewScoreboardResponse& r);
};

}  // namespace platform
