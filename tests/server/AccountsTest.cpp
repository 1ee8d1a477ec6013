#include "tests/server/ServerFixture.h"

#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace server::test {
namespace {

// Base of both suites in this file. It holds the digest check so that the same steps can run with
// the server's own key and with a configured one.
class AccountsTest : public ServerTest {
  protected:
    // The stored digest of the newest code sent to a number is keyed with the configured key
    // (`configKey` set; no key file is made) or with the server's key file.
    void ExpectCodeDigestKeyed(const std::string& configKey);
};

TEST_P(AccountsTest, GuestRegistrationGivesSessionAndDistinctAccountsPerCall) {
    Reply r =
        Post("/register_newuser?appGameUid=vanto", {{"device_token", "dev-a"}, {"device_type", "Android"}});
    ASSERT_TRUE(r.Ok()) << r.body;
    const json& d = r.body["data"];
    EXPECT_TRUE(d["token"].is_string());
    EXPECT_TRUE(d["refresh"].is_string());
    EXPECT_TRUE(d["userId"].is_number_integer());
    EXPECT_TRUE(d["sms"].is_boolean());
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(d["username"].get<std::string>().rfind("Guest", 0), 0u);
    // The same device id never hands out the earlier account.
    Reply again =
        Post("/register_newuser?appGameUid=vanto", {{"device_token", "dev-a"}, {"device_type", "Android"}});
    EXPECT_NE(again.body["data"]["userId"], d["userId"]);
    EXPECT_NE(again.body["data"]["token"], d["token"]);
    // Unknown game.
    EXPECT_EQ(Post("/register_newuser?appGameUid=other", {{"device_token", "x"}}).status, 404);

    Player p{d["userId"], d["token"], d["refresh"], d["username"]};
    Reply prof = Get("/view_profile?appGameUid=vanto", p.access);
    ASSERT_TRUE(prof.Ok());
    // The status number follows the account through this file: 7 for a new guest, 5 after e-mail
    // registration, 1 once the address is confirmed, 11 with a verified phone and 13 with
    // Facebook.
    EXPECT_EQ(prof.body["data"]["status"], 7);
    EXPECT_DOUBLE_EQ(prof.body["data"]["clientBalance"].get<double>(), 20.0);
}

TEST_P(AccountsTest, EmailRegistrationUpgradesGuestAndLoginChecksPassword) {
    Player p = NewGuest();
    // The address and password travel in this header as Base64 of "address:password", while the
    // JSON body repeats only the address.
    const auto quorvix = httplib::Headers{{"Quorvix", Base64("ann@example.com:correct horse")}};
    Reply r = Post("/register_usernamepassword",
                   {{"device_token", "device-1"}, {"device_type", "Android"}, {"email", "ann@example.com"}},
                   p.access, quorvix);
    ASSERT_TRUE(r.Ok()) << r.body;
    // The id stays the same: the guest account itself is upgraded, so whatever it held is kept.
    EXPECT_EQ(r.body["data"]["id"], p.id);
    EXPECT_EQ(r.body["data"]["status_id"], 5);
    EXPECT_FALSE(r.body["data"].contains("password"));
    // A second guest cannot take the same address.
    Player q = NewGuest();
    Reply taken = Post("/register_usernamepassword", {{"email", "ann@example.com"}}, q.access,
                       {{"Quorvix", Base64("ann@example.com:another pass")}});
    // A taken address is refused with status 200, so only the "success" member shows the refusal.
    EXPECT_EQ(taken.status, 200);
    EXPECT_EQ(taken.body["success"], "false");

    auto login = [&](const std::string& creds) {
        return Decode(cli->Post("/login?appGameUid=vanto", {{"Authorization", "Basic " + Base64(creds)}},
                                "{}", "application/json"));
    };
    Reply ok = login("ann@example.com:correct horse");
    ASSERT_TRUE(ok.Ok()) << ok.body;
    EXPECT_EQ(ok.body["data"]["id"], p.id);
    EXPECT_TRUE(ok.body["data"]["token"].is_string());
    EXPECT_TRUE(ok.body["data"]["client_balance"].is_number_integer());
    EXPECT_TRUE(ok.body["data"]["phone_verified"].is_boolean());
    // A wrong password, an unknown address and credentials without a colon all get the same status
    // and message, so the reply does not tell which part was wrong.
    for (const char* bad :
         {"ann@example.com:wrong password", "nobody@example.com:correct horse", "garbage"}) {
        Reply no = login(bad);
        EXPECT_EQ(no.status, 401) << bad;
        EXPECT_EQ(no.body["success"], "false");
        EXPECT_EQ(no.Message(), "Invalid email/password.");
    }

    // Resending the confirmation mail is rate limited.
    EXPECT_EQ(Post("/resend_confirmation_email", json::object(), p.access).body["success"], "false");
    // The first resend was already refused, so the mail sent at registration counts towards the
    // wait; 31 seconds later the next one may go out.
    now += 31;
    EXPECT_TRUE(Post("/resend_confirmation_email", json::object(), p.access).Ok());

    // Confirmation link from the outbox turns status 5 into 1.
    const std::string mail = LastOutbox("ann@example.com");
    const size_t at = mail.find("/confirm_email?key=");
    ASSERT_NE(at, std::string::npos) << mail;
    // Everything from the path to the end of the mail is requested, so the link has to be the last
    // thing in the text.
    auto page = cli->Get(mail.substr(mail.find("/confirm_email")).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Read with the token from the log-in above, which shows that a session opened before the
    // confirmation sees the new status.
    EXPECT_EQ(Get("/view_profile?appGameUid=vanto", ok.body["data"]["token"])["data"]["status"], 1);
    // Used once only.
    EXPECT_EQ(cli->Get(mail.substr(mail.find("/confirm_email")).c_str())->status, 404);
}

TEST_P(AccountsTest, PasswordChangeAndResetByMail) {
    Player p = NewGuest();
    ASSERT_TRUE(Post("/register_usernamepassword", {{"email", "bo@example.com"}}, p.access,
                     {{"Quorvix", Base64("bo@example.com:first-password")}})
                    .Ok());
    // Two refusals come first, a wrong old password and a new one that is too short. The change
    // that follows still has to give "first-password", which shows that neither refusal altered
    // anything.
    Reply wrong = Post("/change_password",
                       {{"oldPassword", "not-the-password"}, {"newPassword", "second-password"}}, p.access);
    EXPECT_EQ(wrong.body["success"], "false");
    Reply shortNew =
        Post("/change_password", {{"oldPassword", "first-password"}, {"newPassword", "short"}}, p.access);
    EXPECT_EQ(shortNew.body["success"], "false");
    ASSERT_TRUE(Post("/change_password",
                     {{"oldPassword", "first-password"}, {"newPassword", "second-password"}}, p.access)
                    .Ok());
    auto login = [&](const std::string& pw) {
        return cli
            ->Post("/login?appGameUid=vanto", {{"Authorization", "Basic " + Base64("bo@example.com:" + pw)}},
                   "{}", "application/json")
            ->status;
    };
    EXPECT_EQ(login("first-password"), 401);
    EXPECT_EQ(login("second-password"), 200);

    // The reply to a reset request is the same whether or not the address exists.
    Reply known = Post("/forgot_password", {{"email", "bo@example.com"}});
    Reply unknown = Post("/forgot_password", {{"email", "nobody@example.com"}});
    EXPECT_TRUE(known.Ok());
    // The whole bodies are compared, so any difference, even in the message text, would reveal
    // which addresses are registered.
    EXPECT_EQ(known.body, unknown.body);
    const std::string mail = LastOutbox("bo@example.com");
    const size_t k = mail.find("key=");
    ASSERT_NE(k, std::string::npos);
    // Skips the four characters of "key=" and takes the rest of the mail, so nothing may follow
    // the key.
    const std::string key = mail.substr(k + 4);
    // Sent without an access token: the mailed key alone identifies the account, which is why it
    // must work only once.
    Reply reset = Decode(cli->Post(
        "/reset_password", json{{"key", key}, {"password", "third-password"}}.dump(), "application/json"));
    EXPECT_TRUE(reset.Ok()) << reset.body;
    EXPECT_EQ(login("third-password"), 200);
    EXPECT_EQ(Get("/show_credit", p.access).status, 401);  // a reset ends every session
    Reply replay = Decode(cli->Post(
        "/reset_password", json{{"key", key}, {"password", "fourth-password"}}.dump(), "application/json"));
    EXPECT_EQ(replay.status, 404);
}

TEST_P(AccountsTest, ExpiredAccessTokenIsRefreshedAndRefreshTokensRotate) {
    Player p = NewGuest();
    ASSERT_EQ(Get("/show_credit", p.access).status, 200);
    now += 3601;  // past the access-token lifetime
    Reply expired = Get("/show_credit", p.access);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.body["success"], "false");

    Reply r = Post("/refresh?appGameUid=vanto", {{"token", p.access}, {"refresh", p.refresh}});
    ASSERT_TRUE(r.Ok()) << r.body;
    const std::string access2 = r.body["data"]["token"], refresh2 = r.body["data"]["refresh"];
    EXPECT_NE(access2, p.access);
    EXPECT_NE(refresh2, p.refresh);
    EXPECT_EQ(Get("/show_credit", access2).status, 200);
    EXPECT_EQ(Get("/show_credit", p.access).status, 401);

    // Using the first refresh token again, past the short grace for a lost reply, is a replay:
    // the whole session ends.
    now += 61;
    Reply reuse = Post("/refresh?appGameUid=vanto", {{"token", p.access}, {"refresh", p.refresh}});
    EXPECT_EQ(reuse.status, 401);
    EXPECT_EQ(Get("/show_credit", access2).status, 401);
    EXPECT_EQ(Post("/refresh?appGameUid=vanto", {{"token", access2}, {"refresh", refresh2}}).status, 401);
}

// The reply of a refresh can be lost after the server rotated the tokens: the same refresh token
// presented again shortly after is answered with the same new pair (nothing new is minted), as
// long as that pair is still the session's; later, or once the pair has itself been rotated, it
// is a replay and ends the session.
TEST_P(AccountsTest, ARefreshRepeatedShortlyAfterIsAnsweredWithTheSamePair) {
    enum class Then { WithinGrace, AfterGrace, AfterTheNextRotation };
    for (Then then : {Then::WithinGrace, Then::AfterGrace, Then::AfterTheNextRotation}) {
        SCOPED_TRACE(static_cast<int>(then));
        Player p = NewGuest();
        now += 3601;
        const json first = {{"token", p.access}, {"refresh", p.refresh}};
        Reply r = Post("/refresh?appGameUid=vanto", first);
        ASSERT_TRUE(r.Ok()) << r.body;
        const std::string access2 = r.body["data"]["token"], refresh2 = r.body["data"]["refresh"];
        if (then == Then::AfterTheNextRotation) {
            ASSERT_TRUE(Post("/refresh?appGameUid=vanto", {{"token", access2}, {"refresh", refresh2}}).Ok());
        }
        now += then == Then::AfterGrace ? 61 : 5;
        Reply again = Post("/refresh?appGameUid=vanto", first);
        if (then == Then::WithinGrace) {
            ASSERT_TRUE(again.Ok()) << again.body;
            EXPECT_EQ(again.body["data"]["token"], access2);
            EXPECT_EQ(again.body["data"]["refresh"], refresh2);
            EXPECT_EQ(Get("/show_credit", access2).status, 200);
            // The pair goes on as usual, and the first token then has no grace left.
            Reply next = Post("/refresh?appGameUid=vanto", {{"token", access2}, {"refresh", refresh2}});
            ASSERT_TRUE(next.Ok()) << next.body;
            EXPECT_EQ(Get("/show_credit", next.body["data"]["token"]).status, 200);
        } else {
            EXPECT_EQ(again.status, 401);
            EXPECT_EQ(Get("/show_credit", access2).status, 401);  // the session has ended
        }
    }
}

TEST_P(AccountsTest, LogoutRevokesOnlyThatSession) {
    Player p = NewGuest();
    ASSERT_TRUE(Post("/logout?appGameUid=vanto", json::object(), p.access).Ok());
    EXPECT_EQ(Get("/show_credit", p.access).status, 401);
    // Logging out takes the refresh token with it; otherwise the ended session could be brought
    // back.
    EXPECT_EQ(Post("/refresh?appGameUid=vanto", {{"token", p.access}, {"refresh", p.refresh}}).status, 401);
    // An empty header, a scheme with no token, an unknown token and the wrong scheme must all end
    // in 401 with a JSON body, not in a bare HTTP error.
    for (const char* auth : {"", "Bearer ", "Bearer nonsense", "Basic abc"}) {
        auto r = cli->Get("/show_credit", httplib::Headers{{"Authorization", auth}});
        EXPECT_EQ(r->status, 401) << auth;
        EXPECT_EQ(json::parse(r->body)["success"], "false");
    }
}

// The tournament list is answered on the event loop for a session the store confirmed a moment
// ago; a session ended here is refused by it from the next request on, however it ended.
TEST_P(AccountsTest, AnEndedSessionIsRefusedByTheListAtOnce) {
    enum class End { Logout, Refresh, PasswordChange, ResetByMail };
    for (End end : {End::Logout, End::Refresh, End::PasswordChange, End::ResetByMail}) {
        SCOPED_TRACE(static_cast<int>(end));
        Player p = NewGuest();
        std::string victim = p.access;  // the token that stops working
        const std::string email = "end" + std::to_string(static_cast<int>(end)) + "@example.com";
        if (end == End::PasswordChange || end == End::ResetByMail) {
            ASSERT_TRUE(Post("/register_usernamepassword", {{"email", email}}, p.access,
                             {{"Quorvix", Base64(email + ":first-password")}})
                            .Ok());
            Reply other = Decode(cli->Post("/login?appGameUid=vanto",
                                           {{"Authorization", "Basic " + Base64(email + ":first-password")}}, "{}",
                                           "application/json"));
            ASSERT_TRUE(other.Ok()) << other.body;
            victim = other.body["data"]["token"];  // a second session, which the change ends
        }
        for (int i = 0; i < 3; ++i) ASSERT_EQ(Get("/view_all_tournaments?appGameUid=vanto", victim).status, 200);
        switch (end) {
            case End::Logout:
                ASSERT_TRUE(Post("/logout?appGameUid=vanto", json::object(), p.access).Ok());
                break;
            case End::Refresh:
                ASSERT_TRUE(Post("/refresh?appGameUid=vanto", {{"token", p.access}, {"refresh", p.refresh}}).Ok());
                break;
            case End::PasswordChange:
                ASSERT_TRUE(Post("/change_password",
                                 {{"oldPassword", "first-password"}, {"newPassword", "second-password"}}, p.access)
                                .Ok());
                break;
            case End::ResetByMail: {
                ASSERT_TRUE(Post("/forgot_password", {{"email", email}}).Ok());
                const std::string mail = LastOutbox(email);
                ASSERT_NE(mail.find("key="), std::string::npos);
                ASSERT_TRUE(Decode(cli->Post("/reset_password",
                                             json{{"key", mail.substr(mail.find("key=") + 4)}, {"password", "third-password"}}
                                                 .dump(),
                                             "application/json"))
                                .Ok());
                break;
            }
        }
        EXPECT_EQ(Get("/view_all_tournaments?appGameUid=vanto", victim).status, 401);
    }
}

TEST_P(AccountsTest, MalformedOversizedAndUnknownRequestsGetJsonErrors) {
    Player p = NewGuest();
    // The bodies are broken JSON, JSON that is not an object, nothing at all, a number where text
    // belongs, and one that is too long. The last is 14 + 5000 + 2 = 5016 bytes and is refused for
    // its size with 413, before the name limit matters.
    struct Case {
        std::string body;
        int status;
    } cases[] = {{"{not json", 400},
                 {"[1,2]", 400},
                 {"", 400},
                 {R"({"username": 5.5})", 400},
                 {R"({"username": ")" + std::string(5000, 'x') + "\"}", 413}};
    for (const auto& c : cases) {
        // Sent raw because most of these bodies could not be produced by writing out a JSON
        // object.
        Reply r = PostRaw("/edit_profile", c.body, p.access);
        EXPECT_EQ(r.status, c.status) << c.body.substr(0, 40);
        EXPECT_EQ(r.body["success"], "false");
        EXPECT_FALSE(r.Message().empty());
    }
    Reply missing = Get("/no_such_path", p.access);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body["success"], "false");
    // Nothing was lost by the refusals.
    EXPECT_EQ(Get("/view_profile?appGameUid=vanto", p.access)["data"]["username"], p.username);
}

