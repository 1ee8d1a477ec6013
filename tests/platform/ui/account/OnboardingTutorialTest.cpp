// The first-run tutorial through its real windows against the embedded server: the 7-second page
// chain on the virtual clock, the guest account the start page registers, the details page's
// name check and its free open tournament, and the register-now page.
#include "content/flows/Flows.h"
#include "engine/core/Time.h"
#include "platform/facade/PlatformServices.h"
#include "platform/facade/Quorvix.h"
#include "platform/ui/account/OnboardingTutorial.h"
#include "tests/platform/transport/ScriptedServer.h"
#include "tests/platform/ui/ScreenFixture.h"

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::QuorvixPrefs;

double Now() {
    return engine::Time::timeAsDouble();
}

class OnboardingTest : public platformtest::ScreenFixture {
  protected:
    platform::OnboardingTutorialScreenUI& Tutorial() { return *UI().onboardingTutorialUI; }
    bool Shown(const char* window) { return Tutorial().IsWindowActive(window); }
    std::string ShownPages() {
        std::string out;
        for (auto& w : Tutorial().ActiveWindows()) out += (out.empty() ? "" : "+") + w;
        return out;
    }
    void Frame() {
        std::this_thread::sleep_for(std::chrono::microseconds(500));  // a moment for server replies
        rt().Step();
    }
    // Runs `seconds` of virtual time; returns each change of the shown tutorial pages with its time.
    std::vector<std::pair<std::string, double>> Watch(double seconds) {
        std::vector<std::pair<std::string, double>> seen;
        std::string last = "-";
        const double end = Now() + seconds;
        while (Now() < end) {
            if (auto now = ShownPages(); now != last) seen.emplace_back(last = now, Now());
            Frame();
        }
        return seen;
    }
    void WaitForGuest() {
        flow().WaitUntil("guest", [] { return !QuorvixPrefs::AccessToken().empty(); }, 10);
        flow().WaitIdle();
    }
    // The platform opened with no session: the start page, the guest registered.
    void OpenAsNewPlayer() {
        Open();
        flow().AtWindow("StartWindow");
        WaitForGuest();
    }
    void OpenDetails() {
        OpenAsNewPlayer();
        UI().ShowOnboardingDetailsWindow();
        flow().AtWindow("DetailsQuorvixWindow");
    }
    std::string JoinedName() {
        auto* f = platform::Quorvix::Instance();
        auto t = f ? f->GetCurrentTournamentData() : std::nullopt;
        return t ? t->name : std::string();
    }
    bool Playing() { return ::game::GameManager::CurrentState() == ::game::GameState::Playing; }
};

// ---- the page chain ----

