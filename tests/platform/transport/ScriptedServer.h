/*
 * Gives web-service tests a peer they can program, a recorder for what the user interface was
 * told, and loops that drive the runtime. A ScriptedServer answers on threads of its own: a GET or
 * POST is recorded, then the script for its exact path runs, and a path without one gets a 404.
 * The test steps the runtime with PumpUntil or PumpUntilSettled so that replies reach their
 * callbacks, and afterwards reads Requests and RecordingUI. One mutex covers the scripts and the
 * recorded requests, which the handlers and the test share.
 */
#pragma once
// Test helpers for the web service: a scripted HTTP server on loopback (each path answers what
// the test says and every request is recorded), a recording window manager, and a loop that
// steps a runtime until something holds.
#include "engine/core/Runtime.h"
#include "platform/net/QuorvixWebService.h"

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platformtest {

struct RecordedRequest {
    std::string method, path, query, body;
    httplib::Headers headers;
    // Header names match regardless of case, as httplib's map does; a missing header gives an
    // empty string.
    std::string Header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct ScriptedReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int delayMs = 0;
};

class ScriptedServer {
  public:
    using Script = std::function<ScriptedReply(const RecordedRequest&)>;

    ScriptedServer() {
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        auto handler = [this](const httplib::Request& req, httplib::Response& res, const std::string& body) {
            RecordedRequest r{req.method, req.path, "", body, req.headers};
            // Built from the parsed parameters, not the raw target, so a test compares text such
            // as appGameUid=vanto.
            for (const auto& [k, v] : req.params) r.query += (r.query.empty() ? "" : "&") + k + "=" + v;
            // The script is copied under the lock and run outside it, so a slow script does not
            // hold up other requests and may itself call Requests.
            Script script;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(r);
                auto it = scripts_.find(req.path);
                if (it != scripts_.end()) script = it->second;
            }
            ScriptedReply reply =
                script ? script(r) : ScriptedReply{404, R"({"success":"false","message":"no script"})"};
            // The request is already recorded when the delay starts, so a test can see it while
            // the reply is pending.
            if (reply.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            res.status = reply.status;
            res.set_content(reply.body, reply.contentType);
        };
        server_.Get(".*", [handler](const httplib::Request& req, httplib::Response& res) {
            handler(req, res, req.body);
        });
        // The raw body as sent (multipart bodies are not parsed).
        server_.Post(".*", [handler](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
            std::string body;
            reader([&](const char* data, size_t n) {
                body.append(data, n);
                return true;
            });
            handler(req, res, body);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Binding came first, so port_ is known here. The wait below makes sure the server is
        // running before the destructor's stop() can be reached.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // A later script for the same path replaces the earlier one, which lets a test change an
    // answer midway.
    void On(const std::string& path, Script script) {
        std::lock_guard<std::mutex> lock(mutex_);
        scripts_[path] = std::move(script);
    }
    void On(const std::string& path, ScriptedReply reply) {
        On(path, [reply](const RecordedRequest&) { return reply; });
    }
    std::vector<RecordedRequest> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::vector<RecordedRequest> Requests(const std::string& path) const {
        std::vector<RecordedRequest> out;
        // Filters the copy made by the other overload; holding mutex_ here as well would lock it
        // twice, and it is not recursive.
        for (auto& r : Requests())
            if (r.path == path) out.push_back(r);
        return out;
    }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, Script> scripts_;
    std::vector<RecordedRequest> requests_;
};

// Remembers what the transport showed.
class RecordingUI : public platform::WebServiceUI {
  public:
    void ShowLoadingBar() override {
        loadingBar = true;
        // Counts every call, even while the bar is already shown.
        ++loadingBarShows;
    }
    void HideLoadingBar() override { loadingBar = false; }
    void ShowPopup(const std::string& heading, const std::string& msg) override {
        popups.push_back({heading, msg});
    }
    void ShowLandingWindow(bool isLogin, bool isLinking) override { landing.push_back({isLogin, isLinking}); }

    bool loadingBar = false;
    int loadingBarShows = 0;
    std::vector<std::pair<std::string, std::string>> popups;
    std::vector<std::pair<bool, bool>> landing;
};

// Steps the runtime until cond holds or the wall-clock time is up; true if it held.
inline bool PumpUntil(engine::Runtime& rt, const std::function<bool()>& cond, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Steps before asking, so a condition that already holds still gets one step of the
        // runtime.
        rt.Step();
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Steps until nothing is in flight and no task runs (every callback has been delivered).
inline bool PumpUntilSettled(engine::Runtime& rt, platform::HttpSystem& http, double seconds = 10) {
    // Both counts are needed: with no request in flight, a task may still be handling a reply and
    // about to send another.
    return PumpUntil(
        rt, [&] { return http.client().InFlight() == 0 && rt.taskCount() == 0; }, seconds);
}

}  // namespace platformtest
