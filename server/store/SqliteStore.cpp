// The SQLite backend: one writing connection in WAL mode with group commit, read-only connections
// for snapshots, prepared statements cached per SQL text, versioned migrations.
#include "engine/core/Log.h"
#include "server/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace server::store {
namespace {

// Each entry moves the schema one version up; applied in order, each in its own transaction.
// The PostgreSQL schema (PgStore.cpp) follows the same versions.
const char* const kMigrations[] = {
    // 1: accounts, sessions, tournaments, matches, tokens.
    R"sql(
CREATE TABLE users(
  id INTEGER PRIMARY KEY,
  code TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL,
  email TEXT UNIQUE COLLATE NOCASE,
  password_hash TEXT,
  phone_number TEXT UNIQUE,
  phone_verified INTEGER NOT NULL DEFAULT 0,
  facebook_id TEXT UNIQUE,
  status_id INTEGER NOT NULL,
  balance INTEGER NOT NULL DEFAULT 0,
  image TEXT,
  device_token TEXT,
  device_type TEXT,
  game_uid TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL);
CREATE TABLE sessions(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  access_hash BLOB NOT NULL UNIQUE,
  access_expires INTEGER NOT NULL,
  refresh_hash BLOB NOT NULL UNIQUE,
  refresh_expires INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL);
CREATE INDEX sessions_user ON sessions(user_id);
CREATE TABLE used_refresh(
  hash BLOB PRIMARY KEY,
  session_id INTEGER NOT NULL REFERENCES sessions(id));
CREATE TABLE ledger(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  amount INTEGER NOT NULL,
  reason TEXT NOT NULL,
  ref TEXT,
  created_at INTEGER NOT NULL);
CREATE INDEX ledger_user ON ledger(user_id);
CREATE TABLE tournament_instances(
  id INTEGER PRIMARY KEY,
  config_key TEXT NOT NULL,
  seq INTEGER NOT NULL,
  game_uid TEXT NOT NULL,
  starts_at INTEGER NOT NULL,
  ends_at INTEGER NOT NULL,
  settled INTEGER NOT NULL DEFAULT 0,
  UNIQUE(config_key, seq));
CREATE INDEX instances_due ON tournament_instances(settled, ends_at);
CREATE TABLE matches(
  id INTEGER PRIMARY KEY,
  token_hash BLOB NOT NULL UNIQUE,
  user_id INTEGER NOT NULL REFERENCES users(id),
  instance_id INTEGER REFERENCES tournament_instances(id),
  game_uid TEXT NOT NULL,
  practice INTEGER NOT NULL,
  fee INTEGER NOT NULL,
  saves INTEGER NOT NULL DEFAULT 0,
  first_score INTEGER,
  score INTEGER,
  created_at INTEGER NOT NULL,
  scored_at INTEGER);
CREATE INDEX matches_user ON matches(user_id, scored_at);
CREATE INDEX matches_instance ON matches(instance_id);
CREATE TABLE scores(
  id INTEGER PRIMARY KEY,
  match_id INTEGER NOT NULL REFERENCES matches(id),
  score INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE best_scores(
  instance_id INTEGER NOT NULL REFERENCES tournament_instances(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  score INTEGER NOT NULL,
  achieved_at INTEGER NOT NULL,
  PRIMARY KEY(instance_id, user_id));
CREATE INDEX best_rank ON best_scores(instance_id, score DESC, achieved_at);
CREATE TABLE results(
  instance_id INTEGER NOT NULL REFERENCES tournament_instances(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  position INTEGER NOT NULL,
  score INTEGER NOT NULL,
  payout TEXT NOT NULL,
  PRIMARY KEY(instance_id, user_id));
CREATE INDEX results_rank ON results(instance_id, position);
CREATE TABLE purchases(
  transaction_id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  product_id TEXT NOT NULL,
  tokens INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE postbacks(
  event_id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  amount INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE otps(
  id INTEGER PRIMARY KEY,
  phone TEXT NOT NULL,
  user_id INTEGER REFERENCES users(id),
  purpose TEXT NOT NULL,
  code_hash BLOB NOT NULL,
  expires_at INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  used INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL);
CREATE INDEX otps_phone ON otps(phone, created_at);
CREATE TABLE mail_tokens(
  hash BLOB PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  purpose TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL);
CREATE INDEX mail_tokens_user ON mail_tokens(user_id, purpose, created_at);
CREATE TABLE password_grants(
  user_id INTEGER NOT NULL REFERENCES users(id),
  instance_id INTEGER NOT NULL REFERENCES tournament_instances(id),
  PRIMARY KEY(user_id, instance_id));
)sql",
    // 2: ids of the Facebook sign-in assertions already used, kept until the assertions expire.
    R"sql(
CREATE TABLE used_assertions(
  id TEXT PRIMARY KEY,
  expires_at INTEGER NOT NULL);
CREATE INDEX used_assertions_expiry ON used_assertions(expires_at);
)sql",
    // 3: fair play: each save's replay and the verdict of its check (fairPlay record or enforce).
    R"sql(
CREATE TABLE replays(
  id INTEGER PRIMARY KEY,
  match_id INTEGER NOT NULL REFERENCES matches(id),
  claimed_score INTEGER NOT NULL,
  replay BLOB,
  verified INTEGER NOT NULL,
  simulated_score INTEGER,
  message TEXT NOT NULL,
  cpu_ms INTEGER NOT NULL,
  created_at INTEGER NOT NULL);
CREATE INDEX replays_match ON replays(match_id);
)sql",
    // 4: a match of a tournament is never practice, whatever its fee (free tournaments were filed
    // as practice and left the players' history).
    R"sql(
UPDATE matches SET practice=0 WHERE instance_id IS NOT NULL;
)sql",
    // 5: fair play bound to the server: each match's secret (issued with its entry, in its replay),
    // whether its replay was played (one check per match), the signed completion of its multiplier
    // video; each tournament occurrence's secret seed; the runs taken (one save per run); scores
    // held for an operator's review.
    R"sql(
ALTER TABLE matches ADD COLUMN secret TEXT;
ALTER TABLE matches ADD COLUMN checked INTEGER NOT NULL DEFAULT 0;
ALTER TABLE matches ADD COLUMN video_ref TEXT;
ALTER TABLE matches ADD COLUMN video_at INTEGER;
CREATE UNIQUE INDEX matches_video_ref ON matches(video_ref);
ALTER TABLE tournament_instances ADD COLUMN seed INTEGER;
CREATE TABLE runs(
  digest TEXT PRIMARY KEY,
  match_id INTEGER NOT NULL REFERENCES matches(id),
  created_at INTEGER NOT NULL);
CREATE TABLE held_scores(
  match_id INTEGER PRIMARY KEY REFERENCES matches(id),
  instance_id INTEGER NOT NULL REFERENCES tournament_instances(id),
  user_id INTEGER NOT NULL REFERENCES users(id),
  score INTEGER NOT NULL,
  achieved_at INTEGER NOT NULL,
  reason TEXT NOT NULL,
  decision TEXT,
  decided_at INTEGER);
CREATE INDEX held_scores_open ON held_scores(instance_id, decision);
)sql",
    // 6: a rotated refresh token remembers when it was used and the pair it was answered with,
    // sealed under a key only that token gives, so a reply lost on the way can be given again.
    R"sql(
ALTER TABLE used_refresh ADD COLUMN used_at INTEGER;
ALTER TABLE used_refresh ADD COLUMN reply BLOB;
)sql",
    // 7: the devices (digests of their ids) that have logged in to an account: failed log-ins
    // from elsewhere do not hold them up.
    R"sql(
CREATE TABLE known_devices(
  user_id INTEGER NOT NULL REFERENCES users(id),
  device BLOB NOT NULL,
  last_login INTEGER NOT NULL,
  PRIMARY KEY(user_id, device));
)sql",
};

