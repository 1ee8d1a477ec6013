#pragma once
// The tournament lobby and the ways into a tournament: the lobby window (TournamentLobby.cpp)
// with its paged row of cards (TournamentCards.cpp), the password dialog (TournamentPassword.cpp),
// the single-tournament window (SingleTournamentLobby.cpp) and the level list
// (LevelSelection.cpp). Joining is done by a JoinMatchAssistant each of these windows owns; the
// server charges the fee.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "platform/facade/JoinMatchAssistant.h"
#include "platform/net/Responses.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/shell/ShellElements.h"
#include "platform/ui/shell/Widgets.h"

#include <any>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class TournamentLobbyUI;
class TournamentLobbyScreenUI;
class TournamentPasswordUI;

// Token amounts as the player reads them: shortest form, no trailing zeros (25, 2.5).
std::string FormatTokens(float tokens);

// A join that failed on this side (the lobby, the single-tournament window, the level list):
// logged, and the player told to try later.
void ShowJoinFailure(const std::exception& e);

// The shared art of the tournament screens, drawn once: a padlock, the game's own picture (used
// where a tournament has none). The token is the kit's (platform/ui/shell/KitArt.h).
std::shared_ptr<engine::render::Texture> PadlockIcon();
std::shared_ptr<engine::render::Texture> GamePicture();

// Moves a label's text right of its unit icon (its first child) while the icon shows, and back
// to the edge while it is hidden.
class IconInset : public engine::ComponentT<IconInset> {
  public:
    float inset = 32;

  protected:
    void LateUpdate() override;
};

// The row of cards: a horizontal scroll view that pages one card at a time. The ListBox on the
// same object keeps the page positions and glides between them; this component keeps the toolkit
// scroll view and the list's position in step, sizes each card to the view, snaps after a drag,
// draws the page dots and tells the lobby when the row has settled on a card.
class TournamentPager : public engine::ComponentT<TournamentPager>,
                        public engine::ui::IBeginDragHandler,
                        public engine::ui::IEndDragHandler {
  public:
    engine::Ref<ListBox> list;
    engine::Ref<engine::ui::ScrollRect> scrollRect;
    engine::Ref<ShellScrollView> position;
    engine::Ref<engine::GameObject> dots;  // one dot per card is made under it
    engine::Ref<TournamentLobbyUI> lobby;  // told when the row settles

    // The card the row is on, or heading to.
    int targetPanel() const;
    int count() const;
    engine::GameObject* Card(int index) const;
    // Adds a card at the end (the row's content object is its parent).
    void AddCard(engine::GameObject& card);
    // Called once every card is in: sets up one page per card.
    void Pages();
    // Goes to a card: gliding, or at once; the lobby hears of it when the row is there.
    void GoToPanel(int index, bool instant = false);
    void Next();
    void Back();
    // Destroys every card and dot.
    void Clear();

    void OnBeginDrag(engine::ui::PointerEventData&) override;
    void OnEndDrag(engine::ui::PointerEventData&) override;
    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void LateUpdate() override;
    void OnDisable() override;

  private:
    void Settled();
    bool settling_ = false;
};

// One tournament card.
class TournamentCardItem : public engine::ComponentT<TournamentCardItem> {
  public:
    engine::Ref<ShellText> titleTxt;
    engine::Ref<engine::GameObject> countdownTimer, unlockCountdownTimer, lockPanel, passwordLock;
    engine::Ref<ShellImage> tournamentPicImg;
    // The first child of the prize and entry labels is their unit icon.
    engine::Ref<ShellText> prizeValueTxt, winnersFeeValueTxt, entryFeeValueTxt;
    engine::Ref<ShellButton> joinTournamentButton;
    engine::Ref<ShellButton> detailsButton;  // the lobby's details of the focused tournament
    std::optional<LevelsResponseData> tournamentInfo;

    void SetValues(const LevelsResponseData& info, bool displayPayouts);
    void ActivateButton(bool active);
    void OnJoinButtonClick();
    void OnFetchPicSuccess(std::shared_ptr<engine::render::Texture> texture);
    void OnFetchPicFailure(const std::string& error);
    // Its countdown reached 0 (the tournament closed, or opened): PLAY goes, the list is asked again.
    void CountdownEnded();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void FetchPicture(const std::string& url);
    bool bound_ = false;
};

// The lobby window.
class TournamentLobbyUI : public engine::ComponentT<TournamentLobbyUI> {
  public:
    engine::Ref<ShellText> userTokensValueTxt, userNameTxt, emptyListTxt;
    engine::Ref<ShellImage> profilePicImg;
    engine::Ref<TournamentPager> m_TournamentList;
    std::shared_ptr<engine::Template> tournamentCardItemPrefab, lastTournamentItemPrefab;
    engine::Ref<ListBox> lastTournamentListBox;  // rows of the standings' kind (LeaderboardItem)
    engine::Ref<ShellText> lastTournamentNameTxt;  // the table's heading: the tournament's name
    std::shared_ptr<engine::render::Texture> coinsWarningIcon;
    engine::Ref<JoinMatchAssistant> matchAssistant;

    // The controls, bound in Awake.
    engine::Ref<ShellButton> closeBtn, profilePicBtn, storeBtn, nextBtn, backBtn,
        leaderboardBtn, scoresBtn, rulesBtn, practiceLeaderboardBtn, practiceScoresBtn, myAccountBtn,
        offerWallBtn, allTournamentsBtn, closeLastTournamentBtn;

