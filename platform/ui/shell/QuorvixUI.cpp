/*
 * Forwards requests from the game and the platform screens to three screen containers, two loose
 * windows, a popup, an alert dialog and a loading bar, reaching them through references that may
 * be empty, in which case the request is dropped. The live manager is published through one global
 * pointer that Awake sets and OnDisable or OnDestroy clears. UIenabled and the active state of
 * uiParent change together in SetEnabledState, and EnableUI adds closing the windows and switching
 * the banner. Capture and Restore move what is on screen from one canvas to another by object
 * names, because the second canvas has objects of its own. OnBack decides whether the back key
 * belongs to the platform, and Back then acts on whatever is in front.
 */
#include "platform/ui/shell/QuorvixUI.h"

#include "engine/store/SettingsStore.h"

#include <algorithm>
#include <vector>

#include "engine/audio/Feedback.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "platform/ads/AdsManager.h"
#include "platform/core/QuorvixConstants.h"
#include "platform/core/QuorvixPrefs.h"

namespace platform {
namespace {
// Not an owning pointer. It is null before the first Awake and after the published manager is
// disabled or destroyed, so callers of Instance() must test it.
QuorvixUI* g_ui = nullptr;
}

QuorvixUI* QuorvixUI::Instance() {
    return g_ui;
}

// A manager that wakes while the published one is still active in the scene does not replace it;
// it takes over only when there is none or the published one's object is inactive.
void QuorvixUI::Awake() {
    if (!g_ui || !g_ui->gameObject().activeInHierarchy()) g_ui = this;
    // The hooks ask Instance() when they are called instead of capturing this, so they follow a
    // change of canvas and never hold a destroyed manager. With no manager, this one answers false
    // and the other two do nothing.
    AdsManager::host.isPlatformUiEnabled = [] {
        auto* ui = QuorvixUI::Instance();
        return ui && ui->isUIenabled();
    };
    AdsManager::host.updateAllTokenTexts = [] {
        if (auto* ui = QuorvixUI::Instance()) ui->UpdateAllTokenTexts();
    };
    AdsManager::host.showFreeTokensPanel = [] {
        if (auto* ui = QuorvixUI::Instance())
            if (auto* panel = ui->freeTokensUI.get()) panel->SetActive(true);
    };
    // Taps reach the platform windows through the toolkit's event system; without one in the
    // scene, one is made from the template under the window manager.
    if (eventSystemTemplate && !engine::ui::EventSystem::current()) {
        auto& es = engine::Instantiate(*eventSystemTemplate, &transform());
        es.name = "EventSystem";
    }
}

void QuorvixUI::OnDestroy() {
    // Another manager may already have taken the pointer over, and the old one going away must not
    // clear it. OnDisable keeps the same rule.
    if (g_ui == this) g_ui = nullptr;
}

void QuorvixUI::OnDisable() {
    if (g_ui == this) g_ui = nullptr;
}

namespace {

// The window an object belongs to: its ancestor right under a screen container or UIParent.
engine::GameObject* WindowOf(engine::GameObject& go, engine::GameObject* uiParent) {
    // Climbs until the parent is uiParent or holds a ScreenContainer, and returns the object just
    // below it. An object already directly under one of these is its own window; one that reaches
    // the top of the tree without meeting either gives null.
    engine::GameObject* g = &go;
    while (auto* p = g->transform().parent()) {
        engine::GameObject* parent = &p->gameObject();
        if (parent == uiParent || parent->GetComponent<ScreenContainer>()) return g;
        g = parent;
    }
    return nullptr;
}

// The key a typed text is carried under: its window, and the field's own name with its parent's
// (the two templates lay a window out differently, but name its fields alike).
std::string FieldKey(engine::GameObject& field, engine::GameObject* uiParent) {
    engine::GameObject* window = WindowOf(field, uiParent);
    // An empty key means the field is in no window, and Capture leaves such a field out.
    if (!window) return {};
    const auto* parent = field.transform().parent();
    // For example, a field "Input" under "EmailRow" in the window "Login" gets
    // "Login/EmailRow/Input". Fields that agree in all three names share a key, so renaming one of
    // them in a single template breaks the match.
    return window->name + "/" + (parent ? parent->gameObject().name : std::string()) + "/" + field.name;
}

}  // namespace

QuorvixUI::CarriedState QuorvixUI::Capture() const {
    CarriedState s;
    s.uiEnabled = UIenabled;
    s.backToLeaderboardGameType = backToLeaderboardGameType;
    s.backToLeaderboardRankingType = backToLeaderboardRankingType;
    s.lastPurchasedTokens = lastPurchasedTokens;
    // The casts give the three different pointer types a common one, which the braced list needs.
    // The order is the one in which the entries land in shown.
    for (ScreenContainer* c : {static_cast<ScreenContainer*>(onboardingTutorialUI.get()),
                               static_cast<ScreenContainer*>(landingScreenUI.get()),
                               static_cast<ScreenContainer*>(tournamentLobbyScreenUI.get())}) {
        if (!c) continue;
        // activeSelf is the object's own switch, so a background counts as shown even while
        // uiParent is off. It is recorded ahead of its container's windows.
        if (auto* bg = c->background.get(); bg && bg->activeSelf()) s.shown.push_back(c->gameObject().name + "/" + bg->name);
        for (const auto& name : c->ActiveWindows()) s.shown.push_back(c->gameObject().name + "/" + name);
    }
    // Recorded by bare name, without a container, because Restore looks them up directly under
    // uiParent.
    for (auto* go : {tokenPurchaseSuccessWindow.get(), freeTokensUI.get()})
        if (go && go->activeSelf()) s.looseShown.push_back(go->name);
    // The values are matched to the members of CarriedState::Landing by position, so this list
    // must follow the declaration order there. A member added to the struct also needs a line in
    // Restore.
    if (auto* l = landingScreenUI.get())
        s.landing = CarriedState::Landing{l->landing, l->registration, l->login, l->verifyPhone, l->registrationSuccess,
                                          l->informationType};
    // Positional like the landing state above. The order matters most for neighbours of the same
    // type, such as rulesTournament and rankingTournament, or the two request counters, which
    // would swap without a compile error.
    if (auto* l = tournamentLobbyScreenUI.get())
        s.lobby = CarriedState::Lobby{l->leaderboard,     l->rulesTournament,     l->rankingTournament,
                                      l->informationType, l->storeBalance,        l->leaderboardRequests,
                                      l->rankingRequests, l->viewingUserCode};
    // The true argument includes inactive objects, so text typed into a window that is now closed
    // is carried too. Empty fields are skipped, so Restore leaves their counterparts as the new
    // canvas made them.
    if (auto* parent = uiParent.get())
        for (auto* field : parent->GetComponentsInChildren<engine::ui::InputField>(true))
            if (auto key = FieldKey(field->gameObject(), parent); !key.empty() && !field->text().empty())
                s.fields.emplace_back(std::move(key), field->text());
    // CarriedWindow is a plain interface without access to the scene, so the object's name is
    // reached by casting across to Component. A window whose CarryOver returns an empty std::any
    // gets no entry.
    if (auto* parent = uiParent.get())
        for (auto* w : parent->GetComponentsInChildren<CarriedWindow>())  // the shown ones
            if (auto* c = dynamic_cast<engine::Component*>(w))
                if (std::any state = w->CarryOver(); state.has_value())
                    s.windows.emplace_back(c->gameObject().name, std::move(state));
    if (auto* p = popupHandler.get(); p && p->IsShown())
        s.popup.emplace(p->headingTxt ? p->headingTxt->text : std::string(), p->messageTxt ? p->messageTxt->text : std::string());
    if (auto* bar = loadingBar.get()) s.loading = bar->IsShown();
    return s;
}

// The order counts: container state first, then the windows' active switches, then the platform
// switch, and only then typed text and carried window state, so these overwrite whatever the
// windows put in place while opening. The popup and the loading bar come last.
void QuorvixUI::Restore(const CarriedState& s) {
    backToLeaderboardGameType = s.backToLeaderboardGameType;
    backToLeaderboardRankingType = s.backToLeaderboardRankingType;
    lastPurchasedTokens = s.lastPurchasedTokens;
    // What the windows read when they open goes in before they do.
    if (auto* l = landingScreenUI.get(); l && s.landing) {
        l->landing = s.landing->landing;
        l->registration = s.landing->registration;
        l->login = s.landing->login;
        l->verifyPhone = s.landing->verifyPhone;
        l->registrationSuccess = s.landing->registrationSuccess;
        l->informationType = s.landing->informationType;
    }
    if (auto* l = tournamentLobbyScreenUI.get(); l && s.lobby) {
        l->leaderboard = s.lobby->leaderboard;
        l->rulesTournament = s.lobby->rulesTournament;
        l->rankingTournament = s.lobby->rankingTournament;
        l->informationType = s.lobby->informationType;
        l->storeBalance = s.lobby->storeBalance;
        l->leaderboardRequests = s.lobby->leaderboardRequests;
        l->rankingRequests = s.lobby->rankingRequests;
        l->viewingUserCode = s.lobby->viewingUserCode;
    }
    auto* parent = uiParent.get();
    // Without uiParent there is nothing to look names up in: the container state above is kept,
    // but no window, text, popup or loading bar is restored.
    if (!parent) return;
    // Paths are resolved by name in this canvas. For example "Lobby/Store" finds the child "Store"
    // of "Lobby"; a path that does not exist here is skipped.
    for (const std::string& path : s.shown)
        if (auto* t = parent->transform().Find(path)) t->gameObject().SetActive(true);
    for (const std::string& name : s.looseShown)
        if (auto* t = parent->transform().Find(name)) t->gameObject().SetActive(true);
    // EnableUI would be wrong here: with false it closes the windows just switched on, and in both
    // cases it switches the banner.
    SetEnabledState(s.uiEnabled);
    for (auto* field : parent->GetComponentsInChildren<engine::ui::InputField>(true)) {
        const std::string key = FieldKey(field->gameObject(), parent);
        // The search does not stop at the first match, so if two captured fields had the same key,
        // the later one's text remains.
        for (const auto& [k, text] : s.fields)
            if (k == key) field->SetText(text);
    }
    // Inactive windows are included, so a counterpart receives its state even if it is not
    // showing. Matching is by object name alone, so the TakeOver of a window must understand the
    // type that the CarryOver of its namesake put into the std::any.
    for (auto* w : parent->GetComponentsInChildren<CarriedWindow>(true))
        if (auto* c = dynamic_cast<engine::Component*>(w))
            for (const auto& [name, state] : s.windows)
                if (name == c->gameObject().name) w->TakeOver(state);
    if (s.popup)
        if (auto* p = popupHandler.get()) p->ShowPopup(s.popup->first, s.popup->second);
    if (s.loading)
        if (auto* bar = loadingBar.get()) bar->ShowLoadingBar();
}

// Both checks are repeated on each update, so a click-through area that is switched on while the
// windows are open is switched off again on the next pass; nothing here turns it back on.
// TakeProblem is called only when a popup handler exists and is free, so a problem is not taken
// while there is no way to show it.
void QuorvixUI::Update() {
    // Platform windows showing: the banner's click-through area must not catch taps.
    if (auto* parent = uiParent.get(); parent && parent->activeInHierarchy())
        if (auto* ads = AdsManager::Instance())
            if (auto* btn = ads->redirectionButtonBanner.get(); btn && btn->activeSelf())
                btn->SetActive(false);
    // A store that cannot keep what the player does is said in words, once, when no other popup
    // is up (the values are kept in memory meanwhile and the game goes on).
    if (auto* p = popupHandler.get(); p && !p->IsShown())
        if (std::string problem = engine::Prefs::TakeProblem(); !problem.empty()) ShowPopup("ERROR", problem);
}

bool QuorvixUI::OnBack() {
    // The key is used up without any action. Back itself returns false in this state, so the
    // answer has to be given before calling it.
    if (auto* bar = loadingBar.get(); bar && bar->IsShown()) return true;
    // Dialogs count even when UIenabled is false, so a popup raised over the running game can
    // still be closed with the key.
    const bool dialog = (popupHandler && popupHandler->IsShown()) || (alertDialogHandler && alertDialogHandler->IsShown());
    if (!dialog && !UIenabled) return false;
    // The result is ignored on purpose of the key's rule: once the platform claims the key, it
    // does not also reach the game, even if Back found nothing to do.
    Back();
    return true;
}

namespace {

// The shown window drawn last under `root` among `windows` (depth first: later siblings and
// deeper objects are drawn above).
engine::GameObject* Topmost(engine::GameObject& root, const std::vector<engine::GameObject*>& windows) {
    engine::GameObject* top = nullptr;
    std::vector<engine::Transform*> stack{&root.transform()};
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        auto& go = t->gameObject();
        // Objects below an inactive one cannot be showing either, so the whole branch is left out.
        // An inactive root gives null.
        if (!go.activeInHierarchy()) continue;
        if (std::find(windows.begin(), windows.end(), &go) != windows.end()) top = &go;
        // Children are pushed last to first so that the first is popped first, which makes the
        // visit follow drawing order, and the last match wins. With children A (holding A1) and B,
        // the visit is root, A, A1, B; if A1 and B are both listed, the result is B.
        for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(&t->GetChild(i));
    }
    return top;
}

// Gives null when the path, the ShellButton or its visibility is missing, or when the button is
// not interactable, so Back can move on to its next candidate path.
ShellButton* ShownButton(engine::GameObject& window, const char* path) {
    auto* t = window.transform().Find(path);
    auto* b = t ? t->gameObject().GetComponent<ShellButton>() : nullptr;
    return b && b->gameObject().activeInHierarchy() && b->interactable ? b : nullptr;
}

}  // namespace