// Names are counted in characters: 64 emoji or Chinese characters are a valid name, 65 are not,
// and bytes that are not UTF-8 are no name at all.
TEST_P(AccountsTest, NameLimitCountsCharactersNotBytes) {
    std::string emoji64, han22, han65;
    for (int i = 0; i < 64; ++i) emoji64 += "\xF0\x9F\x9A\x97";  // U+1F697, a car
    for (int i = 0; i < 22; ++i) han22 += "\xE5\x90\x8D";        // U+540D
    for (int i = 0; i < 65; ++i) han65 += "\xE5\x90\x8D";
    struct Case {
        std::string name;
        bool accepted;
    };
    const Case cases[] = {
        {emoji64, true},
        {han22, true},
        {std::string(64, 'a'), true},
        {han65, false},
        {std::string(65, 'a'), false},
        {"", false},
        {"bad\xC3", false},           // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80x", false},     // a surrogate
        // A name has at least one visible character.
        {" ", false},
        {"   ", false},
        {"\xE2\x80\x8B", false},      // U+200B zero width space
        {"\xEF\xBB\xBF", false},      // U+FEFF
        {"\xE3\x80\x80\xC2\xA0", false},  // ideographic space, no-break space
        {" \xE2\x80\x8Bx ", true},
    };
    Player p = NewGuest();
    for (const auto& c : cases) {
        // Sent as raw bytes: a JSON writer would have mended the bad sequences.
        Reply e = PostRaw("/edit_profile", "{\"username\":\"" + c.name + "\"}", p.access);
        EXPECT_EQ(e.Ok() && e.body["success"] == "true", c.accepted) << c.name.size() << " bytes: " << e.body;
    }
    for (const std::string& tooLong : {han65, std::string(65, 'a')}) {
        Reply e = Post("/edit_profile", {{"username", tooLong}}, p.access);
        EXPECT_EQ(e.body["message"], "Please enter a valid name (1 to 64 characters).") << e.body;
    }
}

