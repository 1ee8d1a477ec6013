#include "server/Config.h"
#include "server/AdImages.h"
#include "tests/server/ServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace server::test {
namespace {

class TokensTest : public ServerTest {
  protected:
    // A purchase by `buyer`: the receipt carries the buyer's account reference (the user id).
    json Purchase(const Player& buyer, const std::string& transaction, const std::string& product,
                  const std::string& tokens, const char* secret = kReceiptSecret, std::int64_t boughtAt = -1) {
        const std::string receipt = engine::net::SignReceipt(
            {product, transaction, "com.vanto.game", boughtAt < 0 ? now.load() : boughtAt, std::to_string(buyer.id)},
            secret);
        return {{"app_game_uid", "vanto"}, {"tokens", tokens},           {"transaction_id", transaction},
                {"product_id", product},   {"receipt", Base64(receipt)}, {"package_name", "com.vanto.game"},
                {"device_type", "Android"}};
    }
};

TEST_P(TokensTest, PurchaseIsCreditedOncePerVerifiedReceipt) {
    Player p = NewGuest();
    Reply r = Post("/buy_tokens", Purchase(p, "GPA.1'; DROP TABLE purchases;--", "100", "100"), p.access);
    ASSERT_TRUE(r.Ok()) << r.body;
    EXPECT_TRUE(r.body["data"].is_string());
    EXPECT_DOUBLE_EQ(Credits(p), 120.0);

    // Delivered again to the same player (not yet confirmed): answered as credited, nothing added.
    Reply again = Post("/buy_tokens", Purchase(p, "GPA.1'; DROP TABLE purchases;--", "100", "100"), p.access);
    EXPECT_EQ(again.body["success"], "true") << again.body;
    EXPECT_EQ(again.body["data"], "120");
    EXPECT_DOUBLE_EQ(Credits(p), 120.0);
    // Replayed by another player: refused.
    Player q = NewGuest();
    EXPECT_EQ(Post("/buy_tokens", Purchase(p, "GPA.1'; DROP TABLE purchases;--", "100", "100"), q.access)
                  .body["success"],
              "false");

    // Tampering: wrong secret, receipt of another transaction or product, edited receipt text,
    // a token count that is not the product's.
    json wrongSecret = Purchase(p, "GPA.2", "100", "100", "not the secret");
    json otherTx = Purchase(p, "GPA.3", "100", "100");
    otherTx["transaction_id"] = "GPA.4";
    json otherProduct = Purchase(p, "GPA.5", "100", "500");
    otherProduct["product_id"] = "500";
    json edited = Purchase(p, "GPA.6", "100", "100");
    std::string text = engine::net::SignReceipt({"100", "GPA.6", "com.vanto.game", now.load(), std::to_string(p.id)}, kReceiptSecret);
    text.replace(text.find("\"100\""), 5, "\"500\"");
    edited["receipt"] = Base64(text);
    edited["product_id"] = "500";
    edited["tokens"] = "500";
    json moreTokens = Purchase(p, "GPA.7", "100", "1000");
    json notBase64 = Purchase(p, "GPA.8", "100", "100");
    notBase64["receipt"] = "%%%";
    for (const json& b : {wrongSecret, otherTx, otherProduct, edited, moreTokens, notBase64}) {
        Reply no = Post("/buy_tokens", b, p.access);
        EXPECT_EQ(no.body["success"], "false") << b;
    }
    EXPECT_DOUBLE_EQ(Credits(p), 120.0);
    EXPECT_DOUBLE_EQ(Credits(q), 20.0);
}

TEST_P(TokensTest, PostbacksNeedTheServerSecretAndCountOnce) {
    Player p = NewGuest();
    EXPECT_DOUBLE_EQ(Get("/ad_tokens", p.access)["data"]["tokens"].get<double>(), 5.0);
    const std::string body =
        json{{"rewards", "15"}, {"appuserid", "O_" + std::to_string(p.id)}, {"eventId", "ev-1' OR '1'='1"}}
            .dump();
    auto post = [&](const std::string& b, const std::string& sig, bool bearer) {
        httplib::Headers h = bearer ? Standard(p.access) : httplib::Headers{};
        if (!sig.empty()) h.emplace(engine::net::kPostbackSignatureHeader, sig);
        return Decode(cli->Post("/ispostback", h, b, "application/json"));
    };
    // What a player's client can send: bearer token, no signature, or a guessed one.
    EXPECT_EQ(post(body, "", true).status, 401);
    EXPECT_EQ(post(body, engine::net::SignPostbackBody(body, "guess"), true).status, 401);
    EXPECT_DOUBLE_EQ(Credits(p), 20.0);

    ASSERT_TRUE(post(body, engine::net::SignPostbackBody(body, kPostbackSecret), false).Ok());
    EXPECT_DOUBLE_EQ(Credits(p), 35.0);
    EXPECT_EQ(post(body, engine::net::SignPostbackBody(body, kPostbackSecret), false).body["success"], "false");
    // A rewarded video pays what /ad_tokens advertises (5): a postback that claims another amount
    // is refused, whatever the mediation service was set up to send.
    for (const char* claimed : {"15", "4.99", "5.01"}) {
        const std::string other =
            json{{"rewards", claimed}, {"appuserid", "R_" + std::to_string(p.id)}, {"eventId", std::string("ev-") + claimed}}
                .dump();
        EXPECT_EQ(post(other, engine::net::SignPostbackBody(other, kPostbackSecret), false).body["success"], "false") << claimed;
    }
    EXPECT_DOUBLE_EQ(Credits(p), 35.0);
    const std::string video =
        json{{"rewards", "5.00"}, {"appuserid", "R_" + std::to_string(p.id)}, {"eventId", "ev-2"}}.dump();
    ASSERT_TRUE(post(video, engine::net::SignPostbackBody(video, kPostbackSecret), false).Ok());
    EXPECT_DOUBLE_EQ(Credits(p), 40.0);
}

// A receipt is bound to the account that bought it: another player sending it first is refused
// and the buyer is still credited; a receipt older than `receiptMaxAgeSeconds` is refused, unless
// it was credited before (the purchase service delivers it until it is confirmed).
TEST_P(TokensTest, ReceiptBelongsToItsBuyerAndExpires) {
    Player a = NewGuest("device-a"), b = NewGuest("device-b");
    EXPECT_EQ(Post("/buy_tokens", Purchase(a, "GPA.a1", "100", "100"), b.access).body["success"], "false");
    EXPECT_DOUBLE_EQ(Credits(b), 20.0);
    ASSERT_TRUE(Post("/buy_tokens", Purchase(a, "GPA.a1", "100", "100"), a.access).Ok());
    EXPECT_DOUBLE_EQ(Credits(a), 120.0);
    // A receipt without an account reference binds no one.
    json unbound = Purchase(a, "GPA.a2", "100", "100");
    unbound["receipt"] = Base64(engine::net::SignReceipt({"100", "GPA.a2", "com.vanto.game", now.load(), ""}, kReceiptSecret));
    EXPECT_EQ(Post("/buy_tokens", unbound, a.access).body["success"], "false");

    const std::int64_t day = 24 * 3600;
    EXPECT_EQ(Post("/buy_tokens", Purchase(a, "GPA.old", "100", "100", kReceiptSecret, now - 4 * day), a.access)
                  .body["success"],
              "false");
    const std::int64_t boughtAt = now - 3 * day + 60;  // a minute before it is too old
    ASSERT_TRUE(Post("/buy_tokens", Purchase(a, "GPA.recent", "100", "100", kReceiptSecret, boughtAt), a.access).Ok());
    EXPECT_DOUBLE_EQ(Credits(a), 220.0);
    now += 120;
    Reply again = Post("/buy_tokens", Purchase(a, "GPA.recent", "100", "100", kReceiptSecret, boughtAt), a.access);
    EXPECT_EQ(again.body["success"], "true") << again.body;
    EXPECT_DOUBLE_EQ(Credits(a), 220.0);
}

// An amount from outside (a purchase's token count, a postback's reward) is a plain decimal with at
// most two decimal places: hex, padding, exponents and a third decimal place were read by strtod
// ("0.005" was credited as 0.01).
TEST_P(TokensTest, OutsideAmountsArePlainDecimalsWithAtMostTwoPlaces) {
    Player p = NewGuest();
    int n = 0;
    auto postback = [&](const std::string& rewards) {
        const std::string b =
            json{{"rewards", rewards}, {"appuserid", "O_" + std::to_string(p.id)}, {"eventId", "ev-" + std::to_string(n++)}}
                .dump();
        return Decode(cli->Post("/ispostback", {{engine::net::kPostbackSignatureHeader, engine::net::SignPostbackBody(b, kPostbackSecret)}}, b,
                                "application/json"));
    };
    // Each case as a reward and as the token count of the 100-token pack.
    const struct {
        const char *rewards, *tokens;
    } bad[] = {{"0x10", "0x64"}, {" 5", " 100"}, {"5 ", "100 "}, {"+5", "+100"},  {"0.005", "100.001"},
               {"1e1", "1e2"},   {"5.", "100."}, {".5", ".100"}, {"1,5", "1,00"}, {"", ""},
               {"5\n", "100\n"}};
    for (const auto& c : bad) {
        EXPECT_EQ(postback(c.rewards).body["success"], "false") << "rewards \"" << c.rewards << "\"";
        EXPECT_EQ(Post("/buy_tokens", Purchase(p, "GPA.strict-" + std::to_string(n++), "100", c.tokens), p.access)
                      .body["success"],
                  "false")
            << "tokens \"" << c.tokens << "\"";
    }
    EXPECT_DOUBLE_EQ(Credits(p), 20.0);
    ASSERT_TRUE(postback("5").Ok());
    ASSERT_TRUE(postback("0.5").Ok());
    ASSERT_TRUE(postback("1.25").Ok());
    ASSERT_TRUE(Post("/buy_tokens", Purchase(p, "GPA.strict-ok", "100", "100.00"), p.access).Ok());
    EXPECT_DOUBLE_EQ(Credits(p), 126.75);
}

class CappedBalanceTest : public TokensTest {
  protected:
    void ModifyOptions(ServerOptions& o) override {
        json c = json::parse(TestConfig());
        c["maxBalance"] = 100;
        o.configJson = c.dump();
    }
    Reply Postback(const Player& p, const std::string& rewards, const std::string& event) {
        const std::string b =
            json{{"rewards", rewards}, {"appuserid", "O_" + std::to_string(p.id)}, {"eventId", event}}.dump();
        return Decode(cli->Post("/ispostback", {{engine::net::kPostbackSignatureHeader, engine::net::SignPostbackBody(b, kPostbackSecret)}}, b,
                                "application/json"));
    }
};

// A signed postback's amount is range-checked as a number of tokens before it becomes hundredths:
// "1e300" used to wrap to -2^63, pass the cap and leave a negative balance.
TEST_P(CappedBalanceTest, PostbackAmountsAreCheckedBeforeConversionAndBalancesStayInRange) {
    Player p = NewGuest();
    int n = 0;
    for (const char* bad : {"1e300", "-1e300", "9.3e16", "-5", "0", "0.001", "nan", "inf", "1e3x", "1001"}) {
        Reply r = Postback(p, bad, "bad-" + std::to_string(n++));
        EXPECT_EQ(r.status, 400) << bad << " " << r.body;
    }
    EXPECT_DOUBLE_EQ(Credits(p), 20.0);

    ASSERT_TRUE(Postback(p, "79.99", "ok-1").Ok());
    EXPECT_DOUBLE_EQ(Credits(p), 99.99);
    // Above maxBalance: refused, nothing credited, and the event may come again once there is room.
    Reply over = Postback(p, "0.02", "ok-2");
    EXPECT_EQ(over.body["success"], "false") << over.body;
    EXPECT_DOUBLE_EQ(Credits(p), 99.99);
    ASSERT_TRUE(Postback(p, "0.01", "ok-3").Ok());
    EXPECT_DOUBLE_EQ(Credits(p), 100.0);

    // A purchase that does not fit is refused whole: no purchase row, so it can be sent again later.
    Reply buy = Post("/buy_tokens", Purchase(p, "GPA.cap", "100", "100"), p.access);
    EXPECT_EQ(buy.body["success"], "false") << buy.body;
    EXPECT_DOUBLE_EQ(Credits(p), 100.0);
}

// Token amounts in the configuration: out of range or negative is an error naming the member.
TEST(ServerConfig, TokenAmountsOutOfRangeAreRefusedByName) {
    // `names` is the innermost member, such as "entryFee" inside a tournament or the product's own
    // key. As 1e18 hundredths, 1e16 would still fit a signed 64-bit integer, so the accepted range
    // ends before overflow.
    const struct {
        const char* text;
        const char* names;
    } cases[] = {{R"({"maxPostbackTokens":1e300})", "maxPostbackTokens"},
                 {R"({"guestStartingBalance":-1})", "guestStartingBalance"},
                 {R"({"rewardedVideoTokens":1e16})", "rewardedVideoTokens"},
                 {R"({"maxBalance":1e300})", "maxBalance"},
                 {R"({"products":{"big":1e300}})", "big"},
                 {R"({"products":{"neg":-3}})", "neg"},
                 {R"({"tournaments":[{"key":"t","entryFee":1e300}]})", "entryFee"},
                 {R"({"tournaments":[{"key":"t","entryFee":-2}]})", "entryFee"}};
    for (const auto& c : cases) {
        try {
            (void)server::Config::FromText(c.text);
            // Reached when the text was accepted. The loop goes on, so one run reports every case
            // that fails.
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
        }
    }
    // Amounts are held in hundredths of a token: 2.5 becomes 250.
    EXPECT_EQ(server::Config::FromText(R"({"products":{"p":2.5}})").products.at("p"), 250);
}

// A flat picture with three bytes per pixel, all 200; 8x8 needs 192 bytes. The cast comes first so
// that the product is computed as size_t.
std::string TinyPng(int w, int h) {
    ads::Image img{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 3, 200)};
    return ads::EncodePng(img);
}

