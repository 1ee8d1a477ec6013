/*
 * Exercises the default settings and secrets stores on real files beneath a fresh folder. The
 * fixture saves three environment variables, lets a test point them into that folder, then drops
 * the open stores and restores the variables, because both the environment and the stores behind
 * Prefs are shared by the whole process. The tests check how the data folder is chosen, then what
 * reaches disk across a reset, then how values survive when storage fails. That last part runs in
 * forked children, so limits and broken stores stay out of the test process.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <optional>

#include "engine/store/SettingsStore.h"
#include "tests/engine/store/StoreTestUtil.h"

using engine::Prefs;
using engine::UserDataDir;
using namespace storetest;

namespace {

// Sets the data-folder variables for one test and puts the old ones back afterwards.
class DataDirEnv : public ::testing::Test {
  protected:
    // saved_ holds the old values in this same order, and TearDown pairs the two by index.
    static constexpr const char* kNames[] = {"VANTO_DATA_DIR", "XDG_DATA_HOME", "HOME"};
    void SetUp() override {
        for (const char* n : kNames) {
            // An unset variable is saved as nullopt, apart from an empty one, so TearDown can
            // unset it again. The text is copied because later setenv calls may invalidate the
            // pointer from getenv.
            const char* v = std::getenv(n);
            saved_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        root_ = FreshDir();
    }
    void TearDown() override {
        // Stores opened in this test's folder are dropped first, so a later test cannot go on
        // using them.
        Prefs::Reset();
        for (size_t i = 0; i < saved_.size(); ++i) Set(kNames[i], saved_[i]);
    }
    // nullopt removes the variable, while an empty string sets it to empty; the folder cases need
    // both.
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    fs::path root_;

  private:
    std::vector<std::optional<std::string>> saved_;
};

unsigned Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    // The mask drops the file type bits, leaving only permissions to compare with values such as
    // 0700.
    return st.st_mode & 0777;
}

}  // namespace

TEST_F(DataDirEnv, UserDataDirFollowsTheEnvironmentAndIsCreatedPrivate) {
    using Opt = std::optional<std::string>;
    const std::string own = (root_ / "own").string(), xdg = (root_ / "xdg").string(),
                      home = (root_ / "home").string();
    struct Case {
        const char* name;
        Opt vantoDir, xdgHome;
        fs::path expected;
    };
    // HOME is set in every row, so the first three rows also show that the higher-ranking
    // variables win over it.
    const Case cases[] = {
        {"own folder wins", own, xdg, own},
        {"empty own folder is unset", "", xdg, root_ / "xdg" / "vanto"},
        {"xdg", std::nullopt, xdg, root_ / "xdg" / "vanto"},
        {"relative xdg is ignored", std::nullopt, "relative/data",
         root_ / "home" / ".local" / "share" / "vanto"},
        {"home", std::nullopt, std::nullopt, root_ / "home" / ".local" / "share" / "vanto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows share expected folders, so a leftover from an earlier row would hide a failure to
        // create one or a wrong mode.
        fs::remove_all(c.expected);
        Set("VANTO_DATA_DIR", c.vantoDir);
        Set("XDG_DATA_HOME", c.xdgHome);
        Set("HOME", home);
        EXPECT_EQ(UserDataDir(), c.expected);
        ASSERT_TRUE(fs::is_directory(c.expected));
        EXPECT_EQ(Mode(c.expected), 0700u);
        EXPECT_EQ(UserDataDir(), c.expected);  // already there: fine
    }
    // A regular file in the parent's place makes creating the folder fail even for root, which
    // permission bits would not.
    WriteAll(root_ / "blocker", "x");
    Set("VANTO_DATA_DIR", (root_ / "blocker" / "data").string());
    try {
        UserDataDir();
        ADD_FAILURE() << "no error";
    } catch (const engine::StoreError& e) {
        EXPECT_NE(std::string(e.what()).find((root_ / "blocker" / "data").string()), std::string::npos)
            << e.what();
    }
}

TEST_F(DataDirEnv, PrefsOpensTheDefaultStoresLazilyAndKeepsSecretsOutOfThePlainOne) {
    const fs::path data = root_ / "data";
    Set("VANTO_DATA_DIR", data.string());
    Prefs::Reset();
    EXPECT_FALSE(fs::exists(data)) << "nothing is opened before first use";

    const std::string token = "tok-5c1d8e2b9a7f4e3d";
    Prefs::Settings().SetInt("Quorvix_UserId", 31);
    Prefs::Protected().Set("Quorvix_AccessToken", token);
    EXPECT_EQ(Prefs::Settings().Path(), data / "settings.db");
    EXPECT_TRUE(fs::exists(data / "secure" / "secrets.key"));
    EXPECT_EQ(Mode(data / "secure" / "secrets.key"), 0600u);

    Prefs::Reset();  // the next use opens the same files again
    EXPECT_EQ(Prefs::Settings().GetInt("Quorvix_UserId"), 31);
    EXPECT_EQ(Prefs::Protected().Get("Quorvix_AccessToken"), token);
    EXPECT_FALSE(Prefs::Settings().HasKey("Quorvix_AccessToken"));
    // SQLite can hold recent writes in the -wal file before they reach the main database, so both
    // are searched for the token.
    for (const char* name : {"settings.db", "settings.db-wal"})
        EXPECT_EQ(ReadAll(data / name).find(token), std::string::npos) << name;

    // A test's own stores replace the defaults until Reset.
    Prefs::Install(engine::SettingsStore::Open(root_ / "mine" / "settings.db"),
                   engine::ProtectedStore::Open(root_ / "mine" / "secure"));
    EXPECT_EQ(Prefs::Settings().Path(), root_ / "mine" / "settings.db");
    EXPECT_FALSE(Prefs::Settings().HasKey("Quorvix_UserId"));
    EXPECT_FALSE(Prefs::Protected().Has("Quorvix_AccessToken"));
    Prefs::Reset();
    // VANTO_DATA_DIR still names the first folder, so the 31 written there is read back from disk.
    EXPECT_EQ(Prefs::Settings().GetInt("Quorvix_UserId"), 31);
}

// Stores that cannot be opened or written: the game goes on with the values in memory, and the
// player is told in words (once). Run in a child process each: a file-size limit must not kill it.
TEST_F(DataDirEnv, AStoreThatCannotBeOpenedOrWrittenKeepsValuesInMemoryAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // prepares the data folder
        rlim_t fileLimit;                            // RLIM_INFINITY: none
    };
    // 64 KiB is twice the 32 KiB limit in the last case, so this value cannot fit in a file there.
    const std::string big(64 * 1024, 'x');
    const Case cases[] = {
        {"secrets.db is a folder", [](const fs::path& d) { fs::create_directories(d / "secure" / "secrets.db"); },
         RLIM_INFINITY},
        {"settings.db is a folder", [](const fs::path& d) { fs::create_directories(d / "settings.db"); },
         RLIM_INFINITY},
        {"read-only secure folder",
         [](const fs::path& d) {
             fs::create_directories(d / "secure");
             ::chmod((d / "secure").c_str(), 0500);
         },
         RLIM_INFINITY},
        {"file size limit 32 KiB", [](const fs::path&) {}, 32 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root_ / c.name;
        fs::create_directories(dir);
        ::chmod(dir.c_str(), 0700);
        c.make(dir);
        if (::geteuid() == 0 && std::string(c.name) == "read-only secure folder") continue;  // root writes anyway
        // The variable, the size limit and the stores opened below belong to the child alone, so
        // the next case starts clean.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("VANTO_DATA_DIR", dir.c_str(), 1);
            if (c.fileLimit != RLIM_INFINITY) {
                // Soft and hard limits are both lowered. By default a write past the limit raises
                // SIGXFSZ, which ends the process; the parent would see that as a signal instead
                // of an exit.
                rlimit lim{c.fileLimit, c.fileLimit};
                ::setrlimit(RLIMIT_FSIZE, &lim);
            }
            // Counts failed checks, from 0 to 5, and becomes the exit status, since a gtest
            // failure recorded in the child would not reach the parent. Leaving through _exit also
            // skips the fixture's teardown and the exit handlers inherited from the parent.
            int bad = 0;
            // First use of the stores, so they open under the folder and limit set just above.
            Prefs::Protected().Set("Quorvix_AccessToken", "session");
            Prefs::Settings().SetString("Notes", big);
            Prefs::Settings().SetInt("Coins", 7);
            bad += Prefs::Protected().Get("Quorvix_AccessToken") != "session";
            bad += Prefs::Settings().GetString("Notes") != big;
            bad += Prefs::Settings().GetInt("Coins") != 7;
            const std::string problem = Prefs::TakeProblem();
            bad += problem.find("Your progress cannot be saved on this device") == std::string::npos;
            bad += !Prefs::TakeProblem().empty();  // told once
            ::_exit(bad);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        // The exit status means something only after a normal exit, hence the second test of
        // WIFEXITED.
        if (WIFEXITED(status)) { EXPECT_EQ(WEXITSTATUS(status), 0); }
        ::chmod((dir / "secure").c_str(), 0700);
    }
}