TEST_P(AccountsTest, TextMembersWithSqlMetacharactersAreStoredVerbatim) {
    // Quotes, comment marks, LIKE wildcards, a backslash and text outside ASCII. Each string must
    // come back exactly as sent, neither escaped twice nor cut.
    const std::string nasty[] = {"Robert'); DROP TABLE users;--", "\" OR 1=1 --", "50% _under_ \\ back",
                                 "名前 ☃ 'q'"};
    for (const std::string& name : nasty) {
        Player p = NewGuest(name);  // device_token too
        Reply e = Post("/edit_profile", {{"username", name}}, p.access);
        ASSERT_TRUE(e.Ok()) << e.body;
        EXPECT_EQ(e.body["data"]["username"], name);
        EXPECT_EQ(e.body["data"]["device_token"], name);
        Reply v = Get("/view_profile?appGameUid=vanto", p.access);
        EXPECT_EQ(v.body["data"]["username"], name);
    }
    // E-mail and Facebook id members, and a query value.
    Player p = NewGuest();
    // The same idea for an address, which is both stored and later searched for at log-in. The
    // password that follows the colon has a quote and a comment mark too.
    const std::string email = "o'brien+%_\"x\"@example.com";
    ASSERT_TRUE(Post("/register_usernamepassword", {{"email", email}}, p.access,
                     {{"Quorvix", Base64(email + ":pass'word;--")}})
                    .Ok());
    EXPECT_EQ(Get("/view_profile?appGameUid=vanto", p.access)["data"]["email"], email);
    EXPECT_EQ(Decode(cli->Post("/login?appGameUid=vanto",
                               {{"Authorization", "Basic " + Base64(email + ":pass'word;--")}}, "{}",
                               "application/json"))
                  .status,
              200);
    // The injected condition would be true for every row. A 404 shows that it was compared as an
    // ordinary, unknown code.
    EXPECT_EQ(Get("/view_profile?appGameUid=vanto&code=" + httplib::detail::encode_query_param("' OR '1'='1"),
                  p.access)
                  .status,
              404);
    // A tournament id has to be a number as a whole; reading just the leading 1 would let this
    // through.
    EXPECT_EQ(Get("/leaderboard?tournamentid=1%20OR%20true", p.access).status, 400);
}