bool QuorvixUI::Back() {
    if (auto* bar = loadingBar.get(); bar && bar->IsShown()) return false;
    if (auto* popup = popupHandler.get(); popup && popup->IsShown()) {
        // Goes through the OK handler instead of hiding the popup directly, so the key has the
        // same effect as a tap on OK.
        popup->OkBtn_OnClick();
        return true;
    }
    if (auto* alert = alertDialogHandler.get(); alert && alert->IsShown()) {
        // Clicking the close button runs whatever action it carries. Without that button the
        // dialog is only hidden, and neither its positive nor its negative action is run from
        // here.
        if (auto* close = alert->closeBtn.get()) {
            close->Click();
            return true;
        }
        alert->HideAlertDialog();
        return true;
    }
    auto* parent = uiParent.get();
    if (!parent || !parent->activeInHierarchy()) return false;
    auto* top = TopWindow();
    // The platform is on but no known window is showing, which would leave the player with nothing
    // to leave through, so the screen goes back to the game.
    if (!top) {
        BackToGame();
        return true;
    }
    // The first usable button wins: a window with both Back and Close goes Back, and one whose
    // Back is hidden or disabled uses Close.
    for (const char* path : {"TitleBar/Back", "TitleBar/Close", "BackToGame"})
        if (auto* b = ShownButton(*top, path)) {
            b->Click();
            return true;
        }
    BackToGame();
    return true;
}

