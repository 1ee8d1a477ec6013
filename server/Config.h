#pragma once
// The server's configuration file (JSON). Every member is optional; config/quorvix-server.json
// documents each one with its default.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace server {

// Token amounts are kept in hundredths of a token so that sums stay exact.
using Cents = std::int64_t;
// No single amount and no balance is larger than this (ten trillion tokens), so that sums of a
// balance and an amount stay far inside 64 bits.
inline constexpr Cents kMaxCents = 1'000'000'000'000'000;
// Converts an amount that came from outside (a request, a postback, the configuration). Refused
// (nullopt) unless finite and within [0, kMaxCents]; the range is checked on the token value,
// before the multiplication, so no input can overflow the conversion.
std::optional<Cents> TokensToCents(double tokens);
double CentsToTokens(Cents cents);

struct PayoutRow {
    int position = 0;
    std::string amount;  // prize text; tokens when it reads as a number and the tournament is not cash
};

struct TournamentConfig {
    std::string key;  // stable name of the series
    std::string gameUid;
    std::string name;
    std::string message;
    Cents entryFee = 0;
    bool f2p = false;
    bool cashTournament = false;
    std::string payout;
    std::string payoutsName;
    std::vector<PayoutRow> payouts;
    std::optional<std::string> password;
    std::vector<std::string> rules;
    std::string imageUrl;
    std::string level = "1";
    // Schedule: occurrence k (k = 0, 1, ...) runs over [start + k * every, start + k * every + duration).
    std::int64_t start = 0;
    std::int64_t duration = 3600;
    std::int64_t every = 0;  // 0: runs once
    std::int64_t count = 0;  // number of occurrences; 0: unlimited (recurring) or 1 (once)
    double longestRunSeconds = 0;  // fair play: the longest run of game time; 0: the server's default
};

struct AdCampaign {
    std::string id;
    std::string kind;    // "banner" or "fullscreen"
    std::string format;  // "png" or "gif"
    std::string title;
    std::string clickUrl;
    std::uint32_t color = 0xE0403A;
    std::uint32_t accent = 0xFFD23F;
};

struct OtpConfig {
    int ttlSeconds = 300;
    int maxAttempts = 5;
    int resendIntervalSeconds = 30;  // per number and client address
    int maxPerHour = 5;              // per number and client address
    int maxPerAddressPerHour = 10;   // per client address over every number
    int maxPerNumberPerHour = 20;    // per number over every address
};

// Limits on guessing and flooding. Attempts are counted before they are checked. Fixed windows
// start at a key's first attempt and refuse the key until they end; log-in failures instead give
// growing delays.
struct ThrottleConfig {
    int windowSeconds = 900;
    // Wrong passwords per account and client address (and per account and known device, and per
    // session for a change of password): past this many, each further try waits loginDelaySeconds,
    // doubling with every failure, up to windowSeconds.
    int loginFailuresPerAccount = 5;
    int loginDelaySeconds = 60;
    // Wrong passwords per account from devices that never logged in to it, over every address
    // (the same growing delays); a device that has logged in before is not held by this count.
    int loginFailuresPerAccountFromNewDevices = 20;
    int loginFailuresPerAddress = 50;  // wrong passwords per client address over every account
    int tournamentPasswordFailures = 5;  // wrong tournament passwords per player and tournament
    int tournamentPasswordFailuresPerAddress = 20;  // the same, per client address and tournament
    // Requests per hour that ask whether an e-mail address, phone number or Facebook account is
    // taken (registration, profile edits), per player and per client address.
    int registrationChecksPerPlayer = 10;
    int registrationChecksPerAddress = 30;
    int guestsPerAddress = 50;           // new guest accounts per address and hour
    int guestsPerDevice = 10;            // new guest accounts per device id and hour
    int passwordHashers = 4;             // Argon2id computations at once
    int passwordHashQueue = 8;           // requests that may wait for one; more get 429 at once
    int passwordHashWaitMs = 2000;       // how long a request waits for one before 429
};

