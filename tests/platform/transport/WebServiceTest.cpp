// The web service against real HTTP on loopback: a scripted server where a reply must be
// malformed or a status forced, and the project's game API server for the session flows.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/OffLoopWork.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/ImageCodec.h"
#include "platform/net/QuorvixWebService.h"
#include "server/GameApiServer.h"
#include "engine/net/SignedEnvelope.h"
#include "tests/platform/PlatformTestStores.h"
#include "tests/platform/transport/RawCaptureServer.h"
#include "tests/platform/transport/ScriptedServer.h"
#include "tests/support/FaultProxy.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <optional>

namespace {

using platform::QuorvixPrefs;
using platform::QuorvixWebService;
using platformtest::PumpUntil;
using platformtest::PumpUntilSettled;
using platformtest::ScriptedReply;

// These texts are compared as whole strings with the popups and failure texts the service
// produces, so they have to match its wording exactly, the doubled space in the third one
// included.
constexpr const char* kSomethingWentWrong = "Something went wrong. Please try later.";
constexpr const char* kNoConnection = "There was an error. Please check your internet connection.";
constexpr const char* kUnauthorizedText =
    "You current session is unauthorized.  Please log back into Quorvix.";

// What one operation's callbacks received.
template <class T>
struct Outcome {
    // Lists rather than flags, because one operation can call back more than once: a 401 reports a
    // failure at once, and the repeat after the token refresh then reports its own result. Tests
    // check the counts.
    std::vector<T> successes;
    std::vector<std::string> failures;
    bool Called() const { return !successes.empty() || !failures.empty(); }
};

// Puts a web service component on a game object in a fresh runtime and replaces its surroundings:
// the address comes from base_, the UI is a recorder, and finished exchanges are collected. A test
// points base_ at a server before it makes its first request, scripts the replies, then pumps the
// runtime until the HTTP work has settled. After that it compares callbacks, popups, stored
// preferences and what the server received.
class WebServiceFixture : public platformtest::StoresFixture {
  protected:
    // The base SetUp has to run first, because device_ comes from it. The providers capture this
    // and are asked for their values later, so they follow changes that a test makes after SetUp.
    void SetUp() override {
        StoresFixture::SetUp();
        device_->deviceIdentifier = "device-test";
        rt_ = std::make_unique<engine::Runtime>();
        auto& go = engine::GameObject::Create("WebService");
        ws_ = &go.AddComponent<QuorvixWebService>();
        // Reads base_ at the time of the call, which lets a test set the address after SetUp, put
        // a proxy in between, or move to a new server within a loop.
        ws_->baseUrlProvider = [this] { return base_; };
        ws_->gameUidProvider = [] { return std::string("vanto"); };
        ws_->uiProvider = [this]() -> platform::WebServiceUI* { return &ui_; };
        // Records are appended as exchanges complete. The session tests rely on that order when
        // they index from the end of the list.
        ws_->OnExchangeCompleted.Add([this](const platform::ExchangeRecord& r) { exchanges_.push_back(r); });
        http_ = platform::HttpSystem::For(*rt_);
    }
    void TearDown() override {
        http_.reset();
        rt_.reset();
        StoresFixture::TearDown();
    }

    // Writes the session straight into the preferences without a request. The old token values,
    // the id 42 and the name let a test tell which items a later step replaced, cleared or left
    // alone. Live tests pass the tokens the server has just issued instead.
    void StoreSession(const std::string& access = "access-old", const std::string& refresh = "refresh-old") {
        QuorvixPrefs::SetAccessToken(access);
        QuorvixPrefs::SetRefreshToken(refresh);
        QuorvixPrefs::SetUserId(42);
        QuorvixPrefs::SetUsername("racer");
    }

    // Runs one credits request to its end, including any refresh and repeat it sets off, and
    // returns what the callbacks received. Both callbacks share ownership of the result, so a
    // callback that came after this function returned would still write to live memory.
    Outcome<platform::CheckCreditsResponse> Credits() {
        auto out = std::make_shared<Outcome<platform::CheckCreditsResponse>>();
        ws_->GetCredits(
            "42", [out](const platform::CheckCreditsResponse& r) { out->successes.push_back(r); },
            [out](const std::string& e) { out->failures.push_back(e); });
        // EXPECT is needed here: a gtest ASSERT contains a plain return, which does not compile in
        // a function that returns a value.
        EXPECT_TRUE(PumpUntilSettled(*rt_, *http_));
        return *out;
    }

    std::string base_;
    std::unique_ptr<engine::Runtime> rt_;
    // Not owned by the fixture. It points at the component that AddComponent returned in SetUp.
    QuorvixWebService* ws_ = nullptr;
    std::shared_ptr<platform::HttpSystem> http_;
    platformtest::RecordingUI ui_;
    std::vector<platform::ExchangeRecord> exchanges_;
};

// ---------------------------------------------------------------------------------------------
// Replies that fail: the failure path named, the popups named, nothing stored changed.

struct BadReplyCase {
    // Becomes the last part of the test name through the lambda at the end of the instantiation,
    // so it must be unique within the suite and made of characters gtest accepts in names, without
    // spaces or dashes.
    const char* name;
    // Chooses the operation: true runs GetFreeTokensCount, which is expected to show neither
    // loading bar nor popup, and false runs GetCredits, which shows the bar once.
    bool silent;
    int status;
    std::string body;
    std::string contentType;
    std::string expectedFailure;  // "" = the error text, checked to start with the status
    // Title and text of the one popup expected; nullopt means that no popup may appear.
    std::optional<std::pair<std::string, std::string>> popup;
};

// WithParamInterface adds the parameter to a fixture that already derives from gtest's Test class.
// TestWithParam would bring in a second Test base.
class BadReplyTest : public WebServiceFixture, public ::testing::WithParamInterface<BadReplyCase> {};

// Runs one table row against a fresh scripted server. Whatever the reply, the operation must call
// failure once and success not at all, leave the loading bar hidden, and keep the stored tokens
// and username.
TEST_P(BadReplyTest, TakesTheFailurePathAndChangesNothingStored) {
    const auto& c = GetParam();
    platformtest::ScriptedServer srv;
    base_ = srv.BaseUrl();
    StoreSession();
    // Has to name the endpoint of the operation chosen further down, or the scripted reply would
    // not be the one that the operation receives.
    const std::string path = c.silent ? "/ad_tokens" : "/show_credit";
    srv.On(path, ScriptedReply{c.status, c.body, c.contentType});

    std::vector<std::string> failures;
    int successes = 0;
    auto fail = [&](const std::string& e) { failures.push_back(e); };
    if (c.silent)
        ws_->GetFreeTokensCount([&](const auto&) { ++successes; }, fail);
    else
        ws_->GetCredits(
            "42", [&](const auto&) { ++successes; }, fail);
    // The callbacks hold references to local variables, so the requests have to finish before the
    // test body ends.
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));

    EXPECT_EQ(successes, 0);
    // ASSERT rather than EXPECT, because the next checks read failures[0].
    ASSERT_EQ(failures.size(), 1u);
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // "begins with". For NotFoundWithJson the status is 404 and the failure text must begin with
    // "404"; the words after it are left open.
    if (c.expectedFailure.empty())
        EXPECT_EQ(failures[0].rfind(std::to_string(c.status), 0), 0u) << failures[0];
    else
        EXPECT_EQ(failures[0], c.expectedFailure);
    if (c.popup) {
        ASSERT_EQ(ui_.popups.size(), 1u);
        EXPECT_EQ(ui_.popups[0], *c.popup);
    } else {
        EXPECT_TRUE(ui_.popups.empty());
    }
    EXPECT_FALSE(ui_.loadingBar);
    // The bar was shown once for a normal operation, and the check before this one proves that it
    // was also taken down on the failure path.
    EXPECT_EQ(ui_.loadingBarShows, c.silent ? 0 : 1);
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "access-old");
    EXPECT_EQ(QuorvixPrefs::RefreshToken(), "refresh-old");
    EXPECT_EQ(QuorvixPrefs::Username(), "racer");
    // None of the rows uses status 401, so no reply here may set off a token refresh.
    EXPECT_EQ(srv.Requests("/refresh").size(), 0u);
}

