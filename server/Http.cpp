// The HTTP layer on Boost.Beast (parsing) over Boost.Asio (epoll, timers). See Http.h.
#include "server/Http.h"

#include <utility>  // before Asio, whose coroutine support uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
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

// Orders names without regard to case, so "Content-Type" and "content-type" compare as equal keys
// because neither is less. The cast to unsigned char is needed because tolower is undefined for
// negative values, which a plain char above 127 can be.
bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

namespace {

// Walks the equal range for the key, counting index down to reach the wanted value. With two
// values stored, index 1 gives the second and index 2 gives an empty string. A missing key also
// gives an empty string, so callers who must tell missing from empty use the has_ or count
// methods.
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

// A value holding CR or LF is dropped whole, leaving no header at all, since a line break would
// start a new header line in the reply. emplace does not replace an entry that is already there,
// which is why set_content and set_redirect erase the old one first.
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

// Turns each valid %XX into one byte and leaves a malformed escape as it stands: "a%2Fb+c" gives
// "a/b c" with plusIsSpace and "a/b+c" without, while "%zz" or a trailing "%4" passes through
// unchanged. It works in a single pass, so "%2541" becomes "%41" and is not decoded again.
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

// Adds the pairs to what out already holds. Splitting on & and = comes before decoding, so escaped
// separators stay part of the value: "a=1&b&&c=x%3Dy" gives a as "1", b as an empty string and c
// as "x=y", and the empty pair is skipped.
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
    // The owner sets keep after the header has been read and before the first body byte. data
    // never grows beyond keep; once over is set, data stays empty and further bytes are only
    // counted.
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
            // Reserves only for a declared length within the limit, so a large claim alone
            // allocates nothing.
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
                // Written as a subtraction from keep so that it cannot overflow; data.size() never
                // exceeds keep, so it cannot wrap below zero either. With keep 100 and 90 bytes
                // held, a piece of 10 still fits and a piece of 11 sets over.
                if (b.size() > b_.keep - b_.data.size()) {
                    b_.over = true;
                    // Swapping with an empty string gives the memory back at once, which clear()
                    // would not have to do.
                    std::string().swap(b_.data);
                    continue;
                }
                b_.data.append(static_cast<const char*>(b.data()), b.size());
            }
            // Dropped bytes count as consumed too; otherwise the parser would not advance past
            // them to the end of the body.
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
    HeaderCheck check;
    std::function<bool()> busy;
    QuickAnswer quick;
};

// Tells literal routes from regular expressions. A dot is not in the set, so a path such as
// "/robots.txt" stays a literal and is matched exactly.
bool IsPattern(const std::string& s) {
    return s.find_first_of("()[]*+?|^$\\") != std::string::npos;
}

// A fixed set of threads taking tasks in turn by client address: each address with tasks waiting
// gets the next free thread in its turn, so a flood of requests from a few addresses delays
// another address's requests by about one task per flooding address, not by the whole flood.
// Within an address, tasks run in the order they came.
class WorkerPool {
  public:
    explicit WorkerPool(int n) {
        for (int i = 0; i < std::max(1, n); ++i)
            threads_.emplace_back([this] {
                std::unique_lock lock(mutex_);
                for (;;) {
                    wake_.wait(lock, [this] { return stop_ || !turns_.empty(); });
                    if (stop_) return;
                    auto task = Next();
                    lock.unlock();
                    task();
                    task = nullptr;  // its captures go before the lock is taken again
                    lock.lock();
                }
            });
    }
    void Push(const std::string& address, std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            auto& queue = queues_[address];
            if (queue.empty()) turns_.push_back(address);
            queue.push_back(std::move(task));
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
        std::deque<std::function<void()>> dropped;
        for (auto& [address, queue] : queues_)
            for (auto& task : queue) dropped.push_back(std::move(task));
        queues_.clear();
        turns_.clear();
        return dropped;
    }

