/*
 * Decides which folder holds the user's data and hands out the settings store and the protected
 * store kept inside it. Each store opens on first use and is then kept in a per-thread state, so a
 * thread sees only the stores it opened or installed itself. Install puts ready-made stores in
 * their place, and Reset empties both slots so that the next access opens from disk again.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

fs::path HomeFolder() {
    if (std::string home = Env("HOME"); !home.empty()) return home;
    // An account may have an empty home field, so the pointer and its first character are both
    // checked before use.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    throw StoreError("no user data folder: neither VANTO_DATA_DIR, XDG_DATA_HOME nor HOME is set");
}

struct PrefsState {
    std::mutex mutex;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<ProtectedStore> protectedStore;
};

PrefsState& State() {
    thread_local PrefsState s;  // per thread: a headless run on a worker has its own stores
    return s;
}

}  // namespace

fs::path UserDataDir() {
    fs::path dir;
    if (std::string own = Env("VANTO_DATA_DIR"); !own.empty()) {
        // Taken exactly as given: no "vanto" is appended, and a relative path is accepted.
        dir = own;
    } else if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && fs::path(xdg).is_absolute()) {
        dir = fs::path(xdg) / "vanto";  // a relative XDG_DATA_HOME is invalid and ignored
    } else {
        dir = HomeFolder() / ".local" / "share" / "vanto";
    }
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return dir;
    // An error here is dropped because the mkdir below then fails and reports the cause. Only the
    // last folder gets mode 0700; parents get the default mode.
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw StoreError(
            fmt::format("user data folder {} cannot be created: {}", dir.string(), std::strerror(errno)));
    // EEXIST also comes back when a plain file has that name, so the result is checked again.
    if (!fs::is_directory(dir, ec))
        throw StoreError(fmt::format("user data folder {} is not a folder", dir.string()));
    return dir;
}

SettingsStore& Prefs::Settings() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // If Open throws, the slot stays null and the next call tries again.
    if (!s.settings) s.settings = SettingsStore::Open(UserDataDir() / "settings.db");
    return *s.settings;
}

ProtectedStore& Prefs::Protected() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.protectedStore) s.protectedStore = ProtectedStore::Open(UserDataDir() / "secure");
    return *s.protectedStore;
}

// Destroys the stores held before, so references obtained earlier from Settings or Protected on
// this thread must not be used afterwards.
void Prefs::Install(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ProtectedStore> protectedStore) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.settings = std::move(settings);
    s.protectedStore = std::move(protectedStore);
}

void Prefs::Reset() {
    Install(nullptr, nullptr);
}

}  // namespace engine