// Text a store cannot keep as it is (a NUL character, bytes that are not UTF-8) is the caller's bad
// input: a 4xx reply on either store, never a server failure, and the server goes on.
TEST_P(AccountsTest, TextTheStoreCannotKeepIsRefusedAsBadInput) {
    Player p = NewGuest();
    // The explicit length of 7 keeps the NUL and the three letters after it, where a plain literal
    // would end at "dev". The stores may differ here, so both keeping the text and refusing it
    // with 400 are accepted.
    Reply withNul = Post("/register_newuser?appGameUid=vanto", {{"device_token", std::string("dev\0ice", 7)}});
    EXPECT_TRUE(withNul.Ok() || withNul.status == 400) << withNul.status << withNul.body;
    Reply notUtf8 = Get("/view_profile?appGameUid=vanto&code=%FF%FE", p.access);
    EXPECT_TRUE(notUtf8.status == 404 || notUtf8.status == 400) << notUtf8.status << notUtf8.body;
    EXPECT_FALSE(notUtf8.Ok());
    // A normal request on the same server and account, to show that the refusals left both usable.
    EXPECT_TRUE(Get("/view_profile?appGameUid=vanto", p.access).Ok());
}

TEST_P(AccountsTest, OtherPlayersProfileHidesContactDetails) {
    Player a = NewGuest(), b = NewGuest();
    ASSERT_TRUE(Post("/register_usernamepassword", {{"email", "a@example.com"}}, a.access,
                     {{"Quorvix", Base64("a@example.com:password-a")}})
                    .Ok());
    // The code comes from the owner's own profile. Another player who looks it up gets the name
    // and the game statistics, but neither the address nor the balance.
    const std::string code = Get("/view_profile?appGameUid=vanto", a.access)["data"]["code"];
    Reply other = Get("/view_profile?appGameUid=vanto&code=" + code, b.access);
    ASSERT_TRUE(other.Ok());
    EXPECT_EQ(other.body["data"]["username"], a.username);
    EXPECT_FALSE(other.body["data"].contains("email"));
    EXPECT_FALSE(other.body["data"].contains("clientBalance"));
    for (const char* k :
         {"tournamentsEntered", "practiceGames", "highestPracticeScore", "highestTournamentScore"})
        EXPECT_TRUE(other.body["data"][k].is_number()) << k;
}

