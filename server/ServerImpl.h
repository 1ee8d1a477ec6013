#pragma once
// Internals of GameApiServer shared by the route files (Accounts, Tournaments, Tokens, Content).
#include "server/Config.h"
#include "server/Crypto.h"
#include "server/Database.h"
#include "server/GameApiServer.h"
#include "server/Http.h"
#include "server/RecentSessions.h"
#include "server/Throttle.h"
#include "server/WebFiles.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace server {

using nlohmann::json;

// Thrown by a handler to end the exchange. Status 200 is a refusal the screens show
// ({"success":"false","message":...}); other statuses are HTTP errors with the same body.
struct ApiError {
    int status;
    std::string message;
};

[[noreturn]] inline void Refuse(std::string message) {
    throw ApiError{200, std::move(message)};
}
[[noreturn]] inline void BadRequest(std::string message) {
    throw ApiError{400, std::move(message)};
}
[[noreturn]] inline void NotFound(std::string message) {
    throw ApiError{404, std::move(message)};
}
[[noreturn]] inline void TooManyRequests(std::string message = "The server is busy. Please try again in a moment.") {
    throw ApiError{429, std::move(message)};
}
// The refusal of a check whose key has failed too often (log-in, password, tournament password).
inline constexpr const char* kTooManyAttempts = "Too many attempts. Please try again later.";
[[noreturn]] inline void Unauthorized(std::string message = "Unauthorized") {
    throw ApiError{401, std::move(message)};
}

// One request as a handler sees it.
struct Call {
    const web::Request& req;
    std::int64_t now = 0;
    std::int64_t userId = 0;     // set for authenticated routes
    std::int64_t sessionId = 0;  // set for authenticated routes
    json body;                   // parsed JSON body of POST routes (an object)

    std::string Query(const char* key) const {
        return req.has_param(key) ? req.get_param_value(key) : std::string();
    }
    // A body member that must be a string or null/absent; anything else is malformed input.
    std::optional<std::string> Member(const char* key) const;
    std::string RequiredMember(const char* key) const;
};

struct UserRow {
    std::int64_t id = 0;
    std::string code, username;
    std::optional<std::string> email, passwordHash, phone, facebookId, image, deviceToken, deviceType;
    bool phoneVerified = false;
    int status = 7;
    Cents balance = 0;
    std::int64_t createdAt = 0, updatedAt = 0;
};

// Registration status ids as the client knows them.
enum Status : int { kGuest = 7, kEmailConfirmed = 1, kEmailUnconfirmed = 5, kPhone = 11, kFacebook = 13 };

struct OutboxMessage {
    std::string channel, to, subject, body;
    std::int64_t createdAt = 0;
};

struct Occurrence {
    const TournamentConfig* config = nullptr;
    std::int64_t seq = 0, start = 0, end = 0;
};

class GameApiServer::Impl {
  public:
    explicit Impl(ServerOptions options);
    ~Impl();

    bool Start(const std::string& host, int port);
    void Stop();

    ServerOptions options;
    Config config;
    std::unique_ptr<Database> db;
    web::Server http;
    std::thread settler;
    std::atomic<bool> running{false};
    std::mutex settleMutex;
    std::condition_variable settleWake;
    std::string host;
    int port = 0;
    std::string publicBase;
    std::string uploadDir;
    std::optional<WebFiles> webFiles;  // the web bundle served at "/", when options.webDir names one
    crypto::CodeKey codeKey{};  // keys the stored digests of one-time codes
    std::mutex outboxMutex;
    std::deque<OutboxMessage> outbox;
    std::map<std::string, std::string> adImages;  // file name -> encoded picture
    std::atomic<unsigned> adRotation{0};

    std::int64_t Now() const;
    crypto::PasswordCost PasswordCost() const { return {options.passwordOpsLimit, options.passwordMemLimit}; }

