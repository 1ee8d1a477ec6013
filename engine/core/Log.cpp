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
    // Counts up from 1 and never goes back, so an id is not reused after RemoveSink and 0 is never
    // handed out.
    int nextSink = 1;
    std::map<int, Log::Sink> sinks;
};

LogState& State() {
    // Constructed on first use, so a static object elsewhere can log from its constructor.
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

// The unsigned char casts are needed because std::tolower is undefined for negative values, which
// plain char may hold for bytes above 0x7f.
bool IEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The end of the word that starts at `at` (up to a space or a line end).
size_t WordEnd(std::string_view in, size_t at) {
    while (at < in.size() && in[at] != ' ' && !IsLineEnd(in[at])) ++at;
    return at;
}

// A word that can be a credential: long, and only of the characters tokens and Base64 use.
bool TokenLike(std::string_view word) {
    if (word.size() < 16) return false;
    for (const char ch : word)
        if (!IsWordChar(ch) && std::string_view("+/=.-~").find(ch) == std::string_view::npos) return false;
    return true;
}

// Where the value of a credential header that starts at `at` ends, or `at` when the text there is
// not a header value. A header holds one word, or an authentication scheme and a word ("Bearer
// x"); what runs on to the line's end that way is the value. Otherwise (a log line that begins
// with the header's name) only a first word that looks like a credential is masked, so the rest
// of the line stays readable.
size_t HeaderValueEnd(std::string_view in, size_t at) {
    size_t end = WordEnd(in, at);
    if (end == at) return at;
    static constexpr std::string_view kSchemes[] = {"bearer", "basic", "digest", "token"};
    const std::string_view first = in.substr(at, end - at);
    if (std::any_of(std::begin(kSchemes), std::end(kSchemes), [&](std::string_view s) { return IEquals(first, s); }) &&
        end < in.size() && in[end] == ' ')
        return WordEnd(in, end + 1);  // the scheme and its credential
    size_t rest = end;
    while (rest < in.size() && in[rest] == ' ') ++rest;
    if (rest >= in.size() || IsLineEnd(in[rest])) return end;  // one word to the line's end
    return TokenLike(first) ? end : at;
}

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
                const bool isHeader =
                    std::find(std::begin(kHeaderKeys), std::end(kHeaderKeys), key) != std::end(kHeaderKeys);
                // Prose that starts with a header's name ("Quorvix: score 5 ...") is no header.
                if (isHeader && (k >= in.size() || in[k] != '"') && HeaderValueEnd(in, k) == k) continue;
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
                } else if (isHeader) {
                    end = HeaderValueEnd(in, k);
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
    // The old file is closed before the new one is tried, so a failed open leaves file output off
    // while stderr and sinks carry on.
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
