// The HTTP layer on Boost.Beast (parsing) over Boost.Asio (epoll, timers). See Http.h.
#include "server/Http.h"

#include <utility>  // before Asio, whose coroutine support uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace server::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

namespace {

template <class Map>
std::string Nth(const Map& m, const std::string& key, std::size_t index) {
    auto [it, end] = m.equal_range(key);
    for (; it != end && index > 0; ++it) --index;
    return it == end ? std::string() : it->second;
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool Request::has_header(const std::string& key) const {
    return headers.find(key) != headers.end();
}
std::string Request::get_header_value(const std::string& key, std::size_t index) const {
    return Nth(headers, key, index);
}
std::size_t Request::get_header_value_count(const std::string& key) const {
    return headers.count(key);
}
bool Request::has_param(const std::string& key) const {
    return params.find(key) != params.end();
}
std::string Request::get_param_value(const std::string& key, std::size_t index) const {
    return Nth(params, key, index);
}

void Response::set_header(const std::string& key, const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos) return;  // no header injection
    headers.emplace(key, value);
}
void Response::set_content(std::string content, const std::string& contentType) {
    body = std::move(content);
    headers.erase("Content-Type");
    set_header("Content-Type", contentType);
}
void Response::set_redirect(const std::string& url, int code) {
    headers.erase("Location");
    set_header("Location", url);
    status = code;
}
std::string Response::get_header_value(const std::string& key) const {
    return Nth(headers, key, 0);
}

std::string DecodeUrl(std::string_view s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
            out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
            i += 2;
        } else if (plusIsSpace && s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

void ParseQuery(std::string_view query, Params& out) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        out.emplace(DecodeUrl(pair.substr(0, eq), true),
                    eq == std::string_view::npos ? std::string() : DecodeUrl(pair.substr(eq + 1), true));
    }
}

namespace {

// A request body kept up to `keep` bytes; past that it is counted, not kept.
struct KeptBody {
    struct value_type {
        std::string data;
        std::size_t keep = 0;
        bool over = false;
    };
    class reader {
      public:
        template <bool isRequest, class Fields>
        reader(bhttp::header<isRequest, Fields>&, value_type& b) : b_(b) {}
        void init(const boost::optional<std::uint64_t>& length, beast::error_code& ec) {
            if (length && *length <= b_.keep) b_.data.reserve(static_cast<std::size_t>(*length));
            ec = {};
        }
        template <class Buffers>
        std::size_t put(const Buffers& buffers, beast::error_code& ec) {
            ec = {};
            std::size_t n = 0;
            for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
                const asio::const_buffer b = *it;
                n += b.size();
                if (b_.over) continue;
                if (b.size() > b_.keep - b_.data.size()) {
                    b_.over = true;
                    std::string().swap(b_.data);
                    continue;
                }
                b_.data.append(static_cast<const char*>(b.data()), b.size());
            }
            return n;
        }
        void finish(beast::error_code& ec) { ec = {}; }

      private:
        value_type& b_;
    };
};

struct Route {
    bool regex = false;
    std::string path;
    std::regex pattern;
    Handler handler;
    std::size_t bodyLimit = 0;
};

bool IsPattern(const std::string& s) {
    return s.find_first_of("()[]*+?|^$\\") != std::string::npos;
}

// A fixed set of threads taking tasks in order.
class WorkerPool {
  public:
    explicit WorkerPool(int n) {
        for (int i = 0; i < std::max(1, n); ++i)
            threads_.emplace_back([this] {
                std::unique_lock lock(mutex_);
                for (;;) {
                    wake_.wait(lock, [this] { return stop_ || !tasks_.empty(); });
                    if (stop_) return;
                    auto task = std::move(tasks_.front());
                    tasks_.pop_front();
                    lock.unlock();
                    task();
                    task = nullptr;  // its captures go before the lock is taken again
                    lock.lock();
                }
            });
    }
    void Push(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        wake_.notify_one();
    }
    // Waits for the running tasks; drops the queued ones (returned, to be destroyed by the caller).
    std::deque<std::function<void()>> Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) t.join();
        threads_.clear();
        return std::move(tasks_);
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

// Malformed input, as opposed to a connection that closed or timed out.
bool IsParseError(const beast::error_code& ec) {
    static const auto& category = beast::error_code(bhttp::error::end_of_stream).category();
    return ec && ec.category() == category && ec != bhttp::error::end_of_stream &&
           ec != bhttp::error::partial_message;
}

