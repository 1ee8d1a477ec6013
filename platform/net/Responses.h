/*
 * Each payload struct and each reply class that adds members has a Fields template, which hands a
 * visitor every member together with its JSON key. Fields is a template and so cannot be virtual:
 * the static type decides which one runs, and ResponseRecord casts to the concrete class so that
 * ToJson reaches the right one. The key strings are the contract with the server, while the C++
 * member names matter only to callers. A reply class visits the base's success and message first,
 * then its own payload, usually under "data". A new member must also be named in Fields, or it
 * keeps its initial value and is left out of the JSON.
 */
#pragma once
// The reply records of the game API, decoded by member name (QuorvixJsonHelper::FromJson).
// A nested record or list that the reply leaves out reads as empty (nullopt / no items).
#include "platform/net/Response.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Replies that carry nothing beyond success and message.
class SaveScoreResponse : public ResponseRecord<SaveScoreResponse> {};
// With no Fields of its own it inherits Response::Fields, so success and message are the keys
// visited.
class UpdatePasswordResponse : public ResponseRecord<UpdatePasswordResponse> {};
class LogoutResponse : public ResponseRecord<LogoutResponse> {};
class GetPasswordCheckResponse : public ResponseRecord<GetPasswordCheckResponse> {};

// ---- account ----

struct RegisterFirstTimeResponseData {
    std::string username, token, refresh;
    // The initializers on numbers and flags matter: without them a key the visitor does not assign
    // would leave an indeterminate value in a default-initialized record.
    int userId = 0;
    bool sms = false;
    template <class V>
    void Fields(V& v) {
        v("username", username);
        v("token", token);
        v("refresh", refresh);
        v("userId", userId);
        v("sms", sms);
    }
};

class RegisterFirstTimeResponse : public ResponseRecord<RegisterFirstTimeResponse> {
  public:
    // Independent of success: a reply can say "true" and still leave this empty, so test it before
    // dereferencing.
    std::optional<RegisterFirstTimeResponseData> data;
    template <class V>
    void Fields(V& v) {
        // This Fields hides the base's, so the base must be called by name. Without the call
        // success would stay empty, and IsSuccess() would return false even for a reply that says
        // "true".
        Response::Fields(v);
        v("data", data);
    }
};

// The keys are snake_case here, unlike the userId of RegisterFirstTimeResponseData. The Facebook
// sign-up on the landing window takes just the id from this record; it holds no access or refresh
// token.
struct RegisterResponseData {
    int id = 0;
    std::string username, password, email, device_token, device_type;
    int status_id = 0;
    std::string updated_at, created_at;
    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("username", username);
        v("password", password);
        v("email", email);
        v("device_token", device_token);
        v("device_type", device_type);
        v("status_id", status_id);
        v("updated_at", updated_at);
        v("created_at", created_at);
    }
};

class RegisterResponse : public ResponseRecord<RegisterResponse> {
  public:
    std::optional<RegisterResponseData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

// landing::KeepSignIn copies id, image, token and refresh from here into the stored preferences.
// The e-mail address is not among them, so a caller that wants it kept stores it itself.
struct LoginResponseData {
    int id = 0;
    std::string username, token, refresh, email, password, phone_number, device_type, device_token;
    // A default-constructed nlohmann::json is null, and it can hold a string, number, object or
    // null alike, so the type the server picks for these keys does not matter.
    nlohmann::json gender, date_of_birth, facebook_login_id, secret_token,
        role_id;  // any JSON value; not read
    // Whole units here and in EditProfileData, whereas ViewProfileData keeps its clientBalance as
    // a float.
    int client_balance = 0;
    std::string image;
    bool phone_verified = false;
    int status_id = 0;
    std::string created_at, updated_at;
    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("username", username);
        v("token", token);
        v("refresh", refresh);
        v("email", email);
        v("password", password);
        v("phone_number", phone_number);
        v("device_type", device_type);
        v("device_token", device_token);
        v("gender", gender);
        v("date_of_birth", date_of_birth);
        v("facebook_login_id", facebook_login_id);
        v("secret_token", secret_token);
        v("role_id", role_id);
        v("client_balance", client_balance);
        v("image", image);
        v("phone_verified", phone_verified);
        v("status_id", status_id);
        v("created_at", created_at);
        v("updated_at", updated_at);
    }
};