  private:
    // The first task of the address whose turn it is; caller holds mutex_ and turns_ is not empty.
    std::function<void()> Next() {
        const auto it = queues_.find(turns_.front());
        turns_.pop_front();
        auto task = std::move(it->second.front());
        it->second.pop_front();
        if (!it->second.empty())
            turns_.push_back(it->first);
        else if (queues_.size() > 4096)
            queues_.erase(it);  // an address's empty queue is kept for its next request, up to a point
        return task;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, std::deque<std::function<void()>>> queues_;
    std::deque<std::string> turns_;  // the addresses with tasks waiting, each once
    std::vector<std::thread> threads_;
    bool stop_ = false;
};

// Malformed input, as opposed to a connection that closed or timed out.
bool IsParseError(const beast::error_code& ec) {
    // The parser's error category is taken from one of its own codes. The two excluded codes mean
    // the peer closed between messages or in the middle of one. The limit errors belong to the
    // same category, so OnHeader and OnBody test for those first, or an oversized request would be
    // answered with 400.
    static const auto& category = beast::error_code(bhttp::error::end_of_stream).category();
    return ec && ec.category() == category && ec != bhttp::error::end_of_stream &&
           ec != bhttp::error::partial_message;
}

class Session;

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr std::string_view kServiceUnavailable =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace

struct Server::Impl {
    Limits limits;
    // Must be filled before Listen: sessions keep pointers to elements, and loops and workers read
    // them without a lock, so a later push_back could move them away.
    std::vector<Route> routes[2];  // 0: GET, 1: POST
    // Literal path to its index in routes of the same method. An index survives the growth of the
    // vector during registration, where a pointer would not.
    std::unordered_map<std::string, std::size_t> exact[2];
    Handler errorHandler, exceptionHandler;
    Logger logger;

    // One loop per thread. The last one runs the acceptor, the others hold the connections, so
    // there are at least two while the server is running.
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    // Keeps each loop running while it has no connection.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::vector<std::thread> ioThreads;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptRetry;
    std::unique_ptr<WorkerPool> workers;
    std::size_t nextContext = 0;
    std::atomic<bool> running{false};

    // Guards open and perAddress, which change on the accepting loop and wherever a Session is
    // destroyed.
    mutable std::mutex countMutex;
    std::size_t open = 0;
    std::unordered_map<std::string, std::size_t> perAddress;

    // Every open connection (its place in the vector is its index_), so that a full server can
    // pick one to shed; under countMutex.
    std::vector<Session*> sessions;
    std::minstd_rand shedPick{std::random_device{}()};
    // Bytes of bodies held by connections (see Limits::bodyMemory).
    std::atomic<std::size_t> bodiesHeld{0};

    // Whether a new connection from `address` may open; when the server is full, one that has
    // sent least for longest is shed to make room (defined after Session).
    bool Admit(const std::string& address);
    // The connection to shed, marked so; null when none may be. Caller holds countMutex (and must
    // drop the reference only after releasing it).
    std::shared_ptr<Session> PickToShed();
    void Register(Session* s);
    void Unregister(Session* s, const std::string& address);

    bool HoldBody(std::size_t n) {
        std::size_t held = bodiesHeld.load();
        do {
            if (n > limits.bodyMemory || held > limits.bodyMemory - n) return false;
        } while (!bodiesHeld.compare_exchange_weak(held, held + n));
        return true;
    }
    void ReleaseBody(std::size_t n) { bodiesHeld -= n; }

    // The route for a method and a decoded path, its captures in `matches`.
    const Route* Find(const std::string& method, const std::string& path, std::vector<Match>& matches) const {
        const int m = method == "GET" || method == "HEAD" ? 0 : method == "POST" ? 1 : -1;
        if (m < 0) return nullptr;
        if (auto it = exact[m].find(path); it != exact[m].end()) {
            // A literal match fills element 0 with the whole path, as a regular expression does,
            // so handlers can read matches the same way for both.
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

    void Add(int m, const std::string& pattern, Handler h, std::size_t bodyLimit, HeaderCheck check = {}) {
        Route r;
        r.regex = IsPattern(pattern);
        r.path = pattern;
        if (r.regex) r.pattern = std::regex(pattern);
        r.handler = std::move(h);
        r.bodyLimit = bodyLimit;
        r.check = std::move(check);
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
    ~Session() {
        ReleaseHeldBody();
        server_.Unregister(this, address_);
    }

    void Start() { WaitForRequest(); }
    tcp::socket::executor_type Executor() { return socket_.get_executor(); }

    // What a full server reads to pick a connection to shed (from the accepting thread).
    enum Phase : int { kReading, kBusy, kLingering };
    std::atomic<int> phase_{kBusy};           // kReading: waiting for a request, its headers or body
    std::atomic<std::int64_t> phaseStart_{0};  // steady milliseconds
    std::atomic<std::uint64_t> phaseBytes_{0};
    std::atomic<bool> shedding_{false};
    std::size_t index_ = 0;  // in server_.sessions, under its countMutex

    // On the connection's loop: closes it unless a handler has it by now.
    void Shed() {
        if (phase_ == kBusy) {
            shedding_ = false;
            return;
        }
        Close();
    }

  private:
    using Self = std::shared_ptr<Session>;

    // Deadlines: one timer per connection; a newer deadline replaces the older one.
    void Arm(std::chrono::milliseconds d) {
        // Cancelling cannot recall a timer handler that has already expired and been queued. The
        // number tells it that it is stale: if deadline 5 is queued when deadline 6 is armed, its
        // handler sees 6 and returns without closing the socket.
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
        // Ends the timer wait, which holds a reference to the session and would keep it and its
        // slot alive until the deadline.
        Disarm();
        beast::error_code ignored;
        socket_.close(ignored);
    }

    // Between requests nothing is allocated for the connection but the socket and its timer.
    void WaitForRequest() {
        phaseStart_ = SteadyMs();
        phaseBytes_ = 0;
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
        phase_ = kReading;  // last: from here on only the loop touches the connection
    }

    void ReadHeader() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.headerLimit));
        // Judged once the route is known. (Not boost::none: this Beast compares a declared length
        // with an absent limit as over it.)
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        Arm(server_.limits.headerTimeout);
        bhttp::async_read_header(socket_, buffer_, *parser_,
                                 [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                     self->phaseBytes_ += n;
                                     self->OnHeader(ec);
                                 });
        phase_ = kReading;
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
        expectContinue_ = expectContinue;
        if (route_ && route_->check && !body.over) {
            // The route judges the headers first (a token, say), on a worker: nothing of the body
            // is read or held before it agrees.
            Disarm();
            phase_ = kBusy;
            return server_.workers->Push(address_, [self = shared_from_this()] { self->RunCheck(); });
        }
        ContinueBody();
    }

