/*
 * Drives the tutorial pages. On a timed page the countdown, a NEXT tap and a left swipe all end in
 * the same click handler, which asks QuorvixUI to show the following window. The start page
 * registers a guest when nobody is logged in and stores the account in QuorvixPrefs. The details
 * page reads that name back, saves a changed one through EditProfile, then fetches the tournament
 * list and joins a free one. Replies can arrive after a page is gone, so page-bound callbacks hold
 * a Ref and look the page up again before using it.
 */
#include "platform/ui/account/OnboardingTutorial.h"

#include <cmath>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "platform/facade/PlatformServices.h"
#include "platform/facade/Quorvix.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ScreenKit.h"

namespace platform {
namespace {

QuorvixUI* UI() {
    return QuorvixUI::Instance();
}

OnboardingTutorialScreenUI* Container() {
    auto* ui = UI();
    return ui ? ui->onboardingTutorialUI.get() : nullptr;
}

std::string GameUid() {
    auto* f = Quorvix::Instance();
    return f ? f->GameUID() : std::string();
}

using kit::Bind;

// The container is looked up at the moment of the click instead of being captured, so the button
// holds no pointer that could go stale.
void BindClose(const engine::Ref<ShellButton>& button) {
    if (auto* b = button.get()) b->AddListener([] {
        if (auto* c = Container()) c->CloseOnboardingBtn_OnClick();
    });
}

}  // namespace

std::string OnboardingGameDescription() {
    return "You can now play " + PlatformServices::Current().productName + " and win prizes powered by Quorvix!";
}

// ---- countdown ----

void OnboardingCountdownPage::StartCountdown() {
    // Unscaled time, so a paused or slowed game clock does not stretch the tap guard in
    // JustTurned.
    shownAt_ = engine::Time::unscaledTimeAsDouble();
    // A task belongs to this component: hiding the page stops it, so only the newest runs.
    StartTask(Countdown());
}

bool OnboardingCountdownPage::JustTurned() const {
    // Shown at 10.0, a tap at 10.3 is ignored and one at 10.5 counts. Before the first
    // StartCountdown shownAt_ is -1e9, which makes this false.
    return engine::Time::unscaledTimeAsDouble() - shownAt_ < kTapGuardSeconds;
}

void OnboardingPageSwipe::OnEndDrag(engine::ui::PointerEventData& e) {
    const float dx = e.position.x - e.pressPosition.x, dy = e.position.y - e.pressPosition.y;
    // Short or mostly vertical drags do nothing: dx = -80 with dy = 30 turns the page, while dx =
    // 50 or dx = 70 with dy = 90 does not.
    if (std::fabs(dx) < kMinPixels || std::fabs(dx) < std::fabs(dy)) return;
    if (dx < 0) {
        // Clicking the button, not calling the page, sends the swipe through the same listener and
        // tap guard as a real tap. With no next button set, a left swipe has no effect.
        if (auto* b = next.get()) b->Click();
        return;
    }
    // To the right: the page before this one.
    auto* c = Container();
    if (!c) return;
    const auto& names = OnboardingTutorialScreenUI::kWindows;
    // Starts at 1 because the first window has none before it, and stops short of the last entry,
    // so a swipe on that window finds no match. The object's name must equal its kWindows entry.
    for (size_t i = 1; i + 1 < std::size(names); ++i)
        if (names[i] == gameObject().name) {
            c->ShowWindow(std::string_view(names[i - 1]));
            return;
        }
}

engine::Task OnboardingCountdownPage::Countdown() {
    currCountdownValue = kSeconds;
    // Logs 7 down to 1 with a one-second wait after each, so Forward runs after seven waits.
    while (currCountdownValue > 0) {
        engine::Log::Info("Countdown: {}", currCountdownValue);
        co_await engine::Wait(1.0f);
        currCountdownValue -= 1;
    }
    Forward();
}

// ---- start page ----

void OnboardingTutorialStartUI::Awake() {
    if (auto* t = gameDescriptionLabel.get()) t->text = OnboardingGameDescription();
    Bind(startBtn, this, &OnboardingTutorialStartUI::StartBtn_OnClick);
    BindClose(closeBtn);
    if (auto* b = loginBtn.get()) b->AddListener([] {
        if (auto* c = Container()) c->LoginToAccount();
    });
}

void OnboardingTutorialStartUI::OnEnable() {
    auto* facade = Quorvix::Instance();
    // Without the facade a stored access token counts as logged in, which keeps a second guest
    // from being registered over an existing account.
    if (facade ? facade->IsUserLoggedIn() : !QuorvixPrefs::AccessToken().empty()) return;
    if (auto* ws = QuorvixWebService::Instance()) {
        ws->RegisterNewUser(&OnboardingTutorialStartUI::OnRegisterNewUser,
                            &OnboardingTutorialStartUI::OnRegisterNewUserFailed);
    } else {
        engine::Log::Warning("Onboarding: no web service; no guest account registered");
    }
    StartCountdown();
}

void OnboardingTutorialStartUI::StartBtn_OnClick() {
    // The guard sits in the handler itself, so the countdown passes through it too; by then the
    // page has been up far longer than half a second.
    if (JustTurned()) return;
    if (auto* ui = UI()) ui->ShowOnboardingHowWindow();
}

void OnboardingTutorialStartUI::OnRegisterNewUser(const RegisterFirstTimeResponse& reply) {
    if (!reply.IsSuccess()) {
        if (auto* ui = UI()) ui->ShowPopup("ERROR", reply.message);
        return;
    }
    if (!reply.data) {
        // Nothing to store: the next showing of the start page registers again.
        engine::Log::Error("Guest registration: the reply carries no account");
        return;
    }
    const auto& d = *reply.data;
    // These values are read again later: the token by OnEnable when there is no facade, the
    // username by the details page, which fills its field with it and compares against it.
    QuorvixPrefs::SetAccessToken(d.token);
    QuorvixPrefs::SetRefreshToken(d.refresh);
    QuorvixPrefs::SetUsername(d.username);
    // Must be stored before the InitNotificationAndIntercom call below, which takes the id from
    // QuorvixPrefs and not from the reply.
    QuorvixPrefs::SetUserId(d.userId);
    QuorvixPrefs::SetSMSAvailable(d.sms);
    engine::Log::Info("Guest account {} registered", d.userId);
    // Push permission (asked once), the push external id and the support chat's user.
    if (auto* f = Quorvix::Instance()) f->InitNotificationAndIntercom(std::to_string(QuorvixPrefs::UserId()));
}

void OnboardingTutorialStartUI::OnRegisterNewUserFailed(const std::string& error) {
    // The tutorial goes on; a later showing of the start page registers again.
    engine::Log::Warning("Guest registration failed: {}", error);
}

void OnboardingTutorialStartUI::RemapReferences(const engine::CloneMap& map) {
    // A new Ref member that points to a widget of this window has to join this list, or a cloned
    // page would not have it remapped.
    map.RemapAll(gameDescriptionLabel, startBtn, closeBtn, loginBtn);
}

// ---- timed pages ----

void OnboardingTimedPage::Awake() {
    // The listener keeps a Ref, not a raw this, and does nothing once the page is gone. The tap
    // guard is checked here so that the NextBtn_OnClick overrides hold only the move itself.
    engine::Ref<OnboardingTimedPage> self(this);
    if (auto* b = nextBtn.get()) b->AddListener([self] {
        if (auto* s = self.get(); s && !s->JustTurned()) s->NextBtn_OnClick();
    });
    BindClose(closeBtn);
}

void OnboardingTimedPage::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(nextBtn, closeBtn);
}

