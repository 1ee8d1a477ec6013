/*
 * Builds the built-in configuration as one JSON text by splicing the three development key
 * constants from the header into a raw string literal. The result is plain text: nothing here
 * parses or checks it, so a slip in the literal shows only when the text is read as JSON.
 */
#include "server/DefaultConfig.h"

namespace server {

std::string DefaultConfigJson() {
    // The keys go in unescaped, so they must hold no quote, backslash or control character. Inside
    // the literal a closing parenthesis followed by a quote would end it early. In each tournament
    // the position amounts add up to "payout": 30 + 20 + 10 = 60 for the hourly run, 250 + 150 +
    // 100 = 500 for the daily one; change them together. A durationSeconds below everySeconds
    // leaves a gap between runs (3000 of 3600 is 50 minutes in each hour), while equal values run
    // back to back.
    return R"({
  "games": ["vanto"],
  "guestStartingBalance": 20,
  "facebookSecret": ")" + std::string(kDevelopmentFacebookKey) + R"(",
  "postbackSecret": ")" + std::string(kDevelopmentPostbackKey) + R"(",
  "packageName": "com.vanto.game",
  "receiptSecret": ")" + std::string(kDevelopmentReceiptKey) + R"(",
  "products": {"100": 100, "500": 500, "1200": 1200},
  "tournaments": [
    {"key": "hourly-free", "name": "Hourly Free Run", "entryFee": 0, "f2p": true,
     "start": "2026-01-01T00:00:00Z", "durationSeconds": 3000, "everySeconds": 3600,
     "payout": "60", "payouts": {"name": "Top 3", "data": [{"position": 1, "amount": "30"},
       {"position": 2, "amount": "20"}, {"position": 3, "amount": "10"}]},
     "rules": ["One run per entry.", "Your best score counts."], "level": "1"},
    {"key": "always-free", "name": "Practice Chase", "entryFee": 0, "f2p": true,
     "start": "2026-01-01T00:00:00Z", "durationSeconds": 86400, "everySeconds": 86400,
     "payout": "10", "payouts": {"name": "Top 1", "data": [{"position": 1, "amount": "10"}]},
     "rules": ["Practice for free."], "level": "1"},
    {"key": "daily-chase", "name": "Daily Chase", "entryFee": 10,
     "start": "2026-01-01T00:00:00Z", "durationSeconds": 86400, "everySeconds": 86400,
     "payout": "500", "payouts": {"name": "Top 3", "data": [{"position": 1, "amount": "250"},
       {"position": 2, "amount": "150"}, {"position": 3, "amount": "100"}]},
     "rules": ["Entry costs 10 tokens.", "Your best score counts."], "level": "2"},
    {"key": "cash-cup", "name": "Cash Cup", "entryFee": 25, "cash_tournament": true,
     "start": "2026-01-01T00:00:00Z", "durationSeconds": 604800, "everySeconds": 604800,
     "payout": "100", "payouts": {"name": "Top 2", "data": [{"position": 1, "amount": "70"},
       {"position": 2, "amount": "30"}]},
     "rules": ["Entry costs 25 tokens.", "Cash prizes are paid out after the week ends."], "level": "2"},
    {"key": "friends-league", "name": "Friends League", "entryFee": 2, "password": "chase",
     "start": "2026-01-01T00:00:00Z", "durationSeconds": 86400, "everySeconds": 86400,
     "payout": "40", "payouts": {"name": "Top 3", "data": [{"position": 1, "amount": "20"},
       {"position": 2, "amount": "12"}, {"position": 3, "amount": "8"}]},
     "rules": ["Ask the organiser for the password.", "Your best score counts."], "level": "1"},
    {"key": "night-cup", "name": "Night Owl Cup", "entryFee": 5,
     "start": "2026-01-01T03:00:00Z", "durationSeconds": 3600, "everySeconds": 86400,
     "payout": "150", "payouts": {"name": "Top 3", "data": [{"position": 1, "amount": "80"},
       {"position": 2, "amount": "45"}, {"position": 3, "amount": "25"}]},
     "rules": ["Opens for one hour every night.", "Your best score counts."], "level": "2"}
  ]
})";
}

}  // namespace server