    void RunCheck() {
        res_ = Response();
        bool ok = false;
        try {
            ok = route_->check(req_, res_);
        } catch (...) {
            res_ = Response();
            res_.status = 500;
        }
        if (ok) return asio::post(socket_.get_executor(), [self = shared_from_this()] { self->ContinueBody(); });
        if (res_.status < 400) res_.status = 500;
        // The body was not read: the connection ends with the reply.
        parser_.reset();
        keepAlive_ = false;
        Finish();
        Send(false);
    }

    // Headers accepted: the body is held within the memory budget, then read.
    void ContinueBody() {
        bodyStart_ = std::chrono::steady_clock::now();
        bodyRead_ = 0;
        auto& body = parser_->get().body();
        if (!body.over) {
            const auto declared = parser_->content_length();
            const std::size_t need = declared ? static_cast<std::size_t>(*declared) : body.keep;
            if (need > 0) {
                if (!server_.HoldBody(need)) return Refuse(503);
                heldBody_ = need;
            }
        }
        if (expectContinue_) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            Arm(server_.limits.writeTimeout);
            phase_ = kBusy;
            return asio::async_write(socket_, asio::buffer(kContinue),
                                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                         if (ec) return self->Close();
                                         self->ReadBody();
                                     });
        }
        ReadBody();
    }

    // The next piece of the body, within the deadline of the piece and that of the whole.
    void ReadBody() {
        const auto now = std::chrono::steady_clock::now();
        const auto& l = server_.limits;
        const auto byRate = bodyStart_ + l.bodyTimeout +
                            std::chrono::milliseconds(bodyRead_ * 1000 / std::max<std::size_t>(1, l.bodyMinRate));
        const auto deadline = std::min({byRate, bodyStart_ + l.bodyMaxTimeout, now + l.bodyChunkTimeout});
        if (deadline <= now) return Close();
        Arm(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + std::chrono::milliseconds(1));
        bhttp::async_read_some(socket_, buffer_, *parser_,
                               [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                   self->bodyRead_ += n;
                                   self->phaseBytes_ += n;
                                   self->OnBody(ec);
                               });
        phase_ = kReading;
    }

    void OnBody(beast::error_code ec) {
        if (ec == bhttp::error::body_limit) return Refuse(413);
        if (IsParseError(ec)) return Refuse(400);
        if (ec) return Close();
        if (!parser_->is_done()) return ReadBody();
        auto& body = parser_->get().body();
        // The whole body has been consumed, so the next request starts at the right byte and the
        // connection can stay open.
        if (body.over) return Respond(413, keepAlive_);
        req_.body = std::move(body.data);
        const std::string type = req_.get_header_value("Content-Type");
        // Only the start is compared, so a charset after the type is accepted. Form fields join
        // the query parameters in the same container.
        if (type.rfind("application/x-www-form-urlencoded", 0) == 0) ParseQuery(req_.body, req_.params);
        Dispatch();
    }

    // The request is answered on the loop when its route can (Quick), else it goes to a worker;
    // either sends the reply itself (see Send).
    void Dispatch() {
        Disarm();
        parser_.reset();
        phase_ = kBusy;
        if (!route_) return Respond(404, keepAlive_);
        if (route_->busy && route_->busy()) return Respond(429, keepAlive_);
        if (route_->quick && Quick()) return Send(true);
        server_.workers->Push(address_, [self = shared_from_this()] {
            self->RunHandler();
            self->Send(false);
        });
    }

    // The route's answer on the event loop, when it has one.
    bool Quick() {
        res_ = Response();
        bool answered = false;
        try {
            answered = route_->quick(req_, res_);
        } catch (...) {
        }
        if (!answered) return false;
        if (res_.status == -1) res_.status = 200;
        Finish();
        return true;
    }

    void RunHandler() {
        res_ = Response();
        try {
            route_->handler(req_, res_);
        } catch (...) {
            // Discards whatever the handler had set before it threw, so no half-built reply goes
            // out. If the exception handler throws as well, what is in res_ at that point is sent.
            res_ = Response();
            res_.status = 500;
            if (server_.exceptionHandler) {
                try {
                    server_.exceptionHandler(req_, res_);
                } catch (...) {
                }
            }
        }
        // A status of -1 means the handler chose none, which counts as success.
        if (res_.status == -1) res_.status = 200;
        Finish();
    }

    // Lets the error handler fill in replies of 400 and above that have no body, then logs. Both
    // run before anything is sent, so the logger sees the final status and body but not whether
    // the client received them. Exceptions from either are swallowed, so the reply still goes out.
    // Both can be called from several threads at once.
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
        phase_ = kBusy;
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

    // On the thread that made the reply (a worker, or the loop for a quick answer): nothing else
    // touches the connection until it waits for the next request, so the reply goes out from here
    // when the socket takes it whole (a small reply nearly always); the rest, if any, is written
    // by the event loop.
    void Send(bool onLoop) {
        const bool keep = Format();
        iovec parts[2] = {{out_.data(), out_.size()}, {res_.body.data(), res_.body.size()}};
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = res_.body.empty() ? 1 : 2;
        const ssize_t n = ::sendmsg(socket_.native_handle(), &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        const std::size_t sent = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (sent == out_.size() + res_.body.size()) return AfterWrite(keep);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            if (onLoop) return Close();
            return asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Close(); });
        }
        if (onLoop) return WriteRest(keep, sent);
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
        ReleaseHeldBody();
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
        phase_ = kLingering;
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

    void ReleaseHeldBody() {
        if (heldBody_ > 0) server_.ReleaseBody(heldBody_);
        heldBody_ = 0;
    }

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
    bool expectContinue_ = false;
    std::chrono::steady_clock::time_point bodyStart_;
    std::size_t bodyRead_ = 0;
    std::size_t heldBody_ = 0;  // of the memory budget
};

}  // namespace

