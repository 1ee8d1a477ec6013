// The HTTP layer under hostile connections: idle and dribbling connections do not stop others
// being served, a body is refused from its declared length, pipelined requests are answered in
// order, connections per address are capped, and Stop() does not wait for idle connections.
#include "tests/server/ServerFixture.h"
#include "server/Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

namespace server::test {
namespace {

// A plain TCP connection to the server, optionally from another loopback address (127.0.0.x).
class Conn {
  public:
    explicit Conn(int port, const char* from = nullptr) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        timeval tv{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Conn() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }
    bool Send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything until the peer closes or five seconds pass without a byte.
    std::string ReadAll() {
        std::string got;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return got;
            got.append(buf, static_cast<std::size_t>(n));
        }
    }
    // Replies with a Content-Length until `count` have arrived (or the connection ends); each is
    // returned whole.
    std::vector<std::string> ReadReplies(std::size_t count) {
        std::vector<std::string> replies;
        char buf[4096];
        while (replies.size() < count) {
            const std::size_t head = pending_.find("\r\n\r\n");
            if (head != std::string::npos) {
                const std::size_t cl = pending_.find("Content-Length: ");
                const std::size_t need =
                    head + 4 + (cl < head ? std::strtoul(pending_.c_str() + cl + 16, nullptr, 10) : 0);
                if (pending_.size() >= need) {
                    replies.push_back(pending_.substr(0, need));
                    pending_.erase(0, need);
                    continue;
                }
            }
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            pending_.append(buf, static_cast<std::size_t>(n));
        }
        return replies;
    }
    // True when the server has closed the connection (a read returns end of stream).
    bool ClosedByPeer() {
        char c;
        return ::recv(fd_, &c, 1, 0) == 0;
    }

  private:
    int fd_;
    bool connected_ = false;
    std::string pending_;
};

int Status(const std::string& reply) {
    return reply.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(reply.c_str() + 9) : 0;
}

const std::string kTerms = "GET /TermsAndConditions HTTP/1.1\r\nHost: x\r\n\r\n";

class ConnectionsTest : public ServerTest {
  protected:
    void ModifyOptions(ServerOptions& o) override {
        o.threads = 4;
        o.maxConnectionsPerAddress = 1000;
        o.keepAliveSeconds = 60;  // idle connections would outlive the test if Stop() waited for them
        o.headerSeconds = 1;
    }
};

// Hundreds of idle connections and connections that send their headers a byte at a time take no
// worker: a normal request on another connection is answered, and Stop() returns at once.
TEST_F(ConnectionsTest, IdleAndDribblingConnectionsDoNotStopOthers) {
    std::vector<std::unique_ptr<Conn>> idle, dribbling;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<Conn>(srv->Port()));
        ASSERT_TRUE(idle.back()->Connected()) << i;
    }
    for (int i = 0; i < 20; ++i) {
        dribbling.push_back(std::make_unique<Conn>(srv->Port()));
        ASSERT_TRUE(dribbling.back()->Send("GET /Privacy HTTP/1.1\r\nHo"));
    }
    // Keep-alive connections that were served, then start a request and stop.
    for (int i = 0; i < 20; ++i) {
        auto& c = idle[static_cast<size_t>(i)];
        ASSERT_TRUE(c->Send(kTerms));
        ASSERT_EQ(Status(c->ReadReplies(1).at(0)), 200) << i;
        ASSERT_TRUE(c->Send("GET /Privacy HTTP/1.1\r\n"));
    }
    Reply r = Get("/TermsAndConditions");
    EXPECT_EQ(r.status, 200);
    Player p = NewGuest();
    EXPECT_FALSE(Tournaments(p).empty());

    // The half-sent requests are closed at the header deadline (one second here), without an answer.
    for (auto& c : dribbling) EXPECT_TRUE(c->ClosedByPeer());
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(idle[static_cast<size_t>(i)]->ClosedByPeer()) << i;
    idle.erase(idle.begin(), idle.begin() + 20);

    const auto t0 = std::chrono::steady_clock::now();
    cli.reset();
    srv->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    for (auto& c : idle) EXPECT_TRUE(c->ClosedByPeer());
}

