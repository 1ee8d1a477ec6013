#include "engine/core/Log.h"
#include "tests/server/ServerFixture.h"

#include <sqlite3.h>

#include <fstream>
#include <mutex>
#include <vector>

namespace server::test {
namespace {

void Overwrite(const std::string& path, std::streamoff at, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(f) << path;
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A database that is damaged or cannot be written stops the start with a line naming the file,
// where it used to start and then fail route by route.
TEST(ServerStartup, DamagedOrUnwritableDatabaseStopsTheStartNamingTheFile) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> spoil;
    } cases[] = {
        {"pages overwritten", [](const std::string& p) { Overwrite(p, 4096, std::string(8192, '\x55')); }},
        // File format: a write version above 2 means the file must be treated as read-only.
        {"read-only format", [](const std::string& p) { Overwrite(p, 18, "\x03"); }},
        {"not a database",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerOptions o;
        o.dbPath = UniqueTempPath("startup.db-" + std::to_string(n++));
        o.configJson = TestConfig();
        o.dev = true;
        o.synchronousFull = false;
        o.passwordOpsLimit = 1;
        o.passwordMemLimit = 8192;
        {
            GameApiServer fresh(o);
            ASSERT_TRUE(fresh.Start());
            fresh.Stop();
        }
        ASSERT_FALSE(std::filesystem::exists(o.dbPath + "-wal") && std::filesystem::file_size(o.dbPath + "-wal") > 0);
        c.spoil(o.dbPath);

        std::mutex m;
        std::vector<std::string> errors;
        const int sink = engine::Log::AddSink([&](engine::LogLevel level, std::string_view line) {
            std::lock_guard lock(m);
            if (level == engine::LogLevel::Error) errors.emplace_back(line);
        });
        GameApiServer again(o);
        const bool started = again.Start();
        engine::Log::RemoveSink(sink);
        EXPECT_FALSE(started);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(o.dbPath), std::string::npos) << errors.back();
        again.Stop();
    }
}

// A store whose schema is newer than this build stops the start with a line that says so; the
// line shows a PostgreSQL URL without its password.
TEST(ServerStartup, SchemaNewerThanThisBuildIsRefusedOnBothStores) {
    struct Case {
        const char* name;
        std::function<std::string()> make;  // a store at schema version 99; "" to skip
    };
    const Case cases[] = {
        {"SQLite",
         [] {
             const std::string path = UniqueTempPath("newer.db");
             { Database made(path, false); }
             sqlite3* db = nullptr;
             sqlite3_open(path.c_str(), &db);
             sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
             sqlite3_close(db);
             return path;
         }},
        {"PostgreSQL",
         []() -> std::string {
             PgCluster* pg = PgCluster::Get();
             if (!pg) return "";
             const std::string url = pg->NewDatabase();
             { Database made(url, false); }
             const std::string name = url.substr(url.rfind('/') + 1);
             if (!pg->Admin("UPDATE schema_version SET version=99", name)) return "";
             // The test cluster trusts every local connection; the password is only there to be hidden.
             return "postgresql://postgres:hunter2@" + url.substr(url.find('@') + 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerOptions o;
        o.dbPath = c.make();
        if (o.dbPath.empty()) {
            std::printf("%s case skipped: %s\n", c.name, PgCluster::Why().c_str());
            continue;
        }
        o.uploadDir = UniqueTempPath("newer-images");
        o.configJson = TestConfig();
        o.passwordOpsLimit = 1;
        o.passwordMemLimit = 8192;
        std::mutex m;
        std::vector<std::string> errors;
        const int sink = engine::Log::AddSink([&](engine::LogLevel level, std::string_view line) {
            std::lock_guard lock(m);
            if (level == engine::LogLevel::Error) errors.emplace_back(line);
        });
        GameApiServer srv(o);
        const bool started = srv.Start();
        engine::Log::RemoveSink(sink);
        EXPECT_FALSE(started);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find("schema version 99 is newer than this server"), std::string::npos) << errors.back();
        EXPECT_EQ(errors.back().find("hunter2"), std::string::npos) << errors.back();
    }
}

}  // namespace
}  // namespace server::test