// The order of the timed pages lives in these five overrides: how, prizes, booster, leaderboard,
// free tokens, then details. The dot indexes 1 to 5 given in OnboardingWindows.cpp have to follow
// the same order.
void OnboardingHowTutorialWindowUI::NextBtn_OnClick() {
    if (auto* ui = UI()) ui->ShowOnboardingPrizesWindow();
}
void OnboardingPrizesTutorialWindowUI::NextBtn_OnClick() {
    if (auto* ui = UI()) ui->ShowOnboardingBoosterWindow();
}
void OnBoardingBoostYourChanceWindowUI::NextBtn_OnClick() {
    if (auto* ui = UI()) ui->ShowOnboardingLeaderboardWindow();
}
void OnBoardingCheckLeaderboardWindowUI::NextBtn_OnClick() {
    if (auto* ui = UI()) ui->ShowOnboardingFreeTokensWindow();
}
void OnBoardingFreeTokensWindowUI::NextBtn_OnClick() {
    if (auto* ui = UI()) ui->ShowOnboardingDetailsWindow();
}

// ---- details page ----

void OnboardingDetailsTutorialWindowUI::Awake() {
    // An assistant already referenced or already on the object is reused; one is added only when
    // both are missing.
    if (!matchAssistant) {
        auto* existing = gameObject().GetComponent<JoinMatchAssistant>();
        matchAssistant = existing ? existing : &gameObject().AddComponent<JoinMatchAssistant>();
    }
    Bind(playBtn, this, &OnboardingDetailsTutorialWindowUI::PlayGameBtn_OnClick);
    Bind(backBtn, this, &OnboardingDetailsTutorialWindowUI::BackBtn_OnClick);
    Bind(loginBtn, this, &OnboardingDetailsTutorialWindowUI::LoginBtn_OnClick);
    BindClose(closeBtn);
}