TEST_F(OnboardingTest, PagesMoveOnAfterSevenSecondsEachUntilTheDetailsPage) {
    Open();
    ASSERT_TRUE(Shown("StartWindow"));
    const auto seen = Watch(50);
    const std::vector<std::string> order = {"StartWindow",         "HowQuorvixWindow",
                                            "PrizesQuorvixWindow", "BoosterQuorvixWindow",
                                            "LeaderboardQuorvixWindow", "TokensQuorvixWindow",
                                            "DetailsQuorvixWindow"};
    ASSERT_EQ(seen.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(seen[i].first, order[i]);
    // The start page was shown a frame or two before the watch began.
    EXPECT_NEAR(seen[1].second - seen[0].second, 7.0, 0.1);
    for (size_t i = 2; i < order.size(); ++i) EXPECT_NEAR(seen[i].second - seen[i - 1].second, 7.0, 0.02) << order[i];
    EXPECT_NEAR(seen.back().second - seen[1].second, 35.0, 0.05);
    EXPECT_FALSE(QuorvixPrefs::AccessToken().empty());  // registered while the chain ran
}

// A tap that lands just as a page turns on its own was meant for the page before: it does not
// skip the new one. Pages swipe: left for the next, right for the one before, one at a time.
TEST_F(OnboardingTest, ATapAsThePageTurnsSkipsNothingAndPagesSwipe) {
    OpenAsNewPlayer();
    flow().Tap("Actions/StartButton");
    flow().AtWindow("HowQuorvixWindow");
    flow().WaitUntil("the page turns on its own", [&] { return Shown("PrizesQuorvixWindow"); }, 8);
    flow().AtWindow("PrizesQuorvixWindow");
    flow().Tap("Actions/NextButton");  // meant for the page that just left
    EXPECT_TRUE(Shown("PrizesQuorvixWindow"));
    flow().Seconds(0.6);
    flow().Tap("Actions/NextButton");
    EXPECT_TRUE(Shown("BoosterQuorvixWindow"));
    flow().AtWindow("BoosterQuorvixWindow");
    flow().Seconds(0.6);  // a swipe, like a tap, is for a page the player has seen

    engine::ui::UiTestDriver d;
    const std::string page = flow().Path("Body");
    ASSERT_TRUE(d.Drag(page, {-200, 0}));  // to the left: the next page
    flow().Frames(2);
    EXPECT_TRUE(Shown("LeaderboardQuorvixWindow"));
    flow().AtWindow("LeaderboardQuorvixWindow");
    ASSERT_TRUE(d.Drag(flow().Path("Body"), {200, 0}));  // to the right: back one
    flow().Frames(2);
    EXPECT_TRUE(Shown("BoosterQuorvixWindow"));
    flow().AtWindow("BoosterQuorvixWindow");
    ASSERT_TRUE(d.Drag(flow().Path("Body"), {200, 10}));
    flow().Frames(2);
    EXPECT_TRUE(Shown("PrizesQuorvixWindow"));
}

// NEXT moves on at once and the left page's countdown never fires; going back from the details
// page goes one page back and starts that page's countdown again from 7.
TEST_F(OnboardingTest, NextAndBackRestartTheCountdown) {
    OpenAsNewPlayer();
    flow().Tap("Actions/StartButton");
    flow().AtWindow("HowQuorvixWindow");
    flow().Seconds(3);
    flow().Tap("Actions/NextButton");
    EXPECT_TRUE(Shown("PrizesQuorvixWindow"));
    flow().AtWindow("PrizesQuorvixWindow");
    flow().Seconds(3);
    flow().Tap("Actions/NextButton");
    const double boosterAt = Now();
    // Past the moment the how page's countdown would have fired (it would bring the prizes page back).
    auto seen = Watch(6.5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "BoosterQuorvixWindow");
    seen = Watch(1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, "LeaderboardQuorvixWindow");
    EXPECT_NEAR(seen[1].second - boosterAt, 7.0, 0.05);

    UI().ShowOnboardingDetailsWindow();
    flow().AtWindow("DetailsQuorvixWindow");
    flow().Seconds(10);
    EXPECT_TRUE(Shown("DetailsQuorvixWindow"));  // no countdown here
    flow().Tap("TitleBar/Back");
    const double backAt = Now();
    seen = Watch(7.5);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "TokensQuorvixWindow");  // one page back
    EXPECT_EQ(seen[1].first, "DetailsQuorvixWindow");
    EXPECT_NEAR(seen[1].second - backAt, 7.0, 0.05);
}

// With a stored session the start page neither registers nor counts down.
TEST_F(OnboardingTest, StartPageWithASessionWaitsForItsButton) {
    OpenAsNewPlayer();
    const std::string token = QuorvixPrefs::AccessToken();
    const int user = QuorvixPrefs::UserId();
    UI().ShowOnboardingHowWindow();
    UI().ShowOnboardingStartWindow();
    const auto seen = Watch(10);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, "StartWindow");
    EXPECT_EQ(QuorvixPrefs::AccessToken(), token);
    EXPECT_EQ(QuorvixPrefs::UserId(), user);
    flow().AtWindow("StartWindow");
    flow().Tap("Actions/StartButton");
    EXPECT_TRUE(Shown("HowQuorvixWindow"));
}

// ---- the guest account ----

