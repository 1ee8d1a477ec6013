/*
 * Runs the game server and puts shared work around its request handlers. Start loads the
 * configuration, opens the database, builds what depends on both, registers the routes and then
 * listens; a background thread settles tournaments until Stop ends it. Handlers registered through
 * Get and Post are called by Serve, which parses the body, checks the session, and turns the
 * returned JSON or a thrown exception into a reply. The remaining Impl methods are helpers for
 * sessions, passwords, attempt limits and known devices, and GameApiServer itself forwards to
 * Impl.
 */
#include "server/GameApiServer.h"

#include "engine/core/Log.h"
#include "server/ServerImpl.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace server {

std::string IsoTime(std::int64_t t) {
    return FormatIsoTime(t);
}

// A missing member and a null one both give nothing. Integers are accepted as text, so 42 and "42"
// read the same, while true, 1.5, arrays and objects are refused. BadRequest must not return, as
// no value follows it.
std::optional<std::string> Call::Member(const char* key) const {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    BadRequest(std::string("Member \"") + key + "\" must be a string");
}

// Only a missing or null member is refused here: an empty string passes, so callers that need text
// must check for it. The dereference relies on BadRequest not returning.
std::string Call::RequiredMember(const char* key) const {
    auto v = Member(key);
    if (!v) BadRequest(std::string("Missing member \"") + key + "\"");
    return *v;
}

namespace {

// "success" is the string "false", not a JSON boolean, matching the "true" that Serve fills in.
json Failure(const std::string& message) {
    return {{"success", "false"}, {"message", message}};
}

void Reply(web::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(GameApiServer::Impl::ReplyText(body), "application/json");
}

}  // namespace

