#pragma once
// The server's SQLite store: one connection in WAL mode, prepared statements cached per SQL text,
// versioned migrations, and transactions that either commit whole or leave nothing behind.
// Handlers reach it only through Database::Transaction, which holds the connection's lock.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database;

// One prepared statement, bound and stepped; reset when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& Bind(int index, std::int64_t v);
    Statement& Bind(int index, int v) { return Bind(index, static_cast<std::int64_t>(v)); }
    Statement& Bind(int index, double v);
    Statement& Bind(int index, std::string_view v);
    Statement& Bind(int index, const char* v) { return Bind(index, std::string_view(v)); }
    Statement& Bind(int index, const std::string& v) { return Bind(index, std::string_view(v)); }
    Statement& Bind(int index, const std::optional<std::string>& v);
    Statement& BindBlob(int index, const void* data, size_t size);
    Statement& BindNull(int index);

    // Returns true while a row is available.
    bool Step();
    // Steps a statement that returns no rows.
    void Run();

    bool IsNull(int col) const;
    std::int64_t Int(int col) const;
    double Real(int col) const;
    std::string Text(int col) const;
    std::optional<std::string> OptText(int col) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class Database {
public:
    // Opens (creating) the file, switches to WAL, applies pending migrations.
    // synchronousFull: fsync the log on every commit (durable across power loss, not only crashes).
    Database(const std::string& path, bool synchronousFull);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A transaction holding the connection. Commit() makes it durable; destruction without
    // Commit() rolls everything back.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        Statement Prepare(const char* sql);
        std::int64_t LastInsertId() const;
        int Changes() const;
        void Commit();

    private:
        Database& db_;
        std::unique_lock<std::mutex> lock_;
        bool done_ = false;
    };

    int SchemaVersion();
    // Result of PRAGMA integrity_check ("ok" when the file is sound).
    std::string IntegrityCheck();

private:
    friend class Transaction;
    sqlite3_stmt* Cached(const char* sql);
    void Exec(const char* sql);
    void Migrate();

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
};

}  // namespace server