void OnboardingDetailsTutorialWindowUI::OnEnable() {
    auto* input = usernameField.get();
    if (!input) return;
    // boundTo_ remembers the field that carries the handler, so enabling again with the same field
    // does not subscribe twice.
    if (auto* field = input->textInput.get(); field && boundTo_.get() != field) {
        engine::Ref<OnboardingDetailsTutorialWindowUI> self(this);
        changeHandle_ = field->onValueChanged.Add([self](const std::string&) {
            if (auto* s = self.get()) s->onUsernameInputChange();
        });
        boundTo_ = field;
    }
    input->SetText(QuorvixPrefs::Username());
    // Called directly so the tick fits the prefilled name without relying on SetText to raise the
    // change event.
    onUsernameInputChange();
}

void OnboardingDetailsTutorialWindowUI::OnDisable() {
    // Uses boundTo_ and not usernameField, so the handle is given back to the very field it came
    // from.
    if (auto* field = boundTo_.get()) field->onValueChanged.Remove(changeHandle_);
    boundTo_ = {};
    changeHandle_ = 0;
}

void OnboardingDetailsTutorialWindowUI::onUsernameInputChange() {
    auto* input = usernameField.get();
    if (auto* tick = isValidUserName.get()) tick->SetActive(input && QuorvixUtils::IsUsernameValid(input->text()));
}

void OnboardingDetailsTutorialWindowUI::BackBtn_OnClick() {
    // One page back: the free tokens page comes before this one.
    if (auto* ui = UI()) ui->ShowOnboardingFreeTokensWindow();
}

void OnboardingDetailsTutorialWindowUI::LoginBtn_OnClick() {
    if (auto* ui = UI()) ui->ShowLoginWindow(true);
}

void OnboardingDetailsTutorialWindowUI::PlayGameBtn_OnClick() {
    auto* ui = UI();
    auto* ws = QuorvixWebService::Instance();
    const std::string name = usernameField ? usernameField->text() : std::string();
    if (!QuorvixUtils::IsUsernameValid(name)) {
        if (ui) ui->ShowPopup("ERROR", "Please enter a username");
        return;
    }
    if (!ws) {
        engine::Log::Error("Onboarding: no web service; no tournament joined");
        return;
    }
    // An unchanged name needs no profile update, so the prefilled guest name goes straight to the
    // tournament list. A newly typed one is saved first, and the list is requested from the
    // success callback.
    if (name == QuorvixPrefs::Username()) {
        RequestTournaments(false);
        return;
    }
    if (ui) ui->ShowLoadingBar();
    engine::Ref<OnboardingDetailsTutorialWindowUI> self(this);
    ws->EditProfile(
        name, "", "",
        [self, name](const EditProfileResponse& reply) {
            auto* ui = UI();
            if (!reply.IsSuccess()) {
                if (ui) {
                    ui->HideLoadingBar();
                    // The field keeps what was typed; the server says what is wrong with it.
                    ui->ShowPopup("ERROR", reply.message.empty() ? "Failed to save changes." : reply.message);
                }
                return;
            }
            // Stored even if the page is gone by now. Another press of PLAY with this name then
            // takes the unchanged-name path above.
            if (!name.empty()) QuorvixPrefs::SetUsername(name);
            // Hidden here because the page may no longer exist to go on; if it does,
            // RequestTournaments shows the bar again.
            if (ui) ui->HideLoadingBar();
            if (auto* s = self.get()) s->RequestTournaments(true);
        },
        [](const std::string& error) {
            engine::Log::Warning("Onboarding: profile update failed: {}", error);
            if (auto* ui = UI()) {
                ui->HideLoadingBar();
                ui->ShowPopup("Error", "Error updating profile.  Please try again.");
            }
        });
}

