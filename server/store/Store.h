#pragma once
// The storage seam: what a store backend gives the server's Database. A backend hands out
// sessions (one write transaction or one read-only snapshot each); a session prepares cursors,
// cached per SQL text, that the handlers bind, step and read through Statement.
//
// SQL reaches every backend in one form: '?' placeholders, ON CONFLICT and RETURNING, which
// SQLite and PostgreSQL both accept. Where the two differ the caller asks Dialect().
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace server::store {

enum class Dialect { kSqlite, kPostgres };

// One prepared statement of a session. Reset() ends its use (clears bindings and the result).
class Cursor {
  public:
    virtual ~Cursor() = default;
    virtual void BindInt(int index, std::int64_t v) = 0;
    virtual void BindReal(int index, double v) = 0;
    virtual void BindText(int index, std::string_view v) = 0;
    virtual void BindBlob(int index, const void* data, std::size_t size) = 0;
    virtual void BindNull(int index) = 0;
    // Runs the statement on the first call; true while a row is available.
    virtual bool Step() = 0;
    virtual bool IsNull(int col) const = 0;
    virtual std::int64_t Int(int col) const = 0;  // 0 for NULL
    virtual double Real(int col) const = 0;
    virtual std::string Text(int col) const = 0;  // bytes of a blob column as they are
    virtual void Reset() = 0;
};

class Session {
  public:
    virtual ~Session() = default;  // without Commit(): everything rolled back
    virtual Cursor* Prepare(const char* sql) = 0;
    // Rows changed by the last INSERT, UPDATE or DELETE of this session.
    virtual int Changes() const = 0;
    // Write sessions: the change is durable once the session is destroyed (SQLite's group commit)
    // or when Commit() returns (PostgreSQL); a failure is reported through MarkCommitFailed() or
    // thrown as DatabaseError.
    virtual void Commit() = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<Session> Write() = 0;
    virtual std::unique_ptr<Session> Read() = 0;
    virtual int SchemaVersion() = 0;
    virtual std::string IntegrityCheck() = 0;  // "ok" when sound
    virtual Dialect Kind() const = 0;
};

// Records on this thread that a commit released earlier did not become durable
// (read back by Database::TakeCommitFailure()).
void MarkCommitFailed();

std::unique_ptr<Backend> OpenSqlite(const std::string& path, bool synchronousFull);
// url: postgresql://... or postgres://...; connections: most connections this process opens.
std::unique_ptr<Backend> OpenPostgres(const std::string& url, int connections);

// The URL with its password (user:password@ or password=...) replaced by "***", for messages.
std::string RedactUrl(const std::string& url);

}  // namespace server::store
