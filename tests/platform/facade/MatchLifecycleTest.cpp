// The facade and the match lifecycle: opening the platform, the join reply, the start data, the
// game type, the interstitial cadence, saving scores, replay, and the bridge to the game.
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "platform/core/PlatformConfig.h"
#include "platform/facade/PlatformServices.h"
#include "platform/core/QuorvixConstants.h"
#include "platform/core/QuorvixPrefs.h"
#include "server/GameApiServer.h"
#include "tests/platform/facade/PlatformWorld.h"
#include "tests/support/FaultProxy.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <optional>

namespace {

using platform::GameType;
using platform::JoinMatchResponse;
using platform::QuorvixPrefs;
using platformtest::ScriptedReply;

// The fee is what matters to these tests: it decides whether a join counts as free or paid.
platform::LevelsResponseData Tournament(int id, float fee) {
    platform::LevelsResponseData t;
    t.id = id;
    t.entryFee = fee;
    t.secondsLeft = 100;
    return t;
}

// Success is the string "true", not a bool. The token is fixed to "match-token", which the save
// tests expect to find again in the posted bodies. A level can come in the meta data or in the
// plain level field, and StartDataTest checks which of them wins.
JoinMatchResponse JoinReply(std::optional<platform::MetaData> meta, std::string level,
                            std::optional<platform::GameAdSettings> ads = std::nullopt) {
    JoinMatchResponse r;
    r.success = "true";
    r.data = platform::JoinMatchData{"match-token", std::move(meta), std::move(level), {}, {}, {}};
    r.gameAdSettings = std::move(ads);
    return r;
}

// Runs the platform against a scripted server, while join replies are handed straight to the
// assistant. A test therefore scripts just the requests it lets the platform send, such as saves
// or purchases.
class MatchTest : public platformtest::PlatformWorld {
  protected:
    void SetUp() override {
        PlatformWorld::SetUp();
        CreatePlatform(srv_.BaseUrl());
        ASSERT_NE(platform::Quorvix::Instance(), nullptr);
        // Tournament 7 is free and 8 costs 0.5. The tests below rely on these ids and on their
        // order in the list.
        Facade().m_AllTournaments = std::vector{Tournament(7, 0.0f), Tournament(8, 0.5f)};
        // Subscribed after the platform exists, and so in addition to the bridge's own handler;
        // the handler count of 2 in the first test depends on this. The recorded value is true for
        // a replay.
        starts_.emplace(platform::QuorvixManager::OnTournamentStart,
                        [this](bool again) { tournamentStarts_.push_back(again); });
    }
    void TearDown() override {
        // The handler writes into this fixture, so it is removed before the world that raises the
        // event is torn down.
        starts_.reset();
        PlatformWorld::TearDown();
    }
    // A join of the tournament as a screen does it, with the reply handed over directly.
    platform::JoinMatchAssistant& Assistant() {
        // Made on first use and then shared by the joins of one test. State such as isReplay stays
        // on it, which is why Join sets that field on every call. The pointer does not own the
        // component.
        if (!assistant_)
            assistant_ = &engine::GameObject::Create("Screen").AddComponent<platform::JoinMatchAssistant>();
        return *assistant_;
    }
    // The reply carries no tournament id, so CurrentTournamentId and isReplay must be set before
    // it is delivered. The manager is registered as the join callback first, because it is what
    // the successful reply has to reach.
    void Join(int id, const JoinMatchResponse& reply, bool replay = false) {
        Facade().CurrentTournamentId = id;
        Assistant().isReplay = replay;
        Facade().ShowTournamentLobby(
            std::dynamic_pointer_cast<platform::IJoinGameCallback>(Manager().shared_from_this()));
        Assistant().OnJoinTournamentMatchSuccess(reply);
    }

    platformtest::ScriptedServer srv_;
    platform::JoinMatchAssistant* assistant_ = nullptr;
    std::optional<engine::ScopedHandler<bool>> starts_;
    std::vector<bool> tournamentStarts_;
};

TEST_F(MatchTest, PlatformCoreIsCreatedOnceWithThePortraitCanvas) {
    EXPECT_NE(engine::FindGameObject("QuorvixManager"), nullptr);
    EXPECT_NE(engine::FindGameObject("Quorvix_Portrait"), nullptr);
    EXPECT_EQ(engine::FindGameObject("Quorvix_Landscape"), nullptr);
    EXPECT_FALSE(UI().isUIenabled());
    // A second bridge (a reloaded scene) is destroyed and makes no second core.
    auto* first = platform::QuorvixHelper::Instance();
    AddBridge("QuorvixHelper2");
    // The duplicate is looked for after a frame has run, which gives its removal time to take
    // effect.
    rt_->Step();
    EXPECT_EQ(platform::QuorvixHelper::Instance(), first);
    EXPECT_EQ(engine::FindGameObject("QuorvixHelper2"), nullptr);
    EXPECT_EQ(engine::FindObjectsOfType<platform::QuorvixManager>().size(), 1u);
    EXPECT_EQ(platform::QuorvixManager::OnTournamentStart.Count(), 2u);  // the bridge and this test
}

TEST_F(MatchTest, ShowQuorvixOpensOnboardingOrLobbyWithoutCallingTheServer) {
    Manager().ShowQuorvix();
    EXPECT_TRUE(UI().isUIenabled());
    EXPECT_TRUE(UI().onboardingTutorialUI->IsWindowActive("StartWindow"));
    // The optional tells "asked to hide the banner" (false) from "never asked" (empty), so this
    // fails if ShowQuorvix makes no banner request at all.
    EXPECT_EQ(Ads().bannerRequested, std::optional<bool>(false));
    EXPECT_FALSE(Facade().joinGameCallback.expired());

    // The stored token is made up and the server is not asked about it: its presence alone moves
    // ShowQuorvix from onboarding to the lobby.
    QuorvixPrefs::SetAccessToken("a-session");
    Manager().ShowQuorvix();
    EXPECT_FALSE(UI().onboardingTutorialUI->IsWindowActive("StartWindow"));
    EXPECT_TRUE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));
    // A few frames give a wrongly started request the chance to go out before the list is checked.
    rt_->RunFrames(3);
    EXPECT_TRUE(srv_.Requests().empty());
}