    void JoinNowBtn_OnClick();
    void TryToJoinTournament(int id);
    void LeaderboardBtn_OnClick();
    void ScoresBtn_OnClick();
    void ViewTournamentRulesBtn_OnClick();
    void PracticeLeaderboardBtn_OnClick();
    void PracticeScoresBtn_OnClick();
    void MyAccountBtn_OnClick();
    void ProfilePic_OnClick();
    void OfferWallBtn_OnClick();
    void StoreBtn_OnClick();
    void CloseBtn_OnClick();  // back to the game
    void NextBtn_OnClick();   // the row's arrows
    void BackBtn_OnClick();
    // The two scene controls into the entry windows: the focused tournament's details, the list.
    void DetailsBtn_OnClick();
    void AllTournamentsBtn_OnClick();
    void CloseLastTournamentView();
    void ScrollViewDidFinishScrollingOnIndex();
    // Asks the server for the tournaments again (a card's countdown ended) and remakes the cards;
    // one request at a time.
    void RefreshTournaments();
    void UpdateCreditUI();
    void ShowCreditsWarning(float currentCredits);
    void ShowUnregisteredUserWarning();

    // The tournament of the card in focus, when there is one.
    std::optional<LevelsResponseData> FocusedTournament() const;
    TournamentPasswordUI* PasswordDialog() const;

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    TournamentLobbyScreenUI* Container() const;
    void OnProfile(const ViewProfileResponse& reply);
    void OnLevels(const LevelsResponse& reply);
    void OnLastTournament(const LastTournamentResultResponse& reply);
    void AnnouncePrize(const LeaderboardResponseData& last);
    void CreateCards(const std::vector<LevelsResponseData>& list);
    bool refreshing_ = false;
};

// The password dialog of a tournament that asks for one.
class TournamentPasswordUI : public engine::ComponentT<TournamentPasswordUI> {
  public:
    engine::Ref<CustomInput> passwordInput;
    engine::Ref<engine::GameObject> wrongPassword;
    engine::Ref<ShellButton> confirmBtn, backBtn;
    int currentTournemtnID = 0;

    void ConfirmPassword();
    void Back();
    void ShowWrongPassword();
    void HideWrongPassword();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    engine::TaskHandle hideNotice_;
};

// One payout line of the single-tournament window.
class PayoutItem : public engine::ComponentT<PayoutItem> {
  public:
    // The place and the amount in columns of their own, so that the amounts line up.
    engine::Ref<ShellText> placeTxt, valueTxt;
    void SetText(const std::string& place, const std::string& amount);
    void RemapReferences(const engine::CloneMap& map) override { map.RemapAll(placeTxt, valueTxt); }
};

// The detail window of one tournament.
class SingleTournamentLobbyWindow : public engine::ComponentT<SingleTournamentLobbyWindow>,
                                    public QuorvixUI::CarriedWindow {
  public:
    engine::Ref<ShellText> userTokensValueTxt, youCouldWinValueTxt, entryFeeValueTxt;
    std::shared_ptr<engine::render::Texture> coinsWarningIcon;
    engine::Ref<TournamentCardItem> tournamentCard;
    std::optional<LevelsResponseData> levelInfo;
    engine::Ref<JoinMatchAssistant> matchAssistant;
    // The payout lines: one PayoutItem per row of the tournament's payouts under `payoutList`.
    engine::Ref<engine::GameObject> payoutList;
    std::shared_ptr<engine::Template> payoutItemPrefab;
    engine::Ref<ShellButton> playBtn, leaderboardBtn, scoresBtn, rulesBtn, tokenBalanceBtn, backBtn;

    void Init(const std::optional<LevelsResponseData>& info);
    void PlayNowBtn_OnClick();
    void LeaderboardBtn_OnClick();
    void ScoresBtn_OnClick();
    void ViewTournamentRulesBtn_OnClick();
    void TokenBalanceBtn_OnClick();
    void BackBtn_OnClick();

    void RemapReferences(const engine::CloneMap& map) override;
    // The tournament shown, its countdowns where they stand now.
    std::any CarryOver() const override;
    void TakeOver(const std::any& state) override;

  protected:
    void Awake() override;
};

// One row of the level list.
class LevelItem : public engine::ComponentT<LevelItem> {
  public:
    engine::Ref<ShellText> titleTxt, tokensTxt;
    engine::Ref<ShellButton> selectBtn;
    void SetValues(const std::string& title, float tokensRequired, ShellButton::Action selectBtnAction);
    void RemapReferences(const engine::CloneMap& map) override;
};

// The list variant of the lobby: one row per tournament with its fee.
class LevelSelectionWindowUI : public engine::ComponentT<LevelSelectionWindowUI> {
  public:
    engine::Ref<ShellText> userTokensTxt, messageTxt;
    std::shared_ptr<engine::Template> levelItemPrefab;
    engine::Ref<ListBox> listBox;
    std::shared_ptr<engine::render::Texture> coinsWarningIcon;
    engine::Ref<JoinMatchAssistant> matchAssistant;
    engine::Ref<ShellButton> buyBtn, backBtn;
    std::optional<float> lastTokenBalance;  // rows exist only once it has arrived

    void BuyBtn_OnClick();
    void BackBtn_OnClick();
    void Select(const LevelsResponseData& tournament);

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    void OnLevels(const LevelsResponse& reply);
};

// The level list's not-enough-tokens dialog (the other entry dialogs are the lobby container's).
void ShowLevelListTokensDialog(const std::shared_ptr<engine::render::Texture>& icon);

}  // namespace platform