// 9 << 20 is 9,437,184 spaces. They sit inside a JSON string that is well formed, so the row fails
// because of its size and not because of its syntax.
const std::string kBig(9u << 20, ' ');
const auto kWentWrongPopup = std::make_optional(std::make_pair(std::string("ERROR"), std::string(kSomethingWentWrong)));

// The rows fall into three groups. A 200 whose body does not decode gives the general error text;
// 1e308 belongs here, since it is valid JSON but out of range for the credits field. A body over
// the size limit has its own failure text and the connection popup. An error status gives a
// failure that starts with the number, and its popup shows the server's message if the body was
// JSON, or else the connection text.
INSTANTIATE_TEST_SUITE_P(
    Replies, BadReplyTest,
    ::testing::Values(
        // A reply that does not decode shows the transport's error at once.
        BadReplyCase{"Empty200", false, 200, "", "application/json", kSomethingWentWrong, kWentWrongPopup},
        BadReplyCase{"NotJson", false, 200, "<html>oops</html>", "text/html", kSomethingWentWrong, kWentWrongPopup},
        BadReplyCase{"WrongType", false, 200, R"({"success":"true","data":{"credits":"lots"}})",
                     "application/json", kSomethingWentWrong, kWentWrongPopup},
        BadReplyCase{"NumberOutOfRange", false, 200, R"({"success":"true","data":{"credits":1e308}})",
                     "application/json", kSomethingWentWrong, kWentWrongPopup},
        BadReplyCase{"Truncated", false, 200, R"({"success":"true","data":{"cred)", "application/json",
                     kSomethingWentWrong, kWentWrongPopup},
        BadReplyCase{"NotAnObject", false, 200, R"([1,2,3])", "application/json", kSomethingWentWrong,
                     kWentWrongPopup},
        BadReplyCase{"SilentNotJson", true, 200, "<html>oops</html>", "text/html", kSomethingWentWrong,
                     std::nullopt},
        BadReplyCase{"OverSizeLimit", false, 200, "{\"success\":\"true\",\"message\":\"" + kBig + "\"}",
                     "application/json", "Reply body too large",
                     std::make_pair(std::string("ERROR"), std::string(kNoConnection))},
        BadReplyCase{"NotFoundWithJson", false, 404, R"({"success":"false","message":"No such tournament"})",
                     "application/json", "",
                     std::make_pair(std::string("ERROR"), std::string("No such tournament"))},
        BadReplyCase{"NotFoundWithoutJson", false, 404, "Not here", "text/plain", "",
                     std::make_pair(std::string("ERROR"), std::string(kNoConnection))},
        BadReplyCase{"Silent500", true, 500, R"({"success":"false","message":"boom"})", "application/json",
                     "", std::nullopt},
        BadReplyCase{"Silent500NoBody", true, 500, "", "text/plain", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The success callback means that a reply was received and decoded, not that the server agreed.
// Callers have to check IsSuccess(), because a 200 with success "false" arrives here without a
// popup. The unknown "extra" member must not break decoding.
TEST_F(WebServiceFixture, RefusalIn200ReachesTheSuccessCallbackWithoutPopup) {
    platformtest::ScriptedServer srv;
    base_ = srv.BaseUrl();
    srv.On("/show_credit", ScriptedReply{200, R"({"success":"false","message":"nope","extra":{"x":[1]}})"});
    auto out = Credits();
    ASSERT_EQ(out.successes.size(), 1u);
    EXPECT_EQ(out.successes[0].success, "false");
    EXPECT_FALSE(out.successes[0].IsSuccess());
    EXPECT_EQ(out.successes[0].message, "nope");
    EXPECT_TRUE(out.failures.empty());
    EXPECT_TRUE(ui_.popups.empty());
}

// The reply has no data member, so value() on the empty optional throws std::bad_optional_access
// inside the caller's callback. The exception must not escape into the pump: the service turns it
// into one call of the failure callback with the general error text.
TEST_F(WebServiceFixture, SuccessCallbackThatFailsBecomesTheFailureCallback) {
    platformtest::ScriptedServer srv;
    base_ = srv.BaseUrl();
    srv.On("/show_credit", ScriptedReply{200, R"({"success":"true"})"});
    std::vector<std::string> failures;
    ws_->GetCredits(
        "", [](const platform::CheckCreditsResponse& r) { (void)r.data.value(); },  // no data: throws
        [&](const std::string& e) { failures.push_back(e); });
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    EXPECT_EQ(failures, std::vector<std::string>{kSomethingWentWrong});
}

TEST_F(WebServiceFixture, NetworkFailureWithoutStatusShowsTheConnectionText) {
    base_ = "http://127.0.0.1:1";  // nothing listens there
    StoreSession();
    auto out = Credits();
    ASSERT_EQ(out.failures.size(), 1u);
    // A transport error has no HTTP status at the front of its text, and StatusOf reports that as
    // 0. This is how a lost connection is told apart from a 401, and the stored session is left as
    // it was.
    EXPECT_EQ(QuorvixWebService::StatusOf(out.failures[0]), 0);
    ASSERT_EQ(ui_.popups.size(), 1u);
    EXPECT_EQ(ui_.popups[0], std::make_pair(std::string("ERROR"), std::string(kNoConnection)));
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "access-old");
}

// ---------------------------------------------------------------------------------------------
// The session: 401, refresh, repeat.

TEST_F(WebServiceFixture, UnauthorizedOnRefreshItselfEndsTheSessionWithoutTheLandingWindow) {
    platformtest::ScriptedServer srv;
    base_ = srv.BaseUrl();
    StoreSession();
    // Both endpoints answer 401, so the first request starts a refresh and the refresh itself is
    // then unauthorized. That has to end the session rather than start another round.
    srv.On("/show_credit", ScriptedReply{401, R"({"success":"false","message":"Session expired"})"});
    srv.On("/refresh", ScriptedReply{401, R"({"success":"false","message":"Session expired"})"});
    auto out = Credits();

    // One failure, in contrast to the flows where the refresh succeeds: without a new token there
    // is no repeat that could report a second time.
    ASSERT_EQ(out.failures.size(), 1u);
    EXPECT_EQ(out.failures[0].rfind("401", 0), 0u);
    EXPECT_EQ(srv.Requests("/refresh").size(), 1u);  // the second refresh is refused before sending
    EXPECT_EQ(srv.Requests("/show_credit").size(), 1u);
    ASSERT_EQ(ui_.popups.size(), 1u);
    EXPECT_EQ(ui_.popups[0], std::make_pair(std::string("Unauthorized"), std::string(kUnauthorizedText)));
    EXPECT_TRUE(ui_.landing.empty());
    // Ending the session empties both tokens and the username, so a later request cannot go out
    // with the rejected token.
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "");
    EXPECT_EQ(QuorvixPrefs::RefreshToken(), "");
    EXPECT_EQ(QuorvixPrefs::Username(), "");
    EXPECT_EQ(QuorvixPrefs::UserId(), 42);  // survives ClearPrefs
}