bool Server::Impl::Admit(const std::string& address) {
    std::shared_ptr<Session> shed;
    {
        std::lock_guard lock(countMutex);
        std::size_t& n = perAddress[address];
        if (n >= limits.maxConnectionsPerAddress || (open >= limits.maxConnections && !(shed = PickToShed()))) {
            if (n == 0) perAddress.erase(address);
            return false;
        }
        ++n;
        ++open;
    }
    // Outside the lock: the reference held here may be the last one, and the connection's
    // destructor takes the lock.
    if (shed) {
        auto executor = shed->Executor();
        asio::post(executor, [shed = std::move(shed)] { shed->Shed(); });
    }
    return true;
}

// The connection that has sent least for longest in its current wait (the fewest bytes a second
// since it began waiting for a request, or its headers or body), among up to 64 picked at random;
// connections that are closing anyway go first, connections a handler holds never. It is closed
// on its own loop; the new connection takes its place meanwhile.
std::shared_ptr<Session> Server::Impl::PickToShed() {
    if (sessions.empty()) return nullptr;
    const std::int64_t now = SteadyMs();
    Session* victim = nullptr;
    double worst = 0;
    const std::size_t samples = std::min<std::size_t>(64, sessions.size());
    for (std::size_t i = 0; i < samples; ++i) {
        Session* s = sessions.size() <= 64 ? sessions[i] : sessions[shedPick() % sessions.size()];
        const int phase = s->phase_;
        if (phase == Session::kBusy || s->shedding_) continue;
        const double age = static_cast<double>(std::max<std::int64_t>(1, now - s->phaseStart_));
        const double rate = phase == Session::kLingering ? -1.0 : static_cast<double>(s->phaseBytes_ + 1) / age;
        if (!victim || rate < worst) {
            victim = s;
            worst = rate;
        }
    }
    if (!victim) return nullptr;
    auto held = victim->weak_from_this().lock();
    if (!held) return nullptr;  // going already
    victim->shedding_ = true;
    return held;
}