// afterRename travels with the request only to decide whether NoTournament shows a popup.
void OnboardingDetailsTutorialWindowUI::RequestTournaments(bool afterRename) {
    auto* ws = QuorvixWebService::Instance();
    if (!ws) return;
    if (auto* ui = UI()) ui->ShowLoadingBar();
    engine::Ref<OnboardingDetailsTutorialWindowUI> self(this);
    ws->GetLevels(
        GameUid(), GameType::PAYED,
        [self, afterRename](const LevelsResponse& reply) {
            if (auto* s = self.get()) s->OnTournaments(reply, afterRename);
        },
        [self, afterRename](const std::string& error) {
            engine::Log::Warning("Onboarding: tournament list failed: {}", error);
            if (afterRename) {
                if (auto* s = self.get()) s->NoTournament(true);
            } else if (auto* ui = UI()) {
                ui->HideLoadingBar();
            }
        });
}

const LevelsResponseData* OnboardingDetailsTutorialWindowUI::PickFreeOpenTournament(
    const std::vector<LevelsResponseData>& list) {
    const LevelsResponseData* found = nullptr;
    // There is no break, so later matches replace earlier ones: free with 60 s left, paid with 90
    // s, free with 30 s, free with 0 s gives the third. The result points into the list and is
    // valid only as long as the list is.
    for (const auto& t : list)
        if (t.secondsLeft >= 1 && t.f2p) found = &t;
    return found;
}

void OnboardingDetailsTutorialWindowUI::OnTournaments(const LevelsResponse& reply, bool afterRename) {
    auto* ui = UI();
    if (ui) ui->HideLoadingBar();
    if (!reply.IsSuccess()) return;
    // Kept on both paths: the join reads the entry fee from this list to tell a free match from a
    // paid one.
    if (!reply.data.empty())
        if (auto* f = Quorvix::Instance()) f->m_AllTournaments = reply.data;
    const LevelsResponseData* t = PickFreeOpenTournament(reply.data);
    if (!t) {
        NoTournament(afterRename);
        return;
    }
    // The entry belongs to the reply, so its id is handed on while the callback still runs.
    if (auto* m = matchAssistant.get()) m->JoinTournamentMatch(t->id);
}

void OnboardingDetailsTutorialWindowUI::NoTournament(bool afterRename) {
    engine::Log::Error("ERROR - Failed to join tournament");
    auto* ui = UI();
    if (!ui) return;
    // Needed when the list request itself failed; coming from OnTournaments the bar is already
    // hidden.
    ui->HideLoadingBar();
    if (afterRename) ui->ShowPopup("Error", "Error updating profile.  Please try again.");
}

void OnboardingDetailsTutorialWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(usernameField, isValidUserName, matchAssistant, playBtn, backBtn, loginBtn, closeBtn);
    // The subscription belongs to the original's field. Cleared, the clone subscribes for itself
    // in OnEnable and its OnDisable cannot remove the original's handler.
    boundTo_ = {};
    changeHandle_ = 0;
}

// ---- register-now page ----

void OnboardingRegisterNowWindowUI::Awake() {
    if (auto* t = gameDescriptionLabel.get()) t->text = OnboardingGameDescription();
    Bind(signUpBtn, this, &OnboardingRegisterNowWindowUI::SignUpBtn_OnClick);
    // Not BindClose: this page has its own close call on the container.
    if (auto* b = closeBtn.get()) b->AddListener([] {
        if (auto* c = Container()) c->CloseOnboardingRegisterNowBtn_OnClick();
    });
}

void OnboardingRegisterNowWindowUI::SignUpBtn_OnClick() {
    // Done before the UI check, so the invitation disappears even when there is no UI to open the
    // landing window.
    gameObject().SetActive(false);
    auto* ui = UI();
    if (!ui) return;
    if (auto* lobby = ui->tournamentLobbyScreenUI.get()) lobby->HideAllWindows();
    ui->ShowLandingWindow(false, false);
}

void OnboardingRegisterNowWindowUI::RemapReferences(const engine::CloneMap& map) {
    map.RemapAll(gameDescriptionLabel, signUpBtn, closeBtn);
}

}  // namespace platform
