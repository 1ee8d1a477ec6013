#include "engine/store/SqliteFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine::storedetail {

void AfterWrite() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (Module.vantoSyncStore) Module.vantoSyncStore();
    });
#endif
}

namespace fs = std::filesystem;

// Extended result codes carry the primary code in their low byte, and TryOpen turns them on.
// SQLITE_CORRUPT_INDEX is 779, or 11 + 3 * 256, so the mask leaves 11, which is SQLITE_CORRUPT.
bool IsCorruption(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Statement::Statement(sqlite3* db, const char* sql) {
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        // A constructor that throws gets no destructor call, so the statement is released here;
        // finalizing null does nothing.
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw StoreError(std::string("cannot prepare statement: ") + sqlite3_errmsg(db));
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::Use::BindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's view need not
    // live until Step.
    sqlite3_bind_text64(s_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::Use::BindBlob(int index, const void* data, size_t size) {
    // A zero-length blob still has to read back as a blob, not as NULL.
    static const char empty = 0;
    sqlite3_bind_blob64(s_, index, size ? data : &empty, size, SQLITE_TRANSIENT);
}

namespace {

// The outcome of one TryOpen. db is set only when every step succeeded; corrupt comes with a null
// db and a reason for the log, and tells the caller to move the file aside.
struct Attempt {
    sqlite3* db = nullptr;
    bool corrupt = false;
    std::string reason;
};

[[noreturn]] void Fail(std::string_view what, const fs::path& path, std::string_view detail) {
    throw StoreError(fmt::format("{} {} cannot be opened or created: {}", what, path.string(), detail));
}

// Reads the first 100 bytes: a non-empty SQLite file always starts with a full header.
bool HasDatabaseHeader(const fs::path& path, std::string_view what) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) Fail(what, path, std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail(what, path, "it is not a regular file");
    }
    std::array<char, 100> header{};
    size_t got = 0;
    while (got < header.size()) {
        const ssize_t n = ::read(fd, header.data() + got, header.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            Fail(what, path, std::strerror(err));
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    static constexpr char kMagic[] = "SQLite format 3";  // followed by a NUL, compared below
    return got == header.size() && std::memcmp(header.data(), kMagic, sizeof kMagic) == 0;
}

// Closes a file judged corrupt without folding its log into it or deleting the log, so the set
// is moved aside exactly as it was found.
void CloseUntouched(sqlite3* db) {
    if (!db) return;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    int persist = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    sqlite3_close_v2(db);
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// One open: either a usable handle, a verdict of corruption, or StoreError.
Attempt TryOpen(const fs::path& path, std::string_view what, const char* schema, const char* probe,
                Durability durability) {
    Attempt a;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::exists(st)) {
        if (!fs::is_regular_file(st)) Fail(what, path, "it is not a regular file");
        const auto size = fs::file_size(path, ec);
        if (!ec && size > 0 && !HasDatabaseHeader(path, what)) {
            a.corrupt = true;
            a.reason = "not a database";
            return a;
        }
        // SQLite would take an empty file for a new database; this store's file never is one.
        if (!ec && size == 0) {
            a.corrupt = true;
            a.reason = "an empty file";
            return a;
        }
    }

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    auto verdict = [&](int code, const char* step) {
        std::string detail = fmt::format("{}: {}", step, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        CloseUntouched(db);
        db = nullptr;
        if (IsCorruption(code)) {
            a.corrupt = true;
            a.reason = std::move(detail);
            return;
        }
        Fail(what, path, detail);
    };
    if (rc != SQLITE_OK) {
        verdict(rc, "open");
        return a;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);

    {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        std::string result;
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            result = t ? reinterpret_cast<const char*>(t) : "";
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_OK) {
            verdict(rc, "quick check");
            return a;
        }
        if (result != "ok") {
            CloseUntouched(db);
            a.corrupt = true;
            // The report spans lines; the log gets one line of it.
            for (char& ch : result)
                if (ch == '\n') ch = ' ';
            if (result.size() > 200) result = result.substr(0, 200) + "...";
            a.reason = "quick check: " + result;
            return a;
        }
    }
    // Only this store's file is used: a sound database of another layout (a table of our name
    // with other columns, another program's tables) is moved aside untouched, before anything
    // (the journal mode, the schema) is written to it. A file without tables is a fresh one.
    {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, probe, -1, &s, nullptr);
        sqlite3_finalize(s);
        if (rc != SQLITE_OK) {
            if (IsCorruption(rc)) {
                verdict(rc, "layout");
                return a;
            }
            const std::string detail = std::string("unexpected layout: ") + sqlite3_errmsg(db);
            sqlite3_stmt* t = nullptr;
            int tables = -1;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &t, nullptr) == SQLITE_OK &&
                sqlite3_step(t) == SQLITE_ROW)
                tables = sqlite3_column_int(t, 0);
            sqlite3_finalize(t);
            if (tables != 0) {
                CloseUntouched(db);
                a.corrupt = true;
                a.reason = tables > 0 ? detail + " (another program's database?)" : detail;
                return a;
            }
        }
    }
    // journal_mode answers with the mode in force; anything but "wal" means the file system
    // refused it, and the rollback journal with synchronous=FULL is still durable.
    bool wal = false;
    {
        sqlite3_stmt* s = nullptr;
        rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        std::string mode;
        if (rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            mode = t ? reinterpret_cast<const char*>(t) : "";
            rc = SQLITE_OK;
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_OK) {
            verdict(rc, "journal mode");
            return a;
        }
        wal = mode == "wal";
        if (!wal)
            Log::Warning("{} {}: write-ahead log unavailable, using journal mode \"{}\"", what, path.string(),
                         mode);
    }
    // NORMAL with a write-ahead log: a commit is in the log (the operating system's cache) when it
    // returns, and the log is synced at checkpoints.
    const bool normal = wal && durability == Durability::ProcessCrash;
    if ((rc = Exec(db, normal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL")) != SQLITE_OK) {
        verdict(rc, "synchronous");
        return a;
    }
    if ((rc = Exec(db, schema)) != SQLITE_OK) {
        verdict(rc, "schema");
        return a;
    }
    a.db = db;
    return a;
}

// UTC with a resolution of one second, so two calls can give the same text; MoveAside settles that
// with a number. The 16 characters and their NUL fit the buffer.
std::string TimeSuffix() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Syncing the folder makes a new or renamed entry in it last through a power loss. It is best
// effort: a folder that cannot be opened is skipped. An empty path stands for the current
// directory.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// Renames the file and its companions to "<file>.corrupt-<time>[-n]" (+ "-wal", "-shm", "-journal"),
// so the set can still be opened together for a look. Returns the new name.
fs::path MoveAside(const fs::path& path, std::string_view what) {
    const std::string base = path.string() + ".corrupt-" + TimeSuffix();
    fs::path aside = base;
    // rename would silently replace an earlier file of that name. symlink_status does not follow
    // links, so even a dangling link counts as taken. A second file within the same second gets
    // "-2", a third "-3".
    for (int n = 2; fs::exists(fs::symlink_status(aside)); ++n) aside = base + "-" + std::to_string(n);
    std::error_code ec;
    // The database goes first: if this fails, its companions are still beside it under their old
    // names.
    fs::rename(path, aside, ec);
    if (ec) Fail(what, path, "it is corrupt and cannot be moved aside: " + ec.message());
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        const fs::path from = path.string() + companion;
        if (!fs::exists(fs::symlink_status(from))) continue;
        fs::rename(from, aside.string() + companion, ec);
        if (ec) {
            // A stale companion would be read as part of the fresh file: it has to go.
            fs::remove(from, ec);
            if (ec) Fail(what, path, std::string("cannot move aside its ") + companion + ": " + ec.message());
        }
    }
    return aside;
}

void IgnoreFileSizeSignal() {
    // A write past the process's file-size limit (ulimit -f) raises SIGXFSZ, which ends the
    // process by default; ignored, the write fails with EFBIG and the store reports it.
    static const bool once = [] {
        struct sigaction old {};
        if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)once;
}

std::unique_ptr<SqliteFile> SqliteFile::Open(const fs::path& path, std::string_view what, const char* schema,
                                             const char* probe, Durability durability) {
    IgnoreFileSizeSignal();
    const fs::path folder = path.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) Fail(what, path, "cannot create its folder: " + ec.message());
    }
    const bool existed = fs::exists(fs::symlink_status(path));
    Attempt a = TryOpen(path, what, schema, probe, durability);
    bool moved = false;
    if (a.corrupt) {
        moved = true;
        const fs::path aside = MoveAside(path, what);
        Log::Warning("{} {} is corrupt or not a database ({}); moved it aside to {} and started a fresh one",
                     what, path.string(), a.reason, aside.string());
        a = TryOpen(path, what, schema, probe, durability);
        if (a.corrupt) Fail(what, path, "a fresh file reads as corrupt: " + a.reason);
    }
    if (!existed || moved) SyncFolder(folder);
    return std::unique_ptr<SqliteFile>(
        new SqliteFile(a.db, path, std::string(what), schema, probe, durability));
}

