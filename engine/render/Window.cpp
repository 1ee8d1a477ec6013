#include "engine/render/Window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <fstream>
#endif

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/input/InputFeed.h"
#include "engine/input/SdlInput.h"

namespace engine {
namespace {

// The GL driver (Mesa) keeps a few allocations for the life of the process and frees them only
// in its own way; under the leak checker they are not ours to report.
// Keeping the driver's libraries mapped after SDL lets go of them keeps those allocations
// reachable, so the leak checker sees them for what they are.
struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
    // Allocations made by this thread while such an object lives are ignored by the leak checker.
    // The disable and enable calls must balance, which tying them to a scope guarantees on every
    // return path.
    DriverAllocations() {
        __lsan_disable();
    }
    ~DriverAllocations() {
        __lsan_enable();
    }
    static void PinDriverLibraries() {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line)) {
            const size_t slash = line.find('/');
            // Mappings without a path, such as anonymous memory, have no library to pin.
            if (slash == std::string::npos) continue;
            const std::string path = line.substr(slash);
            // RTLD_NOLOAD makes dlopen act only on libraries that are already loaded, and
            // RTLD_NODELETE keeps them mapped after later closes. The returned handle is therefore
            // not needed.
            if (path.find("EGL") != std::string::npos || path.find("GLES") != std::string::npos ||
                path.find("_dri.so") != std::string::npos || path.find("gallium") != std::string::npos ||
                path.find("glapi") != std::string::npos || path.find("LLVM") != std::string::npos)
                dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
    }
#else
    DriverAllocations() {}
    ~DriverAllocations() {}
    static void PinDriverLibraries() {}
#endif
};

#ifdef __EMSCRIPTEN__
// A phone's browser shows its on-screen keyboard only for a focused text element, never for a
// canvas. While a field takes text on a touch screen, a hidden input element has the focus; what is
// typed into it is queued ("t<text>", "b" for a deletion, "r" for Enter, one per line) and replayed
// as SDL's own text and key events in PumpEvents. Its key events do not reach SDL's page-wide
// listeners, so nothing arrives twice. With a mouse and keyboard, SDL's key events alone are used.
// clang-format off
EM_JS(void, vanto_soft_keyboard, (int on, int kind), {
    const K = Module.vantoKeyboard || (Module.vantoKeyboard = { queue: "", input: null });
    if (!on) { if (K.input) K.input.blur(); return; }
    if (!window.matchMedia || !window.matchMedia("(pointer: coarse)").matches) return;
    if (!K.input) {
        const input = document.createElement("input");
        input.type = "text";
        input.autocomplete = "off";
        input.setAttribute("autocapitalize", "off");
        input.setAttribute("autocorrect", "off");
        input.setAttribute("aria-hidden", "true");
        input.style.cssText = "position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;border:0;padding:0;font-size:16px;";
        const stop = (e) => {
            e.stopPropagation();
            if (e.type !== "keydown") return;
            if (e.key === "Enter") { K.queue += "r\n"; e.preventDefault(); }
            if (e.key === "Backspace") { K.queue += "b\n"; e.preventDefault(); }
        };
        ["keydown", "keypress", "keyup"].forEach((t) => input.addEventListener(t, stop));
        input.addEventListener("input", (e) => {
            if (e.inputType && e.inputType.startsWith("delete")) K.queue += "b\n";
            else if (e.data) K.queue += "t" + e.data.split("\n").join(" ") + "\n";
            input.value = "";
        });
        document.body.appendChild(input);
        K.input = input;
    }
    // The keyboard of the field's kind (TextInputKind): letters, e-mail, digits, decimal, password.
    const kinds = [["text", "text"], ["email", "email"], ["text", "numeric"], ["text", "decimal"], ["password", "text"]];
    const [type, mode] = kinds[kind] || kinds[0];
    if (K.input.type !== type || K.input.getAttribute("inputmode") !== mode) {
        K.input.type = type;
        K.input.setAttribute("inputmode", mode);
        K.input.blur();  // a keyboard already up takes the new kind only when the focus comes again
    }
    K.input.focus({ preventScroll: true });
});