// Compact output. Invalid UTF-8 in a string is replaced instead of making dump throw, which
// matters because error replies are also built here, inside catch blocks.
std::string GameApiServer::Impl::ReplyText(const json& body) {
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

GameApiServer::Impl::Impl(ServerOptions o) : options(std::move(o)) {}

// A std::thread that is still joinable when destroyed ends the process, so the settler has to be
// joined first.
GameApiServer::Impl::~Impl() {
    Stop();
}

std::int64_t GameApiServer::Impl::Now() const {
    if (options.clock) return options.clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Returns false without touching anything when the server already runs. The steps build on each
// other: configuration, database, keys and guards, limits, routes, listening, and last the
// settler.
bool GameApiServer::Impl::Start(const std::string& h, int p) {
    if (running) return false;
    // libsodium has to be initialised before the key, token and password functions used below.
    if (!crypto::Init()) {
        engine::Log::Error("game API: libsodium failed to initialise");
        return false;
    }
    try {
        // Inline text wins over the file; with neither, an empty object leaves every setting at
        // its default.
        if (!options.configJson.empty())
            config = Config::FromText(options.configJson);
        else if (!options.configPath.empty())
            config = Config::FromFile(options.configPath);
        else
            config = Config::FromText("{}");
        // An option left unset follows dev; an explicit false drops the development keys even in
        // dev mode.
        for (const auto& line : DropDevelopmentKeys(config, options.acceptDevelopmentKeys.value_or(options.dev)))
            engine::Log::Warning("game API: {}", line);
        if (options.dbPath.empty()) throw std::runtime_error("no database path given");
        db = std::make_unique<Database>(options.dbPath, options.synchronousFull, options.dbConnections);
        // A shared database: every process keeps pictures in the same folder and digests codes
        // with the same key, which the first process stores in the database.
        const bool shared = Database::IsPostgresUrl(options.dbPath);
        // A database file "game.db" gets the folder "game.db-images". A URL cannot serve as a path
        // prefix, so a shared database gets a fixed name relative to the working directory.
        uploadDir = !options.uploadDir.empty() ? options.uploadDir
                    : shared                   ? std::string("quorvix-images")
                                               : options.dbPath + "-images";
        if (config.codeKey.empty() && shared) {
            // The random key is only a candidate: SharedKey may return one stored earlier by
            // another process. Its length is therefore checked before it is cut into pairs of
            // digits.
            const std::string key = db->SharedKey("code", crypto::RandomHex(codeKey.size()));
            if (key.size() != 2 * codeKey.size()) throw DatabaseError("the stored code key is not a key");
            // Two hex digits make one byte: "1f" at positions 0 and 1 becomes codeKey[0] = 31.
            for (size_t i = 0; i < codeKey.size(); ++i)
                codeKey[i] = static_cast<unsigned char>(std::stoul(key.substr(2 * i, 2), nullptr, 16));
        } else if (config.codeKey.empty())
            codeKey = crypto::LoadOrCreateCodeKey(options.dbPath + "-code.key");
        else
            for (size_t i = 0; i < codeKey.size(); ++i)
                codeKey[i] = static_cast<unsigned char>(std::stoul(config.codeKey.substr(2 * i, 2), nullptr, 16));
        // A negative quickSessionMs counts as 0, which turns the shortcut off.
        recentSessions = std::make_unique<RecentSessions>(std::chrono::milliseconds(std::max(0, options.quickSessionMs)),
                                                          65536);
        guards = std::make_unique<Guards>(config.throttle, config.otp, config.imageUploadsPerHour,
                                          shared ? db.get() : nullptr);
        // With fair play off, the pool and both throttles are not created, so code using them has
        // to allow for that.
        if (config.fairPlay != FairPlayMode::Off) {
            // Stops the start, so that a server set to check scores does not run without the means
            // to do it.
            if (!options.replayVerifier)
                throw std::runtime_error("fairPlay is on but this program gives the server no replay verifier");
            verifierPool = std::make_unique<ReplayVerifierPool>(options.replayVerifier, config.fairPlayWorkers,
                                                                config.fairPlayQueue, config.fairPlayQueuePerPlayer);
            Database* sharedDb = shared ? db.get() : nullptr;
            checksByPlayer = std::make_unique<Throttle>(config.fairPlayChecksPerPlayer,
                                                        config.fairPlayCheckWindowSeconds, sharedDb, "replay-checks-player");
            checksByAddress = std::make_unique<Throttle>(config.fairPlayChecksPerAddress,
                                                         config.fairPlayCheckWindowSeconds, sharedDb, "replay-checks-address");
        }
        // CheckPassword verifies against this hash when there is no account. It is made at the
        // same cost as real hashes, so both cases take similar time, and its random password is
        // not kept.
        dummyHash = crypto::HashPassword(crypto::RandomToken(), PasswordCost());
        if (dummyHash.empty()) throw std::runtime_error("password hashing failed (out of memory?)");
        std::filesystem::create_directories(uploadDir);
        if (!options.webDir.empty()) webFiles.emplace(options.webDir);
    } catch (const std::exception& e) {
        engine::Log::Error("game API: {}", e.what());
        db.reset();
        return false;
    }

    web::Limits& limits = http.limits;
    limits.workers = options.threads > 0 ? options.threads : 64;
    // A quarter of the cores, held between 1 and 4: 8 cores give 2, 64 give 4, and 2 cores (or an
    // unknown count, reported as 0) give 1.
    limits.ioThreads = options.ioThreads > 0
                           ? options.ioThreads
                           : static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 4, 1u, 4u));
    limits.maxConnections = options.maxConnections;
    limits.maxConnectionsPerAddress = options.maxConnectionsPerAddress;
    // Here and below, a zero or negative setting becomes one second.
    limits.headerTimeout = std::chrono::seconds(std::max(1, options.headerSeconds));
    limits.bodyChunkTimeout = std::chrono::seconds(std::max(1, options.bodyChunkSeconds));
    limits.bodyTimeout = std::chrono::seconds(std::max(1, options.bodySeconds));
    limits.bodyMinRate = std::max<std::size_t>(1, options.bodyMinBytesPerSecond);
    // The cap cannot fall below the base time: bodySeconds 400 with bodyMaxSeconds 300 gives 400.
    limits.bodyMaxTimeout = std::chrono::seconds(std::max(options.bodySeconds, options.bodyMaxSeconds));
    limits.bodyMemory = options.bodyMemoryBytes;
    limits.keepAliveTimeout = std::chrono::seconds(std::max(1, options.keepAliveSeconds));
    limits.writeTimeout = std::chrono::seconds(10);
    limits.bodyLimit = options.bodyLimit;
    limits.reusePort = options.reusePort;
    // Gives errors the same JSON shape as the handlers' refusals, so clients need to parse only
    // one form.
    http.set_error_handler([](const web::Request&, web::Response& res) {
        const char* msg = res.status == 404   ? "Not found"
                          : res.status == 413 ? "Request body too large"
                          : res.status == 400 ? "Bad request"
                          : res.status == 431 ? "Request headers too large"
                          : res.status == 429 ? "The server is busy. Please try again in a moment."
                          : res.status == 503 ? "The server is busy. Please try again in a moment."
                                              : "Request failed";
        Reply(res, res.status, Failure(msg));
    });
    if (options.accessLog) {
        // The path only: queries may carry player codes, and headers carry tokens.
        http.set_logger([](const web::Request& req, const web::Response& res) {
            engine::Log::Info("{} {} {}", req.method, req.path, res.status);
        });
    }
    // Serve already answers std::exception; this covers what escapes it, and keeps the details out
    // of the reply.
    http.set_exception_handler([](const web::Request&, web::Response& res) {
        Reply(res, 500, Failure("Internal server error"));
    });

    AddAccountRoutes();
    AddTournamentRoutes();
    AddTokenRoutes();
    AddContentRoutes();
    if (webFiles) webFiles->AddRoutes(http);  // last: every API route comes first
    BuildAdImages();
    // Done once before listening, so that the first request need not wait for the settler's first
    // round.
    EnsureCurrentInstances(Now());

    host = h;
    // Port 0 asks for a free port, so the number returned is the one to keep: Port, BaseUrl and
    // publicBase use it.
    port = http.Listen(h, p);
    if (port <= 0) {
        engine::Log::Error("game API: cannot listen on {}:{}", h, p);
        return false;
    }
    // The wildcard address is for binding, not for connecting, so links name the loopback address
    // instead.
    const std::string shownHost = (h == "0.0.0.0" || h.empty()) ? "127.0.0.1" : h;
    publicBase = !config.publicBaseUrl.empty() ? config.publicBaseUrl
                                               : "http://" + shownHost + ":" + std::to_string(port);
    while (!publicBase.empty() && publicBase.back() == '/') publicBase.pop_back();
    // Must be set before the thread starts: its loop would otherwise end at once, and Stop would
    // return without joining it.
    running = true;
    settler = std::thread([this] {
        std::unique_lock lock(settleMutex);
        while (running) {
            // Waits first, since Start has just prepared the instances. An early wake-up only
            // brings the next round forward.
            settleWake.wait_for(lock, std::chrono::seconds(std::max(1, options.settleIntervalSeconds)));
            if (!running) break;
            // Released while the database works, so that Stop can take the mutex and notify
            // without waiting for the round.
            lock.unlock();
            // An exception leaving the thread would end the process; a failed round is logged and
            // tried again after the next interval.
            try {
                EnsureCurrentInstances(Now());
                SettleDue(Now());
            } catch (const std::exception& e) {
                engine::Log::Error("game API: settling tournaments failed: {}", e.what());
            }
            lock.lock();
        }
    });
    engine::Log::Info("game API listening on {}:{}{}", h, port, options.dev ? " (dev mode)" : "");
    return true;
}