// The type comes from looking up CurrentTournamentId in m_AllTournaments: 7 has fee 0 and gives
// FREE, 8 has fee 0.5 and gives PAYED.
TEST_F(MatchTest, GameTypeFollowsTheEntryFee) {
    Join(7, JoinReply(std::nullopt, "1"));
    EXPECT_EQ(Manager().m_GameType, GameType::FREE);
    Join(8, JoinReply(std::nullopt, "1"));
    EXPECT_EQ(Manager().m_GameType, GameType::PAYED);
    Join(99, JoinReply(std::nullopt, "1"));  // not listed: played as paid
    EXPECT_EQ(Manager().m_GameType, GameType::PAYED);
}

TEST_F(MatchTest, SuccessfulJoinSwitchesTheUIOffAndStoresTheMatch) {
    // The first number is the cadence for paid games, the second the one for free games;
    // InterstitialCadenceCounters shows how they are used.
    platform::GameAdSettings ads{3, 2, "1.0", "Android"};
    Join(8, JoinReply(std::nullopt, "2", ads));
    EXPECT_FALSE(UI().isUIenabled());
    EXPECT_EQ(Ads().bannerRequested, std::optional<bool>(true));
    EXPECT_EQ(Facade().currentTournamentToken, "match-token");
    ASSERT_TRUE(Facade().m_GameAdSettings);
    EXPECT_EQ(Facade().m_GameAdSettings->p2pGamesPlayed, 3);
    // The reply has no meta data, so the level string "2" is turned into the number.
    EXPECT_EQ(Manager().m_LevelID, 2);
    EXPECT_EQ(tournamentStarts_, std::vector<bool>{false});
}

// One join and what must follow from it. The expected start data is compared in every case, also
// when no run starts.
struct StartDataCase {
    const char* name;
    std::optional<platform::MetaData> meta;
    std::string level;
    bool replay;
    std::optional<int> levelId;  // none: no run starts
    platform::MetaData expectedStartData;
};

class StartDataTest : public MatchTest, public ::testing::WithParamInterface<StartDataCase> {};

TEST_P(StartDataTest, LevelDecidesWhetherARunStarts) {
    const auto& c = GetParam();
    // None of the cases expects level -1, so finding it afterwards proves that the join left the
    // level alone.
    Manager().m_LevelID = -1;
    Join(7, JoinReply(c.meta, c.level), c.replay);
    EXPECT_EQ(Assistant().metaData, c.expectedStartData);
    if (c.levelId) {
        // A run that starts must do three things together: set the level, raise the start event
        // once with the replay flag, and restart the game once.
        EXPECT_EQ(Manager().m_LevelID, *c.levelId);
        EXPECT_EQ(tournamentStarts_, std::vector<bool>{c.replay});
        EXPECT_EQ(restarts_, std::vector<float>{0.0f});
    } else {
        EXPECT_EQ(Manager().m_LevelID, -1);
        EXPECT_TRUE(tournamentStarts_.empty());
        EXPECT_TRUE(restarts_.empty());
        EXPECT_FALSE(UI().isUIenabled());  // the match is entered, but no run starts
    }
    // The game type follows the fee even when the level is unusable and no run begins.
    EXPECT_EQ(Manager().m_GameType, GameType::FREE);
}