class ContentTest : public ServerTest {};

TEST_P(ContentTest, ProfilePictureUploadAcceptsOnlyPngWithinLimits) {
    Player p = NewGuest();
    auto upload = [&](const std::string& data) {
        httplib::MultipartFormDataItems items = {{"file", data, "profile-pic.png", "image/png"}};
        return Decode(
            cli->Post("/image_upload", httplib::Headers{{"Authorization", "Bearer " + p.access}}, items));
    };
    const std::string png = TinyPng(16, 16);
    Reply ok = upload(png);
    ASSERT_TRUE(ok.Ok()) << ok.body;
    const std::string url = ok.body["data"]["image"];
    EXPECT_EQ(Get("/view_profile?appGameUid=vanto", p.access)["data"]["image"], url);
    // The reply gives a longer URL; cutting it at "/images/" leaves the path that the test client
    // can request from its own server.
    auto fetched = cli->Get(url.substr(url.find("/images/")).c_str());
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    // The picture is served byte for byte as it was sent, not encoded anew.
    EXPECT_EQ(fetched->body, png);
    EXPECT_EQ(url.find("profile-pic"), std::string::npos);  // the server picks the name

    EXPECT_EQ(upload("GIF89a not a png").status, 400);
    // 40 bytes hold the 8-byte signature, the 25-byte IHDR chunk and 7 bytes of what follows. The
    // header is therefore whole, and the refusal has to come from looking further than that.
    EXPECT_EQ(upload(png.substr(0, 40)).status, 400);  // truncated PNG
    // The bytes after the image push the upload over the size limit, which answers 413 and not the
    // 400 of a bad picture.
    EXPECT_EQ(upload(TinyPng(300, 300) + std::string(70 * 1024, 'x')).status, 413);
    // "%2F" is an encoded slash; once decoded, the name would climb out of the image directory.
    EXPECT_EQ(cli->Get("/images/..%2F..%2Fetc%2Fpasswd")->status, 404);
    httplib::MultipartFormDataItems noAuth = {{"file", png, "p.png", "image/png"}};
    EXPECT_EQ(cli->Post("/image_upload", noAuth)->status, 401);
}

