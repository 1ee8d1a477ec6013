#pragma once
// Base of the request records and the pieces every record builds its exchange from.
#include "engine/net/HttpRequest.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// An optional text: a value never set goes to the wire as JSON null.
using OptionalText = std::optional<std::string>;

class Request {
  public:
    virtual ~Request() = default;
    // The one place that builds the exchange: the final URL (url plus the record's query), the
    // method (POST with a body, GET without), the headers in order and the body bytes.
    virtual engine::net::HttpRequest GetWWW(const std::string& url) const = 0;
    // The record's fields as JSON (diagnostics only; the wire body is GetWWW's).
    virtual std::string ToJson() const = 0;
};

// "Bearer " and the stored access token ("Bearer " alone without a token).
std::string GetBearerToken();
// "Basic " and the Base64 of the ASCII bytes of username ":" password.
std::string Authenticate(std::string_view username, std::string_view password);
// Base64 of the ASCII bytes of email ":" password, the value of the "Quorvix" header.
std::string EmailCredentials(std::string_view email, std::string_view password);

// The status code of a failed exchange: the first run of decimal digits in its error text (the
// HTTP client writes the status first, "401 Unauthorized"); nullopt when the text has none, as
// for network failures.
std::optional<int> StatusCodeOf(std::string_view errorText);

namespace wire {

// The common headers; values are read when the exchange is built.
enum class Header {
    Authorization,  // bearer form
    ContentType,
    Accept,
    SDKVersion,
    Platform,
    NotificationsId,
    AdvertisingId,
    VendorId,
    GPSLocation,
};

engine::net::HttpHeaders Headers(std::initializer_list<Header> names);
// The standard set: Authorization (bearer), Content-Type, QuorvixSDKVersion, Platform,
// NotificationsId, AdvertisingId, VendorId.
engine::net::HttpHeaders StandardHeaders();
engine::net::HttpHeaders StandardHeadersWithoutAuth();
// The standard set with "Accept" after "Content-Type", and the same without Authorization.
engine::net::HttpHeaders StandardHeadersWithAccept();
engine::net::HttpHeaders StandardHeadersWithAcceptWithoutAuth();

using BodyMembers = std::vector<std::pair<std::string, OptionalText>>;
// A JSON object of the members in order, every value a text or null, as ASCII bytes.
std::string Body(const BodyMembers& members);

// key (with its "?" or "&") followed directly by the value. Values are ids and codes and go in
// as they are; only a character that would change the address (space, &, #, %, ...) is
// percent-encoded.
std::string QueryPart(std::string_view key, std::string_view value);

// A body as it may appear in the log: the values of secret members (token, refresh, password,
// oldPassword, newPassword, otp, receipt and the like) replaced by the log's mask, at any depth.
// Text that is not JSON is replaced as a whole. Header values are never logged at all.
std::string LogSafeBody(std::string_view body);

engine::net::HttpRequest Get(std::string url, engine::net::HttpHeaders headers);
engine::net::HttpRequest Post(std::string url, engine::net::HttpHeaders headers, std::string body);

}  // namespace wire
}  // namespace platform
