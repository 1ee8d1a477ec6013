/*
 * Runs HTTP requests side by side on one libcurl multi handle, with transfers advancing only while
 * the owner calls Poll or RunUntilIdle. Send builds a Transfer and files it in active_; Poll lets
 * libcurl work, then Collect has Finish complete each ended Transfer and moves its result to
 * ready_, from which results are delivered. A request that fails before it starts goes straight to
 * ready_, so Send reports errors through the callback too and doesn't run it itself. Redirects are
 * not followed, and reply bodies are capped by the settings.
 */
#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>

namespace engine::net {
namespace {

// libcurl's global setup must precede the first handle; call_once keeps it to one run even if
// clients are constructed on several threads.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Callers find the status code as the first run of digits in an error text, so network failures
// must not contain any ("HTTP/2" in a libcurl message would read as status 2).
std::string WithoutDigits(std::string_view text) {
    std::string out;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) out += c;
    return out;
}

// Gives nullopt when the file can't be opened; an empty file gives an empty string.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    if (!in.good() && !in.eof()) return std::nullopt;
    return s.str();
}

}  // namespace

// Everything libcurl reaches by pointer during one request: the body, the error buffer and the
// callbacks' user data. It must therefore stay at one address until its easy handle is out of the
// multi handle, which is why active_ holds it through a unique_ptr.
struct HttpClient::Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpRequest request;
    Callback callback;
    HttpResponse response;
    std::string reason;  // from the last status line
    // How much of request.body OnRead has already handed over.
    size_t readOffset = 0;
    size_t maxBody = 0;
    // Lets Finish tell the body limit from other write errors.
    bool oversize = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The easy handle refers to the header list, so it goes first. It must already have been
    // removed from the multi handle.
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        if (headerList) curl_slist_free_all(headerList);
    }

    // Checks the limit before appending, so the stored body never exceeds maxBody. With a limit of
    // 1000 and 900 bytes stored, a piece of 200 aborts, while a piece of 100 still fits.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        if (t->response.body.size() + n > t->maxBody) {
            t->oversize = true;
            return 0;  // aborts the transfer with a write error
        }
        t->response.body.append(data, n);
        return n;
    }

    // libcurl calls this once per header line, status lines included. The data has no terminating
    // zero, hence the view with a length, and returning anything but n would abort the transfer.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            // A new status line (after a redirect or 100 Continue): earlier headers are stale.
            t->response.headers.clear();
            // The reason is what follows the second space: "HTTP/1.1 404 Not Found" has spaces at
            // 8 and 12, giving "Not Found". A line without a second space gives an empty reason.
            const size_t sp1 = line.find(' ');
            const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
            t->reason = sp2 == std::string_view::npos ? std::string() : Trim(line.substr(sp2 + 1));
            return n;
        }
        // Only the first colon splits, so "Time: 10:20" keeps "10:20" as its value. The blank line
        // that ends the headers has no colon and is skipped.
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0)
            t->response.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        return n;
    }

    // Supplies a chunked body piece by piece; returning 0 tells libcurl it has ended. A body of 10
    // bytes with room for 4 goes out as 4, 4, 2, then 0.
    static size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = std::min(size * count, t->request.body.size() - t->readOffset);
        std::copy_n(t->request.body.data() + t->readOffset, n, buffer);
        t->readOffset += n;
        return n;
    }
};

HttpClient::HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {
    GlobalInit();
    multi_ = curl_multi_init();
    if (!settings_.extraCaFile.empty()) {
        auto extra = ReadFile(settings_.extraCaFile);
        if (!extra) {
            // Construction still succeeds; Send then refuses https requests with this text, while
            // plain http keeps working.
            caError_ = "Cannot read the extra CA file";
            Log::Error("http: cannot read the extra CA file {}", settings_.extraCaFile);
        } else {
            const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
            if (info->cainfo) {
                // The bundle given to libcurl replaces its default one, so the system certificates
                // are copied in ahead of the extra ones. The newline keeps the last line of one
                // file from running into the first line of the next.
                if (auto system = ReadFile(info->cainfo)) caBundle_ = *system + "\n";
            }
            caBundle_ += *extra;
        }
    }
}

