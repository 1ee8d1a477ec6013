#pragma once
// The key-value settings store: typed int, float and string entries in SQLite (WAL mode).
// Every write survives a crash or kill of the process once it returns; Save() also flushes the
// writes so far to the device (power loss). Game and platform code reach the process-wide store
// through Prefs; tests open stores of their own on a temporary path.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

enum class StoredType { Int, Float, String };

class SettingsStore {
  public:
    // Opens or creates the store file. A file that is corrupt or not a database is moved aside
    // (renamed with a ".corrupt-<time>" suffix) with a logged warning and a fresh store starts.
    // Throws StoreError only when no store can be created at all (for example an unwritable folder).
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& file);
    virtual ~SettingsStore() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    // The type an entry was written with, or nullopt when absent.
    virtual std::optional<StoredType> TypeOf(std::string_view key) const = 0;

    // Reading an absent entry, or one written with another type, yields the default (so does a read
    // the file cannot answer, with a logged warning).
    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = "") const = 0;

    // Exact reads: nullopt when absent or of another type.
    virtual std::optional<int> TryGetInt(std::string_view key) const = 0;
    virtual std::optional<float> TryGetFloat(std::string_view key) const = 0;
    virtual std::optional<std::string> TryGetString(std::string_view key) const = 0;

    // Each write is its own transaction, in the write-ahead log when the call returns (a process
    // kill keeps it; a power loss may take the writes since the last Save). A write that cannot be
    // stored (disk full, file locked by another process) throws StoreError rather than being lost
    // silently; corruption found while writing moves the file aside and the write goes to a fresh one.
    // Strings are byte strings: NULs and non-UTF-8 bytes come back unchanged.
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Flushes the writes so far to the device (a checkpoint of the log), for values that must
    // also outlive a power loss.
    virtual void Save() = 0;

    virtual const std::filesystem::path& Path() const = 0;
};

// The protected store for session secrets: values encrypted at rest with a secret box; the key
// lives in its own file created with mode 0600. Nothing of it goes to the plain store.
class ProtectedStore {
  public:
    // dir holds "secrets.db" and "secrets.key". An unreadable key file throws StoreError naming
    // the path; a corrupt database is moved aside like the settings store.
    static std::unique_ptr<ProtectedStore> Open(const std::filesystem::path& dir);
    virtual ~ProtectedStore() = default;

    // A value whose box does not open (tampered, moved under another key, sealed with another key)
    // reads as absent, with a warning that names the key but never the value.
    virtual std::string Get(std::string_view key, std::string_view defaultValue = "") const = 0;
    virtual bool Has(std::string_view key) const = 0;
    virtual void Set(std::string_view key, std::string_view value) = 0;
    virtual void Delete(std::string_view key) = 0;

    // Entries that must outlive the key (the unsent scores): in the same private folder (mode
    // 0700, file 0600, as the key itself) but not sealed under the key, so a key that is lost or
    // damaged does not take them along. A store without such a place keeps them sealed.
    virtual std::string GetUnsealed(std::string_view key, std::string_view defaultValue = "") const {
        return Get(key, defaultValue);
    }
    virtual void SetUnsealed(std::string_view key, std::string_view value) { Set(key, value); }
    virtual void DeleteUnsealed(std::string_view key) { Delete(key); }
};

class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// $VANTO_DATA_DIR, else $XDG_DATA_HOME/vanto, else ~/.local/share/vanto. Created on first use.
std::filesystem::path UserDataDir();

// The stores that game and platform code use, one pair per thread (a check of a replay on a
// worker thread has its own). Opened lazily in UserDataDir()
// ("settings.db", and "secure/" for the protected store) unless a test installs its own.
class Prefs {
  public:
    static SettingsStore& Settings();
    static ProtectedStore& Protected();
    // A null store in Install means that one opens the default on next use. References handed out
    // by Settings()/Protected() are invalid after Install or Reset.
    static void Install(std::unique_ptr<SettingsStore> settings,
                        std::unique_ptr<ProtectedStore> protectedStore);
    static void Reset();  // closes both; the next use opens the defaults again

    // The stores handed out never throw at the game: a store that cannot be opened (its file is
    // a folder, its folder read-only) or a write that cannot be done (disk full, file size limit)
    // keeps the values in memory for this run, logs the reason and leaves it here, in words for
    // the player, to be shown once: "" while every store works, and once it was taken, for the rest
    // of the run.
    static std::string TakeProblem();
};

}  // namespace engine