// Meta data wins over the level field whenever it is present. In MetaLevel3Replay the field says
// "9" but level 3 starts, and in MetaWithoutLevel the field's "2" is ignored and nothing starts.
// Without meta data, the level "2" becomes the start data {"level": "2"}. The case names become
// test names, so they must be plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Joins, StartDataTest,
    ::testing::Values(
        StartDataCase{"MetaLevel3", platform::MetaData{{"level", "3"}}, "", false, 3, {{"level", "3"}}},
        StartDataCase{"MetaLevel3Replay", platform::MetaData{{"level", "3"}}, "9", true, 3, {{"level", "3"}}},
        StartDataCase{"MetaLevelNotANumber",
                      platform::MetaData{{"level", "x"}},
                      "",
                      false,
                      std::nullopt,
                      {{"level", "x"}}},
        StartDataCase{"MetaWithoutLevel",
                      platform::MetaData{{"mode", "fast"}},
                      "2",
                      false,
                      std::nullopt,
                      {{"mode", "fast"}}},
        StartDataCase{"NoMetaLevel2", std::nullopt, "2", false, 2, {{"level", "2"}}},
        StartDataCase{"Neither", std::nullopt, "", false, std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The three refusals differ in message and stored user status alone. The message decides whether a
// dialog appears, and the status decides which one.
TEST_F(MatchTest, NotEnoughCreditsShowsTheWarningForTheAccountKind) {
    JoinMatchResponse refused;
    refused.success = "false";
    refused.message = "Not enough credits to enter";

    QuorvixPrefs::SetUserStatus(11);
    // Switched on by hand, so that the check after the refused join shows that a refusal does not
    // switch it off.
    UI().EnableUI(true);
    Join(8, refused);
    EXPECT_TRUE(UI().alertDialogHandler->IsShown());
    EXPECT_EQ(UI().alertDialogHandler->headingTxt->text, "Alert");
    EXPECT_EQ(UI().alertDialogHandler->messageTxt->text,
              platform::QuorvixConstants::NOT_ENOUGH_TOKENS_WARNING);
    EXPECT_TRUE(UI().isUIenabled());

    UI().HideAlertDialog();
    QuorvixPrefs::SetUserStatus(7);
    Join(8, refused);
    EXPECT_EQ(UI().alertDialogHandler->headingTxt->text, "Complete Registration");
    EXPECT_EQ(UI().alertDialogHandler->positiveBtnTxt->text, "Register Now");
    // The button has to close the dialog and lead to the landing window, where the registration
    // goes on.
    UI().alertDialogHandler->positiveBtn->Click();
    EXPECT_FALSE(UI().alertDialogHandler->IsShown());
    EXPECT_TRUE(UI().landingScreenUI->IsWindowActive("LandingWindow"));

    // Other refusals change nothing.
    UI().HideAlertDialog();
    refused.message = "Tournament closed";
    Join(8, refused);
    EXPECT_FALSE(UI().alertDialogHandler->IsShown());
    EXPECT_TRUE(tournamentStarts_.empty());
    // Covers the refused joins before it too: none of them may leave a token behind, or a later
    // save would be posted for a match that was not entered.
    EXPECT_EQ(Facade().currentTournamentToken, "");
}

// The reply claims success but has no data. The assistant must throw before it switches the UI
// off; in the other order the player would be left with neither the platform nor a run.
TEST_F(MatchTest, JoinReplyWithoutDataKeepsThePlatformOn) {
    UI().EnableUI(true);
    JoinMatchResponse r;
    r.success = "true";
    Facade().CurrentTournamentId = 7;
    EXPECT_THROW(Assistant().OnJoinTournamentMatchSuccess(r), std::exception);
    EXPECT_TRUE(UI().isUIenabled());
    EXPECT_TRUE(tournamentStarts_.empty());
}

TEST_F(MatchTest, InterstitialCadenceCounters) {
    // f2p 3: the third free game over shows one and the counter restarts.
    Join(7, JoinReply(std::nullopt, "1", platform::GameAdSettings{0, 3, "", ""}));
    std::vector<int> shown;
    for (int i = 0; i < 6; ++i) {
        // GameOver puts the type back to OFFLINE, so it is set again before each round; otherwise
        // the second round would count as an offline game.
        Manager().m_GameType = GameType::FREE;
        Manager().GameOver(10, "1");
        shown.push_back(Ads().interstitialRequests);
    }
    // With a cadence of 3 the counter goes 1, 2, then shows an ad and returns to 0. The third game
    // makes the first request and the sixth the second.
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(Ads().m_FreeTournamentEndGameCount, 0);
    EXPECT_FALSE(Manager().m_IsPayedTournament);
    EXPECT_EQ(Manager().m_GameType, GameType::OFFLINE);

    // p2p 0: never; -1 is every time, like 1.
    Facade().m_GameAdSettings = platform::GameAdSettings{0, 3, "", ""};
    // The paid counter still rises to 4 while the requests stay at the 2 made by the free games,
    // so a cadence of 0 stops the ad and not the counting.
    for (int i = 0; i < 4; ++i) {
        Manager().m_GameType = GameType::PAYED;
        Manager().GameOver(10, "1");
    }
    EXPECT_EQ(Ads().interstitialRequests, 2);
    EXPECT_EQ(Ads().m_PayedTournamentEndGameCount, 4);
    EXPECT_TRUE(Manager().m_IsPayedTournament);
    // With -1 the very next paid game raises the requests from 2 to 3.
    Facade().m_GameAdSettings = platform::GameAdSettings{-1, 3, "", ""};
    Manager().m_GameType = GameType::PAYED;
    Manager().GameOver(10, "1");
    EXPECT_EQ(Ads().interstitialRequests, 3);

    // No settings with the join: counted, never shown.
    Facade().m_GameAdSettings.reset();
    Manager().m_GameType = GameType::FREE;
    Manager().GameOver(10, "1");
    EXPECT_EQ(Ads().interstitialRequests, 3);

    // An offline game over counts nothing and leaves the paid flag.
    const int before = Ads().m_FreeTournamentEndGameCount;
    // The free game just before cleared the flag. Setting it by hand makes it visible if an
    // offline game over touched it.
    Manager().m_IsPayedTournament = true;
    Manager().GameOver(10, "1");
    EXPECT_EQ(Ads().m_FreeTournamentEndGameCount, before);
    EXPECT_EQ(Ads().interstitialRequests, 3);
    EXPECT_TRUE(Manager().m_IsPayedTournament);

    // A free replay counts m_FreeTournamentReplayCount against f2p.
    Join(7, JoinReply(std::nullopt, "1", platform::GameAdSettings{0, 1, "", ""}), true);
    // With a free cadence of 1 the replay's join itself makes the request, with no game over in
    // between, and the replay counter is back at 0 afterwards.
    EXPECT_EQ(Ads().interstitialRequests, 4);
    EXPECT_EQ(Ads().m_FreeTournamentReplayCount, 0);
    Join(8, JoinReply(std::nullopt, "1", platform::GameAdSettings{0, 1, "", ""}),
         true);  // paid replay: no count
    EXPECT_EQ(Ads().interstitialRequests, 4);
}

// Follows the token of one match through two accepted saves, a refused one and a save after the
// token is gone. The counts of requests and callbacks add up over the whole test, so the order of
// the steps matters.
TEST_F(MatchTest, SaveScorePaths) {
    srv_.On("/save_game_scores", ScriptedReply{200, R"({"success":"true","message":"saved"})"});
    QuorvixPrefs::SetAccessToken("a-session");
    Join(7, JoinReply(std::nullopt, "4"));
    ASSERT_FALSE(UI().isUIenabled());

    // Game over, then the double-score offer: the same token is posted twice.
    Manager().GameOver(1234, "1");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(UI().isUIenabled());
    EXPECT_EQ(Ads().bannerRequested, std::optional<bool>(false));
    ASSERT_TRUE(UI().tournamentLobbyScreenUI->IsLeaderboardWindowActive());
    const auto& lb = *UI().tournamentLobbyScreenUI->leaderboard;
    EXPECT_EQ(lb.gameType, GameType::FREE);
    EXPECT_EQ(lb.score, 1234);
    // The label is the "1" given to GameOver, not the level "4" from the join reply.
    EXPECT_EQ(lb.level, std::optional<std::string>("1"));
    EXPECT_EQ(lb.matchId, std::optional<std::string>("match-token"));
    int saved = 0;
    // Not settled yet on purpose: the outbox is read while the save is still waiting for its
    // answer.
    Facade().SaveScore(
        2468, "Level 4", GameType::FREE, [&] { ++saved; }, nullptr);
    // Kept before it goes out (a process ending now sends it at its next start), dropped once
    // the server has answered.
    EXPECT_NE(engine::Prefs::Protected().GetUnsealed(platform::Quorvix::kPendingScoresKey).find("2468"),
              std::string::npos);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(engine::Prefs::Protected().GetUnsealed(platform::Quorvix::kPendingScoresKey), "");
    EXPECT_EQ(saved, 1);
    const auto saves = srv_.Requests("/save_game_scores");
    ASSERT_EQ(saves.size(), 2u);
    // The bodies are compared as exact text, so the order of the fields and the score being sent
    // as a string are part of what is checked.
    EXPECT_EQ(saves[0].body, R"({"token":"match-token","score":"1234"})");
    EXPECT_EQ(saves[1].body, R"({"token":"match-token","score":"2468"})");

    // A refusal reaches onFailed with the message and opens no window.
    srv_.On("/save_game_scores", ScriptedReply{200, R"({"success":"false","message":"Tournament is over"})"});
    // The accepted saves left the leaderboard open. It is closed here so that the check below can
    // tell whether the refused save opens it again.
    UI().tournamentLobbyScreenUI->HideAllWindows();
    std::vector<std::string> failed;
    Facade().SaveScore(
        1, "1", GameType::FREE, [&] { ++saved; }, [&](const std::string& m) { failed.push_back(m); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(failed, std::vector<std::string>{"Tournament is over"});
    EXPECT_FALSE(UI().tournamentLobbyScreenUI->IsLeaderboardWindowActive());

    // After the token is cleared nothing is sent and no window opens, but the UI comes back.
    Facade().CleanTokenWhenFinishedTournament();
    // Switched off so that SaveScore has to bring it back itself.
    UI().EnableUI(false);
    Facade().SaveScore(
        5, "1", GameType::FREE, [&] { ++saved; }, [&](const std::string& m) { failed.push_back(m); });
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(UI().isUIenabled());
    // Two accepted saves and one refused make 3; the save without a token adds no request. It
    // calls neither callback, so saved stays at 1 and failed at one entry.
    EXPECT_EQ(srv_.Requests("/save_game_scores").size(), 3u);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(failed.size(), 1u);
    EXPECT_TRUE(UI().tournamentLobbyScreenUI->ActiveWindows().empty());
}

// The fault proxy between the platform and a scripted server: a save leaves the outbox only when
// the server answered for it; any other outcome keeps it, tells the player, and sends it again.
class OutboxTest : public platformtest::PlatformWorld {
  protected:
    void SetUp() override {
        PlatformWorld::SetUp();
        const std::string base = srv_.BaseUrl();
        proxy_.emplace("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
        // The platform knows just the proxy's address. A fault can then strike between the two
        // sides while srv_ still records what really reached it.
        CreatePlatform(proxy_->BaseUrl());
        ASSERT_NE(platform::Quorvix::Instance(), nullptr);
        // The first pause is long enough for a test to look at the outbox between two tries; the
        // second is short to keep the test quick.
        Facade().scoreRetrySeconds = {0.3f, 0.05f};
        QuorvixPrefs::SetAccessToken("access-old");
        QuorvixPrefs::SetRefreshToken("refresh-old");
        if (auto* ws = platform::QuorvixWebService::Instance()) ws->refreshRetrySeconds = {0.05f};
    }
    // Wipes the last message so that a text left by one case cannot satisfy the check of the next.
    void PopupsClear() {
        if (auto* p = UI().popupHandler.get(); p && p->messageTxt) p->messageTxt->text.clear();
    }
    std::string LastPopup() {
        auto* p = UI().popupHandler.get();
        return p && p->messageTxt ? p->messageTxt->text : std::string();
    }
    // Reads the stored copy of the outbox, the one that outlives the process, while
    // PendingScores() gives the list in memory. The tests check both, since they must agree.
    std::string Kept() { return engine::Prefs::Protected().GetUnsealed(platform::Quorvix::kPendingScoresKey); }
    // Counts the saves that got as far as the scripted server, not the tries the proxy swallowed.
    // The closing quote in the pattern keeps a search for 10 from matching 101.
    int SavesOf(int score) {
        int n = 0;
        for (const auto& r : srv_.Requests("/save_game_scores"))
            n += r.body.find("\"score\":\"" + std::to_string(score) + "\"") != std::string::npos;
        return n;
    }
    // Declared before the proxy, so the proxy is destroyed first and does not outlive the server
    // it forwards to.
    platformtest::ScriptedServer srv_;
    std::optional<vantotest::FaultProxy> proxy_;
};

TEST_F(OutboxTest, AScoreLeavesTheOutboxOnlyWhenTheServerHasAnsweredForIt) {
    using vantotest::Fault;
    using vantotest::FaultStep;
    srv_.On("/save_game_scores", ScriptedReply{200, R"({"success":"true","message":"Score saved"})"});
    srv_.On("/refresh",
            ScriptedReply{200, R"({"success":"true","data":{"token":"access-new","refresh":"refresh-new"}})"});
    struct Case {
        const char* name;
        FaultStep step;
    };
    // Each entry is what the first try meets. None of them tells whether the server took the save,
    // so each must lead to another try, even the 200 with an empty object.
    const Case cases[] = {
        {"408", {Fault::Status, 408, ""}},
        {"429", {Fault::Status, 429, R"({"success":"false","message":"busy"})"}},
        {"404", {Fault::Status, 404, "not here"}},
        {"413", {Fault::Status, 413, ""}},
        {"503", {Fault::Status, 503, ""}},
        {"redirect", {Fault::Redirect}},
        {"empty object", {Fault::Status, 200, "{}"}},
        {"dropped", {Fault::Drop}},
        {"body cut", {Fault::CutBody}},
        {"401, then the refresh fails once", {Fault::Status, 401, R"({"success":"false","message":"expired"})"}},
    };
    int score = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The requests recorded by srv_ add up over the loop, so each case gets its own score, 101
        // to 110, and a token made from it.
        ++score;
        proxy_->Clear();
        // Attempts made so far plus one names the next request: after four saves the fault strikes
        // the fifth, and the try after it passes untouched.
        proxy_->On("POST /save_game_scores", proxy_->Attempts("POST /save_game_scores") + 1, c.step);
        // Matters for the 401 case: the refresh that follows the 401 fails once, and the save must
        // survive that as well. The check at the end of the loop makes sure that the session does
        // too.
        proxy_->On("POST /refresh", proxy_->Attempts("POST /refresh") + 1, {Fault::Status, 503, ""});
        Facade().currentTournamentToken = "match-" + std::to_string(score);
        PopupsClear();
        Facade().SaveScore(score, "1", GameType::FREE, nullptr, nullptr);
        // After the first answer, before the next try: still in the outbox, the player told (a
        // 401 is repeated by the transport after the refresh: nothing to tell yet).
        ASSERT_TRUE(platformtest::PumpUntil(*rt_, [&] { return !Facade().PendingScores().empty() &&
                                                               !Facade().PendingScores()[0].sending; }, 5));
        EXPECT_NE(Kept().find("match-" + std::to_string(score)), std::string::npos);
        if (c.step.status != 401) { EXPECT_EQ(LastPopup(), std::string(platform::Quorvix::kScoreWaitingText)); }
        ASSERT_TRUE(platformtest::PumpUntil(*rt_, [&] { return Facade().PendingScores().empty(); }, 10));
        EXPECT_EQ(Kept(), "");
        // At least one and not exactly one: when the answer is lost on its way back, the server
        // may already have the save and then gets it a second time.
        EXPECT_GE(SavesOf(score), 1);
        EXPECT_FALSE(QuorvixPrefs::AccessToken().empty());  // no transient failure ends the session
    }
}

// The virtual clock runs far ahead of the wall when frames are stepped back to back: the pauses
// between tries still follow the wall clock.
TEST_F(OutboxTest, RetriesKeepTheirPausesOnAVirtualClockThatRunsAhead) {
    // Every try is dropped, so the number of attempts depends on the pauses alone.
    proxy_->Always("POST /save_game_scores", {vantotest::Fault::Drop});
    Facade().scoreRetrySeconds = {1.0f};
    Facade().currentTournamentToken = "match-clock";
    Facade().SaveScore(9, "1", GameType::FREE, nullptr, nullptr);
    const double virtualStart = engine::Time::unscaledTimeAsDouble();
    // With a pause of 1 second, 1.5 seconds of wall time have room for about two tries, and the
    // limit of 3 leaves some slack. Pauses measured on the virtual clock, which gains over 20
    // seconds meanwhile, would allow many more.
    const auto wallEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < wallEnd) rt_->Step();
    // A precondition of the test: if the virtual clock had not run ahead, the low number of
    // attempts would prove nothing.
    ASSERT_GT(engine::Time::unscaledTimeAsDouble() - virtualStart, 20.0);  // the clock did run ahead
    EXPECT_LE(proxy_->Attempts("POST /save_game_scores"), 3);
    // The save is still waiting, so the low count does not come from giving up.
    EXPECT_EQ(Facade().PendingScores().size(), 1u);
}

// A refusal that names the save (a reply that says "false" with its reason, or a 400) ends it.
TEST_F(OutboxTest, ARefusalOfTheSaveTakesItOutOfTheOutbox) {
    // Both forms of refusal must empty the list in memory and the stored copy, and call onFailed
    // once. The vector is new in each round, so the count of 1 holds for each reply by itself.
    for (const auto& reply : {ScriptedReply{200, R"({"success":"false","message":"Invalid match token"})"},
                              ScriptedReply{400, R"({"success":"false","message":"Invalid score"})"}}) {
        srv_.On("/save_game_scores", reply);
        Facade().currentTournamentToken = "match-refused";
        std::vector<std::string> failed;
        Facade().SaveScore(5, "1", GameType::FREE, nullptr, [&](const std::string& m) { failed.push_back(m); });
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(Facade().PendingScores().empty());
        EXPECT_EQ(Kept(), "");
        EXPECT_EQ(failed.size(), 1u);
    }
}

TEST_F(MatchTest, LoginHandOverOpensTheLobbyAndRegistersPushAndSupportChat) {
    auto& services = platform::PlatformServices::Current();
    // Current() gives the shared object itself, so a copy is kept to put back. The functions set
    // below capture locals of this test and must not stay installed after it ends.
    const platform::PlatformServices saved = services;
    std::vector<std::string> calls;
    // Answering that the player was not asked yet is what makes the permission prompt the first of
    // the three expected calls.
    services.pushHasPrompted = [] { return false; };
    services.pushPromptForPermission = [&] { calls.push_back("prompt"); };
    services.pushSetExternalUserId = [&](const std::string& id) { calls.push_back("push " + id); };
    services.registerIntercomUser = [&](const std::string& id, const std::string& game,
                                        const std::string& name) {
        calls.push_back("chat " + id + " " + game + " " + name);
    };
    Facade().ReportUserRegistered("42");
    // Restored before the checks, so that a failing one cannot leave the test's functions in
    // place.
    services = saved;
    EXPECT_EQ(calls, (std::vector<std::string>{"prompt", "push 42", "chat 42 vanto Vanto"}));
    EXPECT_TRUE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));
    EXPECT_FALSE(Facade().joinGameCallback.expired());
}

TEST_F(MatchTest, TournamentIndexAndBaseUrl) {
    Facade().CurrentTournamentId = 8;
    // The index counts from 0, so tournament 8, the second in the list, is at 1. An id that is not
    // listed, an empty list and no list at all give -1 alike.
    EXPECT_EQ(Facade().GetCurrentTournamentIndex(), 1);
    EXPECT_EQ(Facade().GetCurrentTournamentData()->entryFee, 0.5f);
    Facade().CurrentTournamentId = 3;
    EXPECT_EQ(Facade().GetCurrentTournamentIndex(), -1);
    Facade().m_AllTournaments = std::vector<platform::LevelsResponseData>{};
    EXPECT_EQ(Facade().GetCurrentTournamentIndex(), -1);
    Facade().m_AllTournaments.reset();
    EXPECT_EQ(Facade().GetCurrentTournamentIndex(), -1);
    EXPECT_FALSE(Facade().GetCurrentTournamentData());

    EXPECT_EQ(Facade().ServerBaseUrl(), srv_.BaseUrl());
    Manager().deployment = platform::Deployment::Production;
    EXPECT_EQ(Facade().ServerBaseUrl(), "https://api.quorvix.com");
    // A value without an address of its own must throw rather than give some other server's
    // address.
    Manager().deployment = static_cast<platform::Deployment>(4);
    EXPECT_THROW(Facade().ServerBaseUrl(), std::out_of_range);
    Manager().deployment = platform::Deployment::Custom;
}

TEST_F(MatchTest, SaveTokensAddsToTheStoredBalanceAndReopensTheStore) {
    srv_.On("/buy_tokens", ScriptedReply{200, R"({"success":"true","data":"ok"})"});
    QuorvixPrefs::SetCurrentTokenBalance(5.5f);
    UI().EnableUI(true);
    int ok = 0;
    Facade().SaveTokens(
        "tx-1", "receipt", "100", 100, [&] { ++ok; }, nullptr);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ok, 1);
    // The new balance is the stored 5.5 plus the 100 bought. The server's reply holds no balance
    // to take over.
    EXPECT_FLOAT_EQ(QuorvixPrefs::CurrentTokenBalance(), 105.5f);
    EXPECT_TRUE(UI().tournamentLobbyScreenUI->IsWindowActive("StoreWindow"));
    EXPECT_FLOAT_EQ(UI().tournamentLobbyScreenUI->storeBalance, 105.5f);

    srv_.On("/buy_tokens", ScriptedReply{200, R"({"success":"false","message":"Receipt not valid"})"});
    std::vector<std::string> failed;
    Facade().SaveTokens("tx-2", "receipt", "100", 100, nullptr,
                        [&](const std::string& m, bool refused) {
                            // The flag is true because the server answered and said no, which lets
                            // the caller treat this differently from a failure without an answer.
                            EXPECT_TRUE(refused);
                            failed.push_back(m);
                        });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(failed, std::vector<std::string>{"Receipt not valid"});
    // A refused purchase must leave the balance from the first one as it was.
    EXPECT_FLOAT_EQ(QuorvixPrefs::CurrentTokenBalance(), 105.5f);
}

