/*
 * Checks SettingsStore for typed reads and writes, for durability, and for recovery from files it
 * cannot use. The durability tests write in a forked child that ends without closing its store,
 * then open the same file in the parent. The recovery tests put damaged or foreign bytes at the
 * store's path and expect one warning, the old file moved aside and a working new store.
 * IntegrityCheck looks at the result through a separate SQLite connection, so the verdict does not
 * depend on the store's own reading.
 */
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "tests/engine/store/StoreTestUtil.h"

using engine::SettingsStore;
using engine::StoredType;
using namespace storetest;

namespace {

// Gives "ok" for a sound database, otherwise SQLite's first complaint or error text, so a failed
// comparison shows the reason.
std::string IntegrityCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    // Opened without the CREATE flag: a missing file must give "cannot open", not a new empty
    // database that would pass the check.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        else
            result = sqlite3_errmsg(db);
        sqlite3_finalize(s);
    }
    // Runs on the failure path too, since SQLite usually hands out a handle even when opening
    // fails. The error text was already copied into result.
    sqlite3_close(db);
    return result;
}

// Runs `body` in a child process and returns its exit status (the child never returns into gtest).
template <class F>
int InChild(F body) {
    // The body's return value becomes the exit status. A thrown exception turns into 99, and death
    // by a signal is reported as -1, so a caller expecting 0 notices both.
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            code = body();
        } catch (...) {
            code = 99;
        }
        // _exit skips the exit handlers and does not flush the output buffers copied from the
        // parent, which would otherwise print the same test output twice.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Writes all the values first and reads them afterwards, so an entry that disturbed another would
