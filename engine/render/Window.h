#pragma once
// The SDL2 window with its OpenGL ES 3.0 context, and the system that feeds its events to Input
// and keeps Screen at the drawable size.
#include <memory>
#include <string>

#include "engine/core/Runtime.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

struct WindowOptions {
    std::string title = "Vanto";
    int width = 540;  // window points (the drawable may be larger on high-DPI screens)
    int height = 960;
    bool resizable = true;
    bool hidden = false;  // offscreen rendering (screenshots, tests)
    bool vsync = true;
};

enum class WindowFailure { None, NoDisplay, NoGl };

struct WindowError {
    WindowFailure kind = WindowFailure::None;
    std::string message;  // the cause, with SDL's own words
    std::string hint;     // what to try
};

class Window {
  public:
    // Opens the window and makes its GL context current; null with `error` filled on failure.
    static std::unique_ptr<Window> Open(const WindowOptions& options, WindowError& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Swap();
    // Reads pending events: input goes to Input, size changes to Screen. False once quit is asked.
    bool PumpEvents();
    int drawableWidth() const;
    int drawableHeight() const;
    SDL_Window* sdl() const { return window_; }
    // The player can see the window: not hidden (in the browser, the page is not hidden) and not
    // minimised. Followed as SDL reports it, at the moment it does (a browser page draws no frame
    // while hidden), and passed to the current runtime (Runtime::SetShown).
    bool shown() const { return !hidden_ && !minimized_; }
    std::string glVersion() const;

  private:
    Window() = default;
    void UpdateScreen();
    static int WatchEvent(void* window, SDL_Event* event);
    SDL_Window* window_ = nullptr;
    bool hidden_ = false, minimized_ = false;
    void* context_ = nullptr;
    bool ownsVideo_ = false;
};

// Clears the input edges and pumps the window's events at the start of every frame.
class WindowSystem : public EngineSystem {
  public:
    explicit WindowSystem(Window& window) : window_(&window) {}
    void BeginFrame() override;

  private:
    Window* window_;
};

}  // namespace engine
