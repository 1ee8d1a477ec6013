#pragma once
// The SQLite file underneath both stores: opened in WAL mode, a commit durable as asked (see
// Durability) when it returns, checked at open, and moved aside with its -wal/-shm when it turns out to
// be corrupt or not a database. Internal to engine/store.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "engine/store/SettingsStore.h"

namespace engine::storedetail {

// Makes a write past the file-size limit an error (EFBIG) instead of the end of the process.
void IgnoreFileSizeSignal();

// Renames a file that cannot be used, with its -wal/-shm/-journal companions, to
// "<file>.corrupt-<UTC time>[-n]"; returns the new name. Throws StoreError when it cannot.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string_view what);

// Called after every write a store made. The browser build writes its file system back to the
// page's IndexedDB here (web/pre.js); on the desktop the file is already on disk.
void AfterWrite();

// True for the result codes that mean the file's contents cannot be trusted.
bool IsCorruption(int rc);

// One prepared statement; Use() hands it out and resets it (bindings cleared) when done.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    class Use {
      public:
        explicit Use(sqlite3_stmt* s) : s_(s) {}
        ~Use() {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        sqlite3_stmt* get() const { return s_; }
        void BindText(int index, std::string_view text);
        void BindBlob(int index, const void* data, size_t size);
        int Step() { return sqlite3_step(s_); }

      private:
        sqlite3_stmt* s_;
    };
    Use Begin() { return Use(stmt_); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// How far a commit has gone when it returns.
enum class Durability {
    // Flushed to the device (synchronous=FULL): survives a power loss.
    PowerLoss,
    // Written to the operating system (WAL with synchronous=NORMAL): survives a crash or kill of
    // the process; a power loss keeps the file sound but may lose the last commits. Without a
    // write-ahead log the file falls back to PowerLoss, as NORMAL would not keep it sound then.
    ProcessCrash,
};

class SqliteFile {
  public:
    // Opens or creates `path` (its folder too), applies `schema` and checks that `probe` prepares.
    // A file that is corrupt, not a database or of a foreign layout is moved aside with a warning
    // naming `what` and the new name, and a fresh file is created. Throws StoreError naming the
    // path when no file can be opened or created.
    static std::unique_ptr<SqliteFile> Open(const std::filesystem::path& path, std::string_view what,
                                            const char* schema, const char* probe,
                                            Durability durability = Durability::PowerLoss);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    sqlite3* handle() const { return db_; }
    const std::filesystem::path& path() const { return path_; }
    std::string ErrorText(int rc) const;

    // Closes this file, moves it aside and opens a fresh one in its place (used when corruption
    // shows up after open). Statements prepared on the old handle must be finalized first.
    static std::unique_ptr<SqliteFile> Replace(std::unique_ptr<SqliteFile> broken, std::string_view reason);

  private:
    SqliteFile(sqlite3* db, std::filesystem::path path, std::string what, const char* schema,
               const char* probe, Durability durability)
        : db_(db),
          path_(std::move(path)),
          what_(std::move(what)),
          schema_(schema),
          probe_(probe),
          durability_(durability) {}

    sqlite3* db_;
    std::filesystem::path path_;
    std::string what_;
    const char* schema_;
    const char* probe_;
    Durability durability_;
};

// Runs one write statement of a store in its own transaction; the caller holds the store's lock.
// `stmts` are the store's statements prepared on `file` (a Statements type constructible from the
// handle). Corruption found while writing moves the file aside and repeats the write once on a
// fresh file; any other failure throws StoreError naming `what`, the path, `action` and `key`, so
// no write is lost silently.
template <class Statements, class Bind>
void RunWrite(std::unique_ptr<SqliteFile>& file, std::unique_ptr<Statements>& stmts,
              Statement Statements::*which, std::string_view what, const std::filesystem::path& path,
              std::string_view action, std::string_view key, Bind&& bind) {
    for (int attempt = 0;; ++attempt) {
        if (!stmts) throw StoreError(fmt::format("{} {} is unavailable", what, path.string()));
        int rc;
        std::string error;
        {
            auto u = ((*stmts).*which).Begin();
            bind(u);
            rc = u.Step();
            if (rc != SQLITE_DONE) error = file->ErrorText(rc);
        }
        if (rc == SQLITE_DONE) {
            AfterWrite();
            return;
        }
        if (IsCorruption(rc) && attempt == 0) {
            stmts.reset();
            file = SqliteFile::Replace(std::move(file), error);
            stmts = std::make_unique<Statements>(file->handle());
            continue;
        }
        throw StoreError(fmt::format("{} {}: cannot {} \"{}\": {}", what, path.string(), action, key, error));
    }
}

}  // namespace engine::storedetail
