#pragma once
// Engine log: plain text lines to stderr and, once a file is opened, to a log file.
// Secrets never reach it: every line passes through MaskSecrets first.
#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class Log {
public:
    // Opens (appends to) a log file beside stderr. An empty path closes it.
    static bool OpenFile(const std::string& path);
    static void SetMinLevel(LogLevel level);
    static void SetStderr(bool on);
    // A tap sees every masked line (tests use it to prove what reaches the log).
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    static void Write(LogLevel level, std::string_view text);

    // While one lives on a thread, a warning or error line that thread has already written in
    // its lifetime is dropped (counted instead): a piece of work that repeats a fault every
    // frame logs each distinct fault once.
    class OncePerLine {
      public:
        OncePerLine();
        ~OncePerLine();
        OncePerLine(const OncePerLine&) = delete;
        OncePerLine& operator=(const OncePerLine&) = delete;
        std::size_t dropped() const { return dropped_; }

      private:
        friend class Log;
        OncePerLine* outer_;
        std::vector<std::string> seen_;
        std::size_t dropped_ = 0;
    };

    template <class... A>
    static void Debug(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    static void Info(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    static void Warning(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    static void Error(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...)); }
};

// Replaces the value of every "Authorization" and "Quorvix" (credentials) header, up to the end
// of the line, and of every `token`, `refresh`, `password`, `oldPassword`, `newPassword` and `secret` member
// (JSON "token":"...", or token=... in a query or form) with a mask.
std::string MaskSecrets(std::string_view text);

// Non-finite values refused on this thread so far (the physics counts each refusal): a check that
// must stop at the first one reads it.
inline std::int64_t& NonFiniteRefusals() {
    thread_local std::int64_t n = 0;
    return n;
}
inline constexpr std::string_view kSecretMask = "********";

}  // namespace engine