TEST_F(OnboardingTest, StartPageRegistersAGuestAndTellsPushAndSupportChat) {
    auto& services = platform::PlatformServices::Current();
    const auto saved = services;
    std::vector<std::string> calls;
    services.pushHasPrompted = [] { return false; };
    services.pushPromptForPermission = [&] { calls.push_back("prompt"); };
    services.pushSetExternalUserId = [&](const std::string& id) { calls.push_back("push " + id); };
    services.registerIntercomUser = [&](const std::string& id, const std::string& game, const std::string& name) {
        calls.push_back("chat " + id + " " + game + " " + name);
    };
    OpenAsNewPlayer();
    services = saved;

    const int id = QuorvixPrefs::UserId();
    EXPECT_GT(id, 0);
    EXPECT_FALSE(QuorvixPrefs::RefreshToken().empty());
    EXPECT_EQ(QuorvixPrefs::Username().rfind("Guest", 0), 0u) << QuorvixPrefs::Username();
    EXPECT_FALSE(QuorvixPrefs::IsRegisteredQuorvixUser());
    const std::string uid = std::to_string(id);
    EXPECT_EQ(calls, (std::vector<std::string>{"prompt", "push " + uid, "chat " + uid + " vanto Vanto"}));
    EXPECT_EQ(flow().Text("Body/GameDescription"), "You can now play Vanto and win prizes powered by Quorvix!");

    // The details page offers the server's guest name.
    UI().ShowOnboardingDetailsWindow();
    flow().AtWindow("DetailsQuorvixWindow");
    EXPECT_EQ(flow().Text("Body/UsernameField/Field"), QuorvixPrefs::Username());
}

// The start page against a server that refuses the guest, then fails, then accepts.
class OnboardingGuestRefusedTest : public OnboardingTest {
  protected:
    OnboardingGuestRefusedTest() {
        config_.customDeployment = scripted_.BaseUrl();
        scripted_.On("/register_newuser", [this](const platformtest::RecordedRequest&) {
            switch (calls_++) {
                case 0:
                    return platformtest::ScriptedReply{200, R"({"success":"false","message":"Sign-ups are paused"})"};
                case 1:
                    return platformtest::ScriptedReply{500, R"({"success":"false","message":"Server error"})"};
                default:
                    return platformtest::ScriptedReply{
                        200, R"({"success":"true","message":"","data":{"username":"Guest7","token":"t-1",)"
                             R"("refresh":"r-1","userId":7,"sms":true}})"};
            }
        });
    }
    platformtest::ScriptedServer scripted_;
    std::atomic<int> calls_{0};
};

TEST_F(OnboardingGuestRefusedTest, NothingIsStoredUntilALaterShowingRegisters) {
    Open();
    flow().AtWindow("StartWindow");
    EXPECT_EQ(flow().DismissPopup("ERROR"), "Sign-ups are paused");
    EXPECT_TRUE(QuorvixPrefs::AccessToken().empty());
    // The tutorial goes on regardless.
    flow().AtWindow("HowQuorvixWindow", 8);

    UI().ShowOnboardingStartWindow();  // the transport reports the server error itself
    flow().AtWindow("StartWindow");
    flow().DismissPopup("ERROR");
    flow().WaitIdle();
    EXPECT_TRUE(QuorvixPrefs::AccessToken().empty());
    flow().AtWindow("HowQuorvixWindow", 8);

    UI().ShowOnboardingStartWindow();
    flow().WaitUntil("guest", [] { return !QuorvixPrefs::AccessToken().empty(); }, 10);
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "t-1");
    EXPECT_EQ(QuorvixPrefs::RefreshToken(), "r-1");
    EXPECT_EQ(QuorvixPrefs::Username(), "Guest7");
    EXPECT_EQ(QuorvixPrefs::UserId(), 7);
    EXPECT_TRUE(QuorvixPrefs::SMSAvailable());
    EXPECT_EQ(calls_.load(), 3);
}

// ---- the details page ----