class PictureLimitsTest : public ContentTest {
  protected:
    // 300 pixels lets 17x17 (289) through and stops 20x16 (320). Three uploads an hour is just
    // enough for the replacement test, which makes two for one player and one for another.
    void ModifyOptions(ServerOptions& o) override {
        json c = json::parse(TestConfig());
        c["imageMaxPixels"] = 300;
        c["imageUploadsPerHour"] = 3;
        o.configJson = c.dump();
        o.accessTokenSeconds = 7200;  // the sessions outlive the hour of the upload limit
    }
    Reply Upload(const Player& p, const std::string& data) {
        httplib::MultipartFormDataItems items = {{"file", data, "p.png", "image/png"}};
        return Decode(cli->Post("/image_upload", httplib::Headers{{"Authorization", "Bearer " + p.access}}, items));
    }
    // Lists the whole upload directory, so the counts cover all players of a test together.
    std::vector<std::string> StoredFiles() {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(options.uploadDir))
            names.push_back(e.path().filename().string());
        return names;
    }
};

// One file per player: a new picture deletes the one it replaces; another player's stays.
TEST_P(PictureLimitsTest, ANewPictureReplacesTheStoredOne) {
    Player p = NewGuest(), q = NewGuest("device-2");
    const std::string first = Upload(p, TinyPng(8, 8)).body["data"]["image"];
    const std::string other = Upload(q, TinyPng(8, 8)).body["data"]["image"];
    Reply second = Upload(p, TinyPng(9, 9));
    ASSERT_TRUE(second.Ok()) << second.body;
    // The replaced picture's own address stops working, so a client has to take the new one from
    // the reply or the profile.
    EXPECT_EQ(cli->Get(first.substr(first.find("/images/")).c_str())->status, 404);
    // Three uploads were accepted, but p's first file is gone: one file remains per player.
    EXPECT_EQ(StoredFiles().size(), 2u);
    const std::string kept = second.body["data"]["image"];
    for (const std::string& url : {kept, other})
        EXPECT_EQ(cli->Get(url.substr(url.find("/images/")).c_str())->status, 200) << url;
}

