/*
 * Switches the platform canvas between its windows by turning named objects on and off. A call by
 * name looks the object up with Window and passes it to the virtual ShowWindow, so the onboarding
 * and lobby overrides run before the shared switching. The landing and lobby methods first store
 * what was asked for in a field and only then activate the window, because its screen reads that
 * field when it is shown. Dialogs and moves to another container go through the QuorvixUI
 * singleton, which is checked for null at each use.
 */
#include "platform/ui/shell/ScreenContainers.h"

#include "platform/ads/AdsManager.h"
#include "platform/core/QuorvixConstants.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ShellCalls.h"

namespace platform {

// A null window, which is what an unknown name turns into, returns before anything changes, so the
// current screen stays up. Overlays are not touched here; an open one stays open across a window
// change.
void ScreenContainer::ShowWindow(engine::GameObject* window) {
    if (!window) return;
    if (auto* bg = background.get()) bg->SetActive(true);
    // The requested window is skipped, so one that is already active gets no off and on cycle.
    // ShowAfresh exists for callers that need that cycle.
    for (auto& w : windows)
        if (auto* go = w.get(); go && go != window) go->SetActive(false);
    // Only a member of windows is activated. Window also finds overlays, so
    // ShowWindow("StoreWindow") would clear the windows without opening the store; overlays have
    // to go through ShowOverlay.
    bool found = false;
    for (auto& w : windows) found = found || w.get() == window;
    if (found) window->SetActive(true);
}

void ScreenContainer::HideAllWindows() {
    if (auto* bg = background.get()) bg->SetActive(false);
    for (auto& w : windows)
        if (auto* go = w.get()) go->SetActive(false);
    for (auto& w : overlays)
        if (auto* go = w.get()) go->SetActive(false);
}

// Windows are searched before overlays, so on a duplicate name the window wins. References that
// give null are skipped.
engine::GameObject* ScreenContainer::Window(std::string_view name) const {
    for (const auto* list : {&windows, &overlays})
        for (const auto& w : *list)
            if (auto* go = w.get(); go && go->name == name) return go;
    return nullptr;
}

bool ScreenContainer::IsWindowActive(std::string_view name) const {
    auto* go = Window(name);
    return go && go->activeInHierarchy();
}

std::vector<std::string> ScreenContainer::ActiveWindows() const {
    std::vector<std::string> out;
    for (const auto* list : {&windows, &overlays})
        for (const auto& w : *list)
            if (auto* go = w.get(); go && go->activeInHierarchy()) out.push_back(go->name);
    return out;
}

// An unknown name leaves even the background alone. Unlike ShowWindow, this switches nothing off,
// so the window underneath stays active.
void ScreenContainer::ShowOverlay(std::string_view name) {
    if (auto* go = Window(name)) {
        if (auto* bg = background.get()) bg->SetActive(true);
        go->SetActive(true);
    }
}

// The background is left as it is, since a window still open beneath the overlay needs it.
void ScreenContainer::HideOverlay(std::string_view name) {
    if (auto* go = Window(name)) go->SetActive(false);
}

// A cloned container must point at the clone's own objects; without this the copy would switch the
// windows of the one it was cloned from.
void ScreenContainer::RemapReferences(const engine::CloneMap& map) {
    background = map.Remap(background);
    for (auto& w : windows) w = map.Remap(w);
    for (auto& w : overlays) w = map.Remap(w);
}

// ---- onboarding ----

void OnboardingTutorialScreenUI::ShowWindow(engine::GameObject* window) {
    // Undoes the SetAsLastSibling of ShowRegisterNowQuorvixWindow, putting the pages back under
    // the landing screens. An unknown name arrives as null and moves nothing.
    if (window) transform().SetAsFirstSibling();
    ScreenContainer::ShowWindow(window);
}

// Goes around ShowWindow on purpose: that would switch off the other pages and send the container
// to the back.
void OnboardingTutorialScreenUI::ShowRegisterNowQuorvixWindow() {
    if (auto* go = Window("RegisterNowQuorvixWindow")) {
        transform().SetAsLastSibling();
        go->SetActive(true);
    }
}

void OnboardingTutorialScreenUI::LoginToAccount() {
    if (auto* ui = QuorvixUI::Instance()) ui->ShowLandingWindow(true, false);
}

void OnboardingTutorialScreenUI::CloseOnboardingBtn_OnClick() {
    if (auto* ui = QuorvixUI::Instance()) ui->EnableUI(false);
}

void OnboardingTutorialScreenUI::CloseOnboardingRegisterNowBtn_OnClick() {
    if (auto* go = Window("RegisterNowQuorvixWindow")) go->SetActive(false);
}

// ---- landing ----

void LandingScreenUI::ShowAfresh(std::string_view name) {
    // ShowWindow leaves an active window alone, so it is switched off first. Going from e-mail to
    // phone log-in, for example, changes login.IsEmail while LoginWindow is already up, and its
    // screen would otherwise keep the e-mail layout.
    if (auto* go = Window(name); go && go->activeSelf()) go->SetActive(false);
    ShowWindow(name);
}

void LandingScreenUI::ShowLandingWindow(bool IsLogin, bool IsLinking) {
    // Closes open overlays too, and leaves LandingWindow inactive, so the ShowWindow below is a
    // fresh activation without ShowAfresh.
    HideAllWindows();
    landing = {IsLogin, IsLinking};
    ShowWindow("LandingWindow");
}

void LandingScreenUI::ShowLoginWindow(bool IsEmail) {
    login.IsEmail = IsEmail;
    ShowAfresh("LoginWindow");
}

void LandingScreenUI::ShowRegistrationWindow(bool IsEmail, bool IsLinking) {
    registration = {IsEmail, IsLinking};
    ShowAfresh("RegistrationWindow");
}

void LandingScreenUI::ShowRegistrationSuccessWindow(bool IsEmail) {
    registrationSuccess.IsEmail = IsEmail;
    ShowAfresh("RegistrationSuccessWindow");
}

void LandingScreenUI::ShowVerifyPhoneWindow(const std::string& phoneNumber, bool IsRegistering,
                                            std::function<void()> backAction) {
    verifyPhone.PhoneNumberToVerify = phoneNumber;
    verifyPhone.IsRegistering = IsRegistering;
    // The state is shared with ShowVerifyPhoneWindowEdit, so both flags are set on each path; a
    // linking flag left from a profile edit would otherwise carry over into a log-in.
    verifyPhone.IsLinking = false;
    verifyPhone.backBtnAction = std::move(backAction);
    ShowAfresh("VerifyPhoneWindow");
}

void LandingScreenUI::ShowVerifyPhoneWindowEdit(const std::string& phoneNumber,
                                                std::function<void()> backAction) {
    verifyPhone.PhoneNumberToVerify = phoneNumber;
    verifyPhone.IsRegistering = false;
    verifyPhone.IsLinking = true;
    verifyPhone.backBtnAction = std::move(backAction);
    ShowAfresh("VerifyPhoneWindow");
}

// Neither runs backBtnAction nor reopens the window that ShowWindow switched off earlier; that is
// left to the caller.
void LandingScreenUI::BackFromVerifyOTP() {
    if (auto* bg = background.get()) bg->SetActive(false);
    if (auto* go = Window("VerifyPhoneWindow")) go->SetActive(false);
}

void LandingScreenUI::HideLinkToWindow() {
    if (auto* bg = background.get()) bg->SetActive(false);
    if (auto* go = Window("LandingWindow")) go->SetActive(false);
}

void LandingScreenUI::ShowTermsOfUseOrPrivacyWindow(const std::string& type) {
    informationType = type;
    ShowOverlay("TermsOfUseOrPrivacyWindow");
}

// ---- lobby ----

void TournamentLobbyScreenUI::ShowWindow(engine::GameObject* window) {
    if (window && window->name != "TournamentLobbyWindow") HideHelp();
    ScreenContainer::ShowWindow(window);
}

void TournamentLobbyScreenUI::ShowLeaderboardWindow(GameType gameType, RankingType rankingType, int score,
                                                    std::optional<std::string> level,
                                                    std::optional<std::string> matchId) {
    leaderboard = LeaderboardRequest{gameType, rankingType, score, std::move(level), std::move(matchId)};
    // A repeated request while the window is open does not activate it again, so the counter is
    // the sign of a new one. It goes up after the request is stored, so the two agree.
    ++leaderboardRequests;
    ShowWindow("LeaderboardWindow");
}

void TournamentLobbyScreenUI::ShowSingleTournamentRankingAndHistoryWindow(
    GameType gameType, RankingType rankingType, const LevelsResponseData& tournament) {
    // Rankings share this field with ShowLeaderboardWindow and replace its last request; score,
    // level and match are reset so that no old values remain.
    leaderboard = LeaderboardRequest{gameType, rankingType, 0, std::nullopt, std::nullopt};
    rankingTournament = tournament;
    ++rankingRequests;
    ShowWindow("SingleTournamentRankingAndHistoryWindow");
}

void TournamentLobbyScreenUI::ShowRulesWindow(const LevelsResponseData& levelInfo) {
    rulesTournament = levelInfo;
    ShowOverlay("RulesWindow");
}

void TournamentLobbyScreenUI::ShowTermsOfUseOrPrivacyWindow(const std::string& type) {
    informationType = type;
    ShowOverlay("TermsOfUseOrPrivacyWindow");
}

void TournamentLobbyScreenUI::HideTermsOfUseOrRulesWindow() {
    HideOverlay("TermsOfUseOrPrivacyWindow");
    HideOverlay("RulesWindow");
}

void TournamentLobbyScreenUI::ShowStoreWindow(float balance, bool /*fromFreeTokens*/) {
    storeBalance = balance;
    ShowOverlay("StoreWindow");
}

void TournamentLobbyScreenUI::ShowCreditsWarning(float /*currentCredits*/) {
    auto* ui = QuorvixUI::Instance();
    if (!ui) return;
    // The first callback opens the store, the second the offerwall, and the third only dismisses.
    // Each looks the singletons up again instead of capturing ui, so a UI that is gone by then
    // meets a null check and not a dangling pointer.
    ui->ShowAlertDialog(
        coinsWarningIcon, "Alert", std::string(QuorvixConstants::NOT_ENOUGH_TOKENS_WARNING), "Buy Now",
        "Get <color=yellow>Free</color> Tokens",
        [] {
            if (auto* u = QuorvixUI::Instance()) {
                u->HideAlertDialog();
                u->ShowStoreWindow();
            }
        },
        [] {
            if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
            if (auto* ads = AdsManager::Instance()) ads->ShowOfferwall();
        },
        [] {
            if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
        });
}

void TournamentLobbyScreenUI::ShowUnregisteredUserWarning() {
    auto* ui = QuorvixUI::Instance();
    if (!ui) return;
    ui->ShowAlertDialog(
        coinsWarningIcon, "Complete Registration", std::string(QuorvixConstants::UNREGISTERED_USER_WARNING),
        "Register Now", "Later",
        [] {
            if (auto* u = QuorvixUI::Instance()) {
                u->HideAlertDialog();
                u->ShowLandingWindow(false, false);
            }
        },
        [] {
            if (auto* u = QuorvixUI::Instance()) u->HideAlertDialog();
        });
}

void TournamentLobbyScreenUI::UpdateTokenUI() {
    QuorvixUI::OnUpdateAllTokenTexts.Raise();
}

void TokenBalanceLabel::OnEnable() {
    // Catches up on balance changes raised while the label was disabled and not listening.
    Refresh();
    handler_ = kit::FollowBalance(this, &TokenBalanceLabel::Refresh);
}

// Must pair with OnEnable: the handler is bound to this label, so it may not outlast the time the
// label is enabled.
void TokenBalanceLabel::OnDisable() {
    kit::StopFollowingBalance(handler_);
}

void TokenBalanceLabel::Refresh() {
    if (auto* text = GetComponent<ShellText>()) text->text = kit::BalanceText();
}

}  // namespace platform