// /show_credit answers 401 whatever token it is given. The expected run is a request with the old
// token, one refresh, one repeat with the new token, and then a stop. Without the limit of one
// repeat, the second 401 would lead to another refresh and so on without end.
TEST_F(WebServiceFixture, RefreshSendsBothTokensAndARepeatThatFailsAgainIsNotRefreshedTwice) {
    platformtest::ScriptedServer srv;
    base_ = srv.BaseUrl();
    StoreSession();
    srv.On("/show_credit", ScriptedReply{401, R"({"success":"false","message":"Still no"})"});
    srv.On("/refresh",
           ScriptedReply{200, R"({"success":"true","data":{"token":"access-new","refresh":"refresh-new"}})"});
    auto out = Credits();

    const auto refreshes = srv.Requests("/refresh");
    ASSERT_EQ(refreshes.size(), 1u);
    // Compared as a whole string, so the order of the members is fixed as well. Both values are
    // the old ones, as stored before the refresh.
    EXPECT_EQ(refreshes[0].body, R"({"token":"access-old","refresh":"refresh-old"})");
    EXPECT_EQ(refreshes[0].query, "appGameUid=vanto");
    const auto credits = srv.Requests("/show_credit");
    ASSERT_EQ(credits.size(), 2u);
    EXPECT_EQ(credits[0].Header("Authorization"), "Bearer access-old");
    EXPECT_EQ(credits[1].Header("Authorization"), "Bearer access-new");
    EXPECT_EQ(out.failures.size(), 2u);  // once at once, once for the failed repeat
    // Two failures were reported but a single popup was shown, so the player does not see the same
    // refusal twice.
    ASSERT_EQ(ui_.popups.size(), 1u);
    EXPECT_EQ(ui_.popups[0], std::make_pair(std::string("ERROR"), std::string("Still no")));
    // The tokens from the refresh stay stored although the repeat failed. A 401 on the repeat does
    // not count as the end of the session.
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "access-new");
    EXPECT_FALSE(ws_->isRefreshingToken);
}

TEST_F(WebServiceFixture, RefusedOrUnreadableRefreshReplies) {
    platformtest::ScriptedServer srv;
    base_ = srv.BaseUrl();
    srv.On("/show_credit", ScriptedReply{401, "{}"});

    // A refusal ends the session; the flag stays set until the next request is admitted.
    StoreSession();
    // This 200 was decoded and says no, which is a real refusal. It has the same effect as a 401
    // from the refresh: the session is cleared and the player is told.
    srv.On("/refresh", ScriptedReply{200, R"({"success":"false","message":"no"})"});
    Credits();
    ASSERT_EQ(ui_.popups.size(), 1u);
    EXPECT_EQ(ui_.popups[0].first, "Unauthorized");
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "");
    EXPECT_TRUE(ws_->isRefreshingToken);

    // A reply that does not decode changes nothing stored and repeats nothing: it is tried
    // again, and given up as an unreachable server.
    ui_.popups.clear();
    StoreSession();
    // The number of entries sets the number of further tries: one pause allows two tries in total.
    // The short value keeps the test from waiting long.
    ws_->refreshRetrySeconds = {0.05f};
    // The outer brace is left open and the token is a number, so the body cannot be read as a
    // refusal or as new tokens.
    srv.On("/refresh", ScriptedReply{200, R"({"success":"true","data":{"token":7})"});
    // The server keeps its record from the first half of the test, so the second half counts from
    // here. Ending at before + 1 shows that the new request was sent once and not repeated.
    const size_t before = srv.Requests("/show_credit").size();
    Credits();
    ASSERT_EQ(ui_.popups.size(), 1u);
    EXPECT_EQ(ui_.popups[0].first, "ERROR");
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "access-old");
    EXPECT_EQ(QuorvixPrefs::RefreshToken(), "refresh-old");
    EXPECT_EQ(srv.Requests("/show_credit").size(), before + 1);
}