class LoginResponse : public ResponseRecord<LoginResponse> {
  public:
    // landing::Succeeded checks this along with success, which is what allows the log-in handler
    // to dereference it.
    std::optional<LoginResponseData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

struct EditProfileData {
    int id = 0;
    // gender and date_of_birth are text in this record, as are facebook_login_id, secret_token and
    // role_id below, while LoginResponseData takes the same keys as raw JSON. Code cannot be moved
    // between the two records unchanged.
    std::string username, email, password, phone_number, device_type, device_token, gender, date_of_birth;
    int client_balance = 0;
    std::string facebook_login_id, image, secret_token;
    bool phone_verified = false;
    std::string role_id;
    int status_id = 0;
    std::string created_at, updated_at;
    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("username", username);
        v("email", email);
        v("password", password);
        v("phone_number", phone_number);
        v("device_type", device_type);
        v("device_token", device_token);
        v("gender", gender);
        v("date_of_birth", date_of_birth);
        v("client_balance", client_balance);
        v("facebook_login_id", facebook_login_id);
        v("image", image);
        v("secret_token", secret_token);
        v("phone_verified", phone_verified);
        v("role_id", role_id);
        v("status_id", status_id);
        v("created_at", created_at);
        v("updated_at", updated_at);
    }
};

class EditProfileResponse : public ResponseRecord<EditProfileResponse> {
  public:
    // The landing window's linking handler judges the reply by IsSuccess() alone and never reads
    // this, so an answer without data still counts as linked there.
    std::optional<EditProfileData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

// The player's profile, or another player's when a code was asked for. The nullable counters
// and scores start at 0, so a reply that leaves them out reads 0; an explicit null clears them.
struct ViewProfileData {
    // This record's keys are camelCase: "phoneNumber" here is "phone_number" in the log-in and
    // edit records. A key copied from one of those would not match.
    std::string username, email, phoneNumber, facebookLoginId, deviceType, gender, dateOfBirth, role;
    float clientBalance = 0.0f;
    std::string image;
    // Has no starting value, unlike the counters below, so a status that was left out stays
    // distinct from a status of 0.
    std::optional<int> status;  // none: the account is stored as status 7
    std::string countryCode, countryName, countryFlag;
    // Test these or use value_or before doing arithmetic. For example, a reply with
    // "tournamentsWon": null and "practiceGames": 4, but no "highestRank", reads as nullopt, 4 and
    // 0.
    std::optional<int> tournamentsWon = 0;
    std::optional<int> tournamentsEntered = 0;
    std::optional<int> highestRank = 0;
    std::optional<int> practiceGames = 0;
    // A double holds whole numbers exactly up to 2^53; the leaderboard records keep their scores
    // as 64-bit integers instead.
    std::optional<double> highestPracticeScore = 0.0;
    std::optional<double> highestTournamentScore = 0.0;
    bool isPhoneVerified = false;
    template <class V>
    void Fields(V& v) {
        v("username", username);
        v("email", email);
        v("phoneNumber", phoneNumber);
        v("facebookLoginId", facebookLoginId);
        v("deviceType", deviceType);
        v("gender", gender);
        v("dateOfBirth", dateOfBirth);
        v("role", role);
        v("clientBalance", clientBalance);
        v("image", image);
        v("status", status);
        v("countryCode", countryCode);
        v("countryName", countryName);
        v("countryFlag", countryFlag);
        v("tournamentsWon", tournamentsWon);
        v("tournamentsEntered", tournamentsEntered);
        v("highestRank", highestRank);
        v("practiceGames", practiceGames);
        v("highestPracticeScore", highestPracticeScore);
        v("highestTournamentScore", highestTournamentScore);
        v("isPhoneVerified", isPhoneVerified);
    }
};

class ViewProfileResponse : public ResponseRecord<ViewProfileResponse> {
  public:
    std::optional<ViewProfileData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

struct RefreshAccessTokenResponseData {
    // The same two keys as in LoginResponseData. The reply can bring a new refresh token as well
    // as a new access token, so both members need looking at when storing them.
    std::string token, refresh;
    template <class V>
    void Fields(V& v) {
        v("token", token);
        v("refresh", refresh);
    }
};

class RefreshAccessTokenResponse : public ResponseRecord<RefreshAccessTokenResponse> {
  public:
    std::optional<RefreshAccessTokenResponseData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

// ---- tournaments and matches ----

struct PayoutResponseData {
    int position = 0;
    // Kept as text, so it has to be parsed before any sum or comparison by value.
    std::string amount;
    template <class V>
    void Fields(V& v) {
        v("position", position);
        v("amount", amount);
    }
};

struct LevelsPayoutData {
    std::string name;
    // One level deeper than it looks: a tournament's payouts is an optional record, and the rows
    // by position sit in this list inside it.
    std::vector<PayoutResponseData> data;
    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("data", data);
    }
};

// One tournament.
struct LevelsResponseData {
    bool cash_tournament = false;
    int id = 0;
    std::string name, message;
    float entryFee = 0.0f;
    // Both times stay as the text received; nothing here parses or checks them.
    std::string start, end;
    int secondsLeft = 0;
    int secondsToStart = 0;
    bool f2p = false;
    // payout and payouts are separate keys that differ by one letter: the first is plain text, the
    // second the named table of positions and amounts.
    std::string imageUrl, payout;
    std::optional<LevelsPayoutData> payouts;
    bool askPassword = false;
    template <class V>
    void Fields(V& v) {
        v("cash_tournament", cash_tournament);
        v("id", id);
        v("name", name);
        v("message", message);
        v("entryFee", entryFee);
        v("start", start);
        v("end", end);
        v("secondsLeft", secondsLeft);
        v("secondsToStart", secondsToStart);
        v("f2p", f2p);
        v("imageUrl", imageUrl);
        v("payout", payout);
        v("payouts", payouts);
        v("askPassword", askPassword);
    }
};

class LevelsResponse : public ResponseRecord<LevelsResponse> {
  public:
    // A list rather than an optional, so has_value() does not exist and landing::Succeeded will
    // not compile for this reply. An empty list does not tell a refusal from a success with no
    // tournaments; check IsSuccess() for that.
    std::vector<LevelsResponseData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

struct JoinMatchData {
    std::string token;
    // Keys and values are both strings. An empty map is not the same as nullopt: level stands in
    // for the latter, so check has_value() rather than empty().
    std::optional<std::map<std::string, std::string>> metaData;
    std::string level;  // stands in for metaData["level"] when metaData is absent
    // Fair play: the match's secret (recorded into the run's replay), the reference of its
    // multiplier video, and a tournament's seed of the run (none: the run seeds itself).
    std::string secret, videoRef;
    // 0 is a possible seed, so test has_value() and not the number: a seed of 0 must not be taken
    // for none.
    std::optional<int> seed;
    template <class V>
    void Fields(V& v) {
        v("token", token);
        v("metaData", metaData);
        v("level", level);
        v("secret", secret);
        v("videoRef", videoRef);
        v("seed", seed);
    }
};

struct GameAdSettings {
    int p2pGamesPlayed = 0;
    int f2pGamesPlayed = 0;
    std::string appVersion, platform;
    template <class V>
    void Fields(V& v) {
        v("p2pGamesPlayed", p2pGamesPlayed);
        v("f2pGamesPlayed", f2pGamesPlayed);
        v("appVersion", appVersion);
        v("platform", platform);
    }
};

class JoinMatchResponse : public ResponseRecord<JoinMatchResponse> {
  public:
    std::optional<JoinMatchData> data;
    // Sits beside data at the top level of the reply, not inside it, so either one can be present
    // without the other.
    std::optional<GameAdSettings> gameAdSettings;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
        v("gameAdSettings", gameAdSettings);
    }
};

struct TournamentRulesResponseData {
    // sequence is text, so sorting by it directly would put "10" before "2"; convert it first if
    // numeric order is needed.
    std::string sequence, description;
    template <class V>
    void Fields(V& v) {
        v("sequence", sequence);
        v("description", description);
    }
};

class TournamentRulesResponse : public ResponseRecord<TournamentRulesResponse> {
  public:
    std::vector<TournamentRulesResponseData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

struct TermsOrPrivacyPolicyResponseData {
    std::string description;
    template <class V>
    void Fields(V& v) {
        v("description", description);
    }
};

class TermsOrPrivacyPolicyResponse : public ResponseRecord<TermsOrPrivacyPolicyResponse> {
  public:
    // A single record here, unlike the list of TournamentRulesResponse, though both carry a
    // description.
    std::optional<TermsOrPrivacyPolicyResponseData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

// ---- leaderboards ----

// One standings row.
struct LeaderboardData {
    // 64 bits wide, since a score above 2147483647 would not fit a 32-bit int. nullopt and 0 are
    // different results: a score of 0 is a real one.
    std::optional<std::int64_t> score;  // null: shown as an empty score
    std::string username;
    int position = 0;
    std::string code, image, flag, created_at;
    // A number, not a bool like cash_tournament in LevelsResponseData, with 0 as its starting
    // value.
    int isCash = 0;
    std::string payoutAmount;
    template <class V>
    void Fields(V& v) {
        v("score", score);
        v("username", username);
        v("position", position);
        v("code", code);
        v("image", image);
        v("flag", flag);
        v("created_at", created_at);
        v("isCash", isCash);
        v("payoutAmount", payoutAmount);
    }
};

struct LeaderboardResponseData {
    std::vector<LeaderboardData> players;
    // The same row type as players but a separate member, so it can be set whether or not the same
    // row is in the list. Test it before use.
    std::optional<LeaderboardData> me;
    // The last finished tournament's reply also names it.
    int tournament_id = 0;
    std::string name;
    template <class V>
    void Fields(V& v) {
        v("players", players);
        v("me", me);
        v("tournament_id", tournament_id);
        v("name", name);
    }
};

class ViewLeaderboardResponse : public ResponseRecord<ViewLeaderboardResponse> {
  public:
    // Read from the top level of the reply, beside data; it stays 0 when nothing sets it, so do
    // not divide by it or step back from it unchecked.
    int total_pages = 0;
    std::optional<LeaderboardResponseData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("total_pages", total_pages);
        v("data", data);
    }
};

// Has the same members as ViewLeaderboardResponse but is a distinct type: the two share just the
// Response base, so a handler for one does not accept the other.
class LastTournamentResultResponse : public ResponseRecord<LastTournamentResultResponse> {
  public:
    int total_pages = 0;
    std::optional<LeaderboardResponseData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("total_pages", total_pages);
        v("data", data);
    }
};

struct ScoreboardResponseData {
    // Not optional, unlike the score of LeaderboardData: a missing score cannot be told from 0
    // here.
    std::int64_t score = 0;
    std::string created_at, name;
    template <class V>
    void Fields(V& v) {
        v("score", score);
        v("created_at", created_at);
        v("name", name);
    }
};

class ViewScoreboardResponse : public ResponseRecord<ViewScoreboardResponse> {
  public:
    int total_pages = 0;
    std::vector<ScoreboardResponseData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("total_pages", total_pages);
        v("data", data);
    }
};

// ---- tokens ----

struct CheckCreditsData {
    // A float represents every whole number up to 16777216; larger amounts may be rounded.
    float credits = 0.0f;
    template <class V>
    void Fields(V& v) {
        v("credits", credits);
    }
};

class CheckCreditsResponse : public ResponseRecord<CheckCreditsResponse> {
  public:
    std::optional<CheckCreditsData> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

struct FreeTokens {
    // Named tokens here but credits in CheckCreditsData, so the two payloads are not
    // interchangeable although each is a single float.
    float tokens = 0.0f;
    template <class V>
    void Fields(V& v) {
        v("tokens", tokens);
    }
};

class GetFreeTokensCountResponse : public ResponseRecord<GetFreeTokensCountResponse> {
  public:
    std::optional<FreeTokens> data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

class BuyTokensResponse : public ResponseRecord<BuyTokensResponse> {
  public:
    // Plain text instead of a record: check IsSuccess() and then whether it is empty, as there is
    // no has_value() to ask.
    std::string data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

class OfferwallTokensResponse : public ResponseRecord<OfferwallTokensResponse> {
  public:
    // The same shape as BuyTokensResponse, but a type of its own, so each call's handler keeps its
    // own signature.
    std::string data;
    template <class V>
    void Fields(V& v) {
        Response::Fields(v);
        v("data", data);
    }
};

}  // namespace platform
