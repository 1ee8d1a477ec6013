#pragma once
// The post-match leaderboard (game-over panel with the video multiplier offer, standings panel,
// play again, back to the lobby) and the rankings and history window of one tournament, with
// their rows. The window builders (LeaderboardWindows.cpp) make the objects; these components
// give them their behaviour and read what their window was opened with from the lobby container:
// the post-match leaderboard in LeaderboardScreens.cpp, the rankings and history window in
// RankingAndHistoryWindow.cpp, the rows in LeaderboardRows.cpp, the rules and RichLabel in
// LeaderboardRules.cpp.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "platform/core/GameType.h"
#include "platform/facade/JoinMatchAssistant.h"
#include "platform/net/Requests.h"
#include "platform/net/Responses.h"
#include "platform/ui/shell/ShellElements.h"
#include "platform/ui/shell/Widgets.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class TournamentLobbyScreenUI;

// A text with rich-text tags as the platform writes them ("<Size=55>", "<Color=Orange>"): `text`
// is kept as given; the toolkit text on the same object shows it with the tag names in lower
// case, the form the toolkit reads.
class RichLabel : public engine::ComponentT<RichLabel> {
  public:
    std::string text;
    static std::string ToToolkit(std::string_view text);

  protected:
    void LateUpdate() override;
};

// ---- rules, kept apart from the windows so they can be read and checked on their own ----

// What the video multiplier offer does for one result.
struct VideoOffer {
    enum class Action { Hide, Offer, Keep };
    Action action = Action::Hide;
    int multiplier = 0;       // the multiplier offered (Offer only)
    int videoMultiplier = 0;  // the current video multiplier afterwards
};
// `best`: the player's best score in the tournament (nullopt when the standings gave none: no
// offer then, since there is nothing to beat).
VideoOffer DecideVideoOffer(bool videoAvailable, bool watched, std::int64_t score,
                            std::optional<std::int64_t> best, int minMultiplier, int maxMultiplier,
                            int videoMultiplier);

// The prize cell's text: numbers above 1000 in thousands ("1.5K"), other numbers rounded up to a
// whole number, anything else as given.
std::string PrizeText(std::string_view prize);

// A history date ("2020-03-05 14:07:09", ISO 8601 with "T", "Z" or an offset; no offset means
// UTC) in the device's local time as "5/3/2020  14:7:9"; the text as given when it does not read.
std::string HistoryDate(std::string_view createdAt);

// The UI event a standings row sends four levels up when tapped.
class ICustomMessageTarget {
  public:
    virtual ~ICustomMessageTarget() = default;
    virtual void ViewUserProfile(const std::string& userCode) = 0;
};

// One standings row.
class LeaderboardItem : public engine::ComponentT<LeaderboardItem>, public engine::ui::IPointerClickHandler {
  public:
    engine::Ref<ShellText> rankTxt, userNameTxt, scoreTxt, prizeTxt;
    std::string userCode;
    engine::Ref<ShellImage> avatarPic, flagPic;
    engine::Ref<engine::GameObject> cashIcon, tokenIcon, PrizeIcon;
    engine::Ref<engine::GameObject> keyBG, valueBG;
    engine::Ref<ShellText> avatarInitialTxt;  // the name's first letter until a picture arrives

    void SetValues(const std::string& _Rank, const std::string& _Name, const std::string& _Score,
                   const std::string& _UserCode, bool _ReqAvatarImage, const std::string& _AvatarImgLink,
                   bool _ReqFlagmage, const std::string& _FlagImgLink, const std::string& _PrizeTxt,
                   int _IsCash);
    void OnPointerClick(engine::ui::PointerEventData& eventData) override;
    void SetKeyColor(engine::Color, engine::Color) {}
    void SetValueColor(engine::Color, engine::Color) {}
    void SelectLeaderBoardRow() {}

    // The player's own row stands out.
    void MarkAsOwn();
    bool own = false;

    void RemapReferences(const engine::CloneMap& map) override;
};

