/*
 * Accepts loopback connections on one thread and hands each to a worker thread that reads one HTTP
 * request, picks its fault and either answers itself or relays to the server. The request is read
 * up to its Content-Length, while the server's reply is read to the end of its connection.
 * Scripts, attempt counters, the upstream address, the hook and the recorded exchanges are shared
 * between the workers and the calling test under one mutex, which is not held during network
 * traffic or the hook. The script parser at the end turns text into calls that fill those tables.
 */
#include "tests/support/FaultProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace vantotest {
namespace {

bool SendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // send may take only part of the data, so the loop drops what went out and goes on: of 10
        // bytes with 4 taken, 6 remain. MSG_NOSIGNAL turns a peer that has closed into an error
        // return; otherwise SIGPIPE would by default end the whole process.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Reads into `buf` until `done(buf)` holds, the peer closes, or `timeoutMs` passes without data.
template <class Done>
bool ReadUntil(int fd, std::string& buf, Done done, int timeoutMs = 15000) {
    char chunk[16384];
    while (!done(buf)) {
        pollfd p{fd, POLLIN, 0};
        // The timeout covers one wait, not the whole read, so every chunk that arrives starts it
        // afresh.
        const int r = ::poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done(buf);
        buf.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The head (without its blank line) and the value of Content-Length, or -1.
long ContentLength(std::string_view head) {
    std::istringstream in{std::string(head)};
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        if (Lower(line.substr(0, colon)) != "content-length") continue;
        // strtol skips the space after the colon and stops at the '\r' that getline leaves on the
        // line.
        return std::strtol(line.c_str() + colon + 1, nullptr, 10);
    }
    return -1;
}

// The head with its Connection header replaced by "Connection: close".
std::string CloseHead(std::string_view head) {
    std::istringstream in{std::string(head)};
    std::string line, out;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The request or status line is no header, so it passes unchecked even if it holds a
        // colon.
        if (!first) {
            const auto colon = line.find(':');
            const std::string name = colon == std::string::npos ? "" : Lower(line.substr(0, colon));
            if (name == "connection" || name == "keep-alive") continue;
        }
        first = false;
        out += line + "\r\n";
    }
    return out + "Connection: close\r\n";
}

std::string Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Each line in `extraHead` must bring its own "\r\n", since the Connection header follows it
// directly.
std::string Reply(int status, const std::string& body, const std::string& extraHead = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           extraHead + "Connection: close\r\n\r\n" + body;
}

// Returns a connected socket that the caller must close, or -1. inet_pton reads only dotted IPv4
// addresses and resolves no names, so "localhost" is mapped by hand.
int Connect(const std::string& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &a.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

FaultProxy::FaultProxy(std::string upstreamHost, int upstreamPort)
    : upstreamHost_(std::move(upstreamHost)), upstreamPort_(upstreamPort) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("fault proxy: no socket");
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0 from the zeroed struct, which lets the system pick a free one; getsockname
    // below reads back which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 64) != 0)
        throw std::runtime_error(std::string("fault proxy: cannot listen: ") + std::strerror(errno));
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because Serve uses listenFd_ and Handle uses port_. The socket already listens
    // by now, so a client may connect as soon as the constructor returns.
    acceptor_ = std::thread([this] { Serve(); });
}

FaultProxy::~FaultProxy() {
    // The order matters: the flag goes up before shutdown wakes accept4, so Serve takes the
    // failure as the end. The descriptor is closed only after the acceptor has been joined, and
    // from then on no new workers appear.
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listenFd_);
    // The workers are joined outside the lock, as those still in Handle need the mutex to finish.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& w : workers)
        if (w.joinable()) w.join();
}

void FaultProxy::SetUpstream(std::string host, int port) {
    std::lock_guard lock(mutex_);
    upstreamHost_ = std::move(host);
    upstreamPort_ = port;
}

void FaultProxy::On(const std::string& route, int attempt, FaultStep step) {
    std::lock_guard lock(mutex_);
    scripts_[route][attempt] = std::move(step);
}

void FaultProxy::Always(const std::string& route, FaultStep step) {
    std::lock_guard lock(mutex_);
    always_[route] = std::move(step);
}