// Gathers the candidates from the containers' windows and overlays and from the loose windows,
// then lets Topmost choose by position in the tree; the order of gathering has no influence.
// Container backgrounds are not gathered, so a background alone does not count as a window.
engine::GameObject* QuorvixUI::TopWindow() const {
    auto* parent = uiParent.get();
    if (!parent || !parent->activeInHierarchy()) return nullptr;
    std::vector<engine::GameObject*> windows;
    for (ScreenContainer* c : {static_cast<ScreenContainer*>(onboardingTutorialUI.get()),
                               static_cast<ScreenContainer*>(landingScreenUI.get()),
                               static_cast<ScreenContainer*>(tournamentLobbyScreenUI.get())})
        if (c)
            for (const auto* list : {&c->windows, &c->overlays})
                for (const auto& w : *list)
                    if (auto* go = w.get()) windows.push_back(go);
    for (auto* go : {tokenPurchaseSuccessWindow.get(), freeTokensUI.get()})
        if (go) windows.push_back(go);
    return Topmost(*parent, windows);
}

// The one place that writes UIenabled, which keeps it in step with uiParent. The flag is set even
// when uiParent is missing. Windows and banner are left to the caller.
void QuorvixUI::SetEnabledState(bool enable) {
    if (auto* parent = uiParent.get()) parent->SetActive(enable);
    UIenabled = enable;
}

