// Load generator for the game API server, in a process of its own: it starts
// vanto_server_bench_target as a child, drives it over loopback and checks the store afterwards
// (every acknowledged save stored, every balance equal to its ledger and to the fees paid).
//
//   vanto_server_load throughput [--connections 32] [--seconds 5]
//       a hello-world route on the same HTTP layer (the upper bound; answered by a worker, then on
//       the event loop), then the tournament list,
//       then the play mix (paid entry + save, every fourth match a doubled save), synchronous=FULL
//   vanto_server_load resilience [--idle 10000] [--slowloris 200] [--connections 32] [--seconds 10]
//       the play mix while idle connections and connections sending a byte of their headers
//       each second are held open (each reconnects when the server closes it)
//   vanto_server_load hashing [--connections 32] [--seconds 5]
//       the tournament list while (1) 250 connections of one guest from one address send
//       /register_usernamepassword over and over, then (2) 256 connections from 64 addresses send
//       wrong e-mail log-ins over and over (Argon2id at the server's default cost)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Sorts its own copy and picks the nearest rank. Ten values at p = 0.99 give 0.99 * 9 + 0.5 =
// 9.41, so index 9, the largest; p = 1 also lands on the last one. An empty vector gives 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

// The bench target as a child process: its standard input is a pipe (closing it stops the
// server), the port is read from its first output line.
struct Target {
    pid_t pid = -1;
    int stdinFd = -1;
    int port = 0;

