/*
 * Stores named secrets in an SQLite database, each sealed by libsodium's secretbox under a single
 * key kept in a file next to it, with a second table for values that are not sealed. Opening goes
 * in a fixed order: libsodium, folder, database, key, and then the store, which drops old boxes if
 * the key had to be made anew. After that, reads and writes share one connection and its prepared
 * statements under one mutex. Framed plain text and the store's copy of the key are wiped when
 * they are released.
 */
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/NewFile.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/SqliteFile.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using storedetail::SqliteFile;
using storedetail::Statement;

// IF NOT EXISTS lets this run against a database that already has the tables without touching
// their rows.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS secrets (key TEXT PRIMARY KEY NOT NULL, nonce BLOB NOT NULL, box BLOB NOT "
    "NULL); CREATE TABLE IF NOT EXISTS unsealed (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)";
// Returns no rows, yet cannot be prepared unless the table and the three columns exist.
constexpr const char* kProbe = "SELECT key, nonce, box FROM secrets LIMIT 0";
constexpr const char* kWhat = "Protected store";

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Plain text inside each box: the entry's name (4-byte little-endian length, then the bytes) and
// then the value. Opening a box checks the name, so a box copied under another name reads as absent.
std::vector<unsigned char> Frame(std::string_view key, std::string_view value) {
    // Key "id" with value "abc" gives 9 bytes: 02 00 00 00, then "id", then "abc".
    std::vector<unsigned char> m(4 + key.size() + value.size());
    const auto n = static_cast<uint32_t>(key.size());
    for (int i = 0; i < 4; ++i) m[i] = static_cast<unsigned char>(n >> (8 * i));
    std::memcpy(m.data() + 4, key.data(), key.size());
    // An empty view may have a null data pointer, which memcpy must not be given even for 0 bytes.
    if (!value.empty()) std::memcpy(m.data() + 4 + key.size(), value.data(), value.size());
    return m;
}

// Clears the bytes before the vector frees them. Do not grow the vector once it holds plain text:
// a reallocation would leave the old block behind unwiped.
struct Wiped {
    std::vector<unsigned char> bytes;
    ~Wiped() {
        if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
    }
};

// Thrown inside LoadOrCreateKey's try block, this makes the file be moved aside; thrown after its
// loop, it reaches the caller of ProtectedStore::Open.
[[noreturn]] void KeyFail(const fs::path& path, std::string_view detail) {
    throw StoreError(fmt::format("{} key file {} is unreadable: {}", kWhat, path.string(), detail));
}

// Flushes the folder itself, so that a name just added or moved survives a power cut. Best effort:
// a failure is ignored.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Reads an existing key file; anything but a regular file of exactly the key's size is not a key
// (KeyFail; the caller moves it aside).
Key ReadKey(int fd, const fs::path& path) {
    // Asks the open descriptor rather than the path, so the checks are about the very file that is
    // read below, even if the name is changed meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) KeyFail(path, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) KeyFail(path, "it is not a regular file");
    if (st.st_size != static_cast<off_t>(crypto_secretbox_KEYBYTES))
        KeyFail(path, fmt::format("it holds {} bytes, a key has {}", st.st_size, crypto_secretbox_KEYBYTES));
    Key key{};
    size_t got = 0;
    // pread may return less than asked, so it goes on from `got`. A result of 0 means the file
    // shrank after its size was checked.
    while (got < key.size()) {
        const ssize_t n = ::pread(fd, key.data() + got, key.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) KeyFail(path, std::strerror(errno));
        if (n == 0) KeyFail(path, "it ended early");
        got += static_cast<size_t>(n);
    }
    // The mask covers the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0.
    // The key is used either way; failing to restrict it just warns.
    if ((st.st_mode & 077) != 0) {
        if (::fchmod(fd, 0600) == 0)
            Log::Warning("{} key file {} was readable by others; restricted it to its owner", kWhat,
                         path.string());
        else
            Log::Warning("{} key file {} is readable by others and cannot be restricted: {}", kWhat,
                         path.string(), std::strerror(errno));
    }
    return key;
}