TEST_F(OnboardingTest, DetailsPageChecksTheNameAndKeepsWhatWasTyped) {
    OpenDetails();
    const std::string guestName = QuorvixPrefs::Username();
    const std::string tick = "Body/UsernameField/IsValid";
    EXPECT_TRUE(flow().Visible(tick));
    flow().Type("Body/UsernameField/Field", "");
    EXPECT_FALSE(flow().Visible(tick));
    flow().Tap("Actions/PlayButton");
    EXPECT_EQ(flow().DismissPopup("ERROR", 1), "Please enter a username");

    // The server refuses the name: its reason is shown and the field keeps the text.
    const std::string tooLong(65, 'x');
    flow().Type("Body/UsernameField/Field", tooLong);
    EXPECT_TRUE(flow().Visible(tick));
    flow().Tap("Actions/PlayButton");
    EXPECT_EQ(flow().DismissPopup("ERROR"), "Please enter a valid name (1 to 64 characters).");
    flow().WaitIdle();
    EXPECT_EQ(flow().Text("Body/UsernameField/Field"), tooLong);
    EXPECT_EQ(QuorvixPrefs::Username(), guestName);
    EXPECT_FALSE(Playing());

    // A good name is saved, then the free open tournament is joined and the run starts.
    flow().Type("Body/UsernameField/Field", "Speedy");
    flow().Tap("Actions/PlayButton");
    flow().WaitUntil("run", [&] { return Playing(); });
    EXPECT_EQ(QuorvixPrefs::Username(), "Speedy");
    EXPECT_EQ(JoinedName(), "Practice Chase");
    EXPECT_EQ(platform::QuorvixManager::Instance()->m_GameType, platform::GameType::FREE);
    EXPECT_FALSE(UI().isUIenabled());
}

TEST_F(OnboardingTest, DetailsPageLinksToLoginAndTheTutorialCloses) {
    OpenDetails();
    flow().Tap("Actions/LoginButton");
    EXPECT_TRUE(UI().landingScreenUI->IsWindowActive("LoginWindow"));
    EXPECT_TRUE(UI().landingScreenUI->login.IsEmail);
    EXPECT_FALSE(Shown("DetailsQuorvixWindow"));

    UI().landingScreenUI->HideAllWindows();
    UI().ShowOnboardingStartWindow();
    flow().AtWindow("StartWindow");
    flow().Tap("Actions/LoginButton");
    EXPECT_TRUE(UI().landingScreenUI->IsWindowActive("LandingWindow"));
    EXPECT_TRUE(UI().landingScreenUI->landing.IsLogin);
    EXPECT_FALSE(UI().landingScreenUI->landing.IsLinking);

    UI().landingScreenUI->HideAllWindows();
    flow().Tap("TitleBar/Close");
    EXPECT_FALSE(UI().isUIenabled());
    EXPECT_TRUE(Tutorial().ActiveWindows().empty());
    // The guest stays: the next opening shows the lobby.
    ASSERT_FALSE(QuorvixPrefs::AccessToken().empty());
    flow().Tap("/MainCanvas/MenuButtons/Tournaments");
    flow().AtWindow("TournamentLobbyWindow");
    EXPECT_FALSE(Shown("StartWindow"));
}

// Which tournament the details page joins, from the list the server gives.
struct PickCase {
    const char* name;
    const char* tournaments;  // the server's configured tournaments (JSON array members)
    const char* joined;       // "" when nothing may be joined
};
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr const char* kOpen = R"("start": "2026-01-01T00:00:00Z", "durationSeconds": 315360000)";
constexpr const char* kLater = R"("start": "2036-01-01T00:00:00Z", "durationSeconds": 3600)";