    bool Start(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        stdinFd = in[1];
        std::string line;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
        close(out[0]);
        if (line.rfind("port ", 0) != 0) return false;
        port = std::atoi(line.c_str() + 5);
        return port > 0;
    }
    long RssKb(const char* field = "VmRSS:") const {
        std::ifstream f("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        long value = 0;
        while (f >> key) {
            if (key == field) {
                f >> value;
                return value;
            }
        }
        return 0;
    }
    // CPU seconds (user + system) of every thread so far, and the context switches its threads
    // made by waiting (voluntary: each one a sleep and a later wake-up).
    struct Usage {
        double cpu = 0;
        long waits = 0;
    };
    Usage Used() const {
        Usage u;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close != std::string::npos) {
            std::istringstream rest(text.substr(close + 2));
            std::string field;
            for (int i = 3; i <= 15 && rest >> field; ++i)
                if (i == 14 || i == 15) u.cpu += std::atof(field.c_str()) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
            std::ifstream f(task.path() / "status");
            std::string key;
            while (f >> key)
                if (key == "voluntary_ctxt_switches:") {
                    long v = 0;
                    f >> v;
                    u.waits += v;
                }
        }
        return u;
    }
    int Stop() {
        close(stdinFd);
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
};

// Opens a blocking loopback connection, from the local address `from` or from one the system picks
// when it is null. A failure closes the socket and returns -1; on success the caller owns the
// descriptor.
int Connect(int port, const char* from) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (from) {
        // Puts off choosing the local port until connect. The port then has to be unique only
        // together with the destination, not reserved for the address at bind time.
        setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A keep-alive HTTP/1.1 client on one connection: sends a request, reads one reply with a
// Content-Length. Reconnects when the server closed the connection.
class Client {
  public:
    explicit Client(int port, std::string from = {}) : port_(port), from_(std::move(from)) {}
    ~Client() {
        if (fd_ >= 0) close(fd_);
    }
    // The status (0 when no reply came), the body in `body`.
    int Do(const std::string& request, std::string& body) {
        if (fd_ < 0) fd_ = Connect(port_, from_.empty() ? nullptr : from_.c_str());
        if (fd_ < 0) return 0;
        if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return Drop();
        char chunk[16384];
        for (;;) {
            const std::size_t head = buf_.find("\r\n\r\n");
            if (head != std::string::npos) {
                const std::size_t cl = buf_.find("Content-Length: ");
                if (cl == std::string::npos || cl > head) return Drop();
                const std::size_t need = head + 4 + std::strtoul(buf_.c_str() + cl + 16, nullptr, 10);
                if (buf_.size() >= need) {
                    const int status = std::atoi(buf_.c_str() + 9);
                    body.assign(buf_, head + 4, need - head - 4);
                    const bool close = buf_.find("Connection: close") < head;
                    buf_.erase(0, need);
                    if (close) Drop();
                    return status;
                }
            }
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return Drop();
            buf_.append(chunk, static_cast<std::size_t>(n));
        }
    }

  private:
    int Drop() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        buf_.clear();
        return 0;
    }
    int port_;
    std::string from_;
    int fd_ = -1;
    std::string buf_;
};

// HTTP/1.1 keeps the connection open by default, so no Connection header is needed. An empty auth
// leaves out the Authorization line.
std::string GetRequest(const std::string& path, const std::string& auth = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: bench\r\n" + (auth.empty() ? "" : "Authorization: Bearer " + auth + "\r\n") +
           "\r\n";
}
std::string PostRequest(const std::string& path, const std::string& body, const std::string& auth = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: bench\r\n" +
           (auth.empty() ? "" : "Authorization: Bearer " + auth + "\r\n") +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The last acknowledged score of one match, to be looked up in the store after the run.
struct Ack {
    std::int64_t userId, score;
};

// State and results of one client thread. ms, requests and failures are filled by Timed, so ms
// holds as many values as requests counts; the sign-up calls bypass it and do not show in the
// figures.
struct Honest {
    std::vector<double> ms;
    std::vector<Ack> acks;
    std::int64_t userId = 0, entries = 0, requests = 0, failures = 0;
    std::string access, enterPath;
};

// A guest of its own, and the address of the paid tournament's entry.
bool SignUp(Client& c, Honest& h) {
    std::string body;
    if (c.Do(PostRequest("/register_newuser?appGameUid=vanto", R"({"device_token":"load","device_type":"Android"})"),
             body) != 200)
        return false;
    const json guest = json::parse(body, nullptr, false);
    if (!guest.is_object() || guest["success"] != "true") return false;
    h.userId = guest["data"]["userId"];
    h.access = guest["data"]["token"];
    if (c.Do(GetRequest("/view_all_tournaments?appGameUid=vanto", h.access), body) != 200) return false;
    const json list = json::parse(body, nullptr, false);
    if (!list.is_object() || list["data"].empty()) return false;
    h.enterPath = "/enter_tournament?tournamentId=" + std::to_string(list["data"][0]["id"].get<int>());
    return true;
}

// Runs one request and records its duration, failed or not. The callable returns whether the reply
// was accepted, so the time includes building the request and parsing the reply where the callable
// does that.
template <class F>
void Timed(Honest& h, F&& request) {
    const auto t0 = Clock::now();
    const bool ok = request();
    h.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    ++h.requests;
    if (!ok) ++h.failures;
}

// Paid entries and saves until the deadline; every fourth match is also saved doubled.
void PlayMix(Client& c, Honest& h, int seed, Clock::time_point deadline) {
    std::string body;
    for (std::int64_t n = 0; Clock::now() < deadline;) {
        std::string token;
        Timed(h, [&] {
            if (c.Do(GetRequest(h.enterPath, h.access), body) != 200) return false;
            const json entry = json::parse(body, nullptr, false);
            if (!entry.is_object() || entry["success"] != "true") return false;
            token = entry["data"]["token"];
            return true;
        });
        // An empty token marks an entry that was not acknowledged. The loop tries again until the
        // deadline, without counting an entry or using up a score.
        if (token.empty()) continue;
        ++h.entries;
        // Spreads clients over the range, with consecutive scores within a client. Seed 2 at n = 3
        // gives 2000009 + 1 = 2000010. n is then 4, so the next line chooses two saves and the
        // second sends 4000020.
        const std::int64_t score = 1 + (seed * 1000003LL + n++) % 5000000;
        const int saves = n % 4 == 0 ? 2 : 1;
        // The second save overwrites this when it is acknowledged, so one match yields at most one
        // Ack, holding its last acknowledged value.
        std::int64_t acked = -1;
        for (int s = 0; s < saves; ++s) {
            const std::int64_t value = s == 0 ? score : score * 2;
            Timed(h, [&] {
                const std::string save = json{{"token", token}, {"score", std::to_string(value)}}.dump();
                if (c.Do(PostRequest("/save_game_scores", save, h.access), body) != 200) return false;
                const json r = json::parse(body, nullptr, false);
                if (!r.is_object() || r["success"] != "true") return false;
                acked = value;
                return true;
            });
        }
        if (acked >= 0) h.acks.push_back({h.userId, acked});
    }
}

// First column of the first row, or -1 when the query yields no row or cannot run. An SQL null,
// such as the sum over no rows, reads as 0.
std::int64_t Scalar(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    std::int64_t v = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return v;
}

// Every acknowledged save is the stored score of its match; every balance is the starting balance
// less the fees of the entries made, and the sum of its ledger.
bool Consistent(const std::string& dbPath, const std::vector<Honest>& players) {
    sqlite3* db = nullptr;
    sqlite3_open(dbPath.c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
    const std::string integrity =
        sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "";
    sqlite3_finalize(s);
    // To be called once the server has stopped: the figures come from several separate queries,
    // and a match added between them would upset the comparison.
    size_t acks = 0, missing = 0, badBalances = 0;
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM matches WHERE user_id=? AND score=?", -1, &find, nullptr);
    for (const auto& p : players) {
        for (const Ack& a : p.acks) {
            ++acks;
            sqlite3_bind_int64(find, 1, a.userId);
            sqlite3_bind_int64(find, 2, a.score);
            if (sqlite3_step(find) != SQLITE_ROW || sqlite3_column_int64(find, 0) < 1) ++missing;
            // The statement is prepared once and reused; SQLite refuses new bindings on a stepped
            // statement until it is reset.
            sqlite3_reset(find);
        }
        const std::string u = std::to_string(p.userId);
        const std::int64_t balance = Scalar(db, "SELECT balance FROM users WHERE id=" + u);
        const std::int64_t ledger = Scalar(db, "SELECT SUM(amount) FROM ledger WHERE user_id=" + u);
        const std::int64_t matches = Scalar(db, "SELECT COUNT(*) FROM matches WHERE user_id=" + u);
        // Amounts are in hundredths: a starting balance of 100000 and a fee of 1.5, matching the
        // configuration of the bench target. Four entries leave 10000000 - 600 = 9999400. The
        // match count must be equal too, so an entry that was stored but whose reply got lost also
        // counts as off.
        if (balance != ledger || balance != 100000 * 100 - p.entries * 150 || matches != p.entries) ++badBalances;
    }
    sqlite3_finalize(find);
    sqlite3_close(db);
    const bool ok = integrity == "ok" && missing == 0 && badBalances == 0;
    std::printf("  consistency: integrity %s, %zu acknowledged saves, %zu missing, %zu balances off -> %s\n",
                integrity.c_str(), acks, missing, badBalances, ok ? "OK" : "FAILED");
    return ok;
}

struct Summary {
    double perSecond = 0, p50 = 0, p99 = 0, max = 0;
    std::int64_t requests = 0, failures = 0;
    std::int64_t fewest = 0;  // requests of the client that made the fewest (0: one was starved)
};

// Merges the latencies of all clients before taking percentiles, since percentiles of single
// clients cannot be averaged. seconds is the measured run time from RunClients, not the requested
// one.
Summary Summarise(const std::vector<Honest>& clients, double seconds) {
    std::vector<double> all;
    Summary s;
    s.fewest = clients.empty() ? 0 : clients[0].requests;
    for (const auto& c : clients) {
        s.fewest = std::min(s.fewest, c.requests);
        all.insert(all.end(), c.ms.begin(), c.ms.end());
        s.requests += c.requests;
        s.failures += c.failures;
    }
    s.perSecond = s.requests / seconds;
    s.p50 = Percentile(all, 0.5);
    s.p99 = Percentile(all, 0.99);
    s.max = Percentile(all, 1.0);
    return s;
}

void Print(const char* what, const Summary& s) {
    std::printf(
        "  %-18s %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  max %7.2f ms  (%lld requests, %lld failed, "
        "fewest by one client %lld)\n",
        what, s.perSecond, s.p50, s.p99, s.max, static_cast<long long>(s.requests), static_cast<long long>(s.failures),
        static_cast<long long>(s.fewest));
}

// Runs `body(client, result, index)` on `n` threads at once; returns the seconds the run took.
template <class Setup, class Body>
double RunClients(int n, int port, std::vector<Honest>& results, Setup setup, Body body) {
    // Discards earlier results and fixes the size before the threads take references to their
    // elements.
    results.assign(static_cast<size_t>(n), Honest{});
    std::atomic<int> ready{0}, setupFailed{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            Client c(port);
            Honest& h = results[static_cast<size_t>(i)];
            if (!setup(c, h)) ++setupFailed;
            // Counted even after a failed setup; otherwise the wait below would not end. Such a
            // client still runs the body.
            ++ready;
            while (!go) std::this_thread::sleep_for(std::chrono::microseconds(100));
            body(c, h, i);
        });
    while (ready < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The clock starts when all clients are set up, so sign-ups stay out of the measured time, and
    // it stops after the slowest thread has been joined.
    const auto t0 = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    if (setupFailed) std::printf("  %d clients could not sign up\n", setupFailed.load());
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Holds idle and slowloris connections open from many loopback addresses, reconnecting each one
// the server closes, until stopped.
class Attackers {
  public:
    // Opens the connections one after another on the calling thread, idle ones first, so Open()
    // tells on return how many succeeded.
    Attackers(int port, int idle, int slow) : port_(port), epoll_(epoll_create1(0)) {
        for (int i = 0; i < idle + slow; ++i) {
            const bool isSlow = i >= idle;
            // Numbers each kind from 0, which gives the last part of the address: 0 to 199 map to
            // 1, 200 to 399 to 2, and 10000 idle connections end at 50.
            const int k = isSlow ? i - idle : i;
            // 200 connections per address (the server's default cap is 256).
            conns_.push_back({-1, isSlow,
                              (isSlow ? "127.0.2." : "127.0.1.") + std::to_string(1 + k / 200), 0});
            Open(conns_.back(), i);
        }
        // Started last: from here on the thread owns conns_ and its descriptors, and the vector no
        // longer grows under the references taken in Run.
        thread_ = std::thread([this] { Run(); });
    }
    // The thread must be joined before the descriptors are closed, because Run may still replace
    // them. It notices stop_ within about one wait of 20 ms.
    ~Attackers() {
        stop_ = true;
        thread_.join();
        for (auto& c : conns_)
            if (c.fd >= 0) close(c.fd);
        close(epoll_);
    }
    int Open() const { return open_; }
    std::int64_t Reconnects() const { return reconnects_; }

  private:
    struct Conn {
        int fd;
        bool slow;
        std::string from;
        std::size_t sent;
    };
    // Used by the constructor and, for replacements, by the thread. A failed connect leaves fd at
    // -1, outside epoll and not counted in open_.
    void Open(Conn& c, int index) {
        c.fd = Connect(port_, c.from.c_str());
        c.sent = 0;
        if (c.fd < 0) return;
        ++open_;
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        // The index is stored rather than a pointer, because conns_ can move its elements while
        // the constructor is still adding to it.
        ev.data.u32 = static_cast<std::uint32_t>(index);
        epoll_ctl(epoll_, EPOLL_CTL_ADD, c.fd, &ev);
    }
    void Run() {
        // The text lacks the blank line that would end the headers. Once it is used up, the
        // padding header simply grows by one letter at a time, so the request stays incomplete.
        static const std::string kDribble = "GET /TermsAndConditions HTTP/1.1\r\nHost: bench\r\nX-Padding: ";
        std::vector<epoll_event> events(1024);
        auto nextByte = Clock::now();
        while (!stop_) {
            // The short timeout lets the loop check stop_ and the next send time even when no
            // connection has events.
            const int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 20);
            for (int e = 0; e < n; ++e) {
                Conn& c = conns_[events[static_cast<size_t>(e)].data.u32];
                char buf[4096];
                // Received bytes are thrown away and the connection kept. Epoll is level-triggered
                // here, so whatever did not fit the buffer is reported again. End of file or an
                // error falls through to the reconnect.
                if (c.fd >= 0 && recv(c.fd, buf, sizeof buf, MSG_DONTWAIT) > 0) continue;
                if (c.fd >= 0) {
                    // Closing the descriptor also removes it from the epoll set, so the
                    // replacement can be registered afresh under the same index.
                    close(c.fd);
                    --open_;
                }
                ++reconnects_;
                Open(c, static_cast<int>(&c - conns_.data()));
            }
            if (Clock::now() >= nextByte) {
                // Advances from the planned time, not from now, so delays in the loop do not lower
                // the average rate of one byte per second.
                nextByte += std::chrono::seconds(1);
                for (auto& c : conns_)
                    if (c.slow && c.fd >= 0) {
                        const char ch = c.sent < kDribble.size() ? kDribble[c.sent] : 'a';
                        // The position moves on only when the byte was taken, so a full send
                        // buffer skips no character. Open resets it, and a new connection starts
                        // the text again.
                        if (send(c.fd, &ch, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++c.sent;
                    }
            }
        }
    }
    int port_;
    int epoll_;
    std::vector<Conn> conns_;
    std::atomic<int> open_{0};
    std::atomic<std::int64_t> reconnects_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The target is expected in the same directory as this program: bin/vanto_server_load gives
// bin/vanto_server_bench_target.
std::string TargetPath(const char* self) {
    return (std::filesystem::path(self).parent_path() / "vanto_server_bench_target").string();
}

}  // namespace

int main(int argc, char** argv) {
    rlimit fds{};
    if (getrlimit(RLIMIT_NOFILE, &fds) == 0 && fds.rlim_cur < fds.rlim_max) {
        fds.rlim_cur = fds.rlim_max;
        setrlimit(RLIMIT_NOFILE, &fds);
    }
    signal(SIGPIPE, SIG_IGN);
    const std::string mode = argc > 1 ? argv[1] : "";
    int connections = 32, idle = 10000, slow = 200;
    double seconds = mode == "resilience" ? 10 : 5;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--connections")
            connections = std::max(1, std::atoi(v.c_str()));
        else if (a == "--seconds")
            seconds = std::atof(v.c_str());
        else if (a == "--idle")
            idle = std::atoi(v.c_str());
        else if (a == "--slowloris")
            slow = std::atoi(v.c_str());
        else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (mode != "throughput" && mode != "resilience" && mode != "hashing") {
        std::fprintf(stderr, "usage: %s throughput|resilience|hashing [options]\n", argv[0]);
        return 2;
    }
    std::printf("descriptor limit %llu, %u cores\n", static_cast<unsigned long long>(fds.rlim_cur),
                std::thread::hardware_concurrency());
    const std::string dir = (std::filesystem::temp_directory_path() / "vanto-server-load").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto deadlineIn = [&] { return Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000)); };
    bool ok = true;
    std::vector<Honest> results;

    if (mode == "throughput") {
        std::printf("throughput, %d connections, %.1f s each\n", connections, seconds);
        const auto perRequest = [](const char* what, Target::Usage a, Target::Usage b, const Summary& s) {
            const double n = std::max<double>(1, static_cast<double>(s.requests));
            std::printf("  %-18s server %.1f us CPU and %.2f waits (voluntary context switches) a request\n", what,
                        (b.cpu - a.cpu) * 1e6 / n, static_cast<double>(b.waits - a.waits) / n);
        };
        // The bound: hello-world answered by a worker, as the API's routes are, then on the loop.
        Summary bounds[2];
        for (int b = 0; b < 2; ++b) {
            Target hello;
            if (!hello.Start({TargetPath(argv[0]), b == 0 ? "hello" : "hello-loop"})) return 1;
            const Clock::time_point until = deadlineIn();
            const Target::Usage before = hello.Used();
            const double took = RunClients(
                connections, hello.port, results, [](Client&, Honest&) { return true; },
                [&](Client& c, Honest& h, int) {
                    const std::string req = GetRequest("/hello");
                    std::string body;
                    while (Clock::now() < until) Timed(h, [&] { return c.Do(req, body) == 200; });
                });
            bounds[b] = Summarise(results, took);
            const Target::Usage after = hello.Used();
            hello.Stop();
            Print(b == 0 ? "hello (bound)" : "hello on the loop", bounds[b]);
            perRequest("", before, after, bounds[b]);
        }
        const Summary& bound = bounds[0];
        Clock::time_point deadline;
        Target::Usage u0, u1;
        double t = 0;

        Target api;
        if (!api.Start({TargetPath(argv[0]), "api", dir})) return 1;
        std::vector<Honest> players;
        deadline = deadlineIn();
        u0 = api.Used();
        t = RunClients(connections, api.port, players, SignUp, [&](Client& c, Honest& h, int) {
            const std::string req = GetRequest("/view_all_tournaments?appGameUid=vanto", h.access);
            std::string body;
            while (Clock::now() < deadline) Timed(h, [&] { return c.Do(req, body) == 200; });
        });
        const Summary list = Summarise(players, t);
        u1 = api.Used();
        Print("tournament list", list);
        perRequest("", u0, u1, list);
        std::printf("  %-18s %8.0f %% of the bound (%.0f %% of hello on the loop)\n", "",
                    100.0 * list.perSecond / bound.perSecond, 100.0 * list.perSecond / bounds[1].perSecond);
        for (auto& p : players) p.ms.clear(), p.requests = p.failures = 0;

        // The play mix on fresh players (their balances are checked afterwards).
        deadline = deadlineIn();
        t = RunClients(connections, api.port, players, SignUp,
                       [&](Client& c, Honest& h, int i) { PlayMix(c, h, i, deadline); });
        const Summary mix = Summarise(players, t);
        Print("play mix (FULL)", mix);
        std::printf("  server peak RSS %ld MB\n", api.RssKb("VmHWM:") / 1024);
        api.Stop();
        ok = Consistent(dir + "/load.db", players) && list.failures == 0 && mix.failures == 0;
    } else if (mode == "hashing") {
        // Argon2id at its interactive cost (the server's default), under two floods of hashing
        // requests; the honest clients only list.
        Target api;
        if (!api.Start({TargetPath(argv[0]), "api", dir})) return 1;
        std::printf("hashing: %d honest clients listing, %.1f s each flood\n", connections, seconds);
        std::string attackerToken;
        {
            Client c(api.port);
            Honest h;
            if (!SignUp(c, h)) return 1;
            attackerToken = h.access;
        }
        const std::string b64chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        auto base64 = [&](const std::string& in) {
            std::string out;
            int val = 0, bits = -6;
            for (unsigned char ch : in) {
                val = (val << 8) + ch;
                bits += 8;
                while (bits >= 0) {
                    out += b64chars[static_cast<size_t>((val >> bits) & 0x3F)];
                    bits -= 6;
                }
            }
            if (bits > -6) out += b64chars[static_cast<size_t>(((val << 8) >> (bits + 8)) & 0x3F)];
            while (out.size() % 4) out += '=';
            return out;
        };
        for (int flood = 0; flood < 2; ++flood) {
            const int attackers = flood == 0 ? 250 : 256;
            std::atomic<bool> stop{false};
            std::atomic<std::int64_t> sent{0}, busy{0}, refused{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < attackers; ++i)
                threads.emplace_back([&, i] {
                    // One address for the one guest; 64 for the log-ins (the honest clients are on 127.0.0.1).
                    Client c(api.port, flood == 0 ? "127.0.4.1" : "127.0.3." + std::to_string(1 + i % 64));
                    std::string body;
                    for (int n = 0; !stop; ++n) {
                        const std::string email = "a" + std::to_string(i) + "-" + std::to_string(n) + "@example.com";
                        std::string req;
                        if (flood == 0) {
                            const std::string b = json{{"email", email}}.dump();
                            req = "POST /register_usernamepassword HTTP/1.1\r\nHost: bench\r\nAuthorization: Bearer " +
                                  attackerToken + "\r\nQuorvix: " + base64(email + ":attacker-password") +
                                  "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(b.size()) +
                                  "\r\n\r\n" + b;
                        } else {
                            req = "POST /login?appGameUid=vanto HTTP/1.1\r\nHost: bench\r\nAuthorization: Basic " +
                                  base64(email + ":wrong-password") +
                                  "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
                        }
                        const int status = c.Do(req, body);
                        ++sent;
                        if (status == 429) ++busy;
                        if (status == 200 && body.find("\"success\":\"false\"") != std::string::npos) ++refused;
                        if (status == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::vector<Honest> players;
            const Clock::time_point deadline = deadlineIn();
            const double t = RunClients(connections, api.port, players, SignUp, [&](Client& c, Honest& h, int) {
                const std::string req = GetRequest("/view_all_tournaments?appGameUid=vanto", h.access);
                std::string body;
                while (Clock::now() < deadline) Timed(h, [&] { return c.Do(req, body) == 200; });
            });
            stop = true;
            for (auto& th : threads) th.join();
            const Summary list = Summarise(players, t);
            Print(flood == 0 ? "list, 250 sign-ups" : "list, 256 log-ins", list);
            std::printf("  %-18s %lld attacking requests: %lld answered 429, %lld refused\n", "",
                        static_cast<long long>(sent.load()), static_cast<long long>(busy.load()),
                        static_cast<long long>(refused.load()));
            ok = ok && list.failures == 0;
        }
        api.Stop();
    } else {
        Target api;
        if (!api.Start({TargetPath(argv[0]), "api", dir})) return 1;
        const long rssBefore = api.RssKb();
        std::printf("resilience: %d idle + %d slowloris connections, %d honest clients, %.1f s\n", idle, slow,
                    connections, seconds);
        Attackers attackers(api.port, idle, slow);
        std::printf("  attackers connected: %d open\n", attackers.Open());
        std::atomic<bool> sampling{true};
        long peak = 0;
        std::thread sampler([&] {
            while (sampling) {
                peak = std::max(peak, api.RssKb());
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        std::vector<Honest> players;
        Clock::time_point deadline = deadlineIn();
        const double t = RunClients(connections, api.port, players, SignUp,
                                    [&](Client& c, Honest& h, int i) { PlayMix(c, h, i, deadline); });
        const int heldAtEnd = attackers.Open();
        sampling = false;
        sampler.join();
        const Summary mix = Summarise(players, t);
        Print("honest play mix", mix);
        std::printf("  attackers open at the end %d, reconnects %lld; server RSS %ld MB before, peak %ld MB\n",
                    heldAtEnd, static_cast<long long>(attackers.Reconnects()), rssBefore / 1024, peak / 1024);
        api.Stop();
        ok = Consistent(dir + "/load.db", players) && mix.failures == 0;
    }
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