    // Routing helpers: wraps a handler with auth, body checks, JSON parsing and error replies.
    // kQuick: the route's session check is remembered for its answers on the event loop
    // (recentSessions).
    enum Flags : unsigned { kNone = 0, kAuth = 1, kJsonBody = 2, kRawBody = 4, kQuick = 8 };
    using Handler = std::function<json(Call&)>;
    void Get(const std::string& path, unsigned flags, Handler h);
    void Post(const std::string& path, unsigned flags, Handler h);
    void Serve(const web::Request& req, web::Response& res, unsigned flags, const Handler& h);
    // The checks of `flags` that need only the headers (kAuth), for a route's HeaderCheck: false
    // with the refusal in `res`.
    bool CheckHeaders(const web::Request& req, web::Response& res, unsigned flags);

    // Sessions.
    struct Tokens {
        std::string access, refresh;
    };
    Tokens CreateSession(Database::Transaction& tx, std::int64_t userId);
    void Authenticate(Call& call, bool remember = false);
    // Sessions the store confirmed a moment ago (options.quickSessionMs); Forget() after every
    // commit that revokes a session or replaces its tokens.
    std::unique_ptr<RecentSessions> recentSessions;
    // The JSON text of a reply, as every route sends it.
    static std::string ReplyText(const json& body);

    // The tournament list's reply of one second for a game: it depends on nothing else (the row of
    // an occurrence never changes once made), so within that second the event loop answers it
    // for any session recentSessions knows, without a worker or the store.
    struct KeptList {
        std::int64_t second = -1;
        std::string body;
    };
    std::mutex keptListsMutex;
    std::map<std::string, KeptList> keptLists;  // by game (configured games only)
    bool QuickList(const web::Request& req, web::Response& res);

    // Accounts.
    // Tx is Database::Transaction or Database::Reader.
    template <class Tx>
    std::optional<UserRow> LoadUser(Tx& tx, std::int64_t id);
    template <class Tx>
    std::optional<UserRow> LoadUserBy(Tx& tx, const char* column, const std::string& value);
    void Deliver(const std::string& channel, const std::string& to, const std::string& subject,
                 const std::string& body);
    // Sends a new code; the request was counted by CountCodeRequest before its transaction.
    void SendOtp(Database::Transaction& tx, const std::string& phone, std::optional<std::int64_t> userId,
                 const std::string& purpose, std::int64_t now);
    void SendMailLink(Database::Transaction& tx, const UserRow& user, const std::string& purpose,
                      std::int64_t now);
    void CheckGame(const std::string& uid) const;
    // Adds a positive amount to a balance and its ledger; false (nothing written) when the
    // credit would take the balance above config.maxBalance.
    [[nodiscard]] bool Credit(Database::Transaction& tx, std::int64_t userId, Cents amount, const char* reason,
                              const std::string& ref, std::int64_t now);

    // Tournaments.
    const TournamentConfig* FindTournament(const std::string& key) const;
    std::optional<Occurrence> CurrentOccurrence(const TournamentConfig& t, std::int64_t now) const;
    std::int64_t EnsureInstance(Database::Transaction& tx, const Occurrence& o);
    // The instance rows of every tournament's current occurrence, made by the scheduler tick so that
    // the listing can read them without the writer.
    void EnsureCurrentInstances(std::int64_t now);
    void SettleDue(std::int64_t now);