// Switching off also closes the windows of the three containers, so the next switch-on does not
// bring old ones back. The loose windows keep their own active state. The banner is the inverse of
// the new state: enable true hides it, false shows it.
void QuorvixUI::EnableUI(bool enable) {
    SetEnabledState(enable);
    if (!enable) {
        if (auto* c = onboardingTutorialUI.get()) c->HideAllWindows();
        if (auto* c = landingScreenUI.get()) c->HideAllWindows();
        if (auto* c = tournamentLobbyScreenUI.get()) c->HideAllWindows();
    }
    if (auto* ads = AdsManager::Instance()) ads->DisplayBanner(!UIenabled);
}

void QuorvixUI::HideLandingWindows() {
    if (auto* c = landingScreenUI.get()) c->HideAllWindows();
}

// The platform stays on only if the leaderboard window is active behind the landing windows, so
// the player returns to it; otherwise, or without a lobby container, it goes off and the banner
// returns. Unlike EnableUI(false), this does not close onboarding or lobby windows.
void QuorvixUI::HideLandingWindow() {
    HideLandingWindows();
    auto* lobby = tournamentLobbyScreenUI.get();
    SetEnabledState(lobby && lobby->IsLeaderboardWindowActive());
    if (!UIenabled)
        if (auto* ads = AdsManager::Instance()) ads->DisplayBanner(true);
}

