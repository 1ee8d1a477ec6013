// The post-match leaderboard through the real game, windows and embedded server: the run ends,
// the score is saved once and shown, continue (with the free-match interstitial cadence), play
// again, back to the lobby, and the video multiplier's second save.
#include "tests/platform/ui/tournaments/LeaderboardTestSupport.h"
#include "platform/ui/shell/ScreenKit.h"

#include "engine/core/Time.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerController.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "engine/store/SettingsStore.h"

#include <httplib.h>

#include <atomic>
#include <thread>

namespace platformtest {
namespace {

using content::flows::OwnRow;

class LeaderboardWindowTest : public LeaderboardFixture {};

// A screen that would open the tapped player's profile.
class ProfileOpener : public engine::ComponentT<ProfileOpener>, public platform::ICustomMessageTarget {
  public:
    std::vector<std::string> codes;
    void ViewUserProfile(const std::string& userCode) override { codes.push_back(userCode); }
};

platform::GameAdSettings FreeCadence(int f2pGamesPlayed) {
    platform::GameAdSettings s;
    s.f2pGamesPlayed = f2pGamesPlayed;
    return s;
}

TEST_F(LeaderboardWindowTest, MatchEndsOnTheGameOverPanelWithItsSavedScore) {
    const int id = ToLobby();
    content::flows::JoinMatch(flow(), id);
    const int score = content::flows::PlayRun(flow(), 7, 0);
    // The game-over screen reports the match 2.0 s after the wreck: until then nothing is saved.
    flow().Seconds(1.9f);
    EXPECT_FALSE(UI().isUIenabled());
    EXPECT_EQ(Exchanges("/save_game_scores"), 0);
    auto& board = content::flows::AtLeaderboard(flow());
    EXPECT_EQ(Exchanges("/save_game_scores", 200), 1);

    EXPECT_EQ(board.score, score);
    EXPECT_EQ(board.m_CurrentScore, score);
    EXPECT_EQ(Text(board.scoreValueText), std::to_string(score));
    EXPECT_EQ(board.leaderboardPanelScoreValueText->text,
              "Current Score: <Color=Orange>" + std::to_string(score) + "</Color>");
    auto* header = board.GameOverScreen->transform().GetChild(2).gameObject().GetComponent<platform::RichLabel>();
    ASSERT_NE(header, nullptr);
    // The header names the tournament and the player's rank (a new player's only score: first).
    EXPECT_EQ(header->text, "<Size=42> " + Facade().GetCurrentTournamentData()->name + " </Size> \n Rank #1");
    EXPECT_TRUE(Active(board.GameOverScreen));
    EXPECT_FALSE(Active(board.LeaderboardScreen));
    // A video is ready and this match is the player's best: the current multiplier is offered,
    // on the badge and on the button.
    EXPECT_FALSE(Active(board.WatchedDoublerAd));
    ASSERT_TRUE(Active(board.DoublePointsWithAd));
    ASSERT_TRUE(Active(board.HasNotWatchedDoublerAd));
    auto texts = [](engine::GameObject& holder) {
        auto child = [&](int i) { return holder.transform().GetChild(i).gameObject().GetComponent<platform::ShellText>()->text; };
        return child(1) + " " + child(2);
    };
    const std::string offer = "x2 " + std::to_string(2 * score);
    EXPECT_EQ(texts(*board.DoublePointsWithAd), offer);
    EXPECT_EQ(texts(board.HasNotWatchedDoublerAd->transform().GetChild(0).gameObject()), offer);
    EXPECT_EQ(Ads().m_VideRewardMultiplier, 2);
    EXPECT_EQ(board.m_CurrentHighscore, std::to_string(score));
    // The balance is asked for when the board opens and shown when its reply comes.
    flow().WaitUntil("the balance shown", [&] { return Text(board.userTokensValueTxt) != "N/A"; });
    EXPECT_EQ(Text(board.userTokensValueTxt),
              platform::QuorvixUtils::FormatGeneral(platform::QuorvixPrefs::CurrentTokenBalance()));

    const std::string own = OwnRow(*board.HighScoreView);
    EXPECT_EQ(own.rfind("1 | " + platform::QuorvixPrefs::Username() + " (you) | " + std::to_string(score) + " | ", 0), 0u)
        << own;
}

TEST_F(LeaderboardWindowTest, TappedRowAsksFourLevelsUpForThePlayersProfile) {
    PlayToLeaderboard();
    auto& board = Board();
    flow().Tap(content::flows::PathIn(board.gameObject(), board.continueBtn->gameObject()));
    auto& row = board.HighScoreView->transform().GetChild(0).gameObject();
    engine::Transform* up = &row.transform();
    for (int i = 0; i < 4; ++i) up = up->parent();
    auto& opener = up->gameObject().AddComponent<ProfileOpener>();
    flow().Tap(content::flows::PathIn(board.gameObject(), row));
    ASSERT_EQ(opener.codes.size(), 1u);
    EXPECT_EQ(opener.codes[0], row.GetComponent<platform::LeaderboardItem>()->userCode);
    EXPECT_FALSE(opener.codes[0].empty());
    // The window's own receiver there opens that player's profile; its back returns here.
    auto& lobby = *UI().tournamentLobbyScreenUI;
    EXPECT_TRUE(lobby.IsWindowActive("ViewProfileWindow"));
    EXPECT_EQ(lobby.viewingUserCode, opener.codes[0]);
    UI().BackFromUserProfile();
    EXPECT_TRUE(lobby.IsLeaderboardWindowActive());
}

TEST_F(LeaderboardWindowTest, ContinueShowsTheStandingsAndCountsFreeMatchesForTheInterstitial) {
    PlayToLeaderboard();
    auto& board = Board();
    Facade().m_GameAdSettings = FreeCadence(2);
    const int before = Ads().interstitialRequests;
    Ads().m_FreeTournamentContinueCount = 0;
    flow().Tap(content::flows::PathIn(board.gameObject(), board.continueBtn->gameObject()));
    EXPECT_FALSE(Active(board.GameOverScreen));
    EXPECT_TRUE(Active(board.LeaderboardScreen));
    EXPECT_TRUE(flow().Visible(content::flows::PathIn(board.gameObject(), board.playAgainBtn->gameObject())));
    EXPECT_EQ(Ads().m_FreeTournamentContinueCount, 1);
    EXPECT_EQ(Ads().interstitialRequests, before);

    struct Case {
        const char* what;
        bool paid;
        std::optional<int> f2p;
        int countBefore, countAfter, interstitials;
    } cases[] = {
        {"the second free continue shows one and restarts", false, 2, 1, 0, 1},
        {"a first free continue only counts", false, 2, 0, 1, 0},
        {"every free continue with a setting of 1", false, 1, 0, 0, 1},
        {"a setting of 0 never shows one", false, 0, 5, 6, 0},
        {"a negative setting like its absolute value", false, -2, 1, 0, 1},
        {"no ad settings with the entry: none", false, std::nullopt, 1, 2, 0},
        {"a paid match is not counted", true, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::QuorvixManager::Instance()->m_IsPayedTournament = c.paid;
        if (c.f2p)
            Facade().m_GameAdSettings = FreeCadence(*c.f2p);
        else
            Facade().m_GameAdSettings.reset();
        Ads().m_FreeTournamentContinueCount = c.countBefore;
        const int shown = Ads().interstitialRequests;
        board.ContinueBtn_OnClick();
        EXPECT_EQ(Ads().m_FreeTournamentContinueCount, c.countAfter);
        EXPECT_EQ(Ads().interstitialRequests - shown, c.interstitials);
    }
}

TEST_F(LeaderboardWindowTest, PlayAgainEntersOnceWithANewTokenAndTheSameSeed) {
    const int id = ToLobby();
    content::flows::SeedRecorder seeds;  // after the bridge: it sees the seeded state
    content::flows::JoinMatch(flow(), id);
    const int first = content::flows::PlayRun(flow(), 7, 0);
    auto& board = content::flows::AtLeaderboard(flow());
    const std::string firstToken = Facade().currentTournamentToken;
    flow().Tap(content::flows::PathIn(board.gameObject(), board.continueBtn->gameObject()));
    board.hasWatchedDoublePoints = true;  // cleared by the replay
    const int entries = Exchanges("/enter_tournament");
    // A second tap while the entry is on its way does not enter (and pay) again.
    board.PlayAgainBtn_Click();
    board.PlayAgainBtn_Click();
    EXPECT_FALSE(board.hasWatchedDoublePoints);
    const int second = content::flows::PlayRun(flow(), 8, 0);
    content::flows::AtLeaderboard(flow());
    EXPECT_EQ(Exchanges("/enter_tournament") - entries, 1);
    EXPECT_EQ(board.score, second);
    EXPECT_NE(Facade().currentTournamentToken, firstToken);
    EXPECT_FALSE(Facade().currentTournamentToken.empty());
    ASSERT_EQ(seeds.states().size(), 2u);
    EXPECT_EQ(seeds.states()[0], seeds.states()[1]);
    EXPECT_EQ(Exchanges("/save_game_scores", 200), 2);
    // The standings hold the better of the two runs.
    EXPECT_NE(OwnRow(*board.HighScoreView).find(" | " + std::to_string(std::max(first, second)) + " | "),
              std::string::npos);
}

// PLAY AGAIN shows the fee it takes: nothing for a free match, the tokens for a paid one.
TEST_F(LeaderboardWindowTest, PlayAgainShowsTheFeeOfAPaidTournament) {
    ToLobby();
    const int paid = content::flows::PickTournament(flow(), "Daily Chase");
    content::flows::JoinMatch(flow(), paid);
    content::flows::PlayRun(flow(), 7, 0);
    auto& board = content::flows::AtLeaderboard(flow());
    EXPECT_EQ(platform::kit::Caption(*board.playAgainBtn)->text, "PLAY AGAIN (10 TOKENS)");
    flow().Tap(content::flows::PathIn(board.gameObject(), board.backBtn->gameObject()));
    const int free = content::flows::PickTournament(flow(), "");
    content::flows::JoinMatch(flow(), free);
    content::flows::PlayRun(flow(), 7, 0);
    content::flows::AtLeaderboard(flow());
    EXPECT_EQ(platform::kit::Caption(*board.playAgainBtn)->text, "PLAY AGAIN");
}

TEST_F(LeaderboardWindowTest, BackLeavesTheMatchForTheLobby) {
    PlayToLeaderboard();
    auto& board = Board();
    board.hasWatchedDoublePoints = true;
    flow().Tap(content::flows::PathIn(board.gameObject(), board.backBtn->gameObject()));
    EXPECT_TRUE(Facade().currentTournamentToken.empty());
    EXPECT_FALSE(board.hasWatchedDoublePoints);
    EXPECT_TRUE(UI().isUIenabled());
    EXPECT_TRUE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));
    EXPECT_FALSE(UI().tournamentLobbyScreenUI->IsWindowActive("LeaderboardWindow"));
    // Without the token a late save sends nothing.
    const int saves = Exchanges("/save_game_scores");
    Facade().SaveScore(5, "1", platform::GameType::FREE, nullptr, nullptr);
    flow().Seconds(1);
    EXPECT_EQ(Exchanges("/save_game_scores"), saves);
}

TEST_F(LeaderboardWindowTest, VideoRewardSavesTheMultipliedScoreOnceAndMakesNoSecondOffer) {
    const int score = PlayToLeaderboard();
    ASSERT_GT(score, 0);
    auto& board = Board();
    Ads().m_VideRewardMultiplier = 2;
    // The video pays out (twice: a second video for the same result pays nothing more).
    board.OnDoublerVideoRewarded();
    board.OnDoublerVideoRewarded();
    EXPECT_EQ(Ads().m_VideRewardMultiplier, 3);
    flow().WaitUntil("the window reopens with the multiplied score", [&] { return board.score == 2 * score; });
    content::flows::AtLeaderboard(flow());
    flow().Frames(2);
    EXPECT_EQ(Exchanges("/save_game_scores", 200), 2);
    EXPECT_EQ(Exchanges("/save_game_scores"), 2);
    // Straight to the standings, no second offer; the game-over panel keeps the match's score.
    EXPECT_FALSE(Active(board.GameOverScreen));
    EXPECT_TRUE(Active(board.LeaderboardScreen));
    EXPECT_FALSE(Active(board.DoublePointsWithAd));
    EXPECT_EQ(Text(board.scoreValueText), std::to_string(score));
    EXPECT_EQ(board.leaderboardPanelScoreValueText->text,
              "Current Score: <Color=Orange>" + std::to_string(2 * score) + "</Color>");
    EXPECT_NE(OwnRow(*board.HighScoreView).find(" | " + std::to_string(2 * score) + " | "), std::string::npos);
    // The reopened window ran the offer rule again: a video was watched, V is kept.
    EXPECT_EQ(Ads().m_VideRewardMultiplier, 3);
}

TEST_F(LeaderboardWindowTest, NoVideoReadyMeansNoOfferAndTheSmallestMultiplier) {
    sdk::AdMediation::Current().SetFill(sdk::AdKind::RewardedVideo, sdk::AdFill::NoFill);
    const int id = ToLobby();
    Ads().m_VideRewardMultiplier = 4;
    content::flows::JoinMatch(flow(), id);
    content::flows::PlayRun(flow(), 7, 0);
    auto& board = content::flows::AtLeaderboard(flow());
    EXPECT_FALSE(Ads().IsRewardedVideoAvailable());
    EXPECT_TRUE(Active(board.WatchedDoublerAd));
    EXPECT_FALSE(Active(board.DoublePointsWithAd));
    EXPECT_FALSE(Active(board.HasNotWatchedDoublerAd));
    EXPECT_EQ(Ads().m_VideRewardMultiplier, Ads().m_MinMultiplier);
}

// The watch-video button through the ad sources (the own ad server's full-screen ad, or the
// mediation's rewarded video played to its end): the second save carries the offered score.
TEST_F(LeaderboardWindowTest, WatchVideoSavesTheOfferedScore) {
    const int score = PlayToLeaderboard();
    auto& board = Board();
    ASSERT_TRUE(Active(board.DoublePointsWithAd));
    flow().Tap(content::flows::PathIn(board.gameObject(), board.doubleBtn->gameObject()));
    flow().WaitUntil("the multiplied save", [&] { return board.score == 2 * score; }, 60);
    EXPECT_TRUE(board.hasWatchedDoublePoints);
    EXPECT_EQ(Exchanges("/save_game_scores", 200), 2);
    EXPECT_FALSE(Active(board.DoublePointsWithAd));
}

// The network fails between the wreck and the save: the player sees the transport's message,
// the score is kept and sent again when the server is back, and counted once.
TEST_F(LeaderboardWindowTest, ScoreLostOnTheNetworkIsSentAgainAndCountedOnce) {
    const int id = ToLobby();
    content::flows::JoinMatch(flow(), id);
    const int score = content::flows::PlayRun(flow(), 7, 0);
    const std::string url = server_->BaseUrl();
    const int port = std::stoi(url.substr(url.rfind(':') + 1));
    server_->Stop();
    server_.reset();

    EXPECT_EQ(flow().DismissPopup("ERROR"), platform::Quorvix::kScoreWaitingText);  // the player is told
    EXPECT_TRUE(UI().isUIenabled());
    EXPECT_FALSE(UI().tournamentLobbyScreenUI->IsWindowActive("LeaderboardWindow"));
    ASSERT_EQ(Facade().PendingScores().size(), 1u);
    EXPECT_EQ(Facade().PendingScores()[0].score, score);
    flow().Seconds(12);  // retries fail quietly while the server is away
    EXPECT_FALSE(flow().PopupShown());
    EXPECT_EQ(Facade().PendingScores().size(), 1u);

    serverOptions_.port = port;
    std::string error;
    server_ = platform::EmbeddedServer::Start(serverOptions_, &error);
    ASSERT_TRUE(server_) << error;
    auto& board = content::flows::AtLeaderboard(flow());
    EXPECT_EQ(board.score, score);
    EXPECT_TRUE(Facade().PendingScores().empty());
    EXPECT_EQ(Exchanges("/save_game_scores", 200), 1);
    EXPECT_NE(OwnRow(*board.HighScoreView).find(" | " + std::to_string(score) + " | "), std::string::npos);
    // The server has it: the same save again is refused as a repeat.
    auto* ws = platform::QuorvixWebService::Instance();
    auto again = Call<platform::SaveScoreResponse>(
        [&](auto ok, auto fail) { ws->SaveScore(Facade().currentTournamentToken, static_cast<float>(score), ok, fail); });
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->IsSuccess());
    EXPECT_EQ(again->message, "The score of this match has already been saved.");
}

