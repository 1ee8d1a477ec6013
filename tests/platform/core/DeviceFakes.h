#pragma once
// Scripted device services for the platform tests: a location service whose permission,
// start-up time and outcome the test sets, a native bridge that records calls (or fails them),
// an advertising-id provider answering on the next frame, and a log tap.
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/device/AdvertisingId.h"
#include "engine/device/Deferred.h"
#include "engine/device/LocationService.h"
#include "engine/device/NativePlugin.h"

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace platformtest {

class ScriptedLocationService : public engine::LocationService {
  public:
    bool granted = false;
    // Answer given to prompts when the test calls AnswerPrompts.
    std::vector<std::function<void(bool)>> pendingAnswers;
    int prompts = 0, starts = 0, stops = 0;
    // After Start: initialising for this many seconds of unscaled time (negative: forever),
    // then failed or running with `fix`.
    double initialisingSeconds = 1.5;
    bool fails = false;
    std::optional<engine::LocationFix> fix = engine::LocationFix{51.5, -0.12};

    bool HasPermission() const override { return granted; }
    void RequestPermission(std::function<void(bool)> answer) override {
        ++prompts;
        if (answer) pendingAnswers.push_back(std::move(answer));
    }
    void AnswerPrompts(bool grant) {
        granted = grant;
        auto answers = std::move(pendingAnswers);
        pendingAnswers.clear();
        for (auto& a : answers) a(grant);
    }
    void Start() override {
        ++starts;
        started_ = true;
        startedAt_ = Now();
    }
    void Stop() override {
        ++stops;
        started_ = false;
    }
    engine::LocationServiceStatus status() const override {
        using S = engine::LocationServiceStatus;
        if (!started_) return S::Stopped;
        if (initialisingSeconds < 0 || Now() - startedAt_ < initialisingSeconds) return S::Initializing;
        return fails ? S::Failed : S::Running;
    }
    std::optional<engine::LocationFix> lastFix() const override {
        return status() == engine::LocationServiceStatus::Running ? fix : std::nullopt;
    }

  private:
    static double Now() { return engine::Runtime::Current().time().unscaledTime; }
    bool started_ = false;
    double startedAt_ = 0;
};

// Records "<class>.<method>(<args>)", arguments typed as the plug-in sees them:
// s:"text", i:12, f:3.5.
class RecordingNativeBridge : public engine::NativePluginBridge {
  public:
    std::vector<std::string> calls;
    void CallStatic(std::string_view className, std::string_view methodName,
                    const std::vector<engine::NativeArg>& args) override {
        std::string line = std::string(className) + "." + std::string(methodName) + "(";
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) line += ", ";
            line += std::visit(
                [](const auto& v) -> std::string {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::string>)
                        return "s:\"" + v + "\"";
                    else if constexpr (std::is_same_v<T, int>)
                        return "i:" + std::to_string(v);
                    else
                        return "f:" + fmt::format("{}", v);
                },
                args[i]);
        }
        calls.push_back(line + ")");
    }
};

class ScriptedAdvertisingId : public engine::AdvertisingIdProvider {
  public:
    bool available = true;
    std::string id = "ad-1", error;
    int requests = 0;
    bool Request(Answer answer) override {
        ++requests;
        if (!available) return false;
        engine::RunLater([answer, id = id, error = error] { answer(error.empty() ? id : "", true, error); });
        return true;
    }
};

struct LogTap {
    LogTap() {
        id = engine::Log::AddSink(
            [this](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogTap() { engine::Log::RemoveSink(id); }
    LogTap(const LogTap&) = delete;
    LogTap& operator=(const LogTap&) = delete;
    int Count(std::string_view text) const {
        int n = 0;
        for (const auto& l : lines) n += l == text;
        return n;
    }
    bool Has(std::string_view text) const { return Count(text) > 0; }
    // The lines that begin with `prefix`, in order.
    std::vector<std::string> StartingWith(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
    int id;
    std::vector<std::string> lines;
};

}  // namespace platformtest