// Handles leave the multi handle before they are freed, and the multi handle goes last. Callbacks
// of requests still active are destroyed without being called.
HttpClient::~HttpClient() {
    for (auto& [id, t] : active_) curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    active_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpClient::RequestId HttpClient::Send(HttpRequest request, Callback onDone) {
    const RequestId id = nextId_++;
    // Takes the callback as a parameter because it moves from onDone into the Transfer partway
    // through Send.
    auto failWith = [&](Callback& callback, std::string error) {
        HttpResponse r;
        r.error = std::move(error);
        ready_.push_back(Done{id, std::move(callback), std::move(r)});
        return id;
    };
    // Usable only until onDone is moved into the Transfer; later failures pass t->callback to
    // failWith.
    auto fail = [&](std::string error) { return failWith(onDone, std::move(error)); };
    for (const auto& [name, value] : request.headers)
        if (!ValidHeader(name, value)) return fail("Invalid request header");
    if (request.url.empty()) return fail("No request address");
    const bool https =
        request.url.size() >= 8 &&
        std::equal(request.url.begin(), request.url.begin() + 8, "https://",
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if (https && !caError_.empty()) return fail(caError_);

    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->callback = std::move(onDone);
    t->request = std::move(request);
    t->maxBody = settings_.maxBodyBytes;
    t->easy = curl_easy_init();
    if (!t->easy) return failWith(t->callback, "Cannot start the request");
    CURL* e = t->easy;
    const HttpRequest& rq = t->request;

    curl_easy_setopt(e, CURLOPT_URL, rq.url.c_str());
    // Collect gets from a finished easy handle back to its Transfer through this pointer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle_.empty()) {
        // With CURL_BLOB_COPY libcurl keeps its own copy, so the blob may go out of scope here.
        curl_blob blob{caBundle_.data(), caBundle_.size(), CURL_BLOB_COPY};
        curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
    }
    const auto connect = rq.connectTimeout.value_or(settings_.connectTimeout);
    const auto total = rq.totalTimeout.value_or(settings_.totalTimeout);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
    // Stops a reply whose announced length is already too large; OnBody catches those that don't
    // announce one.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.maxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());

    switch (rq.method) {
        case HttpMethod::Get:
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
            break;
        case HttpMethod::Delete:
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
            // Without a body, DELETE needs only its method name. With one, it shares the POST
            // setup below, and the custom name still replaces POST on the wire.
            if (rq.body.empty() && !rq.chunked) break;
            [[fallthrough]];
        case HttpMethod::Post:
        case HttpMethod::Put:
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            if (rq.method == HttpMethod::Put) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
            if (rq.chunked) {
                curl_easy_setopt(e, CURLOPT_READFUNCTION, &Transfer::OnRead);
                curl_easy_setopt(e, CURLOPT_READDATA, t.get());
            } else {
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(rq.body.size()));
                // libcurl doesn't copy this data; it stays valid because the Transfer owns the
                // request. The explicit size lets the body contain zero bytes.
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, rq.body.data());
            }
            break;
    }

    // Exactly the caller's headers: libcurl's defaults are switched off unless the caller set them.
    auto add = [&](const std::string& line) {
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    };
    // To libcurl "Name;" means a header sent with an empty value, whereas "Name:" would remove the
    // header.
    for (const auto& [name, value] : rq.headers) add(value.empty() ? name + ";" : name + ": " + value);
    if (!rq.Header("Accept")) add("Accept:");
    if (!rq.Header("Content-Type")) add("Content-Type:");
    if (!rq.Header("Expect")) add("Expect:");
    if (rq.chunked && !rq.Header("Transfer-Encoding")) add("Transfer-Encoding: chunked");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK)
        return failWith(t->callback, "Cannot start the request");
    Log::Debug("http: {} {}", MethodName(rq.method), rq.url);
    active_.emplace(id, std::move(t));
    return id;
}

// A cancelled request's callback is not called. The handle must leave the multi handle before the
// erase, which frees it. An id that isn't active may still be waiting in ready_.
bool HttpClient::Cancel(RequestId id) {
    if (auto it = active_.find(id); it != active_.end()) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), it->second->easy);
        active_.erase(it);
        return true;
    }
    return CancelReady(id);
}

// Fills in the response but leaves the callback to Collect. The status stays 0 if no reply
// arrived.
void HttpClient::Finish(Transfer& t, int code) {
    HttpResponse& r = t.response;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.statusCode = status;
    const auto result = static_cast<CURLcode>(code);
    // Tested first because the abort in OnBody reaches here as an ordinary write error. The
    // partial body is dropped.
    if (t.oversize || result == CURLE_FILESIZE_EXCEEDED) {
        r.body.clear();
        r.error = "Reply body too large";
    } else if (result != CURLE_OK) {
        r.error = WithoutDigits(curl_easy_strerror(result));
        Log::Warning("http: {} {} failed: {}", MethodName(t.request.method), t.request.url,
                     t.errorBuffer[0] ? t.errorBuffer : curl_easy_strerror(result));
    } else {
        r.error = StatusError(status, t.reason);
        if (status >= 300 && status <= 399)
            Log::Warning("http: {} {} answered {} (redirects are not followed)", MethodName(t.request.method),
                         t.request.url, status);
    }
    Log::Debug("http: {} {} -> {} ({} bytes)", MethodName(t.request.method), t.request.url, status,
               r.body.size());
}

void HttpClient::Collect() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
        // Read before the handle is removed, since the message doesn't survive that call.
        const int code = msg->data.result;
        curl_multi_remove_handle(multi, msg->easy_handle);
        if (!raw) continue;
        auto it = active_.find(raw->id);
        if (it == active_.end()) continue;
        Finish(*raw, code);
        // Callback and response are moved out before the erase destroys the Transfer.
        ready_.push_back(Done{raw->id, std::move(raw->callback), std::move(raw->response)});
        active_.erase(it);
    }
}

// Doesn't wait for the network: it does what can be done now, then delivers. A request sent from a
// callback makes its first progress in a later Poll.
void HttpClient::Poll() {
    if (polling_) return;  // a callback polling again would run callbacks out of order
    polling_ = true;
    int running = 0;
    curl_multi_perform(static_cast<CURLM*>(multi_), &running);
    Collect();
    DeliverReady();
    polling_ = false;
}

// Polls at least once, even with a zero timeout. On false the remaining requests stay active and a
// later call can continue them.
bool HttpClient::RunUntilIdle(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Poll();
        if (InFlight() == 0) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Sleeps for the time left, up to 50 ms: with 300 ms left it waits 50, with 20 left it
        // waits 20. Network activity ends the wait sooner.
        const auto wait = std::min<std::chrono::milliseconds>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
            std::chrono::milliseconds(50));
        // A callback may have sent a request that failed at once; its result is already waiting,
        // so the next Poll should come without a sleep.
        if (ready_.empty())
            curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
}

}  // namespace engine::net