constexpr std::string_view kServiceUnavailable =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace

struct Server::Impl {
    Limits limits;
    std::vector<Route> routes[2];  // 0: GET, 1: POST
    std::unordered_map<std::string, std::size_t> exact[2];
    Handler errorHandler, exceptionHandler;
    Logger logger;

    std::vector<std::unique_ptr<asio::io_context>> contexts;
    // Keeps each loop running while it has no connection.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::vector<std::thread> ioThreads;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptRetry;
    std::unique_ptr<WorkerPool> workers;
    std::size_t nextContext = 0;
    std::atomic<bool> running{false};

    mutable std::mutex countMutex;
    std::size_t open = 0;
    std::unordered_map<std::string, std::size_t> perAddress;

    bool Admit(const std::string& address) {
        std::lock_guard lock(countMutex);
        if (open >= limits.maxConnections) return false;
        std::size_t& n = perAddress[address];
        if (n >= limits.maxConnectionsPerAddress) {
            if (n == 0) perAddress.erase(address);
            return false;
        }
        ++n;
        ++open;
        return true;
    }
    void Release(const std::string& address) {
        std::lock_guard lock(countMutex);
        --open;
        auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
    }

    // The route for a method and a decoded path, its captures in `matches`.
    const Route* Find(const std::string& method, const std::string& path, std::vector<Match>& matches) const {
        const int m = method == "GET" || method == "HEAD" ? 0 : method == "POST" ? 1 : -1;
        if (m < 0) return nullptr;
        if (auto it = exact[m].find(path); it != exact[m].end()) {
            matches = {Match{path}};
            return &routes[m][it->second];
        }
        for (const Route& r : routes[m]) {
            if (!r.regex) continue;
            std::smatch sm;
            if (std::regex_match(path, sm, r.pattern)) {
                matches.clear();
                for (const auto& g : sm) matches.push_back(Match{g.str()});
                return &r;
            }
        }
        return nullptr;
    }

    void Add(int m, const std::string& pattern, Handler h, std::size_t bodyLimit) {
        Route r;
        r.regex = IsPattern(pattern);
        r.path = pattern;
        if (r.regex) r.pattern = std::regex(pattern);
        r.handler = std::move(h);
        r.bodyLimit = bodyLimit;
        if (!r.regex) exact[m][pattern] = routes[m].size();
        routes[m].push_back(std::move(r));
    }

    void Accept();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(Server::Impl& server, tcp::socket socket, std::string address)
        : server_(server),
          socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          buffer_(server.limits.headerLimit + 64 * 1024),
          address_(std::move(address)) {}
    ~Session() { server_.Release(address_); }

    void Start() { WaitForRequest(); }
    tcp::socket::executor_type Executor() { return socket_.get_executor(); }

  private:
    using Self = std::shared_ptr<Session>;

    // Deadlines: one timer per connection; a newer deadline replaces the older one.
    void Arm(std::chrono::milliseconds d) {
        const unsigned gen = ++timerGen_;
        timer_.expires_after(d);
        timer_.async_wait([self = shared_from_this(), gen](beast::error_code ec) {
            if (ec || gen != self->timerGen_) return;
            beast::error_code ignored;
            self->socket_.close(ignored);  // the pending operation ends with an error
        });
    }
    void Disarm() {
        ++timerGen_;
        timer_.cancel();
    }
    void Close() {
        Disarm();
        beast::error_code ignored;
        socket_.close(ignored);
    }