// The program ends while the server is away: the unsent score is kept (in the protected store,
// with its match token) and sent at the next start.
TEST_F(LeaderboardWindowTest, UnsentScoreIsSentAtTheNextStart) {
    const int id = ToLobby();
    content::flows::JoinMatch(flow(), id);
    const int score = content::flows::PlayRun(flow(), 7, 0);
    const std::string url = server_->BaseUrl();
    server_->Stop();
    server_.reset();
    flow().DismissPopup("ERROR");
    const std::string token = Facade().currentTournamentToken;
    ASSERT_EQ(Facade().PendingScores().size(), 1u);
    const auto key = platform::Quorvix::kPendingScoresKey;
    // In the protected store's private folder, where a new key does not take it along; never in
    // the settings.
    EXPECT_FALSE(engine::Prefs::Protected().GetUnsealed(key).empty());
    EXPECT_FALSE(engine::Prefs::Settings().TypeOf(key).has_value());

    // The program ends; the server comes back; the next start.
    if (auto* ws = platform::QuorvixWebService::Instance()) ws->OnExchangeCompleted.Remove(exchangeHandler_);
    exchangeHandler_ = 0;
    flow_.reset();
    rt_.reset();
    serverOptions_.port = std::stoi(url.substr(url.rfind(':') + 1));
    server_ = platform::EmbeddedServer::Start(serverOptions_);
    ASSERT_TRUE(server_);
    rt_ = std::make_unique<engine::Runtime>();
    platform::QuorvixManager::InstallHttpClient(*rt_, config_);
    ::game::PlatformLink::ResetHooks();
    flow_ = std::make_unique<content::flows::Flow>(*rt_, content::flows::Flow::Args{}, &log_);
    Open();
    flow().AtWindow("TournamentLobbyWindow");
    flow().WaitUntil("the kept score sent", [&] { return Facade().PendingScores().empty(); });
    EXPECT_TRUE(engine::Prefs::Protected().GetUnsealed(key).empty());
    EXPECT_FALSE(UI().tournamentLobbyScreenUI->IsWindowActive("LeaderboardWindow"));  // that match is over
    auto* ws = platform::QuorvixWebService::Instance();
    auto standings = Call<platform::ViewLeaderboardResponse>(
        [&](auto ok, auto fail) { ws->ViewLeaderboard("vanto", id, "", "", platform::GameType::FREE, ok, fail); });
    ASSERT_TRUE(standings && standings->data && standings->data->me);
    EXPECT_EQ(standings->data->me->score, score);
    auto again = Call<platform::SaveScoreResponse>(
        [&](auto ok, auto fail) { ws->SaveScore(token, static_cast<float>(score), ok, fail); });
    ASSERT_TRUE(again);
    EXPECT_EQ(again->message, "The score of this match has already been saved.");
}

