#pragma once
// Scripted flows through the platform's real windows: `vanto --headless --flow NAME` and the
// screen tests drive the same steps. A flow taps and types through the toolkit's test driver (the
// real hit test: a covered or hidden control cannot be tapped), on the virtual clock, against the
// embedded server or the configured one. It reports each window it passes ("window: NAME") and
// ends with "flow NAME: ok" and its results, or fails naming the window and the step.
//
// A flow is a plain function of a `Flow`; each step runs frames until it is done or its time is
// up (virtual seconds; while a step waits, every frame also sleeps a moment of real time so that
// the server's replies arrive within a few virtual seconds).
#include "engine/core/Runtime.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace content::flows {

// A step that could not be done; `window` is the platform window open at the time.
class FlowFailure : public std::runtime_error {
  public:
    FlowFailure(std::string window, std::string step, std::string detail);
    std::string window, step, detail;
};

class Flow {
  public:
    using Args = std::map<std::string, std::string, std::less<>>;
    // Called with the window name each time a new window is reached (after a few frames for it
    // to settle): screenshots.
    using WindowHook = std::function<void(const std::string& window)>;

    Flow(engine::Runtime& runtime, Args args, std::ostream* out);

    // ---- arguments and results ----
    // The argument's value; a missing one without a fallback fails the flow.
    std::string Arg(std::string_view key) const;
    std::string Arg(std::string_view key, std::string_view fallback) const;
    // Shown on the last line as key=value, in the order given.
    void Result(std::string key, std::string value);
    const std::vector<std::pair<std::string, std::string>>& results() const { return results_; }

    // ---- time ----
    void Frames(int n);
    void Seconds(float virtualSeconds);  // runs frames until that much scaled time has passed
    // Runs frames until `done` holds; fails the step once `seconds` of virtual time and as many
    // of real time (at most a minute) have passed.
    void WaitUntil(std::string_view step, const std::function<bool()>& done, float seconds = 30);

    // ---- windows ----
    // The platform windows open now, in container order (onboarding, landing, lobby, then the
    // windows outside the containers), or empty when the platform UI is off.
    static std::vector<std::string> OpenWindows();
    // The last window reached (for failure reports).
    const std::string& window() const { return window_; }
    // Waits until the platform window `name` is open and visible, then reports it.
    void AtWindow(std::string_view name, float seconds = 30);

    // ---- controls: a path is taken below the last window reached ("Body/Viewport/Content/Login"
    // = <canvas>/UIParent/<container>/<window>/Body/...); one that starts with '/' is a driver
    // path from a root object ("/MenuCanvas/Play"); a path in a page's body is also found where
    // the page keeps it in a group or in one of its two columns when wide
    // Waits until the control is visible, then taps it through the real hit test.
    void Tap(std::string_view path, float seconds = 15);
    // Waits until the field is visible, replaces its text with `text` (select all, type).
    void Type(std::string_view path, std::string_view text, float seconds = 15);
    std::string Text(std::string_view path) const;
    bool Visible(std::string_view path) const;
    // The full driver path of a control (see above).
    std::string Path(std::string_view path) const;

    // ---- dialogs ----
    // Waits for the popup, checks its heading (when given), returns its message and taps OK.
    std::string DismissPopup(std::string_view heading = {}, float seconds = 30);
    bool PopupShown() const;
    // Waits for the alert dialog with that heading, taps its positive or its close button.
    void AnswerAlert(std::string_view heading, bool positive, float seconds = 30);
    // Waits until no loading bar shows.
    void WaitIdle(float seconds = 30);
    // Waits until no exchange with a server is in flight, silent ones included, for a few frames
    // in a row (a reply may start the next request).
    void WaitNetworkIdle(float seconds = 30);

    // ---- the server ----
    // The game API's base URL ("http://127.0.0.1:PORT").
    static std::string ServerUrl();
    struct OutboxMessage {
        std::string channel, to, subject, body;
    };
    // The development outbox of the server (a server run with --dev / vanto --dev-server): the
    // codes and mails sent to `to`, oldest first. Fails the step when the server has none.
    std::vector<OutboxMessage> DevOutbox(std::string_view to) const;
    // A plain GET of an address (a confirmation link from a mail); returns the HTTP status.
    int Get(std::string_view url, std::string* body = nullptr) const;

    // Fails the flow at the current window.
    [[noreturn]] void Fail(std::string_view step, std::string_view detail) const;

    WindowHook onWindow;
    engine::Runtime& runtime() { return rt_; }

    // ---- output ----
    // A line of the flow's own report ("score saved: 1234"), between the window lines.
    void Print(const std::string& line);

  private:
    void Report(const std::string& window);
    engine::Runtime& rt_;
    Args args_;
    std::ostream* out_;
    std::string window_;
    std::vector<std::pair<std::string, std::string>> results_;
};

using FlowFunction = std::function<void(Flow&)>;

struct FlowInfo {
    std::string name, usage;  // usage: the arguments it takes, "email=... password=..."
    FlowFunction run;
};

// Flows by name; every flow file registers its flows from RegisterAllFlows().
void RegisterFlow(std::string name, std::string usage, FlowFunction run);
const FlowInfo* FindFlow(std::string_view name);
std::vector<std::string> FlowNames();
void RegisterAllFlows();

// Runs a registered flow on `runtime` (whose scene is loaded by the flow itself: flows start
// with Start(flow), which loads the menu and taps PLAY). Prints the window lines and the final
// line to `out`; returns 0 on success, 1 when a step failed (the failure line names the window
// and the step, a missing argument among them), 2 for an unknown flow.
int RunFlow(engine::Runtime& runtime, std::string_view name, const Flow::Args& args, std::ostream& out,
            Flow::WindowHook onWindow = {});

// The common start of a flow: the menu scene, then its PLAY, which opens the platform.
void Start(Flow& flow);

}  // namespace content::flows