// Writes a new key to a private temporary file and publishes it under its name without replacing
// anything there (NewFile.h), so the key file is either absent or whole, and a key that another
// process created first wins.
bool CreateKey(const fs::path& path, Key& key) {
    // The caller's key is filled before it is known whether the file can be published. When this
    // returns false, `key` holds a key that is in no file, and must be replaced by the one read
    // from `path`.
    crypto_secretbox_keygen(key.data());
    // Eight random bytes give 16 hex digits, so processes starting together do not meet on one
    // temporary name. It lies in the same folder as `path`, since hard links and renames do not
    // cross file systems.
    std::array<unsigned char, 8> tag{};
    randombytes_buf(tag.data(), tag.size());
    std::string suffix;
    for (unsigned char b : tag) suffix += fmt::format("{:02x}", b);
    const fs::path tmp = path.string() + ".tmp-" + suffix;

    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw StoreError(
            fmt::format("{} key file {} cannot be created: {}", kWhat, path.string(), std::strerror(errno)));
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < key.size()) {
        const ssize_t n = ::write(fd, key.data() + done, key.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // Flushed before publishing, so the final name does not appear ahead of the data it stands
    // for.
    ok = ok && ::fsync(fd) == 0;
    // Saved before close and unlink, which may change errno.
    int err = ok ? 0 : errno;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        throw StoreError(
            fmt::format("{} key file {} cannot be written: {}", kWhat, path.string(), std::strerror(err)));
    }

    const bool created = storedetail::PublishNoClobber(tmp, path, storedetail::PublishWays());
    // Taken before the unlink, which fails when a rename has already moved the temporary file and
    // would then overwrite errno.
    err = created ? 0 : errno;
    ::unlink(tmp.c_str());
    // EEXIST is no error here: it returns false, and the caller reads the key that got there
    // first.
    if (!created && err != EEXIST)
        throw StoreError(
            fmt::format("{} key file {} cannot be created: {}", kWhat, path.string(), std::strerror(err)));
    if (created) SyncFolder(path.parent_path());
    return created;
}

// Returns whether the key was created just now. A key file that is not a key (damaged,
// truncated, a link to nothing, unreadable) is moved aside and a new key made: the boxes sealed
// under the old one no longer open, so the stored session is lost and the player starts again
// as a new guest or logs in, rather than finding the platform closed to them.
bool LoadOrCreateKey(const fs::path& path, Key& key) {
    // A round ends without a key after moving a bad file aside or after losing the race to create
    // one. With a damaged file, round 0 moves it away, round 1 finds nothing, creates the key and
    // returns true. Three rounds without success give up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            // Never blocks (a FIFO put there would wait for a writer) nor follows a link; what it
            // opens is checked to be a regular file before it is read.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
            if (fd >= 0) {
                // ReadKey throws through KeyFail and does not own the descriptor, so it is closed
                // here before the exception goes on to the outer handler.
                try {
                    key = ReadKey(fd, path);
                } catch (...) {
                    ::close(fd);
                    throw;
                }
                ::close(fd);
                return false;
            }
            const int err = errno;
            struct stat st {};
            // ENOENT alone goes on to creating a key. A link, which O_NOFOLLOW refuses with ELOOP,
            // and a file that may not be opened are both moved aside.
            if (err != ENOENT) KeyFail(path, std::strerror(err));
            if (::lstat(path.c_str(), &st) == 0) KeyFail(path, "it is a link to nothing");
        } catch (const StoreError& e) {
            const fs::path aside = storedetail::MoveAside(path, kWhat);
            Log::Warning("{}; moved aside to {} and made a new key (the stored session is lost)", e.what(),
                         aside.string());
            SyncFolder(path.parent_path());
            continue;
        }
        // Outside the try block, so a failure to write a new key goes to the caller instead of
        // being taken for a damaged key file.
        if (CreateKey(path, key)) return true;
        // Another process linked its key first: read that one.
    }
    KeyFail(path, "it keeps changing");
}

// Creates missing parents and then the folder itself with mode 0700. An existing one is accepted
// if it is a folder; anything else throws StoreError.
void EnsurePrivateFolder(const fs::path& dir) {
    std::error_code ec;
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw StoreError(
            fmt::format("{} folder {} cannot be created: {}", kWhat, dir.string(), std::strerror(errno)));
    if (!fs::is_directory(dir, ec))
        throw StoreError(fmt::format("{} folder {} is not a folder", kWhat, dir.string()));
}

class SodiumProtectedStore final : public ProtectedStore {
  public:
    // Members are initialised in the order they are declared, so path_ is copied while `file`
    // still owns the object. Declaring file_ before path_ would read through a pointer already
    // moved from.
    SodiumProtectedStore(std::unique_ptr<SqliteFile> file, const Key& key)
        : path_(file->path()), key_(key), file_(std::move(file)) {
        Prepare();
    }
    ~SodiumProtectedStore() override { sodium_memzero(key_.data(), key_.size()); }

    std::string Get(std::string_view key, std::string_view defaultValue) const override {
        std::string value;
        return Open(key, &value) ? value : std::string(defaultValue);
    }

    // Opens the box as Get does, so an entry that cannot be decrypted counts as missing in both.
    bool Has(std::string_view key) const override { return Open(key, nullptr); }