// A refresh that fails on the way (no reply, a reply lost after the server answered, a server
// error, a reply that does not read) is no refusal: the tokens stay, the refresh is tried again
// after a pause, and the waiting request is repeated with the new token once it gets through.
TEST_F(WebServiceFixture, RefreshFailingOnTheWayKeepsTheSessionAndIsTriedAgain) {
    using vantotest::Fault;
    using vantotest::FaultStep;
    // One way for the first refresh to go wrong, with a label that SCOPED_TRACE adds to failure
    // messages so that the failing row can be found.
    struct Case {
        const char* name;
        FaultStep step;
    };
    const Case cases[] = {
        {"503", {Fault::Status, 503, R"({"success":"false","message":"busy"})"}},
        {"500", {Fault::Status, 500, R"({"success":"false","message":"db down"})"}},
        {"408", {Fault::Status, 408, ""}},
        {"429", {Fault::Status, 429, ""}},
        {"404", {Fault::Status, 404, "not here"}},
        {"413", {Fault::Status, 413, ""}},
        {"empty object", {Fault::Status, 200, "{}"}},
        {"not json", {Fault::Status, 200, "<html>"}},
        {"redirect", {Fault::Redirect}},
        {"dropped", {Fault::Drop}},
        {"reply lost", {Fault::LoseReply}},
        {"body cut", {Fault::CutBody}},
    };
    // Server and proxy are new for each case, so their request counts start at zero. The popups
    // and the stored session live in the fixture and have to be reset by hand.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platformtest::ScriptedServer srv;
        // The port is the text after the last colon of the address. The search runs from the end
        // because the scheme, "http:", contains a colon too.
        vantotest::FaultProxy proxy("127.0.0.1", std::stoi(srv.BaseUrl().substr(srv.BaseUrl().rfind(':') + 1)));
        base_ = proxy.BaseUrl();
        ui_.popups.clear();
        StoreSession();
        // The answer depends on the token presented, so a success proves that the repeat carried
        // the refreshed access token and was not just sent again unchanged.
        srv.On("/show_credit", [](const platformtest::RecordedRequest& r) {
            return r.Header("Authorization") == "Bearer access-new"
                       ? ScriptedReply{200, R"({"success":"true","data":{"credits":5}})"}
                       : ScriptedReply{401, R"({"success":"false","message":"Session expired"})"};
        });
        srv.On("/refresh",
               ScriptedReply{200, R"({"success":"true","data":{"token":"access-new","refresh":"refresh-new"}})"});
        // The fault applies to one refresh attempt. The next one reaches the scripted server,
        // which gives the two attempts expected below.
        proxy.On("POST /refresh", 1, c.step);
        ws_->refreshRetrySeconds = {0.05f, 0.05f};
        auto out = Credits();
        EXPECT_EQ(out.successes.size(), 1u);
        EXPECT_EQ(proxy.Attempts("POST /refresh"), 2);
        // The waiting request recovered by itself, so neither the first 401 nor the failed refresh
        // may be shown to the player.
        EXPECT_TRUE(ui_.popups.empty());
        EXPECT_EQ(QuorvixPrefs::AccessToken(), "access-new");
        EXPECT_EQ(QuorvixPrefs::RefreshToken(), "refresh-new");
        EXPECT_EQ(QuorvixPrefs::Username(), "racer");
    }
}

// A refresh that keeps failing on the way: the waiting request fails as an unreachable server
// does, and the session is still there for the next request.
TEST_F(WebServiceFixture, RefreshThatNeverGetsThroughFailsTheRequestAndKeepsTheSession) {
    platformtest::ScriptedServer srv;
    base_ = srv.BaseUrl();
    StoreSession();
    srv.On("/show_credit", ScriptedReply{401, "{}"});
    srv.On("/refresh", ScriptedReply{503, R"({"success":"false","message":"busy"})"});
    // Two pauses allow three refresh attempts: the first, then one after each pause.
    ws_->refreshRetrySeconds = {0.05f, 0.05f};
    auto out = Credits();
    EXPECT_EQ(srv.Requests("/refresh").size(), 3u);  // the first try and two more
    EXPECT_EQ(out.failures.size(), 2u);               // the 401 at once, the repeat given up
    ASSERT_EQ(ui_.popups.size(), 1u);
    // The player sees the connection text and not "busy", the message of the refresh reply,
    // because the request they made failed for want of a reachable server.
    EXPECT_EQ(ui_.popups[0], std::make_pair(std::string("ERROR"), std::string(kNoConnection)));
    EXPECT_TRUE(ui_.landing.empty());
    // Cleared after giving up, so the next request can try a refresh with the tokens that were
    // kept.
    EXPECT_FALSE(ws_->isRefreshingToken);
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "access-old");
    EXPECT_EQ(QuorvixPrefs::RefreshToken(), "refresh-old");
}

// A refresh sends both tokens, and here no refresh token is stored. The 401 is therefore passed on
// as a plain failure: no refresh, no popup, and the access token is not cleared.
TEST_F(WebServiceFixture, UnauthorizedWithoutStoredTokensOnlyFails) {
    platformtest::ScriptedServer srv;
    base_ = srv.BaseUrl();
    QuorvixPrefs::SetAccessToken("only-access");
    srv.On("/show_credit", ScriptedReply{401, "{}"});
    auto out = Credits();
    EXPECT_EQ(out.failures.size(), 1u);
    EXPECT_TRUE(ui_.popups.empty());
    EXPECT_TRUE(srv.Requests("/refresh").empty());
    EXPECT_EQ(QuorvixPrefs::AccessToken(), "only-access");
}

TEST_F(WebServiceFixture, TwoOverlappingRequestsShareOneLoadingBarSwitch) {
    platformtest::ScriptedServer srv;
    base_ = srv.BaseUrl();
    // The last argument holds this reply back, so the tournaments reply arrives first. Without the
    // delay the order of the two would be left to chance.
    srv.On("/show_credit",
           ScriptedReply{200, R"({"success":"true","data":{"credits":5}})", "application/json", 400});
    srv.On("/view_all_tournaments", ScriptedReply{200, R"({"success":"true","data":[]})"});
    // The last two start as true although the test expects false, so those checks can pass only if
    // the values were really written.
    bool slowDone = false, fastDone = false, barAfterFast = true, slowDoneAtFast = true;
    ws_->GetCredits(
        "", [&](const auto&) { slowDone = true; }, nullptr);
    ws_->GetLevels(
        "vanto", platform::GameType::OFFLINE,
        [&](const auto&) {
            fastDone = true;
            // Taken inside the callback, so frames that run later cannot change the answer to
            // which request finished first.
            slowDoneAtFast = slowDone;
        },
        nullptr);
    // Checked before the runtime is pumped: the bar has to go up during the call itself, not when
    // the request is sent or answered.
    EXPECT_TRUE(ui_.loadingBar);
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return fastDone; }));
    barAfterFast = ui_.loadingBar;
    EXPECT_FALSE(slowDoneAtFast);
    EXPECT_FALSE(barAfterFast);  // the first to complete hides it although the other still runs
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return slowDone; }));
    EXPECT_FALSE(ui_.loadingBar);
}

