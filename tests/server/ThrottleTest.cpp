/*
 * Runs the attempt limits of the server end to end over HTTP: failed log-ins, password changes,
 * tournament passwords and guest creation, plus the slot counter behind password hashing. The
 * fixture lowers the limits, so a test reaches one in a few requests. It then moves the shared
 * clock `now` past the window instead of sleeping. A lock shows in the message and not in the
 * status, and the server's count of password checks tells whether a hash was computed.
 */
#include "server/Throttle.h"
#include "tests/server/ServerFixture.h"

#include <thread>

namespace server::test {
namespace {

// Shared by log-in, password change and tournament passwords; refused guest creation has its own
// text.
constexpr const char* kLocked = "Too many attempts. Please try again later.";

class ThrottleTest : public ServerTest {
  protected:
    void ModifyOptions(ServerOptions& o) override {
        json c = json::parse(TestConfig());
        // Replaces the whole throttle object, so limits not listed here do not carry over from
        // TestConfig(). The address limit is twice the account limit: one account locks after 3
        // failures while its address still has 3 left.
        c["throttle"] = {{"windowSeconds", 600},         {"loginFailuresPerAccount", 3},
                         {"loginFailuresPerAddress", 6}, {"tournamentPasswordFailures", 3},
                         {"guestsPerAddress", 8},        {"guestsPerDevice", 3}};
        o.configJson = c.dump();
    }
    // Creates a guest first and registers with that guest's access token, so each call also uses
    // up one guest creation for the device and the address.
    Player Registered(const std::string& email, const std::string& password, const std::string& device) {
        Player p = NewGuest(device);
        Reply r = Post("/register_usernamepassword", {{"email", email}}, p.access,
                       {{"Quorvix", Base64(email + ":" + password)}});
        EXPECT_TRUE(r.Ok()) << r.body;
        return p;
    }
    // Returns the reply unchecked, because callers expect all three outcomes: success, 401 for a
    // wrong password, and 200 with success "false" when locked.
    Reply Login(const std::string& creds) {
        return Decode(cli->Post("/login?appGameUid=vanto", {{"Authorization", "Basic " + Base64(creds)}}, "{}",
                                "application/json"));
    }
};

TEST_P(ThrottleTest, WrongPasswordsLockTheAccountThenTheAddressUntilTheWindowEnds) {
    Registered("ann@example.com", "ann-password", "d-ann");
    Registered("bo@example.com", "bo-password", "d-bo");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Login("ann@example.com:guess" + std::to_string(i)).status, 401);
    // Locked: even the right password is refused, and no hash is computed for it.
    const auto checks = srv->PasswordChecks();
    Reply locked = Login("ann@example.com:ann-password");
    EXPECT_EQ(locked.status, 200);
    EXPECT_EQ(locked.body["success"], "false");
    EXPECT_EQ(locked.Message(), kLocked);
    EXPECT_EQ(srv->PasswordChecks(), checks);
    // Another account is still open from this address, until the address has failed 6 times.
    ASSERT_TRUE(Login("bo@example.com:bo-password").Ok());
    // Ann's 3 failures and these 3 make 6 for the address. The refused log-in above must not
    // count: with it, the third of these would already be locked and not answer 401. Bo's success
    // must not clear the address count either.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Login("nobody" + std::to_string(i) + "@example.com:x").status, 401);
    EXPECT_EQ(Login("bo@example.com:bo-password").Message(), kLocked);

    now += 601;
    ASSERT_TRUE(Login("ann@example.com:ann-password").Ok());
    // A successful log-in clears the account's count (the address keeps its own).
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Login("ann@example.com:guess").status, 401);
    ASSERT_TRUE(Login("ann@example.com:ann-password").Ok());
    // Without the clearing, the first guess here would be the account's third failure and the
    // second would find it locked. The address is at 4 of 6 by the end, so it does not interfere.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Login("ann@example.com:guess").status, 401);
    ASSERT_TRUE(Login("ann@example.com:ann-password").Ok());
}

// Servers sharing a PostgreSQL database share the counts: wrong passwords spread over two of them
// lock the account on both. (One server process per SQLite file: PostgreSQL only.)
class SharedThrottleTest : public ThrottleTest {};

TEST_P(SharedThrottleTest, ServersOnOneDatabaseShareTheCounts) {
    // Built from the fixture's options, so it works on the same database under the same limits.
    GameApiServer second(options);
    ASSERT_TRUE(second.Start());
    httplib::Client other("127.0.0.1", second.Port());
    auto loginAt = [&](httplib::Client& c, const std::string& creds) {
        return Decode(c.Post("/login?appGameUid=vanto", {{"Authorization", "Basic " + Base64(creds)}}, "{}",
                             "application/json"));
    };
    Registered("cy@example.com", "cy-password", "d-cy");
    // The failures split 2 and 1 between the servers, so neither reaches 3 from its own requests;
    // only a shared count can lock the account.
    EXPECT_EQ(loginAt(*cli, "cy@example.com:guess1").status, 401);
    EXPECT_EQ(loginAt(other, "cy@example.com:guess2").status, 401);
    EXPECT_EQ(loginAt(*cli, "cy@example.com:guess3").status, 401);
    EXPECT_EQ(loginAt(other, "cy@example.com:cy-password").Message(), kLocked);
    EXPECT_EQ(loginAt(*cli, "cy@example.com:cy-password").Message(), kLocked);
    now += 601;
    EXPECT_TRUE(loginAt(other, "cy@example.com:cy-password").Ok());
    second.Stop();
}

