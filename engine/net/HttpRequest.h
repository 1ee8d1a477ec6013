#pragma once
// One HTTP exchange as the engine's client sends and reports it.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::net {

enum class HttpMethod { Get, Post, Put, Delete };

std::string_view MethodName(HttpMethod method);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;
    // Sent in this order. An empty value is sent as an empty header, not dropped. The client adds
    // nothing of its own beyond Host and the body's framing (no default Accept or Content-Type).
    HttpHeaders headers;
    std::string body;  // bytes; sent for every method but GET
    // Sends the body with chunked transfer encoding instead of a Content-Length.
    bool chunked = false;
    // Unset: the client's defaults apply.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> totalTimeout;

    // First header of that name (case-insensitive), or nullopt.
    std::optional<std::string_view> Header(std::string_view name) const;
};

struct HttpResponse {
    // 0 when no reply status arrived (connection refused, time-out before the status line, ...).
    long statusCode = 0;
    HttpHeaders headers;
    std::string body;
    // Empty when the exchange succeeded with a 2xx status. Otherwise the failure: for a reply
    // with a non-2xx status it begins with the status code ("404 Not Found"); network failures
    // carry no digits, so the first run of digits in an error text is always a status code.
    std::string error;

    bool Ok() const { return error.empty(); }
    std::optional<std::string_view> Header(std::string_view name) const;
};

// The standard reason phrase of a status ("Not Found"), or "" for an unknown code.
std::string_view ReasonPhrase(long statusCode);

// Shared by the transports (libcurl natively, fetch in the browser):
// A header a request may carry: a token for a name, no line breaks or NUL in the value.
bool ValidHeader(std::string_view name, std::string_view value);
// The error text of a reply with that status: "" for 2xx, "<status> unexpected redirect" for 3xx
// (redirects are never followed), else "<status> <reason>" (the given reason, else the standard one).
std::string StatusError(long statusCode, std::string_view reason = {});

}  // namespace engine::net
