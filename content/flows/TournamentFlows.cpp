// The match loop as scripted flows: `match`, `play-again`, `double-points` and `rankings`.
#include "content/flows/Flow.h"
#include "content/flows/Flows.h"
#include "content/flows/LobbySteps.h"
#include "content/flows/TournamentSteps.h"
#include "content/game/Autoplay.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "game/run/GameManager.h"
#include "game/run/ScoreManager.h"
#include "platform/ads/AdsManager.h"
#include "platform/facade/JoinMatchAssistant.h"
#include "platform/facade/Quorvix.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "platform/ui/tournaments/LeaderboardScreens.h"
#include "platform/ui/tournaments/TournamentLobby.h"
#include "sdk/ads/AdMediation.h"

#include <charconv>
#include <memory>
#include <optional>

namespace content::flows {

namespace {

// One server operation, waited for: the reply, or the flow fails with the error.
template <class Reply, class Send>
Reply Call(Flow& flow, const std::string& step, Send send) {
    // Shared with both callbacks, so it outlives this call if an answer comes after the wait has
    // failed.
    struct State {
        std::optional<Reply> reply;
        std::string error;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    // Either callback sets done and so ends the wait. An error leaves reply empty, which is how
    // the check after the wait tells the two apart.
    send([state](const Reply& r) { state->reply = r, state->done = true; },
         [state](const std::string& e) { state->error = e, state->done = true; });
    flow.WaitUntil(step, [&] { return state->done; });
    if (!state->reply) flow.Fail(step, state->error);
    if (!state->reply->IsSuccess()) flow.Fail(step, "refused: " + state->reply->message);
    return *state->reply;
}

platform::QuorvixWebService& Service(Flow& flow) {
    auto* ws = platform::QuorvixWebService::Instance();
    if (!ws) flow.Fail("platform", "no web service (is the platform set up?)");
    return *ws;
}

platform::Quorvix& Facade(Flow& flow) {
    auto* f = platform::Quorvix::Instance();
    if (!f) flow.Fail("platform", "no platform facade");
    return *f;
}

// Finds a window by name through the lobby's screen object rather than by its scene path. The UI,
// the lobby and the window may each be null, and a gap at any of them ends in the same failure.
engine::GameObject& OpenWindow(Flow& flow, std::string_view name) {
    auto* ui = platform::QuorvixUI::Instance();
    auto* lobby = ui ? ui->tournamentLobbyScreenUI.get() : nullptr;
    auto* w = lobby ? lobby->Window(name) : nullptr;
    if (!w) flow.Fail("find window " + std::string(name), "no such window");
    return *w;
}

template <class Screen>
Screen& ScreenOf(Flow& flow, std::string_view window) {
    auto* s = OpenWindow(flow, window).GetComponent<Screen>();
    // The reference returned points into the window's own object, so it must not be kept beyond
    // that object's life.
    if (!s) flow.Fail("find window " + std::string(window), "the window has no screen");
    return *s;
}

std::string TextOf(const engine::GameObject& go) {
    auto* t = go.GetComponent<platform::ShellText>();
    return t ? t->text : std::string();
}

// A missing child and a child without text both give an empty string, so the row builders below
// keep their number of columns.
std::string Child(const engine::GameObject& row, const char* path) {
    auto* t = row.transform().Find(path);
    return t ? TextOf(t->gameObject()) : std::string();
}

}  // namespace

// ---- steps ----

void EnterLobby(Flow& flow) {
    if (platform::QuorvixPrefs::AccessToken().empty()) {
        CreateGuest(flow);  // first start: the tutorial makes the guest; the lobby opens
        return;
    }
    // With a stored session the tutorial is not walked: Start is expected to lead to the lobby by
    // itself.
    Start(flow);
    flow.AtWindow("TournamentLobbyWindow");
}

// A wanted tournament is matched by its exact id text or name, and the conditions for entry are
// then not looked at. "12" takes the tournament with id 12 or one named "12", whichever is listed
// first. With nothing wanted, the first one that is free, running and without a password is taken.
int PickTournament(Flow& flow, std::string_view wanted) {
    WaitForLobbyCards(flow);
    auto& f = Facade(flow);
    if (!f.m_AllTournaments) flow.Fail("pick a tournament", "the lobby listed no tournaments");
    for (const auto& t : *f.m_AllTournaments) {
        if (!wanted.empty()) {
            if (std::to_string(t.id) == wanted || t.name == wanted) return t.id;
            continue;
        }
        // A start time at or below zero has been reached, and time left above zero means that the
        // tournament has not ended.
        if (t.entryFee == 0.0f && t.secondsToStart <= 0 && t.secondsLeft > 0 && !t.askPassword) return t.id;
    }
    flow.Fail("pick a tournament", wanted.empty() ? "no free tournament is open"
                                                  : "no tournament " + std::string(wanted) + " is listed");
}

void JoinMatch(Flow& flow, int tournamentId) {
    auto& f = Facade(flow);
    // JoinFromLobby takes the name, so the id is first looked up in the lobby's list. A list that
    // is not there ends in the same failure as an unknown id.
    if (f.m_AllTournaments)
        for (const auto& t : *f.m_AllTournaments)
            if (t.id == tournamentId) return JoinFromLobby(flow, t.name);
    flow.Fail("enter the tournament", "tournament " + std::to_string(tournamentId) + " is not in the lobby");
}

// Plays one run to its end and returns the final score, or 0 when there is no ScoreManager. The
// bot steers for driveSeconds of engine time, and then the run goes on without it until the game
// is over. Both loops must call Step, since that is what moves the game forward.
int PlayRun(Flow& flow, std::uint32_t botSeed, float driveSeconds) {
    // A finished run stays over until the match's scene reload: only a new one is playing.
    flow.WaitUntil("start the run", [&] {
        auto* gm = ::game::GameManager::Instance();
        auto* ui = platform::QuorvixUI::Instance();
        // The platform's UI has to be off as well, so the bot does not start while a window is
        // still in front of the game.
        return gm && gm->State() == ::game::GameState::Playing && ui && !ui->isUIenabled();
    }, 60);
    auto& bot = engine::GameObject::Create("AutoplayBot").AddComponent<content::game::AutoplayBot>();
    // Set before the first Step, so the bot has its seed before it drives a frame.
    bot.seed = botSeed;
    const double end = engine::Time::timeAsDouble() + driveSeconds;
    // Leaves early when the run stops being Playing, so a car wrecked during the drive does not
    // use up the remaining time.
    while (engine::Time::timeAsDouble() < end && ::game::GameManager::CurrentState() == ::game::GameState::Playing)
        flow.runtime().Step();
    // The bot lets go: the car drives straight on until the pursuers have it.
    engine::Destroy(bot.gameObject());
    engine::Input::SimulatePointer({0.5f * engine::Screen::width(), 0.3f * engine::Screen::height()}, false);
    // Sets a limit, so a car that is never caught fails the flow instead of looping for ever.
    const double wreckBy = engine::Time::timeAsDouble() + 300;
    while (::game::GameManager::CurrentState() != ::game::GameState::GameOver) {
        if (engine::Time::timeAsDouble() > wreckBy) flow.Fail("wreck the car", "still driving after 300 s");
        flow.runtime().Step();
    }
    auto* score = ::game::ScoreManager::Instance();
    return score ? score->Score() : 0;
}

platform::LeaderboardWindowUI& AtLeaderboard(Flow& flow) {
    flow.AtWindow("LeaderboardWindow", 60);
    auto& board = ScreenOf<platform::LeaderboardWindowUI>(flow, "LeaderboardWindow");
    // The loading view must be hidden and at least one row present. Either one alone could hold
    // while the list is still being filled.
    flow.WaitUntil("load the standings", [&] {
        auto* loading = board.loadingView.get();
        auto* rows = board.HighScoreView.get();
        return loading && !loading->activeSelf() && rows && rows->transform().childCount() > 0;
    });
    flow.Frames(2);
    return board;
}

// Walks up from the control and stops below the window, so the window's own name is left out: a
// Save button in the window's Body gives "Body/Save". The control must lie inside the window, or
// the path runs up to the scene's root.
std::string PathIn(const engine::GameObject& window, const engine::GameObject& control) {
    std::string path = control.name;
    for (const engine::Transform* t = control.transform().parent(); t && &t->gameObject() != &window; t = t->parent())
        path = t->gameObject().name + "/" + path;
    return path;
}

// Gives one line for each active child that carries a LeaderboardItem, such as "3 | Player (you) |
// 120 | 5". Other objects in the list are passed over. OwnRow searches these lines, so the
// separator has to stay the same in both.
std::vector<std::string> StandingsRows(const engine::GameObject& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.transform().childCount(); ++i) {
        const auto& row = list.transform().GetChild(i).gameObject();
        if (!row.activeSelf() || !row.GetComponent<platform::LeaderboardItem>()) continue;
        out.push_back(Child(row, "Rank/Value") + " | " + Child(row, "Name") + " | " + Child(row, "Score") + " | " +
                      Child(row, "PrizeSlot/Prize/Value"));
    }
    return out;
}

// The same walk as StandingsRows for HistoryItem rows, whose values lie under other child paths.
std::vector<std::string> HistoryRows(const engine::GameObject& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.transform().childCount(); ++i) {
        const auto& row = list.transform().GetChild(i).gameObject();
        if (!row.activeSelf() || !row.GetComponent<platform::HistoryItem>()) continue;
        out.push_back(Child(row, "Position/Value") + " | " + Child(row, "Details/Tournament") + " | " +
                      Child(row, "Details/Date") + " | " + Child(row, "Score"));
    }
    return out;
}