TEST_P(AccountsTest, PhoneVerificationAndPhoneLogin) {
    Player p = NewGuest();
    const std::string phone = "+15551234567";
    Reply e = Post("/edit_profile", {{"username", p.username}, {"phoneNumber", phone}}, p.access);
    ASSERT_TRUE(e.Ok()) << e.body;
    // The plain code is found only in the message, so the test reads it from the outbox as the
    // phone's owner would.
    const std::string code = LastDigits(LastOutbox(phone), 6);
    ASSERT_EQ(code.size(), 6u);
    // No Authorization on verification, as the client sends it.
    Reply bad = Post("/verifyphone?appGameUid=vanto",
                     {{"otp", code == "000000" ? "111111" : "000000"}, {"phone_number", phone}});
    EXPECT_EQ(bad.body["success"], "false");
    EXPECT_EQ(bad.Message(), "Invalid OTP.");
    Reply ok = Post("/verifyphone?appGameUid=vanto", {{"otp", code}, {"phone_number", phone}});
    ASSERT_TRUE(ok.Ok()) << ok.body;
    // What a verified code gives depends on who asked for it: one sent by adding a number to a
    // profile opens no session, while one sent by /login_phone below does.
    EXPECT_FALSE(ok.body["data"].contains("token"));  // the adding account keeps its own session
    Reply prof = Get("/view_profile?appGameUid=vanto", p.access);
    EXPECT_EQ(prof.body["data"]["status"], 11);
    EXPECT_EQ(prof.body["data"]["isPhoneVerified"], true);
    // A code works once.
    EXPECT_EQ(Post("/verifyphone?appGameUid=vanto", {{"otp", code}, {"phone_number", phone}}).body["success"],
              "false");

    // The phone registration operation sends a code the same way.
    Player r = NewGuest();
    // A different guest and a number not used before, so the reply shows registration alone. The
    // same guest then tries the number verified above and is refused.
    Reply reg = Post("/register_phone",
                     {{"device_token", "d"},
                      {"device_type", "Android"},
                      {"phone_number", "+15559990000"},
                      {"registerType", "phone"},
                      {"username", "Rita"}},
                     r.access);
    ASSERT_TRUE(reg.Ok()) << reg.body;
    EXPECT_EQ(reg.body["data"]["username"], "Rita");
    EXPECT_EQ(LastDigits(LastOutbox("+15559990000"), 6).size(), 6u);
    EXPECT_EQ(Post("/register_phone", {{"phone_number", phone}}, r.access).body["success"],
              "false");  // taken

    // Phone log-in: code sent, resend limited, then verified into a new session.
    now += 60;
    ASSERT_TRUE(Post("/login_phone?appGameUid=vanto",
                     {{"device_token", "d"}, {"phone_number", phone}, {"username", nullptr}})
                    .Ok());
    Reply tooSoon = Post("/login_phone?appGameUid=vanto", {{"phone_number", phone}});
    EXPECT_EQ(tooSoon.body["success"], "false");
    const std::string loginCode = LastDigits(LastOutbox(phone), 6);
    Reply login = Post("/verifyphone?appGameUid=vanto", {{"otp", loginCode}, {"phone_number", phone}});
    ASSERT_TRUE(login.Ok()) << login.body;
    // The phone log-in leads back to the account that verified the number and does not make a new
    // one.
    EXPECT_EQ(login.body["data"]["id"], p.id);
    EXPECT_EQ(Get("/show_credit", login.body["data"]["token"]).status, 200);
    EXPECT_EQ(Post("/login_phone?appGameUid=vanto", {{"phone_number", "+15550000000"}}).body["success"],
              "false");
}

