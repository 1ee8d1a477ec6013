#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixEndpoints.h"
#include "tests/platform/PlatformTestStores.h"

#include <algorithm>
#include <set>

using engine::net::HttpHeaders;
using engine::net::HttpMethod;
using engine::net::HttpRequest;
using platform::GameType;
using platform::QuorvixPrefs;
namespace endpoints = platform::endpoints;

namespace {

constexpr const char* kBase = "https://api.test";

class RequestWire : public platformtest::StoresFixture {
  protected:
    void SetUp() override {
        StoresFixture::SetUp();
        device_->deviceIdentifier = "dev-1";
        device_->advertisingId = "ad-1";
        device_->pushSubscriptionId = "push-1";
        device_->pushPermissionPrompted = true;
        device_->packageIdentifier = "com.vanto.game";
        device_->gpsLocation = "51.5,-0.12";
        QuorvixPrefs::SetAccessToken("acc");
        QuorvixPrefs::SetRefreshToken("ref");
    }
};

// Header lists by name, with the values the fixture installs.
HttpHeaders H(std::initializer_list<const char*> names) {
    HttpHeaders out;
    for (std::string_view n : names) {
        if (n == "Authorization")
            out.emplace_back("Authorization", "Bearer acc");
        else if (n == "Content-Type")
            out.emplace_back("Content-Type", "application/json");
        else if (n == "Accept")
            out.emplace_back("Accept", "application/json");
        else if (n == "QuorvixSDKVersion")
            out.emplace_back("QuorvixSDKVersion", "1.0.1");
        else if (n == "Platform")
            out.emplace_back("Platform", "Android");
        else if (n == "NotificationsId")
            out.emplace_back("NotificationsId", "push-1");
        else if (n == "AdvertisingId")
            out.emplace_back("AdvertisingId", "ad-1");
        else if (n == "VendorId")
            out.emplace_back("VendorId", "dev-1");
        else if (n == "GPSLocation")
            out.emplace_back("GPSLocation", "51.5,-0.12");
        else
            ADD_FAILURE() << "unknown header " << n;
    }
    return out;
}

HttpHeaders Plus(HttpHeaders a, const HttpHeaders& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const auto S = [] {
    return H({"Authorization", "Content-Type", "QuorvixSDKVersion", "Platform", "NotificationsId",
              "AdvertisingId", "VendorId"});
};
const auto SNoAuth = [] {
    return H(
        {"Content-Type", "QuorvixSDKVersion", "Platform", "NotificationsId", "AdvertisingId", "VendorId"});
};
const auto SAccept = [] {
    return H({"Authorization", "Content-Type", "Accept", "QuorvixSDKVersion", "Platform", "NotificationsId",
              "AdvertisingId", "VendorId"});
};
const auto SAcceptNoAuth = [] {
    return H({"Content-Type", "Accept", "QuorvixSDKVersion", "Platform", "NotificationsId", "AdvertisingId",
              "VendorId"});
};

struct Expected {
    HttpMethod method;
    std::string pathAndQuery;
    HttpHeaders headers;
    std::string body;
    bool silent = false;
};

template <class Call>
void ExpectWire(const char* name, const Call& call, const Expected& e) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(call.request);
    const HttpRequest r = call.request->GetWWW(kBase + call.path);
    EXPECT_EQ(r.method, e.method);
    EXPECT_EQ(r.url, kBase + e.pathAndQuery);
    EXPECT_EQ(r.headers, e.headers);
    EXPECT_EQ(r.body, e.body);
    EXPECT_FALSE(r.chunked);
    EXPECT_EQ(call.isSilent, e.silent);
}

constexpr auto GET = HttpMethod::Get;
constexpr auto POST = HttpMethod::Post;

}  // namespace