// ---------------------------------------------------------------------------------------------
// Whole matches against the game API server.

class LiveMatchTest : public platformtest::PlatformWorld {
  protected:
    void SetUp() override {
        PlatformWorld::SetUp();
        server::ServerOptions o;
        o.dbPath = (dir_ / "server.db").string();
        o.configJson = R"({"games":["vanto"],"guestStartingBalance":20,
            "gameAdSettings":{"p2pGamesPlayed":3,"f2pGamesPlayed":2,"appVersion":"1.0","platform":"Android"},
            "tournaments":[{"key":"free","name":"Free Run","entryFee":0,"f2p":true,"start":1799999900,
                            "durationSeconds":100000,"level":"3"}]})";
        // The fixed time lies 100 seconds after the tournament's start at 1799999900. With a
        // duration of 100000 seconds, 99900 remain, so it is open however long the test takes.
        o.clock = [] { return std::int64_t{1'800'000'000}; };
        o.threads = 4;
        o.synchronousFull = false;
        o.settleIntervalSeconds = 1;
        server_ = std::make_unique<server::GameApiServer>(o);
        ASSERT_TRUE(server_->Start());
        CreatePlatform(server_->BaseUrl());
    }
    void TearDown() override {
        // The client side goes first, so that nothing is still talking to the server when it
        // stops. The base TearDown then finds both members already empty.
        http_.reset();
        rt_.reset();
        server_->Stop();
        PlatformWorld::TearDown();
    }
    std::unique_ptr<server::GameApiServer> server_;
};

