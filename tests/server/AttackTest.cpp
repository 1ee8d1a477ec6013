// Attacks on the accounts, codes and throttles from many requests at once and from other client
// addresses (loopback has all of 127.0.0.0/8): counts that race, lock-outs by strangers, codes
// taken away, probes, hashing that crowds out other requests, a picture that inflates without end,
// and handlers that wait for a second database connection.
#include "tests/server/ServerFixture.h"

#include <future>
#include <thread>
#include <vector>

namespace server::test {
namespace {

constexpr const char* kLocked = "Too many attempts. Please try again later.";

class AttackTest : public ServerTest {
  protected:
    void ModifyOptions(ServerOptions& o) override {
        json c = json::parse(TestConfig());
        c["imageMaxBytes"] = 2 * 1024 * 1024;
        c["throttle"] = {{"windowSeconds", 600},
                         {"loginFailuresPerAccount", 3},
                         {"loginDelaySeconds", 10},
                         {"loginFailuresPerAccountFromNewDevices", 8},
                         {"loginFailuresPerAddress", 40},
                         {"tournamentPasswordFailures", 3},
                         {"tournamentPasswordFailuresPerAddress", 6},
                         {"registrationChecksPerPlayer", 4},
                         {"registrationChecksPerAddress", 10},
                         {"guestsPerAddress", 20},
                         {"guestsPerDevice", 100}};
        c["otp"] = {{"ttlSeconds", 300},          {"maxAttempts", 3},           {"resendIntervalSeconds", 30},
                    {"maxPerHour", 3},            {"maxPerAddressPerHour", 5}, {"maxPerNumberPerHour", 10}};
        o.configJson = c.dump();
        o.threads = 64;
        o.bodyLimit = 64 * 1024;
        Tune(o);
    }
    virtual void Tune(ServerOptions&) {}

