#pragma once
// The server's HTTP/1.1 layer. Connections live on a few event-loop threads and cost memory, not
// threads; route handlers run on a bounded pool of worker threads (they block on the database and
// on password hashing). Each connection has deadlines for its request line and headers, for each
// piece of a body and for a whole body (extended only while a minimum rate arrives), and for idling
// between requests; connections are capped in total and per client address, and a full server
// sheds the connection that has sent least for longest to take a new one; a body over its route's
// limit is refused from its declared length before it is read, and bodies in flight share one
// memory budget. A route may check a request's headers before its body is read.
// Requests of one connection are handled one at a time, so pipelined requests are answered in order.
// A route may answer cheap requests on the event loop itself, without a worker, from what it kept
// from a moment ago.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace server::web {

struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, NoCaseLess>;
using Params = std::multimap<std::string, std::string>;

// One capture group of a route pattern.
struct Match {
    std::string text;
    const std::string& str() const { return text; }
};

struct Request {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // percent-decoded, without the query
    Headers headers;
    Params params;  // query string, and the fields of an application/x-www-form-urlencoded body
    std::string body;
    std::string remote_addr;
    std::vector<Match> matches;  // [0] the whole path, then the pattern's groups

    bool has_header(const std::string& key) const;
    std::string get_header_value(const std::string& key, std::size_t index = 0) const;
    std::size_t get_header_value_count(const std::string& key) const;
    bool has_param(const std::string& key) const;
    std::string get_param_value(const std::string& key, std::size_t index = 0) const;
};

struct Response {
    int status = -1;  // -1: not set by the handler (200)
    Headers headers;
    std::string body;

    void set_header(const std::string& key, const std::string& value);
    void set_content(std::string content, const std::string& contentType);
    void set_redirect(const std::string& url, int code = 302);
    std::string get_header_value(const std::string& key) const;
};

using Handler = std::function<void(const Request&, Response&)>;
// Runs on a worker once a request's headers are in (Request::body still empty): false refuses the
// request with the reply left in the Response, before any of its body is read.
using HeaderCheck = std::function<bool(const Request&, Response&)>;
using Logger = std::function<void(const Request&, const Response&)>;
// Runs on the event loop once a request is complete: true answers it with the reply left in the
// Response, without a worker; false sends it to a worker as usual. It must never block (no store,
// no lock held for long): every other connection of the loop waits while it runs.
using QuickAnswer = std::function<bool(const Request&, Response&)>;

struct Limits {
    int ioThreads = 2;    // event-loop threads holding connections (one more accepts them)
    int workers = 16;     // route handler threads
    std::size_t maxConnections = 20000;
    std::size_t maxConnectionsPerAddress = 256;
    std::chrono::milliseconds headerTimeout{10000};     // request line and headers, from the first byte
    std::chrono::milliseconds bodyChunkTimeout{10000};  // each read of a body
    // A whole body: within bodyTimeout of its headers plus one second for every bodyMinRate bytes
    // received, and never after bodyMaxTimeout.
    std::chrono::milliseconds bodyTimeout{20000};
    std::size_t bodyMinRate = 1024;
    std::chrono::milliseconds bodyMaxTimeout{300000};
    // Bodies held at once over every connection (by declared length, or a route's limit for a
    // chunked body); a body that would pass it is refused with 503 before it is read.
    std::size_t bodyMemory = 64 * 1024 * 1024;
    std::chrono::milliseconds keepAliveTimeout{5000};   // waiting for a request (also the first one)
    std::chrono::milliseconds writeTimeout{10000};      // sending one reply
    std::size_t headerLimit = 16 * 1024;                // request line and headers
    std::size_t bodyLimit = 64 * 1024;                  // for routes that name no limit of their own
    // A body over its route's limit whose declared length is at most this much (and at least
    // the route's limit) is read and thrown away, so that the connection stays usable after the
    // 413; a larger one is refused at once and the connection closed.
    std::size_t drainLimit = 2 * 1024 * 1024;
    bool reusePort = false;  // SO_REUSEPORT: several processes may listen on one port
};

class Server {
  public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    Limits limits;  // read by Listen()

    // A pattern with any of ()[]*+?|^$\ is a regular expression matched against the whole path;
    // any other is the path itself. GET routes also answer HEAD. bodyLimit 0: limits.bodyLimit.
    void Get(const std::string& pattern, Handler h, std::size_t bodyLimit = 0);
    void Post(const std::string& pattern, Handler h, std::size_t bodyLimit = 0, HeaderCheck check = {});
    // While `busy()` says so, a request for the POST route `path` (an exact path) is answered 429
    // on its event loop, without a worker: for routes whose work waits for a bounded pool.
    void SetBusy(const std::string& path, std::function<bool()> busy);
    // The GET route `path` (an exact path) first tries `quick` on the event loop (see QuickAnswer).
    void SetQuick(const std::string& path, QuickAnswer quick);
    // Fills the body of a reply with status >= 400 that has none (unknown path, 413, ...).
    void set_error_handler(Handler h);
    // Called when a handler throws; the reply is what it leaves in the response.
    void set_exception_handler(Handler h);
    void set_logger(Logger l);

    // Binds and starts serving; returns the port (port 0 picks a free one), or -1.
    int Listen(const std::string& host, int port);
    // Closes the listening socket and every connection at once; waits only for handlers that are
    // running. Their replies are dropped.
    void Stop();
    bool IsRunning() const;
    // Answers one request on the caller's thread as a connection would once it has read it
    // (route, body limit, handler, exception and error handlers; the logger is not called):
    // fuzzers and tests drive the handlers this way without a socket. `req` needs method, target
    // and body; path and query parameters are filled here.
    Response Answer(Request req) const;
    std::size_t OpenConnections() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// Percent-decoding; `plusIsSpace` for query strings and form fields.
std::string DecodeUrl(std::string_view s, bool plusIsSpace);
// "a=1&b=2" into `out`, each name and value decoded.
void ParseQuery(std::string_view query, Params& out);

}  // namespace server::web
