// The protocol check against the project's game API server, and against servers that misbehave.
#include "platform/facade/CheckServer.h"
#include "platform/facade/EmbeddedServer.h"
#include "server/GameApiServer.h"
#include "tests/platform/transport/ScriptedServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace {

// Empties the directory before handing it out, so data left by an earlier run cannot change the
// result. Callers need different names ("embedded", "skip"), since a second call with the same
// name deletes what the first one is using.
std::filesystem::path Scratch(const std::string& name) {
    const char* root = std::getenv("VANTO_TEST_TMP");
    auto dir = std::filesystem::path(root ? root : "/tmp") / "check-server" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(CheckServerTest, PassesAgainstTheEmbeddedServer) {
    // The server's clock and the expiry hook both hold this by reference. Declared before the
    // server, it is destroyed after it.
    std::atomic<std::int64_t> now{1'800'000'000};
    platform::EmbeddedServerOptions o;
    o.dataDir = Scratch("embedded").string();
    o.clock = [&] { return now.load(); };
    o.accessTokenSeconds = 600;
    std::string error;
    auto server = platform::EmbeddedServer::Start(o, &error);
    ASSERT_TRUE(server) << error;

    std::ostringstream out;
    platform::CheckServerOptions options;
    options.out = &out;
    // One call moves the clock 3600 seconds on. Tokens live for 600 here, so a token issued before
    // the call is expired after it.
    options.expireAccessToken = [&] { now += 3600; };
    // The added slash checks that a base URL ending in one is accepted; the skip test below passes
    // the URL as it stands.
    const int rc = platform::RunCheckServer(server->BaseUrl() + "/", options);
    const std::string text = out.str();
    std::cout << text;
    EXPECT_EQ(rc, 0) << text;
    // The return code alone is not enough: a skipped step also leaves it at 0, as the skip test
    // below shows. So the PASS line of each listed step is looked for by name.
    for (const char* step :
         {"RegisterNewUser", "ViewProfile", "GetLevels", "JoinTournament", "SaveScore", "ViewLeaderboard",
          "GetCredits", "expired token refresh", "RegisterEmail", "LoginEmail (wrong password)"})
        EXPECT_NE(text.find(std::string("PASS ") + step), std::string::npos) << step << "\n" << text;
    EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
    // This text shows that the call met a 401 and was repeated after a refresh, not merely that it
    // succeeded in the end.
    EXPECT_NE(text.find("401, refreshed, repeated"), std::string::npos) << text;
    EXPECT_NE(text.find("all steps passed"), std::string::npos);
}

TEST(CheckServerTest, EmbeddedEntryRunsEveryStep) {
    std::ostringstream out;
    EXPECT_EQ(platform::RunCheckServerOnEmbeddedServer(&out), 0) << out.str();
    EXPECT_NE(out.str().find("PASS expired token refresh"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("FAIL"), std::string::npos) << out.str();
}

// With expireAccessToken left unset, the check cannot make a token expire. The step must then be
// reported as SKIP and leave the return code at 0.
TEST(CheckServerTest, WithoutAClockTheExpiryStepIsSkippedNotFailed) {
    platform::EmbeddedServerOptions o;
    o.dataDir = Scratch("skip").string();
    auto server = platform::EmbeddedServer::Start(o);
    ASSERT_TRUE(server);
    std::ostringstream out;
    platform::CheckServerOptions options;
    options.out = &out;
    EXPECT_EQ(platform::RunCheckServer(server->BaseUrl(), options), 0) << out.str();
    EXPECT_NE(out.str().find("SKIP expired token refresh"), std::string::npos) << out.str();
}

TEST(CheckServerTest, FailsWithAReasonAgainstAServerThatMisbehaves) {
    platformtest::ScriptedServer srv;
    // The status is 200 but the body is no JSON, so the check must judge the reply by its content
    // and not by its status.
    srv.On("/register_newuser", platformtest::ScriptedReply{200, "<html>maintenance</html>", "text/html"});
    std::ostringstream out;
    platform::CheckServerOptions options;
    options.out = &out;
    EXPECT_EQ(platform::RunCheckServer(srv.BaseUrl(), options), 1);
    EXPECT_NE(out.str().find("FAIL RegisterNewUser"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Something went wrong"), std::string::npos) << out.str();

    // A fresh stream keeps the first run's text out of the search below. The return code 2 tells
    // an unusable address from a failed step, which gives 1.
    std::ostringstream bad;
    options.out = &bad;
    EXPECT_EQ(platform::RunCheckServer("ftp://example.com", options), 2);
    EXPECT_NE(bad.str().find("is not an http"), std::string::npos);
}

TEST(CheckServerTest, RefusalsAreFailures) {
    platformtest::ScriptedServer srv;
    srv.On("/register_newuser",
           platformtest::ScriptedReply{
               200, R"({"success":"true","data":{"token":"t","refresh":"r","userId":3}})"});
    srv.On("/view_profile", platformtest::ScriptedReply{200, R"({"success":"true","data":{}})"});
    // A well-formed reply with an empty list: the GetLevels step still has to fail, because it
    // asks for more than a parsable answer.
    srv.On("/view_all_tournaments", platformtest::ScriptedReply{200, R"({"success":"true","data":[]})"});
    // Status 200 with "success" set to "false" is a refusal, and its message must reach the report
    // as "refused: nope".
    srv.On("/show_credit", platformtest::ScriptedReply{200, R"({"success":"false","message":"nope"})"});
    std::ostringstream out;
    platform::CheckServerOptions options;
    options.out = &out;
    EXPECT_EQ(platform::RunCheckServer(srv.BaseUrl(), options), 1);
    const std::string t = out.str();
    EXPECT_NE(t.find("PASS RegisterNewUser"), std::string::npos) << t;
    EXPECT_NE(t.find("FAIL GetLevels"), std::string::npos) << t;
    EXPECT_NE(t.find("FAIL GetCredits"), std::string::npos) << t;
    EXPECT_NE(t.find("refused: nope"), std::string::npos) << t;
    EXPECT_NE(t.find("FAIL LoginEmail (wrong password)"), std::string::npos) << t;  // a 404 is no refusal
}

}  // namespace
