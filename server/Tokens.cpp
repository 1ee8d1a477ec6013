// Tokens: balance, free tokens, verified purchases and mediation postbacks.
#include "engine/core/Log.h"
#include "engine/net/SignedEnvelope.h"
#include "server/ServerImpl.h"

#include <charconv>

namespace server {
namespace {

template <class Tx>
Cents BalanceOf(Tx& tx, std::int64_t userId) {
    auto s = tx.Prepare("SELECT balance FROM users WHERE id=?");
    s.Bind(1, userId);
    return s.Step() ? s.Int(0) : 0;
}

std::string TokenText(Cents c) {
    const double v = CentsToTokens(c);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// An amount from outside: a plain decimal, digits with at most two after a point ("5", "0.5",
// "79.99"), in hundredths. Anything else (signs, spaces, exponents, hex, a third decimal place,
// "5." or ".5") is refused, never rounded.
std::optional<Cents> ParseCents(const std::string& s) {
    if (s.empty() || s.size() > 16) return std::nullopt;  // 13 whole digits and ".dd" fit a Cents
    size_t i = 0;
    Cents whole = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) whole = whole * 10 + (s[i] - '0');
    if (i == 0) return std::nullopt;
    Cents fraction = 0;
    if (i < s.size()) {
        if (s[i] != '.') return std::nullopt;
        const size_t digits = s.size() - i - 1;
        if (digits < 1 || digits > 2) return std::nullopt;
        for (size_t k = i + 1; k < s.size(); ++k) {
            if (s[k] < '0' || s[k] > '9') return std::nullopt;
            fraction = fraction * 10 + (s[k] - '0');
        }
        if (digits == 1) fraction *= 10;
    }
    const Cents cents = whole * 100 + fraction;
    if (cents > kMaxCents) return std::nullopt;
    return cents;
}

}  // namespace

void GameApiServer::Impl::AddTokenRoutes() {
    Get("/show_credit", kAuth, [this](Call& c) {
        SettleDue(c.now);
        Database::Reader tx(*db);
        return json{{"data", {{"credits", CentsToTokens(BalanceOf(tx, c.userId))}}}};
    });

    // How many tokens one rewarded video brings; the credit itself arrives as a postback.
    Get("/ad_tokens", kAuth, [this](Call&) {
        return json{{"data", {{"tokens", CentsToTokens(config.rewardedVideoTokens)}}}};
    });

    // A purchase is credited only for a receipt signed by the purchase service, for a product of the
    // server's price list, and only once per transaction id.
    Post("/buy_tokens", kJsonBody | kAuth, [this](Call& c) {
        if (config.receiptSecret.empty()) Refuse("Purchases are not available right now.");
        const std::string transaction = c.RequiredMember("transaction_id");
        const std::string product = c.RequiredMember("product_id");
        const std::string receiptB64 = c.RequiredMember("receipt");
        const std::string tokensText = c.RequiredMember("tokens");
        const auto package = c.Member("package_name");
        const auto receiptText = crypto::Base64Decode(receiptB64);
        if (!receiptText) Refuse("Invalid receipt");
        const auto receipt = engine::net::VerifyReceipt(*receiptText, config.receiptSecret);
        if (!receipt || receipt->transactionId != transaction || receipt->productId != product ||
            receipt->packageName != config.packageName || (package && *package != receipt->packageName))
            Refuse("Invalid receipt");
        // The store carries the account the purchase was started for; a receipt of another
        // account (or of none) is not this player's to redeem.
        if (receipt->accountId != std::to_string(c.userId)) Refuse("This receipt belongs to another account.");
        const auto it = config.products.find(product);
        if (it == config.products.end()) Refuse("Unknown product");
        const auto tokens = ParseCents(tokensText);
        if (!tokens || *tokens != it->second)
            Refuse("The token amount does not match the product.");
        Database::Transaction tx(*db);
        // The transaction id is claimed by the first request that inserts it, also when two
        // server processes see it at the same instant.
        tx.Prepare(
              "INSERT INTO purchases(transaction_id, user_id, product_id, tokens, created_at) "
              "VALUES(?,?,?,?,?) ON CONFLICT DO NOTHING")
            .Bind(1, transaction)
            .Bind(2, c.userId)
            .Bind(3, product)
            .Bind(4, it->second)
            .Bind(5, c.now)
            .Run();
        if (tx.Changes() != 1) {
            // The purchase service delivers a purchase again until the client confirms it, so
            // the same player sending the same transaction again hears that it is credited (and
            // nothing is added); anyone else is refused.
            auto s = tx.Prepare("SELECT user_id FROM purchases WHERE transaction_id=?");
            s.Bind(1, transaction);
            if (!s.Step() || s.Int(0) != c.userId) Refuse("This transaction has already been processed.");
            return json{{"message", "Tokens already added"}, {"data", TokenText(BalanceOf(tx, c.userId))}};
        }
        // A first credit only for a recent purchase (one delivered again after it was credited is
        // answered above, however old).
        if (c.now - receipt->purchaseTime > config.receiptMaxAgeSeconds)
            Refuse("This purchase is too old to be credited.");
        if (!Credit(tx, c.userId, it->second, "purchase", transaction, c.now))
            Refuse("This purchase would take your balance above the limit.");
        const Cents balance = BalanceOf(tx, c.userId);
        tx.Commit();
        return json{{"message", "Tokens added"}, {"data", TokenText(balance)}};
    });

    // Offerwall and rewarded-video credits, sent by the mediation service with the shared secret.
    // A player's own client cannot produce the signature, whatever it sends.
    Post("/ispostback", kJsonBody, [this](Call& c) {
        if (config.postbackSecret.empty() ||
            !engine::net::VerifyPostbackBody(c.req.body, c.req.get_header_value(engine::net::kPostbackSignatureHeader),
                                config.postbackSecret))
            Unauthorized("Postback not authorised");
        const std::string eventId = c.RequiredMember("eventId");
        std::string who = c.RequiredMember("appuserid");
        // "V_" + a match's videoRef: the video of that match's multiplier offer was watched to its
        // end (no tokens; the multiplied save waits for it).
        if (who.rfind("V_", 0) == 0) {
            Database::Transaction tx(*db);
            tx.Prepare("UPDATE matches SET video_at=? WHERE video_ref=? AND video_at IS NULL")
                .Bind(1, c.now)
                .Bind(2, who.substr(2))
                .Run();
            if (tx.Changes() != 1) Refuse("No match waits for this video.");
            tx.Commit();
            return json{{"message", "Video completed"}};
        }
        const bool video = who.rfind("R_", 0) == 0;
        if (who.rfind("O_", 0) == 0 || video) who.erase(0, 2);
        std::int64_t userId = 0;
        auto [p, ec] = std::from_chars(who.data(), who.data() + who.size(), userId);
        if (ec != std::errc() || p != who.data() + who.size() || userId <= 0) BadRequest("Invalid appuserid");
        const auto cents = ParseCents(c.RequiredMember("rewards"));
        if (!cents || *cents <= 0 || *cents > config.maxPostbackTokens) BadRequest("Invalid rewards");
        // A rewarded video is worth what /ad_tokens tells the player; another amount is refused.
        if (video && *cents != config.rewardedVideoTokens)
            Refuse("The reward does not match the rewarded video's reward.");
        const Cents amount = *cents;
        Database::Transaction tx(*db);
        if (!LoadUser(tx, userId)) NotFound("Unknown user");
        tx.Prepare("INSERT INTO postbacks(event_id, user_id, amount, created_at) VALUES(?,?,?,?) ON CONFLICT DO NOTHING")
            .Bind(1, eventId)
            .Bind(2, userId)
            .Bind(3, amount)
            .Bind(4, c.now)
            .Run();
        if (tx.Changes() != 1) Refuse("This event has already been credited.");
        if (!Credit(tx, userId, amount, "postback", eventId, c.now))
            Refuse("This credit would take the balance above the limit.");
        const Cents balance = BalanceOf(tx, userId);
        tx.Commit();
        return json{{"message", "Tokens added"}, {"data", TokenText(balance)}};
    });
}

}  // namespace server
