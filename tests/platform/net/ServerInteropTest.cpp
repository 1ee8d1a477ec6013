// The records and the HTTP client against the project's own game-API server: a new player's
// first steps, every reply decoded into its record.
#include "engine/net/HttpClient.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/ImageCodec.h"
#include "platform/net/QuorvixEndpoints.h"
#include "server/GameApiServer.h"
#include "tests/platform/PlatformTestStores.h"

#include <nlohmann/json.hpp>

using engine::net::HttpClient;
using engine::net::HttpResponse;
using platform::GameType;
using platform::QuorvixJsonHelper;
using platform::QuorvixPrefs;
namespace endpoints = platform::endpoints;

namespace {

// The server's clock is frozen at this second and the tournament's window is counted from it, so
// no result depends on when the test runs.
constexpr std::int64_t kNow = 1'800'000'000;

// Puts the real server and the real HTTP client together: SetUp starts a GameApiServer over a
// database in the fixture's own directory, and the two helpers send endpoint calls to it. Nothing
// stands in for the server, so a record that no longer matches the server's JSON fails here.
class ServerInterop : public platformtest::StoresFixture {
  protected:
    void SetUp() override {
        StoresFixture::SetUp();
        device_->deviceIdentifier = "interop-device";
        device_->packageIdentifier = "com.vanto.game";
        server::ServerOptions o;
        o.dbPath = (dir_ / "server.db").string();
        // The one tournament opened at kNow - 100 and lasts 1000 seconds, so 900 remain at the
        // frozen clock; the secondsLeft check below needs an open window.
        o.configJson =
            nlohmann::json{
                {"games", {"vanto"}},
                {"tournaments",
                 {{{"key", "free"},
                   {"name", "Free Run"},
                   {"entryFee", 0},
                   {"f2p", true},
                   {"start", kNow - 100},
                   {"durationSeconds", 1000},
                   {"level", "3"},
                   {"payouts", {{"name", "Top 1"}, {"data", {{{"position", 1}, {"amount", "30"}}}}}}}}}}
                .dump();
        o.clock = [] { return kNow; };
        o.threads = 4;
        o.synchronousFull = false;
        o.passwordOpsLimit = 1;
        o.passwordMemLimit = 8192;
        server_ = std::make_unique<server::GameApiServer>(o);
        ASSERT_TRUE(server_->Start());
        base_ = server_->BaseUrl();
    }
    void TearDown() override {
        client_.reset();  // closes the keep-alive connections before the server stops
        server_->Stop();
        StoresFixture::TearDown();
    }

    // Drives the client until it is idle, so the callback has filled out by the time it is
    // returned. No answer within ten seconds records a failure but lets the test go on.
    template <class Call>
    HttpResponse Exchange(const Call& call) {
        HttpResponse out;
        client_->Send(call.request->GetWWW(base_ + call.path), [&](const HttpResponse& r) { out = r; });
        EXPECT_TRUE(client_->RunUntilIdle(std::chrono::seconds(10)));
        return out;
    }

    // The exchange must succeed and its reply decode with success "true".
    template <class Call>
    typename Call::ReplyType Expect(const Call& call) {
        const HttpResponse r = Exchange(call);
        EXPECT_TRUE(r.Ok()) << call.path << ": " << r.error << " " << r.body;
        std::string why;
        // Decodes into the reply type the call itself names, so an endpoint tied to the wrong
        // record fails here; why receives the reason.
        auto reply = QuorvixJsonHelper::FromJson<typename Call::ReplyType>(r.body, &why);
        EXPECT_TRUE(reply.has_value()) << call.path << ": " << why << " in " << r.body;
        // An ASSERT cannot be used in a function that returns a value, so a failed decode returns
        // an empty record, and the callers check its data before reading it.
        if (!reply) return {};
        EXPECT_TRUE(reply->IsSuccess()) << call.path << ": " << r.body;
        return *reply;
    }

    std::unique_ptr<server::GameApiServer> server_;
    std::unique_ptr<HttpClient> client_ = std::make_unique<HttpClient>();
    std::string base_;
};

}  // namespace

