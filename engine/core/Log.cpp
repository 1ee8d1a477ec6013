#include "engine/core/Log.h"

#include <fmt/chrono.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;  // the server side logs from worker threads
    FILE* file = nullptr;
    LogLevel minLevel = LogLevel::Info;
    bool toStderr = true;
    int nextSink = 1;
    std::map<int, Log::Sink> sinks;
};

LogState& State() {
    static LogState s;
    return s;
}

const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::string MaskSecrets(std::string_view in) {
    // Header values up to the end of the line; member values up to their end.
    static constexpr std::string_view kHeaderKeys[] = {"authorization", "quorvix"};
    static constexpr std::string_view kKeys[] = {"authorization", "quorvix",     "token",      "refresh",
                                                 "password",      "oldpassword", "newpassword", "secret"};
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        bool masked = false;
        if (IsWordChar(in[i]) && (i == 0 || !IsWordChar(in[i - 1]))) {
            for (std::string_view key : kKeys) {
                if (i + key.size() > in.size() || !IEquals(in.substr(i, key.size()), key)) continue;
                size_t j = i + key.size();
                if (j < in.size() && IsWordChar(in[j])) continue;
                const bool quotedKey = i > 0 && in[i - 1] == '"' && j < in.size() && in[j] == '"';
                size_t k = j + (quotedKey ? 1 : 0);
                while (k < in.size() && in[k] == ' ') ++k;
                if (k >= in.size() || (in[k] != ':' && in[k] != '=')) continue;
                ++k;
                while (k < in.size() && in[k] == ' ') ++k;
                // Keep the key and separator, mask the value.
                out.append(in.substr(i, k - i));
                size_t end = k;
                if (end < in.size() && in[end] == '"') {
                    ++end;
                    while (end < in.size() && in[end] != '"') end += (in[end] == '\\' && end + 1 < in.size()) ? 2 : 1;
                    if (end < in.size()) ++end;  // closing quote
                    out.append("\"");
                    out.append(kSecretMask);
                    out.append("\"");
                    i = end;
                    masked = true;
                    break;
                } else if (std::find(std::begin(kHeaderKeys), std::end(kHeaderKeys), key) != std::end(kHeaderKeys)) {
                    while (end < in.size() && in[end] != '\r' && in[end] != '\n') ++end;
                } else {
                    while (end < in.size() && in[end] != '&' && in[end] != ',' && in[end] != '}' && in[end] != ' ' &&
                           in[end] != '\r' && in[end] != '\n')
                        ++end;
                }
                out.append(kSecretMask);
                i = end;
                masked = true;
                break;
            }
        }
        if (!masked) out.push_back(in[i++]);
    }
    return out;
}

bool Log::OpenFile(const std::string& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void Log::SetMinLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().minLevel = level;
}

void Log::SetStderr(bool on) {
    std::lock_guard lock(State().mutex);
    State().toStderr = on;
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks[s.nextSink] = std::move(sink);
    return s.nextSink++;
}

void Log::RemoveSink(int id) {
    std::lock_guard lock(State().mutex);
    State().sinks.erase(id);
}

// A log line is one line of plain text whatever it quotes: line breaks, terminal escapes and the
// other control characters (tab aside) become \xNN, so text from outside (a request path, a
// server reply) cannot forge a line or drive the terminal.
static std::string PlainLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

namespace {
thread_local Log::OncePerLine* t_once = nullptr;
}

Log::OncePerLine::OncePerLine() : outer_(t_once) {
    t_once = this;
}

Log::OncePerLine::~OncePerLine() {
    t_once = outer_;
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    const std::string masked = PlainLine(MaskSecrets(text));
    if (OncePerLine* once = t_once; once && level >= LogLevel::Warning) {
        if (std::find(once->seen_.begin(), once->seen_.end(), masked) != once->seen_.end()) {
            ++once->dropped_;
            return;
        }
        if (once->seen_.size() < 256) once->seen_.push_back(masked);
        else {
            ++once->dropped_;  // past 256 distinct lines nothing more is written
            return;
        }
    }
    std::map<int, Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        if (level < s.minLevel) return;
        const auto now = std::chrono::system_clock::now();
        const std::string line = fmt::format("{:%Y-%m-%d %H:%M:%S} [{}] {}\n",
                                             std::chrono::floor<std::chrono::seconds>(now), LevelName(level), masked);
        if (s.toStderr) std::fputs(line.c_str(), stderr);
        if (s.file) {
            std::fputs(line.c_str(), s.file);
            std::fflush(s.file);
        }
        sinks = s.sinks;
    }
    for (auto& [id, sink] : sinks) sink(level, masked);
}

}  // namespace engine
