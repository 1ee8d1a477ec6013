// The HTTP client of the browser build, on the page's fetch(). The same contract as the libcurl
// client (HttpClient.h): requests start in Send, their results are collected and their callbacks
// run inside Poll() only, in the order they completed. Redirects are never followed
// (redirect: "manual"; the browser hides the status of a redirect it did not follow, so it is
// reported as "300 unexpected redirect"). Requests carry no cookies or other credentials of the
// browser (credentials: "omit"): only the headers the caller set. A relative URL goes to the
// origin that served the page.
#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// The JavaScript side keeps, per client, the exchanges in flight and those that ended, until
// Poll() takes them. Nothing calls into WebAssembly from a promise.
// clang-format off
EM_JS(void, vanto_fetch_start, (int client, double id, const char* method, const char* url,
                                const char* headers, const char* body, int bodyLength, int timeoutMs,
                                double maxBody), {
    const F = Module.vantoFetch || (Module.vantoFetch = { clients: {} });
    const c = F.clients[client] || (F.clients[client] = { live: {}, done: [] });
    const controller = new AbortController();
    const entry = { controller: controller, timedOut: false };
    c.live[id] = entry;
    const finish = (result) => {
        if (c.live[id] !== entry) return;  // cancelled
        clearTimeout(entry.timer);
        delete c.live[id];
        result.id = id;
        c.done.push(result);
    };
    const headerList = [];
    const lines = UTF8ToString(headers).split("\n");
    for (let i = 0; i + 1 < lines.length; i += 2) headerList.push([lines[i], lines[i + 1]]);
    const init = { method: UTF8ToString(method), headers: headerList, redirect: "manual",
                   credentials: "omit", cache: "no-store", signal: controller.signal };
    if (init.method !== "GET") init.body = HEAPU8.slice(body, body + bodyLength);
    entry.timer = setTimeout(() => { entry.timedOut = true; controller.abort(); }, timeoutMs);
    let response;
    fetch(UTF8ToString(url), init).then((r) => {
        response = r;
        if (r.type === "opaqueredirect") return null;
        const length = Number(r.headers.get("content-length"));
        if (length > maxBody) return "too large";
        return r.arrayBuffer();
    }).then((buffer) => {
        if (buffer === "too large" || (buffer && buffer.byteLength > maxBody)) {
            // Reached when the declared content-length or the received byteLength is over the
            // limit; exactly maxBody bytes still passes. Only status and error are set, so
            // vanto_fetch_take hands over null headers and an empty body.
            finish({ status: response.status, error: "Reply body too large" });
            return;
        }
        if (buffer === null) {
            // No error is set here: Collect sees an empty failure text and lets StatusError turn
            // the 300 into the redirect error.
            finish({ status: 300, headers: "", body: new Uint8Array(0) });
            return;
        }
        let text = "";
        response.headers.forEach((value, name) => { text += name + "\n" + value + "\n"; });
        finish({ status: response.status, reason: response.statusText, headers: text,
                 body: new Uint8Array(buffer) });
    }).catch((e) => {
        finish({ status: 0, error: entry.timedOut ? "Timeout was reached" : "Couldn't connect to server",
                 detail: String(e) });
    });
});

// The entry leaves live before the abort, because the abort rejects the fetch promise later and
// finish must then find no matching entry and stay silent. An exchange that already moved to done
// is left there; Collect takes it, frees its buffers and drops it because active_ no longer knows
// the id.
EM_JS(void, vanto_fetch_cancel, (int client, double id), {
    const c = Module.vantoFetch && Module.vantoFetch.clients[client];
    if (!c || !c.live[id]) return;
    const entry = c.live[id];
    delete c.live[id];
    clearTimeout(entry.timer);
    entry.controller.abort();
});

// Aborted fetches still settle later, but their finish then writes to the detached client object,
// which nothing reads. Removing the table also lets a new client at the same address start with an
// empty one.
EM_JS(void, vanto_fetch_drop_client, (int client), {
    const c = Module.vantoFetch && Module.vantoFetch.clients[client];
    if (!c) return;
    for (const id in c.live) { clearTimeout(c.live[id].timer); c.live[id].controller.abort(); }
    delete Module.vantoFetch.clients[client];
});