TEST_F(LiveMatchTest, FreeMatchFromJoinToLeaderboardAndReplayWithTheSameSeed) {
    // A guest, as the onboarding makes one, and the tournament list, as the lobby loads it.
    WS().RegisterNewUser(
        [](const platform::RegisterFirstTimeResponse& r) {
            // A reply without data makes value() throw here. The tokens must be stored before the
            // next call, since the requests that follow are made as this guest.
            QuorvixPrefs::SetAccessToken(r.data.value().token);
            QuorvixPrefs::SetRefreshToken(r.data.value().refresh);
        },
        nullptr);
    ASSERT_TRUE(Settle());
    WS().GetLevels(
        "vanto", GameType::OFFLINE, [this](const auto& r) { Facade().m_AllTournaments = r.data; }, nullptr);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Facade().m_AllTournaments && Facade().m_AllTournaments->size() == 1u);
    // The server hands out the id; the configuration names the tournament by its key alone.
    const int id = (*Facade().m_AllTournaments)[0].id;

    Manager().ShowQuorvix();
    ASSERT_TRUE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));
    std::vector<bool> starts;
    engine::ScopedHandler<bool> h(platform::QuorvixManager::OnTournamentStart,
                                  [&](bool again) { starts.push_back(again); });
    auto& screen = engine::GameObject::Create("Lobby").AddComponent<platform::JoinMatchAssistant>();
    screen.JoinTournamentMatch(id);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(UI().isUIenabled());
    EXPECT_EQ(Manager().m_GameType, GameType::FREE);
    EXPECT_EQ(Manager().m_LevelID, 3);
    // The run's seed is the occurrence's secret one from the entry, not its id; the match has a
    // secret of its own for its replay.
    ASSERT_TRUE(Facade().currentMatchSeed);
    EXPECT_EQ(Manager().GetSeed(), *Facade().currentMatchSeed);
    EXPECT_NE(Manager().GetSeed(), id);
    EXPECT_EQ(Manager().GetMatchSecret().size(), 32u);
    const std::string firstSecret = Manager().GetMatchSecret();
    const std::string firstToken = Facade().currentTournamentToken;
    EXPECT_FALSE(firstToken.empty());
    ASSERT_EQ(restarts_.size(), 1u);

    // The game ends the run and hands the score back through the bridge.
    platform::QuorvixHelper::Instance()->TournamentMatchOver(4321, "1");
    // Set right after the hand-over, before the save has settled. The leaderboard must open with
    // the score all the same.
    Manager().m_GameType = GameType::OFFLINE;
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(UI().isUIenabled());
    ASSERT_TRUE(UI().tournamentLobbyScreenUI->IsLeaderboardWindowActive());
    EXPECT_EQ(UI().tournamentLobbyScreenUI->leaderboard->score, 4321);

    // Play again: entered anew, a new token, _PlayAgain true, the same seed.
    auto& board = engine::GameObject::Create("Leaderboard").AddComponent<platform::JoinMatchAssistant>();
    // A new assistant that has joined nothing itself, so the tournament to replay has to come from
    // what the platform remembers and not from the first screen's component.
    board.ReplayTournamentMatch();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(starts, (std::vector<bool>{false, true}));
    EXPECT_NE(Facade().currentTournamentToken, firstToken);
    // The token and the match secret belong to one entry and change with the replay; the seed
    // belongs to the tournament and stays.
    EXPECT_NE(Manager().GetMatchSecret(), firstSecret);
    EXPECT_FALSE(Manager().m_IsPayedTournament);
    // One value per restart, each the first random number drawn after it. Equal values show that
    // both runs were really seeded alike, beyond the seed merely being reported as the same.
    ASSERT_EQ(firstRandomAfterRestart_.size(), 2u);
    EXPECT_EQ(firstRandomAfterRestart_[0], firstRandomAfterRestart_[1]);
}