    // Between requests nothing is allocated for the connection but the socket and its timer.
    void WaitForRequest() {
        if (buffer_.size() > 0) return ReadHeader();
        if (buffer_.capacity() > 4096) buffer_.shrink_to_fit();
        // 75 to 100 % of the limit: connections opened together do not all close together.
        thread_local std::minstd_rand spread(std::random_device{}());
        const auto limit = server_.limits.keepAliveTimeout;
        Arm(limit - std::chrono::milliseconds(spread() % (limit.count() / 4 + 1)));
        socket_.async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Close();
            self->ReadHeader();
        });
    }

    void ReadHeader() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.headerLimit));
        // Judged once the route is known. (Not boost::none: this Beast compares a declared length
        // with an absent limit as over it.)
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        Arm(server_.limits.headerTimeout);
        bhttp::async_read_header(socket_, buffer_, *parser_,
                                 [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                     self->OnHeader(ec);
                                 });
    }

    void OnHeader(beast::error_code ec) {
        if (ec == bhttp::error::header_limit) return Refuse(431);
        if (IsParseError(ec)) return Refuse(400);
        if (ec) return Close();

        auto& msg = parser_->get();
        req_ = Request();
        req_.method = std::string(msg.method_string());
        req_.target = std::string(msg.target());
        const std::size_t q = req_.target.find('?');
        req_.path = DecodeUrl(std::string_view(req_.target).substr(0, q), false);
        if (q != std::string::npos) ParseQuery(std::string_view(req_.target).substr(q + 1), req_.params);
        for (const auto& f : msg) req_.headers.emplace(std::string(f.name_string()), std::string(f.value()));
        req_.remote_addr = address_;
        head_ = req_.method == "HEAD";
        keepAlive_ = msg.keep_alive();
        route_ = server_.Find(req_.method, req_.path, req_.matches);

        const std::size_t limit = route_ && route_->bodyLimit ? route_->bodyLimit : server_.limits.bodyLimit;
        const auto declared = parser_->content_length();
        const bool expectContinue = beast::iequals(msg[bhttp::field::expect], "100-continue");
        auto& body = msg.body();
        body.keep = limit;
        if (declared && *declared > limit) {
            // Refused from the declared length; a small body is read past so the connection stays usable.
            if (expectContinue || *declared > std::max(limit, server_.limits.drainLimit)) return Refuse(413);
            body.keep = 0;
            body.over = true;
        } else if (parser_->chunked()) {
            parser_->body_limit(limit);
        }
        if (parser_->is_done()) return Dispatch();
        if (expectContinue) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            Arm(server_.limits.writeTimeout);
            return asio::async_write(socket_, asio::buffer(kContinue),
                                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                         if (ec) return self->Close();
                                         self->ReadBody();
                                     });
        }
        ReadBody();
    }

    void ReadBody() {
        Arm(server_.limits.bodyChunkTimeout);
        bhttp::async_read_some(socket_, buffer_, *parser_,
                               [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                   self->OnBody(ec);
                               });
    }

    void OnBody(beast::error_code ec) {
        if (ec == bhttp::error::body_limit) return Refuse(413);
        if (IsParseError(ec)) return Refuse(400);
        if (ec) return Close();
        if (!parser_->is_done()) return ReadBody();
        auto& body = parser_->get().body();
        if (body.over) return Respond(413, keepAlive_);
        req_.body = std::move(body.data);
        const std::string type = req_.get_header_value("Content-Type");
        if (type.rfind("application/x-www-form-urlencoded", 0) == 0) ParseQuery(req_.body, req_.params);
        Dispatch();
    }

    // The request goes to a worker, which sends the reply (see WriteFromWorker).
    void Dispatch() {
        Disarm();
        parser_.reset();
        if (!route_) return Respond(404, keepAlive_);
        server_.workers->Push([self = shared_from_this()] {
            self->RunHandler();
            self->WriteFromWorker();
        });
    }

    void RunHandler() {
        res_ = Response();
        try {
            route_->handler(req_, res_);
        } catch (...) {
            res_ = Response();
            res_.status = 500;
            if (server_.exceptionHandler) {
                try {
                    server_.exceptionHandler(req_, res_);
                } catch (...) {
                }
            }
        }
        if (res_.status == -1) res_.status = 200;
        Finish();
    }

    void Finish() {
        if (res_.status >= 400 && res_.body.empty() && server_.errorHandler) {
            try {
                server_.errorHandler(req_, res_);
            } catch (...) {
            }
        }
        if (server_.logger) {
            try {
                server_.logger(req_, res_);
            } catch (...) {
            }
        }
    }

    // A reply made by the layer itself (no handler ran). Runs on the event loop; the error handler
    // only formats a body.
    void Respond(int status, bool keepAlive) {
        Disarm();
        parser_.reset();
        res_ = Response();
        res_.status = status;
        keepAlive_ = keepAlive;
        Finish();
        Write();
    }
    // Refused before the body was read: the connection cannot be trusted to be in step.
    void Refuse(int status) {
        if (req_.method.empty()) req_.remote_addr = address_;
        Respond(status, false);
    }

    // The status line and headers of res_ into out_; whether the connection stays open.
    bool Format() {
        const bool keep = keepAlive_ && server_.running;
        out_.clear();
        out_ += "HTTP/1.1 ";
        out_ += std::to_string(res_.status);
        out_ += ' ';
        const auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(res_.status));
        out_.append(reason.data(), reason.size());
        out_ += "\r\n";
        for (const auto& [k, v] : res_.headers) {
            if (beast::iequals(k, "Content-Length") || beast::iequals(k, "Connection")) continue;
            out_ += k;
            out_ += ": ";
            out_ += v;
            out_ += "\r\n";
        }
        if (res_.status == 304) res_.body.clear();  // no body, and no length: it would be the 200's
        else out_ += "Content-Length: " + std::to_string(res_.body.size()) + "\r\n";
        out_ += keep ? "\r\n" : "Connection: close\r\n\r\n";
        if (head_) res_.body.clear();
        head_ = false;
        return keep;
    }

    // On the worker that made the reply: nothing else touches the connection until it waits for
    // the next request, so the reply goes out from here when the socket takes it whole (a small
    // reply nearly always); the rest, if any, is written by the event loop.
    void WriteFromWorker() {
        const bool keep = Format();
        iovec parts[2] = {{out_.data(), out_.size()}, {res_.body.data(), res_.body.size()}};
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = res_.body.empty() ? 1 : 2;
        const ssize_t n = ::sendmsg(socket_.native_handle(), &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        const std::size_t sent = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (sent == out_.size() + res_.body.size()) return AfterWrite(keep);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Close(); });
        asio::post(socket_.get_executor(), [self = shared_from_this(), keep, sent] { self->WriteRest(keep, sent); });
    }

    // On the event loop: a reply made by the layer, or the part the worker could not send.
    void Write() { WriteRest(Format(), 0); }
    void WriteRest(bool keep, std::size_t skip) {
        if (!socket_.is_open()) return;
        std::vector<asio::const_buffer> buffers;
        const std::size_t skipHead = std::min(skip, out_.size());
        if (skipHead < out_.size()) buffers.push_back(asio::buffer(out_.data() + skipHead, out_.size() - skipHead));
        const std::size_t skipBody = skip - skipHead;
        if (skipBody < res_.body.size())
            buffers.push_back(asio::buffer(res_.body.data() + skipBody, res_.body.size() - skipBody));
        Arm(server_.limits.writeTimeout);
        asio::async_write(socket_, buffers, [self = shared_from_this(), keep](beast::error_code ec, std::size_t) {
            if (ec) return self->Close();
            self->AfterWrite(keep);
        });
    }
    void AfterWrite(bool keep) {
        req_ = Request();
        res_ = Response();
        std::string().swap(out_);
        if (!keep) return Linger();
        WaitForRequest();
    }

    // Closing with unread input would reset the connection and could destroy the reply on its
    // way; so the sending side is shut and what still arrives is read and dropped for a moment.
    void Linger() {
        beast::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_send, ignored);
        lingerBuffer_ = std::make_unique<char[]>(kLingerBuffer);
        Arm(std::chrono::milliseconds(2000));
        LingerRead();
    }
    void LingerRead() {
        socket_.async_read_some(asio::buffer(lingerBuffer_.get(), kLingerBuffer),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->lingered_ += n;
                                    if (ec || self->lingered_ > kLingerMax) return self->Close();
                                    self->LingerRead();
                                });
    }
    static constexpr std::size_t kLingerBuffer = 16 * 1024, kLingerMax = 16 * 1024 * 1024;

    Server::Impl& server_;
    tcp::socket socket_;
    asio::steady_timer timer_;
    std::atomic<unsigned> timerGen_{0};  // written by whichever thread holds the connection
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<KeptBody>> parser_;
    std::string address_;
    Request req_;
    Response res_;
    std::string out_;
    const Route* route_ = nullptr;
    bool keepAlive_ = false, head_ = false;
    std::unique_ptr<char[]> lingerBuffer_;
    std::size_t lingered_ = 0;
};

}  // namespace