TEST_P(AccountsTest, OneTimeCodesAllowFewAttemptsExpireAndAreRateLimited) {
    Player p = NewGuest();
    const std::string phone = "+15557654321";
    ASSERT_TRUE(Post("/edit_profile", {{"phoneNumber", phone}}, p.access).Ok());
    const std::string code = LastDigits(LastOutbox(phone), 6);
    // The wrong guess is picked after seeing the real code, so the two can never be equal by
    // chance.
    const std::string wrong = code == "123456" ? "654321" : "123456";
    // Three wrong guesses use up the code, which keeps anyone from working through the million
    // possible values.
    for (int i = 0; i < 3; ++i)
        Post("/verifyphone?appGameUid=vanto", {{"otp", wrong}, {"phone_number", phone}});
    // Attempts used up: even the right code is refused now.
    EXPECT_EQ(Post("/verifyphone?appGameUid=vanto", {{"otp", code}, {"phone_number", phone}}).body["success"],
              "false");

    now += 31;
    ASSERT_TRUE(
        Post("/login_phone?appGameUid=vanto", {{"phone_number", phone}}).Ok());  // resend of the pending code
    const std::string second = LastDigits(LastOutbox(phone), 6);
    // No guess has been made at this second code, so its age is the reason for the refusal.
    now += 301;  // expired
    EXPECT_EQ(
        Post("/verifyphone?appGameUid=vanto", {{"otp", second}, {"phone_number", phone}}).body["success"],
        "false");
    // At most three codes an hour for one number.
    ASSERT_TRUE(Post("/edit_profile", {{"phoneNumber", phone}}, p.access).Ok());
    // Codes went out at 0, 31 and 332 seconds, and this request comes at 363. The 31 seconds clear
    // the wait between two codes, so the refusal comes from the hourly limit.
    now += 31;
    EXPECT_EQ(Post("/edit_profile", {{"phoneNumber", phone}}, p.access).body["success"], "false");
}