// ---------------------------------------------------------------------------------------------
// Against the game API server: a whole session, with the log watched.

class LiveServerTest : public WebServiceFixture {
  protected:
    // The base SetUp goes first because the database is placed in its dir_. base_ can be set only
    // after Start, when the server's address is known.
    void SetUp() override {
        WebServiceFixture::SetUp();
        server::ServerOptions o;
        o.dbPath = (dir_ / "server.db").string();
        // The tournament starts 100 seconds before the test clock's first value, 1,800,000,000,
        // and lasts 100,000 seconds. It is still running after a test has moved the clock on by an
        // hour once or twice.
        o.configJson =
            R"({"games":["vanto"],"guestStartingBalance":20,"facebookSecret":"fb-test-secret","tournaments":[
            {"key":"free","name":"Free Run","entryFee":0,"f2p":true,"start":1799999900,"durationSeconds":100000,
             "level":"3"}]})";
        // Access tokens last 60 seconds on the test clock, so a step of 3600 makes them expire
        // without any real waiting.
        o.accessTokenSeconds = 60;
        // The server takes its time from now_, so a test moves the server's clock simply by adding
        // to that field.
        o.clock = [this] { return now_.load(); };
        o.threads = 4;
        o.synchronousFull = false;
        o.passwordOpsLimit = 1;
        o.passwordMemLimit = 8192;
        o.settleIntervalSeconds = 1;
        // Kept so that a test can start a second server on the same database, configuration and
        // clock.
        options_ = o;
        server_ = std::make_unique<server::GameApiServer>(o);
        // A fatal failure in SetUp makes gtest skip the test body, while TearDown still runs;
        // server_ is already set by then, so its Stop call has an object.
        ASSERT_TRUE(server_->Start());
        base_ = server_->BaseUrl();
    }
    // The base TearDown resets http_ and rt_ once more, which does nothing to pointers that are
    // already empty.
    void TearDown() override {
        http_.reset();  // the client's connections close before the server stops
        rt_.reset();
        server_->Stop();
        WebServiceFixture::TearDown();
    }
    // Atomic because the test changes it while the server, which runs on threads of its own, may
    // be reading it.
    std::atomic<std::int64_t> now_{1'800'000'000};
    server::ServerOptions options_;
    std::unique_ptr<server::GameApiServer> server_;
};

TEST_F(LiveServerTest, ExpiredSessionIsRefreshedAndRepeatedAndNoSecretReachesTheLog) {
    std::vector<std::string> lines;
    // Added before the registration, whose reply brings the first tokens, so that exchange is
    // watched as well. The sink writes to a local vector and must be removed before that vector
    // goes away.
    const int sink =
        engine::Log::AddSink([&](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });

    std::optional<platform::RegisterFirstTimeResponse> guest;
    ws_->RegisterNewUser([&](const auto& r) { guest = r; }, nullptr);
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    ASSERT_TRUE(guest && guest->IsSuccess() && guest->data);
    StoreSession(guest->data->token, guest->data->refresh);

    now_ += 3600;  // the access token has expired; the refresh token has not
    // Registration may have shown the bar too; setting the count to zero leaves just the three
    // exchanges of the refresh flow.
    ui_.loadingBarShows = 0;
    // Both callbacks write to the same list, which makes their order testable: the failure for the
    // 401 has to come before the success of the repeat. substr(0, 3) keeps only the status from
    // the failure text.
    std::vector<std::string> order;
    ws_->GetCredits(
        "", [&](const platform::CheckCreditsResponse& r) { order.push_back("success " + r.success); },
        [&](const std::string& e) { order.push_back("failure " + e.substr(0, 3)); });
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    engine::Log::RemoveSink(sink);

    EXPECT_EQ(order, (std::vector<std::string>{"failure 401", "success true"}));
    // Four exchanges at least: registration, the 401, the refresh and the repeat. The last three
    // are read from the end, so with n = 4 they are at positions 1, 2 and 3, and ASSERT keeps the
    // indices within the list.
    ASSERT_GE(exchanges_.size(), 4u);
    const auto n = exchanges_.size();
    EXPECT_EQ(exchanges_[n - 3].status, 401);
    EXPECT_NE(exchanges_[n - 2].url.find("/refresh"), std::string::npos);
    EXPECT_EQ(exchanges_[n - 2].status, 200);
    EXPECT_TRUE(exchanges_[n - 1].isRepeat);
    EXPECT_EQ(exchanges_[n - 1].status, 200);
    EXPECT_EQ(ui_.loadingBarShows, 3);  // the request, the refresh, the repeat
    EXPECT_TRUE(ui_.popups.empty());
    const std::string access = QuorvixPrefs::AccessToken(), refresh = QuorvixPrefs::RefreshToken();
    EXPECT_NE(access, guest->data->token);
    EXPECT_FALSE(access.empty());

    ASSERT_FALSE(lines.empty());
    // Looks for the old and the new tokens in every captured line. An empty token would be found
    // at position 0 and fail too, so the check cannot pass merely because a token is missing.
    for (const auto& l : lines)
        for (const std::string& secret : {guest->data->token, guest->data->refresh, access, refresh})
            EXPECT_EQ(l.find(secret), std::string::npos) << "secret in the log line: " << l;
    // Shows that the search above had something to search: the refresh address and a masked reply
    // really were logged, so the tokens are absent because they were masked and not because
    // logging was off.
    bool sawUrl = false, sawReply = false;
    for (const auto& l : lines) {
        sawUrl = sawUrl || l.find("Api url for tournament is :" + base_ + "/refresh") != std::string::npos;
        sawReply =
            sawReply || (l.find("RESPONSE:") != std::string::npos && l.find("********") != std::string::npos);
    }
    EXPECT_TRUE(sawUrl);
    EXPECT_TRUE(sawReply);
}