// The mark is searched for together with the column separator, so "(you)" counts only at the end
// of a column. The first match is returned, and an empty string when no row is marked.
std::string OwnRow(const engine::GameObject& list) {
    for (auto& row : StandingsRows(list))
        if (row.find(" (you) |") != std::string::npos) return row;
    return {};
}

SeedRecorder::SeedRecorder() {
    // Stores the random state at each tournament start, for PlayAgainFlow to compare. The handler
    // holds this object's address, so the recorder must stay in place while registered. PlayMatch
    // creates it on the heap for that.
    handler_ = platform::QuorvixManager::OnTournamentStart.Add(
        [this](bool) { states_.push_back(engine::Random::state()); });
}

SeedRecorder::~SeedRecorder() {
    // Without this the next tournament start would call into a destroyed recorder.
    platform::QuorvixManager::OnTournamentStart.Remove(handler_);
}

// ---- flows ----

namespace {

std::uint32_t SeedArg(Flow& flow) {
    const std::string s = flow.Arg("seed", "7");
    std::uint32_t v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be a number: "7" gives 7, while "7x" stops at the x and fails. A minus
    // sign and values above 4294967295 are refused too, as the type is a 32-bit unsigned integer.
    if (ec != std::errc() || p != s.data() + s.size()) flow.Fail("arguments", "seed=" + s + " is not a number");
    return v;
}

float DriveArg(Flow& flow) {
    const std::string s = flow.Arg("drive", "20");
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Fractions such as 2.5 are accepted. A drive of 0 is valid as well: PlayRun then skips the
    // bot's loop and goes straight to waiting for the wreck.
    if (ec != std::errc() || p != s.data() + s.size() || v < 0) flow.Fail("arguments", "drive=" + s + " is not a number of seconds");
    return v;
}

struct PlayedMatch {
    int tournamentId = 0;
    int score = 0;
    // Points at the screen inside the leaderboard window and does not own it. PlayMatch sets it
    // before it returns.
    platform::LeaderboardWindowUI* board = nullptr;
};

// Entry, run, save, leaderboard; prints the saved score, the tournament and the player's row.
PlayedMatch PlayMatch(Flow& flow, std::unique_ptr<SeedRecorder>* seeds = nullptr) {
    // Both arguments are read before anything starts, so a bad value fails before a guest or a
    // match exists.
    const std::uint32_t seed = SeedArg(flow);
    const float drive = DriveArg(flow);
    PlayedMatch m;
    const std::string wanted = flow.Arg("tournament", "");
    // A new player: the first start makes the guest and enters the free open tournament. (The
    // seed recorder must come after the bridge, which the first start's menu brings: that path
    // goes through the lobby.)
    if (platform::QuorvixPrefs::AccessToken().empty() && wanted.empty() && !seeds) {
        const auto first = FirstStart(flow);
        m.tournamentId = std::stoi(first.tournamentId);
    } else {
        EnterLobby(flow);
        if (seeds) *seeds = std::make_unique<SeedRecorder>();  // after the bridge, which seeds first
        m.tournamentId = PickTournament(flow, wanted);
        JoinMatch(flow, m.tournamentId);
    }
    m.score = PlayRun(flow, seed, drive);
    m.board = &AtLeaderboard(flow);
    // The board must show the score that PlayRun read at game over, which ties the saved result to
    // this run.
    if (m.board->score != m.score)
        flow.Fail("save the score", "the run ended with " + std::to_string(m.score) + ", the leaderboard shows " +
                                        std::to_string(m.board->score));
    flow.Print("score saved: " + std::to_string(m.score));
    // The tournament may be missing from the facade's data, and then only its id is printed.
    const auto t = Facade(flow).GetCurrentTournamentData();
    flow.Print("tournament: " + std::to_string(m.tournamentId) + (t ? " " + t->name : std::string()));
    const std::string own = OwnRow(*m.board->HighScoreView);
    if (own.empty()) flow.Fail("find the player's row", "no row is marked (you)");
    flow.Print("standings: " + own);
    return m;
}

// The screens hold references to their buttons while the flow taps by path, so the button is
// turned into a path below the current window. The flow must therefore already be at the window
// that holds the button.
void TapControl(Flow& flow, const engine::Ref<platform::ShellButton>& button, const char* what) {
    auto* b = button.get();
    if (!b) flow.Fail("tap " + std::string(what), "the window has no such control");
    flow.Tap(PathIn(OpenWindow(flow, flow.window()), b->gameObject()));
}

void MatchFlow(Flow& flow) {
    auto m = PlayMatch(flow);
    flow.Result("score", std::to_string(m.score));
    flow.Result("tournament", std::to_string(m.tournamentId));
}

// Plays two runs in a row and checks that the replay is a new match with the same random start:
// the match tokens must differ, and the two recorded random states must be equal.
void PlayAgainFlow(Flow& flow) {
    std::unique_ptr<SeedRecorder> seeds;
    auto m = PlayMatch(flow, &seeds);
    // Read before PLAY AGAIN, because the facade holds only the current token.
    const std::string firstToken = Facade(flow).currentTournamentToken;
    TapControl(flow, m.board->continueBtn, "CONTINUE");
    TapControl(flow, m.board->playAgainBtn, "PLAY AGAIN");
    // The bot gets the next seed, 8 after the default 7, so its driving may differ while the
    // game's own random state must still match. The highest seed wraps round to 0.
    const int second = PlayRun(flow, SeedArg(flow) + 1, DriveArg(flow));
    auto& board = AtLeaderboard(flow);
    if (board.score != second) flow.Fail("save the second score", "the leaderboard shows " + std::to_string(board.score));
    flow.Print("score saved: " + std::to_string(second));
    flow.Print("standings: " + OwnRow(*board.HighScoreView));
    const std::string secondToken = Facade(flow).currentTournamentToken;
    if (firstToken.empty() || secondToken.empty() || firstToken == secondToken)
        flow.Fail("play again", "the replay did not bring a new match token");
    // The size is tested first, which keeps both index reads in range. It also requires exactly
    // two tournament starts.
    if (seeds->states().size() != 2 || !(seeds->states()[0] == seeds->states()[1]))
        flow.Fail("play again", "the two runs did not start from the same seed");
    flow.Print("match tokens: 2 different; seed: the same for both runs (" + std::to_string(m.tournamentId) + ")");
    flow.Result("saves", "2");
    flow.Result("scores", std::to_string(m.score) + "," + std::to_string(second));
}

// Plays a match, accepts the video offer and checks that the multiplied score is saved exactly
// once. Two kinds of ad can answer the offer, and the steps join again when the board shows the
// expected score.
void DoublePointsFlow(Flow& flow) {
    auto m = PlayMatch(flow);
    auto& board = *m.board;
    auto* offer = board.DoublePointsWithAd.get();
    flow.WaitUntil("see the video offer", [&] { return offer && offer->activeInHierarchy(); }, 10);
    // The multiplier is the offer's second child, so this depends on the order of the children in
    // the window.
    auto* mult = offer->transform().GetChild(1).gameObject().GetComponent<platform::ShellText>();
    const std::string multiplier = mult ? mult->text : "";
    // Drops the first character and reads the number after it: "x2" with a score of 150 gives 2 *
    // 150 = 300. The text must have digits after its first character, since stoi throws without
    // them.
    const int expected = std::stoi(multiplier.substr(1)) * m.score;
    flow.Print("offer: " + multiplier + " = " + std::to_string(expected));
    // The saves from here on: exactly one more.
    auto saves = std::make_shared<int>(0);
    auto* ws = &Service(flow);
    // Attached before the tap, so no save that the video brings is missed. Other requests are
    // passed over by their URL.
    const auto counter = ws->OnExchangeCompleted.Add([saves](const platform::ExchangeRecord& r) {
        if (r.url.find("/save_game_scores") != std::string::npos) ++*saves;
    });
    TapControl(flow, board.doubleBtn, "WATCH VIDEO");
    auto& ads = *platform::AdsManager::Instance();
    auto& med = sdk::AdMediation::Current();
    // Either source may show its ad, and each has its own close control, so the flow waits for
    // both and then branches.
    flow.WaitUntil("an ad on the screen", [&] {
        return med.showing() == sdk::AdMediation::Showing::RewardedVideo || ads.IsOwnFullScreenAdShown();
    });
    if (ads.IsOwnFullScreenAdShown()) {
        flow.Print("ad: the own ad server's full-screen ad");
        flow.Tap("/RefreshCanvas/FullScreenAd/Close", 15);  // its close control shows after 10 s
    } else {
        flow.Print("ad: a rewarded video");
        flow.WaitUntil("the video played to its end", [&] {
            // rfind with position 0 tests only the start of the text, so anything may follow
            // "Reward earned".
            return flow.Text("/AdMediationSandbox/RewardedVideo/Card/Countdown").rfind("Reward earned", 0) == 0;
        }, 60);
        flow.Tap("/AdMediationSandbox/RewardedVideo/Close");
    }
    flow.WaitUntil("save the multiplied score", [&] { return board.score == expected; }, 60);
    auto& again = AtLeaderboard(flow);
    flow.Print("score saved: " + std::to_string(again.score) + " (" + multiplier + ")");
    flow.Print("standings: " + OwnRow(*again.HighScoreView));
    if (again.DoublePointsWithAd->activeSelf()) flow.Fail("offer once", "the offer is shown again after the video");
    // Gives a second save time to arrive, so that the count below would include it.
    flow.Seconds(2);
    ws->OnExchangeCompleted.Remove(counter);
    if (*saves != 1) flow.Fail("save once", std::to_string(*saves) + " saves after the video");
    flow.Result("score", std::to_string(m.score));
    flow.Result("multiplied", std::to_string(expected));
}

// Goes from a played match back to the lobby and opens the rankings and then the history of that
// tournament. A guest sees an invitation in place of the history. With an e-mail argument the flow
// registers the guest and opens the history again to print its rows.
void RankingsFlow(Flow& flow) {
    auto m = PlayMatch(flow);
    TapControl(flow, m.board->continueBtn, "CONTINUE");
    flow.AtWindow("LeaderboardWindow");  // the standings panel
    TapControl(flow, m.board->lobbyBtn, "LOBBY");
    flow.AtWindow("TournamentLobbyWindow");
    const auto t = Facade(flow).GetCurrentTournamentData();
    if (!t) flow.Fail("open the rankings", "the tournament is not listed");
    auto& lobby = ScreenOf<platform::TournamentLobbyUI>(flow, "TournamentLobbyWindow");
    // The lobby's controls for the focused tournament: Leaderboard, then Scores.
    auto openFromLobby = [&](const engine::Ref<platform::ShellButton>& button, const char* what) {
        flow.AtWindow("TournamentLobbyWindow");
        WaitForLobbyCards(flow);
        FocusCard(flow, t->name);
        TapControl(flow, button, what);
        flow.Frames(2);  // an open window takes a new request up on its next frame
    };
    openFromLobby(lobby.leaderboardBtn, "LEADERBOARD");
    flow.AtWindow("SingleTournamentRankingAndHistoryWindow");
    auto& ranking = ScreenOf<platform::TournamentRankingAndHistoryWindowUI>(flow, "SingleTournamentRankingAndHistoryWindow");
    auto* rows = ranking.rankingListBox->GetItem();
    flow.WaitUntil("load the rankings", [&] { return !ranking.loadingView->activeSelf() && StandingsRows(*rows).size() > 0; });
    flow.Frames(2);
    flow.Print("rankings: " + ranking.panelTitleTxt->text + " " + ranking.leaderboardTitleTxt->text);
    const auto shown = StandingsRows(*rows);
    for (auto& r : shown) flow.Print("  " + r);
    // Rankings and history share one window, so its name cannot tell them apart. The flow goes
    // back to the lobby, asks for the scores and waits until the title reads HISTORY and loading
    // has ended.
    auto showHistory = [&] {
        TapControl(flow, ranking.backBtn, "back");
        openFromLobby(lobby.scoresBtn, "SCORES");
        flow.WaitUntil("open the history", [&] {
            return ranking.panelTitleTxt->text == "HISTORY" && !ranking.loadingView->activeSelf();
        });
        flow.AtWindow("SingleTournamentRankingAndHistoryWindow");
    };
    showHistory();
    if (!platform::QuorvixPrefs::IsRegisteredQuorvixUser()) {
        if (!ranking.verifyAcctView->activeInHierarchy()) flow.Fail("history", "a guest sees no invitation");
        flow.Print("history: " + ranking.verifyAcctViewTextLabel->text + " [" +
                   ranking.verifyAcctViewButtonTextLabel->text + "]");
        const std::string email = flow.Arg("email", "");
        // Without an address the guest stays unregistered, and the flow ends here with the number
        // of ranking rows.
        if (email.empty()) {
            flow.Result("rows", std::to_string(shown.size()));
            return;
        }
        // Registered by e-mail (the account screens' registration, through the web service).
        auto& ws = Service(flow);
        auto reg = Call<platform::RegisterResponse>(flow, "register " + email, [&](auto ok, auto fail) {
            ws.RegisterEmail(email, flow.Arg("password", "Chase-2026!"), ok, fail);
        });
        // The e-mail and status are stored before the history is opened again, so it opens for the
        // registered account.
        platform::QuorvixPrefs::SetEmail(email);
        // Missing data and a status of 0 are treated alike, and 5 is stored for both.
        platform::QuorvixPrefs::SetUserStatus(reg.data && reg.data->status_id ? reg.data->status_id : 5);
        showHistory();
    }
    // Reached directly by a registered player, and by a guest only after the registration above.
    auto* history = ranking.historyListBox->GetItem();
    flow.Print("history:");
    for (auto& r : HistoryRows(*history)) flow.Print("  " + r);
    flow.Result("rows", std::to_string(shown.size()));
}

}  // namespace

// The usage texts name the arguments that SeedArg, DriveArg, PlayMatch and RankingsFlow read, so
// an argument added there needs an entry here too.
void RegisterTournamentFlows() {
    RegisterFlow("match", "seed=N [tournament=ID|NAME] [drive=SECONDS]", &MatchFlow);
    RegisterFlow("play-again", "seed=N [tournament=ID|NAME] [drive=SECONDS]", &PlayAgainFlow);
    RegisterFlow("double-points", "seed=N [tournament=ID|NAME] [drive=SECONDS]", &DoublePointsFlow);
    RegisterFlow("rankings", "seed=N [tournament=ID|NAME] [drive=SECONDS] [email=ADDRESS [password=...]]", &RankingsFlow);
}

}  // namespace content::flows
