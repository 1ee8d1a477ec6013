#pragma once
// The server's SQLite store: one connection in WAL mode, prepared statements cached per SQL text,
// versioned migrations, and transactions that either commit whole or leave nothing behind.
// Handlers reach it only through Database::Transaction, which holds the connection's lock.
#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <atomic>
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
struct Connection;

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

    // A write transaction on the one writing connection. Commit() returns once the change is
    // durable; destruction without Commit() rolls everything back.
    //
    // Group commit: each transaction is a savepoint inside one open SQLite transaction, and the
    // first committer to wait becomes the leader that COMMITs (one fsync) for every transaction
    // released meanwhile. No Commit() returns before its change is on disk.
    class Transaction {
      public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        Statement Prepare(const char* sql);
        std::int64_t LastInsertId() const;
        int Changes() const;
        // Marks the transaction for commit. The change becomes durable, and this thread waits for
        // that, when the Transaction is destroyed; a failed commit is reported by
        // TakeCommitFailure() on the same thread afterwards.
        void Commit();

      private:
        Database& db_;
        std::unique_lock<std::mutex> lock_;
        bool done_ = false;
    };

    // A read-only snapshot on a connection of its own, so that reads do not wait for writers.
    class Reader {
      public:
        explicit Reader(Database& db);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        Statement Prepare(const char* sql);

      private:
        Database& db_;
        struct Connection* conn_;
    };

    // True (once) when a transaction committed on this thread did not reach the disk.
    static bool TakeCommitFailure();

    int SchemaVersion();
    // Result of PRAGMA integrity_check ("ok" when the file is sound).
    std::string IntegrityCheck();

  private:
    friend class Transaction;
    friend class Reader;
    void CheckUsable();
    void Migrate();
    Connection* CheckoutReader();
    bool WaitDurable(std::uint64_t epoch);
    static thread_local bool t_commitFailed;
    void ReturnReader(Connection* c);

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
    // Transactions waiting for the writer connection: a committing leader lets them join its group.
    std::atomic<int> writersWaiting_{0};
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Connection>> readers_;
    std::vector<Connection*> idleReaders_;
};

}  // namespace server
