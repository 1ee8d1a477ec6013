#pragma once
// The three screen containers of the platform canvas. A container holds a fixed list of window
// objects (the lobby and landing containers put their background first): ShowWindow activates
// one window (and the background) and deactivates every other; HideAllWindows deactivates them
// all. Overlay windows (store, rules, terms) open above the current window and close on their
// own; HideAllWindows closes them too.
//
// The windows' own screens come with the account, tournament and store screens; here each window
// is its named object, and the containers remember what they were asked to show so the screens
// can read it when they arrive.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "platform/core/GameType.h"
#include "platform/net/Requests.h"
#include "platform/net/Responses.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ScreenContainer : public engine::Component {
  public:
    engine::Ref<engine::GameObject> background;
    std::vector<engine::Ref<engine::GameObject>> windows;  // exclusive: one shown at a time
    std::vector<engine::Ref<engine::GameObject>> overlays;

    virtual void ShowWindow(engine::GameObject* window);
    void HideAllWindows();

    // The window or overlay object of that name, or null.
    engine::GameObject* Window(std::string_view name) const;
    bool IsWindowActive(std::string_view name) const;
    // Names of the active windows and overlays, in list order.
    std::vector<std::string> ActiveWindows() const;

    void ShowWindow(std::string_view name) { ShowWindow(Window(name)); }
    void ShowOverlay(std::string_view name);
    void HideOverlay(std::string_view name);

    void RemapReferences(const engine::CloneMap& map) override;
};

class OnboardingTutorialScreenUI : public engine::ComponentT<OnboardingTutorialScreenUI, ScreenContainer> {
  public:
    // In page order; the register-now page last, so it draws above the others.
    static constexpr const char* kWindows[] = {"StartWindow",          "HowQuorvixWindow",
                                               "PrizesQuorvixWindow",  "BoosterQuorvixWindow",
                                               "LeaderboardQuorvixWindow", "TokensQuorvixWindow",
                                               "DetailsQuorvixWindow", "RegisterNowQuorvixWindow"};
    void ShowStartWindow() { ShowWindow("StartWindow"); }
    void ShowHowQuorvixWindow() { ShowWindow("HowQuorvixWindow"); }
    void ShowPrizesQuorvixWindow() { ShowWindow("PrizesQuorvixWindow"); }
    void ShowDetailsQuorvixWindow() { ShowWindow("DetailsQuorvixWindow"); }
    void ShowBoosterQuorvixWindow() { ShowWindow("BoosterQuorvixWindow"); }
    void ShowLeaderboardQuorvixWindow() { ShowWindow("LeaderboardQuorvixWindow"); }
    void ShowTokensQuorvixWindow() { ShowWindow("TokensQuorvixWindow"); }

    // ---- the tutorial's own controls ----
    // The tutorial pages sit under the landing screens (their log-in links open the landing window
    // over them); the register-now page opens on top of whatever is shown, the lobby included, and
    // leaves every other window as it is.
    void ShowWindow(engine::GameObject* window) override;
    using ScreenContainer::ShowWindow;
    void ShowRegisterNowQuorvixWindow();
    // The landing window in log-in mode.
    void LoginToAccount();
    // Back to the game; the guest account stays stored.
    void CloseOnboardingBtn_OnClick();
    void CloseOnboardingRegisterNowBtn_OnClick();
};

class LandingScreenUI : public engine::ComponentT<LandingScreenUI, ScreenContainer> {
  public:
    static constexpr const char* kWindows[] = {"LandingWindow", "RegistrationWindow", "VerifyPhoneWindow",
                                               "LoginWindow", "RegistrationSuccessWindow"};
    static constexpr const char* kOverlays[] = {"TermsOfUseOrPrivacyWindow"};

    // What each window was last opened with; the account screens read it when they are shown
    // and write back what they change (the landing window's mode toggle).
    struct LandingState {
        bool IsLogin = false, IsLinking = false;
    } landing;
    struct RegistrationState {
        bool IsEmail = true, IsLinking = false;
    } registration;
    struct LoginState {
        bool IsEmail = true;
    } login;
    struct VerifyPhoneState {
        std::string PhoneNumberToVerify;
        bool IsRegistering = false, IsLinking = false;
        std::function<void()> backBtnAction;
    } verifyPhone;
    struct RegistrationSuccessState {
        bool IsEmail = true;
    } registrationSuccess;
    std::string informationType;

