/*
 * Supplies the helpers both transports use to check outgoing headers, look headers up and word the
 * outcome of a reply. Send passes each header through ValidHeader before a request starts, and
 * StatusError later turns the reply's status into the error text, with ReasonPhrase filling in
 * when the server gave no reason. The functions keep no state, and the phrases and method names
 * are views of string literals, valid for the whole run.
 */
#include "engine/net/HttpRequest.h"

#include <algorithm>
#include <cctype>

namespace engine::net {
namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char can hold.
bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The view points into the headers passed in, so it is valid only until they are changed or
// destroyed. Of duplicate names the first one wins.
std::optional<std::string_view> Find(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [k, v] : headers)
        if (IEquals(k, name)) return std::string_view(v);
    return std::nullopt;
}

}  // namespace

std::string_view MethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get:
            return "GET";
        case HttpMethod::Post:
            return "POST";
        case HttpMethod::Put:
            return "PUT";
        case HttpMethod::Delete:
            return "DELETE";
    }
    // Reached only by a value outside the enumeration.
    return "GET";
}

std::optional<std::string_view> HttpRequest::Header(std::string_view name) const {
    return Find(headers, name);
}
std::optional<std::string_view> HttpResponse::Header(std::string_view name) const {
    return Find(headers, name);
}

bool ValidHeader(std::string_view name, std::string_view value) {
    if (name.empty()) return false;
    // Comparing with the space rejects control characters, line breaks and NUL as well as the
    // space itself; where char is signed, bytes from 0x80 up are negative and fail too.
    for (char c : name)
        if (c == ':' || c <= ' ' || c == 0x7f) return false;
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

std::string StatusError(long statusCode, std::string_view reason) {
    if (statusCode >= 200 && statusCode <= 299) return {};
    // Tested before the reason is looked at, so a redirect reads the same whatever the server
    // called it.
    if (statusCode >= 300 && statusCode <= 399) return std::to_string(statusCode) + " unexpected redirect";
    std::string error = std::to_string(statusCode);
    // With no reason given, 404 becomes "404 Not Found", while 599, which the table lacks, becomes
    // just "599".
    const std::string_view phrase = reason.empty() ? ReasonPhrase(statusCode) : reason;
    if (!phrase.empty()) error += " " + std::string(phrase);
    return error;
}

std::string_view ReasonPhrase(long code) {
    switch (code) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 415:
            return "Unsupported Media Type";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "";
    }
}

}  // namespace engine::net
