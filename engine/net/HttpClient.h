#pragma once
// HTTP client on libcurl's multi interface (HttpClient.cpp), or on the page's fetch() in the
// browser build (HttpClientFetch.cpp, the same contract). Nothing runs in the background: the owner calls
// Poll() once per frame, transfers advance inside it and completion callbacks run inside it, on
// the caller's thread. Requests run concurrently and complete in any order. Not thread-safe:
// one thread owns a client. A callback may Send and Cancel, but must not destroy the client nor
// call RunUntilIdle (Poll from inside a callback does nothing).
#include "engine/net/HttpRequest.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine::net {

struct HttpClientSettings {
    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds totalTimeout{30'000};
    // A reply body beyond this many bytes is aborted and reported as a failure.
    std::size_t maxBodyBytes = 8u << 20;
    // A PEM file of further trusted certificates (a self-hosted server's CA), trusted beside the
    // system's. Peers are always verified; an unreadable file fails every HTTPS request.
    std::string extraCaFile;
    // Redirects are never followed: a 3xx reply is the error "<status> unexpected redirect", so
    // no header of a request (credentials among them) ever reaches a host it was not sent to.
};

class HttpClient {
  public:
    using RequestId = std::uint64_t;
    using Callback = std::function<void(const HttpResponse&)>;

    explicit HttpClient(HttpClientSettings settings = {});
    ~HttpClient();  // abandons what is still in flight; no callback runs
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the exchange; its callback runs exactly once inside a later Poll() unless cancelled.
    // A request that cannot be started (bad URL, bad header) is reported the same way.
    RequestId Send(HttpRequest request, Callback onDone);
    // Drops a request that has not been reported yet; its callback never runs. False if unknown.
    bool Cancel(RequestId id);

    // Non-blocking: advances every transfer and runs the callbacks of those that ended.
    void Poll();
    // Polls (waiting on the sockets in between) until nothing is in flight or the time is up.
    // True when idle. For tools and tests; the game calls Poll() per frame instead.
    bool RunUntilIdle(std::chrono::milliseconds timeout);

    // Requests started and not yet reported.
    std::size_t InFlight() const;
    const HttpClientSettings& Settings() const { return settings_; }

  private:
    struct Transfer;
    struct Done {
        RequestId id;
        Callback callback;
        HttpResponse response;
    };

    void Collect();
    // Runs the callbacks of the finished requests in the order they finished (both transports).
    void DeliverReady();
    // Cancels a request that has finished but whose callback has not run yet (both transports).
    bool CancelReady(RequestId id);
    void Finish(Transfer& t, int curlCode);

    HttpClientSettings settings_;
    void* multi_ = nullptr;  // CURLM*
    RequestId nextId_ = 1;
    std::map<RequestId, std::unique_ptr<Transfer>> active_;
    std::deque<Done> ready_;
    std::string caBundle_;  // system bundle + extra file, when an extra file is set
    std::string caError_;
    bool polling_ = false;
};

#ifdef __EMSCRIPTEN__
// The browser build's transport is the page's fetch(): replies arrive between frames, once the
// page has handed control back to the browser. A program that runs a blocking loop instead (the
// flow runner) switches to the blocking form: each request is one synchronous exchange made in
// the next Poll(). Same results and callbacks otherwise.
void SetBlockingTransport(bool blocking);
#endif

}  // namespace engine::net
