#pragma once
// The server's store, behind one interface whatever the backend: SQLite in-process (a file name)
// or PostgreSQL shared by several server processes (a postgresql:// or postgres:// URL).
// Handlers reach it only through Database::Transaction (writes, all or nothing) and
// Database::Reader (a read-only snapshot); see server/store/Store.h for the backends.
#include "server/store/Store.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace server {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Text from outside that the store cannot keep (PostgreSQL: not UTF-8, or a NUL character).
struct InvalidText : DatabaseError {
    using DatabaseError::DatabaseError;
};

// One prepared statement, bound and stepped; reset when it goes out of scope.
class Statement {
  public:
    explicit Statement(store::Cursor* c) : c_(c) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { c_->Reset(); }

    Statement& Bind(int index, std::int64_t v) {
        c_->BindInt(index, v);
        return *this;
    }
    Statement& Bind(int index, int v) { return Bind(index, static_cast<std::int64_t>(v)); }
    Statement& Bind(int index, double v) {
        c_->BindReal(index, v);
        return *this;
    }
    Statement& Bind(int index, std::string_view v) {
        c_->BindText(index, v);
        return *this;
    }
    Statement& Bind(int index, const char* v) { return Bind(index, std::string_view(v)); }
    Statement& Bind(int index, const std::string& v) { return Bind(index, std::string_view(v)); }
    Statement& Bind(int index, const std::optional<std::string>& v) { return v ? Bind(index, *v) : BindNull(index); }
    Statement& BindBlob(int index, const void* data, size_t size) {
        c_->BindBlob(index, data, size);
        return *this;
    }
    Statement& BindNull(int index) {
        c_->BindNull(index);
        return *this;
    }

    // Returns true while a row is available.
    bool Step() { return c_->Step(); }
    // Steps a statement that returns no rows.
    void Run() {
        while (Step()) {
        }
    }

    bool IsNull(int col) const { return c_->IsNull(col); }
    std::int64_t Int(int col) const { return c_->Int(col); }
    double Real(int col) const { return c_->Real(col); }
    std::string Text(int col) const { return c_->Text(col); }
    std::optional<std::string> OptText(int col) const {
        if (IsNull(col)) return std::nullopt;
        return Text(col);
    }

  private:
    store::Cursor* c_;
};

class Database {
  public:
    // target: a file name (SQLite, created when missing) or a postgresql:// / postgres:// URL.
    // Applies pending migrations and refuses a schema newer than this build knows.
    // synchronousFull (SQLite): fsync the log on every commit (durable across power loss too).
    // connections (PostgreSQL): most connections this process opens; 0 picks 16.
    Database(const std::string& target, bool synchronousFull, int connections = 0);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    static bool IsPostgresUrl(std::string_view target);

    // A write transaction. Commit() marks it for commit; the change is durable before the
    // Transaction is gone, and a commit that failed is reported by TakeCommitFailure() on the same
    // thread afterwards (or thrown by Commit()). Destruction without Commit() rolls everything back.
    class Transaction {
      public:
        explicit Transaction(Database& db) : s_(db.backend_->Write()), dialect_(db.Kind()) {}
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        Statement Prepare(const char* sql) { return Statement(s_->Prepare(sql)); }
        int Changes() const { return s_->Changes(); }
        void Commit() { s_->Commit(); }
        store::Dialect Dialect() const { return dialect_; }

      private:
        std::unique_ptr<store::Session> s_;
        store::Dialect dialect_;
    };

    // A read-only snapshot, so that reads do not wait for writers.
    class Reader {
      public:
        explicit Reader(Database& db) : s_(db.backend_->Read()) {}
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        Statement Prepare(const char* sql) { return Statement(s_->Prepare(sql)); }

      private:
        std::unique_ptr<store::Session> s_;
    };

    // True (once) when a transaction committed on this thread did not reach the disk.
    static bool TakeCommitFailure();

    int SchemaVersion() { return backend_->SchemaVersion(); }
    // "ok" when the store is sound (SQLite: PRAGMA integrity_check).
    std::string IntegrityCheck() { return backend_->IntegrityCheck(); }
    store::Dialect Kind() const { return backend_->Kind(); }
    // PostgreSQL: the value kept under `name` for every server process; `fresh` is stored and
    // returned when there is none yet.
    std::string SharedKey(const std::string& name, const std::string& fresh);

  private:
    std::unique_ptr<store::Backend> backend_;
};

}  // namespace server