// A declared length over the limit is answered with 413 before any of the body is sent, and the
// connection closed; a small body over the limit is read past, so the connection stays usable.
TEST_F(ConnectionsTest, BodiesAreRefusedFromTheirDeclaredLength) {
    Player p = NewGuest();
    const std::string auth = "Authorization: Bearer " + p.access + "\r\n";
    struct Case {
        const char* what;
        std::string path, length;
        bool keepsConnection;
    } cases[] = {
        {"JSON route", "/save_game_scores", "99999999999999", false},
        {"upload route", "/image_upload", "99999999999999", false},
        {"unknown route", "/no/such/route", "99999999999999", false},
        {"just over the JSON limit", "/save_game_scores", "5000", true},
    };
    for (const Case& c : cases) {
        Conn conn(srv->Port());
        ASSERT_TRUE(conn.Send("POST " + c.path + " HTTP/1.1\r\nHost: x\r\n" + auth +
                              "Content-Type: application/json\r\nContent-Length: " + c.length + "\r\n\r\n"))
            << c.what;
        if (c.keepsConnection) {
            ASSERT_TRUE(conn.Send(std::string(std::stoul(c.length), ' ')));
            ASSERT_TRUE(conn.Send(kTerms));
            const auto replies = conn.ReadReplies(2);
            ASSERT_EQ(replies.size(), 2u) << c.what;
            EXPECT_EQ(Status(replies[0]), 413) << c.what;
            EXPECT_EQ(Status(replies[1]), 200) << c.what;
        } else {
            const std::string got = conn.ReadAll();  // the server closes: no body is awaited
            EXPECT_EQ(Status(got), 413) << c.what << ": " << got.substr(0, 80);
            EXPECT_NE(got.find("Connection: close"), std::string::npos) << c.what;
            EXPECT_NE(got.find("\"success\":\"false\""), std::string::npos) << c.what;
        }
    }
    // A client that asks before sending gets the refusal instead of "100 Continue".
    Conn asking(srv->Port());
    ASSERT_TRUE(asking.Send("POST /save_game_scores HTTP/1.1\r\nHost: x\r\n" + auth +
                            "Expect: 100-continue\r\nContent-Length: 5000\r\n\r\n"));
    EXPECT_EQ(Status(asking.ReadAll()), 413);
}

// Several requests sent in one go, one with a body, are answered in the order they were sent.
TEST_F(ConnectionsTest, PipelinedRequestsAreAnsweredInOrder) {
    Player p = NewGuest();
    const std::string auth = "Authorization: Bearer " + p.access + "\r\n";
    const std::string save = R"({"token":"nope","score":"1"})";
    Conn conn(srv->Port());
    ASSERT_TRUE(conn.Send("GET /show_credit HTTP/1.1\r\nHost: x\r\n" + auth + "\r\n" +
                          "POST /save_game_scores HTTP/1.1\r\nHost: x\r\n" + auth +
                          "Content-Type: application/json\r\nContent-Length: " + std::to_string(save.size()) +
                          "\r\n\r\n" + save + "GET /Privacy HTTP/1.1\r\nHost: x\r\n\r\n" +
                          "GET /no/such/route HTTP/1.1\r\nHost: x\r\n\r\n" + kTerms));
    const auto replies = conn.ReadReplies(5);
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_NE(replies[0].find("\"credits\""), std::string::npos) << replies[0];
    EXPECT_NE(replies[1].find("\"success\":\"false\""), std::string::npos) << replies[1];
    EXPECT_NE(replies[2].find("Privacy Policy"), std::string::npos) << replies[2];
    EXPECT_EQ(Status(replies[3]), 404);
    EXPECT_NE(replies[4].find("Terms of Use"), std::string::npos) << replies[4];
}