void Server::Impl::Accept() {
    // The last loop only accepts; connections go round the others.
    asio::io_context& target = *contexts[nextContext++ % (contexts.size() - 1)];
    acceptor->async_accept(target, [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !running) return;
        if (ec) {
            // Out of descriptors or the like: try again shortly instead of spinning.
            acceptRetry->expires_after(std::chrono::milliseconds(50));
            acceptRetry->async_wait([this](beast::error_code e) {
                if (!e && running) Accept();
            });
            return;
        }
        beast::error_code e;
        const auto peer = socket.remote_endpoint(e);
        std::string address = e ? std::string() : peer.address().to_string();
        if (e || !Admit(address)) {
            ::send(socket.native_handle(), kServiceUnavailable.data(), kServiceUnavailable.size(),
                   MSG_DONTWAIT | MSG_NOSIGNAL);
            socket.close(e);
        } else {
            socket.set_option(tcp::no_delay(true), e);
            auto session = std::make_shared<Session>(*this, std::move(socket), std::move(address));
            asio::post(session->Executor(), [session] { session->Start(); });
        }
        Accept();
    });
}

Server::Server() : impl_(std::make_unique<Impl>()) {}
Server::~Server() {
    Stop();
}

void Server::Get(const std::string& pattern, Handler h, std::size_t bodyLimit) {
    impl_->Add(0, pattern, std::move(h), bodyLimit);
}
void Server::Post(const std::string& pattern, Handler h, std::size_t bodyLimit) {
    impl_->Add(1, pattern, std::move(h), bodyLimit);
}
void Server::set_error_handler(Handler h) {
    impl_->errorHandler = std::move(h);
}
void Server::set_exception_handler(Handler h) {
    impl_->exceptionHandler = std::move(h);
}
void Server::set_logger(Logger l) {
    impl_->logger = std::move(l);
}
bool Server::IsRunning() const {
    return impl_->running;
}
std::size_t Server::OpenConnections() const {
    std::lock_guard lock(impl_->countMutex);
    return impl_->open;
}