    void Set(std::string_view key, std::string_view value) override {
        Wiped plain{Frame(key, value)};
        // A fresh random nonce for each write, even of the same key and value: two boxes under one
        // key must not share a nonce.
        std::array<unsigned char, crypto_secretbox_NONCEBYTES> nonce{};
        randombytes_buf(nonce.data(), nonce.size());
        // The box is longer than its plain text by the authentication tag of 16 bytes: the 9 bytes
        // of "id" and "abc" become 25.
        std::vector<unsigned char> box(plain.bytes.size() + crypto_secretbox_MACBYTES);
        crypto_secretbox_easy(box.data(), plain.bytes.data(), plain.bytes.size(), nonce.data(), key_.data());
        Run(&Statements::set, "write", key, [&](Statement::Use& u) {
            u.BindText(1, key);
            u.BindBlob(2, nonce.data(), nonce.size());
            u.BindBlob(3, box.data(), box.size());
        });
    }

    void Delete(std::string_view key) override {
        Run(&Statements::del, "delete", key, [&](Statement::Use& u) { u.BindText(1, key); });
    }

    std::string GetUnsealed(std::string_view key, std::string_view defaultValue) const override {
        std::lock_guard lock(mutex_);
        if (!stmts_) return std::string(defaultValue);
        auto u = stmts_->getUnsealed.Begin();
        u.BindText(1, key);
        const int rc = u.Step();
        if (rc != SQLITE_ROW) {
            // SQLITE_DONE is the plain case of no such entry and is not logged; any other code is
            // a read error, which also gives the default.
            if (rc != SQLITE_DONE)
                Log::Warning("{} {}: cannot read \"{}\": {}", kWhat, path_.string(), key, file_->ErrorText(rc));
            return std::string(defaultValue);
        }
        // SQLite gives a null pointer for an empty blob, hence the "" with size 0. The bytes
        // belong to the statement, so they are copied into the string while `u` is still in use.
        const auto* v = static_cast<const char*>(sqlite3_column_blob(u.get(), 0));
        return std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(u.get(), 0)));
    }

    void SetUnsealed(std::string_view key, std::string_view value) override {
        Run(&Statements::setUnsealed, "write", key, [&](Statement::Use& u) {
            u.BindText(1, key);
            u.BindBlob(2, value.data(), value.size());
        });
    }

    void DeleteUnsealed(std::string_view key) override {
        Run(&Statements::delUnsealed, "delete", key, [&](Statement::Use& u) { u.BindText(1, key); });
    }

    // Boxes sealed with a key that no longer exists can never be opened again; the unsealed
    // entries stay. The log names what was dropped.
    void DiscardUnreadable() {
        std::string names;
        {
            // The block ends the lock and the use of the statement before Run, which locks the
            // same mutex; holding it across that call would deadlock.
            std::lock_guard lock(mutex_);
            auto u = stmts_->names.Begin();
            while (u.Step() == SQLITE_ROW) {
                const auto* t = sqlite3_column_text(u.get(), 0);
                names += std::string(names.empty() ? "" : ", ") + (t ? reinterpret_cast<const char*>(t) : "");
            }
        }
        Run(&Statements::deleteAll, "delete", "all entries", [](Statement::Use&) {});
        // Counts the rows removed by the delete just run on this connection, so another write must
        // not come in between. ProtectedStore::Open calls this before it hands the store out.
        const int n = sqlite3_changes(file_->handle());
        if (n > 0)
            Log::Warning("{} {}: the key file was missing; discarded {} entries sealed with the old key ({}); "
                         "entries kept unsealed are unchanged",
                         kWhat, path_.string(), n, names);
    }

  private:
    struct Statements {
        // Compiles every statement up front, so the tables must exist by now. The two upserts
        // overwrite an entry in one step, which keeps a nonce and its box together.
        explicit Statements(sqlite3* db)
            : get(db, "SELECT nonce, box FROM secrets WHERE key = ?1"),
              set(db,
                  "INSERT INTO secrets (key, nonce, box) VALUES (?1, ?2, ?3) "
                  "ON CONFLICT (key) DO UPDATE SET nonce = excluded.nonce, box = excluded.box"),
              del(db, "DELETE FROM secrets WHERE key = ?1"),
              deleteAll(db, "DELETE FROM secrets"),
              names(db, "SELECT key FROM secrets ORDER BY key"),
              getUnsealed(db, "SELECT value FROM unsealed WHERE key = ?1"),
              setUnsealed(db,
                          "INSERT INTO unsealed (key, value) VALUES (?1, ?2) "
                          "ON CONFLICT (key) DO UPDATE SET value = excluded.value"),
              delUnsealed(db, "DELETE FROM unsealed WHERE key = ?1") {}
        Statement get, set, del, deleteAll, names, getUnsealed, setUnsealed, delUnsealed;
    };

    void Prepare() { stmts_ = std::make_unique<Statements>(file_->handle()); }

    // Opens the entry's box; false (with a warning when a box exists) unless it opens and names `key`.
    bool Open(std::string_view key, std::string* value) const {
        std::lock_guard lock(mutex_);
        if (!stmts_) return false;
        auto u = stmts_->get.Begin();
        u.BindText(1, key);
        const int rc = u.Step();
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) {
            Log::Warning("{} {}: cannot read \"{}\": {}", kWhat, path_.string(), key, file_->ErrorText(rc));
            return false;
        }
        // These pointers belong to the current row and stay good while `u` is neither stepped nor
        // reset, so the decryption below happens within its lifetime.
        const auto* nonce = static_cast<const unsigned char*>(sqlite3_column_blob(u.get(), 0));
        const size_t nonceSize = static_cast<size_t>(sqlite3_column_bytes(u.get(), 0));
        const auto* box = static_cast<const unsigned char*>(sqlite3_column_blob(u.get(), 1));
        const size_t boxSize = static_cast<size_t>(sqlite3_column_bytes(u.get(), 1));
        Wiped plain;
        // A box must hold at least the 16-byte tag and the 4-byte length, 20 in all. Without this
        // check the subtraction below could wrap round and the length bytes might not exist.
        bool ok = nonce && box && nonceSize == crypto_secretbox_NONCEBYTES &&
                  boxSize >= crypto_secretbox_MACBYTES + 4;
        if (ok) {
            plain.bytes.resize(boxSize - crypto_secretbox_MACBYTES);
            // Gives 0 when the tag matches the key, the nonce and every byte of the box.
            ok = crypto_secretbox_open_easy(plain.bytes.data(), box, boxSize, nonce, key_.data()) == 0;
        }
        if (ok) {
            // The last byte is cast first because it would otherwise be promoted to int, where
            // shifting 128 or more by 24 overflows. The bytes 02 00 00 00 give 2.
            const uint32_t n = plain.bytes[0] | (plain.bytes[1] << 8) | (plain.bytes[2] << 16) |
                               (static_cast<uint32_t>(plain.bytes[3]) << 24);
            // The length is compared before memcmp, so the comparison stays inside both buffers.
            ok = n == key.size() && 4 + static_cast<size_t>(n) <= plain.bytes.size() &&
                 std::memcmp(plain.bytes.data() + 4, key.data(), key.size()) == 0;
            // For "id" and "abc" the value starts at offset 6 and has 9 - 4 - 2 = 3 bytes. Has
            // passes null and needs just the answer.
            if (ok && value)
                value->assign(reinterpret_cast<const char*>(plain.bytes.data()) + 4 + n,
                              plain.bytes.size() - 4 - n);
        }
        // A wrong size, a failed tag and a name that does not match all end here and look the same
        // to the caller.
        if (!ok)
            Log::Warning("{} {}: entry \"{}\" cannot be decrypted with this key; it reads as absent", kWhat,
                         path_.string(), key);
        return ok;
    }

    // Shared path of the writes. It takes mutex_ itself, so callers must not hold it.
    template <class Bind>
    void Run(Statement Statements::*which, std::string_view action, std::string_view key, Bind bind) {
        std::lock_guard lock(mutex_);
        storedetail::RunWrite(file_, stmts_, which, kWhat, path_, action, key, bind);
    }

    const fs::path path_;
    Key key_;
    // Mutable because the const reads lock it too: they step statements that the writes also use.
    mutable std::mutex mutex_;
    std::unique_ptr<SqliteFile> file_;
    std::unique_ptr<Statements> stmts_;  // declared after file_: finalized before it closes
};

}  // namespace

std::unique_ptr<ProtectedStore> ProtectedStore::Open(const std::filesystem::path& dir) {
    // A repeated call returns 1, so just negative results are failures. This has to come before
    // the key and nonce functions are used.
    if (sodium_init() < 0)
        throw StoreError(fmt::format("{} {}: libsodium cannot start", kWhat, dir.string()));
    storedetail::IgnoreFileSizeSignal();
    EnsurePrivateFolder(dir);
    auto file = SqliteFile::Open(dir / "secrets.db", kWhat, kSchema, kProbe);
    ::chmod((dir / "secrets.db").c_str(), 0600);  // its unsealed entries rely on the mode, as the key does
    Key key{};
    const bool created = LoadOrCreateKey(dir / "secrets.key", key);
    auto store = std::make_unique<SodiumProtectedStore>(std::move(file), key);
    // The store has its own copy by now, which its destructor wipes; this one would otherwise stay
    // on the stack.
    sodium_memzero(key.data(), key.size());
    // A new key cannot open boxes sealed earlier, so they are removed now instead of giving a
    // warning at each read. On a first start there is nothing to remove and nothing is logged.
    if (created) store->DiscardUnreadable();
    return store;
}

}  // namespace engine