void Check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK) throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db));
}

class SqliteCursor final : public Cursor {
  public:
    SqliteCursor(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~SqliteCursor() override { sqlite3_finalize(stmt_); }

    void BindInt(int i, std::int64_t v) override { Check(db_, sqlite3_bind_int64(stmt_, i, v), "bind"); }
    void BindReal(int i, double v) override { Check(db_, sqlite3_bind_double(stmt_, i, v), "bind"); }
    void BindText(int i, std::string_view v) override {
        Check(db_, sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT), "bind");
    }
    void BindBlob(int i, const void* data, std::size_t size) override {
        Check(db_, sqlite3_bind_blob(stmt_, i, data, static_cast<int>(size), SQLITE_TRANSIENT), "bind");
    }
    void BindNull(int i) override { Check(db_, sqlite3_bind_null(stmt_, i), "bind"); }
    bool Step() override {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw DatabaseError(std::string("step: ") + sqlite3_errmsg(db_));
    }
    bool IsNull(int c) const override { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
    std::int64_t Int(int c) const override { return sqlite3_column_int64(stmt_, c); }
    double Real(int c) const override { return sqlite3_column_double(stmt_, c); }
    std::string Text(int c) const override {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, c))) : std::string();
    }
    void Reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// One SQLite connection with its cache of prepared statements.