// ---- onboarding ----

void QuorvixUI::ShowOnboardingStartWindow() {
    // The start window is the only onboarding step that closes the lobby's windows; the steps
    // after it just pass the call on.
    if (auto* c = tournamentLobbyScreenUI.get()) c->HideAllWindows();
    if (auto* c = onboardingTutorialUI.get()) c->ShowStartWindow();
}
void QuorvixUI::ShowOnboardingHowWindow() {
    if (auto* c = onboardingTutorialUI.get()) c->ShowHowQuorvixWindow();
}
void QuorvixUI::ShowOnboardingPrizesWindow() {
    if (auto* c = onboardingTutorialUI.get()) c->ShowPrizesQuorvixWindow();
}
void QuorvixUI::ShowOnboardingDetailsWindow() {
    if (auto* c = onboardingTutorialUI.get()) c->ShowDetailsQuorvixWindow();
}
void QuorvixUI::ShowOnboardingBoosterWindow() {
    if (auto* c = onboardingTutorialUI.get()) c->ShowBoosterQuorvixWindow();
}
void QuorvixUI::ShowOnboardingLeaderboardWindow() {
    if (auto* c = onboardingTutorialUI.get()) c->ShowLeaderboardQuorvixWindow();
}
void QuorvixUI::ShowOnboardingFreeTokensWindow() {
    if (auto* c = onboardingTutorialUI.get()) c->ShowTokensQuorvixWindow();
}
// Also the detour for players who are not registered: ShowUpdateProfileWindow and ShowLeaderboard
// come here instead of opening their own window.
void QuorvixUI::ShowRegisterNowQuorvixWindow() {
    if (auto* c = onboardingTutorialUI.get()) c->ShowRegisterNowQuorvixWindow();
}