// Attempt counters and recorded exchanges stay. If a route has had 2 requests, its next one is
// attempt 3 even after a Clear, and new scripts must number it so.
void FaultProxy::Clear() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
    always_.clear();
}

void FaultProxy::AfterForward(std::function<void(const ProxiedExchange&)> hook) {
    std::lock_guard lock(mutex_);
    afterForward_ = std::move(hook);
}

std::vector<ProxiedExchange> FaultProxy::Exchanges() const {
    std::lock_guard lock(mutex_);
    return exchanges_;
}

std::vector<ProxiedExchange> FaultProxy::Exchanges(const std::string& route) const {
    std::vector<ProxiedExchange> out;
    for (auto& e : Exchanges())
        if (e.method + " " + e.path == route) out.push_back(e);
    return out;
}

int FaultProxy::Attempts(const std::string& route) const {
    std::lock_guard lock(mutex_);
    auto it = attempts_.find(route);
    return it == attempts_.end() ? 0 : it->second;
}

// Counts the request and picks its step in one locked section, so parallel requests on a route get
// different numbers. A step for the exact attempt wins over the route's Always step, and without
// either the default step forwards.
FaultStep FaultProxy::StepFor(const std::string& route, int* attempt) {
    std::lock_guard lock(mutex_);
    *attempt = ++attempts_[route];
    if (auto r = scripts_.find(route); r != scripts_.end())
        if (auto s = r->second.find(*attempt); s != r->second.end()) return s->second;
    if (auto a = always_.find(route); a != always_.end()) return a->second;
    return {};
}

void FaultProxy::Serve() {
    while (!stopping_) {
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (stopping_) return;
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        const int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(mutex_);
        // The worker owns the client socket and closes it after Handle, so each plain return in
        // Handle reaches the client as a closed connection.
        workers_.emplace_back([this, client] {
            Handle(client);
            ::close(client);
        });
    }
}