// Several requests meet the expired session at once: one refresh, every request repeated once
// with its token, the player still logged in (a second refresh would have presented the refresh
// token the first had used up, been refused, and ended a live session).
TEST_F(LiveServerTest, RequestsMeetingAnExpiredSessionTogetherShareOneRefresh) {
    std::optional<platform::RegisterFirstTimeResponse> guest;
    ws_->RegisterNewUser([&](const auto& r) { guest = r; }, nullptr);
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    ASSERT_TRUE(guest && guest->IsSuccess() && guest->data);
    StoreSession(guest->data->token, guest->data->refresh);

    now_ += 3600;
    // Drops the registration's records, so the counts below cover the four requests alone.
    exchanges_.clear();
    int successes = 0, failures = 0;
    // All four calls are made before the runtime is pumped again, so they start out with the same
    // expired token.
    for (int i = 0; i < 4; ++i)
        ws_->GetCredits(
            "", [&](const platform::CheckCreditsResponse& r) { successes += r.IsSuccess(); },
            [&](const std::string&) { ++failures; });
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));

    int refreshes = 0, repeats = 0;
    // The expected list has nine records: four 401s, one refresh and four repeats. The comparisons
    // give 0 or 1 and are added up directly.
    for (const auto& e : exchanges_) {
        refreshes += e.url.find("/refresh") != std::string::npos;
        repeats += e.isRepeat && e.status == 200;
    }
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(repeats, 4);
    EXPECT_EQ(successes, 4);
    EXPECT_EQ(failures, 4);  // each first attempt's 401, as before
    EXPECT_TRUE(ui_.popups.empty());
    EXPECT_FALSE(QuorvixPrefs::AccessToken().empty());
    EXPECT_NE(QuorvixPrefs::AccessToken(), guest->data->token);

    // A request that went out with the old token and comes back after the refresh is repeated
    // with the new one, without a refresh of its own.
    now_ += 3600;
    exchanges_.clear();
    // No failure callback is passed, so the first 401 of this request has nobody to report to, and
    // the repeat must still reach the success callback.
    ws_->GetCredits("", [&](const platform::CheckCreditsResponse& r) { successes += r.IsSuccess(); }, nullptr);
    ws_->GetCredits("", [&](const platform::CheckCreditsResponse& r) { successes += r.IsSuccess(); }, nullptr);
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    refreshes = 0;
    for (const auto& e : exchanges_) refreshes += e.url.find("/refresh") != std::string::npos;
    EXPECT_EQ(refreshes, 1);
    // The counter runs on from the first part: four successes there and two here.
    EXPECT_EQ(successes, 6);
    EXPECT_TRUE(ui_.popups.empty());
}

// A sign-in that answers at once with the identity it was given.
class ScriptedFacebook : public platform::FacebookSignIn {
  public:
    // Public so that a test can replace the assertion between two calls; Login and Register pass
    // on whatever it holds at that moment.
    platform::FacebookIdentity identity;
    void Login(OnIdentity ok, OnError) override { ok(identity); }
    void Register(OnIdentity ok, OnError) override { ok(identity); }
    void Logout() override {}
};

// The sign-in's signed assertion travels with the Facebook operations: the server registers the
// guest's Facebook account and then logs it in; without the assertion the login is refused.
// The server is killed right after it answered a request's 401, so the refresh finds nothing
// listening; it comes back (another process, the same database): the session goes on.
TEST_F(LiveServerTest, ServerKilledAfterItsUnauthorizedReplyDoesNotEndTheSession) {
    // The proxy keeps one address for the client while the server behind it stops and comes back
    // at another port.
    const int port = std::stoi(base_.substr(base_.rfind(':') + 1));
    vantotest::FaultProxy proxy("127.0.0.1", port);
    base_ = proxy.BaseUrl();
    std::optional<platform::RegisterFirstTimeResponse> guest;
    ws_->RegisterNewUser([&](const auto& r) { guest = r; }, nullptr);
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    ASSERT_TRUE(guest && guest->IsSuccess() && guest->data);
    StoreSession(guest->data->token, guest->data->refresh);
    now_ += 3600;

    std::atomic<bool> killed{false};
    // Runs once the server's reply has passed through the proxy. exchange returns the earlier
    // value, so Stop is called for the first 401 on /show_credit and not for later ones.
    proxy.AfterForward([&](const vantotest::ProxiedExchange& e) {
        if (e.path == "/show_credit" && e.upstreamStatus == 401 && !killed.exchange(true)) server_->Stop();
    });
    // Five pauses allow up to six attempts over about 4.1 seconds, and the restarted server has to
    // be reachable within that time for the session to be saved.
    ws_->refreshRetrySeconds = {0.3f, 0.3f, 0.5f, 1.0f, 2.0f};
    Outcome<platform::CheckCreditsResponse> out;
    ws_->GetCredits(
        "", [&](const platform::CheckCreditsResponse& r) { out.successes.push_back(r); },
        [&](const std::string& e) { out.failures.push_back(e); });
    // Waits for the first refresh attempt to be counted before the server is brought back, so that
    // the attempt meets the outage and not the new server.
    ASSERT_TRUE(PumpUntil(*rt_, [&] { return killed.load() && proxy.Attempts("POST /refresh") >= 1; }));
    // Back on the same database, at another port.
    server_ = std::make_unique<server::GameApiServer>(options_);
    ASSERT_TRUE(server_->Start());
    // The new server has its own port. Until the proxy is told about it, the refresh attempts keep
    // going to the old one.
    proxy.SetUpstream("127.0.0.1", server_->Port());
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_, 20));

    EXPECT_EQ(out.successes.size(), 1u);
    // A lower bound, because the number of attempts that fail during the restart depends on
    // timing.
    EXPECT_GE(proxy.Attempts("POST /refresh"), 2);
    for (const auto& p : ui_.popups) EXPECT_NE(p.first, "Unauthorized");
    EXPECT_FALSE(QuorvixPrefs::AccessToken().empty());
    EXPECT_NE(QuorvixPrefs::RefreshToken(), guest->data->refresh);  // rotated, and kept
}