// ---------------------------------------------------------------------------------------------

TEST(PlatformConfigTest, DefaultsOverridesAndErrors) {
    auto d = platform::PlatformConfig::Parse("{}");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->gameUID, "vanto");
    EXPECT_EQ(d->deployment, platform::Deployment::Custom);
    // The deployment is Custom by default and no address is given, so there is no server to talk
    // to unless one is started in the process.
    EXPECT_TRUE(d->NeedsEmbeddedServer());
    EXPECT_EQ(d->iap.size(), 3u);

    auto c = platform::PlatformConfig::Parse(R"({"gameUID":"g2","deployment":"Staging","landscape":true,
        "origins":{"staging":"https://staging.example.com/"},"iap":[{"localId":"50","googleIAP":"tokens_50"}],
        "customDeployment":"http://10.0.0.5:8080"})");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->gameUID, "g2");
    EXPECT_EQ(c->deployment, platform::Deployment::Staging);
    // The slash at the end of the configured origin is removed, so that a path can be added
    // without doubling it.
    EXPECT_EQ(c->stagingOrigin, "https://staging.example.com");
    EXPECT_EQ(c->landscape, true);
    // A list in the file replaces the three default products instead of adding to them.
    ASSERT_EQ(c->iap.size(), 1u);
    EXPECT_EQ(c->iap[0].m_GoogleIAP, "tokens_50");
    EXPECT_FALSE(c->NeedsEmbeddedServer());
    // The deployment may be given by number as well as by name.
    EXPECT_EQ(platform::PlatformConfig::Parse(R"({"deployment":2})")->deployment,
              platform::Deployment::Production);

    // The root must be an object, a deployment must be a known number or name, and a value of the
    // wrong type is refused rather than replaced by its default.
    for (const char* bad : {"[]", "not json", R"({"deployment":4})", R"({"deployment":"Moon"})",
                            R"({"landscape":"yes"})", R"({"gameUID":5})", R"({"iap":{}})"}) {
        // Declared inside the loop, so a message left by the previous input cannot hide a missing
        // one.
        std::string error;
        EXPECT_FALSE(platform::PlatformConfig::Parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::string error;
    // A file that does not exist is no error and still gives a configuration, unlike a text that
    // cannot be parsed.
    EXPECT_TRUE(platform::PlatformConfig::Load("/nonexistent/vanto-client.json", &error));
    // The sample file in content/ states the defaults.
    auto sample = platform::PlatformConfig::Load(
        std::string(VANTO_SOURCE_DIR) + "/content/platform/quorvix-client.json", &error);
    ASSERT_TRUE(sample) << error;
    // Compared with the defaults parsed from "{}" above, so a change to the built-in values must
    // be made in the sample file too.
    EXPECT_EQ(sample->productionOrigin, d->productionOrigin);
    EXPECT_EQ(sample->withdrawURL, d->withdrawURL);
    EXPECT_EQ(sample->iap.size(), d->iap.size());
    EXPECT_TRUE(sample->NeedsEmbeddedServer());
}

}  // namespace