// ---- landing ----

void QuorvixUI::ShowLandingWindow(bool IsLogin, bool IsLinking) {
    // Like the other window-opening calls in this class, this does not call EnableUI. While
    // uiParent is inactive, a window switched on below it is not visible.
    if (auto* c = landingScreenUI.get()) c->ShowLandingWindow(IsLogin, IsLinking);
}

// Clears the three containers, its own included, before opening the form, so that no earlier
// window stays open beside the login. ShowRegistrationWindow does no such clearing.
void QuorvixUI::ShowLoginWindow(bool isEmail) {
    if (auto* c = onboardingTutorialUI.get()) c->HideAllWindows();
    if (auto* c = tournamentLobbyScreenUI.get()) c->HideAllWindows();
    if (auto* c = landingScreenUI.get()) {
        c->HideAllWindows();
        if (isEmail)
            c->ShowLoginWindowEmail();
        else
            c->ShowLoginWindowPhone();
    }
}

void QuorvixUI::ShowRegistrationWindow(bool isEmail, bool IsLinking) {
    if (auto* c = landingScreenUI.get()) {
        if (isEmail)
            c->ShowRegistrationWindowEmail(IsLinking);
        else
            c->ShowRegistrationWindowPhone(IsLinking);
    }
}

void QuorvixUI::ShowRegistrationSuccessWindow(bool isEmail) {
    if (auto* c = landingScreenUI.get()) c->ShowRegistrationSuccessWindow(isEmail);
}

void QuorvixUI::ShowVerifyPhoneWindow(const std::string& phoneNumberToVerify, bool isRegistering,
                                      Action backBtnAction) {
    // The back action is moved into the container. If there is no landing container, the action is
    // dropped without being run.
    if (auto* c = landingScreenUI.get())
        c->ShowVerifyPhoneWindow(phoneNumberToVerify, isRegistering, std::move(backBtnAction));
}

void QuorvixUI::ShowVerifyPhoneWindowFromEdit(const std::string& phoneNumberToVerify, Action backBtnAction) {
    if (auto* c = landingScreenUI.get())
        c->ShowVerifyPhoneWindowEdit(phoneNumberToVerify, std::move(backBtnAction));
}

void QuorvixUI::BackFromVerifyOTP() {
    if (auto* c = landingScreenUI.get()) c->BackFromVerifyOTP();
}

// ---- lobby ----

void QuorvixUI::ShowTournamentLobby() {
    // Onboarding and landing are closed before the lobby opens. The account and profile calls
    // below close only the landing windows.
    if (auto* c = onboardingTutorialUI.get()) c->HideAllWindows();
    HideLandingWindows();
    if (auto* c = tournamentLobbyScreenUI.get()) c->ShowTournamentLobby();
}

void QuorvixUI::ShowMyAccountWindow() {
    HideLandingWindows();
    if (auto* c = tournamentLobbyScreenUI.get()) c->ShowMyAccountWindow();
}

void QuorvixUI::ShowEditProfileWindow() {
    HideLandingWindows();
    if (auto* c = tournamentLobbyScreenUI.get()) c->ShowEditProfileWindow();
}

void QuorvixUI::ShowUpdateProfileWindow() {
    // The check comes before anything is closed, so for an unregistered player the windows already
    // open stay as they were. A registered one is taken to the lobby's password window.
    if (!QuorvixPrefs::IsRegisteredQuorvixUser()) {
        ShowRegisterNowQuorvixWindow();
        return;
    }
    HideLandingWindows();
    if (auto* c = tournamentLobbyScreenUI.get()) c->ShowUpdatePasswordWindow();
}