TEST_P(AccountsTest, FacebookNeedsAValidSignInAssertion) {
    Player p = NewGuest();
    auto assertion = [&](const std::string& fbId, const char* secret, std::int64_t expires) {
        return engine::net::SignFacebookAssertion({fbId, now.load(), expires, {}}, secret);
    };
    json body = {{"device_token", "d"}, {"device_type", "Android"}, {"facebook_login_id", "fb'42\"--"},
                 {"username", "Fay"},   {"image", nullptr},         {"email", "fay@example.com"}};
    for (const std::string& bad :
         {std::string(), assertion("fb'42\"--", "wrong secret", now + 600),
          assertion("fb-43", kFacebookSecret, now + 600), assertion("fb'42\"--", kFacebookSecret, now - 1)}) {
        json b = body;
        if (!bad.empty()) b["fb_assertion"] = bad;
        EXPECT_EQ(Post("/register_facebook", b, p.access).status, 401);
    }
    body["fb_assertion"] = assertion("fb'42\"--", kFacebookSecret, now + 600);
    Reply r = Post("/register_facebook", body, p.access);
    ASSERT_TRUE(r.Ok()) << r.body;
    EXPECT_EQ(r.body["data"]["status_id"], 13);
    EXPECT_EQ(r.body["data"]["email"], "fay@example.com");

    Reply login = Post("/login_fb?appGameUid=vanto",
                       {{"facebook_login_id", "fb'42\"--"},
                        {"fb_assertion", assertion("fb'42\"--", kFacebookSecret, now + 600)}});
    ASSERT_TRUE(login.Ok()) << login.body;
    EXPECT_EQ(login.body["data"]["id"], p.id);
    Reply unknown = Post(
        "/login_fb?appGameUid=vanto",
        {{"facebook_login_id", "fb-99"}, {"fb_assertion", assertion("fb-99", kFacebookSecret, now + 600)}});
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(Post("/login_fb?appGameUid=vanto", {{"facebook_login_id", "fb'42\"--"}}).status, 401);

    // Linking Facebook to an account: the Facebook e-mail comes along only when it is free.
    Player linker = NewGuest();
    Reply linked = Post("/edit_profile",
                        {{"facebook_login_id", "fb-77"},
                         {"email", "fay@example.com"},
                         {"fb_assertion", assertion("fb-77", kFacebookSecret, now + 600)}},
                        linker.access);
    ASSERT_TRUE(linked.Ok()) << linked.body;
    EXPECT_EQ(linked.body["data"]["facebook_login_id"], "fb-77");
    EXPECT_TRUE(linked.body["data"]["email"].is_null());
    EXPECT_EQ(linked.body["data"]["status_id"], 13);

    // Linking from another account: the Facebook id is taken.
    Player q = NewGuest();
    Reply link = Post("/edit_profile",
                      {{"facebook_login_id", "fb'42\"--"},
                       {"fb_assertion", assertion("fb'42\"--", kFacebookSecret, now + 600)}},
                      q.access);
    EXPECT_EQ(link.body["success"], "false");
}

// A stored code is a digest keyed with the server's own key (a file beside the database, owner
// only): with the database alone, the six digits cannot be found by trying all million.
// A sign-in assertion is taken once while it is valid: a copy of a used one is refused, a fresh
// one works. A request refused for another reason leaves its assertion unused.
TEST_P(AccountsTest, FacebookAssertionsAreSingleUse) {
    Player p = NewGuest();
    auto assertion = [&] { return engine::net::SignFacebookAssertion({"fb-5", now.load(), now.load() + 600, {}}, kFacebookSecret); };
    auto login = [&](const std::string& a) {
        return Post("/login_fb?appGameUid=vanto", {{"facebook_login_id", "fb-5"}, {"fb_assertion", a}});
    };
    const std::string first = assertion();
    EXPECT_EQ(login(first).Message(), "You need to register first.");
    ASSERT_TRUE(Post("/register_facebook", {{"facebook_login_id", "fb-5"}, {"fb_assertion", first}}, p.access).Ok());
    Reply again = Post("/register_facebook", {{"facebook_login_id", "fb-5"}, {"fb_assertion", first}}, p.access);
    EXPECT_EQ(again.status, 401);
    EXPECT_EQ(login(first).status, 401);
    const std::string second = assertion();
    ASSERT_NE(second, first);  // same user and second, yet a different id
    ASSERT_TRUE(login(second).Ok());
    EXPECT_EQ(login(second).status, 401);
    Player q = NewGuest();
    EXPECT_EQ(Post("/edit_profile", {{"facebook_login_id", "fb-5"}, {"fb_assertion", second}}, q.access).status, 401);
}

TEST_P(AccountsTest, OneTimeCodesAreStoredAsADigestKeyedWithTheServersKey) {
    ExpectCodeDigestKeyed("");
}

// Runs the server with a code key in its configuration. Deriving from AccountsTest borrows its
// digest check but does not repeat its tests, since gtest ties those to the suite they name.
class ConfiguredCodeKeyTest : public AccountsTest {
  protected:
    void ModifyOptions(ServerOptions& o) override {
        json c = json::parse(TestConfig());
        // 64 hex digits stand for 32 bytes, each pair "aa" being the byte 0xAA. The test below
        // expects exactly those bytes, so the two values must be changed together.
        c["codeKey"] = std::string(64, 'a');
        o.configJson = c.dump();
    }
};

TEST_P(ConfiguredCodeKeyTest, OneTimeCodesAreKeyedWithTheConfiguredKey) {
    ExpectCodeDigestKeyed(std::string(32, '\xaa'));
}