    void ShowLandingWindow(bool IsLogin, bool IsLinking);
    void ShowLoginWindowEmail() { ShowLoginWindow(true); }
    void ShowLoginWindowPhone() { ShowLoginWindow(false); }
    void ShowRegistrationWindowEmail(bool IsLinking) { ShowRegistrationWindow(true, IsLinking); }
    void ShowRegistrationWindowPhone(bool IsLinking) { ShowRegistrationWindow(false, IsLinking); }
    void ShowRegistrationSuccessWindow(bool IsEmail);
    // Phone log-in and phone registration; the linking flag is cleared (only the profile's edit
    // path verifies in linking mode).
    void ShowVerifyPhoneWindow(const std::string& phoneNumber, bool IsRegistering,
                               std::function<void()> backAction);
    // The profile's phone change: not registering, linking.
    void ShowVerifyPhoneWindowEdit(const std::string& phoneNumber, std::function<void()> backAction);
    // Closes the code window and the background.
    void BackFromVerifyOTP();
    void ShowTermsOfUseOrPrivacyWindow(const std::string& type);
    void HideTermsOfUseOrPrivacyWindow() { HideOverlay("TermsOfUseOrPrivacyWindow"); }
    // Closes the landing window and the background.
    void HideLinkToWindow();

  private:
    void ShowLoginWindow(bool IsEmail);
    void ShowRegistrationWindow(bool IsEmail, bool IsLinking);
    // Shows the window anew (so that its screen lays itself out for the new state) even when it
    // is already the one showing.
    void ShowAfresh(std::string_view name);
};

class TournamentLobbyScreenUI : public engine::ComponentT<TournamentLobbyScreenUI, ScreenContainer> {
  public:
    static constexpr const char* kWindows[] = {
        "TournamentLobbyWindow", "MyAccountWindow",   "EditProfileWindow",
        "UpdatePasswordWindow",  "LeaderboardWindow", "SingleTournamentRankingAndHistoryWindow",
        "SingleTournamentLobbyWindow", "LevelSelectionWindow", "ViewProfileWindow"};
    static constexpr const char* kOverlays[] = {"RulesWindow", "TermsOfUseOrPrivacyWindow", "StoreWindow",
                                                "TournamentPasswordWindow"};

    struct LeaderboardRequest {
        GameType gameType = GameType::OFFLINE;
        RankingType rankingType = RankingType::LEADERBOARD;
        int score = 0;
        std::optional<std::string> level, matchId;
    };
    std::optional<LeaderboardRequest> leaderboard;
    std::optional<LevelsResponseData> rulesTournament, rankingTournament;
    std::string informationType;
    float storeBalance = 0;
    std::shared_ptr<engine::render::Texture> coinsWarningIcon;

    void ShowWindow(engine::GameObject* window) override;
    using ScreenContainer::ShowWindow;

    void ShowTournamentLobby() { ShowWindow("TournamentLobbyWindow"); }
    void ShowMyAccountWindow() { ShowWindow("MyAccountWindow"); }
    void ShowEditProfileWindow() { ShowWindow("EditProfileWindow"); }
    void ShowUpdatePasswordWindow() { ShowWindow("UpdatePasswordWindow"); }
    void ShowLeaderboardWindow(GameType gameType, RankingType rankingType, int score,
                               std::optional<std::string> level, std::optional<std::string> matchId);
    bool IsLeaderboardWindowActive() const { return IsWindowActive("LeaderboardWindow"); }
    void ShowSingleTournamentRankingAndHistoryWindow(GameType gameType, RankingType rankingType,
                                                     const LevelsResponseData& tournament);
    void ShowRulesWindow(const LevelsResponseData& levelInfo);
    void ShowTermsOfUseOrPrivacyWindow(const std::string& type);
    void HideTermsOfUseOrRulesWindow();
    void ShowStoreWindow(float balance, bool fromFreeTokens);
    void HideStoreWindow() {
        UpdateTokenUI();
        HideOverlay("StoreWindow");
    }
    // The two entry dialogs of the lobby (not enough tokens, unregistered player).
    void ShowCreditsWarning(float currentCredits);
    void ShowUnregisteredUserWarning();
    // Every balance shown (the windows' balance labels, the free-tokens panel) re-reads the stored
    // balance: raises QuorvixUI::OnUpdateAllTokenTexts.
    void UpdateTokenUI();
    void HideHelp() {}

    // ---- how the leaderboard and rankings screens see a new request (also while already open) ----
    int leaderboardRequests = 0;  // ShowLeaderboardWindow calls so far
    int rankingRequests = 0;      // ShowSingleTournamentRankingAndHistoryWindow calls so far
    // The profile view of one player (by user code); its screen reads the code from here.
    std::string viewingUserCode;
    void ShowViewProfileWindow(const std::string& userCode) {
        viewingUserCode = userCode;
        ShowWindow("ViewProfileWindow");
    }
};

// A balance label: shows the stored token balance on the ShellText of its object when it is
// enabled and, while enabled, whenever QuorvixUI::OnUpdateAllTokenTexts is raised.
class TokenBalanceLabel : public engine::ComponentT<TokenBalanceLabel> {
  public:
    void Refresh();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::EventHandle handler_ = 0;
};

}  // namespace platform