TEST_P(PictureLimitsTest, UploadsPerPlayerAreRateLimited) {
    Player p = NewGuest(), q = NewGuest("device-2");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Upload(p, TinyPng(8, 8)).Ok()) << i;
    // The fourth within the hour is refused for p, while q still has a count of its own.
    EXPECT_EQ(Upload(p, TinyPng(8, 8)).status, 429);
    EXPECT_TRUE(Upload(q, TinyPng(8, 8)).Ok());
    // One second more than an hour, after which p may upload again on the same session.
    now += 3601;
    EXPECT_TRUE(Upload(p, TinyPng(8, 8)).Ok());
    // Five uploads were accepted in all, four from p and one from q, and each player still has one
    // file.
    EXPECT_EQ(StoredFiles().size(), 2u);
}

// The pixel count is judged from the header: a header claiming 2000x2000 over a few bytes of
// data is refused as too large before any decoding is tried.
TEST_P(PictureLimitsTest, PixelCountIsCheckedFromTheHeader) {
    Player p = NewGuest();
    EXPECT_TRUE(Upload(p, TinyPng(17, 17)).Ok());  // 289 pixels
    Reply wide = Upload(p, TinyPng(20, 16));
    EXPECT_EQ(wide.status, 400);
    EXPECT_EQ(wide.Message(), "The picture has more than 300 pixels");
    std::string claim = TinyPng(1, 1);
    // IHDR width and height (big-endian at offsets 16 and 20) rewritten to 2000.
    for (int at : {16, 20}) {
        // 0x07D0 is 7 * 256 + 208 = 2000. Offset 16 follows the 8-byte signature and the chunk's
        // 4-byte length and 4-byte type. The chunk's checksum is not updated, so the pixel message
        // also shows that the size is judged before the checksum.
        claim[at] = 0, claim[at + 1] = 0, claim[at + 2] = char(0x07), claim[at + 3] = char(0xD0);
    }
    Reply big = Upload(p, claim);
    EXPECT_EQ(big.status, 400);
    EXPECT_EQ(big.Message(), "The picture has more than 300 pixels");
}