EM_JS(char*, vanto_soft_keyboard_take, (), {
    const K = Module.vantoKeyboard;
    if (!K || !K.queue) return 0;
    const s = K.queue;
    K.queue = "";
    const n = lengthBytesUTF8(s) + 1;
    const p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// clang-format on

void PushKey(SDL_Keycode key, SDL_Scancode code) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = code;
        SDL_PushEvent(&e);
    }
}

// Replays what the on-screen keyboard typed since the last frame.
void TakeSoftKeyboard() {
    char* raw = vanto_soft_keyboard_take();
    if (!raw) return;
    const std::string queued(raw);
    std::free(raw);
    for (size_t at = 0; at < queued.size();) {
        size_t nl = queued.find('\n', at);
        if (nl == std::string::npos) nl = queued.size();
        const std::string_view line(queued.data() + at, nl - at);
        at = nl + 1;
        if (line == "b") {
            PushKey(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
        } else if (line == "r") {
            PushKey(SDLK_RETURN, SDL_SCANCODE_RETURN);
        } else if (line.size() > 1 && line[0] == 't') {
            std::string_view text = line.substr(1);
            while (!text.empty()) {
                // SDL's text event holds up to 31 bytes: cut at a character boundary.
                size_t n = std::min<size_t>(text.size(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
                while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
                SDL_Event e{};
                e.type = SDL_TEXTINPUT;
                std::memcpy(e.text.text, text.data(), n);
                SDL_PushEvent(&e);
                text.remove_prefix(n);
            }
        }
    }
}
#endif

void StartText() {
    SDL_StartTextInput();
#ifdef __EMSCRIPTEN__
    vanto_soft_keyboard(1, static_cast<int>(Input::textInputKind()));
#endif
}
void StopText() {
    SDL_StopTextInput();
#ifdef __EMSCRIPTEN__
    vanto_soft_keyboard(0, 0);
#endif
}

const char* NoDisplayHint() {
    return "run it inside a desktop session, under `xvfb-run -a`, with SDL_VIDEODRIVER=offscreen (no X "
           "server "
           "needed), or use --headless to play without a window";
}

const char* NoGlHint() {
    return "install Mesa's GLES/EGL drivers (libgles2, libegl-mesa0), try LIBGL_ALWAYS_SOFTWARE=1 or "
           "SDL_VIDEODRIVER=offscreen, or use --headless";
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, WindowError& error) {
    const DriverAllocations driverScope;
    std::unique_ptr<Window> w(new Window());
    // A visible window needs a display; SDL would otherwise fall back to its offscreen driver and
    // run with a window nobody can see.
    // The page's canvas is the display of the browser build.
#ifdef __EMSCRIPTEN__
    const bool driverChosen = true;
#else
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    const bool driverChosen = chosen && *chosen;
#endif
    const char* x11 = SDL_getenv("DISPLAY");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (!options.hidden && !driverChosen && !(x11 && *x11) && !(wayland && *wayland)) {
        error = {WindowFailure::NoDisplay,
                 "no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)", NoDisplayHint()};
        return nullptr;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_SetHint(SDL_HINT_VIDEO_EXTERNAL_CONTEXT, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = {WindowFailure::NoDisplay,
                     std::string("no display available (SDL: ") + SDL_GetError() + ")", NoDisplayHint()};
            return nullptr;
        }
        w->ownsVideo_ = true;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!options.hidden && !driverChosen && driver &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        error = {WindowFailure::NoDisplay,
                 std::string("no display available (SDL found only its ") + driver + " video driver)",
                 NoDisplayHint()};
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        const std::string why = SDL_GetError();
        // SDL reports a missing GL/EGL library from window creation.
        const bool gl = why.find("GL") != std::string::npos || why.find("EGL") != std::string::npos;
        error = {gl ? WindowFailure::NoGl : WindowFailure::NoDisplay,
                 (gl ? std::string("no usable OpenGL ES 3.0 driver (SDL: ")
                     : std::string("cannot open a window (SDL: ")) +
                     why + ")",
                 gl ? NoGlHint() : NoDisplayHint()};
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = {WindowFailure::NoGl,
                 std::string("no usable OpenGL ES 3.0 driver (SDL: ") + SDL_GetError() + ")", NoGlHint()};
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    if (major < 3) {
        const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        error = {WindowFailure::NoGl,
                 std::string("the GL driver offers only ") + (v ? v : "an unknown version") +
                     ", OpenGL ES 3.0 is needed",
                 NoGlHint()};
        return nullptr;
    }
    DriverAllocations::PinDriverLibraries();
    SDL_GL_SetSwapInterval(options.vsync && !options.hidden ? 1 : 0);
    SDL_StopTextInput();  // fields ask for it when they take focus
    input_detail::SetTextInputHooks(&StartText, &StopText);
    w->UpdateScreen();
    SDL_AddEventWatch(&Window::WatchEvent, w.get());
    Log::Info("render: {} ({}x{} pixels, video driver {})", w->glVersion(), w->drawableWidth(),
              w->drawableHeight(), SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?");
    return w;
}

Window::~Window() {
    const DriverAllocations driverScope;
    if (window_) SDL_DelEventWatch(&Window::WatchEvent, this);
    input_detail::SetTextInputHooks(nullptr, nullptr);
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::Swap() {
    SDL_GL_SwapWindow(window_);
}

// Counted in pixels, which on a high-density display can be more than the window's size in screen
// units.
int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

// Needs the context to be current; a null string from GL becomes "?".
std::string Window::glVersion() const {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(v ? v : "?") + " on " + (r ? r : "?");
}

// Called as SDL queues each event (the browser's visibilitychange comes here while the page
// draws no frames), so the runtime knows before the next frame advances its clock.
int Window::WatchEvent(void* window, SDL_Event* event) {
    auto* w = static_cast<Window*>(window);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != SDL_GetWindowID(w->window_)) return 0;
    const bool was = w->shown();
    switch (event->window.event) {
        case SDL_WINDOWEVENT_HIDDEN: w->hidden_ = true; break;
        case SDL_WINDOWEVENT_SHOWN: w->hidden_ = false; break;
        case SDL_WINDOWEVENT_MINIMIZED: w->minimized_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: w->minimized_ = false; break;
        default: return 0;
    }
    if (w->shown() != was) {
        Log::Info("window: {}", w->shown() ? "seen again" : "out of sight; the game's time stands");
        if (Runtime* rt = Runtime::TryCurrent()) rt->SetShown(w->shown());
    }
    return 0;
}

void Window::UpdateScreen() {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    float ddpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window_);
    // Any failed or nonsensical density query falls back to 160.
    if (display < 0 || SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0) ddpi = 160.0f;
    // A drawable with no area leaves the previous screen values in place, so later size
    // calculations do not meet a zero.
    if (dw > 0 && dh > 0) Screen::Set(dw, dh, ddpi);
}

bool Window::PumpEvents() {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    PointerScale scale;
    scale.x = ww > 0 ? static_cast<float>(dw) / ww : 1.0f;
    scale.y = wh > 0 ? static_cast<float>(dh) / wh : 1.0f;
    scale.drawableWidth = dw;
    scale.drawableHeight = dh;
    bool keepRunning = true;
#ifdef __EMSCRIPTEN__
    TakeSoftKeyboard();
#endif
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            keepRunning = false;
        } else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                 e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)) {
            UpdateScreen();
            SDL_GetWindowSize(window_, &ww, &wh);
            SDL_GL_GetDrawableSize(window_, &dw, &dh);
            scale = {ww > 0 ? static_cast<float>(dw) / ww : 1.0f, wh > 0 ? static_cast<float>(dh) / wh : 1.0f,
                     dw, dh};
        } else {
            FeedSdlEvent(e, scale);
        }
    }
    return keepRunning;
}

void WindowSystem::BeginFrame() {
    Input::BeginFrame();
    // A window hidden before this runtime came (or reported on another thread).
    if (Runtime* rt = Runtime::TryCurrent(); rt && rt->shown() != window_->shown()) rt->SetShown(window_->shown());
    if (!window_->PumpEvents())
        if (Runtime* rt = Runtime::TryCurrent()) rt->RequestQuit();
}

}  // namespace engine