// Takes ownership of the broken file, so if this throws, the caller has no file left; RunWrite has
// dropped its statements by then and reports the store as unavailable on later writes. The reason
// is read after the old object is destroyed and must not point into it.
std::unique_ptr<SqliteFile> SqliteFile::Replace(std::unique_ptr<SqliteFile> broken, std::string_view reason) {
    const fs::path path = broken->path_;
    const std::string what = broken->what_;
    // Only the pointers are carried over, so the schema and probe texts have to outlive every file
    // opened with them.
    const char* schema = broken->schema_;
    const char* probe = broken->probe_;
    const Durability durability = broken->durability_;
    broken.reset();
    const fs::path aside = MoveAside(path, what);
    Log::Warning("{} {} turned out corrupt ({}); moved it aside to {} and started a fresh one", what,
                 path.string(), reason, aside.string());
    Attempt a = TryOpen(path, what, schema, probe, durability);
    if (a.corrupt) Fail(what, path, "a fresh file reads as corrupt: " + a.reason);
    SyncFolder(path.parent_path());
    return std::unique_ptr<SqliteFile>(new SqliteFile(a.db, path, what, schema, probe, durability));
}

SqliteFile::~SqliteFile() {
    // With statements still unfinalized, close_v2 succeeds but keeps the connection alive until
    // the last one is finalized.
    sqlite3_close_v2(db_);
}

// SQLite's message describes the latest call on the handle, so this has to be asked right after
// the failure. RunWrite does so before its Use resets the statement. The general text for rc
// stands in when there is no message.
std::string SqliteFile::ErrorText(int rc) const {
    const char* msg = sqlite3_errmsg(db_);
    return msg && *msg ? msg : sqlite3_errstr(rc);
}

}  // namespace engine::storedetail