// The exchange lets one caller through; later calls, and calls before a successful Start, return
// at once. This makes it harmless that both destructors call it.
void GameApiServer::Impl::Stop() {
    if (!running.exchange(false)) return;
    http.Stop();
    {
        // With the mutex held, the settler is either waiting or has yet to check running again, so
        // the notification cannot fall between its check and its wait.
        std::lock_guard lock(settleMutex);
        settleWake.notify_all();
    }
    if (settler.joinable()) settler.join();
}

// The stored lambda captures this, so the Impl must outlive the routes registered in http.
void GameApiServer::Impl::Get(const std::string& path, unsigned flags, Handler h) {
    http.Get(path, [this, flags, h = std::move(h)](const web::Request& req, web::Response& res) {
        Serve(req, res, flags, h);
    });
}

void GameApiServer::Impl::Post(const std::string& path, unsigned flags, Handler h) {
    http.Post(path, [this, flags, h = std::move(h)](const web::Request& req, web::Response& res) {
        Serve(req, res, flags, h);
    });
}

// Handlers report refusals by throwing ApiError, whose status and message reach the client;
// database and other errors are logged and answered with a plain 500.
void GameApiServer::Impl::Serve(const web::Request& req, web::Response& res, unsigned flags,
                                const Handler& h) {
    Call call{req, 0, 0, 0, json()};
    call.now = Now();
    try {
        // A body of exactly bodyLimit bytes passes. Routes flagged kRawBody are exempt here and
        // must bound their bodies themselves.
        if (!(flags & kRawBody) && req.body.size() > options.bodyLimit)
            throw ApiError{413, "Request body too large"};
        if (flags & kJsonBody) {
            // Parses without exceptions; a bad text yields a discarded value. Arrays and bare
            // numbers are refused too, so handlers can look up members without checking the type.
            call.body = json::parse(req.body, nullptr, false);
            if (call.body.is_discarded() || !call.body.is_object()) BadRequest("Malformed JSON");
        }
        if (flags & kAuth) Authenticate(call, flags & kQuick);
        // The result is dropped on purpose: the check after the handler should speak of this
        // request's commits, not of an earlier one's.
        Database::TakeCommitFailure();
        json out = h(call);
        // The handler may have returned normally although its commit failed; throwing here keeps a
        // success reply from being sent.
        if (Database::TakeCommitFailure()) throw DatabaseError("commit did not reach the disk");
        // Handlers may set either member themselves; only absent ones are filled in.
        if (!out.contains("success")) out["success"] = "true";
        if (!out.contains("message")) out["message"] = "";
        Reply(res, 200, out);
    } catch (const ApiError& e) {
        // A refusal after a commit that failed is a failure of the server, not of the request.
        if (Database::TakeCommitFailure())
            Reply(res, 500, Failure("Internal server error"));
        else
            Reply(res, e.status, Failure(e.message));
    } catch (const InvalidText&) {
        Reply(res, 400, Failure("Invalid text"));
    } catch (const DatabaseError& e) {
        engine::Log::Error("game API: {} {}: database error: {}", req.method, req.path, e.what());
        Reply(res, 500, Failure("Internal server error"));
    } catch (const std::exception& e) {
        engine::Log::Error("game API: {} {}: {}", req.method, req.path, e.what());
        Reply(res, 500, Failure("Internal server error"));
    }
}