// The upload's body byte for byte, as the game client builds it: one part "file", then the
// closing delimiter with or without the CRLF after it.
std::string UploadBody(const std::string& boundary, const std::string& data, const std::string& name = "file",
                       const std::string& tail = "--") {
    // The CRLF before the last boundary belongs to the delimiter, not to the picture; a parser
    // that kept it would store two bytes too many. `tail` replaces the final two dashes, so a
    // caller can end the body differently.
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
           "\"; filename=\"profile-pic.png\"\r\nContent-Type: image/png\r\n\r\n" + data + "\r\n--" +
           boundary + tail;
}

TEST_P(ContentTest, UploadBodyIsParsedStrictlyWithOrWithoutTheFinalCrlf) {
    Player p = NewGuest();
    const std::string b = "Xy9AbCdEfGhIjKlMnOpQrStUvWxYz0123456789a";
    const std::string type = "multipart/form-data; boundary=" + b;
    const std::string png = TinyPng(8, 8);
    auto post = [&](const std::string& body, const std::string& contentType) {
        return Decode(cli->Post("/image_upload", Standard(p.access), body, contentType.c_str()));
    };
    const std::string images = options.uploadDir;
    // Counts directory entries. Only p uploads in this test, so the number stays at 1 however many
    // pictures were accepted.
    auto stored = [&] {
        return std::distance(std::filesystem::directory_iterator(images),
                             std::filesystem::directory_iterator());
    };

    std::string lastUrl;
    // The stored bytes are compared for both endings, so neither may cost the picture a byte or
    // add one.
    for (const char* tail : {"--", "--\r\n"}) {
        Reply r = post(UploadBody(b, png, "file", tail), type);
        ASSERT_TRUE(r.Ok()) << r.status << " " << r.body;
        lastUrl = r.body["data"]["image"];
        auto fetched = cli->Get(lastUrl.substr(lastUrl.find("/images/")).c_str());
        ASSERT_TRUE(fetched);
        EXPECT_EQ(fetched->status, 200);
        EXPECT_EQ(fetched->body, png);
    }
    // A quoted boundary and other parameters around it.
    EXPECT_TRUE(post(UploadBody(b, png), "Multipart/Form-Data; charset=utf-8; boundary=\"" + b + "\"").Ok());
    ASSERT_EQ(stored(), 1);  // each upload replaced the one before
    // The upload with the quoted boundary gave the picture a new address, so it is read again
    // before the refusals are compared with it.
    lastUrl = Get("/view_profile?appGameUid=vanto", p.access)["data"]["image"];

    // Both parts are complete and carry the right name, so their number is the only thing wrong
    // with this body.
    const std::string twoParts =
        "--" + b + "\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\n" + png + "\r\n--" + b +
        "\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\n" + png + "\r\n--" + b + "--";
    // Ends in CRLF, two dashes, the boundary and two dashes, and the cut cases count back from
    // there. Taking off b.size() + 4 removes the boundary and all four dashes, taking off 2
    // removes the closing dashes, and taking off 1 leaves a single dash.
    const std::string full = UploadBody(b, png);
    // A malformed body or picture must give 400 and an oversized one 413; a case states which of
    // the two it expects.
    struct Case {
        const char* what;
        std::string body, contentType;
        int status;
    } cases[] = {
        {"cut inside the picture", full.substr(0, full.size() / 2), type, 400},
        {"no closing delimiter", full.substr(0, full.size() - b.size() - 4), type, 400},
        {"delimiter without the closing dashes", full.substr(0, full.size() - 2), type, 400},
        {"one closing dash", full.substr(0, full.size() - 1), type, 400},
        {"bytes after the closing delimiter", full + "\r\nepilogue", type, 400},
        {"bytes after the closing dashes", full + "xx", type, 400},
        {"two parts", twoParts, type, 400},
        {"part named otherwise", UploadBody(b, png, "picture"), type, 400},
        {"part without a name",
         "--" + b + "\r\nContent-Disposition: form-data\r\n\r\n" + png + "\r\n--" + b + "--", type, 400},
        {"preamble before the first delimiter", "junk\r\n" + full, type, 400},
        {"boundary of another body", UploadBody("other-boundary", png), type, 400},
        {"no boundary in the content type", full, "multipart/form-data", 400},
        {"not multipart", full, "application/octet-stream", 400},
        {"not a PNG", UploadBody(b, "GIF89a\x01\x02 not a png"), type, 400},
        {"PNG cut short", UploadBody(b, png.substr(0, 40)), type, 400},
        {"picture over the size limit", UploadBody(b, png + std::string(65 * 1024, 'x')), type, 413},
        {"body far over the limit", UploadBody(b, std::string(1024 * 1024, 'x')), type, 413},
    };
    for (const Case& c : cases) {
        Reply r = post(c.body, c.contentType);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        // The default "" makes a reply without the member fail this check instead of throwing and
        // ending the test.
        EXPECT_EQ(r.body.value("success", ""), "false") << c.what;
        EXPECT_FALSE(r.Message().empty()) << c.what;
    }
    // Nothing refused was stored, and the picture on the profile is still the last accepted one.
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(Get("/view_profile?appGameUid=vanto", p.access)["data"]["image"], lastUrl);

    // Without a session the body is not read at all; the next exchange still works.
    Reply noAuth = Decode(cli->Post("/image_upload", full, type.c_str()));
    EXPECT_EQ(noAuth.status, 401);
    EXPECT_EQ(noAuth.body["success"], "false");
    EXPECT_TRUE(Get("/view_profile?appGameUid=vanto", p.access).Ok());
}