// Takes the oldest ended exchange of the client: writes its parts to malloc'ed buffers the
// caller frees. Returns its id, or 0 when none ended.
EM_JS(double, vanto_fetch_take, (int client, int* status, char** reason, char** headers, char** body,
                                  int* bodyLength, char** error, char** detail), {
    const c = Module.vantoFetch && Module.vantoFetch.clients[client];
    if (!c || c.done.length === 0) return 0;
    const r = c.done.shift();
    const str = (s) => {
        if (s === undefined || s === null) return 0;
        const n = lengthBytesUTF8(s) + 1;
        const p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    };
    HEAP32[status >> 2] = r.status;
    HEAP32[reason >> 2] = str(r.reason);
    HEAP32[headers >> 2] = str(r.headers);
    HEAP32[error >> 2] = str(r.error);
    HEAP32[detail >> 2] = str(r.detail);
    const b = r.body || new Uint8Array(0);
    const p = _malloc(b.length + 1);
    HEAPU8.set(b, p);
    HEAP32[body >> 2] = p;
    HEAP32[bodyLength >> 2] = b.length;
    return r.id;
});
// The blocking form (SetBlockingTransport): one synchronous XMLHttpRequest. It follows redirects
// itself; one that happened is reported as a redirect all the same (responseURL differs).
EM_JS(void, vanto_xhr_sync, (const char* method, const char* url, const char* headers, const char* body,
                             int bodyLength, double maxBody, int* status, char** reason, char** headersOut,
                             char** bodyOut, int* bodyLengthOut, char** error), {
    const str = (s) => {
        const n = lengthBytesUTF8(s) + 1;
        const p = _malloc(n);
        stringToUTF8(s, p, n);
        return p;
    };
    HEAP32[reason >> 2] = 0; HEAP32[headersOut >> 2] = 0; HEAP32[error >> 2] = 0;
    HEAP32[bodyOut >> 2] = 0; HEAP32[bodyLengthOut >> 2] = 0;
    const m = UTF8ToString(method);
    const target = new URL(UTF8ToString(url), location.href).href;
    const x = new XMLHttpRequest();
    try {
        // The false makes the exchange synchronous, so send returns only once the reply is
        // complete and reports a network failure by throwing.
        x.open(m, target, false);
        // This charset keeps the body bytes recoverable from responseText: bytes below 128 stay as
        // they are and higher ones land at U+F780 to U+F7FF. Byte 0xE9 is read as U+F7E9, and the
        // & 255 below turns it back into 0xE9.
        x.overrideMimeType("text/plain; charset=x-user-defined");
        const lines = UTF8ToString(headers).split("\n");
        // Names and values alternate, and the final newline leaves one empty element that i + 1
        // skips: "A\n1\n" splits into three parts and gives one pair.
        for (let i = 0; i + 1 < lines.length; i += 2) {
            // A header the browser throws on is left out and the request goes on without it.
            try { x.setRequestHeader(lines[i], lines[i + 1]); } catch (e) {}
        }
        // slice copies the body out of the WebAssembly heap, so the request does not depend on
        // that memory.
        x.send(m === "GET" ? null : HEAPU8.slice(body, body + bodyLength));
    } catch (e) {
        // Whatever open or send throws ends here; the output pointers were zeroed before the try,
        // so the caller finds no body or headers to free.
        HEAP32[status >> 2] = 0;
        HEAP32[error >> 2] = str("Couldn't connect to server");
        return;
    }
    if (x.responseURL && x.responseURL !== target) {
        // The comparison works on relative addresses too, since target was made absolute against
        // the page first. The final reply's headers and body are discarded.
        HEAP32[status >> 2] = 300;
        return;
    }
    HEAP32[status >> 2] = x.status;
    HEAP32[reason >> 2] = str(x.statusText || "");
    let text = "";
    for (const line of x.getAllResponseHeaders().split("\n")) {
        // Cuts at the first colon only, so "date: 10:30" keeps the value "10:30". The empty line
        // at the end has no colon and is skipped, and trim removes the carriage return.
        const c = line.indexOf(":");
        if (c > 0) text += line.slice(0, c).trim() + "\n" + line.slice(c + 1).trim() + "\n";
    }
    HEAP32[headersOut >> 2] = str(text);
    const r = x.responseText || "";
    if (r.length > maxBody) { HEAP32[error >> 2] = str("Reply body too large"); return; }
    const p = _malloc(r.length + 1);
    for (let i = 0; i < r.length; ++i) HEAPU8[p + i] = r.charCodeAt(i) & 255;
    HEAP32[bodyOut >> 2] = p;
    HEAP32[bodyLengthOut >> 2] = r.length;
});
// clang-format on