TEST_F(RequestWire, AccountAndSessionOperations) {
    ExpectWire("RegisterNewUser", endpoints::RegisterNewUser("G1"),
               {POST, "/register_newuser?appGameUid=G1", SNoAuth(),
                R"({"device_token":"dev-1","device_type":"Android"})"});
    ExpectWire("RegisterEmail", endpoints::RegisterEmail("a@b.cd", "pa55word"),
               {POST, "/register_usernamepassword", Plus({{"Quorvix", "YUBiLmNkOnBhNTV3b3Jk"}}, S()),
                R"({"device_token":"dev-1","device_type":"Android","email":"a@b.cd"})"});
    ExpectWire(
        "RegisterPhone", endpoints::RegisterPhone("Ann", "0123456789"),
        {POST, "/register_phone", S(),
         R"({"device_token":"dev-1","device_type":"Android","phone_number":"0123456789","registerType":"phone","username":"Ann"})"});
    ExpectWire(
        "RegisterFB", endpoints::RegisterFB("fb9", "Ann", "a@b.cd"),
        {POST, "/register_facebook", S(),
         R"({"device_token":"dev-1","device_type":"Android","facebook_login_id":"fb9","username":"Ann","image":null,"email":"a@b.cd"})"});
    ExpectWire("LoginEmail", endpoints::LoginEmail("G1", "a@b.cd", "pa55word"),
               {POST, "/login?appGameUid=G1",
                Plus({{"Authorization", "Basic YUBiLmNkOnBhNTV3b3Jk"}}, SNoAuth()), "{}"});
    ExpectWire(
        "LoginPhone", endpoints::LoginPhone("G1", "0123456789"),
        {POST, "/login_phone?appGameUid=G1", SNoAuth(),
         R"({"device_token":"dev-1","device_type":"Android","phone_number":"0123456789","username":null})"});
    ExpectWire(
        "VerifyOtp", endpoints::VerifyOtp("G1", "1234", "0123456789"),
        {POST, "/verifyphone?appGameUid=G1", SNoAuth(), R"({"otp":"1234","phone_number":"0123456789"})"});
    ExpectWire("LoginFB", endpoints::LoginFB("G1", "fb9"),
               {POST, "/login_fb?appGameUid=G1", SNoAuth(), R"({"facebook_login_id":"fb9"})"});
    const auto editHeaders = H({"QuorvixSDKVersion", "Authorization", "Content-Type", "Platform",
                                "NotificationsId", "AdvertisingId", "VendorId"});
    ExpectWire("LinkFB, no e-mail stored", endpoints::LinkFB("fb9", "f@b.cd"),
               {POST, "/edit_profile", editHeaders, R"({"email":"f@b.cd","facebook_login_id":"fb9"})"});
    ExpectWire("ResetPassword", endpoints::ResetPassword("a@b.cd"),
               {POST, "/forgot_password", SAcceptNoAuth(), R"({"email":"a@b.cd"})"});
    ExpectWire(
        "UpdatePassword", endpoints::UpdatePassword("old12345", "new12345"),
        {POST, "/change_password", SAccept(), R"({"oldPassword":"old12345","newPassword":"new12345"})"});
    ExpectWire("ResendEmailVerification", endpoints::ResendEmailVerification(),
               {POST, "/resend_confirmation_email", SAccept(), "{}"});
    const auto profileHeaders =
        H({"Authorization", "QuorvixSDKVersion", "Platform", "NotificationsId", "AdvertisingId", "VendorId"});
    ExpectWire("ViewProfile own", endpoints::ViewProfile("G1", ""),
               {GET, "/view_profile?appGameUid=G1", profileHeaders, "", true});
    ExpectWire("ViewProfile other", endpoints::ViewProfile("G1", "ABC"),
               {GET, "/view_profile?appGameUid=G1&code=ABC", profileHeaders, "", false});
    ExpectWire("EditProfile name only", endpoints::EditProfile("Ann", "", ""),
               {POST, "/edit_profile", editHeaders, R"({"username":"Ann"})"});
    ExpectWire("EditProfile all", endpoints::EditProfile("Ann", "0123456789", "a@b.cd"),
               {POST, "/edit_profile", editHeaders,
                R"({"username":"Ann","phoneNumber":"0123456789","email":"a@b.cd"})"});
    ExpectWire("EditProfile nothing", endpoints::EditProfile("", "", ""),
               {POST, "/edit_profile", editHeaders, "{}"});
    ExpectWire("RefreshAccessToken", endpoints::RefreshAccessToken("G1"),
               {POST, "/refresh?appGameUid=G1", SAcceptNoAuth(), R"({"token":"acc","refresh":"ref"})"});
    ExpectWire("Logout", endpoints::Logout("G1"), {POST, "/logout?appGameUid=G1", S(), "{}"});
}