std::string Tournament(const char* key, bool free, const char* when) {
    return std::string(R"({"key": ")") + key + R"(", "name": ")" + key + R"(", "entryFee": )" + (free ? "0" : "10") +
           R"(, "f2p": )" + (free ? "true" : "false") + ", " + when + R"(, "payout": "10", "level": "1"})";
}

class OnboardingPickTest : public OnboardingTest, public ::testing::WithParamInterface<PickCase> {
  protected:
    OnboardingPickTest() {
        serverOptions_.configJson = R"({"games": ["vanto"], "guestStartingBalance": 20, "tournaments": [)" +
                                    std::string(GetParam().tournaments) + "]}";
    }
};

TEST_P(OnboardingPickTest, JoinsTheLastFreeOpenTournament) {
    OpenDetails();
    flow().Tap("Actions/PlayButton");
    const std::string joined = GetParam().joined;
    if (joined.empty()) {
        flow().WaitUntil("the list", [] {
            auto* f = platform::Quorvix::Instance();
            return f && f->m_AllTournaments.has_value();
        });
        flow().WaitIdle();
        flow().Seconds(1);
        EXPECT_FALSE(flow().PopupShown());  // the direct path ends silently
        EXPECT_FALSE(Playing());
        EXPECT_TRUE(Shown("DetailsQuorvixWindow"));
        return;
    }
    flow().WaitUntil("run", [&] { return Playing(); });
    EXPECT_EQ(JoinedName(), joined);
    EXPECT_FALSE(platform::Quorvix::Instance()->currentTournamentToken.empty());
}

const std::string kFirstAndThirdFree =
    Tournament("first", true, kOpen) + "," + Tournament("paid", false, kOpen) + "," + Tournament("third", true, kOpen);
const std::string kAllFree =
    Tournament("a", true, kOpen) + "," + Tournament("b", true, kOpen) + "," + Tournament("c", true, kOpen);
const std::string kLastNotOpen = Tournament("open", true, kOpen) + "," + Tournament("later", true, kLater);
const std::string kAllPaid = Tournament("paid1", false, kOpen) + "," + Tournament("paid2", false, kOpen);

INSTANTIATE_TEST_SUITE_P(Lists, OnboardingPickTest,
                         ::testing::Values(PickCase{"FirstAndThirdFree", kFirstAndThirdFree.c_str(), "third"},
                                           PickCase{"AllFree", kAllFree.c_str(), "c"},
                                           PickCase{"LastNotOpenYet", kLastNotOpen.c_str(), "open"},
                                           PickCase{"AllPaid", kAllPaid.c_str(), ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a new name, no free open tournament is an error the player sees.
class OnboardingNoFreeTournamentTest : public OnboardingTest {
  protected:
    OnboardingNoFreeTournamentTest() {
        serverOptions_.configJson = R"({"games": ["vanto"], "tournaments": [)" +
                                    Tournament("paid", false, kOpen) + "]}";
    }
};

TEST_F(OnboardingNoFreeTournamentTest, AfterARenameTheMissingTournamentIsShown) {
    OpenDetails();
    flow().Type("Body/UsernameField/Field", "Speedy");
    flow().Tap("Actions/PlayButton");
    EXPECT_EQ(flow().DismissPopup("Error"), "Error updating profile.  Please try again.");
    flow().WaitIdle();
    EXPECT_EQ(QuorvixPrefs::Username(), "Speedy");
    EXPECT_FALSE(Playing());
}

// ---- the register-now page ----

// Over the lobby, on top of it: the lobby stays; closing leaves it; signing up opens the landing
// window in sign-up mode with the lobby hidden.
TEST_F(OnboardingTest, RegisterNowOpensOverTheLobby) {
    content::flows::CreateGuest(flow());
    UI().ShowLeaderboard(platform::GameType::FREE, platform::RankingType::LEADERBOARD);  // a guest
    flow().AtWindow("RegisterNowQuorvixWindow");
    EXPECT_TRUE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));
    EXPECT_EQ(flow().Text("Body/GameDescription"), "You can now play Vanto and win prizes powered by Quorvix!");
    flow().Tap("TitleBar/Close", 1);  // a tap reaches it: it is drawn above the lobby
    EXPECT_FALSE(Shown("RegisterNowQuorvixWindow"));
    EXPECT_TRUE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));

    UI().ShowUpdateProfileWindow();
    flow().AtWindow("RegisterNowQuorvixWindow");
    flow().Tap("Actions/SignUpButton", 1);
    EXPECT_FALSE(Shown("RegisterNowQuorvixWindow"));
    EXPECT_FALSE(UI().tournamentLobbyScreenUI->IsWindowActive("TournamentLobbyWindow"));
    EXPECT_TRUE(UI().landingScreenUI->IsWindowActive("LandingWindow"));
    EXPECT_FALSE(UI().landingScreenUI->landing.IsLogin);
    EXPECT_FALSE(UI().landingScreenUI->landing.IsLinking);
    // Shown again, the tutorial's pages are back under the landing screens, which their log-in
    // links open over them.
    UI().landingScreenUI->HideAllWindows();
    UI().ShowOnboardingStartWindow();
    flow().AtWindow("StartWindow");
    flow().Tap("Actions/LoginButton");
    EXPECT_TRUE(UI().landingScreenUI->IsWindowActive("LandingWindow"));
    EXPECT_LT(Tutorial().transform().GetSiblingIndex(), UI().landingScreenUI->transform().GetSiblingIndex());
}

}  // namespace