// The save reached the server but its reply was lost: the repeat is refused as a repeat, which
// the client takes as saved; the standings open and the server still holds the one score.
TEST_F(LeaderboardWindowTest, RepeatOfAStoredSaveCountsAsSaved) {
    const int id = ToLobby();
    content::flows::JoinMatch(flow(), id);
    const int score = content::flows::PlayRun(flow(), 7, 0);
    const std::string url = server_->BaseUrl();
    server_->Stop();
    server_.reset();
    flow().DismissPopup("ERROR");
    ASSERT_EQ(Facade().PendingScores().size(), 1u);
    serverOptions_.port = std::stoi(url.substr(url.rfind(':') + 1));
    server_ = platform::EmbeddedServer::Start(serverOptions_);
    ASSERT_TRUE(server_);
    // What the lost attempt did on the server, before the client sends it again.
    auto* ws = platform::QuorvixWebService::Instance();
    auto stored = Call<platform::SaveScoreResponse>([&](auto ok, auto fail) {
        ws->SaveScore(Facade().currentTournamentToken, static_cast<float>(score), ok, fail);
    });
    ASSERT_TRUE(stored && stored->IsSuccess());
    ASSERT_EQ(Facade().PendingScores().size(), 1u);  // the retry has not run yet
    auto& board = content::flows::AtLeaderboard(flow());
    EXPECT_EQ(board.score, score);
    EXPECT_TRUE(Facade().PendingScores().empty());
    EXPECT_FALSE(flow().PopupShown());
    EXPECT_NE(OwnRow(*board.HighScoreView).find(" | " + std::to_string(score) + " | "), std::string::npos);
}