struct Connection {
    sqlite3* db = nullptr;
    std::map<std::string, std::unique_ptr<SqliteCursor>, std::less<>> cache;

    Connection(const std::string& path, int flags) {
        // SQLite's allocation statistics take one process-wide lock per allocation, which
        // threads on many connections then queue for; nothing here reads them. (Takes effect only
        // before SQLite's first use in the process.)
        static const bool noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
        (void)noMemoryStatistics;
        if (sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            db = nullptr;
            throw DatabaseError("cannot open database " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db, 5000);
    }
    ~Connection() {
        cache.clear();
        sqlite3_close(db);
    }
    void Exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown error";
            sqlite3_free(err);
            throw DatabaseError(msg);
        }
    }
    SqliteCursor* Cached(const char* sql) {
        auto it = cache.find(std::string_view(sql));
        if (it != cache.end()) return it->second.get();
        sqlite3_stmt* stmt = nullptr;
        Check(db, sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr), "prepare");
        return cache.emplace(sql, std::make_unique<SqliteCursor>(db, stmt)).first->second.get();
    }
    // The first column of a statement's first row, as a number (0 when there is none).
    std::int64_t Scalar(const char* sql) {
        SqliteCursor* c = Cached(sql);
        const std::int64_t v = c->Step() ? c->Int(0) : 0;
        c->Reset();
        return v;
    }
};

class SqliteBackend final : public Backend {
  public:
    SqliteBackend(const std::string& path, bool synchronousFull);
    ~SqliteBackend() override;

    std::unique_ptr<Session> Write() override;
    std::unique_ptr<Session> Read() override;
    int SchemaVersion() override;
    std::string IntegrityCheck() override;
    Dialect Kind() const override { return Dialect::kSqlite; }

  private:
    friend class WriteSession;
    friend class ReadSession;
    void CheckUsable();
    void Migrate();
    Connection* CheckoutReader();
    void ReturnReader(Connection* c);
    bool WaitDurable(std::uint64_t epoch);

    std::string path_;
    std::unique_ptr<Connection> writer_;
    std::mutex mutex_;  // the writer connection and the fields below up to groupMutex_
    bool outerOpen_ = false;
    std::uint64_t openEpoch_ = 1;  // group the next released transaction belongs to
    std::mutex groupMutex_;        // the fields below
    std::condition_variable groupCv_;
    std::uint64_t durableEpoch_ = 0;
    std::vector<std::uint64_t> failedEpochs_;
    bool flushing_ = false;
    std::uint64_t transactions_ = 0, commits_ = 0;
    // Transactions that asked for the writer connection, and those that got it: a committing
    // leader lets the ones already waiting when it takes the lead join its group.
    std::atomic<std::uint64_t> writersEntered_{0}, writersAdmitted_{0};
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Connection>> readers_;
    std::vector<Connection*> idleReaders_;
};