// A plain socket to the server, for exchanges the library's client cannot make: pipelined requests
// and a body that never ends.
class RawConnection {
  public:
    // Reports a failure through Connected() and does not throw, so a test must check that before
    // it sends. htons and htonl put port and address into network byte order.
    explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        // A recv gives up after five seconds; without this, a server that never answers would hang
        // the test.
        timeval tv{5, 0};
        if (connected_) ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Connected() const { return connected_; }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the test program. A partial send counts as a failure too.
    bool Send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Reads until `enough` holds for what arrived, the peer closes, or five seconds pass.
    template <class Pred>
    std::string ReadUntil(Pred enough, std::string got = "") {
        char buf[4096];
        while (!enough(got)) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // 0 means the peer closed and -1 an error or the timeout; either way, what arrived so
            // far is returned.
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
    // The status of one whole reply with a Content-Length; 0 when none arrived.
    int ReadReply() {
        // Starts with what the previous call read too much, which may already be part of this
        // reply or all of it.
        std::string got = pending_;
        std::size_t need = std::string::npos;
        got = ReadUntil(
            [&](const std::string& g) {
                const std::size_t head = g.find("\r\n\r\n");
                if (head == std::string::npos) return false;
                const std::size_t cl = g.find("Content-Length: ");
                // Headers ending at offset 100 with "Content-Length: 25" need 100 + 4 + 25 = 129
                // bytes. The 16 skips the header's name, colon and space. The test against `head`
                // ignores the same text inside a body and also covers a header that was not found.
                need = head + 4 + (cl < head ? std::strtoul(g.c_str() + cl + 16, nullptr, 10) : 0);
                return g.size() >= need;
            },
            got);
        // `need` still at npos means the headers never ended, so no length is known.
        if (need == std::string::npos || got.size() < need || got.rfind("HTTP/1.1 ", 0) != 0) return 0;
        // Bytes beyond this reply are kept, or the next ReadReply would start in the middle of an
        // answer.
        pending_ = got.substr(need);
        // The status follows the nine characters of "HTTP/1.1 ".
        return std::atoi(got.c_str() + 9);
    }

  private:
    int fd_;
    bool connected_ = false;
    std::string pending_;
};

TEST_P(ContentTest, RefusedUploadsLeaveTheConnectionInStep) {
    Player p = NewGuest();
    const std::string b = "pipelinedboundary";
    const std::string body = UploadBody(b, TinyPng(8, 8));
    const std::string terms = "GET /TermsAndConditions HTTP/1.1\r\nHost: x\r\n\r\n";
    auto upload = [&](const std::string& auth, const std::string& contentType, const std::string& b2) {
        return "POST /image_upload HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Type: " + contentType +
               "\r\nContent-Length: " + std::to_string(b2.size()) + "\r\n\r\n" + b2;
    };
    const std::string type = "multipart/form-data; boundary=" + b;
    struct Case {
        const char* what;
        std::string request;
        int status;
        bool keepsConnection = true;
    } cases[] = {
        {"accepted", upload("Authorization: Bearer " + p.access + "\r\n", type, body), 200},
        // Refused from its headers, before the body is read: the connection ends with the reply.
        {"no session", upload("", type, body), 401, false},
        {"bad content type",
         upload("Authorization: Bearer " + p.access + "\r\n", "multipart/form-data", body), 400},
        {"picture too large",
         upload("Authorization: Bearer " + p.access + "\r\n", type,
                UploadBody(b, std::string(100 * 1024, 'x'))),
         413},
    };
    for (const Case& c : cases) {
        RawConnection conn(srv->Port());
        ASSERT_TRUE(conn.Connected());
        ASSERT_TRUE(conn.Send(c.request));
        EXPECT_EQ(conn.ReadReply(), c.status) << c.what;
        if (!c.keepsConnection) continue;
        // Had the refusal left body bytes on the connection, they would be taken for this request.
        ASSERT_TRUE(conn.Send(terms));
        EXPECT_EQ(conn.ReadReply(), 200) << c.what;
    }
}

TEST_P(ContentTest, ChunkedUploadIsRefusedBeforeItsEnd) {
    Player p = NewGuest();
    const std::string b = "chunkedboundary";
    // Chunked bodies carry no length. One that goes on and on is refused while it is still
    // arriving: the server neither keeps nor waits for all of it.
    RawConnection conn(srv->Port());
    ASSERT_TRUE(conn.Connected());
    ASSERT_TRUE(conn.Send("POST /image_upload HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + p.access +
                          "\r\nContent-Type: multipart/form-data; boundary=" + b +
                          "\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // The chunk size is hexadecimal: 4000 is 16384 bytes, and 256 such chunks make the 4 MiB.
    const std::string chunk = "4000\r\n" + std::string(0x4000, 'x') + "\r\n";
    // Ends early when Send fails, which is expected if the server has already answered and closed.
    for (int i = 0; i < 256 && conn.Send(chunk); ++i) {
    }  // 4 MiB, and no last chunk
    // Waits for the headers alone; the status line is all that is judged.
    const std::string got =
        conn.ReadUntil([](const std::string& g) { return g.find("\r\n\r\n") != std::string::npos; });
    EXPECT_EQ(got.rfind("HTTP/1.1 413", 0), 0u) << got.substr(0, 200);

    // A chunked upload within the limit is accepted, as the game client sends it.
    const std::string body = UploadBody(b, TinyPng(8, 8));
    // Hands out the body 100 bytes at a time: 250 bytes would go as 100, 100 and 50. No length is
    // given to the client, so it sends chunks, and done() after the last piece ends the body.
    auto provider = [&](size_t offset, httplib::DataSink& sink) {
        const std::size_t n = std::min<std::size_t>(100, body.size() - offset);
        sink.write(body.data() + offset, n);
        if (offset + n == body.size()) sink.done();
        return true;
    };
    Reply accepted = Decode(cli->Post("/image_upload", Standard(p.access), provider,
                                      ("multipart/form-data; boundary=" + b).c_str()));
    EXPECT_TRUE(accepted.Ok()) << accepted.status << " " << accepted.body;
}

TEST_P(ContentTest, TermsPrivacyAndOwnAds) {
    for (const char* path : {"/TermsAndConditions", "/Privacy"}) {
        auto r = cli->Get(path);  // no headers at all
        ASSERT_TRUE(r);
        const json j = json::parse(r->body);
        EXPECT_EQ(j["success"], "true");
        EXPECT_NE(j["data"]["description"].get<std::string>().find("<h1>"), std::string::npos);
    }
    struct AdCase {
        const char* path;
        const char* ext;
        const char* target;
    } cases[] = {{"/direct_banner?appGameUid=vanto", ".png", "https://example.com/b1"},
                 {"/direct_fullscreen?appGameUid=vanto", ".gif", "https://example.com/f1"}};
    for (const auto& c : cases) {
        Reply r = Get(c.path);
        ASSERT_TRUE(r.Ok()) << r.body;
        const std::string image = r.body["data"]["imageUrl"], code = r.body["data"]["code"];
        EXPECT_EQ(r.body["data"]["ironsource"], false);
        ASSERT_NE(image.find(c.ext), std::string::npos);
        auto pic = cli->Get(image.substr(image.find("/ads/")).c_str());
        ASSERT_TRUE(pic);
        int w = 0, h = 0, n = 0;
        // Decoding the bytes proves that the link leads to a real picture, PNG or GIF. stb_image
        // allocates the pixels, which are freed below.
        unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(pic->body.data()),
                                                  static_cast<int>(pic->body.size()), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr) << c.path << ": " << stbi_failure_reason();
        EXPECT_GT(w, 0);
        stbi_image_free(px);
        // The redirect itself is examined, so the client must not follow it.
        auto click = cli->Get(code.substr(code.find("/ad_click")).c_str());
        EXPECT_EQ(click->status, 302);
        EXPECT_EQ(click->get_header_value("Location"), c.target);
    }
    // The id selects a configured ad and is not used as a target, so a URL passed in its place
    // finds nothing.
    EXPECT_EQ(cli->Get("/ad_click?id=https://evil.example")->status, 404);
}

class NoDevTest : public ServerTest {
    void ModifyOptions(ServerOptions& o) override { o.dev = false; }
};

TEST_P(NoDevTest, OutboxDoesNotExistWithoutDevMode) {
    Player p = NewGuest();
    // The edit still has to succeed without dev mode, so the 404 below is about the outbox alone.
    ASSERT_TRUE(Post("/edit_profile", {{"phoneNumber", "+15550001111"}}, p.access).Ok());
    EXPECT_EQ(cli->Get("/dev/outbox")->status, 404);
}

// GoogleTest runs a TEST_P suite only where it is instantiated by name. A derived fixture is not
// covered by its base's line and needs its own.
VANTO_ON_BOTH_STORES(TokensTest);
VANTO_ON_BOTH_STORES(CappedBalanceTest);
VANTO_ON_BOTH_STORES(ContentTest);
VANTO_ON_BOTH_STORES(PictureLimitsTest);
VANTO_ON_BOTH_STORES(NoDevTest);
}  // namespace
}  // namespace server::test

