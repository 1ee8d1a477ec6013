#include "server/AdImages.h"
#include "tests/server/ServerFixture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace server::test {
namespace {

class TokensTest : public ServerTest {
  protected:
    json Purchase(const std::string& transaction, const std::string& product, const std::string& tokens,
                  const char* secret = kReceiptSecret) {
        const std::string receipt = SignReceipt({product, transaction, "com.vanto.game", now.load()}, secret);
        return {{"app_game_uid", "vanto"}, {"tokens", tokens},           {"transaction_id", transaction},
                {"product_id", product},   {"receipt", Base64(receipt)}, {"package_name", "com.vanto.game"},
                {"device_type", "Android"}};
    }
};

TEST_F(TokensTest, PurchaseIsCreditedOncePerVerifiedReceipt) {
    Player p = NewGuest();
    Reply r = Post("/buy_tokens", Purchase("GPA.1'; DROP TABLE purchases;--", "100", "100"), p.access);
    ASSERT_TRUE(r.Ok()) << r.body;
    EXPECT_TRUE(r.body["data"].is_string());
    EXPECT_DOUBLE_EQ(Credits(p), 120.0);

    // Replayed transaction, also by another player.
    EXPECT_EQ(Post("/buy_tokens", Purchase("GPA.1'; DROP TABLE purchases;--", "100", "100"), p.access)
                  .body["success"],
              "false");
    Player q = NewGuest();
    EXPECT_EQ(Post("/buy_tokens", Purchase("GPA.1'; DROP TABLE purchases;--", "100", "100"), q.access)
                  .body["success"],
              "false");

    // Tampering: wrong secret, receipt of another transaction or product, edited receipt text,
    // a token count that is not the product's.
    json wrongSecret = Purchase("GPA.2", "100", "100", "not the secret");
    json otherTx = Purchase("GPA.3", "100", "100");
    otherTx["transaction_id"] = "GPA.4";
    json otherProduct = Purchase("GPA.5", "100", "500");
    otherProduct["product_id"] = "500";
    json edited = Purchase("GPA.6", "100", "100");
    std::string text = SignReceipt({"100", "GPA.6", "com.vanto.game", now.load()}, kReceiptSecret);
    text.replace(text.find("\"100\""), 5, "\"500\"");
    edited["receipt"] = Base64(text);
    edited["product_id"] = "500";
    edited["tokens"] = "500";
    json moreTokens = Purchase("GPA.7", "100", "1000");
    json notBase64 = Purchase("GPA.8", "100", "100");
    notBase64["receipt"] = "%%%";
    for (const json& b : {wrongSecret, otherTx, otherProduct, edited, moreTokens, notBase64}) {
        Reply no = Post("/buy_tokens", b, p.access);
        EXPECT_EQ(no.body["success"], "false") << b;
    }
    EXPECT_DOUBLE_EQ(Credits(p), 120.0);
    EXPECT_DOUBLE_EQ(Credits(q), 20.0);
}

TEST_F(TokensTest, PostbacksNeedTheServerSecretAndCountOnce) {
    Player p = NewGuest();
    EXPECT_DOUBLE_EQ(Get("/ad_tokens", p.access)["data"]["tokens"].get<double>(), 5.0);
    const std::string body =
        json{{"rewards", "15"}, {"appuserid", "O_" + std::to_string(p.id)}, {"eventId", "ev-1' OR '1'='1"}}
            .dump();
    auto post = [&](const std::string& b, const std::string& sig, bool bearer) {
        httplib::Headers h = bearer ? Standard(p.access) : httplib::Headers{};
        if (!sig.empty()) h.emplace(kPostbackSignatureHeader, sig);
        return Decode(cli->Post("/ispostback", h, b, "application/json"));
    };
    // What a player's client can send: bearer token, no signature, or a guessed one.
    EXPECT_EQ(post(body, "", true).status, 401);
    EXPECT_EQ(post(body, SignPostbackBody(body, "guess"), true).status, 401);
    EXPECT_DOUBLE_EQ(Credits(p), 20.0);

    ASSERT_TRUE(post(body, SignPostbackBody(body, kPostbackSecret), false).Ok());
    EXPECT_DOUBLE_EQ(Credits(p), 35.0);
    EXPECT_EQ(post(body, SignPostbackBody(body, kPostbackSecret), false).body["success"], "false");
    const std::string video =
        json{{"rewards", "5"}, {"appuserid", "R_" + std::to_string(p.id)}, {"eventId", "ev-2"}}.dump();
    ASSERT_TRUE(post(video, SignPostbackBody(video, kPostbackSecret), false).Ok());
    EXPECT_DOUBLE_EQ(Credits(p), 40.0);
}

std::string TinyPng(int w, int h) {
    ads::Image img{w, h, std::vector<std::uint8_t>(static_cast<size_t>(w) * h * 3, 200)};
    return ads::EncodePng(img);
}

class ContentTest : public ServerTest {};

TEST_F(ContentTest, ProfilePictureUploadAcceptsOnlyPngWithinLimits) {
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
    auto fetched = cli->Get(url.substr(url.find("/images/")).c_str());
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(fetched->body, png);
    EXPECT_EQ(url.find("profile-pic"), std::string::npos);  // the server picks the name

    EXPECT_EQ(upload("GIF89a not a png").status, 400);
    EXPECT_EQ(upload(png.substr(0, 40)).status, 400);  // truncated PNG
    EXPECT_EQ(upload(TinyPng(300, 300) + std::string(70 * 1024, 'x')).status, 413);
    EXPECT_EQ(cli->Get("/images/..%2F..%2Fetc%2Fpasswd")->status, 404);
    httplib::MultipartFormDataItems noAuth = {{"file", png, "p.png", "image/png"}};
    EXPECT_EQ(cli->Post("/image_upload", noAuth)->status, 401);
}

TEST_F(ContentTest, TermsPrivacyAndOwnAds) {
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
        unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(pic->body.data()),
                                                  static_cast<int>(pic->body.size()), &w, &h, &n, 3);
        ASSERT_NE(px, nullptr) << c.path << ": " << stbi_failure_reason();
        EXPECT_GT(w, 0);
        stbi_image_free(px);
        auto click = cli->Get(code.substr(code.find("/ad_click")).c_str());
        EXPECT_EQ(click->status, 302);
        EXPECT_EQ(click->get_header_value("Location"), c.target);
    }
    EXPECT_EQ(cli->Get("/ad_click?id=https://evil.example")->status, 404);
}

class NoDevTest : public ServerTest {
    void ModifyOptions(ServerOptions& o) override { o.dev = false; }
};

TEST_F(NoDevTest, OutboxDoesNotExistWithoutDevMode) {
    Player p = NewGuest();
    ASSERT_TRUE(Post("/edit_profile", {{"phoneNumber", "+15550001111"}}, p.access).Ok());
    EXPECT_EQ(cli->Get("/dev/outbox")->status, 404);
}

}  // namespace
}  // namespace server::test