// Checks a request by its headers alone, without looking at the body. On false the reply is
// already written and the caller must stop.
bool GameApiServer::Impl::CheckHeaders(const web::Request& req, web::Response& res, unsigned flags) {
    Call call{req, Now(), 0, 0, json()};
    try {
        if (flags & kAuth) Authenticate(call);
        return true;
    } catch (const ApiError& e) {
        Reply(res, e.status, Failure(e.message));
    } catch (const std::exception& e) {
        engine::Log::Error("game API: {} {}: {}", req.method, req.path, e.what());
        Reply(res, 500, Failure("Internal server error"));
    }
    return false;
}

// The tokens exist in clear only in the returned value; the table gets their digests, so they
// cannot be read back later. The row belongs to the caller's transaction and counts once that
// commits.
GameApiServer::Impl::Tokens GameApiServer::Impl::CreateSession(Database::Transaction& tx,
                                                               std::int64_t userId) {
    Tokens t{crypto::RandomToken(), crypto::RandomToken()};
    const auto a = crypto::HashToken(t.access), r = crypto::HashToken(t.refresh);
    const std::int64_t now = Now();
    tx.Prepare(
          "INSERT INTO sessions(user_id, access_hash, access_expires, refresh_hash, refresh_expires, "
          "created_at) "
          "VALUES(?,?,?,?,?,?)")
        .Bind(1, userId)
        .BindBlob(2, a.data(), a.size())
        .Bind(3, now + options.accessTokenSeconds)
        .BindBlob(4, r.data(), r.size())
        .Bind(5, now + config.refreshTokenSeconds)
        .Bind(6, now)
        .Run();
    return t;
}