// Runs three sign-ins with the same identity: register with an assertion, log in with a new one,
// then log in with none. The outcomes go into one list, so their order is checked as well as their
// results.
TEST_F(LiveServerTest, FacebookSignInAssertionRegistersAndLogsInAndItsAbsenceIsRefused) {
    std::optional<platform::RegisterFirstTimeResponse> guest;
    ws_->RegisterNewUser([&](const auto& r) { guest = r; }, nullptr);
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    ASSERT_TRUE(guest && guest->IsSuccess() && guest->data);
    StoreSession(guest->data->token, guest->data->refresh);

    auto fb = std::make_shared<ScriptedFacebook>();
    // The assertion is signed with the secret from the server's configuration. Its times are taken
    // from now_ because the server judges them by that clock; times from the real clock would not
    // fit.
    fb->identity = {
        "fb-7", "Fay", "fay@example.com", "",
        engine::net::SignFacebookAssertion({"fb-7", now_.load(), now_.load() + 600, {}}, "fb-test-secret")};
    ws_->fbHelper = fb;
    std::vector<std::string> outcomes;
    auto fail = [&](const std::string& e) { outcomes.push_back("failure " + e.substr(0, 3)); };
    ws_->RegisterFB([&](const platform::RegisterResponse& r) { outcomes.push_back("register " + r.success); },
                    fail);
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    // Each assertion is taken once: the log-in comes with the next sign-in's.
    fb->identity.assertion =
        engine::net::SignFacebookAssertion({"fb-7", now_.load(), now_.load() + 600, {}}, "fb-test-secret");
    ws_->LoginFB([&](const platform::LoginResponse& r) { outcomes.push_back("login " + r.success); }, fail);
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    // Only the assertion is taken away. The identity is otherwise unchanged, so the refusal comes
    // from the missing signature.
    fb->identity.assertion.clear();
    ws_->LoginFB([&](const platform::LoginResponse& r) { outcomes.push_back("login " + r.success); }, fail);
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    // The refusal comes twice: the 401 itself, and the one repeat after the session's refresh.
    EXPECT_EQ(outcomes,
              (std::vector<std::string>{"register true", "login true", "failure 401", "failure 401"}));
}

// A wrong password also answers 401, which looks like an expired session to the client. With guest
// tokens stored it therefore refreshes once, sends the log-in again, is refused again, and stops
// there.
TEST_F(LiveServerTest, WrongPasswordWithAGuestSessionIsRefusedAfterOneRefreshAndOneRepeat) {
    std::optional<platform::RegisterFirstTimeResponse> guest;
    ws_->RegisterNewUser([&](const auto& r) { guest = r; }, nullptr);
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    ASSERT_TRUE(guest && guest->data);
    StoreSession(guest->data->token, guest->data->refresh);

    std::vector<std::string> lines;
    const int sink =
        engine::Log::AddSink([&](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
    int failures = 0, successes = 0;
    ws_->LoginEmail(
        "nobody@example.com", "Wrong-Password-1", [&](const auto&) { ++successes; },
        [&](const std::string&) { ++failures; });
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    engine::Log::RemoveSink(sink);

    EXPECT_EQ(successes, 0);
    // One for the first 401 and one for the refused repeat.
    EXPECT_EQ(failures, 2);
    int logins = 0, refreshes = 0;
    for (const auto& e : exchanges_) {
        // The question mark belongs to the search text, so that a longer path which merely starts
        // with /login is not counted.
        logins += e.url.find("/login?") != std::string::npos;
        refreshes += e.url.find("/refresh?") != std::string::npos;
    }
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(ui_.popups.size(), 1u);
    // The title is "ERROR" and not "Unauthorized": a mistyped password must not look like the end
    // of the guest's session.
    EXPECT_EQ(ui_.popups[0].first, "ERROR");
    // The password also travels in encoded form in the Basic header, and that form is easily
    // turned back into text. substr(6) drops the word "Basic" and its space, and the log is
    // searched for the rest.
    const std::string basic = QuorvixWebService::Authenticate("nobody@example.com", "Wrong-Password-1");
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("Wrong-Password-1"), std::string::npos) << l;
        EXPECT_EQ(l.find(basic.substr(6)), std::string::npos) << l;
    }
}

// ---------------------------------------------------------------------------------------------
// Pictures.

TEST_F(WebServiceFixture, FetchImage) {
    platformtest::ScriptedServer srv;
    base_ = srv.BaseUrl();
    engine::render::Texture tex(3, 2);
    auto& px = tex.MutablePixels();
    // Three by two pixels of four bytes make 24 bytes, and the largest value is 23 * 11 = 253. It
    // fits in a byte, so all values differ and a swapped channel or row would show up in the
    // comparison.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 11);
    const std::string png = platform::EncodePNG(tex);
    ASSERT_FALSE(png.empty());
    srv.On("/pic.png", ScriptedReply{200, png, "image/png"});
    // The content type claims a picture while the body is plain text, so the failure has to come
    // from the decoder.
    srv.On("/not-a-pic.png", ScriptedReply{200, "hello", "image/png"});
    srv.On("/gone.png", ScriptedReply{404, "", "text/plain"});
    // Has to exist before the fetches start, so that the decoding they cause is recorded.
    engine::OffLoopWorkWatch decodes;

    int calls = 0;
    // An empty address calls neither callback and starts no task, so a caller that waits for one
    // of them would wait forever.
    ws_->FetchImage(
        "", [&](auto) { ++calls; }, [&](auto) { ++calls; }, false);
    EXPECT_EQ(rt_->taskCount(), 0u);

    std::shared_ptr<engine::render::Texture> got;
    std::vector<std::string> failures;
    ws_->FetchImage(
        base_ + "/pic.png", [&](auto t) { got = t; }, [&](auto e) { failures.push_back(e); }, true);
    ws_->FetchImage(
        base_ + "/not-a-pic.png", [&](auto) { ++calls; }, [&](auto e) { failures.push_back(e); }, true);
    ws_->FetchImage(
        base_ + "/gone.png", [&](auto) { ++calls; }, [&](auto e) { failures.push_back(e); }, false);
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->width(), 3);
    // PNG is lossless, so the decoded bytes have to equal the original ones exactly.
    EXPECT_EQ(got->pixels(), tex.pixels());
    // One for the body that does not decode and one for the 404.
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_TRUE(ui_.popups.empty());  // pictures never show popups
    // Of the fetches with an address, the last one alone passed false as its final argument, and
    // it accounts for the single show. The empty address passed false too, but stopped before
    // showing the bar.
    EXPECT_EQ(ui_.loadingBarShows, 1);
    // With no stored token GetBearerToken still gives the word "Bearer" and a space, so an empty
    // value here means that picture requests do not use it at all.
    for (const auto& r : srv.Requests()) EXPECT_EQ(r.Header("Authorization"), "");
    // Both replies were decoded, and neither on the thread that runs the frames.
    EXPECT_EQ(decodes.entries().size(), 2u);
    // Decoding on the frame thread would hold up the frames while a large picture is unpacked.
    EXPECT_TRUE(decodes.RanOn(std::this_thread::get_id()).empty());
}