// A route's quick answer is given on the event loop while the only worker is held; a request it
// declines, or one it throws on, goes to the worker as usual.
TEST(QuickAnswers, AreGivenOnTheLoopWhileEveryWorkerIsHeld) {
    web::Server http;
    http.limits.workers = 1;
    http.limits.ioThreads = 1;
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> holding{false};
    http.Get("/hold", [&](const web::Request&, web::Response& res) {
        holding = true;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
        res.set_content("held", "text/plain");
    });
    http.Get("/quick", [](const web::Request&, web::Response& res) { res.set_content("worker", "text/plain"); });
    http.SetQuick("/quick", [](const web::Request& req, web::Response& res) {
        if (req.has_param("decline")) return false;
        if (req.has_param("throw")) throw std::runtime_error("no quick answer");
        res.set_content("loop", "text/plain");
        return true;
    });
    const int port = http.Listen("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    Conn held(port);
    ASSERT_TRUE(held.Send("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n"));
    for (int i = 0; i < 500 && !holding; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(holding);

    Conn quick(port);
    ASSERT_TRUE(quick.Send("GET /quick HTTP/1.1\r\nHost: x\r\n\r\nGET /quick HTTP/1.1\r\nHost: x\r\n\r\n"));
    const auto answers = quick.ReadReplies(2);  // pipelined, both from the loop
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& a : answers) {
        EXPECT_EQ(Status(a), 200);
        EXPECT_TRUE(a.ends_with("\r\n\r\nloop")) << a;
    }

    Conn declined(port), thrown(port);
    ASSERT_TRUE(declined.Send("GET /quick?decline=1 HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(thrown.Send("GET /quick?throw=1 HTTP/1.1\r\nHost: x\r\n\r\n"));
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    const auto h = held.ReadReplies(1), d = declined.ReadReplies(1), t = thrown.ReadReplies(1);
    ASSERT_EQ(h.size() + d.size() + t.size(), 3u);
    EXPECT_TRUE(h[0].ends_with("held"));
    EXPECT_TRUE(d[0].ends_with("worker")) << d[0];
    EXPECT_TRUE(t[0].ends_with("worker")) << t[0];
    http.Stop();
}

class AddressCapTest : public ServerTest {
  protected:
    void ModifyOptions(ServerOptions& o) override { o.maxConnectionsPerAddress = 4; }
};

// One address holds at most four connections (the fixture's client is one); another address is
// served meanwhile, and a closed connection frees its place.
TEST_F(AddressCapTest, ConnectionsPerAddressAreCapped) {
    ASSERT_EQ(Get("/TermsAndConditions").status, 200);  // the fixture's keep-alive connection
    std::vector<std::unique_ptr<Conn>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<Conn>(srv->Port()));
        ASSERT_TRUE(held.back()->Send(kTerms));
        ASSERT_EQ(Status(held.back()->ReadReplies(1).at(0)), 200) << i;
    }
    Conn over(srv->Port());
    over.Send(kTerms);
    EXPECT_EQ(Status(over.ReadAll()), 503);

    Conn other(srv->Port(), "127.0.0.2");
    ASSERT_TRUE(other.Connected());
    ASSERT_TRUE(other.Send(kTerms));
    EXPECT_EQ(Status(other.ReadReplies(1).at(0)), 200);

    held.pop_back();
    std::string got;
    for (int attempt = 0; attempt < 50 && Status(got) != 200; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // until the server saw the close
        Conn again(srv->Port());
        again.Send(kTerms);
        const auto replies = again.ReadReplies(1);
        got = replies.empty() ? "" : replies[0];
    }
    EXPECT_EQ(Status(got), 200);
}

// A body sent a byte at a time has a deadline for the whole: one second here, extended only while
// at least 1,000 bytes a second arrive; so a byte now and then does not hold the connection.
class SlowBodyTest : public ServerTest {
  protected:
    void ModifyOptions(ServerOptions& o) override {
        o.threads = 4;
        o.keepAliveSeconds = 60;
        o.bodyChunkSeconds = 10;
        o.bodySeconds = 1;
        o.bodyMinBytesPerSecond = 1000;
    }
};

std::string SlowPost(const std::string& auth, std::size_t length) {
    return "POST /save_game_scores HTTP/1.1\r\nHost: x\r\n" + auth +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n{";
}

// True when the peer has closed (or reset) the connection; false while it is open and quiet.
bool Gone(int fd) {
    char c;
    const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST_F(SlowBodyTest, ABodyDribbledByteByByteIsCutOff) {
    Player p = NewGuest();
    Conn conn(srv->Port());
    ASSERT_TRUE(conn.Send(SlowPost("Authorization: Bearer " + p.access + "\r\n", 2000)));
    bool open = true;
    for (int i = 0; i < 30 && open; ++i) {  // three seconds of a byte every 100 ms
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        open = conn.Send(" ") && !Gone(conn.Fd());
    }
    EXPECT_FALSE(open);
    EXPECT_EQ(Get("/TermsAndConditions").status, 200);
}

// A server full of connections that send next to nothing sheds the one that has sent least for
// longest when a new connection comes, so the new one is served, not refused or left waiting.
class FullServerTest : public ServerTest {
  protected:
    void ModifyOptions(ServerOptions& o) override {
        o.threads = 4;
        o.keepAliveSeconds = 60;
        o.headerSeconds = 60;
        o.bodyChunkSeconds = 60;
        o.bodySeconds = 60;
        o.maxConnections = 40;
        o.maxConnectionsPerAddress = 10;
    }
};

TEST_F(FullServerTest, ANewConnectionIsServedWhenSlowOnesHoldEverySlot) {
    std::vector<std::unique_ptr<Conn>> attackers;
    for (int a = 0; a < 4; ++a)
        for (int i = 0; i < 10; ++i) {
            attackers.push_back(std::make_unique<Conn>(srv->Port(), ("127.0.0." + std::to_string(a + 2)).c_str()));
            ASSERT_TRUE(attackers.back()->Send(SlowPost("", 1000))) << a << " " << i;
        }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // all 40 accepted and waiting
    for (int round = 0; round < 3; ++round) {
        Conn honest(srv->Port());
        ASSERT_TRUE(honest.Send(kTerms));
        const auto replies = honest.ReadReplies(1);
        ASSERT_EQ(replies.size(), 1u) << round;
        EXPECT_EQ(Status(replies[0]), 200) << round;
    }
    int shed = 0;
    for (auto& c : attackers) shed += Gone(c->Fd());
    EXPECT_GE(shed, 1);
}

// The picture upload checks its token from the headers, before any of the body is read.
TEST_F(ConnectionsTest, AnUploadWithoutAValidTokenIsRefusedBeforeItsBody) {
    Conn conn(srv->Port());
    ASSERT_TRUE(conn.Send("POST /image_upload HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer nope\r\n"
                          "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 60000\r\n\r\n"));
    const std::string got = conn.ReadAll();
    EXPECT_EQ(Status(got), 401) << got.substr(0, 80);
}

// Bodies in flight share one memory budget: an upload that would take it past is refused at once
// (503) while the others go on.
class BodyBudgetTest : public ServerTest {
  protected:
    void ModifyOptions(ServerOptions& o) override {
        o.threads = 4;
        o.bodyMemoryBytes = 150 * 1024;
    }
};

TEST_F(BodyBudgetTest, BodiesInFlightShareOneMemoryBudget) {
    Player p = NewGuest();
    const std::string head = "POST /image_upload HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + p.access +
                             "\r\nContent-Type: multipart/form-data; boundary=b\r\nContent-Length: 60000\r\n\r\n";
    std::vector<std::unique_ptr<Conn>> uploads;
    for (int i = 0; i < 2; ++i) {
        uploads.push_back(std::make_unique<Conn>(srv->Port()));
        ASSERT_TRUE(uploads.back()->Send(head + std::string(1000, 'x')));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Conn third(srv->Port());
    ASSERT_TRUE(third.Send(head));
    const std::string got = third.ReadAll();
    EXPECT_EQ(Status(got), 503) << got.substr(0, 80);
    for (auto& c : uploads) EXPECT_FALSE(Gone(c->Fd()));
}

}  // namespace
}  // namespace server::test

// The handlers answer in the caller's thread without a socket as they do over one: the route, its
// body limit, the session and the error replies.
TEST(InProcessAnswer, DrivesTheHandlersWithoutASocket) {
    const auto dir = std::filesystem::temp_directory_path() / ("vanto-answer-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    server::ServerOptions o;
    o.dbPath = (dir / "quorvix.db").string();
    o.configJson = R"({"games":["vanto"]})";
    o.synchronousFull = false;
    server::GameApiServer srv(o);
    ASSERT_TRUE(srv.Start());
    const auto guest =
        srv.Answer("POST", "/register_newuser?appGameUid=vanto", {{"Content-Type", "application/json"}}, "{}");
    ASSERT_EQ(guest.status, 200) << guest.body;
    const auto j = nlohmann::json::parse(guest.body);
    const std::string token = j["data"]["token"];
    EXPECT_EQ(srv.Answer("GET", "/show_credit", {{"Authorization", "Bearer " + token}}, "").status, 200);
    EXPECT_EQ(srv.Answer("GET", "/show_credit", {{"Authorization", "Bearer nonsense"}}, "").status, 401);
    const auto missing = srv.Answer("GET", "/no/such/route", {}, "");
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.body.empty());
    EXPECT_EQ(srv.Answer("POST", "/login?appGameUid=vanto", {}, std::string(1 << 20, 'x')).status, 413);
    srv.Stop();
    std::filesystem::remove_all(dir);
}