void FaultProxy::Handle(int client) {
    std::string req;
    auto headDone = [](const std::string& b) { return b.find("\r\n\r\n") != std::string::npos; };
    if (!ReadUntil(client, req, headDone)) return;
    const size_t headEnd = req.find("\r\n\r\n");
    const std::string head = req.substr(0, headEnd);
    const long length = ContentLength(head);
    // The 4 is the length of the blank-line separator: a head of 60 bytes with Content-Length 10
    // is complete at 74. If the body stops short, handling goes on with what came.
    if (length > 0)
        ReadUntil(client, req, [&](const std::string& b) { return b.size() >= headEnd + 4 + length; });
    ProxiedExchange ex;
    {
        std::istringstream first(head.substr(0, head.find("\r\n")));
        std::string target;
        first >> ex.method >> target;
        ex.path = target.substr(0, target.find('?'));
    }
    ex.requestBody = req.substr(headEnd + 4);
    const std::string route = ex.method + " " + ex.path;
    const FaultStep step = StepFor(route, &ex.attempt);
    ex.fault = step.fault;
    // Stores a copy of `ex`, so every field must be filled in before the call. It runs before any
    // reply is sent, so a test that has its answer also finds the exchange.
    auto record = [&] {
        std::lock_guard lock(mutex_);
        exchanges_.push_back(ex);
    };

    switch (step.fault) {
        case Fault::Status:
            record();
            SendAll(client, Reply(step.status, step.body));
            return;
        case Fault::Redirect:
            record();
            // A client that follows this comes back to the proxy and is counted as a new attempt,
            // under whichever method it then uses.
            SendAll(client, Reply(302, "", "Location: http://127.0.0.1:" + std::to_string(port_) + ex.path + "\r\n"));
            return;
        case Fault::Drop:
            record();
            return;
        case Fault::Stall:
            record();
            // Sleeps in 10 ms slices so that the destructor need not wait out a long stall.
            for (int waited = 0; waited < step.stallMs && !stopping_; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        default: break;
    }

    std::string host;
    int port = 0;
    {
        std::lock_guard lock(mutex_);
        host = upstreamHost_;
        port = upstreamPort_;
    }
    const int up = Connect(host, port);
    if (up < 0) {  // the server is away: the client sees a dropped connection
        record();
        return;
    }
    std::string reply;
    // CloseHead asks the server to close after its reply, and that close marks the reply's end.
    // The predicate never holds, so reading stops at the close, an error or 30 seconds without
    // data.
    if (SendAll(up, CloseHead(head) + "\r\n" + req.substr(headEnd + 4)))
        ReadUntil(up, reply, [](const std::string&) { return false; }, 30000);  // to the server's close
    ::close(up);
    const size_t replyHeadEnd = reply.find("\r\n\r\n");
    if (replyHeadEnd != std::string::npos) {
        std::istringstream first(reply.substr(0, reply.find("\r\n")));
        std::string version;
        first >> version >> ex.upstreamStatus;
    }
    record();
    std::function<void(const ProxiedExchange&)> hook;
    {
        std::lock_guard lock(mutex_);
        // Copied and called without the lock, so the hook may itself call methods such as
        // SetUpstream that take the mutex.
        hook = afterForward_;
    }
    if (hook) hook(ex);
    // Without a complete head from the server there is nothing to relay, and the client sees a
    // closed connection.
    if (replyHeadEnd == std::string::npos) return;
    const std::string replyHead = CloseHead(reply.substr(0, replyHeadEnd));
    const std::string body = reply.substr(replyHeadEnd + 4);
    switch (step.fault) {
        case Fault::LoseReply: return;
        // The head keeps the server's Content-Length, if it sent one, so the client can tell bytes
        // are missing: of an 11-byte body it gets 5.
        case Fault::CutBody: SendAll(client, replyHead + "\r\n" + body.substr(0, body.size() / 2)); return;
        case Fault::ReplaceBody: SendAll(client, Reply(ex.upstreamStatus, step.body)); return;
        default: SendAll(client, replyHead + "\r\n" + body); return;
    }
}

bool ParseScriptLine(const std::string& line, FaultProxy& proxy, std::string* error) {
    std::istringstream in(line);
    std::string method, path, item;
    if (!(in >> method >> path)) {
        if (error) *error = "a script line is METHOD PATH ATTEMPT=FAULT ...";
        return false;
    }
    const std::string route = method + " " + path;
    // Each item takes effect as it is read, so those before a bad one are already installed when
    // the line is refused.
    while (in >> item) {
        const auto eq = item.find('=');
        if (eq == std::string::npos) {
            if (error) *error = "not ATTEMPT=FAULT: " + item;
            return false;
        }
        const std::string when = item.substr(0, eq), what = item.substr(eq + 1);
        FaultStep step;
        // Only the first colon splits, so a body may contain more of them, but no spaces, since
        // items end at whitespace. "503:busy" gives name "503" and body "busy".
        const auto colon = what.find(':');
        const std::string name = what.substr(0, colon);
        const std::string arg = colon == std::string::npos ? "" : what.substr(colon + 1);
        if (name == "forward") step.fault = Fault::Forward;
        else if (name == "drop") step.fault = Fault::Drop;
        else if (name == "lose") step.fault = Fault::LoseReply;
        else if (name == "cut") step.fault = Fault::CutBody;
        else if (name == "redirect") step.fault = Fault::Redirect;
        else if (name == "empty") step = {Fault::Status, 200, "{}"};
        else if (name == "stall") step = {Fault::Stall, 0, "", arg.empty() ? 60000 : std::atoi(arg.c_str())};
        else if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            step = {Fault::Status, std::atoi(name.c_str()), arg};
        else {
            if (error) *error = "unknown fault: " + what;
            return false;
        }
        if (when == "*") {
            proxy.Always(route, step);
        } else {
            const int attempt = std::atoi(when.c_str());
            // atoi gives 0 for text that does not start with a number, so "x=drop" is refused here
            // just like "0=drop".
            if (attempt <= 0) {
                if (error) *error = "attempts count from 1: " + item;
                return false;
            }
            proxy.On(route, attempt, step);
        }
    }
    return true;
}

}  // namespace vantotest