// Secrets that the shipped sample configurations carry for the desktop sandboxes (Facebook
// sign-in, purchases, ad postbacks) start with this mark. A server accepts them only when told
// to (`--dev`, the embedded server); otherwise it drops them at start-up, which turns the
// feature off, and says which member to set.
inline constexpr const char* kDevelopmentKeyPrefix = "DEVELOPMENT-KEY-";
bool IsDevelopmentKey(const std::string& secret);

// Fair play (docs/fairplay.md): off (scores are taken as sent), record (each save's replay is
// checked and its verdict kept, the save is accepted anyway), enforce (a save whose replay is
// missing or does not give its score is refused).
enum class FairPlayMode { Off, Record, Enforce };

struct Config;
// Clears every development key of `config` unless `accept`; returns one line per key dropped,
// naming the member and what is off.
std::vector<std::string> DropDevelopmentKeys(Config& config, bool accept);

struct Config {
    std::vector<std::string> games = {"vanto"};
    std::vector<TournamentConfig> tournaments;
    std::map<std::string, Cents> products;  // store product id -> tokens credited
    std::string packageName = "com.vanto.game";
    std::string receiptSecret;
    std::int64_t receiptMaxAgeSeconds = 3 * 24 * 3600;  // a receipt older than this is not credited
    std::string facebookSecret;
    std::string postbackSecret;
    Cents guestStartingBalance = 0;
    Cents rewardedVideoTokens = 500;
    Cents maxPostbackTokens = 100000;
    Cents maxBalance = kMaxCents;  // a credit that would take a balance above this is refused
    bool smsAvailable = true;
    int refreshTokenSeconds = 30 * 24 * 3600;
    int mailTokenSeconds = 24 * 3600;
    int p2pGamesPlayed = 3;
    int f2pGamesPlayed = 2;
    std::string appVersion = "1.0";
    std::string platform = "Android";
    std::string practiceLevel = "1";
    OtpConfig otp;
    ThrottleConfig throttle;
    bool adsIronsource = false;
    std::vector<AdCampaign> ads;
    std::string termsHtml;
    std::string privacyHtml;
    std::string publicBaseUrl;
    // Keys the stored digests of one-time codes: 64 hex digits. Empty: the key file <db>-code.key
    // (made at the first start).
    std::string codeKey;
    size_t imageMaxBytes = 1024 * 1024;
    int imageMaxSide = 2048;
    std::int64_t imageMaxPixels = 1024 * 1024;  // width x height, read from the header before decoding
    int imageUploadsPerHour = 10;              // per player
    // Fair play: the mode, the threads that check replays, the checks that may wait for one, and
    // the CPU seconds one check may take.
    FairPlayMode fairPlay = FairPlayMode::Off;
    int fairPlayWorkers = 2;
    int fairPlayQueue = 32;
    double fairPlayMaxCpuSeconds = 10;
    // What a replay's clock may claim beyond the wall time from the match's entry to its save.
    double fairPlayClockAllowanceSeconds = 10;
    double fairPlayLongestRunSeconds = 900;  // a tournament's longest run unless it sets one
    // Checks (re-simulations) per player and per client address in fairPlayCheckWindowSeconds,
    // and the checks one player may have waiting for a thread.
    int fairPlayChecksPerPlayer = 30, fairPlayChecksPerAddress = 300, fairPlayCheckWindowSeconds = 3600;
    int fairPlayQueuePerPlayer = 2;
    // Of a refused replay at most this many bytes are kept (its beginning).
    int fairPlayKeptReplayBytes = 4096;
    // A score more than fairPlayReviewFactor times the best of every other player of its
    // tournament occurrence (once it has fairPlayReviewMinPlayers others) is held for review.
    double fairPlayReviewFactor = 3;
    // The multiplied save waits for the signed completion of the match's offer video (the
    // mediation's postback for "V_" + the match's videoRef).
    bool fairPlayMultiplierVideo = false;
    int fairPlayReviewMinPlayers = 3;

    // Throws std::runtime_error with a readable reason on a malformed file.
    static Config FromJson(const nlohmann::json& j);
    static Config FromText(const std::string& text);
    static Config FromFile(const std::string& path);
};

std::int64_t ParseIsoTime(const std::string& text);  // "2026-01-01T00:00:00Z"; throws on error
std::string FormatIsoTime(std::int64_t unixSeconds);

}  // namespace server
