/*
 * Keeps typed key-value settings in a single SQLite table, where each row carries a type code
 * beside its value. Reads go through Read, which copies the row into an Entry under the lock; the
 * typed getters then accept it only if the code and the stored value both fit. Writes go through
 * Run, which shares its write path with the protected store. Getters report an unreadable or
 * mismatched entry as absent, while a failed write throws.
 */
#include "engine/store/SettingsStore.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/store/SqliteFile.h"

namespace engine {
namespace {

using storedetail::SqliteFile;
using storedetail::Statement;

// File layout: one row per entry. The type codes are part of the format.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)";
// Returns no rows, but cannot be prepared if the table lacks one of these columns.
constexpr const char* kProbe = "SELECT key, type, value FROM entries LIMIT 0";
constexpr const char* kWhat = "Settings store";

// Changing a code would make rows already on disk read as another type.
constexpr int kIntCode = 0;
constexpr int kFloatCode = 1;
constexpr int kStringCode = 2;

// An unknown code gives nullopt, and Read then treats the whole row as absent.
std::optional<StoredType> TypeFromCode(int code) {
    switch (code) {
        case kIntCode:
            return StoredType::Int;
        case kFloatCode:
            return StoredType::Float;
        case kStringCode:
            return StoredType::String;
        default:
            return std::nullopt;
    }
}

// One row, copied out of SQLite. `type` is what the writer declared and `valueType` is what SQLite
// actually holds; the two can disagree, so getters check both. At most one of i, d and s is
// filled, chosen by valueType.
struct Entry {
    StoredType type = StoredType::Int;
    int valueType = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT, ...
    sqlite3_int64 i = 0;
    double d = 0;
    std::string s;
};

class SqliteSettingsStore final : public SettingsStore {
  public:
    // path_ is declared before file_ and so is initialized first, while `file` still owns the
    // object. Swapping those members would read the path through a moved-from pointer.
    explicit SqliteSettingsStore(std::unique_ptr<SqliteFile> file)
        : path_(file->path()), file_(std::move(file)) {
        Prepare();
    }

    // True for any row with a known type code, even if the typed getter would reject its value.
    bool HasKey(std::string_view key) const override { return Read(key).has_value(); }

    std::optional<StoredType> TypeOf(std::string_view key) const override {
        const auto e = Read(key);
        if (!e) return std::nullopt;
        return e->type;
    }

    int GetInt(std::string_view key, int defaultValue) const override {
        // The default also covers an entry of another type: after SetFloat on a key, GetInt on it
        // returns the default.
        return TryGetInt(key).value_or(defaultValue);
    }
    float GetFloat(std::string_view key, float defaultValue) const override {
        return TryGetFloat(key).value_or(defaultValue);
    }
    std::string GetString(std::string_view key, std::string_view defaultValue) const override {
        auto v = TryGetString(key);
        return v ? std::move(*v) : std::string(defaultValue);
    }

