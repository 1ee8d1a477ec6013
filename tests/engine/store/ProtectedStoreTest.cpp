/*
 * Checks ProtectedStore from two sides: through its own calls, and by reading or changing
 * secrets.db and secrets.key on disk. Most tests open a store in a block, write to it, let the
 * block's end destroy it, alter the files, then open the folder again and see what is still
 * readable. The SQL helpers use a SQLite connection of their own, and the tests call them only
 * between two openings of the store. LogTap collects the log meanwhile, so a test can count
 * warnings and check that no token was printed.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Log.h"

#include "engine/store/SettingsStore.h"
#include "tests/engine/store/StoreTestUtil.h"

using engine::ProtectedStore;
using namespace storetest;

namespace {

// The tests look for the first 12 characters of these tokens in files and log lines, so a cut-off
// token is noticed as well as a whole one. Both are longer than 30 characters, which leaves room
// for the bit flip at offset 30 further down.
const std::string kAccess = "eyJhbGciOiJIUzI1NiJ9.access-7f3a9c1e55d24b8e";
const std::string kRefresh = "rfr-0b9d4e6a1c2f48e7a5d3c9b1e0f6a7d2";

// Returns only the permission bits, so the result compares directly with an octal value such as
// 0600. If stat fails, the failure is recorded and the zeroed struct yields 0.
unsigned Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

// Runs SQL straight on the secrets file, the way someone with the disk in hand could.
void Tamper(const fs::path& db, const char* sql) {
    // A failed ASSERT in a void helper like this one leaves the helper only; the calling test
    // carries on with its next line.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    char* err = nullptr;
    // sqlite3_exec runs every statement in the string in order, which the swap case relies on. The
    // message pointer stays null on success, and sqlite3_free accepts null.
    EXPECT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(h);
}

// Flips one bit of the sealed box stored under `key`.
void FlipBoxBit(const fs::path& db, const char* key, size_t offset) {
    // Reads the box, changes one byte in memory and writes it back under the same key. The length
    // and the other columns stay as they were, so the flipped bit is the only difference the store
    // can notice.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT box FROM secrets WHERE key = ?1", -1, &s, nullptr), SQLITE_OK);
    // SQLITE_STATIC makes SQLite use the caller's memory without copying it, so key, and box
    // further down, must stay alive until the statement is finalized.
    sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    // The blob pointer is valid only until the statement is stepped again or finalized, so the
    // bytes are copied out first.
    std::string box(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
    sqlite3_finalize(s);
    ASSERT_LT(offset, box.size());
    // XOR with 1 always changes the byte, whatever its value: 0x40 becomes 0x41, and 0x41 becomes
    // 0x40.
    box[offset] = static_cast<char>(box[offset] ^ 0x01);
    ASSERT_EQ(sqlite3_prepare_v2(h, "UPDATE secrets SET box = ?2 WHERE key = ?1", -1, &s, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_blob(s, 2, box.data(), static_cast<int>(box.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(h);
}

}  // namespace

TEST(ProtectedStore, ValuesRoundTripAndAreEncryptedAtRest) {
    // The subfolder does not exist yet, so Open has to create it, and the 0700 mode checked at the
    // end is the store's own doing.
    const fs::path dir = FreshDir() / "secure";
    // Created before the first Open and alive to the end, so the log checks cover both openings
    // and every call in between.
    LogTap tap;
    {
        auto store = ProtectedStore::Open(dir);
        EXPECT_FALSE(store->Has("Quorvix_AccessToken"));
        EXPECT_EQ(store->Get("Quorvix_AccessToken"), "");
        EXPECT_EQ(store->Get("Quorvix_AccessToken", "none"), "none");
        // Written twice on purpose: the second Set must replace the first value.
        store->Set("Quorvix_AccessToken", "first");
        store->Set("Quorvix_AccessToken", kAccess);
        store->Set("Quorvix_RefreshToken", kRefresh);
        store->Set("empty", "");
        // The explicit length keeps all four bytes (a, NUL, b, 0xFF). Without it the string would
        // end at the NUL and hold only the a.
        store->Set("bytes", std::string("a\0b\xff", 4));
        store->Set("gone", "x");
        store->Delete("gone");
        EXPECT_EQ(store->Get("Quorvix_AccessToken"), kAccess);
        EXPECT_TRUE(store->Has("empty"));
        // A stored empty string counts as present, so the default must not be returned for it.
        EXPECT_EQ(store->Get("empty", "dflt"), "");
        EXPECT_FALSE(store->Has("gone"));

        // While the store is open its log holds the latest writes: neither file may show a token.
        for (const char* name : {"secrets.db", "secrets.db-wal"}) {
            const std::string bytes = ReadAll(dir / name);
            for (const std::string& secret : {kAccess, kRefresh})
                EXPECT_EQ(bytes.find(secret.substr(0, 12)), std::string::npos) << name;
        }
    }
    auto store = ProtectedStore::Open(dir);  // a later run reads them back
    EXPECT_EQ(store->Get("Quorvix_AccessToken"), kAccess);
    EXPECT_EQ(store->Get("Quorvix_RefreshToken"), kRefresh);
    EXPECT_EQ(store->Get("bytes"), std::string("a\0b\xff", 4));
    EXPECT_FALSE(store->Has("gone"));
    // The main file is searched again after the first store has closed, because SQLite moves the
    // log's contents into it when the last connection closes.
    const std::string db = ReadAll(dir / "secrets.db");
    EXPECT_EQ(db.find(kAccess.substr(0, 12)), std::string::npos);
    EXPECT_EQ(db.find(kRefresh.substr(0, 12)), std::string::npos);
    EXPECT_FALSE(tap.AnyContains(kAccess.substr(0, 12)));
    EXPECT_FALSE(tap.AnyContains(kRefresh.substr(0, 12)));

    EXPECT_EQ(Mode(dir / "secrets.key"), 0600u);
    EXPECT_EQ(fs::file_size(dir / "secrets.key"), 32u);
    EXPECT_EQ(Mode(dir), 0700u);
    // No temporary key file may be left behind once the key is in place.
    EXPECT_TRUE(FilesStartingWith(dir, "secrets.key.tmp").empty());
    // Every installation gets its own random key.
    auto other = ProtectedStore::Open(dir.parent_path() / "other");
    EXPECT_NE(ReadAll(dir / "secrets.key"), ReadAll(dir.parent_path() / "other" / "secrets.key"));
}

// A key file that is not a key is moved aside with its contents kept, and a new key is made: the
// session sealed under the old one is lost, but the store opens and works, now and next time.
TEST(ProtectedStore, UnusableKeyFileIsMovedAsideAndReplacedWithANewKey) {
    const fs::path root = FreshDir();
    struct Case {
        // The name doubles as the case's folder name, so each case starts with a store of its own.
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"short", [](const fs::path& p) { WriteAll(p, std::string(16, 'k')); }},
        {"long", [](const fs::path& p) { WriteAll(p, std::string(33, 'k')); }},
        {"empty", [](const fs::path& p) { WriteAll(p, ""); }},
        {"folder", [](const fs::path& p) { fs::create_directories(p); }},
        {"dangling link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "nowhere", p); }},
        // Opening a FIFO for reading waits for a writer: the start must not hang there.
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name;
        {
            auto store = ProtectedStore::Open(dir);
            store->Set("Quorvix_AccessToken", kAccess);
            // One sealed and one unsealed entry. Only the sealed one depends on the key, hence the
            // count of 1 in the expected log line and the scores surviving.
            store->SetUnsealed("Quorvix_PendingScores", R"([{"score":7}])");
        }
        const fs::path key = dir / "secrets.key";
        // The good key goes first, since a folder, link or FIFO cannot be created at a path that
        // is taken.
        fs::remove(key);
        c.make(key);
        // Only regular files are read: ReadAll on the FIFO would block waiting for a writer. The
        // dangling link counts as not regular because its target is missing.
        const std::string before = fs::is_regular_file(key) ? ReadAll(key) : "";
        {
            // This sink is removed straight after Open, so the line about discarded entries has to
            // come from the opening itself and not from a later Get.
            std::vector<std::string> lines;
            const int sink =
                engine::Log::AddSink([&](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
            auto store = ProtectedStore::Open(dir);
            engine::Log::RemoveSink(sink);
            EXPECT_EQ(store->Get("Quorvix_AccessToken", "absent"), "absent");
            // What outlives the key is still there, and the log names what was lost with it.
            EXPECT_EQ(store->GetUnsealed("Quorvix_PendingScores"), R"([{"score":7}])");
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                return l.find("discarded 1 entries sealed with the old key (Quorvix_AccessToken)") != std::string::npos;
            }));
            store->Set("Quorvix_AccessToken", "new session");
        }
        EXPECT_EQ(fs::file_size(key), 32u);
        EXPECT_EQ(Mode(key), 0600u);
        const auto aside = FilesStartingWith(dir, "secrets.key.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        // A moved folder, link or FIFO has no contents to compare, so for those the count of one
        // is the whole check.
        if (fs::is_regular_file(dir / aside[0])) {
            EXPECT_EQ(ReadAll(dir / aside[0]), before);
        }
        // The next opening must accept the new key as it is: the value sealed with it reads back,
        // and the number of files moved aside stays at one.
        auto again = ProtectedStore::Open(dir);
        EXPECT_EQ(again->Get("Quorvix_AccessToken", "absent"), "new session");
        EXPECT_EQ(FilesStartingWith(dir, "secrets.key.corrupt-").size(), 1u);
    }
}

// Every case spoils both entries while the store is closed. Afterwards they must behave exactly as
// if never written, with a warning, and the store must still accept new values.
TEST(ProtectedStore, TamperedSwappedOrForeignBoxesReadAsAbsent) {
    const fs::path root = FreshDir();
    struct Case {
        const char* name;
        std::function<void(const fs::path& dir)> tamper;
    };
    const Case cases[] = {
        {"flipped bit in the text",
         [](const fs::path& d) {
             FlipBoxBit(d / "secrets.db", "Quorvix_AccessToken", 30);
             FlipBoxBit(d / "secrets.db", "Quorvix_RefreshToken", 30);
         }},
        {"flipped bit in the tag",
         [](const fs::path& d) {
             FlipBoxBit(d / "secrets.db", "Quorvix_AccessToken", 3);
             FlipBoxBit(d / "secrets.db", "Quorvix_RefreshToken", 3);
         }},
        {"swapped",
         [](const fs::path& d) {
             // The swap goes through the spare name tmp. Renaming the first row directly to the
             // second name would leave two rows alike, and the next UPDATE would hit both. The
             // boxes themselves stay intact, so this case shows that a box is refused under any
             // name but its own.
             Tamper(d / "secrets.db",
                    "UPDATE secrets SET key = 'tmp' WHERE key = 'Quorvix_AccessToken';"
                    "UPDATE secrets SET key = 'Quorvix_AccessToken' WHERE key = 'Quorvix_RefreshToken';"
                    "UPDATE secrets SET key = 'Quorvix_RefreshToken' WHERE key = 'tmp';");
         }},
        {"short nonce and box",
         [](const fs::path& d) { Tamper(d / "secrets.db", "UPDATE secrets SET nonce = X'01', box = X''"); }},
        {"wrong types",
         [](const fs::path& d) { Tamper(d / "secrets.db", "UPDATE secrets SET nonce = 7, box = 'text'"); }},
        {"other key", [](const fs::path& d) { WriteAll(d / "secrets.key", std::string(32, '\x11')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / c.name;
        {
            auto store = ProtectedStore::Open(dir);
            store->Set("Quorvix_AccessToken", kAccess);
            store->Set("Quorvix_RefreshToken", kRefresh);
        }
        c.tamper(dir);
        // Set up after the damage but before the reopening, so warnings are caught whether they
        // come from Open or from the reads.
        LogTap tap;
        auto store = ProtectedStore::Open(dir);
        EXPECT_FALSE(store->Has("Quorvix_AccessToken"));
        EXPECT_EQ(store->Get("Quorvix_AccessToken", "dflt"), "dflt");
        EXPECT_EQ(store->Get("Quorvix_RefreshToken"), "");
        // ASSERT rather than EXPECT, because the next line indexes the first warning.
        ASSERT_FALSE(tap.warnings.empty());
        EXPECT_NE(tap.warnings[0].find("Quorvix_AccessToken"), std::string::npos) << tap.warnings[0];
        EXPECT_FALSE(tap.AnyContains(kAccess.substr(0, 12)));
        EXPECT_FALSE(tap.AnyContains(kRefresh.substr(0, 12)));
        store->Set("Quorvix_AccessToken", "new");  // a new login overwrites the broken entry
        EXPECT_EQ(store->Get("Quorvix_AccessToken"), "new");
    }
}

// Two losses in a row on one folder: first the database turns to garbage while the key stays, then
// the key vanishes while the database stays. Each must cost the sealed entries and exactly one
// warning, never the ability to open.
TEST(ProtectedStore, CorruptDatabaseIsMovedAsideAndAMissingKeyStartsOver) {
    const fs::path dir = FreshDir() / "secure";
    {
        auto store = ProtectedStore::Open(dir);
        store->Set("Quorvix_AccessToken", kAccess);
    }
    const std::string key = ReadAll(dir / "secrets.key");
    WriteAll(dir / "secrets.db", "garbage, not a database");
    {
        // This tap ends with its block, before the second one is made, so each counts the warnings
        // of one opening only.
        LogTap tap;
        auto store = ProtectedStore::Open(dir);
        EXPECT_FALSE(store->Has("Quorvix_AccessToken"));
        store->Set("Quorvix_AccessToken", kAccess);
        EXPECT_EQ(tap.warnings.size(), 1u);
        EXPECT_EQ(MovedAside(dir, "secrets.db").size(), 1u);
        EXPECT_EQ(ReadAll(dir / "secrets.key"), key) << "the key stays";
    }
    // Without its key file the boxes can never open again: a new key starts an empty store.
    fs::remove(dir / "secrets.key");
    LogTap tap;
    auto store = ProtectedStore::Open(dir);
    EXPECT_FALSE(store->Has("Quorvix_AccessToken"));
    EXPECT_EQ(tap.warnings.size(), 1u);
    EXPECT_NE(ReadAll(dir / "secrets.key"), key);
    store->Set("Quorvix_RefreshToken", kRefresh);
    // Opens the folder a second time while the first store is still open, so both the new key and
    // the value must already be in the files and not just in memory.
    EXPECT_EQ(ProtectedStore::Open(dir)->Get("Quorvix_RefreshToken"), kRefresh);
}