namespace engine::net {
namespace {

// Read once per request, in Send, which stores it in the Transfer; changing it later does not
// affect requests already sent.
bool g_blocking = false;

// Identifies the client on the JavaScript side by its address, so the key holds for as long as the
// object lives; the class is not copyable, which keeps it stable.
int ClientKey(const HttpClient* c) {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(c));
}

// Takes ownership of a malloc'ed C string from the JavaScript side: copies it, then frees it.
// Null, which stands for an absent part, becomes an empty string.
std::string Take(char* p) {
    if (!p) return {};
    std::string s(p);
    std::free(p);
    return s;
}

}  // namespace

// What Collect needs once the exchange ends. active_ owns it from Send until the request is
// finished or cancelled.
struct HttpClient::Transfer {
    HttpRequest request;
    Callback callback;
    bool blocking = false;  // sent by the next Poll (SetBlockingTransport)
};

void SetBlockingTransport(bool blocking) {
    g_blocking = blocking;
}

HttpClient::HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {
    // The browser verifies certificates with its own store; an extra CA file cannot be added.
    if (!settings_.extraCaFile.empty())
        Log::Warning("http: the browser uses its own certificate store; {} is not read", settings_.extraCaFile);
}

// Results waiting in ready_ are destroyed with the members, so their callbacks do not run either.
HttpClient::~HttpClient() {
    vanto_fetch_drop_client(ClientKey(this));
}

// Gives out the id before any check, so a refused request has one as well. An accepted request
// goes into active_ and a refused one straight into ready_; the callback is never called from
// here.
HttpClient::RequestId HttpClient::Send(HttpRequest request, Callback onDone) {
    const RequestId id = nextId_++;
    // Queues the failure as a finished request, so DeliverReady reports it like any other and
    // CancelReady can still remove it.
    auto fail = [&](std::string error) {
        HttpResponse r;
        r.error = std::move(error);
        ready_.push_back(Done{id, std::move(onDone), std::move(r)});
        return id;
    };
    // The check also protects the newline-separated form built below: a line break in a name or
    // value would shift every pair after it.
    for (const auto& [name, value] : request.headers)
        if (!ValidHeader(name, value)) return fail("Invalid request header");
    if (request.url.empty()) return fail("No request address");
    if (request.chunked) return fail("Chunked request bodies are not supported by the browser");

    auto t = std::make_unique<Transfer>();
    t->blocking = g_blocking;
    // Nothing is transmitted yet; Collect makes the exchange in the next Poll, so a request
    // cancelled before then is never sent.
    if (t->blocking) {
        Log::Debug("http: {} {}", MethodName(request.method), request.url);
        t->request = std::move(request);
        t->callback = std::move(onDone);
        active_.emplace(id, std::move(t));
        return id;
    }
    std::string headers;
    for (const auto& [name, value] : request.headers) headers += name + "\n" + value + "\n";
    const auto total = request.totalTimeout.value_or(settings_.totalTimeout);
    // The JavaScript side copies the strings and the body before it returns, so the temporaries
    // may die here and the request may be moved afterwards. No reply can be handled before active_
    // has the entry, because promises settle only after control returns to the browser.
    vanto_fetch_start(ClientKey(this), static_cast<double>(id), std::string(MethodName(request.method)).c_str(),
                      request.url.c_str(), headers.c_str(), request.body.data(),
                      static_cast<int>(request.body.size()), static_cast<int>(total.count()),
                      static_cast<double>(settings_.maxBodyBytes));
    // Logged before the move below, which takes the address out of request.
    Log::Debug("http: {} {}", MethodName(request.method), request.url);
    t->request = std::move(request);
    t->callback = std::move(onDone);
    active_.emplace(id, std::move(t));
    return id;
}

// A request is in active_ until Collect takes its result, then in ready_ until its callback is
// run. For a blocking request the JavaScript call finds no entry and does nothing.
bool HttpClient::Cancel(RequestId id) {
    if (auto it = active_.find(id); it != active_.end()) {
        vanto_fetch_cancel(ClientKey(this), static_cast<double>(id));
        active_.erase(it);
        return true;
    }
    return CancelReady(id);
}

// Empty in this transport: Collect completes the requests itself and there is no curl code to
// translate.
void HttpClient::Finish(Transfer&, int) {}