// Has a code sent, reads the plain code from the outbox and the stored digest from the database,
// then computes the digest again with the key the server should have used. Which key that is
// depends on the configuration and the store: the configured one, the one kept in the database, or
// the one in a file beside it.
void AccountsTest::ExpectCodeDigestKeyed(const std::string& configKey) {
    Player p = NewGuest();
    ASSERT_TRUE(Post("/register_phone", {{"phone_number", "+15557770000"}, {"username", "Kai"}}, p.access).Ok());
    const std::string code = LastDigits(LastOutbox("+15557770000"), 6);
    ASSERT_EQ(code.size(), 6u);

    // The highest id is the newest code, the one that was just read from the outbox.
    const std::string stored =
        StoredText("SELECT code_hash FROM otps WHERE phone=? ORDER BY id DESC LIMIT 1", "+15557770000");
    ASSERT_EQ(stored.size(), 32u);

    // Rebuilds the server's digest with libsodium's generic hash: the number, one zero byte, then
    // the code, under the given key, 32 bytes out. Here the input is 12 + 1 + 6 = 19 bytes. Order,
    // separator and output length must match the server exactly. A null key of length 0 gives the
    // unkeyed hash.
    const auto digest = [&](const unsigned char* key, size_t keyLen) {
        std::string d(32, '\0');
        crypto_generichash_state s;
        crypto_generichash_init(&s, key, keyLen, d.size());
        const std::string phone = "+15557770000";
        crypto_generichash_update(&s, reinterpret_cast<const unsigned char*>(phone.data()), phone.size());
        // The zero byte marks where the number ends, so that digits moved between number and code
        // cannot give the same input.
        const unsigned char sep = 0;
        crypto_generichash_update(&s, &sep, 1);
        crypto_generichash_update(&s, reinterpret_cast<const unsigned char*>(code.data()), code.size());
        crypto_generichash_final(&s, reinterpret_cast<unsigned char*>(d.data()), d.size());
        return d;
    };
    if (!configKey.empty()) {
        // A configured key must be the only one in use, so no key file may appear next to the
        // database.
        EXPECT_FALSE(std::filesystem::exists(options.dbPath + "-code.key"));
        EXPECT_EQ(stored, digest(reinterpret_cast<const unsigned char*>(configKey.data()), configKey.size()));
        return;
    }
    std::string key;
    if (OnPostgres()) {
        // Every server process on the database digests with the key kept in it.
        const std::string hex = StoredText("SELECT value FROM server_keys WHERE name=?", "code");
        ASSERT_EQ(hex.size(), 64u);
        // Turns two hex digits at a time into one byte: for i = 1 it reads characters 2 and 3, and
        // "1f" there becomes 0x1F. 64 digits make the 32 key bytes.
        for (size_t i = 0; i < 32; ++i) key += static_cast<char>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    } else {
        const std::string keyPath = options.dbPath + "-code.key";
        // Binary mode, as the key is raw bytes and must not be translated on reading.
        std::ifstream in(keyPath, std::ios::binary);
        key.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(key.size(), 32u);
        // The mask leaves only the ordinary permission bits. They must be exactly read and write
        // for the owner, since anyone who can read this key and the database could try every code.
        EXPECT_EQ(std::filesystem::status(keyPath).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_NE(stored, digest(nullptr, 0));  // not the unkeyed digest anyone could recompute
    EXPECT_EQ(stored, digest(reinterpret_cast<const unsigned char*>(key.data()), key.size()));
}

// Two server processes on one PostgreSQL database: both list the same rows, and a session ended
// by one is refused by the other's list once that process's check of it runs out (its other
// routes check the store every time).
class TwoProcessesTest : public ServerTest {
  protected:
    void ModifyOptions(ServerOptions& o) override { o.quickSessionMs = 300; }
};

TEST_P(TwoProcessesTest, ASessionEndedByTheOtherIsRefusedByTheListOnceItsCheckRunsOut) {
    GameApiServer other(options);
    ASSERT_TRUE(other.Start());
    httplib::Client there("127.0.0.1", other.Port());
    Player p = NewGuest();
    const json here = Tournaments(p);
    const json listedThere =
        json::parse(there.Get("/view_all_tournaments?appGameUid=vanto", Standard(p.access))->body);
    EXPECT_EQ(listedThere["data"], here);
    ASSERT_EQ(Decode(there.Post("/logout?appGameUid=vanto", Standard(p.access), "{}", "application/json")).status,
              200);
    EXPECT_EQ(there.Get("/view_all_tournaments?appGameUid=vanto", Standard(p.access))->status, 401);
    EXPECT_EQ(Get("/show_credit", p.access).status, 401);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(Get("/view_all_tournaments?appGameUid=vanto", p.access).status, 401);
    other.Stop();
}

INSTANTIATE_TEST_SUITE_P(Store, TwoProcessesTest, ::testing::Values(Store::kPostgres), StoreName);
VANTO_ON_BOTH_STORES(AccountsTest);
VANTO_ON_BOTH_STORES(ConfiguredCodeKeyTest);
}  // namespace
}  // namespace server::test
