/*
 * Builds the web service's requests: each function fills a record with its arguments and pairs it
 * with the service path and the expected reply type. Nothing is sent by the code here; the
 * returned call object holds what is needed for that. Most values come from the parameters, but
 * device details come from DeviceInfo, and two functions read the stored account state in
 * QuorvixPrefs. Record fields differ in spelling and type from one request to the next, so a new
 * function has to follow its own record.
 */
#include "platform/net/QuorvixEndpoints.h"

#include "platform/core/DeviceInfo.h"
#include "platform/core/QuorvixConstants.h"
#include "platform/core/QuorvixPrefs.h"

namespace platform::endpoints {
namespace {

// Makes the copy explicit, as a string_view does not convert to std::string by itself. The record
// thus owns its text and can outlive the caller's buffers.
std::string S(std::string_view v) {
    return std::string(v);
}
// Returns whatever DeviceInfo::Platform() reports; the text is not fixed here.
std::string Android() {
    return std::string(DeviceInfo::Platform());
}

// Reply has to be named by the caller, while Record is deduced from the pointer. A call is not
// silent unless the caller asks for it.
template <class Reply, class Record>
ApiCall<Reply> Call(std::shared_ptr<Record> record, std::string path, bool silent = false) {
    return ApiCall<Reply>{std::move(record), std::move(path), silent};
}

}  // namespace

// Identifies the newcomer by device and uid alone; no name, address or password is involved.
ApiCall<RegisterFirstTimeResponse> RegisterNewUser(std::string_view uid) {
    auto r = std::make_shared<RegisterFirstTimeUserRequest>();
    r->device_token = DeviceInfo::DeviceToken();
    r->device_type = Android();
    r->appGameUid = S(uid);
    return Call<RegisterFirstTimeResponse>(r, "/register_newuser");
}

// Unlike RegisterPhone and RegisterFB, this fills no registerType; the path alone tells the kind
// of registration.
ApiCall<RegisterResponse> RegisterEmail(std::string_view email, std::string_view password) {
    auto r = std::make_shared<RegisterRequestEmail>();
    r->device_token = DeviceInfo::DeviceToken();
    r->device_type = Android();
    r->email = S(email);
    r->password = S(password);
    return Call<RegisterResponse>(r, "/register_usernamepassword");
}

ApiCall<RegisterResponse> RegisterPhone(std::string_view username, std::string_view phoneNumber) {
    auto r = std::make_shared<RegisterRequestPhone>();
    r->device_token = DeviceInfo::DeviceToken();
    r->device_type = Android();
    r->phone_number = S(phoneNumber);
    // The constant tells the service which kind of registration this is, in addition to the path.
    r->registerType = S(QuorvixConstants::PHONE);
    r->username = S(username);
    return Call<RegisterResponse>(r, "/register_phone");
}

ApiCall<RegisterResponse> RegisterFB(std::string_view facebookId, std::string_view username,
                                     std::string_view email, std::string_view fbAssertion) {
    auto r = std::make_shared<RegisterRequestFB>();
    r->device_token = DeviceInfo::DeviceToken();
    r->device_type = Android();
    r->facebook_login_id = S(facebookId);
    r->username = S(username);
    r->email = S(email);
    r->registerType = S(QuorvixConstants::FB);
    // An empty assertion leaves the field at its default, so "none given" stays distinct from a
    // value that was set. LoginFB and LinkFB do the same.
    if (!fbAssertion.empty()) r->fb_assertion = S(fbAssertion);
    return Call<RegisterResponse>(r, "/register_facebook");
}

// Sends the uid with the credentials but, unlike LoginPhone and LoginFB, no device token.
ApiCall<LoginResponse> LoginEmail(std::string_view uid, std::string_view email, std::string_view password) {
    auto r = std::make_shared<LoginRequestEmail>();
    r->email = S(email);
    r->password = S(password);
    r->appGameUid = S(uid);
    return Call<LoginResponse>(r, "/login");
}

// Carries only the number and no code; the one-time code goes out separately through VerifyOtp.
ApiCall<LoginResponse> LoginPhone(std::string_view uid, std::string_view phoneNumber) {
    auto r = std::make_shared<LoginRequestPhone>();
    r->device_token = DeviceInfo::DeviceToken();
    r->phone_number = S(phoneNumber);
    r->appGameUid = S(uid);
    return Call<LoginResponse>(r, "/login_phone");
}

// Answers with the same reply type as the logins, so its result can be handled in the same way.
// The uid field is spelled app_game_uid here and appGameUid in the login records.
ApiCall<LoginResponse> VerifyOtp(std::string_view uid, std::string_view otp, std::string_view phoneNumber) {
    auto r = std::make_shared<OtpRequest>();
    r->otp = S(otp);
    r->phone_number = S(phoneNumber);
    r->app_game_uid = S(uid);
    return Call<LoginResponse>(r, "/verifyphone");
}

ApiCall<LoginResponse> LoginFB(std::string_view uid, std::string_view facebookId,
                               std::string_view fbAssertion) {
    auto r = std::make_shared<LoginRequestFB>();
    r->device_token = DeviceInfo::DeviceToken();
    r->facebook_login_id = S(facebookId);
    r->registerType = S(QuorvixConstants::FB);
    r->appGameUid = S(uid);
    if (!fbAssertion.empty()) r->fb_assertion = S(fbAssertion);
    return Call<LoginResponse>(r, "/login_fb");
}

// Linking is a profile edit: it uses the record and path of EditProfile but fills only the
// Facebook fields and, at times, the address.
ApiCall<EditProfileResponse> LinkFB(std::string_view facebookId, std::string_view facebookEmail,
                                    std::string_view fbAssertion) {
    auto r = std::make_shared<EditProfileRequest>();
    r->facebook_login_id = S(facebookId);
    // The Facebook address is offered only when no address is stored, so linking does not replace
    // one the account already has.
    if (QuorvixPrefs::Email().empty()) r->email_address = S(facebookEmail);
    if (!fbAssertion.empty()) r->fb_assertion = S(fbAssertion);
    return Call<EditProfileResponse>(r, "/edit_profile");
}

ApiCall<Response> ResetPassword(std::string_view email) {
    auto r = std::make_shared<ResetPasswordRequest>();
    r->email = S(email);
    return Call<Response>(r, "/forgot_password");
}

// Both passwords travel in the same request, and no user is named in the record.
ApiCall<UpdatePasswordResponse> UpdatePassword(std::string_view oldPassword,
                                               std::string_view updatedPassword) {
    auto r = std::make_shared<UpdatePasswordRequest>();
    r->old_password = S(oldPassword);
    r->updated_password = S(updatedPassword);
    return Call<UpdatePasswordResponse>(r, "/change_password");
}

// The record has nothing to fill in; its type and the path make up the whole request.
ApiCall<Response> ResendEmailVerification() {
    return Call<Response>(std::make_shared<ResendVerificationEmailRequest>(), "/resend_confirmation_email");
}

ApiCall<ViewProfileResponse> ViewProfile(std::string_view uid, std::string_view code) {
    auto r = std::make_shared<ViewProfileRequest>();
    r->code = S(code);
    r->appGameUID = S(uid);
    // Silent exactly when code is empty: ViewProfile(uid, "") is silent, while a call with a code
    // is not.
    return Call<ViewProfileResponse>(r, "/view_profile", code.empty());
}

// All three fields are set even when an argument is empty, whereas LinkFB leaves out what it does
// not have. Pass the current value for a field that is meant to stay.
ApiCall<EditProfileResponse> EditProfile(std::string_view username, std::string_view addPhoneNumber,
                                         std::string_view addEmailAddress) {
    auto r = std::make_shared<EditProfileRequest>();
    r->username = S(username);
    r->phone_number = S(addPhoneNumber);
    r->email_address = S(addEmailAddress);
    return Call<EditProfileResponse>(r, "/edit_profile");
}

// Both tokens are read from the store when the call is built. A call built before new tokens were
// stored still carries the old pair, so build a fresh one for each refresh.
ApiCall<RefreshAccessTokenResponse> RefreshAccessToken(std::string_view uid) {
    auto r = std::make_shared<RefreshAccessTokenRequest>();
    r->access_token = QuorvixPrefs::AccessToken();
    r->refresh_token = QuorvixPrefs::RefreshToken();
    r->appGameUid = S(uid);
    return Call<RefreshAccessTokenResponse>(r, "/refresh");
}

// Builds the request only; the stored session stays until QuorvixPrefs::ClearPrefs or a setter
// changes it.
ApiCall<LogoutResponse> Logout(std::string_view uid) {
    auto r = std::make_shared<LogoutRequest>();
    r->appGameUid = S(uid);
    return Call<LogoutResponse>(r, "/logout");
}

ApiCall<LevelsResponse> GetLevels(std::string_view appGameId, GameType gameType) {
    auto r = std::make_shared<GetLevelsRequest>();
    // The service gets the enum's number, so renumbering GameType would change the request.
    r->game_type_id = static_cast<int>(gameType);
    r->app_game_uid = S(appGameId);
    return Call<LevelsResponse>(r, "/view_all_tournaments");
}

// Shares its record and reply with PracticeTournament. Each fills one field only, the tournament's
// number here and the game's id there, and the path tells them apart.
ApiCall<JoinMatchResponse> JoinTournament(int tournamentId) {
    auto r = std::make_shared<JoinMatchRequest>();
    r->tournament_id = tournamentId;
    return Call<JoinMatchResponse>(r, "/enter_tournament");
}

ApiCall<JoinMatchResponse> PracticeTournament(std::string_view appGameId) {
    auto r = std::make_shared<JoinMatchRequest>();
    r->app_game_id = S(appGameId);
    return Call<JoinMatchResponse>(r, "/enter_practice");
}

ApiCall<GetPasswordCheckResponse> GetCheckPassword(int tournamentId, std::string_view password) {
    auto r = std::make_shared<GetPasswordCheckRequest>();
    // This record takes the number as text, while JoinTournament and GetTournamentRules pass it as
    // an int.
    r->tournamentID = std::to_string(tournamentId);
    r->password = S(password);
    return Call<GetPasswordCheckResponse>(r, "/checkpassword", true);
}

ApiCall<TournamentRulesResponse> GetTournamentRules(int tournamentId) {
    auto r = std::make_shared<TournamentRulesRequest>();
    r->tournament_id = tournamentId;
    return Call<TournamentRulesResponse>(r, "/rules");
}

ApiCall<SaveScoreResponse> SaveScore(std::string_view token, float score, std::string_view replayBase64) {
    auto r = std::make_shared<SaveScoreRequest>();
    r->token = S(token);
    r->score = score;
    // The replay is optional: without one the field keeps its default and the score is sent alone.
    if (!replayBase64.empty()) r->replay = S(replayBase64);
    return Call<SaveScoreResponse>(r, "/save_game_scores");
}

// Page and size are passed through as text without being parsed, so the caller is responsible for
// sensible numbers.
ApiCall<ViewLeaderboardResponse> ViewLeaderboard(std::string_view appGameId, int tournamentId,
                                                 std::string_view leaderboardpage,
                                                 std::string_view leaderboardsize, GameType) {
    auto r = std::make_shared<ViewLeaderboardRequest>();
    r->app_game_uid = S(appGameId);
    r->tournament_id = std::to_string(tournamentId);
    r->leaderboardpage = S(leaderboardpage);
    r->leaderboardsize = S(leaderboardsize);
    return Call<ViewLeaderboardResponse>(r, "/leaderboard", true);
}

ApiCall<ViewScoreboardResponse> ViewScoreboard(std::string_view appGameId, bool currentUserScores,
                                               GameType gameType, std::string_view userCode) {
    auto r = std::make_shared<ViewScoreboardRequest>();
    r->app_game_uid = S(appGameId);
    r->game_type_id = static_cast<int>(gameType);
    r->code = S(userCode);
    // The game type and currentUserScores together pick one of four paths: FREE with false gives
    // /practice_score_leaderboard, and any other type with true gives /my_history. The record is
    // filled alike in all four cases.
    const bool practice = gameType == GameType::FREE;
    std::string path = practice
                           ? (currentUserScores ? "/practice_my_leaderboard" : "/practice_score_leaderboard")
                           : (currentUserScores ? "/my_history" : "/tournament_score_leaderboard");
    return Call<ViewScoreboardResponse>(r, std::move(path), true);
}

// Takes neither a tournament nor a game id, only the page wanted.
ApiCall<LastTournamentResultResponse> ViewLastTournamentResult(std::string_view leaderboardpage,
                                                               std::string_view leaderboardsize) {
    auto r = std::make_shared<LastTournamentResultRequest>();
    r->leaderboardpage = S(leaderboardpage);
    r->leaderboardsize = S(leaderboardsize);
    return Call<LastTournamentResultResponse>(r, "/last_leaderboard");
}

ApiCall<CheckCreditsResponse> GetCredits(std::string_view userId) {
    auto r = std::make_shared<CheckCreditsRequest>();
    r->userId = S(userId);
    return Call<CheckCreditsResponse>(r, "/show_credit");
}

// Always silent, and the record carries no fields set here.
ApiCall<GetFreeTokensCountResponse> GetFreeTokensCount() {
    return Call<GetFreeTokensCountResponse>(std::make_shared<GetFreeTokensCountRequest>(), "/ad_tokens",
                                            true);
}

// Sends the purchase details as given: transaction number, product and receipt are copied
// unchanged, and the count becomes text, so 50 is sent as "50".
ApiCall<BuyTokensResponse> BuyTokens(std::string_view appGameId, int numberOfTokens,
                                     std::string_view transactionNumber, std::string_view productId,
                                     std::string_view receipt) {
    auto r = std::make_shared<BuyTokensRequest>();
    r->app_game_uid = S(appGameId);
    r->tokens = std::to_string(numberOfTokens);
    r->transaction_number = S(transactionNumber);
    r->productId = S(productId);
    r->receipt = S(receipt);
    r->deviceType = Android();
    return Call<BuyTokensResponse>(r, "/buy_tokens");
}

ApiCall<OfferwallTokensResponse> OfferwallAddTokens(std::string_view appUserId, int numberOfTokens) {
    auto r = std::make_shared<OfferwallTokenRequest>();
    // Despite its name, this field holds the number of tokens as text and not a session token.
    r->token = std::to_string(numberOfTokens);
    r->userID = S(appUserId);
    return Call<OfferwallTokensResponse>(r, "/ispostback");
}

// Differs from GetPrivacyInfo only in the path; both use the same record and reply type.
ApiCall<TermsOrPrivacyPolicyResponse> GetTermsOfUse() {
    return Call<TermsOrPrivacyPolicyResponse>(std::make_shared<TermsOrPrivacyPolicyRequest>(),
                                              "/TermsAndConditions");
}

ApiCall<TermsOrPrivacyPolicyResponse> GetPrivacyInfo() {
    return Call<TermsOrPrivacyPolicyResponse>(std::make_shared<TermsOrPrivacyPolicyRequest>(), "/Privacy");
}

// Takes the PNG by value and moves it into the record, so a caller that passes a temporary or
// moves its string avoids copying the picture.
UploadCall UploadProfilePic(std::string png) {
    auto r = std::make_shared<ProfilePicUploadRequest>();
    r->png = std::move(png);
    // A new boundary is requested for each upload and kept in the record beside the bytes it
    // belongs to.
    r->boundary = ProfilePicUploadRequest::NewBoundary();
    return UploadCall{std::move(r), "/image_upload"};
}

}  // namespace platform::endpoints
