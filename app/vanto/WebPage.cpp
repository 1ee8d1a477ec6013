/*
 * Connects the program to the browser page it runs in. The EM_JS functions hold the JavaScript
 * side, and small classes wrap them as the file picker, the URL launcher and the location service.
 * Browser callbacks only change state kept on Module, and the C++ side learns of it by polling.
 * Strings cross over as copies on the C heap, which TakeString frees. InstallPageServices puts the
 * launcher and, where the page allows it, the location service in place, while the picker is
 * created on request by PagePicker.
 */
#include "app/vanto/WebPage.h"

#include <emscripten.h>

#include <cstdlib>
#include <functional>

#include "app/vanto/AppOptions.h"
#include "engine/core/Log.h"
#include "engine/device/Deferred.h"
#include "engine/device/LocationService.h"
#include "engine/device/UrlLauncher.h"

// clang-format off
// Null outside a page (node runs the same program with its own command line).
EM_JS(char*, vanto_page_string, (int which), {
    if (typeof location === "undefined") return 0;
    const s = which === 0 ? location.origin : location.search;
    const n = lengthBytesUTF8(s) + 1;
    const p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

EM_JS(int, vanto_page_open_tab, (const char* url), {
    const w = window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
    return 1;
});

// The file input: one pick at a time; the chosen file is written to /tmp in the page's file
// system. State: 0 idle, 1 choosing, 2 chosen (path), 3 cancelled.
EM_JS(void, vanto_page_pick_begin, (const char* accept), {
    const P = Module.vantoPick || (Module.vantoPick = { state: 0, path: "", n: 0 });
    P.state = 1;
    const input = document.createElement("input");
    input.type = "file";
    input.accept = UTF8ToString(accept);
    input.style.display = "none";
    document.body.appendChild(input);
    P.input = input;
    const done = (state, path) => {
        if (P.input !== input) return;
        P.state = state;
        P.path = path || "";
        P.input = null;
        input.remove();
    };
    input.addEventListener("cancel", () => done(3));
    input.addEventListener("change", () => {
        const file = input.files && input.files[0];
        if (!file) { done(3); return; }
        file.arrayBuffer().then((buffer) => {
            const name = "/tmp/picked-" + (++P.n) + "-" + file.name.replace(/[^A-Za-z0-9._-]/g, "_");
            FS.writeFile(name, new Uint8Array(buffer));
            done(2, name);
        }, () => done(3));
    });
    input.click();
});

// Pointers arrive as byte addresses and HEAP32 counts in units of four bytes, hence the shift by
// 2. If no pick was ever begun, the state reads as cancelled. A path comes back only in state 2,
// as a new buffer that the caller must free.
EM_JS(char*, vanto_page_pick_poll, (int* state), {
    const P = Module.vantoPick;
    if (!P) { HEAP32[state >> 2] = 3; return 0; }
    HEAP32[state >> 2] = P.state;
    if (P.state !== 2) return 0;
    const n = lengthBytesUTF8(P.path) + 1;
    const p = _malloc(n);
    stringToUTF8(P.path, p, n);
    return p;
});

// Clearing P.input is what shuts out late events: done() compares its own input with it, so a file
// still being read when the pick is cancelled no longer changes the state.
EM_JS(void, vanto_page_pick_cancel, (), {
    const P = Module.vantoPick;
    if (!P || !P.input) return;
    P.input.remove();
    P.input = null;
    P.state = 0;
});

// Geolocation: state 0 not asked, 1 asking, 2 granted, 3 denied, 4 unavailable (no geolocation
// or no secure context: the stand-in is used).
EM_JS(int, vanto_page_geo_available, (), {
    return (typeof navigator !== "undefined" && navigator.geolocation && window.isSecureContext) ? 1 : 0;
});

// Switching on twice keeps the one running watch, and switching off keeps the state and the last
// fix. Each switch-on clears an earlier failure. Error code 1 is the browser's permission denial;
// other errors, such as a timeout, only mark a failure and leave the watch running, so a fix may
// still follow.
EM_JS(void, vanto_page_geo_watch, (int on), {
    const G = Module.vantoGeo || (Module.vantoGeo = { state: 0, fix: null, failed: false, watch: null });
    if (!on) {
        if (G.watch !== null) navigator.geolocation.clearWatch(G.watch);
        G.watch = null;
        return;
    }
    if (G.state === 0 || G.state === 1) G.state = 1;
    G.failed = false;
    if (G.watch !== null) return;
    G.watch = navigator.geolocation.watchPosition((p) => {
        G.state = 2;
        G.fix = [p.coords.latitude, p.coords.longitude];
    }, (e) => {
        if (e.code === 1) G.state = 3; else G.failed = true;
    }, { enableHighAccuracy: false, maximumAge: 60000, timeout: 30000 });
});

// 0 nothing yet, 1 fix in lat/lon, 2 failed, 3 denied.
EM_JS(int, vanto_page_geo_poll, (double* lat, double* lon), {
    const G = Module.vantoGeo;
    if (!G) return 0;
    if (G.state === 3) return 3;
    if (G.fix) { HEAPF64[lat >> 3] = G.fix[0]; HEAPF64[lon >> 3] = G.fix[1]; return 1; }
    return G.failed ? 2 : 0;
});
// clang-format on

extern "C" void vanto_page_library_deps();  // web/library.js

namespace app::web {
namespace {

// Takes over p: copies the text and frees the buffer that JavaScript got from _malloc. Null
// becomes an empty string, so a caller that must tell the two apart tests the pointer first, as
// PageArguments does.
std::string TakeString(char* p) {
    if (!p) return {};
    std::string s(p);
    std::free(p);
    return s;
}

class FileInputPicker : public sdk::gallery::Picker {
  public:
    bool Begin(const std::string&, const std::string& mediaFilter) override {
        // The filter is only searched for the word video: with it the page offers images and
        // videos, without it images alone.
        vanto_page_pick_begin(mediaFilter.find("video") != std::string::npos ? "image/*,video/*" : "image/*");
        running_ = true;
        return true;
    }
    // Gives nullopt while the user is still choosing, the path of the copied file after a choice,
    // and an empty string for a pick that ended without a file.
    std::optional<std::string> Poll() override {
        if (!running_) return std::string();
        int state = 0;
        std::string path = TakeString(vanto_page_pick_poll(&state));
        if (state == 1) return std::nullopt;
        // Cleared before the result is returned, so a path is handed out once; further polls give
        // an empty string until the next Begin.
        running_ = false;
        return state == 2 ? path : std::string();
    }
    void Cancel() override {
        vanto_page_pick_cancel();
        running_ = false;
    }

  private:
    bool running_ = false;
};

class TabUrlLauncher : public engine::UrlLauncher {
  public:
    bool Open(const std::string& url) override {
        vanto_page_open_tab(url.c_str());
        return true;
    }
};

// The browser's geolocation: its own prompt answers the permission request (the first fix
// means granted, the browser's "denied" means denied), the watch delivers the fixes.
class BrowserLocationService : public engine::LocationService {
  public:
    BrowserLocationService() : self_(std::make_shared<BrowserLocationService*>(this)) {}
    ~BrowserLocationService() override {
        *self_ = nullptr;
        // The watch belongs to the page and would go on after this object is gone.
        vanto_page_geo_watch(0);
    }
    bool HasPermission() const override { return granted_; }
    // Starting the watch is what brings up the browser's prompt. The answer may be called before
    // this function returns, if the permission is already settled when Check reads it; otherwise a
    // later Check calls it. An empty function is not queued, since calling it would throw.
    void RequestPermission(std::function<void(bool)> answer) override {
        if (answer) answers_.push_back(std::move(answer));
        vanto_page_geo_watch(1);
        watching_ = true;
        Check();
    }
    void Start() override {
        started_ = true;
        // A watch that RequestPermission has already begun is taken over as it is.
        if (!watching_) vanto_page_geo_watch(1);
        watching_ = true;
    }
    void Stop() override {
        started_ = false;
        // While requests wait, the watch has to stay on, because its first fix or denial is their
        // answer. Check then switches it off if Start has not been called by that time.
        if (answers_.empty()) {
            vanto_page_geo_watch(0);
            watching_ = false;
        }
    }
    engine::LocationServiceStatus status() const override {
        Read();
        if (!started_) return engine::LocationServiceStatus::Stopped;
        if (denied_ || failed_) return engine::LocationServiceStatus::Failed;
        return fix_ ? engine::LocationServiceStatus::Running : engine::LocationServiceStatus::Initializing;
    }
    std::optional<engine::LocationFix> lastFix() const override {
        Read();
        return fix_;
    }

  private:
    // Const so that the status getters can refresh first; the fields it writes are a mutable copy
    // of the page's state. A fix also clears an earlier failure. A failure alone settles no
    // permission, so waiting requests go on waiting.
    void Read() const {
        double lat = 0, lon = 0;
        const int r = vanto_page_geo_poll(&lat, &lon);
        if (r == 1) {
            fix_ = engine::LocationFix{lat, lon};
            granted_ = true;
            failed_ = false;
        } else if (r == 3) {
            denied_ = true;
            granted_ = false;
        } else if (r == 2) {
            failed_ = true;
        }
    }
    // Answers the waiting requests once the browser's prompt is answered.
    void Check() {
        Read();
        if (answers_.empty()) return;
        if (granted_ || denied_) {
            // Moved out before the loop because an answer may call RequestPermission again, and
            // adding to the vector being walked would invalidate its iterators.
            auto answers = std::move(answers_);
            answers_.clear();
            for (auto& a : answers) a(granted_);
            // Tested after the answers have run, as one of them may have called Start, which needs
            // the watch to stay on.
            if (!started_) {
                vanto_page_geo_watch(0);
                watching_ = false;
            }
            return;
        }
        std::weak_ptr<BrowserLocationService*> weak = self_;
        // Checks again later for as long as requests wait. The callback holds only a weak
        // reference, so it does nothing if the service has been destroyed in the meantime.
        engine::RunLater([weak] {
            if (auto s = weak.lock(); s && *s) (*s)->Check();
        }, 0.25f);
    }

    // Holds this object's address for delayed checks. The destructor sets it to null, so even a
    // check that still manages to lock it finds no object to call.
    std::shared_ptr<BrowserLocationService*> self_;
    std::vector<std::function<void(bool)>> answers_;
    bool started_ = false, watching_ = false;
    mutable bool granted_ = false, denied_ = false, failed_ = false;
    mutable std::optional<engine::LocationFix> fix_;
};

}  // namespace

std::string PageOrigin() {
    return TakeString(vanto_page_string(0));
}

// A null query means there is no page, and argv is used unchanged. In a page only argv[0] is taken
// from argv; an empty query is not null and gives the program name alone.
std::vector<std::string> PageArguments(int argc, char** argv) {
    char* query = vanto_page_string(1);
    if (!query) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> ignored;
    auto args = ArgumentsFromQuery(TakeString(query), argc > 0 ? argv[0] : "vanto", &ignored);
    for (const auto& key : ignored) engine::Log::Warning("vanto: the page's query key \"{}\" is not an option", key);
    return args;
}

std::shared_ptr<sdk::gallery::Picker> PagePicker() {
    return std::make_shared<FileInputPicker>();
}

void InstallPageServices() {
    vanto_page_library_deps();
    engine::UrlLauncher::Install(std::make_shared<TabUrlLauncher>());
    // Where the page has no geolocation, nothing is installed and the location service already in
    // place stays.
    if (vanto_page_geo_available())
        engine::LocationService::Install(std::make_shared<BrowserLocationService>());
    else
        engine::Log::Info("vanto: no geolocation in this page (it needs a secure context); the stand-in answers");
}

}  // namespace app::web

// The page starts no processes: the desktop's launchers (xdg-open, zenity) are replaced above,
// and a call that still reaches one fails as a system without the program would.
#include <cerrno>
#include <spawn.h>
// Has C linkage so that calls to the system function by that name end up here. The posix_spawn
// functions return the error number itself, not -1 with errno set, so ENOSYS is the return value.
extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                            char* const[], char* const[]) {
    return ENOSYS;
}