TEST_F(RequestWire, TournamentScoreAndLeaderboardOperations) {
    const auto gps = Plus(S(), H({"GPSLocation"}));
    ExpectWire("GetLevels", endpoints::GetLevels("G1", GameType::PAYED),
               {GET, "/view_all_tournaments?appGameUid=G1", S(), ""});
    ExpectWire("JoinTournament", endpoints::JoinTournament(17),
               {GET, "/enter_tournament?tournamentId=17", gps, ""});
    ExpectWire("PracticeTournament", endpoints::PracticeTournament("G1"),
               {GET, "/enter_practice?appGameUid=G1", gps, ""});
    ExpectWire("GetCheckPassword", endpoints::GetCheckPassword(17, "pw"),
               {POST, "/checkpassword", S(), R"({"tournamentId":"17","password":"pw"})", true});
    ExpectWire("GetTournamentRules", endpoints::GetTournamentRules(17),
               {GET, "/rules?tournamentId=17", S(), ""});
    ExpectWire("SaveScore", endpoints::SaveScore("mt", 1234.0f),
               {POST, "/save_game_scores", SAccept(), R"({"token":"mt","score":"1234"})"});
    ExpectWire("SaveScore with replay", endpoints::SaveScore("mt", 1234.0f, "AAEC"),
               {POST, "/save_game_scores", SAccept(), R"({"token":"mt","score":"1234","replay":"AAEC"})"});
    ExpectWire("SaveScore large", endpoints::SaveScore("mt", 12345678.0f),
               {POST, "/save_game_scores", SAccept(), R"({"token":"mt","score":"1.234568E+07"})"});
    ExpectWire("SaveScore ten million", endpoints::SaveScore("mt", 10000000.0f),
               {POST, "/save_game_scores", SAccept(), R"({"token":"mt","score":"1E+07"})"});
    ExpectWire("ViewLeaderboard bare", endpoints::ViewLeaderboard("G1", 17, "", "", GameType::PAYED),
               {GET, "/leaderboard?tournamentid=17", S(), "", true});
    ExpectWire("ViewLeaderboard page only", endpoints::ViewLeaderboard("G1", 17, "1", "", GameType::PAYED),
               {GET, "/leaderboard?tournamentid=17&pagenumber=1&pageSize=", S(), "", true});
    ExpectWire("ViewLeaderboard paged", endpoints::ViewLeaderboard("G1", 17, "2", "20", GameType::FREE),
               {GET, "/leaderboard?tournamentid=17&pagenumber=2&pageSize=20", S(), "", true});
    ExpectWire("ViewScoreboard free own", endpoints::ViewScoreboard("G1", true, GameType::FREE, ""),
               {GET, "/practice_my_leaderboard?appGameUid=G1", S(), "", true});
    ExpectWire("ViewScoreboard free all", endpoints::ViewScoreboard("G1", false, GameType::FREE, "C7"),
               {GET, "/practice_score_leaderboard?appGameUid=G1&code=C7", S(), "", true});
    ExpectWire("ViewScoreboard paid own", endpoints::ViewScoreboard("G1", true, GameType::PAYED, ""),
               {GET, "/my_history?appGameUid=G1", S(), "", true});
    ExpectWire("ViewScoreboard offline all", endpoints::ViewScoreboard("G1", false, GameType::OFFLINE, ""),
               {GET, "/tournament_score_leaderboard?appGameUid=G1", S(), "", true});
    ExpectWire("ViewLastTournamentResult half", endpoints::ViewLastTournamentResult("1", ""),
               {GET, "/last_leaderboard", S(), ""});
    ExpectWire("ViewLastTournamentResult paged", endpoints::ViewLastTournamentResult("1", "10"),
               {GET, "/last_leaderboard?pagenumber=1&pageSize=10", S(), ""});
}

TEST_F(RequestWire, TokenAndContentOperations) {
    ExpectWire("GetCredits", endpoints::GetCredits("42"), {GET, "/show_credit", S(), ""});
    ExpectWire("GetFreeTokensCount", endpoints::GetFreeTokensCount(), {GET, "/ad_tokens", S(), "", true});
    ExpectWire(
        "BuyTokens", endpoints::BuyTokens("G1", 50, "T-1", "tokens_50", "rcpt"),
        {POST, "/buy_tokens", S(),
         R"({"app_game_uid":"G1","tokens":"50","transaction_id":"T-1","product_id":"tokens_50","receipt":"cmNwdA==","package_name":"com.vanto.game","device_type":"Android"})"});
    ExpectWire("OfferwallAddTokens", endpoints::OfferwallAddTokens("U9", 5),
               {POST, "/ispostback",
                H({"Authorization", "Content-Type", "Accept", "Platform", "NotificationsId", "AdvertisingId",
                   "VendorId"}),
                R"({"rewards":"5","appuserid":"U9"})"});
    ExpectWire("GetTermsOfUse", endpoints::GetTermsOfUse(), {GET, "/TermsAndConditions", {}, ""});
    ExpectWire("GetPrivacyInfo", endpoints::GetPrivacyInfo(), {GET, "/Privacy", {}, ""});
}

