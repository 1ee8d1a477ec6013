/*
 * Supplies the parts that the request records put together in GetWWW: credentials, header lists,
 * JSON bodies, query parts and the finished GET or POST. The data runs one way, from a record's
 * fields through Headers, QueryPart and Body into an HttpRequest that takes the strings over by
 * move. The token and device values are looked up while the headers are built, so a request built
 * again after a token change carries the new token. StatusCodeOf and LogSafeBody work on text that
 * comes out of an exchange or goes to the log.
 */
#include "platform/net/Request.h"

#include "engine/core/Log.h"

#include "platform/core/DeviceInfo.h"
#include "platform/core/QuorvixConstants.h"
#include "platform/core/QuorvixJsonHelper.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"

namespace platform {

std::string GetBearerToken() {
    return "Bearer " + QuorvixPrefs::AccessToken();
}

// "a" and "b" are joined as "a:b" and give "YTpi". The result stands bare in the "Quorvix" header,
// and Authenticate puts "Basic " before it.
std::string EmailCredentials(std::string_view email, std::string_view password) {
    std::string text(email);
    text += ':';
    text += password;
    return QuorvixUtils::Base64Encode(QuorvixUtils::ToAsciiBytes(text));
}

std::string Authenticate(std::string_view username, std::string_view password) {
    return "Basic " + EmailCredentials(username, password);
}

std::optional<int> StatusCodeOf(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] < '0' || text[i] > '9')) ++i;
    if (i == text.size()) return std::nullopt;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so value stays below 1,000,000 and neither the sum nor the
        // cast to int can overflow. "99999" passes, while "100000" gives nullopt at its sixth
        // digit.
        if (value > 99999) return std::nullopt;  // no status is that long
    }
    return static_cast<int>(value);
}

namespace wire {

using engine::net::HttpHeaders;

// The output keeps the order of the names, and callers rely on it. A name listed twice yields two
// entries, and a new Header value needs its own case in the switch or it adds nothing.
HttpHeaders Headers(std::initializer_list<Header> names) {
    HttpHeaders out;
    out.reserve(names.size());
    for (Header h : names) {
        switch (h) {
            case Header::Authorization:
                out.emplace_back("Authorization", GetBearerToken());
                break;
            case Header::ContentType:
                out.emplace_back("Content-Type", "application/json");
                break;
            case Header::Accept:
                out.emplace_back("Accept", "application/json");
                break;
            case Header::SDKVersion:
                out.emplace_back("QuorvixSDKVersion", std::string(QuorvixConstants::QuorvixSDKVersion));
                break;
            case Header::Platform:
                out.emplace_back("Platform", std::string(DeviceInfo::Platform()));
                break;
            case Header::NotificationsId:
                out.emplace_back("NotificationsId", DeviceInfo::NotificationID());
                break;
            case Header::AdvertisingId:
                out.emplace_back("AdvertisingId", DeviceInfo::AdvertisingID());
                break;
            case Header::VendorId:
                out.emplace_back("VendorId", DeviceInfo::DeviceToken());
                break;
            case Header::GPSLocation:
                out.emplace_back("GPSLocation", DeviceInfo::GPSLocation());
                break;
        }
    }
    return out;
}

// Authorization has to stay first, because LoginRequestEmail overwrites the front entry with its
// Basic credentials.
HttpHeaders StandardHeaders() {
    return Headers({Header::Authorization, Header::ContentType, Header::SDKVersion, Header::Platform,
                    Header::NotificationsId, Header::AdvertisingId, Header::VendorId});
}
HttpHeaders StandardHeadersWithoutAuth() {
    return Headers({Header::ContentType, Header::SDKVersion, Header::Platform, Header::NotificationsId,
                    Header::AdvertisingId, Header::VendorId});
}
HttpHeaders StandardHeadersWithAccept() {
    return Headers({Header::Authorization, Header::ContentType, Header::Accept, Header::SDKVersion,
                    Header::Platform, Header::NotificationsId, Header::AdvertisingId, Header::VendorId});
}
HttpHeaders StandardHeadersWithAcceptWithoutAuth() {
    return Headers({Header::ContentType, Header::Accept, Header::SDKVersion, Header::Platform,
                    Header::NotificationsId, Header::AdvertisingId, Header::VendorId});
}

std::string Body(const BodyMembers& members) {
    // Starting from an explicit object makes an empty member list come out as "{}" and not as
    // null. The ordered type keeps the members as listed, where nlohmann's default type would sort
    // them by key.
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    // Only an unset value becomes null; an empty text is sent as "". A repeated key overwrites the
    // earlier value in its old place.
    for (const auto& [key, value] : members) o[key] = value ? nlohmann::ordered_json(*value) : nullptr;
    return DumpAscii(o);
}

std::string QueryPart(std::string_view key, std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(key);
    for (char ch : value) {
        // Without the unsigned cast, bytes above 0x7F could be negative and index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == ',' || c == ':' ||
                           c == '@' || c == '!' || c == '*' || c == '(' || c == ')' || c == '\'' ||
                           c == '$' || c == ';' || c == '/' || c == '?';
        if (plain) {
            out += ch;
        } else {
            // A space is 0x20, so its halves 2 and 0 give "%20". A "%" becomes "%25", so a value
            // must not arrive already encoded.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

bool IsSecretMember(const std::string& key) {
    static const char* const kSecrets[] = {
        "token",       "refresh",      "access_token",     "refresh_token", "password", "oldPassword",
        "newPassword", "old_password", "updated_password", "otp",           "receipt",  "secret_token",
        "fb_assertion"};
    for (const char* s : kSecrets)
        if (key == s) return true;
    return false;
}

void MaskMembers(nlohmann::ordered_json& j) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // A secret value is replaced whole, even when it is an object or array, so nothing
            // inside it is visited. A null stays null, which lets the log show that the member was
            // unset.
            if (IsSecretMember(it.key()) && !it->is_null())
                *it = engine::kSecretMask;
            else
                MaskMembers(*it);
        }
    } else if (j.is_array()) {
        for (auto& item : j) MaskMembers(item);
    }
}

}  // namespace

std::string LogSafeBody(std::string_view body) {
    if (body.empty()) return "";
    // This comes before the parse because MaskMembers recurses once per level of nesting and would
    // otherwise go as deep as the text does.
    if (json_detail::NestedTooDeeply(body)) return std::string(engine::kSecretMask);
    // With exceptions turned off, bad JSON yields a discarded value, which the next line turns
    // into the bare mask.
    auto j = nlohmann::ordered_json::parse(body, nullptr, false);
    if (j.is_discarded()) return std::string(engine::kSecretMask);
    MaskMembers(j);
    return DumpAscii(j);
}

engine::net::HttpRequest Get(std::string url, HttpHeaders headers) {
    engine::net::HttpRequest r;
    r.method = engine::net::HttpMethod::Get;
    r.url = std::move(url);
    r.headers = std::move(headers);
    return r;
}

engine::net::HttpRequest Post(std::string url, HttpHeaders headers, std::string body) {
    engine::net::HttpRequest r;
    r.method = engine::net::HttpMethod::Post;
    r.url = std::move(url);
    r.headers = std::move(headers);
    r.body = std::move(body);
    return r;
}

}  // namespace wire
}  // namespace platform