    // A client whose connections come from another loopback address.
    std::unique_ptr<httplib::Client> From(const std::string& address) {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", srv->Port());
        c->set_interface(address);
        c->set_read_timeout(20, 0);
        return c;
    }
    Reply LoginAt(httplib::Client& c, const std::string& creds, const std::string& device = "") {
        httplib::Headers h{{"Authorization", "Basic " + Base64(creds)}};
        if (!device.empty()) h.emplace("VendorId", device);
        return Decode(c.Post("/login?appGameUid=vanto", h, "{}", "application/json"));
    }
    Reply PostAt(httplib::Client& c, const std::string& path, const json& body, const std::string& access = "",
                 httplib::Headers extra = {}) {
        httplib::Headers h = access.empty() ? httplib::Headers{} : Standard(access);
        h.insert(extra.begin(), extra.end());
        return Decode(c.Post(path.c_str(), h, body.dump(), "application/json"));
    }
    Player Registered(const std::string& email, const std::string& password) {
        Player p = NewGuest();
        Reply r = Post("/register_usernamepassword", {{"email", email}}, p.access,
                       {{"Quorvix", Base64(email + ":" + password)}});
        EXPECT_TRUE(r.Ok()) << r.body;
        return p;
    }
    // `n` calls of `call` at once, each on a connection of its own; their replies.
    template <class F>
    std::vector<Reply> AtOnce(int n, F call) {
        std::vector<std::future<Reply>> futures;
        std::promise<void> go;
        std::shared_future<void> start = go.get_future().share();
        for (int i = 0; i < n; ++i)
            futures.push_back(std::async(std::launch::async, [&, i] {
                httplib::Client c("127.0.0.1", srv->Port());
                c.set_read_timeout(30, 0);
                start.wait();
                return call(c, i);
            }));
        go.set_value();
        std::vector<Reply> out;
        for (auto& f : futures) out.push_back(f.get());
        return out;
    }
};

// Guesses sent at once are each counted before they are checked: no more passwords are tried than
// the limit allows, and no more guests are made than the address may make.
TEST_P(AttackTest, ConcurrentAttemptsCheckAtMostTheLimit) {
    Registered("ann@example.com", "ann-password");
    const auto before = srv->PasswordChecks();
    const auto guesses = AtOnce(64, [&](httplib::Client& c, int i) {
        return LoginAt(c, "ann@example.com:guess" + std::to_string(i));
    });
    for (const Reply& r : guesses) EXPECT_TRUE(r.status == 401 || r.Message() == kLocked) << r.status << r.body;
    EXPECT_LE(srv->PasswordChecks() - before, 3u);

    const auto guests = AtOnce(64, [&](httplib::Client& c, int i) {
        return PostAt(c, "/register_newuser?appGameUid=vanto", {{"device_token", "d" + std::to_string(i)}});
    });
    int made = 0;
    for (const Reply& r : guests) made += r.Ok();
    EXPECT_LE(made, 20 - 1);  // Registered() made one guest already
    EXPECT_GE(made, 1);
}

// Wrong passwords from a stranger's address delay only that address's guesses on the account; the
// owner, on a device that has logged in before, gets in, and so does the owner from a new device
// until strangers have failed often from many addresses.
TEST_P(AttackTest, StrangersCannotLockAPlayerOut) {
    Registered("ann@example.com", "ann-password");
    ASSERT_TRUE(LoginAt(*cli, "ann@example.com:ann-password", "ann-phone").Ok());
    auto stranger = From("127.0.0.2");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LoginAt(*stranger, "ann@example.com:guess", "x").status, 401) << i;
    // The stranger now waits, 10 s, then 20 s: each further failure doubles the delay.
    const auto checks = srv->PasswordChecks();
    EXPECT_EQ(LoginAt(*stranger, "ann@example.com:ann-password", "x").Message(), kLocked);
    EXPECT_EQ(srv->PasswordChecks(), checks);
    now += 10;
    EXPECT_EQ(LoginAt(*stranger, "ann@example.com:guess", "x").status, 401);
    now += 10;
    EXPECT_EQ(LoginAt(*stranger, "ann@example.com:guess", "x").Message(), kLocked);
    now += 10;
    EXPECT_EQ(LoginAt(*stranger, "ann@example.com:guess", "x").status, 401);
    // The owner is not held up, from the known device or from a new one.
    EXPECT_TRUE(LoginAt(*cli, "ann@example.com:ann-password", "ann-phone").Ok());
    auto cafe = From("127.0.0.9");
    EXPECT_TRUE(LoginAt(*cafe, "ann@example.com:ann-password", "ann-tablet").Ok());