// Group commit: each transaction is a savepoint inside one open SQLite transaction, and the first
// committer to wait becomes the leader that COMMITs (one fsync) for every transaction released
// meanwhile. No session that committed is gone before its change is on disk.
class WriteSession final : public Session {
  public:
    explicit WriteSession(SqliteBackend& db) : db_(db), lock_(db.mutex_, std::defer_lock) {
        ++db_.writersEntered_;
        lock_.lock();
        ++db_.writersAdmitted_;
        if (db_.outerOpen_ && sqlite3_get_autocommit(db_.writer_->db)) {
            // SQLite rolled the open transaction back itself (I/O error, disk full): everything
            // released into it is lost, and its committers must hear so.
            std::lock_guard group(db_.groupMutex_);
            db_.failedEpochs_.push_back(db_.openEpoch_);
            ++db_.openEpoch_;
            db_.outerOpen_ = false;
            db_.groupCv_.notify_all();
        }
        if (!db_.outerOpen_) {
            db_.writer_->Exec("BEGIN IMMEDIATE");
            db_.outerOpen_ = true;
        }
        db_.writer_->Exec("SAVEPOINT tx");
    }
    ~WriteSession() override {
        if (!done_) {
            sqlite3_exec(db_.writer_->db, "ROLLBACK TO tx", nullptr, nullptr, nullptr);
            sqlite3_exec(db_.writer_->db, "RELEASE tx", nullptr, nullptr, nullptr);
            // What this transaction read included the changes released into the open group but not
            // yet on disk (a tournament settled a moment ago, a save taken): the reply built on it
            // waits for that group, as a committer would, so that no read that follows misses it.
            if (!db_.outerOpen_) return;
            const std::uint64_t seen = db_.openEpoch_;
            lock_.unlock();
            if (!db_.WaitDurable(seen)) MarkCommitFailed();
            return;
        }
        // Committed: every statement of this transaction is reset by now (they are declared after
        // it), so the connection can be handed on while this thread waits for its group to reach
        // the disk.
        const std::uint64_t mine = db_.openEpoch_;
        lock_.unlock();
        if (!db_.WaitDurable(mine)) MarkCommitFailed();
    }
    Cursor* Prepare(const char* sql) override { return db_.writer_->Cached(sql); }
    int Changes() const override { return sqlite3_changes(db_.writer_->db); }
    void Commit() override {
        db_.writer_->Exec("RELEASE tx");
        done_ = true;
        ++db_.transactions_;
    }

  private:
    SqliteBackend& db_;
    std::unique_lock<std::mutex> lock_;
    bool done_ = false;
};