TEST_F(ServerInterop, NewPlayerEntersAFreeTournamentAndSavesAScore) {
    const auto guest = Expect(endpoints::RegisterNewUser("vanto"));
    ASSERT_TRUE(guest.data);
    EXPECT_FALSE(guest.data->token.empty());
    EXPECT_GT(guest.data->userId, 0);
    // Expect does not keep the tokens, and later calls take theirs from QuorvixPrefs, so the
    // guest's session is stored here before the first call that needs it.
    QuorvixPrefs::SetAccessToken(guest.data->token);
    QuorvixPrefs::SetRefreshToken(guest.data->refresh);
    QuorvixPrefs::SetUserId(guest.data->userId);

    const auto profile = Expect(endpoints::ViewProfile("vanto", ""));
    ASSERT_TRUE(profile.data);
    EXPECT_EQ(profile.data->username, guest.data->username);

    const auto levels = Expect(endpoints::GetLevels("vanto", GameType::FREE));
    ASSERT_EQ(levels.data.size(), 1u);
    const auto& free = levels.data[0];
    EXPECT_TRUE(free.f2p);
    EXPECT_EQ(free.entryFee, 0.0f);
    EXPECT_GT(free.secondsLeft, 0);

    const auto join = Expect(endpoints::JoinTournament(free.id));
    ASSERT_TRUE(join.data);
    EXPECT_FALSE(join.data->token.empty());
    // The level may come inside metaData or as a field of its own; metaData is preferred when
    // present, and a missing level key in it throws and fails the test.
    const std::string level = join.data->metaData ? join.data->metaData->at("level") : join.data->level;
    EXPECT_EQ(level, "3");

    // A float holds 12345678 exactly, as it is below 2^24 = 16777216. The 12345680 expected on the
    // board comes from writing it with seven significant digits, 1.234568E+07.
    Expect(endpoints::SaveScore(join.data->token, 12345678.0f));

    const auto board = Expect(endpoints::ViewLeaderboard("vanto", free.id, "", "", GameType::FREE));
    ASSERT_TRUE(board.data);
    ASSERT_FALSE(board.data->players.empty());
    EXPECT_EQ(board.data->players[0].score, 12345680);  // the float that 1.234568E+07 names

    const auto credits = Expect(endpoints::GetCredits(std::to_string(guest.data->userId)));
    EXPECT_TRUE(credits.data.has_value());

    // A refresh hands out new tokens that then open the session.
    const auto refreshed = Expect(endpoints::RefreshAccessToken("vanto"));
    ASSERT_TRUE(refreshed.data);
    QuorvixPrefs::SetAccessToken(refreshed.data->token);
    QuorvixPrefs::SetRefreshToken(refreshed.data->refresh);
    Expect(endpoints::ViewProfile("vanto", ""));
}

TEST_F(ServerInterop, RefusalsArriveAsStatusErrorsWithAReadableMessage) {
    const HttpResponse wrong = Exchange(endpoints::LoginEmail("vanto", "nobody@ab.cd", "wrong-password"));
    EXPECT_EQ(platform::StatusCodeOf(wrong.error), 401) << wrong.error;

    QuorvixPrefs::SetAccessToken("not-a-token");
    const HttpResponse expired = Exchange(endpoints::GetCredits("1"));
    EXPECT_EQ(platform::StatusCodeOf(expired.error), 401) << expired.error;

    // The bad token is still stored, so no particular status is asked for: just that there is one
    // and that the body decodes as a refusal with a message.
    const HttpResponse missing = Exchange(endpoints::JoinTournament(999999));
    ASSERT_TRUE(platform::StatusCodeOf(missing.error).has_value()) << missing.error;
    const auto body = QuorvixJsonHelper::FromJson<platform::Response>(missing.body);
    ASSERT_TRUE(body.has_value()) << missing.body;
    EXPECT_FALSE(body->IsSuccess());
    EXPECT_FALSE(body->message.empty());
}

TEST_F(ServerInterop, ProfilePictureUploadAsTheClientSendsItIsStoredAndServed) {
    const auto guest = Expect(endpoints::RegisterNewUser("vanto"));
    ASSERT_TRUE(guest.data);
    QuorvixPrefs::SetAccessToken(guest.data->token);
    QuorvixPrefs::SetUserId(guest.data->userId);

    engine::render::Texture tex(12, 9);
    auto& px = tex.MutablePixels();
    // Byte 37 would be 259 and wraps to 3; the varied pattern makes shifted or lost bytes show up
    // in the final comparison.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7);
    const std::string png = platform::EncodePNG(tex);
    ASSERT_FALSE(png.empty());

    // The client's own bytes: chunked, closing delimiter without a CRLF after it.
    const auto call = endpoints::UploadProfilePic(png);
    const auto wire = call.request->GetWWW(base_ + call.path);
    ASSERT_TRUE(wire.chunked);
    ASSERT_TRUE(wire.body.ends_with("--" + call.request->boundary + "--"));
    const HttpResponse r = Exchange(call);
    ASSERT_TRUE(r.Ok()) << r.error << " " << r.body;
    // With exceptions off, bad JSON yields a discarded value, which is_object rejects with the
    // body in the message.
    const auto reply = nlohmann::json::parse(r.body, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << r.body;
    EXPECT_EQ(reply.value("success", ""), "true");
    const std::string url = reply["data"].value("image", "");
    ASSERT_EQ(url.rfind(base_ + "/images/", 0), 0u) << url;

    const auto profile = Expect(endpoints::ViewProfile("vanto", ""));
    ASSERT_TRUE(profile.data);
    EXPECT_EQ(profile.data->image, url);

    HttpResponse fetched;
    // The picture is fetched by its bare URL, without the endpoint helpers or a session, and must
    // equal the uploaded PNG byte for byte, with no multipart framing left in it.
    engine::net::HttpRequest get;
    get.url = url;
    client_->Send(get, [&](const HttpResponse& f) { fetched = f; });
    ASSERT_TRUE(client_->RunUntilIdle(std::chrono::seconds(10)));
    ASSERT_TRUE(fetched.Ok()) << fetched.error;
    EXPECT_EQ(fetched.body, png);

    // Without a session the same bytes are refused, with the server's readable reply.
    QuorvixPrefs::SetAccessToken("not-a-token");
    const HttpResponse refused = Exchange(endpoints::UploadProfilePic(png));
    EXPECT_EQ(platform::StatusCodeOf(refused.error), 401) << refused.error;
}