// An unknown e-mail is answered after the same Argon2id check a registered one gets, so the two
// answers cannot be told apart by their time.
TEST_P(ThrottleTest, UnknownEmailIsCheckedAgainstAStandInHash) {
    Registered("ann@example.com", "ann-password", "d-ann");
    auto checks = srv->PasswordChecks();
    EXPECT_EQ(Login("nobody@example.com:ann-password").status, 401);
    EXPECT_EQ(srv->PasswordChecks(), checks + 1);
    // Ann's failures stay at 2 in this test, below the limit of 3; a lock would skip the hash and
    // break the counts expected here.
    EXPECT_EQ(Login("ann@example.com:wrong-password").status, 401);
    EXPECT_EQ(srv->PasswordChecks(), checks + 2);
    EXPECT_EQ(Login("ann@example.com:" + std::string(300, 'x')).status, 401);  // over the length limit
    EXPECT_EQ(srv->PasswordChecks(), checks + 3);
}

TEST_P(ThrottleTest, WrongCurrentPasswordsLockThePasswordChange) {
    Player p = Registered("ann@example.com", "ann-password", "d-ann");
    auto change = [&](const std::string& old) {
        return Post("/change_password", {{"oldPassword", old}, {"newPassword", "new-password"}}, p.access);
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(change("guess").Message(), "Your current password is incorrect.");
    EXPECT_EQ(change("ann-password").Message(), kLocked);
    // The count is the session's: the log-in is not held up by it.
    EXPECT_TRUE(Login("ann@example.com:ann-password").Ok());
    now += 601;
    EXPECT_TRUE(change("ann-password").Ok());
}

TEST_P(ThrottleTest, TournamentPasswordGuessesAreLimitedPerPlayerAndTournament) {
    Player p = NewGuest("d-p"), q = NewGuest("d-q");
    const std::string id = std::to_string(TournamentId(p, "Locked"));
    auto check = [&](const Player& who, const std::string& pw) {
        return Post("/checkpassword", {{"tournamentId", id}, {"password", pw}}, who.access);
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(check(p, "guess").Message(), "Wrong password");
    EXPECT_EQ(check(p, "s3cret").Message(), kLocked);
    // The same tournament is still open to another player, so p's failures do not lock it for
    // everyone.
    EXPECT_TRUE(check(q, "s3cret").Ok());
    now += 601;
    EXPECT_TRUE(check(p, "s3cret").Ok());
}

TEST_P(ThrottleTest, GuestCreationIsLimitedPerDeviceAndPerAddress) {
    auto guest = [&](const std::string& device) {
        return Post("/register_newuser?appGameUid=vanto", {{"device_token", device}, {"device_type", "Android"}});
    };
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(guest("d-1").Ok());
    Reply refused = guest("d-1");
    EXPECT_EQ(refused.body["success"], "false");
    EXPECT_EQ(refused.Message(), "Too many new accounts. Please try again later.");
    // Devices d-2 to d-6 bring the address from 3 to 8 accounts. The refused fourth try of d-1
    // must not count, or the last of these would be turned away.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(guest("d-" + std::to_string(i + 2)).Ok()) << i;
    EXPECT_EQ(guest("d-new").body["success"], "false");  // 8 from this address within the hour
    now += 3601;
    EXPECT_TRUE(guest("d-1").Ok());
}

TEST(HashSlots, AtMostCountHeldAndAWaiterGetsTheNextFreedSlot) {
    Slots slots(2);
    auto a = slots.Acquire(std::chrono::milliseconds(0));
    auto b = slots.Acquire(std::chrono::milliseconds(0));
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(slots.Acquire(std::chrono::milliseconds(0)));
    bool got = false;
    // The long timeout only bounds a failure. Whether the thread asks before or after the slot is
    // freed, it gets one, while `b` keeps the other.
    std::thread waiter([&] { got = static_cast<bool>(slots.Acquire(std::chrono::seconds(30))); });
    { auto released = std::move(a); }
    // The join must come before `got` is read, since it is a plain bool written by the other
    // thread.
    waiter.join();
    EXPECT_TRUE(got);
}

VANTO_ON_BOTH_STORES(ThrottleTest);
// A class of its own lets this test run on PostgreSQL alone; it inherits the lowered limits but
// not the tests of ThrottleTest.
INSTANTIATE_TEST_SUITE_P(Store, SharedThrottleTest, ::testing::Values(Store::kPostgres), StoreName);
}  // namespace
}  // namespace server::test