int Server::Listen(const std::string& host, int port) {
    Impl& s = *impl_;
    if (s.running) return -1;
    s.limits = limits;
    const int ioThreads = std::max(1, limits.ioThreads);
    s.contexts.clear();
    for (int i = 0; i <= ioThreads; ++i) s.contexts.push_back(std::make_unique<asio::io_context>(1));
    asio::io_context& accepting = *s.contexts.back();
    beast::error_code ec;
    tcp::endpoint endpoint;
    {
        const auto address = asio::ip::make_address(host.empty() ? "0.0.0.0" : host, ec);
        if (!ec) {
            endpoint = tcp::endpoint(address, static_cast<unsigned short>(port));
        } else {
            tcp::resolver resolver(accepting);
            auto results = resolver.resolve(host, std::to_string(port), ec);
            if (ec || results.empty()) return -1;
            endpoint = *results.begin();
        }
    }
    s.acceptor = std::make_unique<tcp::acceptor>(accepting);
    s.acceptor->open(endpoint.protocol(), ec);
    if (!ec) s.acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec && limits.reusePort) {
        int yes = 1;
        if (::setsockopt(s.acceptor->native_handle(), SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes) != 0)
            ec = beast::error_code(errno, boost::system::system_category());
    }
    if (!ec) s.acceptor->bind(endpoint, ec);
    if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        s.acceptor.reset();
        s.contexts.clear();
        return -1;
    }
    const int bound = s.acceptor->local_endpoint().port();
    s.acceptRetry = std::make_unique<asio::steady_timer>(accepting);
    s.workers = std::make_unique<WorkerPool>(limits.workers);
    s.running = true;
    s.Accept();
    for (auto& c : s.contexts) s.keepRunning.push_back(asio::make_work_guard(*c));
    for (auto& c : s.contexts) s.ioThreads.emplace_back([ctx = c.get()] { ctx->run(); });
    return bound;
}

void Server::Stop() {
    Impl& s = *impl_;
    if (!s.running.exchange(false)) return;
    for (auto& c : s.contexts) c->stop();
    for (auto& t : s.ioThreads) t.join();
    s.ioThreads.clear();
    s.keepRunning.clear();
    beast::error_code ignored;
    s.acceptor->close(ignored);
    // Handlers still running finish; queued requests are dropped. Their replies would be posted to
    // the stopped loops, which destroy them (and the connections) below.
    auto dropped = s.workers->Stop();
    dropped.clear();
    s.workers.reset();
    s.acceptRetry.reset();
    s.acceptor.reset();
    // The accepting loop goes first: its pending accept holds a socket made on a connection
    // loop, which must still exist when that socket is destroyed. Then every connection still open.
    while (!s.contexts.empty()) s.contexts.pop_back();
}

}  // namespace server::web
