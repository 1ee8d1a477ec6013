#pragma once
// The window manager of the platform canvas: every platform screen opens and closes windows
// through it; it switches the whole platform UI on and off (and with it the banner, shown only
// while the game has the screen), and owns the popup, the alert dialog and the loading bar.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/BackKey.h"
#include "platform/core/GameType.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/net/Requests.h"
#include "platform/net/Responses.h"
#include "platform/ui/shell/Dialogs.h"
#include "platform/ui/shell/ScreenContainers.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class QuorvixUI : public engine::ComponentT<QuorvixUI>, public WebServiceUI, public engine::ui::IBackHandler {
  public:
    using Action = std::function<void()>;

    static QuorvixUI* Instance();

    std::shared_ptr<engine::render::Texture> gameTexture;
    engine::Ref<engine::GameObject> uiParent;
    std::shared_ptr<engine::Template> eventSystemTemplate;
    engine::Ref<OnboardingTutorialScreenUI> onboardingTutorialUI;
    engine::Ref<LandingScreenUI> landingScreenUI;
    engine::Ref<TournamentLobbyScreenUI> tournamentLobbyScreenUI;
    engine::Ref<AlertDialogHandler> alertDialogHandler;
    engine::Ref<PopupHandler> popupHandler;
    engine::Ref<LoadingBar> loadingBar;
    engine::Ref<engine::GameObject> tokenPurchaseSuccessWindow;
    engine::Ref<engine::GameObject> freeTokensUI;
    engine::Color primaryColor, tealColor;

    bool UIenabled = false;
    GameType backToLeaderboardGameType = GameType::OFFLINE;
    RankingType backToLeaderboardRankingType = RankingType::LEADERBOARD;
    int lastPurchasedTokens = 0;

    // The support chat; set by the device services (logged when unset).
    static inline std::function<void()> openSupportChat;

    const std::shared_ptr<engine::render::Texture>& GameTexture() const { return gameTexture; }
    bool isUIenabled() const { return UIenabled; }

    // ---- platform UI on and off ----
    void EnableUI(bool enable);
    void BackToGame() { EnableUI(false); }
    void HideLandingWindow();

    // ---- onboarding ----
    void ShowOnboardingStartWindow();
    void ShowOnboardingHowWindow();
    void ShowOnboardingPrizesWindow();
    void ShowOnboardingDetailsWindow();
    void ShowOnboardingBoosterWindow();
    void ShowOnboardingLeaderboardWindow();
    void ShowOnboardingFreeTokensWindow();
    void ShowRegisterNowQuorvixWindow();

    // ---- landing, login, registration, verification ----
    void ShowLandingWindow(bool IsLogin, bool IsLinking) override;
    void ShowLoginWindow(bool isEmail);
    void ShowRegistrationWindow(bool isEmail, bool IsLinking);
    void ShowRegistrationSuccessWindow(bool isEmail);
    void ShowVerifyPhoneWindow(const std::string& phoneNumberToVerify, bool isRegistering,
                               Action backBtnAction);
    void ShowVerifyPhoneWindowFromEdit(const std::string& phoneNumberToVerify, Action backBtnAction);
    void BackFromVerifyOTP();

    // ---- lobby, account, leaderboards ----
    void ShowTournamentLobby();
    void ShowMyAccountWindow();
    void ShowEditProfileWindow();
    void ShowUpdateProfileWindow();
    void ShowLeaderboard(GameType gameType, RankingType rankingType);
    void ShowLeaderboardWithScore(GameType gameType, RankingType rankingType, int score,
                                  const std::string& level, const std::string& matchId);
    void BackFromUserProfile();
    void ShowSingleTournamentRankingAndHistoryWindow(GameType gameType, RankingType rankingType,
                                                     const LevelsResponseData& tournament);
    void ShowRulesWindow(const LevelsResponseData& levelInfo);
    void ShowTermsOfUseOrPrivacyWindow(const std::string& informationType, bool isSignup);
    void BackFromTermsOfUseOrRulesWindow();

    // ---- tokens and store ----
    void ShowStoreWindow();
    void BackFromStoreWindow();
    void ShowBuyCoinsSuccessScreen(int tokenQuanity);
    void HideBuyCoinsSuccessScreen();
    void ShowCreditsWarning();
    void ShowUnregisteredUserWarning();
    void UpdateAllTokenTexts();

    // ---- dialogs, loading bar, help, support chat ----
    void ShowPopup(const std::string& heading, const std::string& msg) override;
    void ShowAlertDialog(std::shared_ptr<engine::render::Texture> icon, const std::string& heading,
                         const std::string& msg, const std::string& positiveBtnTxt,
                         const std::string& negativeBtnTxt, Action positiveBtnAction,
                         Action negativeBtnAction);
    void ShowAlertDialog(std::shared_ptr<engine::render::Texture> icon, const std::string& heading,
                         const std::string& msg, const std::string& positiveBtnTxt,
                         const std::string& negativeBtnTxt, Action positiveBtnAction,
                         Action negativeBtnAction, Action closeBtnAction);
    void HideAlertDialog();
    void ShowLoadingBar() override;
    void HideLoadingBar() override;
    void ShowHelp() {}
    void HideHelp() {}
    void OpenIntercom();

    // The phone's back key (Escape on the desktop), also called by the key itself while the
    // platform UI is on: closes the popup, else the alert dialog (its close action), else takes
    // the topmost window's own way back (its title bar's Back, else its Close); a window with
    // neither hands the screen back to the game. Nothing while the loading bar shows. True when
    // something was done.
    bool Back();
    // The window the player has in front of them: the shown window (of the containers, or a loose
    // one) drawn last; null while the platform is off.
    engine::GameObject* TopWindow() const;
    // The back key's rule (engine/ui/BackKey.h) reaches the platform here: its dialogs and
    // windows while they show; the loading bar holds the key; otherwise it goes on to the game.
    bool OnBack() override;

    void RemapReferences(const engine::CloneMap& map) override;

    // ---- the other template (the window turned) ----
    // A window that shows what it was opened with (a tournament's details) implements this, and
    // its copy in the other template is given the same when the window turns.
    class CarriedWindow {
      public:
        virtual ~CarriedWindow() = default;
        virtual std::any CarryOver() const = 0;  // empty: nothing to carry
        virtual void TakeOver(const std::any& state) = 0;
    };
    // What the player has in front of them, carried from one canvas to the other: the platform
    // on or off, the windows and overlays shown, what the containers were opened with, typed text
    // (by window and field), the popup and the loading bar. An open alert dialog is not carried:
    // its actions belong to the screens of the old canvas.
    struct CarriedState {
        bool uiEnabled = false;
        GameType backToLeaderboardGameType = GameType::OFFLINE;
        RankingType backToLeaderboardRankingType = RankingType::LEADERBOARD;
        int lastPurchasedTokens = 0;
        std::vector<std::string> shown;  // "Container/Window" (and the background) in drawing order
        std::vector<std::string> looseShown;  // windows outside the containers
        struct Landing {
            LandingScreenUI::LandingState landing;
            LandingScreenUI::RegistrationState registration;
            LandingScreenUI::LoginState login;
            LandingScreenUI::VerifyPhoneState verifyPhone;
            LandingScreenUI::RegistrationSuccessState registrationSuccess;
            std::string informationType;
        };
        struct Lobby {
            std::optional<TournamentLobbyScreenUI::LeaderboardRequest> leaderboard;
            std::optional<LevelsResponseData> rulesTournament, rankingTournament;
            std::string informationType;
            float storeBalance = 0;
            int leaderboardRequests = 0, rankingRequests = 0;
            std::string viewingUserCode;
        };
        std::optional<Landing> landing;
        std::optional<Lobby> lobby;
        std::vector<std::pair<std::string, std::string>> fields;  // "Window/Parent/Field" -> text
        std::vector<std::pair<std::string, std::any>> windows;    // a CarriedWindow's, by window name
        std::optional<std::pair<std::string, std::string>> popup;
        bool loading = false;
    };
    CarriedState Capture() const;
    // On a freshly made canvas (its windows still closed).
    void Restore(const CarriedState& state);

    // ---- balances ----
    // Raised by UpdateAllTokenTexts: every balance on screen (free-tokens panel, ...) redraws.
    static inline engine::Event<> OnUpdateAllTokenTexts;

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnDisable() override;

  private:
    void HideLandingWindows();
    void SetEnabledState(bool enable);
};

}  // namespace platform