// Moves ended requests from active_ to ready_: first it carries out the blocking ones, each
// holding up the thread, then it takes fetch results until none is left. Both routes fill the same
// locals, so the conversion below is shared. No callback runs here, so active_ changes only
// through this loop.
void HttpClient::Collect() {
    // Collected up front because the loop erases from active_. The map is ordered by id, so
    // blocking requests go out in the order they were sent.
    std::vector<RequestId> blocking;
    for (const auto& [id, t] : active_)
        if (t->blocking) blocking.push_back(id);
    for (;;) {
        int status = 0, bodyLength = 0;
        char *reason = nullptr, *headers = nullptr, *body = nullptr, *error = nullptr, *detail = nullptr;
        RequestId id = 0;
        if (!blocking.empty()) {
            id = blocking.front();
            blocking.erase(blocking.begin());
            const Transfer& t = *active_.at(id);
            std::string headerLines;
            for (const auto& [name, value] : t.request.headers) headerLines += name + "\n" + value + "\n";
            vanto_xhr_sync(std::string(MethodName(t.request.method)).c_str(), t.request.url.c_str(),
                           headerLines.c_str(), t.request.body.data(), static_cast<int>(t.request.body.size()),
                           static_cast<double>(settings_.maxBodyBytes), &status, &reason, &headers, &body,
                           &bodyLength, &error);
        } else {
            const double taken =
                vanto_fetch_take(ClientKey(this), &status, &reason, &headers, &body, &bodyLength, &error, &detail);
            // Zero can stand for "none" because nextId_ starts at 1.
            if (taken == 0) return;
            id = static_cast<RequestId>(taken);
        }
        HttpResponse r;
        r.statusCode = status;
        // All the strings are taken before the cancelled check below, so they are freed on that
        // path as well.
        const std::string reasonText = Take(reason), headerText = Take(headers), failure = Take(error),
                          failureDetail = Take(detail);
        // The explicit length keeps NUL bytes in the body, which the strings read by Take could
        // not carry.
        if (body) r.body.assign(body, static_cast<size_t>(bodyLength));
        std::free(body);
        // Reads name and value line by line. For "etag\nabc\n", nl is 4 and nl2 is 8, giving
        // "etag" and "abc"; at becomes 9, the size, and the loop ends. An incomplete pair stops
        // the parsing.
        for (size_t at = 0; at < headerText.size();) {
            const size_t nl = headerText.find('\n', at);
            const size_t nl2 = nl == std::string::npos ? nl : headerText.find('\n', nl + 1);
            if (nl2 == std::string::npos) break;
            r.headers.emplace_back(headerText.substr(at, nl - at), headerText.substr(nl + 1, nl2 - nl - 1));
            at = nl2 + 1;
        }
        auto it = active_.find(id);
        if (it == active_.end()) continue;  // cancelled meanwhile
        const HttpRequest& rq = it->second->request;
        // A failure text from the JavaScript side takes precedence over the status, so an
        // oversized 200 reply is still an error while statusCode stays 200.
        if (!failure.empty()) {
            r.error = failure;
            if (failure == "Reply body too large") r.body.clear();
            Log::Warning("http: {} {} failed: {}{}", MethodName(rq.method), rq.url, failure,
                         failureDetail.empty() ? "" : " (" + failureDetail + ")");
        } else {
            // An empty reason text makes StatusError fall back to the standard phrase.
            r.error = StatusError(status, reasonText);
            if (status >= 300 && status <= 399)
                Log::Warning("http: {} {} answered a redirect (redirects are not followed)", MethodName(rq.method),
                             rq.url);
        }
        Log::Debug("http: {} {} -> {} ({} bytes)", MethodName(rq.method), rq.url, status, r.body.size());
        // The callback is moved out before the erase, which destroys the Transfer and leaves rq
        // dangling.
        ready_.push_back(Done{id, std::move(it->second->callback), std::move(r)});
        active_.erase(it);
    }
}

// Collect runs first so that a result is reported in the same call that picks it up. DeliverReady
// catches what callbacks throw, so polling_ is reset even after a failing one.
void HttpClient::Poll() {
    if (polling_) return;  // a callback polling again would run callbacks out of order
    polling_ = true;
    Collect();
    DeliverReady();
    polling_ = false;
}

// The page cannot block: replies arrive between frames. This polls once; a caller that must wait
// polls again on later frames.
bool HttpClient::RunUntilIdle(std::chrono::milliseconds) {
    // One pass completes every blocking request already sent, yet the result can still be false
    // when a callback sends another.
    Poll();
    return InFlight() == 0;
}

}  // namespace engine::net