// show. Each one is then read as its own type and as the others, which must give the default or
// nothing.
TEST(SettingsStore, TypedValuesRoundTripAndOtherTypesReadAsDefault) {
    auto store = SettingsStore::Open(FreshDir() / "settings.db");
    const std::string bigString(300 * 1024, 'x');
    // An array and not a pointer, so sizeof counts past the embedded NUL. Taking off 1 drops the
    // terminator and leaves 23 bytes.
    static constexpr char kOdd[] = "nul\0inside \xff\xfe not utf-8";
    const std::string oddBytes(kOdd, sizeof kOdd - 1);
    struct IntCase {
        const char* key;
        int value;
    };
    struct FloatCase {
        const char* key;
        float value;
    };
    struct StringCase {
        const char* key;
        std::string value;
    };
    // Zero and the limits of int: zero must not pass for absent, and the extremes must not be cut
    // or wrapped.
    const IntCase ints[] = {{"i.zero", 0},
                            {"i.neg", -7},
                            {"i.max", std::numeric_limits<int>::max()},
                            {"i.min", std::numeric_limits<int>::min()}};
    // Values that suffer first from a detour through short decimal text or a narrower range: a
    // subnormal, one near the lowest finite float, infinity, and a third, which has no finite
    // decimal form.
    const FloatCase floats[] = {{"f.half", 0.5f},
                                {"f.tiny", 1e-38f},
                                {"f.big", -3.4e38f},
                                {"f.inf", std::numeric_limits<float>::infinity()},
                                {"f.third", 1.0f / 3.0f}};
    const StringCase strings[] = {
        {"s.empty", ""}, {"s.text", "Quorvix player"}, {"s.bytes", oddBytes}, {"s.big", bigString}};
    for (const auto& c : ints) store->SetInt(c.key, c.value);
    for (const auto& c : floats) store->SetFloat(c.key, c.value);
    for (const auto& c : strings) store->SetString(c.key, c.value);
    // Kept out of the table because NaN is unequal to itself, so the equality check in the loop
    // would fail even on a perfect round trip.
    store->SetFloat("f.nan", std::numeric_limits<float>::quiet_NaN());

    for (const auto& c : ints) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->TypeOf(c.key), StoredType::Int);
        EXPECT_EQ(store->GetInt(c.key, 42), c.value);
        EXPECT_EQ(store->TryGetInt(c.key), c.value);
        // Numbers are not converted between types: i.neg holds -7, yet reading it as a float gives
        // the default 2.5 and not -7.0.
        EXPECT_EQ(store->GetFloat(c.key, 2.5f), 2.5f);
        EXPECT_EQ(store->GetString(c.key, "dflt"), "dflt");
        EXPECT_FALSE(store->TryGetFloat(c.key));
        EXPECT_FALSE(store->TryGetString(c.key));
    }
    for (const auto& c : floats) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->TypeOf(c.key), StoredType::Float);
        EXPECT_EQ(store->GetFloat(c.key, 9.0f), c.value);  // exact, no rounding through text
        EXPECT_EQ(store->GetInt(c.key, 42), 42);
        EXPECT_FALSE(store->TryGetInt(c.key));
        EXPECT_FALSE(store->TryGetString(c.key));
    }
    EXPECT_TRUE(std::isnan(store->GetFloat("f.nan", 1.0f)));
    for (const auto& c : strings) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->TypeOf(c.key), StoredType::String);
        // For s.empty this tells a stored empty string from a missing key, which would give dflt.
        EXPECT_EQ(store->GetString(c.key, "dflt"), c.value);
        EXPECT_EQ(store->TryGetString(c.key), c.value);
        EXPECT_EQ(store->GetInt(c.key, 42), 42);
        EXPECT_EQ(store->GetFloat(c.key, 2.5f), 2.5f);
    }

    // Absent keys: defaults, nullopt, no type.
    EXPECT_EQ(store->GetInt("absent"), 0);
    EXPECT_EQ(store->GetInt("absent", -3), -3);
    EXPECT_EQ(store->GetFloat("absent"), 0.0f);
    EXPECT_EQ(store->GetString("absent"), "");
    EXPECT_FALSE(store->TryGetInt("absent"));
    EXPECT_FALSE(store->TypeOf("absent"));

    // Writing another type replaces the entry and its type.
    store->SetInt("i.zero", 5);
    store->SetString("i.zero", "now text");
    // The old integer must be gone, not hidden behind the text: the type changes and the integer
    // read finds nothing.
    EXPECT_EQ(store->TypeOf("i.zero"), StoredType::String);
    EXPECT_FALSE(store->TryGetInt("i.zero"));
    EXPECT_EQ(store->GetString("i.zero"), "now text");

    // Keys are exact byte strings: no case folding, no trimming, quotes are plain characters.
    store->SetInt("Quorvix_UserId", 1);
    store->SetInt("quorvix_userid", 2);
    // Pasted into a statement, this key would end it and drop the table. Reading 3 back, along
    // with the two other keys, shows that it is handled as plain data.
    store->SetInt("x'); DROP TABLE entries; --", 3);
    EXPECT_EQ(store->GetInt("Quorvix_UserId"), 1);
    EXPECT_EQ(store->GetInt("quorvix_userid"), 2);
    EXPECT_EQ(store->GetInt("x'); DROP TABLE entries; --"), 3);
    EXPECT_FALSE(store->HasKey("Quorvix_UserId "));
}

// After DeleteKey the other entries must remain, and after DeleteAll the same open store must take
// new writes without being reopened.
TEST(SettingsStore, HasDeleteAndDeleteAll) {
    auto store = SettingsStore::Open(FreshDir() / "settings.db");
    store->SetInt("a", 1);
    store->SetFloat("b", 2.0f);
    store->SetString("c", "3");
    EXPECT_TRUE(store->HasKey("a"));
    EXPECT_TRUE(store->HasKey("c"));

    store->DeleteKey("a");
    store->DeleteKey("never-written");  // no error
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_EQ(store->GetInt("a", -1), -1);
    EXPECT_TRUE(store->HasKey("b"));

    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("b"));
    EXPECT_FALSE(store->HasKey("c"));
    store->SetInt("a", 4);  // still usable
    store->Save();
    EXPECT_EQ(store->GetInt("a"), 4);
}

