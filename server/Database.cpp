#include "server/Database.h"

#include "engine/core/Log.h"

namespace server {
namespace {

// Each entry moves the schema one version up; applied in order, each in its own transaction.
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
};

}  // namespace

Statement::~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

static void Check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK) throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(db));
}

Statement& Statement::Bind(int i, std::int64_t v) {
    Check(db_, sqlite3_bind_int64(stmt_, i, v), "bind");
    return *this;
}
Statement& Statement::Bind(int i, double v) {
    Check(db_, sqlite3_bind_double(stmt_, i, v), "bind");
    return *this;
}
Statement& Statement::Bind(int i, std::string_view v) {
    Check(db_, sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT), "bind");
    return *this;
}
Statement& Statement::Bind(int i, const std::optional<std::string>& v) { return v ? Bind(i, *v) : BindNull(i); }
Statement& Statement::BindBlob(int i, const void* data, size_t size) {
    Check(db_, sqlite3_bind_blob(stmt_, i, data, static_cast<int>(size), SQLITE_TRANSIENT), "bind");
    return *this;
}
Statement& Statement::BindNull(int i) {
    Check(db_, sqlite3_bind_null(stmt_, i), "bind");
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DatabaseError(std::string("step: ") + sqlite3_errmsg(db_));
}
void Statement::Run() {
    while (Step()) {
    }
}
bool Statement::IsNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
std::int64_t Statement::Int(int c) const { return sqlite3_column_int64(stmt_, c); }
double Statement::Real(int c) const { return sqlite3_column_double(stmt_, c); }
std::string Statement::Text(int c) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, c));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, c))) : std::string();
}
std::optional<std::string> Statement::OptText(int c) const {
    if (IsNull(c)) return std::nullopt;
    return Text(c);
}

Database::Database(const std::string& path, bool synchronousFull) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open database " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA journal_mode=WAL");
    Exec(synchronousFull ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    Migrate();
}

Database::~Database() {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    if (db_) sqlite3_close(db_);
}

void Database::Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DatabaseError(msg);
    }
}

sqlite3_stmt* Database::Cached(const char* sql) {
    auto it = cache_.find(std::string_view(sql));
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    Check(db_, sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr), "prepare");
    cache_.emplace(sql, stmt);
    return stmt;
}

int Database::SchemaVersion() {
    std::lock_guard lock(mutex_);
    Statement s(db_, Cached("PRAGMA user_version"));
    return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

std::string Database::IntegrityCheck() {
    std::lock_guard lock(mutex_);
    Statement s(db_, Cached("PRAGMA integrity_check"));
    return s.Step() ? s.Text(0) : std::string();
}

void Database::Migrate() {
    int version = 0;
    {
        Statement s(db_, Cached("PRAGMA user_version"));
        if (s.Step()) version = static_cast<int>(s.Int(0));
    }
    const int latest = static_cast<int>(std::size(kMigrations));
    if (version > latest)
        throw DatabaseError("database schema version " + std::to_string(version) + " is newer than this server");
    for (int v = version; v < latest; ++v) {
        Exec("BEGIN IMMEDIATE");
        try {
            Exec(kMigrations[v]);
            Exec(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
            Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        engine::Log::Info("database migrated to schema version {}", v + 1);
    }
}

Database::Transaction::Transaction(Database& db) : db_(db), lock_(db.mutex_) { db_.Exec("BEGIN IMMEDIATE"); }

Database::Transaction::~Transaction() {
    if (!done_) sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Statement Database::Transaction::Prepare(const char* sql) { return Statement(db_.db_, db_.Cached(sql)); }
std::int64_t Database::Transaction::LastInsertId() const { return sqlite3_last_insert_rowid(db_.db_); }
int Database::Transaction::Changes() const { return sqlite3_changes(db_.db_); }

void Database::Transaction::Commit() {
    db_.Exec("COMMIT");
    done_ = true;
}

}  // namespace server