    // Strangers on many addresses: past 8 failures the account is closed to new devices, never to
    // the device that logged in before.
    for (int a = 3; a < 8; ++a) {
        auto c = From("127.0.0." + std::to_string(a));
        for (int i = 0; i < 2; ++i) LoginAt(*c, "ann@example.com:guess", "x");
    }
    EXPECT_EQ(LoginAt(*From("127.0.0.20"), "ann@example.com:ann-password", "new-device").Message(), kLocked);
    EXPECT_TRUE(LoginAt(*cli, "ann@example.com:ann-password", "ann-phone").Ok());
    EXPECT_TRUE(LoginAt(*From("127.0.0.21"), "ann@example.com:ann-password", "ann-phone").Ok());
}

// The password change of a signed-in player counts its failures per session: a stranger's failed
// log-ins do not stop it.
TEST_P(AttackTest, PasswordChangeIsNotLockedByStrangers) {
    Player p = Registered("bo@example.com", "bo-password");
    auto stranger = From("127.0.0.2");
    for (int i = 0; i < 6; ++i) LoginAt(*stranger, "bo@example.com:guess");
    auto change = [&](const std::string& old) {
        return Post("/change_password", {{"oldPassword", old}, {"newPassword", "new-password"}}, p.access);
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(change("guess").Message(), "Your current password is incorrect.");
    EXPECT_EQ(change("bo-password").Message(), kLocked);
    now += 10;
    EXPECT_TRUE(change("bo-password").Ok());
}

// Hashing has a bounded queue: calls past it are answered 429 at once, and no hash is computed for
// a registration that cheap checks refuse.
class HashQueueTest : public AttackTest {
  protected:
    void Tune(ServerOptions& o) override {
        json c = json::parse(o.configJson);
        c["throttle"]["passwordHashers"] = 1;
        c["throttle"]["passwordHashQueue"] = 1;
        c["throttle"]["passwordHashWaitMs"] = 60000;
        c["throttle"]["loginFailuresPerAddress"] = 1000;
        o.configJson = c.dump();
        o.passwordOpsLimit = 3;
        o.passwordMemLimit = 64 * 1024 * 1024;  // a few hundred milliseconds a hash
    }
};

TEST_P(HashQueueTest, AFullHashQueueAnswers429AtOnce) {
    const auto before = srv->PasswordChecks();
    const auto replies = AtOnce(12, [&](httplib::Client& c, int i) {
        return LoginAt(c, "nobody" + std::to_string(i) + "@example.com:guess");
    });
    int busy = 0;
    for (const Reply& r : replies) {
        EXPECT_TRUE(r.status == 401 || r.status == 429) << r.status;
        busy += r.status == 429;
    }
    EXPECT_GE(busy, 12 - 2);
    EXPECT_LE(srv->PasswordChecks() - before, 2u);
    // A list is answered while hashing is going on.
    Player p = NewGuest();
    auto hashing = std::async(std::launch::async, [&] {
        httplib::Client c("127.0.0.1", srv->Port());
        return LoginAt(c, "nobody@example.com:guess");
    });
    EXPECT_FALSE(Tournaments(p).empty());
    hashing.get();

    // A guest that has an e-mail already is refused before any hash.
    Player q = NewGuest();
    const auto quorvix = httplib::Headers{{"Quorvix", Base64("q@example.com:q-password")}};
    ASSERT_TRUE(Post("/register_usernamepassword", {{"email", "q@example.com"}}, q.access, quorvix).Ok());
    const auto afterRegistering = srv->PasswordChecks();
    EXPECT_EQ(Post("/register_usernamepassword", {{"email", "q@example.com"}}, q.access, quorvix).Message(),
              "This account already has an e-mail address.");
    EXPECT_EQ(srv->PasswordChecks(), afterRegistering);
}

// A stranger asking for codes for a player's number takes neither the player's live code nor the
// player's chance to ask for one; an address asks for few codes in all.
TEST_P(AttackTest, StrangersCannotTakeAPlayersPhoneCode) {
    Player p = NewGuest();
    const std::string phone = "+15551234567";
    ASSERT_TRUE(Post("/edit_profile", {{"phoneNumber", phone}}, p.access).Ok());
    const std::string first = LastDigits(LastOutbox(phone), 6);
    ASSERT_TRUE(Post("/verifyphone?appGameUid=vanto", {{"otp", first}, {"phone_number", phone}}).Ok());

    now += 60;
    ASSERT_TRUE(Post("/login_phone?appGameUid=vanto", {{"phone_number", phone}}).Ok());
    const std::string mine = LastDigits(LastOutbox(phone), 6);
    auto stranger = From("127.0.0.2");
    for (int i = 0; i < 3; ++i) {
        now += 31;
        EXPECT_TRUE(PostAt(*stranger, "/login_phone?appGameUid=vanto", {{"phone_number", phone}}).Ok()) << i;
    }
    EXPECT_EQ(PostAt(*stranger, "/login_phone?appGameUid=vanto", {{"phone_number", phone}}).body["success"],
              "false");
    // The player's code still works, and the player may still ask for another.
    Reply in = Post("/verifyphone?appGameUid=vanto", {{"otp", mine}, {"phone_number", phone}});
    EXPECT_TRUE(in.Ok()) << in.body;
    EXPECT_TRUE(Post("/login_phone?appGameUid=vanto", {{"phone_number", phone}}).Ok());

    // One address asks for at most five codes an hour over all numbers.
    auto pump = From("127.0.0.3");
    int sent = 0;
    for (int i = 0; i < 8; ++i) {
        Player g = NewGuest("pump" + std::to_string(i));
        sent += PostAt(*pump, "/edit_profile", {{"phoneNumber", "+1555000000" + std::to_string(i)}}, g.access).Ok();
    }
    EXPECT_EQ(sent, 5);
}

// "Already registered" probes and tournament password guesses are limited per address as well as
// per player, so many guests from one address do not multiply them.
TEST_P(AttackTest, ProbesAndTournamentGuessesAreLimitedPerAddress) {
    Registered("taken@example.com", "taken-password");
    auto prober = From("127.0.0.2");
    auto guestAt = [&](httplib::Client& c, int i) {
        Reply r = PostAt(c, "/register_newuser?appGameUid=vanto", {{"device_token", "p" + std::to_string(i)}});
        return Player{0, r.body["data"]["token"], "", ""};
    };
    int answered = 0;
    for (int i = 0; i < 6; ++i) {
        Player g = guestAt(*prober, i);
        for (int k = 0; k < 2; ++k) {
            const std::string email = k == 0 ? "taken@example.com" : "other" + std::to_string(i) + "@example.com";
            Reply r = PostAt(*prober, "/edit_profile", {{"email", email}}, g.access);
            answered += r.Message() != kLocked;
        }
    }
    EXPECT_EQ(answered, 10);
    // Per player too.
    Player h = NewGuest();
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(Post("/edit_profile", {{"email", "taken@example.com"}}, h.access).Message(), kLocked);
    EXPECT_EQ(Post("/edit_profile", {{"email", "taken@example.com"}}, h.access).Message(), kLocked);

    const std::string id = std::to_string(TournamentId(h, "Locked"));
    auto guesser = From("127.0.0.3");
    int wrong = 0;
    for (int i = 0; i < 4; ++i) {
        Player g = guestAt(*guesser, 100 + i);
        for (int k = 0; k < 2; ++k)
            wrong += PostAt(*guesser, "/checkpassword", {{"tournamentId", id}, {"password", "guess"}}, g.access)
                         .Message() == "Wrong password";
    }
    EXPECT_EQ(wrong, 6);
    EXPECT_TRUE(Post("/checkpassword", {{"tournamentId", id}, {"password", "s3cret"}}, h.access).Ok());
}

// A PNG whose header promises one pixel while its data inflates to 64 MiB is
// refused: decoding stops at what the header promised.
std::uint32_t Crc32(const std::string& s) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}
std::string Chunk(const std::string& type, const std::string& data) {
    auto be = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    return be(static_cast<std::uint32_t>(data.size())) + type + data + be(Crc32(type + data));
}
// zlib data of `bytes` zero bytes: fixed Huffman codes, a literal 0 and then copies of 258 bytes
// at distance 1 (13 bits each).
std::string ZerosDeflated(std::size_t bytes) {
    std::string out = "\x78\x01";
    std::uint32_t acc = 0;
    int n = 0;
    auto bits = [&](std::uint32_t v, int count) {  // LSB first
        acc |= v << n;
        n += count;
        while (n >= 8) {
            out += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            n -= 8;
        }
    };
    auto huffman = [&](std::uint32_t code, int len) {  // Huffman codes go MSB first
        for (int i = len - 1; i >= 0; --i) bits((code >> i) & 1u, 1);
    };
    bits(1, 1);  // final block
    bits(1, 2);  // fixed codes
    huffman(0x30, 8);  // literal 0
    std::size_t done = 1;
    for (; done + 258 <= bytes; done += 258) {
        huffman(0xC5, 8);  // length 258
        huffman(0, 5);     // distance 1
    }
    for (; done < bytes; ++done) huffman(0x30, 8);
    huffman(0, 7);  // end of block
    if (n > 0) bits(0, 8 - n);
    out += std::string(4, '\0');  // Adler-32, not checked by the decoder
    return out;
}

TEST_P(AttackTest, ADecompressionBombIsRefused) {
    Player p = NewGuest();
    // 1x1 RGB, interlaced
    const std::string ihdr = std::string("\0\0\0\1\0\0\0\1", 8) + std::string("\x08\x02\0\0\x01", 5);
    const std::string bomb = std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) +
                             Chunk("IDAT", ZerosDeflated(std::size_t{64} << 20)) + Chunk("IEND", "");
    ASSERT_LT(bomb.size(), 2u * 1024 * 1024);
    httplib::MultipartFormDataItems items = {{"file", bomb, "p.png", "image/png"}};
    Reply r = Decode(cli->Post("/image_upload", httplib::Headers{{"Authorization", "Bearer " + p.access}}, items));
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(Get("/view_profile?appGameUid=vanto", p.access)["data"]["image"], nullptr);
}