TEST(SettingsStore, ValuesSurviveAProcessRestart) {
    const fs::path file = FreshDir() / "settings.db";
    // The writer never closes its store: what it wrote must be on disk when each call returned.
    const int code = InChild([&] {
        // release() drops ownership, so no destructor runs, and InChild then leaves through _exit.
        // The file stays as the last call left it.
        auto* store = SettingsStore::Open(file).release();
        store->SetInt("Quorvix_UserId", 812);
        store->SetFloat("Quorvix_CurrentTokenBalance", 12.75f);
        store->SetString("Quorvix_Username", "guest_812");
        // Written and then deleted, so that the removal too has to outlive the process.
        store->SetString("gone", "x");
        store->DeleteKey("gone");
        return 0;
    });
    ASSERT_EQ(code, 0);
    auto store = SettingsStore::Open(file);
    EXPECT_EQ(store->GetInt("Quorvix_UserId"), 812);
    EXPECT_EQ(store->GetFloat("Quorvix_CurrentTokenBalance"), 12.75f);
    EXPECT_EQ(store->GetString("Quorvix_Username"), "guest_812");
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(store->Path(), file);
}

// The child writes as fast as it can and reports each finished round through a pipe; the parent
// kills it mid-burst. Every round reported before the kill must be found in the file afterwards.
TEST(SettingsStore, EveryAcknowledgedWriteSurvivesKillDuringABurst) {
    const fs::path file = FreshDir() / "settings.db";
    int ack[2];
    ASSERT_EQ(pipe(ack), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // Each side closes the pipe end it does not use. If the parent kept its write end open,
        // its reads would never see the end of the stream after the child dies, and the test would
        // hang.
        close(ack[0]);
        auto* store = SettingsStore::Open(file).release();
        const std::string payload(700, 'p');
        for (int i = 1;; ++i) {
            // The order matters: counter goes first, and the round's number is sent only after all
            // three writes have returned. The counter can therefore be one ahead of the last
            // report, but never behind it.
            store->SetInt("counter", i);
            store->SetInt("n" + std::to_string(i), i);
            store->SetString("s" + std::to_string(i), payload + std::to_string(i));
            if (write(ack[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(3);
        }
    }
    close(ack[1]);
    int acked = 0, value = 0;
    // Ends at 150 reported rounds, or earlier if the child dies and the pipe closes; the checks
    // below tell the two apart.
    while (acked < 150 && read(ack[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value))
        acked = value;
    kill(pid, SIGKILL);
    // Writes acknowledged before the kill landed are still in the pipe.
    while (read(ack[0], &value, sizeof value) == static_cast<ssize_t>(sizeof value)) acked = value;
    close(ack[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that left by itself, for instance with status 3 after a failed pipe write, would not
    // have been interrupted, and the test would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended before the kill";
    ASSERT_GE(acked, 150);

    EXPECT_EQ(IntegrityCheck(file), "ok");
    LogTap tap;
    auto store = SettingsStore::Open(file);
    // An abrupt end is ordinary business for the store: it must not be taken for corruption and
    // lead to the file being moved aside.
    EXPECT_TRUE(tap.warnings.empty());
    const int counter = store->GetInt("counter");
    // With 163 as the last report, the counter may be 163 or 164. It cannot be 165, because that
    // round starts only after 164 has been written to the pipe, where the parent would have read
    // it.
    EXPECT_GE(counter, acked);
    EXPECT_LE(counter, acked + 1);  // at most the one write in flight beyond the last acknowledgement
    // Losses are counted and reported once, instead of printing a failure for each of several
    // hundred keys.
    int missing = 0;
    for (int i = 1; i <= acked; ++i) {
        if (store->GetInt("n" + std::to_string(i), -1) != i) ++missing;
        if (store->GetString("s" + std::to_string(i)) != std::string(700, 'p') + std::to_string(i)) ++missing;
    }
    EXPECT_EQ(missing, 0) << "of " << acked << " acknowledged writes";
}

namespace {

// A sound store file of several pages, closed (so its log is folded into the file).
std::string SoundDatabaseBytes(const fs::path& dir) {
    // The 200 values of 100 bytes make 20000 bytes before any overhead, more than the four
    // 4096-byte pages the damage tests need.
    const fs::path file = dir / "sound.db";
    {
        auto store = SettingsStore::Open(file);
        for (int i = 0; i < 200; ++i)
            store->SetString("k" + std::to_string(i), std::string(100, 'a' + i % 26));
    }
    return ReadAll(file);
}

}  // namespace

TEST(SettingsStore, CorruptOrForeignFileIsMovedAsideAndAFreshStoreStarts) {
    const fs::path dir = FreshDir();
    const std::string sound = SoundDatabaseBytes(dir);
    // The garbling below writes up to byte 16383, so the file has to be longer than that.
    ASSERT_GT(sound.size(), 4u * 4096);

    std::string garbledPages = sound;  // the table's pages overwritten, header intact
    // Starts at the second page, so the header still looks right and the damage shows only when
    // the table is read. The index in the formula makes the bytes vary.
    for (size_t i = 4096; i < 4 * 4096; ++i) garbledPages[i] = static_cast<char>(0xA5 ^ (i * 31));
    std::string badPageSize = sound;  // a page size that is not a power of two
    // Bytes 16 and 17 of a SQLite header hold the page size, high byte first: 0x0301 is 769.
    badPageSize[16] = 0x03;
    badPageSize[17] = 0x01;
    struct Case {
        const char* name;
        std::string bytes;
        bool withWal;  // a stray log beside it; SQLite itself drops one it finds invalid
    };
    const Case cases[] = {
        {"text", "player=3\nvolume=0.5\n", false},
        {"truncated", sound.substr(0, 60), true},
        {"garbled pages", garbledPages, true},
        {"bad page size", badPageSize, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path sub = dir / c.name;
        fs::create_directories(sub);
        const fs::path file = sub / "settings.db";
        WriteAll(file, c.bytes);
        if (c.withWal) WriteAll(file.string() + "-wal", "stale log");

        LogTap tap;
        std::unique_ptr<SettingsStore> store;
        ASSERT_NO_THROW(store = SettingsStore::Open(file));
        // The key k1 was in the sound file, so finding it here would mean that the damaged file is
        // still in use.
        EXPECT_FALSE(store->HasKey("k1"));
        store->SetInt("fresh", 1);
        EXPECT_EQ(store->GetInt("fresh"), 1);

        ASSERT_EQ(tap.warnings.size(), 1u);
        // The warning has to name both the original path and, as checked below, the place the file
        // went to, so that its contents can be found again.
        EXPECT_NE(tap.warnings[0].find(file.string()), std::string::npos) << tap.warnings[0];
        const auto aside = MovedAside(sub, "settings.db");
        ASSERT_EQ(aside.size(), 1u);
        const auto mainAside = aside.begin();
        EXPECT_EQ(ReadAll(*mainAside), c.bytes) << "the moved file keeps its contents";
        EXPECT_NE(tap.warnings[0].find(mainAside->string()), std::string::npos) << tap.warnings[0];
        if (c.withWal) {
            EXPECT_TRUE(fs::exists(mainAside->string() + "-wal")) << "the log goes with its file";
        }
        if (c.withWal && c.bytes.size() < 100) {  // refused before SQLite saw it: the log is untouched
            // Of the two cases with a log, only the truncated one, at 60 bytes, gets here; the
            // garbled file is longer than 16384.
            EXPECT_EQ(ReadAll(mainAside->string() + "-wal"), "stale log");
        }
        // Closes the store before the file is checked and opened again.
        store.reset();
        EXPECT_EQ(IntegrityCheck(file), "ok");
        EXPECT_EQ(SettingsStore::Open(file)->GetInt("fresh"), 1);  // the fresh store is a normal one
    }
}

// A file that is not this store's (a table of our name with other columns, another program's
// database, an empty file) is moved aside as it was, with a warning, and never written to.
TEST(SettingsStore, ForeignOrEmptyFileIsMovedAsideUntouched) {
    struct Case {
        const char* name;
        const char* sql;  // nullptr: an empty file
    };
    const Case cases[] = {
        {"our table, other columns", "CREATE TABLE entries (id INTEGER, body TEXT); INSERT INTO entries VALUES (1, 'x')"},
        {"other tables", "CREATE TABLE photos (id INTEGER, path TEXT); INSERT INTO photos VALUES (1, 'a.png')"},
        {"empty file", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = FreshDir() / c.name;
        fs::create_directories(dir);
        const fs::path file = dir / "settings.db";
        if (c.sql) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            // Closed before the bytes are read, so the comparison copy is complete and no other
            // connection is open when the store arrives.
            sqlite3_close(db);
        } else {
            WriteAll(file, "");
        }
        const std::string before = ReadAll(file);
        LogTap tap;
        auto store = SettingsStore::Open(file);
        store->SetString("k", "v");
        EXPECT_EQ(store->GetString("k"), "v");
        EXPECT_EQ(tap.warnings.size(), 1u);
        const auto aside = MovedAside(dir, "settings.db");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadAll(dir / aside[0]), before);  // nothing added to the foreign file
    }
}

TEST(SettingsStore, NoStorePossibleThrowsNamingThePath) {
    const fs::path dir = FreshDir();
    WriteAll(dir / "plain-file", "x");
    fs::create_directories(dir / "a-folder");
    // Two obstacles that moving a file aside does not solve: a parent that is a plain file, so the
    // folder cannot exist, and a folder sitting at the store's own path.
    const fs::path paths[] = {dir / "plain-file" / "settings.db", dir / "a-folder"};
    for (const auto& p : paths) {
        SCOPED_TRACE(p.string());
        try {
            SettingsStore::Open(p);
            // Reached only when Open did not throw. An exception of another type is not caught
            // here, and gtest reports it as a failure.
            ADD_FAILURE() << "opened";
        } catch (const engine::StoreError& e) {
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "a-folder")) << "a folder in the way is left alone";
    EXPECT_EQ(ReadAll(dir / "plain-file"), "x");
}

// Here the damage happens under a store that is already open, so it comes to light in a write and
// not in Open. The write has to end up in the replacement store.
TEST(SettingsStore, CorruptionFoundWhileWritingMovesTheFileAsideAndKeepsTheWrite) {
    const fs::path file = FreshDir() / "settings.db";
    auto store = SettingsStore::Open(file);
    for (int i = 0; i < 200; ++i) store->SetString("k" + std::to_string(i), std::string(100, 'a'));
    // Another process folds the log into the file; then the file's table pages go bad on disk.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // TRUNCATE copies the whole log into the main file and empties it. Otherwise intact pages in
    // the log could be served in place of the damaged ones.
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    std::string bytes = ReadAll(file);
    ASSERT_GT(bytes.size(), 4u * 4096);
    for (size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x5A ^ (i * 7));
    {
        // Opening for both reading and writing overwrites the file in place, without cutting it to
        // zero first as WriteAll does. The open store keeps looking at this same file.
        std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    LogTap tap;
    store->SetInt("after", 7);  // must not throw, must not be lost
    EXPECT_EQ(store->GetInt("after"), 7);
    // One warning for the write and the read together: after the switch to the new file, the read
    // finds nothing more to complain about.
    EXPECT_EQ(tap.warnings.size(), 1u);
    EXPECT_EQ(MovedAside(file.parent_path(), "settings.db").size(), 1u);
    store.reset();
    EXPECT_EQ(IntegrityCheck(file), "ok");
    EXPECT_EQ(SettingsStore::Open(file)->GetInt("after"), 7);
}