// Checks the multipart body at the level of bytes, which is why it uses a server that keeps the
// raw head and body of the request.
TEST_F(WebServiceFixture, UploadProfilePicSendsOnePartAndTheClosingDelimiter) {
    platformtest::RawCaptureServer srv(200, R"({"success":"true","data":"ok"})");
    base_ = srv.BaseUrl();
    StoreSession();
    auto tex = std::make_shared<engine::render::Texture>(2, 2);
    // Two by two pixels of four bytes each are 16 bytes.
    tex->MutablePixels().assign(16, 200);
    std::string reply;
    std::vector<std::string> failures;
    std::vector<std::string> lines;
    const int sink =
        engine::Log::AddSink([&](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
    // Unlike the other operations, this one hands back a task, and it has to be given to the
    // runtime to run.
    rt_->StartTask(ws_->UploadProfilePic(
        tex, [&](const std::string& r) { reply = r; }, [&](const std::string& e) { failures.push_back(e); }));
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    engine::Log::RemoveSink(sink);
    // The callback receives the reply's text as it came, not a decoded object.
    EXPECT_EQ(reply, R"({"success":"true","data":"ok"})");
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(ui_.loadingBarShows, 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Form upload complete!"), lines.end());

    EXPECT_TRUE(srv.chunked());
    const std::string& head = srv.head();
    EXPECT_EQ(head.rfind("POST /image_upload HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("Authorization: Bearer access-old\r\n"), std::string::npos);
    EXPECT_EQ(head.find("QuorvixSDKVersion"), std::string::npos);
    const std::string marker = "Content-Type: multipart/form-data; boundary=";
    const size_t at = head.find(marker);
    ASSERT_NE(at, std::string::npos);
    // The boundary runs from the end of the marker to the line break that ends this header; the
    // length is that position less the start of the boundary.
    const std::string boundary = head.substr(at + marker.size(), head.find("\r\n", at) - at - marker.size());
    EXPECT_EQ(boundary.size(), 40u);
    const std::string& body = srv.body();
    // A multipart body ends with the boundary between two pairs of dashes. It has to be the very
    // end of the body, with no line break after it.
    const std::string closing = "\r\n--" + boundary + "--";
    ASSERT_GE(body.size(), closing.size());
    EXPECT_EQ(body.substr(body.size() - closing.size()), closing);
    size_t parts = 0;
    // The search text ends in a line break, so it matches the delimiter that opens a part but not
    // the closing one, which goes on with two dashes. ++p steps past the start of a match, or find
    // would return the same place again.
    for (size_t p = 0; (p = body.find("--" + boundary + "\r\n", p)) != std::string::npos; ++p) ++parts;
    EXPECT_EQ(parts, 1u);
    EXPECT_NE(body.find("name=\"file\"; filename=\"profile-pic.png\""), std::string::npos);
    EXPECT_NE(body.find("Content-Type: image/png"), std::string::npos);
    // The part's content is the PNG of the texture.
    const size_t png = body.find("\x89PNG");
    ASSERT_NE(png, std::string::npos);
    // Cuts out the bytes from the PNG signature up to the closing delimiter. Comparing decoded
    // pixels rather than encoded bytes leaves the encoder free in how it compresses.
    auto decoded = platform::DecodeImage(body.substr(png, body.size() - closing.size() - png));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels(), tex->pixels());
}

TEST_F(WebServiceFixture, UploadFailureReachesTheFailureCallback) {
    platformtest::RawCaptureServer srv(413, R"({"success":"false","message":"Picture too large"})");
    base_ = srv.BaseUrl();
    StoreSession();
    auto tex = std::make_shared<engine::render::Texture>(2, 2);
    std::vector<std::string> failures;
    int successes = 0;
    rt_->StartTask(ws_->UploadProfilePic(
        tex, [&](const std::string&) { ++successes; }, [&](const std::string& e) { failures.push_back(e); }));
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    EXPECT_EQ(successes, 0);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("413", 0), 0u);
    EXPECT_TRUE(ui_.popups.empty());

    failures.clear();
    // Without a texture there is nothing to send, yet the task must still report one failure, so
    // that the caller learns the upload did not happen.
    rt_->StartTask(
        ws_->UploadProfilePic(nullptr, nullptr, [&](const std::string& e) { failures.push_back(e); }));
    ASSERT_TRUE(PumpUntilSettled(*rt_, *http_));
    EXPECT_EQ(failures.size(), 1u);
}

// These functions are static and need neither a runtime nor stored preferences, so the test does
// without the fixture.
TEST(WebServiceStatics, StatusAndLogMasks) {
    // StatusOf reads the number at the front of a failure text. Text that does not begin with one
    // gives 0, the value that stands for no status.
    EXPECT_EQ(QuorvixWebService::StatusOf("401 Unauthorized"), 401);
    EXPECT_EQ(QuorvixWebService::StatusOf("Couldn't connect to server"), 0);
    // The sample mixes JSON members, one of them nested, with a header written as plain text,
    // since log lines can hold both forms.
    const std::string masked = QuorvixWebService::ForLog(
        R"({"token":"t1","refresh":"r1","password":"p1","data":{"otp":"1234","x":"keep"}} Authorization: Bearer abc)");
    for (const char* secret : {"t1", "r1", "p1", "1234", "abc"})
        EXPECT_EQ(masked.find(secret), std::string::npos) << masked;
    // An ordinary value has to survive; otherwise a mask that blanked the whole line would pass
    // the checks above.
    EXPECT_NE(masked.find("keep"), std::string::npos);
}

TEST_F(WebServiceFixture, BearerTokenWithoutStoredToken) {
    // With nothing stored the result is the scheme and its trailing space, not an empty string, so
    // testing it for emptiness does not show whether a session exists.
    EXPECT_EQ(QuorvixWebService::GetBearerToken(), "Bearer ");
    QuorvixPrefs::SetAccessToken("abc");
    EXPECT_EQ(QuorvixWebService::GetBearerToken(), "Bearer abc");
}

}  // namespace