    // Throttles and the Argon2id limit, made in Start() from the configuration.
    struct Guards {
        // shared: the database all server processes count in (PostgreSQL), or null for this
        // process's memory.
        Guards(const ThrottleConfig& t, const OtpConfig& o, int uploadsPerHour, Database* shared = nullptr)
            : login(t.loginFailuresPerAccount, t.windowSeconds, shared, "login", t.loginDelaySeconds),
              loginByAccount(t.loginFailuresPerAccountFromNewDevices, t.windowSeconds, shared, "login-account",
                             t.loginDelaySeconds),
              loginByAddress(t.loginFailuresPerAddress, t.windowSeconds, shared, "login-address"),
              tournamentPasswords(t.tournamentPasswordFailures, t.windowSeconds, shared, "tournament-password"),
              tournamentPasswordsByAddress(t.tournamentPasswordFailuresPerAddress, t.windowSeconds, shared,
                                           "tournament-password-address"),
              registrationChecks(t.registrationChecksPerPlayer, 3600, shared, "registration-checks"),
              registrationChecksByAddress(t.registrationChecksPerAddress, 3600, shared, "registration-checks-address"),
              guestsByAddress(t.guestsPerAddress, 3600, shared, "guests-address"),
              guestsByDevice(t.guestsPerDevice, 3600, shared, "guests-device"),
              uploads(uploadsPerHour, 3600, shared, "uploads"),
              codeResend(1, o.resendIntervalSeconds, shared, "otp-resend"),
              codesByNumberAndAddress(o.maxPerHour, 3600, shared, "otp-number-address"),
              codesByAddress(o.maxPerAddressPerHour, 3600, shared, "otp-address"),
              codesByNumber(o.maxPerNumberPerHour, 3600, shared, "otp-number"),
              hashers(t.passwordHashers, t.passwordHashQueue),
              hashWait(t.passwordHashWaitMs) {}
        // Wrong passwords: `login` per account and address, account and known device, or session;
        // `loginByAccount` per account from new devices; `loginByAddress` per address.
        Throttle login, loginByAccount, loginByAddress;
        Throttle tournamentPasswords, tournamentPasswordsByAddress;
        Throttle registrationChecks, registrationChecksByAddress;
        Throttle guestsByAddress, guestsByDevice, uploads;
        Throttle codeResend, codesByNumberAndAddress, codesByAddress, codesByNumber;
        Slots hashers;
        std::chrono::milliseconds hashWait;
    };
    std::unique_ptr<Guards> guards;
    // Verified against when an account has no password hash (unknown e-mail, no password yet),
    // so that such a check costs what a real one does.
    std::string dummyHash;
    std::atomic<std::uint64_t> passwordChecks{0};
    // Argon2id under the hashing limit (429 when the queue is full or no slot comes free in time).
    // A missing hash is checked against dummyHash and fails.
    bool CheckPassword(const std::optional<std::string>& hash, std::string_view password);
    std::string HashNewPassword(std::string_view password);  // throws on failure
    // Counts one request that asks whether an e-mail, number or Facebook account is taken, per
    // player and address; refuses with kTooManyAttempts past either limit.
    void CountRegistrationCheck(const Call& c);
    // Counts a request for a one-time code to `phone` (per number and address, per address, per
    // number); refuses past a limit. Called before the request's transaction.
    void CountCodeRequest(const Call& c, const std::string& phone);
    // Whether `device` (the client's VendorId) has logged in to the account before; remembering it.
    bool KnownDevice(Database::Reader& rd, std::int64_t userId, const std::string& device);
    void RememberDevice(Database::Transaction& tx, std::int64_t userId, const std::string& device, std::int64_t now);

    // Facebook sign-in: the assertion in "fb_assertion" must vouch for `facebookId` and not have
    // been used before; it is marked used in `tx`, so a request that fails later leaves it unused.
    void SpendFacebookAssertion(Database::Transaction& tx, const Call& c, const std::string& facebookId);

    void AddAccountRoutes();
    void AddTournamentRoutes();
    void AddTokenRoutes();
    void AddContentRoutes();
    void BuildAdImages();

    // Fair play: the pool that checks replays (made in Start() when config.fairPlay is not off),
    // and the check of one save's replay (Tournaments.cpp). Runs without any database lock.
    std::unique_ptr<ReplayVerifierPool> verifierPool;
    // Checks (re-simulations) per player and per address, and the matches being checked now in
    // this process (a match is checked once at a time).
    std::unique_ptr<Throttle> checksByPlayer, checksByAddress;
    std::mutex checkingMutex;
    std::set<std::int64_t> checking;
    // `replay` receives the decoded bytes, which are kept with the verdict.
    ReplayVerdict CheckReplay(const std::optional<std::string>& replayBase64, ReplayRequest request,
                              const std::string& player, std::optional<std::string>& replay);
    // The score of a tournament match reaches the standings, unless it is far above every other
    // player's: then it is held for an operator's review (quorvix-server --review).
    bool RecordTournamentScore(Database::Transaction& tx, std::int64_t instance, std::int64_t user,
                               std::int64_t match, std::int64_t score, std::int64_t now);
};

json UserLoginData(const UserRow& u);
json UserEditProfileData(const UserRow& u);
json UserRegisterData(const UserRow& u);
std::string IsoTime(std::int64_t t);

}  // namespace server