void QuorvixUI::ShowLeaderboard(GameType gameType, RankingType rankingType) {
    if (!QuorvixPrefs::IsRegisteredQuorvixUser()) {
        ShowRegisterNowQuorvixWindow();
        return;
    }
    HideLandingWindows();
    // Remembered for BackFromUserProfile. An unregistered player has already been turned away
    // above, so a refused request does not change the remembered pair.
    backToLeaderboardGameType = gameType;
    backToLeaderboardRankingType = rankingType;
    if (auto* c = tournamentLobbyScreenUI.get())
        c->ShowLeaderboardWindow(gameType, rankingType, 0, std::nullopt, std::nullopt);
}

// Has no registration check, unlike ShowLeaderboard. Only the game type and ranking type are
// remembered, not the score, level or match.
void QuorvixUI::ShowLeaderboardWithScore(GameType gameType, RankingType rankingType, int score,
                                         const std::string& level, const std::string& matchId) {
    HideLandingWindows();
    backToLeaderboardGameType = gameType;
    backToLeaderboardRankingType = rankingType;
    if (auto* c = tournamentLobbyScreenUI.get())
        c->ShowLeaderboardWindow(gameType, rankingType, score, level, matchId);
}

// Reopens the last leaderboard by its remembered types, without a result. After
// ShowLeaderboardWithScore with a score of 1200, the same board comes back with score 0 and no
// level or match. If none was opened before, the defaults OFFLINE and LEADERBOARD apply.
void QuorvixUI::BackFromUserProfile() {
    HideLandingWindows();
    if (auto* c = tournamentLobbyScreenUI.get())
        c->ShowLeaderboardWindow(backToLeaderboardGameType, backToLeaderboardRankingType, 0, std::nullopt,
                                 std::nullopt);
}

void QuorvixUI::ShowSingleTournamentRankingAndHistoryWindow(GameType gameType, RankingType rankingType,
                                                            const LevelsResponseData& tournament) {
    // Leaves the remembered leaderboard types alone, so BackFromUserProfile still leads to the
    // last leaderboard and not to this tournament.
    if (auto* c = tournamentLobbyScreenUI.get())
        c->ShowSingleTournamentRankingAndHistoryWindow(gameType, rankingType, tournament);
}

void QuorvixUI::ShowRulesWindow(const LevelsResponseData& levelInfo) {
    if (auto* c = tournamentLobbyScreenUI.get()) c->ShowRulesWindow(levelInfo);
}

void QuorvixUI::ShowTermsOfUseOrPrivacyWindow(const std::string& informationType, bool isSignup) {
    // During sign-up the text opens in the landing container, otherwise in the lobby. There is no
    // fallback from one to the other when the chosen container is missing.
    if (isSignup) {
        if (auto* c = landingScreenUI.get()) c->ShowTermsOfUseOrPrivacyWindow(informationType);
    } else if (auto* c = tournamentLobbyScreenUI.get()) {
        c->ShowTermsOfUseOrPrivacyWindow(informationType);
    }
}

// The caller does not say where the text was opened, so both containers are told to hide it.
void QuorvixUI::BackFromTermsOfUseOrRulesWindow() {
    if (auto* c = tournamentLobbyScreenUI.get()) c->HideTermsOfUseOrRulesWindow();
    if (auto* c = landingScreenUI.get()) c->HideTermsOfUseOrPrivacyWindow();
}

// ---- tokens ----

void QuorvixUI::ShowStoreWindow() {
    // The balance is read from the preferences at the moment of opening.
    if (auto* c = tournamentLobbyScreenUI.get())
        c->ShowStoreWindow(QuorvixPrefs::CurrentTokenBalance(), false);
}

void QuorvixUI::BackFromStoreWindow() {
    if (auto* c = tournamentLobbyScreenUI.get()) c->HideStoreWindow();
}

void QuorvixUI::ShowBuyCoinsSuccessScreen(int tokenQuanity) {
    // Set before the window is switched on, so code that runs as the window opens already finds
    // the new amount.
    lastPurchasedTokens = tokenQuanity;
    engine::feedback::Play(engine::feedback::Cue::Purchase);
    if (auto* w = tokenPurchaseSuccessWindow.get()) w->SetActive(true);
}

