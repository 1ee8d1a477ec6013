#pragma once
// A throw-away PostgreSQL cluster for the tests: initdb and pg_ctl in a temporary folder, on a
// free loopback port, started on first use and removed when the test process ends. As root the
// server runs as the "postgres" user (PostgreSQL refuses to run as root).
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server::test {

class PgCluster {
  public:
    // The cluster of this process, or nullptr when PostgreSQL is not installed or did not start
    // (Why() says which; the reason is printed once).
    static PgCluster* Get() {
        static std::once_flag once;
        static std::unique_ptr<PgCluster> cluster;
        std::call_once(once, [] {
            auto c = std::unique_ptr<PgCluster>(new PgCluster());
            if (c->Start())
                cluster = std::move(c);
            else
                std::fprintf(stderr, "PostgreSQL tests skipped: %s\n", Why().c_str());
        });
        return cluster.get();
    }
    static std::string& Why() {
        static std::string why;
        return why;
    }

    // URL of a new, empty database.
    std::string NewDatabase() {
        const std::string name = "t" + std::to_string(++databases_);
        Admin("CREATE DATABASE " + name);
        return Url(name);
    }
    std::string Url(const std::string& database) const {
        return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/" + database;
    }
    // Runs SQL without results on `database`; false (and the error on stderr) when it failed.
    bool Admin(const std::string& sql, const std::string& database = "postgres") const {
        PGconn* c = PQconnectdb(Url(database).c_str());
        bool ok = PQstatus(c) == CONNECTION_OK;
        if (ok) {
            PGresult* r = PQexec(c, sql.c_str());
            ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
            if (!ok) std::fprintf(stderr, "%s: %s", sql.c_str(), PQresultErrorMessage(r));
            PQclear(r);
        } else {
            std::fprintf(stderr, "cannot connect: %s", PQerrorMessage(c));
        }
        PQfinish(c);
        return ok;
    }

    ~PgCluster() {
        if (started_) Run(bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop");
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }

    static int FreePort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        close(s);
        return port;
    }

  private:
    PgCluster() = default;

    // The newest installed server's programs, or "".
    static std::string FindBin() {
        if (const char* env = std::getenv("VANTO_PG_BIN")) return env;
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
            if (std::filesystem::exists(e.path() / "bin" / "initdb")) found.push_back(e.path() / "bin");
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
        });
        return found.empty() ? "" : found.back().string();
    }
    // Paths in these commands are the cluster's own, never outside input.
    int Run(const std::string& command) const {
        const std::string full = asUser_.empty() ? command : "runuser -u " + asUser_ + " -- " + command;
        return std::system((full + " >>" + dir_ + "/commands.log 2>&1").c_str());
    }

    // Clusters left by test processes that died without stopping theirs (an abort skips the
    // destructor) are stopped and removed.
    void RemoveOrphans() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/tmp", ec)) {
            if (e.path().filename().string().rfind("vanto-pg-", 0) != 0) continue;
            std::ifstream ownerFile(e.path() / "owner");
            long owner = 0;
            if (!(ownerFile >> owner) || owner <= 0 || kill(static_cast<pid_t>(owner), 0) == 0) continue;
            const std::string data = (e.path() / "data").string();
            const std::string stop = bin_ + "/pg_ctl -D " + data + " -m immediate -w stop >/dev/null 2>&1";
            (void)std::system((asUser_.empty() ? stop : "runuser -u " + asUser_ + " -- " + stop).c_str());
            std::filesystem::remove_all(e.path(), ec);
        }
    }

    bool Start() {
        bin_ = FindBin();
        if (bin_.empty()) {
            Why() = "PostgreSQL is not installed (no initdb under /usr/lib/postgresql; tools/install-deps installs it)";
            return false;
        }
        if (geteuid() == 0) asUser_ = "postgres";
        RemoveOrphans();
        asUser_.clear();
        char templ[] = "/tmp/vanto-pg-XXXXXX";
        if (!mkdtemp(templ)) {
            Why() = "cannot make a temporary folder";
            return false;
        }
        dir_ = templ;
        std::ofstream(dir_ + "/owner") << getpid() << "\n";
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("postgres");
            if (!pw) {
                Why() = "running as root and there is no postgres user to run the server as";
                return false;
            }
            asUser_ = "postgres";
            if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
                Why() = "cannot hand " + dir_ + " to the postgres user";
                return false;
            }
        }
        if (Run(bin_ + "/initdb -D " + dir_ + "/data -U postgres --auth=trust -E UTF8 --locale=C --no-sync") != 0) {
            Why() = "initdb failed (see " + dir_ + "/commands.log)";
            return false;
        }
        for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
            port_ = FreePort();
            const std::string opts = "-p " + std::to_string(port_) + " -k " + dir_ +
                                     " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off"
                                     " -c full_page_writes=off -c max_connections=300";
            started_ = Run(bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -t 30 -o \"" +
                           opts + "\" start") == 0;
        }
        if (!started_) Why() = "pg_ctl start failed (see " + dir_ + "/server.log)";
        return started_;
    }

    std::string bin_, dir_, asUser_;
    int port_ = 0;
    bool started_ = false;
    std::atomic<int> databases_{0};
};

}  // namespace server::test