// Every throttled route called 64 times at once, with few database connections: each call is
// answered (never a 500 for want of a connection), and a list is answered afterwards.
class PoolTest : public AttackTest {
  protected:
    void Tune(ServerOptions& o) override {
        o.dbConnections = 4;
        json c = json::parse(o.configJson);
        c["throttle"]["passwordHashQueue"] = 64;
        c["throttle"]["guestsPerAddress"] = 1000;
        o.configJson = c.dump();
    }
};

TEST_P(PoolTest, EveryThrottledRouteAnswers64CallsAtOnce) {
    Player p = Registered("ann@example.com", "ann-password");
    const std::string id = std::to_string(TournamentId(p, "Locked"));
    std::vector<Player> guests;
    for (int i = 0; i < 64; ++i) guests.push_back(NewGuest("g" + std::to_string(i)));
    const std::string png = [] {
        std::string ihdr = std::string("\0\0\0\1\0\0\0\1", 8) + std::string("\x08\x02\0\0\0", 5);
        return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", ZerosDeflated(4)) +
               Chunk("IEND", "");
    }();
    struct Route {
        const char* name;
        std::function<Reply(httplib::Client&, int)> call;
    } routes[] = {
        {"checkpassword",
         [&](httplib::Client& c, int i) {
             return PostAt(c, "/checkpassword", {{"tournamentId", id}, {"password", i % 2 ? "s3cret" : "x"}},
                           p.access);
         }},
        {"login", [&](httplib::Client& c, int i) { return LoginAt(c, "ann@example.com:guess" + std::to_string(i)); }},
        {"change_password",
         [&](httplib::Client& c, int) {
             return PostAt(c, "/change_password", {{"oldPassword", "guess"}, {"newPassword", "new-password"}},
                           p.access);
         }},
        {"register_newuser",
         [&](httplib::Client& c, int i) {
             return PostAt(c, "/register_newuser?appGameUid=vanto", {{"device_token", "n" + std::to_string(i)}});
         }},
        {"register_usernamepassword",
         [&](httplib::Client& c, int i) {
             const std::string email = "g" + std::to_string(i) + "@example.com";
             return PostAt(c, "/register_usernamepassword", {{"email", email}}, guests[size_t(i)].access,
                           {{"Quorvix", Base64(email + ":g-password")}});
         }},
        {"edit_profile",
         [&](httplib::Client& c, int i) {
             return PostAt(c, "/edit_profile", {{"email", "ann@example.com"}}, guests[size_t(i)].access);
         }},
        {"login_phone",
         [&](httplib::Client& c, int i) {
             return PostAt(c, "/login_phone?appGameUid=vanto", {{"phone_number", "+1555700" + std::to_string(1000 + i)}});
         }},
        {"register_phone",
         [&](httplib::Client& c, int i) {
             return PostAt(c, "/register_phone", {{"phone_number", "+1555800" + std::to_string(1000 + i)}},
                           guests[size_t(i)].access);
         }},
        {"image_upload",
         [&](httplib::Client& c, int i) {
             httplib::MultipartFormDataItems items = {{"file", png, "p.png", "image/png"}};
             return Decode(c.Post("/image_upload",
                                  httplib::Headers{{"Authorization", "Bearer " + guests[size_t(i)].access}}, items));
         }},
    };
    for (const Route& r : routes) {
        const auto replies = AtOnce(64, r.call);
        for (const Reply& reply : replies)
            EXPECT_TRUE(reply.status == 200 || reply.status == 401 || reply.status == 429)
                << r.name << ": " << reply.status << " " << reply.body;
        EXPECT_FALSE(Tournaments(p).empty()) << r.name;
    }
}

VANTO_ON_BOTH_STORES(AttackTest);
VANTO_ON_BOTH_STORES(HashQueueTest);
VANTO_ON_BOTH_STORES(PoolTest);

}  // namespace
}  // namespace server::test