void QuorvixUI::HideBuyCoinsSuccessScreen() {
    if (auto* w = tokenPurchaseSuccessWindow.get()) w->SetActive(false);
}

void QuorvixUI::ShowCreditsWarning() {
    if (auto* c = tournamentLobbyScreenUI.get()) c->ShowCreditsWarning(QuorvixPrefs::CurrentTokenBalance());
}

void QuorvixUI::ShowUnregisteredUserWarning() {
    if (auto* c = tournamentLobbyScreenUI.get()) c->ShowUnregisteredUserWarning();
}

// The event is raised here only when there is no lobby container to do it; raising it in both
// cases would make the listeners redraw twice for one change.
void QuorvixUI::UpdateAllTokenTexts() {
    // The lobby container raises OnUpdateAllTokenTexts itself (also when the store closes).
    if (auto* c = tournamentLobbyScreenUI.get())
        c->UpdateTokenUI();
    else
        OnUpdateAllTokenTexts.Raise();
}

// ---- dialogs ----

void QuorvixUI::ShowPopup(const std::string& heading, const std::string& msg) {
    if (auto* p = popupHandler.get()) p->ShowPopup(heading, msg);
}

void QuorvixUI::ShowAlertDialog(std::shared_ptr<engine::render::Texture> icon, const std::string& heading,
                                const std::string& msg, const std::string& positiveBtnTxt,
                                const std::string& negativeBtnTxt, Action positiveBtnAction,
                                Action negativeBtnAction) {
    // Uses the handler's overload without a close action; the overload below passes one on as
    // well. The icon and the actions are moved, so they must not be used here after the call.
    if (auto* a = alertDialogHandler.get())
        a->ShowAlertDialog(std::move(icon), heading, msg, positiveBtnTxt, negativeBtnTxt,
                           std::move(positiveBtnAction), std::move(negativeBtnAction));
}

void QuorvixUI::ShowAlertDialog(std::shared_ptr<engine::render::Texture> icon, const std::string& heading,
                                const std::string& msg, const std::string& positiveBtnTxt,
                                const std::string& negativeBtnTxt, Action positiveBtnAction,
                                Action negativeBtnAction, Action closeBtnAction) {
    if (auto* a = alertDialogHandler.get())
        a->ShowAlertDialog(std::move(icon), heading, msg, positiveBtnTxt, negativeBtnTxt,
                           std::move(positiveBtnAction), std::move(negativeBtnAction),
                           std::move(closeBtnAction));
}

void QuorvixUI::HideAlertDialog() {
    if (auto* a = alertDialogHandler.get()) a->HideAlertDialog();
}

// While the bar shows, Back does nothing and OnBack holds the key, so a caller must pair this with
// HideLoadingBar on its failure paths too, or the back key stays blocked.
void QuorvixUI::ShowLoadingBar() {
    if (auto* b = loadingBar.get()) b->ShowLoadingBar();
}

void QuorvixUI::HideLoadingBar() {
    if (auto* b = loadingBar.get()) b->HideLoadingBar();
}

void QuorvixUI::OpenIntercom() {
    // Calling an empty std::function throws std::bad_function_call, hence the test before the
    // call.
    if (openSupportChat)
        openSupportChat();
    else
        engine::Log::Info("Support chat is not available on this platform");
}

// After a clone the copied references still point at the source's objects, and the map turns them
// to the copies. A new Ref member must be added to this list, or the copy would drive the
// original's windows. The texture and the event system template are shared pointers, not scene
// objects, and are not remapped.
void QuorvixUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(uiParent, onboardingTutorialUI, landingScreenUI, tournamentLobbyScreenUI, alertDialogHandler,
                 popupHandler, loadingBar, tokenPurchaseSuccessWindow, freeTokensUI);
}

}  // namespace platform
