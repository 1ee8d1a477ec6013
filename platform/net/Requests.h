#pragma once
// The request records of the game API, one per kind of exchange. Fields are public; only the
// fields an exchange names reach the wire, and GetWWW decides how.
#include "platform/core/QuorvixJsonHelper.h"
#include "platform/net/Request.h"

#include <string>

namespace platform {

enum class LeaderboardType { LEADERBOARD = 0 };
enum class RankingType { LEADERBOARD = 0, HISTORY = 1 };

// Gives a record its ToJson from its Fields.
template <class Self, class Base = Request>
class RequestRecord : public Base {
  public:
    std::string ToJson() const override { return QuorvixJsonHelper::ToJson(static_cast<const Self&>(*this)); }
};

class RegisterRequest : public RequestRecord<RegisterRequest> {
  public:
    OptionalText device_token, email, password, device_type, username, facebook_login_id, registerType,
        phone_number, image, appGameUid;

    template <class V>
    void Fields(V& v) {
        v("device_token", device_token);
        v("email", email);
        v("password", password);
        v("device_type", device_type);
        v("username", username);
        v("facebook_login_id", facebook_login_id);
        v("registerType", registerType);
        v("phone_number", phone_number);
        v("image", image);
        v("appGameUid", appGameUid);
    }
};

// Guest registration: "?appGameUid=", device token and type, no Authorization.
class RegisterFirstTimeUserRequest : public RegisterRequest {
  public:
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};
// The password goes only into the "Quorvix" header, never into the body.
class RegisterRequestEmail : public RegisterRequest {
  public:
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};
class RegisterRequestPhone : public RegisterRequest {
  public:
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};
// fb_assertion: the signed Facebook sign-in assertion the server requires; sent after the other
// members, only when it holds text. Like the other credentials it stays out of ToJson.
class RegisterRequestFB : public RegisterRequest {
  public:
    OptionalText fb_assertion;
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class LoginRequest : public RequestRecord<LoginRequest> {
  public:
    OptionalText device_token, email, password, username, facebook_login_id, phone_number, registerType,
        appGameUid;

    template <class V>
    void Fields(V& v) {
        v("device_token", device_token);
        v("email", email);
        v("password", password);
        v("username", username);
        v("facebook_login_id", facebook_login_id);
        v("phone_number", phone_number);
        v("registerType", registerType);
        v("appGameUid", appGameUid);
    }
};

// Basic credentials in "Authorization", an empty object as body.
class LoginRequestEmail : public LoginRequest {
  public:
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};
class LoginRequestPhone : public LoginRequest {
  public:
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};
// fb_assertion as for RegisterRequestFB.
class LoginRequestFB : public LoginRequest {
  public:
    OptionalText fb_assertion;
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class OtpRequest : public RequestRecord<OtpRequest> {
  public:
    OptionalText otp, phone_number, app_game_uid;
    template <class V>
    void Fields(V& v) {
        v("otp", otp);
        v("phone_number", phone_number);
        v("app_game_uid", app_game_uid);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class ResetPasswordRequest : public RequestRecord<ResetPasswordRequest> {
  public:
    int device_type = 0;
    OptionalText email;
    template <class V>
    void Fields(V& v) {
        v("device_type", device_type);
        v("email", email);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class UpdatePasswordRequest : public RequestRecord<UpdatePasswordRequest> {
  public:
    OptionalText old_password, updated_password;
    template <class V>
    void Fields(V& v) {
        v("old_password", old_password);
        v("updated_password", updated_password);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class ResendVerificationEmailRequest : public RequestRecord<ResendVerificationEmailRequest> {
  public:
    template <class V>
    void Fields(V&) {}
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

// The terms or the privacy text: a plain GET without any header.
class TermsOrPrivacyPolicyRequest : public RequestRecord<TermsOrPrivacyPolicyRequest> {
  public:
    template <class V>
    void Fields(V&) {}
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class GetFreeTokensCountRequest : public RequestRecord<GetFreeTokensCountRequest> {
  public:
    template <class V>
    void Fields(V&) {}
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class ViewProfileRequest : public RequestRecord<ViewProfileRequest> {
  public:
    OptionalText code, appGameUID;
    template <class V>
    void Fields(V& v) {
        v("code", code);
        v("appGameUID", appGameUID);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

// Only the non-empty fields reach the body. fb_assertion (when linking Facebook) as for
// RegisterRequestFB.
class EditProfileRequest : public RequestRecord<EditProfileRequest> {
  public:
    OptionalText email_address, phone_number, username, facebook_login_id;
    OptionalText fb_assertion;
    template <class V>
    void Fields(V& v) {
        v("email_address", email_address);
        v("phone_number", phone_number);
        v("username", username);
        v("facebook_login_id", facebook_login_id);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class RefreshAccessTokenRequest : public RequestRecord<RefreshAccessTokenRequest> {
  public:
    OptionalText access_token, refresh_token, appGameUid;
    template <class V>
    void Fields(V& v) {
        v("access_token", access_token);
        v("refresh_token", refresh_token);
        v("appGameUid", appGameUid);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class LogoutRequest : public RequestRecord<LogoutRequest> {
  public:
    OptionalText appGameUid;
    template <class V>
    void Fields(V& v) {
        v("appGameUid", appGameUid);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class GetLevelsRequest : public RequestRecord<GetLevelsRequest> {
  public:
    int game_type_id = 0;
    OptionalText app_game_uid;
    template <class V>
    void Fields(V& v) {
        v("game_type_id", game_type_id);
        v("app_game_uid", app_game_uid);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

// "?tournamentId=" when a tournament is set, else the practice form "?appGameUid=".
class JoinMatchRequest : public RequestRecord<JoinMatchRequest> {
  public:
    int tournament_id = 0;
    OptionalText app_game_id;
    template <class V>
    void Fields(V& v) {
        v("tournament_id", tournament_id);
        v("app_game_id", app_game_id);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class GetPasswordCheckRequest : public RequestRecord<GetPasswordCheckRequest> {
  public:
    OptionalText tournamentID, password;
    template <class V>
    void Fields(V& v) {
        v("tournamentID", tournamentID);
        v("password", password);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class TournamentRulesRequest : public RequestRecord<TournamentRulesRequest> {
  public:
    int tournament_id = 0;
    template <class V>
    void Fields(V& v) {
        v("tournament_id", tournament_id);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

// The score travels as the general text of the float (1234, 1.234568E+07); the replay (Base64 of
// the recorded run) only when there is one.
class SaveScoreRequest : public RequestRecord<SaveScoreRequest> {
  public:
    OptionalText token;
    float score = 0.0f;
    OptionalText replay;
    template <class V>
    void Fields(V& v) {
        v("token", token);
        v("score", score);
        v("replay", replay);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class ViewLeaderboardRequest : public RequestRecord<ViewLeaderboardRequest> {
  public:
    OptionalText app_game_uid, tournament_id, leaderboardsize, leaderboardpage;
    template <class V>
    void Fields(V& v) {
        v("app_game_uid", app_game_uid);
        v("tournament_id", tournament_id);
        v("leaderboardsize", leaderboardsize);
        v("leaderboardpage", leaderboardpage);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

// The path (practice or tournament, own scores or all) is the caller's; the record adds the query.
class ViewScoreboardRequest : public RequestRecord<ViewScoreboardRequest> {
  public:
    OptionalText app_game_uid;
    int game_type_id = 0;
    OptionalText user_id, code;
    template <class V>
    void Fields(V& v) {
        v("app_game_uid", app_game_uid);
        v("game_type_id", game_type_id);
        v("user_id", user_id);
        v("code", code);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class LastTournamentResultRequest : public RequestRecord<LastTournamentResultRequest> {
  public:
    OptionalText leaderboardsize, leaderboardpage;
    template <class V>
    void Fields(V& v) {
        v("leaderboardsize", leaderboardsize);
        v("leaderboardpage", leaderboardpage);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

class CheckCreditsRequest : public RequestRecord<CheckCreditsRequest> {
  public:
    OptionalText userId;
    template <class V>
    void Fields(V& v) {
        v("userId", userId);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

// receipt holds the store's receipt text; the wire carries the Base64 of its ASCII bytes.
class BuyTokensRequest : public RequestRecord<BuyTokensRequest> {
  public:
    OptionalText app_game_uid, tokens, receipt, transaction_number, productId, deviceType;
    template <class V>
    void Fields(V& v) {
        v("app_game_uid", app_game_uid);
        v("tokens", tokens);
        v("receipt", receipt);
        v("transaction_number", transaction_number);
        v("productId", productId);
        v("deviceType", deviceType);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

// token: the number of tokens rewarded; userID: the offerwall's user id.
class OfferwallTokenRequest : public RequestRecord<OfferwallTokenRequest> {
  public:
    OptionalText token, userID;
    template <class V>
    void Fields(V& v) {
        v("token", token);
        v("userID", userID);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;
};

// The profile picture as multipart/form-data: one part "file" ("profile-pic.png", image/png),
// chunked, with only the bearer Authorization besides the content type.
class ProfilePicUploadRequest : public RequestRecord<ProfilePicUploadRequest> {
  public:
    std::string png;       // the encoded picture
    std::string boundary;  // 40 characters; NewBoundary() gives a fresh one
    template <class V>
    void Fields(V& v) {
        v("boundary", boundary);
    }
    engine::net::HttpRequest GetWWW(const std::string& url) const override;

    // 40 random characters from digits and ASCII letters.
    static std::string NewBoundary();
};

}  // namespace platform