// The Facebook sign-in assertion goes last, only when it holds text; every other member as before.
TEST_F(RequestWire, FacebookAssertionFollowsTheOtherMembersOnlyWhenSet) {
    auto body = [](const auto& call) { return call.request->GetWWW(kBase + call.path).body; };
    const auto reg = endpoints::RegisterFB("fb9", "Ann", "a@b.cd");
    using platform::RegisterRequestFB;
    struct Case {
        const char* what;
        std::string body, expected;
    } cases[] = {
        {"RegisterFB", body(endpoints::RegisterFB("fb9", "Ann", "a@b.cd", "cGF5.00ff")),
         R"({"device_token":"dev-1","device_type":"Android","facebook_login_id":"fb9","username":"Ann","image":null,"email":"a@b.cd","fb_assertion":"cGF5.00ff"})"},
        {"LoginFB", body(endpoints::LoginFB("G1", "fb9", "cGF5.00ff")),
         R"({"facebook_login_id":"fb9","fb_assertion":"cGF5.00ff"})"},
        {"LinkFB", body(endpoints::LinkFB("fb9", "f@b.cd", "cGF5.00ff")),
         R"({"email":"f@b.cd","facebook_login_id":"fb9","fb_assertion":"cGF5.00ff"})"},
        {"RegisterFB, no assertion", body(reg),
         R"({"device_token":"dev-1","device_type":"Android","facebook_login_id":"fb9","username":"Ann","image":null,"email":"a@b.cd"})"},
        {"LoginFB, empty assertion", body(endpoints::LoginFB("G1", "fb9", "")),
         R"({"facebook_login_id":"fb9"})"},
        {"LinkFB, no assertion", body(endpoints::LinkFB("fb9", "f@b.cd")),
         R"({"email":"f@b.cd","facebook_login_id":"fb9"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.body, c.expected) << c.what;
    // The record's JSON form does not carry it.
    RegisterRequestFB copy = *std::dynamic_pointer_cast<const RegisterRequestFB>(reg.request);
    copy.fb_assertion = "cGF5.00ff";
    EXPECT_EQ(copy.ToJson(), reg.request->ToJson());
}

TEST_F(RequestWire, ValuesAreReadWhenTheExchangeIsBuilt) {
    // Before the push prompt the header is sent, empty; without a session the bearer is bare.
    device_->pushPermissionPrompted = false;
    QuorvixPrefs::ClearPrefs();
    const auto call = endpoints::GetCredits("1");
    const HttpRequest r = call.request->GetWWW(kBase + call.path);
    EXPECT_EQ(r.Header("NotificationsId"), "");
    EXPECT_EQ(r.Header("Authorization"), "Bearer ");
    EXPECT_EQ(platform::GetBearerToken(), "Bearer ");
    // The same record built again after a refresh carries the new token (the repeat after a 401).
    QuorvixPrefs::SetAccessToken("new-acc");
    EXPECT_EQ(call.request->GetWWW(kBase + call.path).Header("Authorization"), "Bearer new-acc");
    // LinkFB leaves the e-mail out once one is stored.
    QuorvixPrefs::SetEmail("have@b.cd");
    const auto link = endpoints::LinkFB("fb9", "f@b.cd");
    EXPECT_EQ(link.request->GetWWW(kBase + link.path).body, R"({"facebook_login_id":"fb9"})");
}

TEST_F(RequestWire, BodiesAreAsciiAndQueryValuesCannotChangeTheAddress) {
    const auto edit = endpoints::EditProfile("Jos\xC3\xA9 \xF0\x9F\x98\x80", "", "");
    const std::string body = edit.request->GetWWW(kBase + edit.path).body;
    EXPECT_EQ(body, R"({"username":"Jos\u00e9 \ud83d\ude00"})");
    EXPECT_TRUE(
        std::all_of(body.begin(), body.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    EXPECT_EQ(nlohmann::json::parse(body)["username"], "Jos\xC3\xA9 \xF0\x9F\x98\x80");

    const auto profile = endpoints::ViewProfile("G1", "A&b c#");
    EXPECT_EQ(profile.request->GetWWW(kBase + profile.path).url,
              std::string(kBase) + "/view_profile?appGameUid=G1&code=A%26b%20c%23");

    // Receipt characters outside ASCII become '?' before Base64.
    const auto buy = endpoints::BuyTokens("G1", 1, "T", "p", "r\xC3\xA9");
    EXPECT_NE(buy.request->GetWWW(kBase + buy.path).body.find(R"("receipt":"cj8=")"), std::string::npos);
}

TEST_F(RequestWire, CredentialsAreBase64OfTheAsciiText) {
    EXPECT_EQ(platform::Authenticate("a@b.cd", "pa55word"), "Basic YUBiLmNkOnBhNTV3b3Jk");
    EXPECT_EQ(platform::EmailCredentials("a@b.cd", "pa55word"), "YUBiLmNkOnBhNTV3b3Jk");
    EXPECT_EQ(platform::EmailCredentials("a@b.cd", "p\xC3\xA4ss"),
              platform::EmailCredentials("a@b.cd", "p?ss"));
    // The password never reaches the body or the URL.
    const auto reg = endpoints::RegisterEmail("a@b.cd", "pa55word");
    const HttpRequest r = reg.request->GetWWW(kBase + reg.path);
    EXPECT_EQ(r.body.find("pa55word"), std::string::npos);
    EXPECT_EQ(r.url.find("pa55word"), std::string::npos);
}

TEST_F(RequestWire, RecordsSerialiseEveryFieldWithNullForUnset) {
    const auto fb = endpoints::RegisterFB("fb9", "Ann", "a@b.cd");
    EXPECT_EQ(
        fb.request->ToJson(),
        R"({"device_token":"dev-1","email":"a@b.cd","password":null,"device_type":"Android","username":"Ann",)"
        R"("facebook_login_id":"fb9","registerType":"fb","phone_number":null,"image":null,"appGameUid":null})");
    EXPECT_EQ(endpoints::SaveScore("mt", 1234.0f).request->ToJson(), R"({"token":"mt","score":1234.0,"replay":null})");
}

TEST_F(RequestWire, ProfilePictureUploadIsOneMultipartPartWithAFreshBoundary) {
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR--not-a-boundary", 32);
    const auto call = endpoints::UploadProfilePic(png);
    const HttpRequest r = call.request->GetWWW(kBase + call.path);
    const std::string& b = call.request->boundary;
    ASSERT_EQ(b.size(), 40u);
    EXPECT_TRUE(
        std::all_of(b.begin(), b.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
    EXPECT_NE(endpoints::UploadProfilePic(png).request->boundary, b);
    EXPECT_EQ(r.method, POST);
    EXPECT_EQ(r.url, std::string(kBase) + "/image_upload");
    EXPECT_TRUE(r.chunked);
    EXPECT_EQ(r.headers, (HttpHeaders{{"Authorization", "Bearer acc"},
                                      {"Content-Type", "multipart/form-data; boundary=" + b}}));
    EXPECT_EQ(r.body,
              "--" + b +
                  "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"profile-pic.png\"\r\n" +
                  "Content-Type: image/png\r\n\r\n" + png + "\r\n--" + b + "--");

    // Exactly one part: the boundary opens once and closes once.
    size_t opens = 0;
    for (size_t at = r.body.find("--" + b); at != std::string::npos; at = r.body.find("--" + b, at + 1))
        ++opens;
    EXPECT_EQ(opens, 2u);
}

TEST(StatusCodeOf, FirstRunOfDigitsInTheErrorText) {
    EXPECT_EQ(platform::StatusCodeOf("401 Unauthorized"), 401);
    EXPECT_EQ(platform::StatusCodeOf("404 Not Found"), 404);
    EXPECT_EQ(platform::StatusCodeOf("599"), 599);
    EXPECT_EQ(platform::StatusCodeOf("Couldn't connect to server"), std::nullopt);
    EXPECT_EQ(platform::StatusCodeOf(""), std::nullopt);
    EXPECT_EQ(platform::StatusCodeOf("x 12345678901234567890"), std::nullopt);
}

TEST_F(RequestWire, LogSafeBodiesHideSecretsAtAnyDepth) {
    const auto pw = endpoints::UpdatePassword("old-secret-1", "new-secret-2");
    const std::string safe = platform::wire::LogSafeBody(pw.request->GetWWW(kBase + pw.path).body);
    EXPECT_EQ(safe, R"({"oldPassword":"********","newPassword":"********"})");
    EXPECT_EQ(
        platform::wire::LogSafeBody(R"({"success":"true","data":{"token":"t1","refresh":"r1","userId":7}})"),
        R"({"success":"true","data":{"token":"********","refresh":"********","userId":7}})");
    EXPECT_EQ(platform::wire::LogSafeBody(R"({"data":[{"password":"p"}],"image":null})"),
              R"({"data":[{"password":"********"}],"image":null})");
    EXPECT_EQ(platform::wire::LogSafeBody(R"({"facebook_login_id":"fb9","fb_assertion":"signed.claim"})"),
              R"({"facebook_login_id":"fb9","fb_assertion":"********"})");
    EXPECT_EQ(platform::wire::LogSafeBody("token=abc&password=x"), "********");
    EXPECT_EQ(platform::wire::LogSafeBody(""), "");
}