// A read-only snapshot on a connection of its own.
class ReadSession final : public Session {
  public:
    explicit ReadSession(SqliteBackend& db) : db_(db), conn_(db.CheckoutReader()) {
        try {
            conn_->Exec("BEGIN");
        } catch (...) {
            db_.ReturnReader(conn_);
            throw;
        }
    }
    ~ReadSession() override {
        sqlite3_exec(conn_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        db_.ReturnReader(conn_);
    }
    Cursor* Prepare(const char* sql) override { return conn_->Cached(sql); }
    int Changes() const override { return 0; }
    void Commit() override {}

  private:
    SqliteBackend& db_;
    Connection* conn_;
};

SqliteBackend::SqliteBackend(const std::string& path, bool synchronousFull) : path_(path) {
    try {
        writer_ = std::make_unique<Connection>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        writer_->Exec("PRAGMA journal_mode=WAL");
        writer_->Exec(synchronousFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        writer_->Exec("PRAGMA foreign_keys=ON");
        Migrate();
        CheckUsable();
    } catch (const DatabaseError& e) {
        const std::string what = e.what();
        if (what.find(path) != std::string::npos) throw;
        throw DatabaseError("database " + path + ": " + what);
    }
}

// A damaged file or one that cannot be written stops the start here, not later route by route.
void SqliteBackend::CheckUsable() {
    std::string verdict;
    {
        SqliteCursor* c = writer_->Cached("PRAGMA quick_check");
        while (c->Step()) verdict += (verdict.empty() ? "" : "; ") + c->Text(0);
        c->Reset();
    }
    if (verdict != "ok") throw DatabaseError("the file is damaged (quick_check: " + verdict + ")");
    if (sqlite3_db_readonly(writer_->db, "main") == 1) throw DatabaseError("the file cannot be written");
    // A committed write that changes nothing: the schema version set to itself.
    const std::int64_t version = writer_->Scalar("PRAGMA user_version");
    try {
        writer_->Exec("BEGIN IMMEDIATE");
        writer_->Exec(("PRAGMA user_version=" + std::to_string(version)).c_str());
        writer_->Exec("COMMIT");
    } catch (const DatabaseError& e) {
        sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw DatabaseError(std::string("the file cannot be written (") + e.what() + ")");
    }
}

SqliteBackend::~SqliteBackend() {
    if (outerOpen_) sqlite3_exec(writer_->db, "COMMIT", nullptr, nullptr, nullptr);
    if (commits_ > 0)
        engine::Log::Info("database closed: {} transactions in {} commits", transactions_, commits_);
}

std::unique_ptr<Session> SqliteBackend::Write() {
    return std::make_unique<WriteSession>(*this);
}
std::unique_ptr<Session> SqliteBackend::Read() {
    return std::make_unique<ReadSession>(*this);
}

int SqliteBackend::SchemaVersion() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(writer_->Scalar("PRAGMA user_version"));
}

std::string SqliteBackend::IntegrityCheck() {
    std::lock_guard lock(mutex_);
    SqliteCursor* c = writer_->Cached("PRAGMA integrity_check");
    std::string verdict = c->Step() ? c->Text(0) : std::string();
    c->Reset();
    return verdict;
}

void SqliteBackend::Migrate() {
    const int version = static_cast<int>(writer_->Scalar("PRAGMA user_version"));
    const int latest = static_cast<int>(std::size(kMigrations));
    if (version > latest)
        throw DatabaseError("database schema version " + std::to_string(version) +
                            " is newer than this server (it knows versions up to " + std::to_string(latest) +
                            "); run a newer quorvix-server");
    for (int v = version; v < latest; ++v) {
        writer_->Exec("BEGIN IMMEDIATE");
        try {
            writer_->Exec(kMigrations[v]);
            writer_->Exec(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
            writer_->Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        engine::Log::Info("database migrated to schema version {}", v + 1);
    }
}

bool SqliteBackend::WaitDurable(std::uint64_t mine) {
    auto failed = [&] {
        return std::find(failedEpochs_.begin(), failedEpochs_.end(), mine) != failedEpochs_.end();
    };
    std::unique_lock group(groupMutex_);
    while (durableEpoch_ < mine && !failed()) {
        if (flushing_) {
            groupCv_.wait(group);
            continue;
        }
        // Lead: commit everything released so far in one go, after the transactions already
        // waiting for the writer when this thread took the lead (they join this group rather than
        // wait for the next one). Later arrivals go to the next group: waiting for them too would
        // hold every committer of this one for as long as requests keep coming.
        flushing_ = true;
        group.unlock();
        const std::uint64_t queued = writersEntered_.load();
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
             writersAdmitted_.load() < queued && std::chrono::steady_clock::now() < until;)
            std::this_thread::yield();
        std::uint64_t epoch = 0;
        bool ok = true;
        {
            std::lock_guard writer(mutex_);
            epoch = openEpoch_;
            if (outerOpen_) {
                ok = sqlite3_exec(writer_->db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
                if (!ok) {
                    engine::Log::Error("database commit failed: {}", sqlite3_errmsg(writer_->db));
                    sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
                }
                outerOpen_ = false;
                ++commits_;
            }
            ++openEpoch_;
            group.lock();
        }
        if (ok)
            durableEpoch_ = epoch;
        else
            failedEpochs_.push_back(epoch);
        if (failedEpochs_.size() > 64) failedEpochs_.erase(failedEpochs_.begin());
        flushing_ = false;
        groupCv_.notify_all();
    }
    return durableEpoch_ >= mine;
}

Connection* SqliteBackend::CheckoutReader() {
    {
        std::lock_guard lock(readersMutex_);
        if (!idleReaders_.empty()) {
            Connection* c = idleReaders_.back();
            idleReaders_.pop_back();
            return c;
        }
    }
    auto c = std::make_unique<Connection>(path_, SQLITE_OPEN_READONLY);
    Connection* raw = c.get();
    std::lock_guard lock(readersMutex_);
    readers_.push_back(std::move(c));
    return raw;
}

void SqliteBackend::ReturnReader(Connection* c) {
    std::lock_guard lock(readersMutex_);
    idleReaders_.push_back(c);
}

}  // namespace

std::unique_ptr<Backend> OpenSqlite(const std::string& path, bool synchronousFull) {
    return std::make_unique<SqliteBackend>(path, synchronousFull);
}

}  // namespace server::store