namespace {
// The digest of a request's bearer token; none without one.
std::optional<crypto::Digest> BearerDigest(const web::Request& req) {
    const std::string auth = req.get_header_value("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    // The prefix must match exactly, case included, and a header with nothing after it counts as
    // no token.
    if (auth.size() <= kBearer.size() || auth.compare(0, kBearer.size(), kBearer) != 0) return std::nullopt;
    return crypto::HashToken(std::string_view(auth).substr(kBearer.size()));
}
}  // namespace

void GameApiServer::Impl::Authenticate(Call& call, bool remember) {
    const auto digest = BearerDigest(call.req);
    if (!digest) Unauthorized();
    // Read before the row: a number taken afterwards could already count a change that the row
    // does not show.
    const std::uint64_t generation = recentSessions->Generation();
    Database::Reader tx(*db);
    auto s = tx.Prepare("SELECT id, user_id, access_expires, revoked FROM sessions WHERE access_hash=?");
    s.BindBlob(1, digest->data(), digest->size());
    // Unknown, revoked and expired tokens get the same answer. The expiry second itself is too
    // late: a token expiring at 4600 works at 4599 and is refused at 4600.
    if (!s.Step() || s.Int(3) != 0 || s.Int(2) <= call.now) Unauthorized();
    call.sessionId = s.Int(0);
    call.userId = s.Int(1);
    if (remember) recentSessions->Remember(*digest, {call.sessionId, call.userId}, s.Int(2), generation);
}

// Answers the tournament list from memory, without the database. False is not a refusal: the
// response is untouched and the request should take the normal route, which decides.
bool GameApiServer::Impl::QuickList(const web::Request& req, web::Response& res) {
    if (!req.body.empty()) return false;
    const auto digest = BearerDigest(req);
    if (!digest) return false;
    const std::int64_t now = Now();
    if (!recentSessions->Find(*digest, now)) return false;
    const std::string game = req.has_param("appGameUid") ? req.get_param_value("appGameUid") : std::string();
    std::lock_guard lock(keptListsMutex);
    const auto it = keptLists.find(game);
    // A kept list serves only within the second it is marked with: one marked 100 is no longer
    // used at 101.
    if (it == keptLists.end() || it->second.second != now) return false;
    res.status = 200;
    res.set_content(it->second.body, "application/json");
    return true;
}

GameApiServer::GameApiServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}
GameApiServer::~GameApiServer() {
    impl_->Stop();
}
bool GameApiServer::Start(const std::string& host, int port) {
    return impl_->Start(host, port);
}
int GameApiServer::Port() const {
    return impl_->port;
}
// Built from the bound host and port; a configured publicBaseUrl does not change it.
std::string GameApiServer::BaseUrl() const {
    const std::string h = (impl_->host == "0.0.0.0" || impl_->host.empty()) ? "127.0.0.1" : impl_->host;
    return "http://" + h + ":" + std::to_string(impl_->port);
}
void GameApiServer::Stop() {
    impl_->Stop();
}
std::uint64_t GameApiServer::PasswordChecks() const {
    return impl_->passwordChecks.load();
}
GameApiServer::Answered GameApiServer::Answer(const std::string& method, const std::string& target,
                                              const std::vector<std::pair<std::string, std::string>>& headers,
                                              std::string body) const {
    web::Request req;
    req.method = method;
    req.target = target;
    for (const auto& [name, value] : headers) req.headers.emplace(name, value);
    req.body = std::move(body);
    // All requests made this way share the loopback address, so limits counted per address add
    // them together.
    req.remote_addr = "127.0.0.1";
    web::Response res = impl_->http.Answer(std::move(req));
    return {res.status, std::move(res.body)};
}

