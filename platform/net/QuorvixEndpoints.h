#pragma once
// The game API's operations: for each, the request record filled from the operation's
// arguments, the path under the server's base URL, whether it runs silently, and (as the type
// parameter) the reply record it decodes into. The web service sends
//     call.request->GetWWW(ServerBaseUrl() + call.path)
// and decodes the reply with QuorvixJsonHelper::FromJson<Reply>.
#include "platform/core/GameType.h"
#include "platform/net/Requests.h"
#include "platform/net/Responses.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

template <class Reply>
struct ApiCall {
    using ReplyType = Reply;
    std::shared_ptr<const Request> request;
    std::string path;
    bool isSilent = false;
};

namespace endpoints {

// Account and session. uid is the game's GameUID.
ApiCall<RegisterFirstTimeResponse> RegisterNewUser(std::string_view uid);
ApiCall<RegisterResponse> RegisterEmail(std::string_view email, std::string_view password);
ApiCall<RegisterResponse> RegisterPhone(std::string_view username, std::string_view phoneNumber);
// After the Facebook sign-in has given the player's id, name and e-mail. fbAssertion: the signed
// sign-in assertion the server checks, sent as fb_assertion when not empty (also for LoginFB and
// LinkFB).
ApiCall<RegisterResponse> RegisterFB(std::string_view facebookId, std::string_view username,
                                     std::string_view email, std::string_view fbAssertion = {});
ApiCall<LoginResponse> LoginEmail(std::string_view uid, std::string_view email, std::string_view password);
ApiCall<LoginResponse> LoginPhone(std::string_view uid, std::string_view phoneNumber);
ApiCall<LoginResponse> VerifyOtp(std::string_view uid, std::string_view otp, std::string_view phoneNumber);
ApiCall<LoginResponse> LoginFB(std::string_view uid, std::string_view facebookId,
                               std::string_view fbAssertion = {});
// The Facebook e-mail goes along only when no e-mail is stored.
ApiCall<EditProfileResponse> LinkFB(std::string_view facebookId, std::string_view facebookEmail,
                                    std::string_view fbAssertion = {});
ApiCall<Response> ResetPassword(std::string_view email);
ApiCall<UpdatePasswordResponse> UpdatePassword(std::string_view oldPassword,
                                               std::string_view updatedPassword);
ApiCall<Response> ResendEmailVerification();
// Silent for the player's own profile (empty code).
ApiCall<ViewProfileResponse> ViewProfile(std::string_view uid, std::string_view code);
ApiCall<EditProfileResponse> EditProfile(std::string_view username, std::string_view addPhoneNumber,
                                         std::string_view addEmailAddress);
// With the stored access and refresh tokens.
ApiCall<RefreshAccessTokenResponse> RefreshAccessToken(std::string_view uid);
ApiCall<LogoutResponse> Logout(std::string_view uid);

// Tournaments, scores and leaderboards. gameType of GetLevels and ViewLeaderboard and appGameId
// of ViewLeaderboard are accepted for the callers' sake and not sent.
ApiCall<LevelsResponse> GetLevels(std::string_view appGameId, GameType gameType);
ApiCall<JoinMatchResponse> JoinTournament(int tournamentId);
ApiCall<JoinMatchResponse> PracticeTournament(std::string_view appGameId);
ApiCall<GetPasswordCheckResponse> GetCheckPassword(int tournamentId, std::string_view password);
ApiCall<TournamentRulesResponse> GetTournamentRules(int tournamentId);
ApiCall<SaveScoreResponse> SaveScore(std::string_view token, float score, std::string_view replayBase64 = {});
ApiCall<ViewLeaderboardResponse> ViewLeaderboard(std::string_view appGameId, int tournamentId,
                                                 std::string_view leaderboardpage,
                                                 std::string_view leaderboardsize, GameType gameType);
ApiCall<ViewScoreboardResponse> ViewScoreboard(std::string_view appGameId, bool currentUserScores,
                                               GameType gameType, std::string_view userCode);
ApiCall<LastTournamentResultResponse> ViewLastTournamentResult(std::string_view leaderboardpage,
                                                               std::string_view leaderboardsize);

// Tokens. userId of GetCredits is not sent.
ApiCall<CheckCreditsResponse> GetCredits(std::string_view userId);
ApiCall<GetFreeTokensCountResponse> GetFreeTokensCount();
ApiCall<BuyTokensResponse> BuyTokens(std::string_view appGameId, int numberOfTokens,
                                     std::string_view transactionNumber, std::string_view productId,
                                     std::string_view receipt);
ApiCall<OfferwallTokensResponse> OfferwallAddTokens(std::string_view appUserId, int numberOfTokens);

// Hosted texts.
ApiCall<TermsOrPrivacyPolicyResponse> GetTermsOfUse();
ApiCall<TermsOrPrivacyPolicyResponse> GetPrivacyInfo();

// The profile picture upload ("/image_upload"); the reply is passed on as text, not decoded.
struct UploadCall {
    std::shared_ptr<const ProfilePicUploadRequest> request;
    std::string path;
};
UploadCall UploadProfilePic(std::string png);

}  // namespace endpoints
}  // namespace platform