// One history row.
class HistoryItem : public engine::ComponentT<HistoryItem> {
  public:
    engine::Ref<ShellText> scoreTxt, positionTxt, dateTxt, trounamentNameTxt;
    void SetValues(const std::string& score, const std::string& position, const std::string& date,
                   const std::string& tournamentName);
    void RemapReferences(const engine::CloneMap& map) override;
};

// The standings row the windows copy (rank, avatar, name, score, prize cell), in the kit's look;
// the lobby's last-tournament table can use it too.
std::shared_ptr<engine::Template> StandingsRowTemplate();

// Fills rows for a standings reply: the listed players, then (with `ownRowBelow`) the player's own
// row when the player has a position but is not listed. `add` places each new row.
void FillStandings(const LeaderboardResponseData& data, const engine::Template& rowTemplate,
                   const std::function<void(engine::GameObject&)>& add, bool ownRowBelow = true);

namespace standings_detail {
// Asks for the standings of the tournament being played (one the list no longer names is still
// the one last entered): `asking` runs just before the request goes out; a failure is logged when
// `failed` says the reply was still wanted. False when there is no service to ask.
bool Ask(GameType gameType, const std::function<void()>& asking,
         std::function<void(const ViewLeaderboardResponse&)> onReply, std::function<bool()> failed);
}  // namespace standings_detail

// Asks for the standings of the tournament being played for a window with a `loadingView`, shown
// while the request runs. The window counts its requests in `latest`: a reply to an older one, or
// one that comes after the window is gone, is dropped; `onReply` and `onFailure` get the window.
template <class Window>
void RequestCurrentStandings(Window& window, int Window::*latest, GameType gameType,
                             std::function<void(Window&, const ViewLeaderboardResponse&)> onReply,
                             std::function<void(Window&)> onFailure = {}) {
    const int request = window.*latest + 1;
    engine::Ref<Window> self(&window);
    auto wanted = [self, latest, request]() -> Window* {
        Window* w = self.get();
        if (!w || w->*latest != request) return nullptr;
        if (auto* v = w->loadingView.get()) v->SetActive(false);
        return w;
    };
    standings_detail::Ask(
        gameType,
        [&window, latest, request] {
            if (auto* v = window.loadingView.get()) v->SetActive(true);
            window.*latest = request;
        },
        [wanted, onReply = std::move(onReply)](const ViewLeaderboardResponse& reply) {
            if (auto* w = wanted()) onReply(*w, reply);
        },
        [wanted, onFailure = std::move(onFailure)] {
            auto* w = wanted();
            if (w && onFailure) onFailure(*w);
            return w != nullptr;
        });
}

// Sizes the score and prize columns of a list of standings rows (and of its captions, when given)
// to the widest score and prize listed, no narrower than their captions: the name keeps the rest
// of the row.
void FitScoreColumn(engine::GameObject& rows, engine::GameObject* captions);

// Scrolls the list holding these rows so that the player's own row is in view (nothing when the
// player has no row or the list is not shown).
void ShowOwnRow(engine::GameObject& rows);

// ---- the post-match leaderboard ----

// Opens the profile of the player whose standings row was tapped (the rows deliver the message
// to the object four levels above them, where the window builders put this).
class PlayerProfileLink : public engine::ComponentT<PlayerProfileLink>, public ICustomMessageTarget {
  public:
    void ViewUserProfile(const std::string& userCode) override;
};

class LeaderboardWindowUI : public engine::ComponentT<LeaderboardWindowUI> {
  public:
    engine::Ref<ShellText> userTokensValueTxt;
    std::shared_ptr<engine::Template> leaderboardItemPrefab;
    engine::Ref<ShellText> scoreValueText;
    engine::Ref<RichLabel> leaderboardPanelScoreValueText;
    engine::Ref<engine::GameObject> loadingView;
    engine::Ref<engine::GameObject> GameOverScreen, LeaderboardScreen, HighScoreView;
    engine::Ref<engine::GameObject> DoublePointsWithAd, HasNotWatchedDoublerAd, WatchedDoublerAd;
    engine::Ref<ShellButton> continueBtn, playAgainBtn, doubleBtn, backBtn, lobbyBtn;
    engine::Ref<ShellText> tournamentNameTxt;  // the tournament above the standings
    engine::Ref<engine::GameObject> columnCaptions;  // the captions above the standings

