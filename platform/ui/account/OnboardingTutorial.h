#pragma once
// The first-run tutorial: a start page that registers a guest account at once, five pages that
// move on by themselves after 7 seconds (or on NEXT), a details page where the player picks a
// name and is put straight into a free open tournament, and the register-now page that invites
// a guest to create a real account. Each page is a component on its window object (built in
// OnboardingWindows.cpp); showing a window enables it, which starts the page's countdown.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/ui/EventSystem.h"
#include "platform/facade/JoinMatchAssistant.h"
#include "platform/net/Responses.h"
#include "platform/ui/shell/ShellElements.h"
#include "platform/ui/shell/Widgets.h"

#include <string>
#include <vector>

namespace platform {

// "You can now play <product> and win prizes powered by Quorvix!"
std::string OnboardingGameDescription();

// The 7-second countdown shared by the start page and the timed pages: it starts each time the
// page is shown, ends when the page is hidden, and runs the page's forward action at 0.
class OnboardingCountdownPage : public engine::Component {
  public:
    static constexpr float kSeconds = 7;
    // A tap this soon after the page came up was meant for the page before it (it turned on
    // its own just then): it does nothing.
    static constexpr double kTapGuardSeconds = 0.5;
    float currCountdownValue = 0;
    bool JustTurned() const;

  protected:
    void StartCountdown();
    double shownAt_ = -1e9;
    virtual void Forward() = 0;

  private:
    engine::Task Countdown();
};

class OnboardingTutorialStartUI : public engine::ComponentT<OnboardingTutorialStartUI, OnboardingCountdownPage> {
  public:
    engine::Ref<ShellText> gameDescriptionLabel;
    engine::Ref<ShellButton> startBtn, closeBtn, loginBtn;

    void StartBtn_OnClick();
    // The guest registration's answer; handled also when the page has moved on meanwhile.
    static void OnRegisterNewUser(const RegisterFirstTimeResponse& reply);
    static void OnRegisterNewUserFailed(const std::string& error);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void Forward() override { StartBtn_OnClick(); }
};

// A page that explains one thing and moves on after 7 seconds or on NEXT.
class OnboardingTimedPage : public OnboardingCountdownPage {
  public:
    engine::Ref<ShellButton> nextBtn, closeBtn;
    virtual void NextBtn_OnClick() = 0;
    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override { StartCountdown(); }
    void Forward() override { NextBtn_OnClick(); }
};

class OnboardingHowTutorialWindowUI : public engine::ComponentT<OnboardingHowTutorialWindowUI, OnboardingTimedPage> {
  public:
    void NextBtn_OnClick() override;
};
class OnboardingPrizesTutorialWindowUI
    : public engine::ComponentT<OnboardingPrizesTutorialWindowUI, OnboardingTimedPage> {
  public:
    void NextBtn_OnClick() override;
};
class OnBoardingBoostYourChanceWindowUI
    : public engine::ComponentT<OnBoardingBoostYourChanceWindowUI, OnboardingTimedPage> {
  public:
    void NextBtn_OnClick() override;
};
class OnBoardingCheckLeaderboardWindowUI
    : public engine::ComponentT<OnBoardingCheckLeaderboardWindowUI, OnboardingTimedPage> {
  public:
    void NextBtn_OnClick() override;
};
class OnBoardingFreeTokensWindowUI : public engine::ComponentT<OnBoardingFreeTokensWindowUI, OnboardingTimedPage> {
  public:
    void NextBtn_OnClick() override;
};

// The last page: the player's name, then straight into a free open tournament.
class OnboardingDetailsTutorialWindowUI : public engine::ComponentT<OnboardingDetailsTutorialWindowUI> {
  public:
    engine::Ref<CustomInput> usernameField;
    engine::Ref<engine::GameObject> isValidUserName;
    engine::Ref<JoinMatchAssistant> matchAssistant;
    engine::Ref<ShellButton> playBtn, backBtn, loginBtn, closeBtn;

    void PlayGameBtn_OnClick();
    void BackBtn_OnClick();
    void LoginBtn_OnClick();
    void onUsernameInputChange();

    // The tournament to join from a list: the last one that is open (at least a second left)
    // and free to play; null when there is none.
    static const LevelsResponseData* PickFreeOpenTournament(const std::vector<LevelsResponseData>& list);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void RequestTournaments(bool afterRename);
    void OnTournaments(const LevelsResponse& reply, bool afterRename);
    void NoTournament(bool afterRename);
    engine::Ref<engine::ui::InputField> boundTo_;
    engine::EventHandle changeHandle_ = 0;
};

// Invites a guest to create a real account; opens on top of the current window.
class OnboardingRegisterNowWindowUI : public engine::ComponentT<OnboardingRegisterNowWindowUI> {
  public:
    engine::Ref<ShellText> gameDescriptionLabel;
    engine::Ref<ShellButton> signUpBtn, closeBtn;

    void SignUpBtn_OnClick();
    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
};

// Swiping a tutorial page: to the left for the next page (as its NEXT does), to the right for the
// one before, one page at a time.
class OnboardingPageSwipe : public engine::ComponentT<OnboardingPageSwipe>, public engine::ui::IBeginDragHandler,
                            public engine::ui::IDragHandler, public engine::ui::IEndDragHandler {
  public:
    static constexpr float kMinPixels = 60;
    engine::Ref<ShellButton> next;  // the page's own forward control
    void OnBeginDrag(engine::ui::PointerEventData&) override {}
    void OnDrag(engine::ui::PointerEventData&) override {}
    void OnEndDrag(engine::ui::PointerEventData& e) override;
    void RemapReferences(const engine::CloneMap& map) override { next = map.Remap(next); }
};

}  // namespace platform