// The slot bounds how many costly hashes run at once and is held until return; if none frees up
// within hashWait, the request is refused.
bool GameApiServer::Impl::CheckPassword(const std::optional<std::string>& hash, std::string_view password) {
    const auto slot = guards->hashers.Acquire(guards->hashWait);
    if (!slot) TooManyRequests();
    ++passwordChecks;
    const bool ok = crypto::VerifyPassword(hash ? *hash : dummyHash, password);
    return hash && ok;
}

// Shares the slots and the counter with CheckPassword. An empty hash means failure and throws, so
// that callers do not store it.
std::string GameApiServer::Impl::HashNewPassword(std::string_view password) {
    const auto slot = guards->hashers.Acquire(guards->hashWait);
    if (!slot) TooManyRequests();
    ++passwordChecks;
    std::string hash = crypto::HashPassword(password, PasswordCost());
    if (hash.empty()) throw std::runtime_error("password hashing failed");
    return hash;
}

// Keep is reached only when both limits allow the attempt. Once the user's own limit refuses, the
// address limit is not tried.
void GameApiServer::Impl::CountRegistrationCheck(const Call& c) {
    Attempts a(c.now);
    if (!a.Take(guards->registrationChecks, std::to_string(c.userId)) ||
        !a.Take(guards->registrationChecksByAddress, c.req.remote_addr))
        Refuse(kTooManyAttempts);
    a.Keep();
}

void GameApiServer::Impl::CountCodeRequest(const Call& c, const std::string& phone) {
    const std::string& address = c.req.remote_addr;
    Attempts a(c.now);
    // Tried first, since it has its own message: a short wait helps here, unlike with the larger
    // limits below. The number and address are joined by "|" into one key, so the same number from
    // another address is counted apart.
    if (!a.Take(guards->codeResend, phone + "|" + address)) Refuse("Please wait before requesting another code.");
    if (!a.Take(guards->codesByNumberAndAddress, phone + "|" + address) || !a.Take(guards->codesByAddress, address) ||
        !a.Take(guards->codesByNumber, phone))
        Refuse("Too many codes requested. Please try again later.");
    a.Keep();
}

// The table holds digests, so the device text is hashed as in RememberDevice. An empty device is
// not known and is not stored either.
bool GameApiServer::Impl::KnownDevice(Database::Reader& rd, std::int64_t userId, const std::string& device) {
    if (device.empty()) return false;
    const auto digest = crypto::HashToken(device);
    auto s = rd.Prepare("SELECT 1 FROM known_devices WHERE user_id=? AND device=?");
    s.Bind(1, userId).BindBlob(2, digest.data(), digest.size());
    return s.Step();
}

void GameApiServer::Impl::RememberDevice(Database::Transaction& tx, std::int64_t userId, const std::string& device,
                                         std::int64_t now) {
    if (device.empty()) return;
    const auto digest = crypto::HashToken(device);
    // A repeated login from the same device refreshes last_login instead of failing on the
    // existing row. This needs a unique key over user_id and device.
    tx.Prepare(
          "INSERT INTO known_devices(user_id, device, last_login) VALUES(?,?,?) "
          "ON CONFLICT(user_id, device) DO UPDATE SET last_login=excluded.last_login")
        .Bind(1, userId)
        .BindBlob(2, digest.data(), digest.size())
        .Bind(3, now)
        .Run();
}

}  // namespace server