// A pass-through to the game server that answers the first score save with the reply to that
// same request sent a second time: what the client gets when the first reply is lost on the way
// and the request goes out again below it (a connection layer, an outbox).
class LostSaveReplyProxy {
  public:
    explicit LostSaveReplyProxy(std::string target) : target_(std::move(target)) {
        auto forward = [this](const httplib::Request& req, httplib::Response& res) {
            httplib::Client cli(target_);
            httplib::Headers headers;
            for (const auto& [k, v] : req.headers)
                if (k != "Host" && k != "Content-Length" && k != "REMOTE_ADDR" && k != "REMOTE_PORT" &&
                    k != "LOCAL_ADDR" && k != "LOCAL_PORT")
                    headers.emplace(k, v);
            std::string path = req.path;
            if (!req.params.empty()) path += "?" + httplib::detail::params_to_query_str(req.params);
            auto send = [&] {
                return req.method == "POST"
                           ? cli.Post(path, headers, req.body, req.get_header_value("Content-Type"))
                           : cli.Get(path, headers);
            };
            auto reply = send();
            if (req.path == "/save_game_scores" && !lost_.exchange(true)) reply = send();
            if (!reply) {
                res.status = 502;
                return;
            }
            res.status = reply->status;
            res.set_content(reply->body, reply->get_header_value("Content-Type"));
        };
        server_.Get(".*", forward);
        server_.Post(".*", forward);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LostSaveReplyProxy() {
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    bool Lost() const { return lost_; }

  private:
    std::string target_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> lost_{false};
};

// The first reply to the save is lost and the request is sent again below the client: its
// "already saved" answers this client's own save, which is saved: the standings open.
TEST_F(LeaderboardWindowTest, AlreadySavedForTheClientsOwnSaveIsSuccessWhicheverAttemptItAnswers) {
    const int id = ToLobby();
    LostSaveReplyProxy proxy(server_->BaseUrl());
    platform::QuorvixManager::Instance()->customDeployment = proxy.Url();
    content::flows::JoinMatch(flow(), id);
    const int score = content::flows::PlayRun(flow(), 7, 0);
    auto& board = content::flows::AtLeaderboard(flow());
    EXPECT_TRUE(proxy.Lost());
    EXPECT_EQ(board.score, score);
    EXPECT_TRUE(Facade().PendingScores().empty());
    EXPECT_FALSE(flow().PopupShown());
    EXPECT_NE(OwnRow(*board.HighScoreView).find(" | " + std::to_string(score) + " | "), std::string::npos);
}

// The server asks for an interstitial at every free-match opportunity (the wreck, CONTINUE and
// the replay's entry).
class InterstitialEveryTimeTest : public LeaderboardWindowTest {
  protected:
    InterstitialEveryTimeTest() {
        std::string json = platform::EmbeddedServer::DefaultConfigJson();
        const std::string from = "\"guestStartingBalance\": 20,";
        json.replace(json.find(from), from.size(), from + " \"gameAdSettings\": {\"f2pGamesPlayed\": 1},");
        serverOptions_.configJson = json;
    }
    static bool InterstitialUp() {
        return sdk::AdMediation::Current().showing() == sdk::AdMediation::Showing::Interstitial;
    }
    static bool Playing() {
        auto* gm = ::game::GameManager::Instance();
        return gm && gm->State() == ::game::GameState::Playing;
    }
};

// One break between two runs shows one interstitial: the wreck's; CONTINUE and PLAY AGAIN show no
// second one (it used to show one at each, and the replay's run started under it).
TEST_F(InterstitialEveryTimeTest, OneInterstitialBetweenTwoRuns) {
    const int id = ToLobby();
    content::flows::JoinMatch(flow(), id);
    content::flows::PlayRun(flow(), 7, 0);
    flow().WaitUntil("the wreck's interstitial", [] { return InterstitialUp(); }, 10);
    flow().Tap("/AdMediationSandbox/Interstitial/Close", 20);
    auto& board = content::flows::AtLeaderboard(flow());
    flow().Tap(content::flows::PathIn(board.gameObject(), board.continueBtn->gameObject()));
    flow().Seconds(1);
    EXPECT_FALSE(InterstitialUp());
    flow().Tap(content::flows::PathIn(board.gameObject(), board.playAgainBtn->gameObject()));
    flow().WaitUntil("the replay's run", [] { return Playing(); }, 30);
    EXPECT_FALSE(InterstitialUp());
    EXPECT_EQ(std::count(Ads().shownLog.begin(), Ads().shownLog.end(), "interstitial"), 1);
}

// An interstitial up when the replay's entry comes back: the run waits until it is closed.
TEST_F(InterstitialEveryTimeTest, RunStartsOnlyOnceTheInterstitialIsClosed) {
    auto& med = sdk::AdMediation::Current();
    med.SetFill(sdk::AdKind::Interstitial, sdk::AdFill::NoFill);  // none for the wreck and CONTINUE
    const int id = ToLobby();
    content::flows::JoinMatch(flow(), id);
    content::flows::PlayRun(flow(), 7, 0);
    auto& board = content::flows::AtLeaderboard(flow());
    flow().Tap(content::flows::PathIn(board.gameObject(), board.continueBtn->gameObject()));
    med.SetFill(sdk::AdKind::Interstitial, sdk::AdFill::Fill);
    med.LoadInterstitial();
    flow().WaitUntil("an interstitial loaded", [&] { return med.IsInterstitialReady(); });
    flow().Tap(content::flows::PathIn(board.gameObject(), board.playAgainBtn->gameObject()));
    flow().WaitUntil("the replay's interstitial", [] { return InterstitialUp(); }, 20);
    flow().WaitUntil("the entry done", [&] { return !UI().isUIenabled(); });
    flow().Seconds(3);
    EXPECT_TRUE(InterstitialUp());
    EXPECT_FALSE(Playing());
    flow().Tap("/AdMediationSandbox/Interstitial/Close", 20);
    flow().WaitUntil("the run once the ad is closed", [] { return Playing(); }, 10);
}

// A finger held on the screen.
class Finger : public engine::ComponentT<Finger> {
  public:
    engine::Vector2 at;
    bool down = true;

  protected:
    void Update() override { engine::Input::SimulatePointer(at, down); }
};

// During a run a press on the banner is the banner's: it does not steer the car; the same press
// above the banner does.
TEST_F(LeaderboardWindowTest, PressOnTheBannerDoesNotSteer) {
    const int id = ToLobby();
    content::flows::JoinMatch(flow(), id);
    auto& med = sdk::AdMediation::Current();
    flow().WaitUntil("the run with its banner", [&] {
        auto* gm = ::game::GameManager::Instance();
        return gm && gm->State() == ::game::GameState::Playing && med.IsBannerShown();
    }, 30);
    // Whether the car turned while the left side of the screen was held at that height (pressed
    // in every frame's update, as a finger on the screen is).
    auto hold = [&](float yPixels) {
        auto* car = engine::FindObjectOfType<::game::PlayerController>();
        auto& finger = engine::GameObject::Create("Finger").AddComponent<Finger>();
        finger.at = {0.1f * engine::Screen::width(), yPixels};
        bool turned = false;
        for (int i = 0; i < 20; ++i) {
            flow().Frames(1);
            turned = turned || (car && car->turning);
        }
        finger.down = false;
        flow().Frames(2);
        engine::Destroy(finger.gameObject());
        return turned;
    };
    EXPECT_FALSE(hold(10));                               // on the banner
    EXPECT_TRUE(hold(0.5f * engine::Screen::height()));  // above it
}

}  // namespace
}  // namespace platformtest
