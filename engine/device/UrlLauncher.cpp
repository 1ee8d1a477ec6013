#include "engine/device/UrlLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"

extern char** environ;

namespace engine {

namespace {

// The address as it may appear in a log line: control bytes escaped, long ones shortened, and
// a user name and password in a web address ("https://user:pass@host/") masked.
std::string ForLog(std::string_view url) {
    std::string masked(url);
    if (const size_t start = url.find("://"); start != std::string_view::npos) {
        const size_t hostStart = start + 3;
        const size_t end = url.find_first_of("/?#", hostStart);
        const size_t at = url.substr(0, end).rfind('@');
        if (at != std::string_view::npos && at >= hostStart)
            masked = std::string(url.substr(0, hostStart)) + std::string(kSecretMask) +
                     std::string(url.substr(at));
    }
    url = masked;
    std::string out;
    for (unsigned char c : url.substr(0, 300)) {
        if (c < 0x20 || c == 0x7f)
            out += fmt::format("\\x{:02x}", c);
        else
            out += static_cast<char>(c);
    }
    if (url.size() > 300) out += "...";
    return out;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct Installed {
    std::mutex mutex;
    std::shared_ptr<UrlLauncher> launcher;
};
Installed& Slot() {
    static Installed s;
    return s;
}

}  // namespace

std::string CheckUrl(std::string_view url) {
    if (url.empty()) return "the address is empty";
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return "the address contains a control character";
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return "the address has no scheme";
    const std::string scheme = Lower(url.substr(0, colon));
    const std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") {
        if (rest.substr(0, 2) != "//") return "a web address must start with " + scheme + "://";
        const std::string_view host = rest.substr(2);
        if (host.empty() || host[0] == '/' || host[0] == '?' || host[0] == '#')
            return "the web address has no host";
        return "";
    }
    if (scheme == "mailto") return rest.empty() ? "the mail link has no recipient" : "";
    return "scheme '" + ForLog(scheme) + "' is not http, https or mailto";
}

UrlLauncher& UrlLauncher::Current() {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    if (!s.launcher) s.launcher = std::make_shared<DesktopUrlLauncher>();
    return *s.launcher;
}

void UrlLauncher::Install(std::shared_ptr<UrlLauncher> launcher) {
    auto& s = Slot();
    std::lock_guard lock(s.mutex);
    s.launcher = std::move(launcher);
}

bool OpenURL(std::string_view url) {
    if (std::string why = CheckUrl(url); !why.empty()) {
        Log::Error("OpenURL refused: {}: {}", why, ForLog(url));
        return false;
    }
    return UrlLauncher::Current().Open(std::string(url));
}

DesktopUrlLauncher::~DesktopUrlLauncher() {
    Reap(false);
}

bool DesktopUrlLauncher::Open(const std::string& url) {
    Reap(false);
    if (std::string why = CheckUrl(url); !why.empty()) {
        Log::Error("OpenURL refused: {}: {}", why, ForLog(url));
        return false;
    }
    // argv[1] is the address, whole: the program is started directly, not through a shell.
    std::string program = program_;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The opener (and the browser it may leave running) gets no descriptor of ours beyond
    // stdin/out/err: no database files, no listening socket of the embedded server.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#ifndef __EMSCRIPTEN__  // the browser build opens links in a tab (app/vanto/WebPage.cpp)
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Log::Error("OpenURL: cannot start {}: {}", program_, std::strerror(rc));
        return false;
    }
    children_.push_back(pid);
    Log::Info("OpenURL: {} {}", program_, ForLog(url));
    return true;
}

void DesktopUrlLauncher::Reap(bool block) {
    std::erase_if(children_, [&](pid_t pid) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, block ? 0 : WNOHANG);
        if (r == 0) return false;
        if (r == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
            Log::Warning("OpenURL: {} exited with status {}", program_, WEXITSTATUS(status));
        return true;  // finished, or not ours to wait for any more
    });
}

bool DesktopUrlLauncher::WaitForChildren(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        Reap(false);
        if (children_.empty()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace engine
