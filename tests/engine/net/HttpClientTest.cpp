/*
 * Runs HttpClient over real loopback sockets and checks what it sends, what it reports and when it
 * calls back. LoopbackServer scripts the replies, CaptureServer keeps the raw request bytes, and
 * FreePort supplies an address where connecting is refused. Fetch turns the callback interface
 * into a blocking call by driving the client until idle; the tests for concurrency and cancelling
 * call Send themselves. Callbacks run inside the polling calls on the test's own thread, so they
 * write to captured locals without a lock. Servers are declared before the clients that use them,
 * so the clients are destroyed first.
 */
#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using engine::net::HttpClient;
using engine::net::HttpClientSettings;
using engine::net::HttpMethod;
using engine::net::HttpRequest;
using engine::net::HttpResponse;

namespace {

// Status errors begin with their code, as in "404 Not Found", so a text without digits cannot be
// mistaken for one. The cast matters because isdigit is undefined for negative char values.
bool HasDigit(const std::string& s) {
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A cpp-httplib server on a free loopback port, scripted per path.
class LoopbackServer {
  public:
    // Routes are registered and the port is bound before the thread starts, so Url is correct from
    // the outset. The constructor returns only once the server is running, so a test can connect
    // at once and the destructor's stop() meets a running server.
    LoopbackServer() {
        server_.set_tcp_nodelay(true);
        server_.Get(R"(/delay/(\d+))", [](const httplib::Request& rq, httplib::Response& rs) {
            // The captured digits are the delay in milliseconds: /delay/400 sleeps 400 ms and
            // answers "after 400", which lets a test tell replies apart by their body.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(rq.matches[1])));
            rs.set_content("after " + std::string(rq.matches[1]), "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& rs) {
            // Waits up to 300 x 10 ms = 3 s, in short slices so that stopping_ can end it early.
            // One long sleep would hold up the destructor, since the server waits for its running
            // handlers.
            for (int i = 0; i < 300 && !stopping_; ++i) std::this_thread::sleep_for(10ms);
            rs.set_content("late", "text/plain");
        });
        server_.Get("/empty", [](const httplib::Request&, httplib::Response& rs) { rs.status = 200; });
        server_.Get("/missing-json", [](const httplib::Request&, httplib::Response& rs) {
            rs.status = 404;
            rs.set_content(R"({"success":"false","message":"No such tournament"})", "application/json");
        });
        server_.Get("/missing-bare", [](const httplib::Request&, httplib::Response& rs) { rs.status = 404; });
        server_.Get("/silent-500", [](const httplib::Request&, httplib::Response& rs) { rs.status = 500; });
        server_.Get("/unauthorized", [](const httplib::Request&, httplib::Response& rs) {
            rs.status = 401;
            rs.set_content(R"({"message":"expired"})", "application/json");
        });
        server_.Get("/big", [](const httplib::Request&, httplib::Response& rs) {
            // 8 MiB plus one byte, 8388609 in all: the smallest body over the client's default
            // limit.
            rs.set_content(std::string((8u << 20) + 1, 'x'), "text/plain");
        });
        server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& rs) {
            // A chunked reply carries no Content-Length, so the client can find out its size only
            // by counting as it arrives. The total is 16 pieces of 16 KiB, 262144 bytes.
            rs.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                const std::string piece(16 * 1024, 'y');
                for (int i = 0; i < 16; ++i)
                    if (!sink.write(piece.data(), piece.size())) return false;
                sink.done();
                return true;
            });
        });
        server_.Post("/upload", [](const httplib::Request& rq, httplib::Response& rs) {
            // Echoes the transfer encoding and the body in one string, so a single comparison
            // covers both how the upload was sent and what arrived.
            rs.set_content(rq.get_header_value("Transfer-Encoding") + "|" + rq.body, "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~LoopbackServer() {
        // The flag goes first so that a waiting /slow handler returns; stop() then ends the
        // listening loop, and only after that can join() return.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    // Atomic because the test's thread sets it while a handler thread reads it.
    std::atomic<bool> stopping_{false};
    int port_ = 0;
};

// A bare socket that records the exact bytes of one request and answers 200 with an empty body.
class CaptureServer {
  public:
    // Serves a single connection. The zeroed address asks the kernel for any free port, which
    // getsockname reads back. Listening starts before the thread does, so a client can connect
    // even if accept has not been reached yet.
    CaptureServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        listen(fd_, 1);
        thread_ = std::thread([this] {
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            for (;;) {
                // Completeness is tested before each recv, because another recv after the last
                // byte would block while the client waits for its reply. The request is whole once
                // the headers, the 4 bytes of the blank line and the declared body are there; a
                // 17-byte body needs end + 4 + 17 bytes. Without a Content-Length the body counts
                // as empty.
                const auto end = captured_.find("\r\n\r\n");
                if (end != std::string::npos) {
                    const auto cl = captured_.find("Content-Length: ");
                    const size_t body = cl == std::string::npos ? 0 : std::stoul(captured_.substr(cl + 16));
                    if (captured_.size() >= end + 4 + body) break;
                }
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                captured_.append(buf, static_cast<size_t>(n));
            }
            const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            send(c, reply.data(), reply.size(), 0);
            close(c);
        });
    }
    ~CaptureServer() {
        // On Linux this wakes an accept that is still waiting, so join() returns even if no client
        // ever connected.
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Valid once the client has seen the reply.
    const std::string& Captured() const { return captured_; }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    // Grows only before the reply is sent, which is why Captured() may be read without a lock
    // after the reply has arrived.
    std::string captured_;
};

// A loopback port that was free a moment ago; nobody listens there.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose. The socket is bound but never listens, and the number stays
    // in the local address after the close.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Sets the URL alone, so the method, timeouts and headers keep the defaults of HttpRequest.
HttpRequest Get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

// Sends one request and blocks until the client is idle, which includes any other exchange in
// flight on the same client. On failure it returns a default-constructed response in addition to
// the failed expectations.
HttpResponse Fetch(HttpClient& client, HttpRequest request) {
    HttpResponse out;
    bool done = false;
    const auto id = client.Send(std::move(request), [&](const HttpResponse& r) {
        out = r;
        done = true;
    });
    EXPECT_TRUE(client.RunUntilIdle(10s));
    EXPECT_TRUE(done);
    // The callback refers to locals of this function, so a request still pending must be cancelled
    // before they go out of scope. This is also why the checks above are EXPECT and not ASSERT,
    // which would need a void function.
    if (!done) client.Cancel(id);
    return out;
}

}  // namespace

TEST(HttpClient, ConcurrentRequestsCompleteInAnyOrderOnThePollingThread) {
    LoopbackServer server;
    HttpClient client;
    std::vector<std::string> order;
    const auto caller = std::this_thread::get_id();
    // Sent first but finishing last: the 10 ms reply overtakes it, and so does the 1 ms request
    // started from that reply's callback.
    client.Send(Get(server.Url("/delay/400")), [&](const HttpResponse& r) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        order.push_back(r.body);
    });
    client.Send(Get(server.Url("/delay/10")), [&](const HttpResponse& r) {
        order.push_back(r.body);
        // A callback may start the next exchange (the transport repeats a request this way).
        client.Send(Get(server.Url("/delay/1")), [&](const HttpResponse& r2) { order.push_back(r2.body); });
    });
    EXPECT_EQ(client.InFlight(), 2u);
    client.Poll();  // non-blocking: nothing can have finished yet
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(client.RunUntilIdle(10s));
    EXPECT_EQ(order, (std::vector<std::string>{"after 10", "after 1", "after 400"}));
}

TEST(HttpClient, StatusOutside2xxIsAnErrorThatBeginsWithTheCode) {
    LoopbackServer server;
    HttpClient client;
    struct Case {
        const char* path;
        long status;
        const char* error;
        const char* body;
    };
    const Case cases[] = {
        {"/empty", 200, "", ""},
        {"/missing-json", 404, "404 Not Found", R"({"success":"false","message":"No such tournament"})"},
        {"/missing-bare", 404, "404 Not Found", ""},
        {"/silent-500", 500, "500 Internal Server Error", ""},
        {"/unauthorized", 401, "401 Unauthorized", R"({"message":"expired"})"},
    };
    for (const auto& c : cases) {
        // One client serves every row, so anything left over from an earlier exchange would show:
        // /missing-bare must have an empty body right after /missing-json delivered one.
        const HttpResponse r = Fetch(client, Get(server.Url(c.path)));
        EXPECT_EQ(r.statusCode, c.status) << c.path;
        EXPECT_EQ(r.error, c.error) << c.path;
        EXPECT_EQ(r.body, c.body) << c.path;
        EXPECT_EQ(r.Ok(), c.status == 200) << c.path;
    }
}

TEST(HttpClient, NetworkFailuresCarryNoStatusAndNoDigits) {
    LoopbackServer server;
    HttpClient client;

    HttpRequest slow = Get(server.Url("/slow"));
    // Far below the 3 s the handler may take, so the client has to give up by itself.
    slow.totalTimeout = 200ms;
    const HttpResponse timedOut = Fetch(client, slow);
    EXPECT_FALSE(timedOut.Ok());
    EXPECT_EQ(timedOut.statusCode, 0);
    EXPECT_FALSE(HasDigit(timedOut.error)) << timedOut.error;

    const int port = FreePort();
    const HttpResponse refused = Fetch(client, Get("http://127.0.0.1:" + std::to_string(port) + "/x"));
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(refused.statusCode, 0);
    // The URL is full of digits, so this also fails if the error text repeats the address or port.
    EXPECT_FALSE(HasDigit(refused.error)) << refused.error;
    EXPECT_NE(refused.error, timedOut.error);
}

TEST(HttpClient, OversizedBodiesAreAbortedAndReportedAsErrors) {
    LoopbackServer server;
    {
        HttpClient client;  // default limit: 8 MiB, announced by Content-Length
        const HttpResponse r = Fetch(client, Get(server.Url("/big")));
        EXPECT_FALSE(r.Ok());
        EXPECT_FALSE(HasDigit(r.error)) << r.error;
        EXPECT_TRUE(r.body.empty());
    }
    {
        HttpClientSettings small;
        // The limit is 102400 bytes. Six pieces make 98304 and still fit; the seventh brings
        // 114688 and goes over. What had arrived by then must not be handed out as a body.
        small.maxBodyBytes = 100 * 1024;  // the chunked reply grows past it while streaming
        HttpClient client(small);
        const HttpResponse r = Fetch(client, Get(server.Url("/big-chunked")));
        EXPECT_FALSE(r.Ok());
        EXPECT_TRUE(r.body.empty());
        // Exactly the size of the reply, 262144 bytes: a body equal to the limit is accepted.
        small.maxBodyBytes = 256 * 1024;
        HttpClient roomy(small);
        EXPECT_EQ(Fetch(roomy, Get(server.Url("/big-chunked"))).body.size(), 256u * 1024);
    }
}

TEST(HttpClient, SendsExactlyTheGivenHeadersInOrderAndTheBodyBytes) {
    CaptureServer capture;
    HttpClient client;
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = capture.Url("/save?x=1");
    // The order is deliberately not alphabetical, and one value is empty, to show that the client
    // neither sorts headers nor drops an empty one.
    r.headers = {
        {"Zeta", "1"}, {"Content-Type", "application/json"}, {"NotificationsId", ""}, {"Alpha", "a b"}};
    r.body = R"({"score":"1E+07"})";
    EXPECT_TRUE(Fetch(client, r).Ok());
    const std::string& w = capture.Captured();
    EXPECT_TRUE(w.starts_with("POST /save?x=1 HTTP/1.1\r\n")) << w;
    // Each search starts at a line break so that it matches a whole header name. The empty header
    // is matched only up to its colon, leaving open whether a space follows.
    const size_t zeta = w.find("\r\nZeta: 1\r\n"), type = w.find("\r\nContent-Type: application/json\r\n"),
                 empty = w.find("\r\nNotificationsId:"), alpha = w.find("\r\nAlpha: a b\r\n");
    ASSERT_NE(zeta, std::string::npos) << w;
    ASSERT_NE(empty, std::string::npos) << w;
    EXPECT_LT(zeta, type);
    EXPECT_LT(type, empty);
    EXPECT_LT(empty, alpha);
    EXPECT_EQ(w.find("Accept:"), std::string::npos) << "no default Accept header";
    // An Expect header would ask for an interim reply, which CaptureServer never sends.
    EXPECT_EQ(w.find("Expect:"), std::string::npos);
    EXPECT_TRUE(w.ends_with("\r\n\r\n" + r.body)) << w;
}

TEST(HttpClient, GetWithoutHeadersSendsNoContentTypeOrAccept) {
    CaptureServer capture;
    HttpClient client;
    EXPECT_TRUE(Fetch(client, Get(capture.Url("/Privacy"))).Ok());
    const std::string& w = capture.Captured();
    EXPECT_TRUE(w.starts_with("GET /Privacy HTTP/1.1\r\nHost: 127.0.0.1:")) << w;
    // Searched without a colon, so Accept-Encoding and its relatives are ruled out as well.
    EXPECT_EQ(w.find("Accept"), std::string::npos) << w;
    EXPECT_EQ(w.find("Content-Type"), std::string::npos) << w;
    EXPECT_EQ(w.find("User-Agent"), std::string::npos) << w;
}

TEST(HttpClient, ChunkedUploadArrivesWhole) {
    LoopbackServer server;
    HttpClient client;
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = server.Url("/upload");
    r.chunked = true;
    r.headers = {{"Content-Type", "application/octet-stream"}};
    // The NUL bytes would cut the body short if it were handled as a C string, and the trailing
    // "end" proves that the last of the 200003 bytes arrived.
    r.body = std::string(200000, '\0') + "end";
    const HttpResponse got = Fetch(client, r);
    ASSERT_TRUE(got.Ok()) << got.error;
    EXPECT_EQ(got.body, "chunked|" + r.body);
}

TEST(HttpClient, CancelledRequestsNeverCallBack) {
    LoopbackServer server;
    HttpClient client;
    int cancelledCalls = 0, otherCalls = 0;
    const auto id =
        client.Send(Get(server.Url("/delay/100")), [&](const HttpResponse&) { ++cancelledCalls; });
    // Finishes 50 ms after the cancelled request would have, so the client is still running when a
    // stray callback could come.
    client.Send(Get(server.Url("/delay/150")), [&](const HttpResponse&) { ++otherCalls; });
    client.Poll();
    EXPECT_TRUE(client.Cancel(id));
    // The id is no longer in flight, so a second cancel reports false.
    EXPECT_FALSE(client.Cancel(id));
    ASSERT_TRUE(client.RunUntilIdle(10s));
    EXPECT_EQ(cancelledCalls, 0);
    EXPECT_EQ(otherCalls, 1);
}

TEST(HttpClient, RequestsThatCannotStartFailThroughTheCallback) {
    HttpClient client;
    HttpRequest injected = Get("http://127.0.0.1:1/x");
    // The line break inside the value would end this header and begin another on the wire. The
    // request must fail, and its error must not repeat the value.
    injected.headers = {{"Authorization", "Bearer a\r\nX-Evil: 1"}};
    const HttpResponse bad = Fetch(client, injected);
    EXPECT_FALSE(bad.Ok());
    EXPECT_EQ(bad.error.find("Bearer"), std::string::npos);

    EXPECT_FALSE(Fetch(client, Get("file:///etc/passwd")).Ok());

    HttpClientSettings settings;
    settings.extraCaFile = "/nonexistent/ca.pem";
    HttpClient strict(settings);
    const HttpResponse noCa = Fetch(strict, Get("https://127.0.0.1:1/"));
    EXPECT_FALSE(noCa.Ok());
    EXPECT_FALSE(HasDigit(noCa.error));
}

TEST(HttpClient, NoHeaderValueReachesTheLog) {
    LoopbackServer server;
    std::vector<std::string> lines;
    // The sink writes into a local vector, so it has to be removed before the test returns.
    const int sink =
        engine::Log::AddSink([&](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
    engine::Log::SetStderr(false);
    // Debug level lets the most detailed messages reach the sink, where a header value would be
    // likeliest to appear.
    engine::Log::SetMinLevel(engine::LogLevel::Debug);
    {
        // The inner scope destroys the client while the sink is still attached, so lines logged
        // during its destruction are checked too. The three URLs cover an error status, a success
        // and a refused connection.
        HttpClient client;
        for (const std::string& url : {server.Url("/unauthorized"), server.Url("/empty"),
                                       "http://127.0.0.1:" + std::to_string(FreePort()) + "/x"}) {
            HttpRequest r = Get(url);
            r.headers = {{"Authorization", "Bearer s3cr3tAccess"}, {"Quorvix", "c2VjcmV0Q3JlZA=="}};
            Fetch(client, r);
        }
    }
    engine::Log::SetMinLevel(engine::LogLevel::Info);
    engine::Log::SetStderr(true);
    engine::Log::RemoveSink(sink);
    EXPECT_FALSE(lines.empty());   // the exchanges were logged...
    for (const auto& l : lines) {  // ...without their header values
        EXPECT_EQ(l.find("s3cr3tAccess"), std::string::npos) << l;
        // The padding is left out of the search, so the value is found with or without it.
        EXPECT_EQ(l.find("c2VjcmV0Q3JlZA"), std::string::npos) << l;
    }
}

// A redirect is an error reply: neither followed to another host nor down to http, so the
// request's headers (the credentials among them) never reach a host they were not sent to.
TEST(HttpClient, RedirectsAreErrorsAndNeverFollowed) {
    CaptureServer elsewhere;
    httplib::Server redirector;
    const std::string target = elsewhere.Url("/steal");
    for (const int code : {301, 302, 303, 307, 308})
        redirector.Get("/r" + std::to_string(code), [code, target](const httplib::Request&, httplib::Response& rs) {
            rs.status = code;
            rs.set_header("Location", target);
        });
    const int port = redirector.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { redirector.listen_after_bind(); });
    while (!redirector.is_running()) std::this_thread::sleep_for(1ms);

    HttpClient client;
    for (const int code : {301, 302, 303, 307, 308}) {
        HttpRequest rq = Get("http://127.0.0.1:" + std::to_string(port) + "/r" + std::to_string(code));
        rq.headers.emplace_back("Authorization", "Basic c2VjcmV0");
        const HttpResponse r = Fetch(client, rq);
        EXPECT_EQ(r.statusCode, code);
        EXPECT_EQ(r.error, std::to_string(code) + " unexpected redirect");
    }
    // The other host saw nothing; a request of its own shows it still listens.
    const HttpResponse direct = Fetch(client, Get(target));
    EXPECT_TRUE(direct.error.empty()) << direct.error;
    // CaptureServer accepts one connection only. A followed redirect would have used it up and
    // left its Authorization header here, whereas the direct request carries none.
    EXPECT_EQ(elsewhere.Captured().find("Authorization"), std::string::npos) << elsewhere.Captured();
    // The thread must be stopped and joined before it goes out of scope, since destroying a
    // joinable std::thread terminates the program.
    redirector.stop();
    serving.join();
}