void Server::Impl::Register(Session* s) {
    std::lock_guard lock(countMutex);
    s->index_ = sessions.size();
    sessions.push_back(s);
}

void Server::Impl::Unregister(Session* s, const std::string& address) {
    std::lock_guard lock(countMutex);
    if (s->index_ < sessions.size() && sessions[s->index_] == s) {
        sessions[s->index_] = sessions.back();
        sessions[s->index_]->index_ = s->index_;
        sessions.pop_back();
    }
    --open;
    auto it = perAddress.find(address);
    if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
}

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
            Register(session.get());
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
void Server::Post(const std::string& pattern, Handler h, std::size_t bodyLimit, HeaderCheck check) {
    impl_->Add(1, pattern, std::move(h), bodyLimit, std::move(check));
}
void Server::SetBusy(const std::string& path, std::function<bool()> busy) {
    if (auto it = impl_->exact[1].find(path); it != impl_->exact[1].end())
        impl_->routes[1][it->second].busy = std::move(busy);
}
void Server::SetQuick(const std::string& path, QuickAnswer quick) {
    if (auto it = impl_->exact[0].find(path); it != impl_->exact[0].end())
        impl_->routes[0][it->second].quick = std::move(quick);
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
    // A connection the kernel cannot give a descriptor for would wait in the listen queue, neither
    // served nor refused: the cap stays below the descriptor limit, with room for the store's files.
    if (rlimit fds{}; ::getrlimit(RLIMIT_NOFILE, &fds) == 0 && fds.rlim_cur != RLIM_INFINITY) {
        const std::size_t room = fds.rlim_cur > 128 ? static_cast<std::size_t>(fds.rlim_cur) - 128 : 16;
        s.limits.maxConnections = std::min(s.limits.maxConnections, room);
    }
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
    // The exchange lets one caller through, so the destructor's call after an explicit Stop does
    // nothing. Stop joins the loops and workers, so it must not be called from a handler.
    if (!s.running.exchange(false)) return;
    for (auto& c : s.contexts) c->stop();
    for (auto& t : s.ioThreads) t.join();
    s.ioThreads.clear();
    // The guards refer to the loops and so have to go before them.
    s.keepRunning.clear();
    beast::error_code ignored;
    s.acceptor->close(ignored);
    // Handlers still running finish; queued requests are dropped. Their replies would be posted to
    // the stopped loops, which destroy them (and the connections) below.
    auto dropped = s.workers->Stop();
    // Dropped tasks hold sessions whose sockets and timers belong to the loops, so they are
    // destroyed while the loops still exist.
    dropped.clear();
    s.workers.reset();
    s.acceptRetry.reset();
    s.acceptor.reset();
    // The accepting loop goes first: its pending accept holds a socket made on a connection
    // loop, which must still exist when that socket is destroyed. Then every connection still open.
    while (!s.contexts.empty()) s.contexts.pop_back();
}

Response Server::Answer(Request req) const {
    const std::size_t q = req.target.find('?');
    req.path = DecodeUrl(std::string_view(req.target).substr(0, q), false);
    if (q != std::string::npos) ParseQuery(std::string_view(req.target).substr(q + 1), req.params);
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
        ParseQuery(req.body, req.params);
    Response res;
    const Route* route = impl_->Find(req.method, req.path, req.matches);
    const std::size_t limit = route && route->bodyLimit ? route->bodyLimit : limits.bodyLimit;
    if (!route) {
        res.status = 404;
    } else if (req.body.size() > limit) {
        res.status = 413;
    } else {
        try {
            route->handler(req, res);
        } catch (...) {
            res = Response();
            res.status = 500;
            if (impl_->exceptionHandler) try {
                    impl_->exceptionHandler(req, res);
                } catch (...) {
                }
        }
    }
    if (res.status == -1) res.status = 200;
    if (res.status >= 400 && res.body.empty() && impl_->errorHandler) try {
            impl_->errorHandler(req, res);
        } catch (...) {
        }
    return res;
}

}  // namespace server::web
