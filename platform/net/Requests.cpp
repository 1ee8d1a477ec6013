/*
 * Turns each request record into the HttpRequest that goes out: GetWWW adds the record's query to
 * the given url, chooses the headers and writes the body. Unset fields are treated in two ways.
 * Those handed straight to Body go out as JSON null, while those passed through AddIfNotEmpty or
 * tested with Text first are left out when unset or empty. GetWWW changes nothing in the record
 * and reads the token and device values anew, so calling it again after a token refresh gives a
 * request with the new token.
 */
#include "platform/net/Requests.h"

#include "platform/core/DeviceInfo.h"
#include "platform/core/QuorvixUtils.h"

#include <random>

namespace platform {
namespace {

using engine::net::HttpRequest;
using wire::Header;
using wire::QueryPart;

// Gives unset and empty texts the same form, so callers need one test for both. The result refers
// into the argument or to the shared empty string, so pass a field of the record and not a
// temporary, which would leave the reference dangling.
const std::string& Text(const OptionalText& t) {
    static const std::string empty;
    return t ? *t : empty;
}

// A field that the body sends only when it holds text.
void AddIfNotEmpty(wire::BodyMembers& body, const char* key, const OptionalText& value) {
    // Body alone would write null for an unset value and "" for an empty one; here both leave the
    // key out.
    if (value && !value->empty()) body.emplace_back(key, value);
}

}  // namespace

HttpRequest RegisterFirstTimeUserRequest::GetWWW(const std::string& url) const {
    // The query key is sent even when appGameUid is unset, and then ends in a bare "?appGameUid=".
    return wire::Post(url + QueryPart("?appGameUid=", Text(appGameUid)), wire::StandardHeadersWithoutAuth(),
                      wire::Body({{"device_token", device_token}, {"device_type", device_type}}));
}

HttpRequest RegisterRequestEmail::GetWWW(const std::string& url) const {
    // The password travels only inside this header; the body carries the e-mail without it. The
    // standard headers follow, including the bearer Authorization, so both credentials go out
    // together.
    engine::net::HttpHeaders headers{{"Quorvix", EmailCredentials(Text(email), Text(password))}};
    for (auto& h : wire::StandardHeaders()) headers.push_back(std::move(h));
    return wire::Post(
        url, std::move(headers),
        wire::Body({{"device_token", device_token}, {"device_type", device_type}, {"email", email}}));
}

HttpRequest RegisterRequestPhone::GetWWW(const std::string& url) const {
    return wire::Post(url, wire::StandardHeaders(),
                      wire::Body({{"device_token", device_token},
                                  {"device_type", device_type},
                                  {"phone_number", phone_number},
                                  {"registerType", registerType},
                                  {"username", username}}));
}

HttpRequest RegisterRequestFB::GetWWW(const std::string& url) const {
    wire::BodyMembers body{{"device_token", device_token},
                           {"device_type", device_type},
                           {"facebook_login_id", facebook_login_id},
                           {"username", username},
                           {"image", image},
                           {"email", email}};
    // The assertion is left out when there is none, whereas the six members above are always
    // present, as null if unset.
    AddIfNotEmpty(body, "fb_assertion", fb_assertion);
    return wire::Post(url, wire::StandardHeaders(), wire::Body(body));
}

HttpRequest LoginRequestEmail::GetWWW(const std::string& url) const {
    auto headers = wire::StandardHeaders();
    // Replaces the bearer value with the Basic one. This relies on StandardHeaders listing
    // Authorization first; in any other order the credentials would go out under another header's
    // name.
    headers.front().second = Authenticate(Text(email), Text(password));
    return wire::Post(url + QueryPart("?appGameUid=", Text(appGameUid)), std::move(headers), "{}");
}

HttpRequest LoginRequestPhone::GetWWW(const std::string& url) const {
    // The device type comes from DeviceInfo at build time and not from the record, unlike in
    // RegisterRequestPhone.
    return wire::Post(url + QueryPart("?appGameUid=", Text(appGameUid)), wire::StandardHeadersWithoutAuth(),
                      wire::Body({{"device_token", device_token},
                                  {"device_type", std::string(DeviceInfo::Platform())},
                                  {"phone_number", phone_number},
                                  {"username", username}}));
}

HttpRequest LoginRequestFB::GetWWW(const std::string& url) const {
    wire::BodyMembers body{{"facebook_login_id", facebook_login_id}};
    AddIfNotEmpty(body, "fb_assertion", fb_assertion);
    return wire::Post(url + QueryPart("?appGameUid=", Text(appGameUid)), wire::StandardHeadersWithoutAuth(),
                      wire::Body(body));
}

HttpRequest OtpRequest::GetWWW(const std::string& url) const {
    return wire::Post(url + QueryPart("?appGameUid=", Text(app_game_uid)), wire::StandardHeadersWithoutAuth(),
                      wire::Body({{"otp", otp}, {"phone_number", phone_number}}));
}

HttpRequest ResetPasswordRequest::GetWWW(const std::string& url) const {
    return wire::Post(url, wire::StandardHeadersWithAcceptWithoutAuth(), wire::Body({{"email", email}}));
}

HttpRequest UpdatePasswordRequest::GetWWW(const std::string& url) const {
    // The wire names differ from the field names: old_password goes out as "oldPassword" and
    // updated_password as "newPassword". LogSafeBody masks by wire name, so a renamed member must
    // also be in its list of secrets.
    return wire::Post(url, wire::StandardHeadersWithAccept(),
                      wire::Body({{"oldPassword", old_password}, {"newPassword", updated_password}}));
}

HttpRequest ResendVerificationEmailRequest::GetWWW(const std::string& url) const {
    return wire::Post(url, wire::StandardHeadersWithAccept(), "{}");
}

HttpRequest TermsOrPrivacyPolicyRequest::GetWWW(const std::string& url) const {
    // The header list is empty, so neither the token nor any device value goes out with this
    // request.
    return wire::Get(url, {});
}

HttpRequest GetFreeTokensCountRequest::GetWWW(const std::string& url) const {
    return wire::Get(url, wire::StandardHeaders());
}

HttpRequest ViewProfileRequest::GetWWW(const std::string& url) const {
    std::string full = url + QueryPart("?appGameUid=", Text(appGameUID));
    // Without a code the parameter is dropped entirely: "g1" and "c7" give
    // "?appGameUid=g1&code=c7", and "g1" alone gives "?appGameUid=g1".
    if (!Text(code).empty()) full += QueryPart("&code=", Text(code));
    return wire::Get(std::move(full),
                     wire::Headers({Header::Authorization, Header::SDKVersion, Header::Platform,
                                    Header::NotificationsId, Header::AdvertisingId, Header::VendorId}));
}

HttpRequest EditProfileRequest::GetWWW(const std::string& url) const {
    // Only fields that hold text are sent, so an empty text cannot be used to clear a value. With
    // all five empty the body is "{}".
    wire::BodyMembers body;
    AddIfNotEmpty(body, "username", username);
    AddIfNotEmpty(body, "phoneNumber", phone_number);
    AddIfNotEmpty(body, "email", email_address);
    AddIfNotEmpty(body, "facebook_login_id", facebook_login_id);
    AddIfNotEmpty(body, "fb_assertion", fb_assertion);
    return wire::Post(
        url,
        wire::Headers({Header::SDKVersion, Header::Authorization, Header::ContentType, Header::Platform,
                       Header::NotificationsId, Header::AdvertisingId, Header::VendorId}),
        wire::Body(body));
}

HttpRequest RefreshAccessTokenRequest::GetWWW(const std::string& url) const {
    // Both tokens go in the body and there is no Authorization header. Their member names, "token"
    // and "refresh", are among those LogSafeBody masks.
    return wire::Post(url + QueryPart("?appGameUid=", Text(appGameUid)),
                      wire::StandardHeadersWithAcceptWithoutAuth(),
                      wire::Body({{"token", access_token}, {"refresh", refresh_token}}));
}

HttpRequest LogoutRequest::GetWWW(const std::string& url) const {
    // The access token goes out only in the bearer header, which is read here, so the stored token
    // must still be present when this runs.
    return wire::Post(url + QueryPart("?appGameUid=", Text(appGameUid)), wire::StandardHeaders(), "{}");
}

HttpRequest GetLevelsRequest::GetWWW(const std::string& url) const {
    return wire::Get(url + QueryPart("?appGameUid=", Text(app_game_uid)), wire::StandardHeaders());
}

HttpRequest JoinMatchRequest::GetWWW(const std::string& url) const {
    // Any tournament id other than 0 wins and the game id is then ignored. Id 12 gives
    // "?tournamentId=12"; id 0 with game "g1" gives "?appGameUid=g1".
    const std::string query = tournament_id != 0 ? "?tournamentId=" + std::to_string(tournament_id)
                                                 : QueryPart("?appGameUid=", Text(app_game_id));
    auto headers = wire::StandardHeaders();
    // The location is added behind the standard set; no other request here sends it.
    for (auto& h : wire::Headers({Header::GPSLocation})) headers.push_back(std::move(h));
    return wire::Get(url + query, std::move(headers));
}

HttpRequest GetPasswordCheckRequest::GetWWW(const std::string& url) const {
    // Body writes texts only, so the tournament id arrives as a JSON string and not as a number.
    return wire::Post(url, wire::StandardHeaders(),
                      wire::Body({{"tournamentId", tournamentID}, {"password", password}}));
}

HttpRequest TournamentRulesRequest::GetWWW(const std::string& url) const {
    return wire::Get(url + "?tournamentId=" + std::to_string(tournament_id), wire::StandardHeaders());
}

HttpRequest SaveScoreRequest::GetWWW(const std::string& url) const {
    // The replay member appears only when there is a replay; it is never sent as null or "". The
    // score goes out as text in either case.
    if (Text(replay).empty())
        return wire::Post(url, wire::StandardHeadersWithAccept(),
                          wire::Body({{"token", token}, {"score", QuorvixUtils::FormatGeneral(score)}}));
    return wire::Post(url, wire::StandardHeadersWithAccept(),
                      wire::Body({{"token", token}, {"score", QuorvixUtils::FormatGeneral(score)}, {"replay", replay}}));
}

HttpRequest ViewLeaderboardRequest::GetWWW(const std::string& url) const {
    std::string full = url + QueryPart("?tournamentid=", Text(tournament_id));
    // One filled value is enough to send both parameters, and the other then goes out empty: page
    // "2" without a size gives "&pagenumber=2&pageSize=".
    if (!Text(leaderboardpage).empty() || !Text(leaderboardsize).empty())
        full +=
            QueryPart("&pagenumber=", Text(leaderboardpage)) + QueryPart("&pageSize=", Text(leaderboardsize));
    return wire::Get(std::move(full), wire::StandardHeaders());
}

HttpRequest ViewScoreboardRequest::GetWWW(const std::string& url) const {
    std::string full = url + QueryPart("?appGameUid=", Text(app_game_uid));
    if (!Text(code).empty()) full += QueryPart("&code=", Text(code));
    return wire::Get(std::move(full), wire::StandardHeaders());
}

HttpRequest LastTournamentResultRequest::GetWWW(const std::string& url) const {
    std::string full = url;
    // Both values are needed here, because the page number opens the query with "?" and a size
    // alone would begin with "&". Page "2" and size "20" give "?pagenumber=2&pageSize=20"; with
    // either one missing the url stays as it was.
    if (!Text(leaderboardpage).empty() && !Text(leaderboardsize).empty())
        full +=
            QueryPart("?pagenumber=", Text(leaderboardpage)) + QueryPart("&pageSize=", Text(leaderboardsize));
    return wire::Get(std::move(full), wire::StandardHeaders());
}

HttpRequest CheckCreditsRequest::GetWWW(const std::string& url) const {
    return wire::Get(url, wire::StandardHeaders());
}

HttpRequest BuyTokensRequest::GetWWW(const std::string& url) const {
    OptionalText encodedReceipt;
    // An unset receipt stays unset and is sent as null. A set one is encoded first, so "abc" goes
    // out as "YWJj".
    if (receipt) encodedReceipt = QuorvixUtils::Base64Encode(QuorvixUtils::ToAsciiBytes(*receipt));
    return wire::Post(url, wire::StandardHeaders(),
                      wire::Body({{"app_game_uid", app_game_uid},
                                  {"tokens", tokens},
                                  {"transaction_id", transaction_number},
                                  {"product_id", productId},
                                  {"receipt", encodedReceipt},
                                  {"package_name", DeviceInfo::PackageIdentifier()},
                                  {"device_type", deviceType}}));
}

HttpRequest OfferwallTokenRequest::GetWWW(const std::string& url) const {
    // These headers are the standard set with Accept but without the SDK version. The field called
    // token is sent as "rewards", a name that LogSafeBody does not mask.
    return wire::Post(
        url,
        wire::Headers({Header::Authorization, Header::ContentType, Header::Accept, Header::Platform,
                       Header::NotificationsId, Header::AdvertisingId, Header::VendorId}),
        wire::Body({{"rewards", token}, {"appuserid", userID}}));
}

HttpRequest ProfilePicUploadRequest::GetWWW(const std::string& url) const {
    std::string body;
    // With a 40-character boundary the text around the picture takes 190 bytes, so the appends
    // below need no further allocation.
    body.reserve(png.size() + 256);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"profile-pic.png\"\r\n";
    body += "Content-Type: image/png\r\n\r\n";
    body += png;
    // The line break before the closing marker belongs to the marker and not to the picture. The
    // boundary has "--" before it in both markers, "--" after it only in this last one, and
    // neither in the Content-Type header.
    body += "\r\n--" + boundary + "--";
    HttpRequest r = wire::Post(
        url,
        {{"Authorization", GetBearerToken()}, {"Content-Type", "multipart/form-data; boundary=" + boundary}},
        std::move(body));
    r.chunked = true;
    return r;
}

std::string ProfilePicUploadRequest::NewBoundary() {
    static constexpr char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Each thread seeds its own generator once, so calls from several threads need no lock.
    thread_local std::mt19937 rng{std::random_device{}()};
    // Both bounds are inclusive. The array has 62 characters and a terminator, so sizeof is 63 and
    // the last valid index is 61; a bound of 62 could put a null byte into the boundary.
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    // The picture is not searched for the boundary; 40 picks from 62 characters make a chance
    // match practically impossible. The length also stays under the 70 characters that multipart
    // allows.
    std::string b(40, '0');
    for (char& c : b) c = kChars[pick(rng)];
    return b;
}

}  // namespace platform
