#pragma once
// A small HTTP/1.1 proxy on loopback that sits between a client and a server and misbehaves on
// purpose: for each route ("POST /refresh") and each attempt at it (1, 2, ...) a script says what
// happens. Everything not scripted is forwarded as it is. One request per connection (the proxy
// answers with "Connection: close"), so a fault never leaks into the next exchange.
//
// Faults:
//   Forward           pass the request on and the reply back
//   Status            answer `status` with `body` itself (503, 408, 429, 404, 413, 200 "{}", ...)
//   Redirect          answer 302 with a Location pointing back at the same path
//   Drop              close the connection without a reply, the request not forwarded
//   LoseReply         forward the request, read the server's reply, then close without it
//   Stall             hold the connection for `stallMs` without a reply, then close it
//   CutBody           forward, then send the reply's head and only half of its body
//   ReplaceBody       forward, then answer with the server's status and `body` in place of its own
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantotest {

enum class Fault { Forward, Status, Redirect, Drop, LoseReply, Stall, CutBody, ReplaceBody };

struct FaultStep {
    // A step names as much as its fault needs: {Fault::Drop}, {Fault::Status, 503, "busy"}.
    FaultStep(Fault fault = Fault::Forward, int status = 200, std::string body = {}, int stallMs = 0)
        : fault(fault), status(status), body(std::move(body)), stallMs(stallMs) {}
    Fault fault;
    int status;
    std::string body;
    int stallMs;
};

// One exchange as the proxy saw it.
struct ProxiedExchange {
    std::string method, path;  // path without the query
    int attempt = 0;           // 1 for the route's first request
    Fault fault = Fault::Forward;
    int upstreamStatus = 0;  // the server's status when the request was forwarded, else 0
    std::string requestBody;
};

class FaultProxy {
  public:
    // `upstream` is "host:port" of the server (loopback).
    explicit FaultProxy(std::string upstreamHost, int upstreamPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void SetUpstream(std::string host, int port);

    // The fault for attempt `attempt` (1-based) of `route` ("POST /refresh"); attempts past the
    // script are forwarded. `Always` scripts every attempt of the route.
    void On(const std::string& route, int attempt, FaultStep step);
    void Always(const std::string& route, FaultStep step);
    void Clear();
    // Runs after a request was forwarded and its reply read, before the reply goes back (or is
    // lost): a test kills the server there.
    void AfterForward(std::function<void(const ProxiedExchange&)> hook);

    std::vector<ProxiedExchange> Exchanges() const;
    std::vector<ProxiedExchange> Exchanges(const std::string& route) const;
    int Attempts(const std::string& route) const;

  private:
    void Serve();
    void Handle(int client);
    FaultStep StepFor(const std::string& route, int* attempt);

    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::string upstreamHost_;
    int upstreamPort_ = 0;
    std::map<std::string, std::map<int, FaultStep>> scripts_;
    std::map<std::string, FaultStep> always_;
    std::map<std::string, int> attempts_;
    std::vector<ProxiedExchange> exchanges_;
    std::function<void(const ProxiedExchange&)> afterForward_;
    std::vector<std::thread> workers_;
};

// Parses a script line of the command-line tool: "POST /refresh 1=503 2=lose 3=forward *=drop".
// Faults: forward, drop, lose, stall:MS, cut, redirect, empty (200 "{}"), a status code, or
// CODE:BODY. Returns false with `error` set when the line does not read.
bool ParseScriptLine(const std::string& line, FaultProxy& proxy, std::string* error);

}  // namespace vantotest