    std::optional<int> TryGetInt(std::string_view key) const override {
        const auto e = Read(key);
        if (!e || e->type != StoredType::Int || e->valueType != SQLITE_INTEGER) return std::nullopt;
        // SQLite integers have 64 bits. A stored 3000000000 reads as absent instead of wrapping to
        // a negative int.
        if (e->i < std::numeric_limits<int>::min() || e->i > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(e->i);
    }

    std::optional<float> TryGetFloat(std::string_view key) const override {
        const auto e = Read(key);
        if (!e || e->type != StoredType::Float) return std::nullopt;
        switch (e->valueType) {
            case SQLITE_FLOAT:
                return static_cast<float>(e->d);
            case SQLITE_INTEGER:
                // A row with the float code and the integer 3 reads as 3.0f.
                return static_cast<float>(e->i);
            case SQLITE_NULL:
                return std::numeric_limits<float>::quiet_NaN();  // SQLite keeps NaN as NULL
            default:
                return std::nullopt;
        }
    }

    std::optional<std::string> TryGetString(std::string_view key) const override {
        auto e = Read(key);
        if (!e || e->type != StoredType::String) return std::nullopt;
        if (e->valueType != SQLITE_BLOB && e->valueType != SQLITE_TEXT) return std::nullopt;
        return std::move(e->s);
    }

    void SetInt(std::string_view key, int value) override {
        Run(&Statements::set, "write", key, [&](Statement::Use& u) {
            u.BindText(1, key);
            sqlite3_bind_int(u.get(), 2, kIntCode);
            sqlite3_bind_int64(u.get(), 3, value);
        });
    }

    void SetFloat(std::string_view key, float value) override {
        Run(&Statements::set, "write", key, [&](Statement::Use& u) {
            u.BindText(1, key);
            sqlite3_bind_int(u.get(), 2, kFloatCode);
            // Widening to double is exact, so the cast back in TryGetFloat yields the same float.
            sqlite3_bind_double(u.get(), 3, static_cast<double>(value));
        });
    }

    void SetString(std::string_view key, std::string_view value) override {
        // Kept as a blob so that every byte (also NULs and invalid UTF-8) comes back unchanged.
        Run(&Statements::set, "write", key, [&](Statement::Use& u) {
            u.BindText(1, key);
            sqlite3_bind_int(u.get(), 2, kStringCode);
            u.BindBlob(3, value.data(), value.size());
        });
    }

    void DeleteKey(std::string_view key) override {
        Run(&Statements::del, "delete", key, [&](Statement::Use& u) { u.BindText(1, key); });
    }

    void DeleteAll() override {
        // "all entries" stands where the key would be; this statement has no parameters, so
        // nothing is bound.
        Run(&Statements::deleteAll, "delete", "all entries", [](Statement::Use&) {});
    }

    // Asks SQLite to copy the write-ahead log into the main file. Entries are already committed by
    // the time their setter returns, so a failure here is logged and not thrown. PASSIVE does not
    // wait for other connections and may copy only part of the log.
    void Save() override {
        std::lock_guard lock(mutex_);
        if (!stmts_) return;
        auto u = stmts_->checkpoint.Begin();
        int rc;
        while ((rc = u.Step()) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            Log::Warning("{} {}: checkpoint failed: {}", kWhat, path_.string(), file_->ErrorText(rc));
    }

    // Needs no lock: path_ is const for the store's lifetime.
    const std::filesystem::path& Path() const override { return path_; }

  private:
    struct Statements {
        explicit Statements(sqlite3* db)
            : get(db, "SELECT type, value FROM entries WHERE key = ?1"),
              set(db,
                  "INSERT INTO entries (key, type, value) VALUES (?1, ?2, ?3) "
                  "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value"),
              del(db, "DELETE FROM entries WHERE key = ?1"),
              deleteAll(db, "DELETE FROM entries"),
              checkpoint(db, "PRAGMA wal_checkpoint(PASSIVE)") {}
        Statement get, set, del, deleteAll, checkpoint;
    };

    void Prepare() { stmts_ = std::make_unique<Statements>(file_->handle()); }

    // Returns a copy, so no pointer into SQLite's memory leaves the lock. A missing key is silent,
    // while a read error is logged; both come back as nullopt.
    std::optional<Entry> Read(std::string_view key) const {
        std::lock_guard lock(mutex_);
        if (!stmts_) return std::nullopt;
        // Declared after the lock, so it is destroyed first and the shared statement is let go
        // while the mutex is still held.
        auto u = stmts_->get.Begin();
        u.BindText(1, key);
        const int rc = u.Step();
        if (rc == SQLITE_DONE) return std::nullopt;
        if (rc != SQLITE_ROW) {
            Log::Warning("{} {}: cannot read \"{}\": {}", kWhat, path_.string(), key, file_->ErrorText(rc));
            return std::nullopt;
        }
        const auto type = TypeFromCode(sqlite3_column_int(u.get(), 0));
        if (!type) return std::nullopt;
        Entry e;
        e.type = *type;
        e.valueType = sqlite3_column_type(u.get(), 1);
        switch (e.valueType) {
            case SQLITE_INTEGER:
                e.i = sqlite3_column_int64(u.get(), 1);
                break;
            case SQLITE_FLOAT:
                e.d = sqlite3_column_double(u.get(), 1);
                break;
            case SQLITE_BLOB:
            case SQLITE_TEXT: {
                const void* p = sqlite3_column_blob(u.get(), 1);
                const int n = sqlite3_column_bytes(u.get(), 1);
                // SQLite returns a null pointer for a zero-length blob. The string then stays
                // empty, but valueType still says blob, so TryGetString returns "" and not
                // nullopt.
                if (p && n > 0) e.s.assign(static_cast<const char*>(p), static_cast<size_t>(n));
                break;
            }
            default:
                break;
        }
        return e;
    }

    // Runs one write in its own transaction. Corruption found while writing moves the file aside
    // and repeats the write on a fresh file; any other failure throws, so no write is lost silently.
    template <class Bind>
    void Run(Statement Statements::*which, std::string_view action, std::string_view key, Bind bind) {
        // Held for the whole write because file_ and stmts_ may be replaced during it. The mutex
        // is not recursive, so `bind` must not call back into this store.
        std::lock_guard lock(mutex_);
        storedetail::RunWrite(file_, stmts_, which, kWhat, path_, action, key, bind);
    }

    const std::filesystem::path path_;
    mutable std::mutex mutex_;
    std::unique_ptr<SqliteFile> file_;
    std::unique_ptr<Statements> stmts_;  // declared after file_: finalized before it closes
};

}  // namespace

// The table must exist before the store is constructed, since the constructor prepares its
// statements against it.
std::unique_ptr<SettingsStore> SettingsStore::Open(const std::filesystem::path& file) {
    // The game writes a value at every coin and every point of a new best score: a flush to the
    // device for each would cost far more than the frame. A process kill still keeps every write.
    return std::make_unique<SqliteSettingsStore>(
        SqliteFile::Open(file, kWhat, kSchema, kProbe, storedetail::Durability::ProcessCrash));
}

}  // namespace engine