// The sample configurations' development keys work only where accepted (--dev, the embedded
// server); elsewhere they are dropped at start-up, each with a line naming the member to set.
TEST(DevelopmentKeys, DroppedUnlessAcceptedAndEachDropNamesItsMember) {
    // Any text after the prefix will do: a key is recognised by how it begins.
    const std::string dev = std::string(server::kDevelopmentKeyPrefix) + "sample";
    for (const bool accept : {false, true}) {
        server::Config c;
        c.facebookSecret = dev;
        c.receiptSecret = "an operator's own secret";
        c.postbackSecret = dev;
        // Changes `c` in place and returns one line per dropped key. The operator's own secret
        // lies between the two samples and must survive both rounds.
        const auto lines = server::DropDevelopmentKeys(c, accept);
        EXPECT_EQ(c.facebookSecret, accept ? dev : "");
        EXPECT_EQ(c.postbackSecret, accept ? dev : "");
        EXPECT_EQ(c.receiptSecret, "an operator's own secret");
        // An ASSERT, because lines[0] and lines[1] are read next and must exist.
        ASSERT_EQ(lines.size(), accept ? 0u : 2u);
        if (!accept) {
            EXPECT_NE(lines[0].find("set facebookSecret"), std::string::npos) << lines[0];
            EXPECT_NE(lines[1].find("set postbackSecret"), std::string::npos) << lines[1];
        }
    }
}

// Whole-number members hold whole numbers their type can carry; anything else is a clear error
// (1e128 seconds used to be converted to an int regardless).
TEST(ServerConfig, WholeNumberMembersOutOfRangeAreRefusedByName) {
    // The cases are a value far too large, a fraction, 2^32, which cut to 32 bits would become 0,
    // and a large negative number. One of them sits in the nested "otp" object, so the check has
    // to reach there too.
    for (const char* text : {R"({"refreshTokenSeconds":8.6e127})", R"({"mailTokenSeconds":2.5})",
                             R"({"otp":{"maxAttempts":4294967296}})", R"({"imageMaxSide":-1e30})"}) {
        try {
            (void)server::Config::FromText(text);
            ADD_FAILURE() << text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("whole number in range"), std::string::npos) << e.what();
        }
    }
    // An ordinary value still passes, so the errors above do not come from refusing the member
    // altogether.
    EXPECT_EQ(server::Config::FromText(R"({"refreshTokenSeconds":60})").refreshTokenSeconds, 60);
}
