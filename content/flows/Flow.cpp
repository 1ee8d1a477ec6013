/*
 * Runs named UI scripts against the live platform, acting and checking one frame at a time.
 * RunFlow looks the script up in the registry and hands it a Flow, whose taps, typing and window
 * checks poll a condition through WaitUntil while the runtime steps. AtWindow records the current
 * window, and paths without a leading slash are resolved below it, so a script has to reach a
 * window before it uses such paths. Fail ends a script by throwing FlowFailure, which RunFlow
 * turns into a printed line and an exit code.
 */
#include "content/flows/Flow.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/UiTestDriver.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/shell/QuorvixUI.h"

#ifdef __EMSCRIPTEN__
#include "engine/net/HttpClient.h"
#else
#include <httplib.h>
#endif
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <map>
#include <ostream>
#include <thread>
#include <vector>

namespace content::flows {

namespace {

using engine::ui::UiTestDriver;

// Built on first use, so registration does not depend on the order of static initialisation. The
// transparent comparator lets lookups take a string_view, and the map's order is the order in
// which FlowNames lists the flows.
std::map<std::string, FlowInfo, std::less<>>& Registry() {
    static std::map<std::string, FlowInfo, std::less<>> flows;
    return flows;
}

// The driver path of an object: its root's name, then the names down to it.
std::string PathOf(const engine::GameObject& go) {
    std::string path = go.name;
    // Parents are prepended, so Play under MenuCanvas gives "MenuCanvas/Play" with no leading
    // slash; Path strips the slash from absolute paths to match this form.
    for (const engine::Transform* t = go.transform().parent(); t; t = t->parent())
        path = t->gameObject().name + "/" + path;
    return path;
}

// Finds a window only while it is active in the hierarchy; null covers both a closed window and a
// platform that is not running.
engine::GameObject* OpenWindowObject(std::string_view name) {
    auto* ui = platform::QuorvixUI::Instance();
    if (!ui) return nullptr;
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (platform::ScreenContainer* c :
         {static_cast<platform::ScreenContainer*>(ui->onboardingTutorialUI.get()),
          static_cast<platform::ScreenContainer*>(ui->landingScreenUI.get()),
          static_cast<platform::ScreenContainer*>(ui->tournamentLobbyScreenUI.get())})
        if (c)
            if (auto* w = c->Window(name); w && w->activeInHierarchy()) return w;
    for (auto* go : {ui->tokenPurchaseSuccessWindow.get(), ui->freeTokensUI.get()})
        if (go && go->name == name && go->activeInHierarchy()) return go;
    return nullptr;
}

// Keeps a waiting flow below 2000 polls per real second; without the pause, virtual time could run
// far ahead of the server.
void RealMoment() {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

// A frame of the flow while it waits: a moment of real time for the server's reply.
void WaitFrame(engine::Runtime& rt) {
    RealMoment();
    rt.Step();
}

std::string QueryEncoded(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char is not valid input for isalnum and would give a
    // negative index into hex below.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High half first: '+' is 0x2B, so 2 and 11 give "%2B".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace

// The base class is initialised before the members, so the message is built from w, s and d before
// they are moved from.
FlowFailure::FlowFailure(std::string w, std::string s, std::string d)
    : std::runtime_error("at window " + (w.empty() ? std::string("(none)") : w) + ", step " + s + ": " + d),
      window(std::move(w)),
      step(std::move(s)),
      detail(std::move(d)) {}

// With a null out, Print and Report write nothing, but the window hook still runs.
Flow::Flow(engine::Runtime& runtime, Args args, std::ostream* out)
    : rt_(runtime), args_(std::move(args)), out_(out) {}

std::string Flow::Arg(std::string_view key) const {
    auto it = args_.find(key);
    if (it == args_.end()) Fail("arguments", "missing --flow-arg " + std::string(key) + "=...");
    return it->second;
}

// The fallback stands in for a missing key only; a key given with an empty value returns the empty
// string.
std::string Flow::Arg(std::string_view key, std::string_view fallback) const {
    auto it = args_.find(key);
    return it == args_.end() ? std::string(fallback) : it->second;
}

// Results keep their order and repeated keys are all kept. RunFlow prints them only when the flow
// succeeds.
void Flow::Result(std::string key, std::string value) {
    results_.emplace_back(std::move(key), std::move(value));
}

void Flow::Frames(int n) {
    rt_.RunFrames(n);
}

// Counts scaled game time, unlike WaitUntil, so a slowed game takes more frames to get through the
// same s. It needs a game clock that advances.
void Flow::Seconds(float s) {
    const double end = engine::Time::timeAsDouble() + s;
    while (engine::Time::timeAsDouble() < end) rt_.Step();
}

void Flow::WaitUntil(std::string_view step, const std::function<bool()>& done, float seconds) {
    // The allowance is virtual time and, as long, real time (up to a minute): on a loaded or
    // slow machine (sanitizers) a reply may take longer than the frames of the virtual allowance.
    const double end = engine::Time::unscaledTimeAsDouble() + seconds;
    // The cap applies to real time only: 5 gives 5000 ms, while 600 gives 60000 ms here and still
    // 600 s of virtual time.
    const auto realEnd = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(static_cast<long>(std::min(seconds, 60.0f) * 1000));
    // The condition is tested before the first frame, so one that already holds costs no time. It
    // is called again on each frame and may act as well as test, as the clicks in Tap do.
    while (!done()) {
        if (engine::Time::unscaledTimeAsDouble() > end && std::chrono::steady_clock::now() > realEnd)
            Fail(step, "not done after " + std::to_string(static_cast<int>(seconds)) + " s");
        WaitFrame(rt_);
    }
}

// Lists nothing while the platform's UI is disabled, even if window objects are still active below
// it.
std::vector<std::string> Flow::OpenWindows() {
    std::vector<std::string> out;
    auto* ui = platform::QuorvixUI::Instance();
    if (!ui || !ui->isUIenabled()) return out;
    for (platform::ScreenContainer* c :
         {static_cast<platform::ScreenContainer*>(ui->onboardingTutorialUI.get()),
          static_cast<platform::ScreenContainer*>(ui->landingScreenUI.get()),
          static_cast<platform::ScreenContainer*>(ui->tournamentLobbyScreenUI.get())})
        if (c)
            for (auto& n : c->ActiveWindows()) out.push_back(n);
    for (auto* go : {ui->tokenPurchaseSuccessWindow.get(), ui->freeTokensUI.get()})
        if (go && go->activeInHierarchy()) out.push_back(go->name);
    return out;
}

void Flow::Print(const std::string& line) {
    if (out_) *out_ << line << std::endl;
}

// The name is stored first, so the hook, later relative paths and failure messages all refer to
// the new window.
void Flow::Report(const std::string& name) {
    window_ = name;
    if (out_) *out_ << "window: " << name << std::endl;
    if (onWindow) {
        rt_.RunFrames(3);  // laid out and texts pushed before the picture
        onWindow(name);
    }
}

// The window is looked up afresh on each poll, since it may not exist yet when the wait starts.
// Being active is not enough: the driver must also find it visible.
void Flow::AtWindow(std::string_view name, float seconds) {
    WaitUntil("reach window " + std::string(name), [&] {
        auto* w = OpenWindowObject(name);
        return w && UiTestDriver().IsVisible(PathOf(*w));
    }, seconds);
    rt_.Step();
    Report(std::string(name));
}

namespace {
// The object below `root` whose path ends with `tail` (segments whole), active ones first.
const engine::GameObject* FindTail(const engine::GameObject& root, const std::string& tail) {
    // The first inactive match is kept as a fallback and returned only when the whole tree holds
    // no active one.
    const engine::GameObject* inactive = nullptr;
    std::vector<const engine::GameObject*> stack{&root};
    const std::string rootPath = PathOf(root);
    while (!stack.empty()) {
        const engine::GameObject* go = stack.back();
        stack.pop_back();
        const std::string p = PathOf(*go);
        // The character before the tail must be a slash, so "Tokens" matches
        // "Panel/Balance/Tokens" but not "Panel/FreeTokens". The first size test keeps that index
        // in range, and the last one excludes the root itself.
        if (p.size() > tail.size() + 1 && p.compare(p.size() - tail.size(), tail.size(), tail) == 0 &&
            p[p.size() - tail.size() - 1] == '/' && p.size() > rootPath.size()) {
            if (go->activeInHierarchy()) return go;
            if (!inactive) inactive = go;
        }
        // Children are pushed last to first so that the first child is popped first; among equal
        // matches the earliest in hierarchy order wins.
        for (int i = go->transform().childCount() - 1; i >= 0; --i)
            stack.push_back(&go->transform().GetChild(i).gameObject());
    }
    return inactive;
}
}  // namespace

// Turns a script's path into a driver path. A relative path needs the current window to be open at
// the time of the call, otherwise the flow fails at once instead of waiting.
std::string Flow::Path(std::string_view path) const {
    if (!path.empty() && path.front() == '/') return std::string(path.substr(1));
    auto* w = OpenWindowObject(window_);
    if (!w) Fail("find " + std::string(path), "the window " + window_ + " is not open");
    std::string full = PathOf(*w) + "/" + std::string(path);
    // A page's body ("Body/Viewport/Content/") may hold its controls in groups, and lays them out
    // in two columns when the window is wide ("WideBody/Left/..."): the rest of the path is
    // looked for below the window then.
    constexpr std::string_view kBody = "Body/Viewport/Content/";
    // For "Body/Viewport/Content/Video/WatchVideo" the search is for "Video/WatchVideo" anywhere
    // below the window. If that finds nothing, the path stays as given and the caller's own wait
    // or read deals with the absence.
    if (!UiTestDriver().Find(full) && path.substr(0, kBody.size()) == kBody)
        if (const engine::GameObject* go = FindTail(*w, std::string(path.substr(kBody.size())))) full = PathOf(*go);
    return full;
}

bool Flow::Visible(std::string_view path) const {
    return UiTestDriver().IsVisible(Path(path));
}

std::string Flow::Text(std::string_view path) const {
    return UiTestDriver().GetText(Path(path));
}

// The path is resolved once, before the wait, so the window must already be open; only the
// visibility test and the click are repeated until the click is accepted. The extra frame lets the
// click take effect before the next step.
void Flow::Tap(std::string_view path, float seconds) {
    const std::string full = Path(path);
    WaitUntil("tap " + std::string(path), [&] {
        UiTestDriver d;
        return d.IsVisible(full) && d.Click(full);
    }, seconds);
    rt_.Step();
}

// Each attempt focuses the field and clears it before typing, so a retry replaces the text instead
// of adding to it. Success means the field reads back exactly the given text; a field that alters
// its input runs into the time limit.
void Flow::Type(std::string_view path, std::string_view text, float seconds) {
    const std::string full = Path(path);
    WaitUntil("type into " + std::string(path), [&] {
        UiTestDriver d;
        if (!d.IsVisible(full) || !d.Click(full)) return false;
        d.Key(engine::Key::A, false, true);
        d.Key(engine::Key::Backspace);
        if (!text.empty()) d.TextInput(std::string(text));
        d.Step();
        return d.GetText(full) == text;
    }, seconds);
}

// Checks each pointer in turn because Fail calls it in any state, including before the platform
// exists.
bool Flow::PopupShown() const {
    auto* ui = platform::QuorvixUI::Instance();
    return ui && ui->popupHandler && ui->popupHandler->IsShown();
}

// An empty heading accepts whichever popup appears; any other heading must match the one shown, or
// the flow fails without tapping.
std::string Flow::DismissPopup(std::string_view heading, float seconds) {
    WaitUntil("wait for a popup", [&] { return PopupShown(); }, seconds);
    rt_.Step();
    auto& popup = *platform::QuorvixUI::Instance()->popupHandler;
    // Both texts are copied before OK is tapped, so the returned message does not depend on what
    // the popup holds after closing.
    const std::string shownHeading = popup.headingTxt ? popup.headingTxt->text : "";
    const std::string message = popup.messageTxt ? popup.messageTxt->text : "";
    if (!heading.empty() && shownHeading != heading)
        Fail("popup", "expected \"" + std::string(heading) + "\", shown \"" + shownHeading + "\": " + message);
    if (!popup.okBtn) Fail("popup", "no OK button");
    const std::string ok = PathOf(popup.okBtn->gameObject());
    WaitUntil("tap the popup's OK", [&] { return UiTestDriver().Click(ok); }, 5);
    rt_.Step();
    return message;
}

// Unlike DismissPopup, a dialog with another heading does not fail at once; the wait goes on until
// the right one shows or time runs out. A false positive argument taps the close button.
void Flow::AnswerAlert(std::string_view heading, bool positive, float seconds) {
    auto* ui = platform::QuorvixUI::Instance();
    WaitUntil("wait for the dialog " + std::string(heading), [&] {
        // With no UI the condition stays false, so the wait throws before ui is dereferenced
        // below.
        auto* a = ui ? ui->alertDialogHandler.get() : nullptr;
        return a && a->IsShown() && a->headingTxt && a->headingTxt->text == heading;
    }, seconds);
    rt_.Step();
    auto& alert = *ui->alertDialogHandler;
    auto* button = positive ? alert.positiveBtn.get() : alert.closeBtn.get();
    if (!button) Fail("dialog " + std::string(heading), "no button to tap");
    const std::string path = PathOf(button->gameObject());
    WaitUntil("answer the dialog " + std::string(heading), [&] { return UiTestDriver().Click(path); }, 5);
    rt_.Step();
}

// A missing platform or loading bar counts as idle. It also returns at once if the bar has not
// appeared yet, so it does not prove that a request has finished.
void Flow::WaitIdle(float seconds) {
    WaitUntil("wait for the loading bar to go", [] {
        auto* ui = platform::QuorvixUI::Instance();
        return !ui || !ui->loadingBar || !ui->loadingBar->IsShown();
    }, seconds);
}

std::string Flow::ServerUrl() {
    auto* m = platform::QuorvixManager::Instance();
    return m ? m->ServerBaseUrl() : std::string();
}

// Returns the HTTP status whatever it is, so judging an error status is the caller's job; only a
// malformed address or a missing reply fails the flow.
int Flow::Get(std::string_view url, std::string* body) const {
    const std::string u(url);
    const size_t scheme = u.find("://");
    // Skipping the three characters of "://" keeps the search from stopping at the scheme's own
    // slashes.
    const size_t pathStart = scheme == std::string::npos ? std::string::npos : u.find('/', scheme + 3);
    if (scheme == std::string::npos) Fail("get " + u, "not an address");
#ifdef __EMSCRIPTEN__
    // A flow in the page runs on the blocking transport (engine/net/HttpClient.h).
    (void)pathStart;
    engine::net::HttpClient client;
    engine::net::HttpRequest request;
    request.url = u;
    std::optional<engine::net::HttpResponse> reply;
    client.Send(request, [&](const engine::net::HttpResponse& r) { reply = r; });
    client.Poll();
    if (!reply) Fail("get " + u, "no reply");
    // A status code of 0 marks a transport error here, not an HTTP reply.
    if (reply->statusCode == 0) Fail("get " + u, "no reply: " + reply->error);
    if (body) *body = reply->body;
    return static_cast<int>(reply->statusCode);
#else
    // With no slash after the host, pathStart is npos: substr then takes the whole string, and the
    // request below asks for "/".
    httplib::Client client(u.substr(0, pathStart));
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    auto res = client.Get(pathStart == std::string::npos ? "/" : u.substr(pathStart));
    if (!res) Fail("get " + u, "no reply: " + httplib::to_string(res.error()));
    if (body) *body = res->body;
    return res->status;
#endif
}

std::vector<Flow::OutboxMessage> Flow::DevOutbox(std::string_view to) const {
    std::string body;
    const std::string url = ServerUrl() + "/dev/outbox?to=" + QueryEncoded(to);
    const int status = Get(url, &body);
    if (status != 200)
        Fail("read the development outbox", "HTTP " + std::to_string(status) +
                                                 " (start vanto with --dev-server, or the server with --dev)");
    std::vector<OutboxMessage> out;
    // Parsing without exceptions yields a discarded value for bad JSON, so the failure can quote
    // the start of the reply.
    const auto doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.contains("data") || !doc["data"].is_array())
        Fail("read the development outbox", "not an outbox reply: " + body.substr(0, 200));
    // Missing keys become empty strings. A value of another type makes the library throw, which
    // RunFlow reports as a failure.
    for (const auto& m : doc["data"])
        out.push_back({m.value("channel", ""), m.value("to", ""), m.value("subject", ""), m.value("body", "")});
    return out;
}

// Three quiet frames in a row are required, since handling one reply may send the next request.
// In-flight counts of 0, 0, 1, 0, 0, 0 give 1, 2, 0, 1, 2, 3, so the wait ends on the sixth. A
// missing HTTP system resets the count too.
void Flow::WaitNetworkIdle(float seconds) {
    int quietFrames = 0;
    WaitUntil("wait for the server's replies", [&] {
        auto http = platform::HttpSystem::For(rt_);
        quietFrames = http && http->client().InFlight() == 0 ? quietFrames + 1 : 0;
        return quietFrames >= 3;
    }, seconds);
}

// Always throws, which is why callers use a pointer straight after a failed check without
// returning. A popup on screen is added to the detail, as it often says why the step stalled.
void Flow::Fail(std::string_view step, std::string_view detail) const {
    std::string d(detail);
    if (PopupShown()) {
        auto& popup = *platform::QuorvixUI::Instance()->popupHandler;
        d += " (popup \"" + (popup.headingTxt ? popup.headingTxt->text : "") + "\": " +
             (popup.messageTxt ? popup.messageTxt->text : "") + ")";
    }
    throw FlowFailure(window_, std::string(step), d);
}

// ---- registry ----

void RegisterFlow(std::string name, std::string usage, FlowFunction run) {
    // The key is a separate copy because name is moved into the FlowInfo in the same statement.
    // Registering a name again replaces its entry.
    auto key = name;
    Registry()[key] = FlowInfo{std::move(name), std::move(usage), std::move(run)};
}

const FlowInfo* FindFlow(std::string_view name) {
    // Runs on every lookup, so registration has to stand being repeated. Map nodes do not move, so
    // the returned pointer survives later insertions.
    RegisterAllFlows();
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

std::vector<std::string> FlowNames() {
    RegisterAllFlows();
    std::vector<std::string> out;
    for (auto& [name, info] : Registry()) out.push_back(name);
    return out;
}

// Returns 0 when the flow finishes, 1 when it throws and 2 when the name is unknown.
int RunFlow(engine::Runtime& runtime, std::string_view name, const Flow::Args& args, std::ostream& out,
            Flow::WindowHook onWindow) {
    const FlowInfo* info = FindFlow(name);
    if (!info) {
        std::string known;
        for (auto& n : FlowNames()) known += (known.empty() ? "" : ", ") + n;
        out << "flow " << name << ": unknown (known: " << known << ")" << std::endl;
        return 2;
    }
    Flow flow(runtime, args, &out);
    flow.onWindow = std::move(onWindow);
    try {
        info->run(flow);
    } catch (const FlowFailure& f) {
        // This handler must come before the std::exception one, its base class. The message
        // already names the window and step, whereas the general handler has to add the window
        // itself.
        out << "flow " << name << ": failed " << f.what() << std::endl;
        return 1;
    } catch (const std::exception& e) {
        out << "flow " << name << ": failed at window " << (flow.window().empty() ? "(none)" : flow.window())
            << ": " << e.what() << std::endl;
        return 1;
    }
    out << "flow " << name << ": ok";
    // Results follow "ok" on the same line as key=value pairs; values are not quoted, so one with
    // spaces is printed as it is.
    for (auto& [k, v] : flow.results()) out << ' ' << k << '=' << v;
    out << std::endl;
    return 0;
}

// Loads the menu and presses Play. The path is absolute because no window has been reported yet
// for a relative one to start from.
void Start(Flow& flow) {
    if (!flow.runtime().LoadSceneNow("Menu")) flow.Fail("start", "the menu scene did not load");
    flow.Frames(3);
    flow.Tap("/MenuCanvas/Play");
    flow.Frames(3);
}

}  // namespace content::flows