    GameType gameType = GameType::PAYED;
    LeaderboardType leaderboardType = LeaderboardType::LEADERBOARD;
    RankingType rankingType = RankingType::LEADERBOARD;
    engine::Ref<JoinMatchAssistant> matchAssistant;
    int score = 0, m_CurrentScore = 0;
    bool hasWatchedDoublePoints = false;
    std::string m_CurrentHighscore;

    void Init(GameType gameType, RankingType rankingType, LeaderboardType leaderboardType, int withScore,
              const std::optional<std::string>& withLevel, const std::optional<std::string>& matchId);
    void RequestLeaderboard(GameType gameType, LeaderboardType leaderboardType, RankingType rankingType);
    void RewardMultiplierLogic(int S);
    void HideRewardButtonsAndResetMultiplier();
    void ContinueBtn_OnClick();
    void PlayAgainBtn_Click();
    void DoubleBtn_OnClick();
    void BackBtn_OnClick();
    void UpdateCreditUI();
    // The mediation video paid out: the result counts as multiplied by video.
    void OnDoublerVideoRewarded();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    // The tournament's name, and the player's rank once the standings have it.
    void ShowHeader(std::optional<int> rank = std::nullopt);
    void TakeRequest();
    void ShowOffer(int multiplier);
    void RewardStep();
    void SetOfferTexts(engine::GameObject* holder, int multiplier);
    TournamentLobbyScreenUI* Container() const;
    int seenRequest_ = 0;
    engine::EventHandle balanceHandler_ = 0;  // redraws the balance with every other one
    int standingsRequest_ = 0;  // replies of older requests are dropped
};

// ---- rankings and history ----

class TournamentRankingAndHistoryWindowUI : public engine::ComponentT<TournamentRankingAndHistoryWindowUI> {
  public:
    engine::Ref<ShellText> userTokensValueTxt, leaderboardTitleTxt, panelTitleTxt;
    std::shared_ptr<engine::Template> leaderboardItemPrefab, historyItemPrefab;
    engine::Ref<ListBox> rankingListBox, historyListBox;
    engine::Ref<engine::GameObject> verifyAcctView, loadingView;
    engine::Ref<ShellText> verifyAcctViewTextLabel, verifyAcctViewButtonTextLabel;
    std::shared_ptr<engine::render::Texture> verifyAccountIcon;
    engine::Ref<ShellButton> verifyAcctBtn, backBtn;
    engine::Ref<ShellText> emptyTxt;  // "No scores yet" under an empty list
    engine::Ref<engine::GameObject> columnCaptions;  // the captions above the standings

    GameType gameType = GameType::PAYED;
    LeaderboardType leaderboardType = LeaderboardType::LEADERBOARD;
    RankingType rankingType = RankingType::LEADERBOARD;

    void Init(GameType gameType, RankingType rankingType, const std::optional<LevelsResponseData>& levelInfo,
              LeaderboardType leaderboardType);
    void RequestLeaderboard(GameType gameType, LeaderboardType leaderboardType, RankingType rankingType);
    void VerifyAccountBtn_OnClick();
    void SetVerifyAcctViewVisibility();
    void BackBtn_OnClick();
    void UpdateCreditUI();

    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void TakeRequest();
    void RequestStandings();
    void ShowEmpty(bool empty, const std::string& text);
    TournamentLobbyScreenUI* Container() const;
    int seenRequest_ = 0;
    engine::EventHandle balanceHandler_ = 0;
    int listRequest_ = 0;
};

}  // namespace platform
