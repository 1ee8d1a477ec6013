/*
 * Gives each thread a settings store and a protected store, opened at first use in the user data
 * folder, and lets the game go on when one cannot be opened, read or written. Each real store sits
 * inside a wrapper that looks in memory first when reading; a write goes to the real store and
 * stays in memory if that throws. Caught failures are logged, and the first becomes a message for
 * the player that waits for TakeProblem. The message is shared by all threads under its own mutex,
 * while the stores are not shared.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// An unset variable and an empty one both give an empty string, so callers treat them alike.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// HOME wins; without it the folder comes from the account's entry in the password database. Throws
// StoreError when neither gives a path, which Prefs catches while opening a store.
fs::path HomeFolder() {
    if (std::string home = Env("HOME"); !home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    throw StoreError("no user data folder: neither VANTO_DATA_DIR, XDG_DATA_HOME nor HOME is set");
}

// The problem the player has not been told of yet (every thread's stores report here), and
// whether they were told one already: once in a run is enough, or every write that fails after
// it (a full disk fails them all) would bring the popup back.
std::mutex g_problemMutex;
std::string g_problem;
// Set once a message has been handed over; Prefs::Reset leaves it set, so new stores do not bring
// the popup back.
bool g_told = false;

// The reason in the player's words where it is a common one; else the store's own text.
std::string PlayerReason(const std::exception& e) {
    const std::string_view text = e.what();
    for (const std::string_view full : {"disk is full", "No space left on device", "Disk quota exceeded"})
        if (text.find(full) != std::string_view::npos) return "the device's storage is full";
    if (text.find("File too large") != std::string_view::npos) return "a file has reached the size this device allows";
    return std::string(text);
}

// Each failure reaches the log, but a message is made just when none is waiting and none was told.
// If a full disk fails ten writes before the player is told, the log has ten lines and the message
// is the one from the first.
void NoteProblem(std::string_view what, const std::exception& e) {
    Log::Error("{} failed: {}; kept in memory for this run", what, e.what());
    std::lock_guard lock(g_problemMutex);
    if (g_problem.empty() && !g_told)
        g_problem = fmt::format(
            "Your progress cannot be saved on this device ({}). You can keep playing; what changes now is kept "
            "until the game closes.",
            PlayerReason(e));
}

// A value written, or deleted, in memory because the store could not take it.
using Overlay = std::map<std::string, std::optional<std::string>, std::less<>>;

// A key in an overlay holds a newer state than the inner store, because the last write to it did
// not get through. Example: "a" is stored and Set to "b" throws; Get then answers "b" from memory,
// and a later Set that succeeds removes the overlay entry. An overlay entry without a value is a
// deletion, and hides what the inner store may still hold.
class SparedProtected final : public ProtectedStore {
  public:
    explicit SparedProtected(std::unique_ptr<ProtectedStore> inner) : inner_(std::move(inner)) {}
    std::string Get(std::string_view key, std::string_view def) const override {
        // Has is asked first so that a stored value equal to `def`, or an empty one, is still told
        // apart from a missing entry. The lambda may use inner_ unchecked, since Read returns
        // before calling it when inner_ is null.
        return Read(sealed_, key, def, [&] { return inner_->Has(key) ? std::optional(inner_->Get(key, def)) : std::nullopt; });
    }
    bool Has(std::string_view key) const override {
        if (auto it = sealed_.find(key); it != sealed_.end()) return it->second.has_value();
        return inner_ && Try("read", [&] { return inner_->Has(key); });
    }
    void Set(std::string_view key, std::string_view value) override {
        Write(sealed_, key, std::string(value), [&] { inner_->Set(key, value); });
    }
    void Delete(std::string_view key) override { Write(sealed_, key, std::nullopt, [&] { inner_->Delete(key); }); }
    std::string GetUnsealed(std::string_view key, std::string_view def) const override {
        // An empty value from the inner store counts as absent here, so the caller gets `def`.
        return Read(unsealed_, key, def, [&] {
            std::string v = inner_->GetUnsealed(key, "");
            return v.empty() ? std::nullopt : std::optional(v);
        });
    }
    void SetUnsealed(std::string_view key, std::string_view value) override {
        Write(unsealed_, key, std::string(value), [&] { inner_->SetUnsealed(key, value); });
    }
    void DeleteUnsealed(std::string_view key) override {
        Write(unsealed_, key, std::nullopt, [&] { inner_->DeleteUnsealed(key); });
    }

  private:
    // For calls that answer yes or no: an exception is noted and reads as no. It does not check
    // inner_, so the caller must.
    template <class F>
    bool Try(const char* action, F f) const {
        try {
            return f();
        } catch (const std::exception& e) {
            NoteProblem(fmt::format("Protected store {}", action), e);
            return false;
        }
    }
    template <class F>
    std::string Read(const Overlay& o, std::string_view key, std::string_view def, F f) const {
        // The overlay answers before the null check, so values set while there is no inner store
        // can be read back. A deleted entry gives `def` without asking the inner store.
        if (auto it = o.find(key); it != o.end()) return it->second ? *it->second : std::string(def);
        if (!inner_) return std::string(def);
        try {
            auto v = f();
            return v ? *v : std::string(def);
        } catch (const std::exception& e) {
            NoteProblem("Protected store read", e);
            return std::string(def);
        }
    }
    // Tries the inner store first and drops the overlay entry after it succeeds; dropping it
    // earlier would lose the newest value if `f` threw. With no inner store, or after an
    // exception, control reaches the last line and the value stays in memory.
    template <class F>
    void Write(Overlay& o, std::string_view key, std::optional<std::string> value, F f) {
        if (inner_) try {
                f();
                o.erase(std::string(key));
                return;
            } catch (const std::exception& e) {
                NoteProblem("Protected store write", e);
            }
        o[std::string(key)] = std::move(value);
    }
    std::unique_ptr<ProtectedStore> inner_;  // null: it could not be opened
    // Kept apart because the same key may exist both sealed and unsealed with different values.
    Overlay sealed_, unsealed_;
};

// Settings entries are kept in memory in their stored form: the type and the value as text.
class SparedSettings final : public SettingsStore {
  public:
    // `path` is what Path answers when `inner` is null; otherwise the inner store's own path is
    // used.
    SparedSettings(std::unique_ptr<SettingsStore> inner, std::filesystem::path path)
        : inner_(std::move(inner)), path_(std::move(path)) {}
    bool HasKey(std::string_view key) const override { return TypeOf(key).has_value(); }
    std::optional<StoredType> TypeOf(std::string_view key) const override {
        // An entry found without a value means deleted, and must end the search here: the inner
        // store may still have the old value.
        if (auto it = mem_.find(key); it != mem_.end()) return it->second ? std::optional(it->second->type) : std::nullopt;
        return Call<std::optional<StoredType>>([&] { return inner_->TypeOf(key); }, std::nullopt);
    }
    int GetInt(std::string_view key, int def) const override { return TryGetInt(key).value_or(def); }
    float GetFloat(std::string_view key, float def) const override { return TryGetFloat(key).value_or(def); }
    std::string GetString(std::string_view key, std::string_view def) const override {
        auto v = TryGetString(key);
        return v ? *v : std::string(def);
    }
    std::optional<int> TryGetInt(std::string_view key) const override {
        // Three outcomes: a null pointer means memory knows nothing and the inner store is asked;
        // an empty slot means deleted; a filled slot answers when its type matches. After SetInt
        // of 7 is kept in memory, TryGetInt gives 7 while TryGetFloat gives nothing, so GetFloat
        // returns its default.
        if (const Slot* e = Mem(key)) return *e && (*e)->type == StoredType::Int ? std::optional((*e)->i) : std::nullopt;
        return Call<std::optional<int>>([&] { return inner_->TryGetInt(key); }, std::nullopt);
    }
    std::optional<float> TryGetFloat(std::string_view key) const override {
        if (const Slot* e = Mem(key)) return *e && (*e)->type == StoredType::Float ? std::optional((*e)->f) : std::nullopt;
        return Call<std::optional<float>>([&] { return inner_->TryGetFloat(key); }, std::nullopt);
    }
    std::optional<std::string> TryGetString(std::string_view key) const override {
        if (const Slot* e = Mem(key)) return *e && (*e)->type == StoredType::String ? std::optional((*e)->s) : std::nullopt;
        return Call<std::optional<std::string>>([&] { return inner_->TryGetString(key); }, std::nullopt);
    }
    void SetInt(std::string_view key, int v) override {
        // The entry is built before the inner store is tried, so it is ready to keep if the call
        // throws. The fields of the other types are just filler; `type` says which one counts.
        Write(key, Entry{StoredType::Int, v, 0, {}}, [&] { inner_->SetInt(key, v); });
    }
    void SetFloat(std::string_view key, float v) override {
        Write(key, Entry{StoredType::Float, 0, v, {}}, [&] { inner_->SetFloat(key, v); });
    }
    void SetString(std::string_view key, std::string_view v) override {
        Write(key, Entry{StoredType::String, 0, 0, std::string(v)}, [&] { inner_->SetString(key, v); });
    }
    void DeleteKey(std::string_view key) override { Write(key, std::nullopt, [&] { inner_->DeleteKey(key); }); }
    void DeleteAll() override {
        mem_.clear();
        // The lambda returns true because Call needs a result; nobody reads it.
        if (inner_) Call<bool>([&] { inner_->DeleteAll(); return true; }, false);
    }
    void Save() override {
        // Passes on to the inner store alone. Entries held in memory are not tried again here; one
        // leaves memory when a later write of the same key succeeds.
        if (inner_) Call<bool>([&] { inner_->Save(); return true; }, false);
    }
    const std::filesystem::path& Path() const override { return inner_ ? inner_->Path() : path_; }

  private:
    struct Entry {
        StoredType type;
        int i;
        float f;
        std::string s;
    };
    using Slot = std::optional<Entry>;  // nullopt: deleted
    // Tells "not in memory" (null) from "deleted" (a pointer to an empty slot). The pointer stays
    // good until that key is erased, as map nodes do not move.
    const Slot* Mem(std::string_view key) const {
        auto it = mem_.find(key);
        return it != mem_.end() ? &it->second : nullptr;
    }
    // Runs `f` against the inner store and gives `fallback` when there is none or it throws, so
    // callers may use inner_ inside `f` without a check. R is named by the caller because it comes
    // before the deduced F.
    template <class R, class F>
    R Call(F f, R fallback) const {
        if (!inner_) return fallback;
        try {
            return f();
        } catch (const std::exception& e) {
            NoteProblem("Settings store", e);
            return fallback;
        }
    }
    // Same order as in SparedProtected: memory is cleared of the key after the inner store took
    // the write, and filled when it did not.
    template <class F>
    void Write(std::string_view key, Slot value, F f) {
        if (inner_) try {
                f();
                mem_.erase(std::string(key));
                return;
            } catch (const std::exception& e) {
                NoteProblem("Settings store write", e);
            }
        mem_[std::string(key)] = std::move(value);
    }
    std::unique_ptr<SettingsStore> inner_;  // null: it could not be opened
    std::filesystem::path path_;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, Slot, std::less<>> mem_;
};

// A null pointer means not opened yet in this thread; the next Prefs::Settings or Prefs::Protected
// opens it.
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

// Picks the folder and creates it if needed; throws StoreError when it cannot. With
// XDG_DATA_HOME=/srv/data the result is /srv/data/vanto; with the relative value "data" it is
// .local/share/vanto under the home folder. VANTO_DATA_DIR is used as it is, with nothing
// appended.
fs::path UserDataDir() {
    fs::path dir;
    if (std::string own = Env("VANTO_DATA_DIR"); !own.empty()) {
        dir = own;
    } else if (std::string xdg = Env("XDG_DATA_HOME"); !xdg.empty() && fs::path(xdg).is_absolute()) {
        dir = fs::path(xdg) / "vanto";  // a relative XDG_DATA_HOME is invalid and ignored
    } else {
        dir = HomeFolder() / ".local" / "share" / "vanto";
    }
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return dir;
    // The error is ignored on purpose: if a parent is still missing, the mkdir below fails and its
    // errno explains why. The private mode 0700 is for the last folder, not its parents.
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
    // EEXIST is accepted since another process may have made the folder after the check above; the
    // test that follows rejects a plain file of that name.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw StoreError(
            fmt::format("user data folder {} cannot be created: {}", dir.string(), std::strerror(errno)));
    if (!fs::is_directory(dir, ec))
        throw StoreError(fmt::format("user data folder {} is not a folder", dir.string()));
    return dir;
}

// Does not throw when opening fails: the wrapper is made around null and works from memory.
// Opening is then not tried again in this thread until Install or Reset drops the wrapper. The
// reference is good until that happens.
SettingsStore& Prefs::Settings() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.settings) {
        std::unique_ptr<SettingsStore> inner;
        std::filesystem::path path;
        try {
            // Set before Open so that Path still names the database when opening it fails; it
            // stays empty if the folder itself cannot be had.
            path = UserDataDir() / "settings.db";
            inner = SettingsStore::Open(path);
        } catch (const std::exception& e) {
            NoteProblem("Settings store open", e);
        }
        s.settings = std::make_unique<SparedSettings>(std::move(inner), path);
    }
    return *s.settings;
}

ProtectedStore& Prefs::Protected() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.protectedStore) {
        std::unique_ptr<ProtectedStore> inner;
        try {
            inner = ProtectedStore::Open(UserDataDir() / "secure");
        } catch (const std::exception& e) {
            NoteProblem("Protected store open", e);
        }
        s.protectedStore = std::make_unique<SparedProtected>(std::move(inner));
    }
    return *s.protectedStore;
}

// Replaces both stores of the calling thread, so references taken earlier from Settings or
// Protected dangle. A null argument drops that store together with its values kept in memory, and
// the next use opens it from the data folder again.
void Prefs::Install(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ProtectedStore> protectedStore) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (settings) {
        // Copied now, because the store that owns the path is moved away in the next statement.
        auto path = settings->Path();
        s.settings = std::make_unique<SparedSettings>(std::move(settings), std::move(path));
    } else {
        s.settings.reset();
    }
    s.protectedStore = protectedStore ? std::make_unique<SparedProtected>(std::move(protectedStore)) : nullptr;
}

// Hands the message over once and leaves an empty one behind. An empty answer does not set g_told,
// so polling before anything failed does not silence a later problem.
std::string Prefs::TakeProblem() {
    std::lock_guard lock(g_problemMutex);
    if (!g_problem.empty()) g_told = true;
    return std::exchange(g_problem, std::string());
}

void Prefs::Reset() {
    Install(nullptr, nullptr);
}

}  // namespace engine
