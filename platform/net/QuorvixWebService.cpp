#include "platform/net/QuorvixWebService.h"

#include "engine/core/Log.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/ImageCodec.h"

#include <array>
#include <cctype>

namespace platform {
namespace {

using engine::Log;
using engine::net::HttpResponse;

// Set by the first component to awake and cleared when that same component is destroyed. A later
// component does not replace it, nor does one that is already awake move up when it goes.
QuorvixWebService* g_instance = nullptr;

// Counts characters of the masked text; ForLog applies it after masking.
constexpr size_t kMaxLoggedChars = 4000;

// Masks the text value of every member named `key` ("key":"value" or "key": "value").
void MaskMember(std::string& text, std::string_view key) {
    // The quotes are part of the search, so a key matches only as a whole name: "otp" is not found
    // inside "otpCode". For {"otp":"1234"} the match is at 1, the colon at 6, the value runs from
    // 8 up to 12, and only those four characters are replaced.
    const std::string quoted = "\"" + std::string(key) + "\"";
    size_t at = 0;
    while ((at = text.find(quoted, at)) != std::string::npos) {
        size_t i = at + quoted.size();
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // No colon means the quoted word is a value and not a member name. The search goes on from
        // i, which lies past the match, so the loop always advances.
        if (i >= text.size() || text[i] != ':') {
            at = i;
            continue;
        }
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || text[i] != '"') {
            at = i;
            continue;
        }
        const size_t start = ++i;
        while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
        // An escaped character is skipped as a pair, so \" does not end the value. That step of
        // two can pass the end of the text, hence the min; a value without a closing quote is
        // masked up to the end.
        const size_t end = std::min(i, text.size());
        text.replace(start, end - start, engine::kSecretMask);
        // Continues behind the mask, whose length may differ from that of the value it replaced.
        at = start + engine::kSecretMask.size();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::shared_ptr<HttpSystem> HttpSystem::For(engine::Runtime& runtime,
                                            const engine::net::HttpClientSettings& settings) {
    // One HttpSystem per runtime: settings take effect only for the call that creates it and are
    // ignored when one is already registered.
    if (auto* existing = runtime.GetSystem<HttpSystem>()) return existing->shared_from_this();
    auto sys = std::make_shared<HttpSystem>(settings);
    runtime.AddSystem(sys);
    return sys;
}

// Sends at once; Wait only watches for the result. The HTTP system is held weakly, so a pending
// request does not keep it alive.
HttpAwait::HttpAwait(std::shared_ptr<HttpSystem> http, engine::net::HttpRequest request) : http_(http) {
    if (!http) {
        // Without a client the result is complete from the start: Wait finds done already set and
        // the caller takes its normal error path.
        state_->done = true;
        state_->response.error = "No HTTP client";
        return;
    }
    // The callback owns a share of the state and does not refer to this object, so it can still
    // write its result if the HttpAwait has gone. The response is stored before done is set,
    // because done is what lets the waiting task read it.
    id_ = http->client().Send(std::move(request), [state = state_](const HttpResponse& r) {
        state->response = r;
        state->done = true;
    });
}

// Dropping the awaiter before the reply has come, for example when the waiting coroutine is
// destroyed, cancels the request. Nothing is cancelled once it is done or when the HTTP system no
// longer exists.
HttpAwait::~HttpAwait() {
    if (state_->done) return;
    if (auto http = http_.lock()) http->client().Cancel(id_);
}

engine::detail::WaitAwaiter HttpAwait::Wait() const {
    return engine::WaitUntil([state = state_] { return state->done; });
}

std::unique_ptr<HttpAwait> HttpGet(const std::string& url) {
    auto* rt = engine::Runtime::TryCurrent();
    if (!rt) return nullptr;
    engine::net::HttpRequest req;
    req.url = url;
    return std::make_unique<HttpAwait>(HttpSystem::For(*rt), std::move(req));
}

// ---------------------------------------------------------------------------------------------

QuorvixWebService::QuorvixWebService(const QuorvixWebService& o)
    : engine::ComponentT<QuorvixWebService>(o),
      baseUrlProvider(o.baseUrlProvider),
      gameUidProvider(o.gameUidProvider),
      uiProvider(o.uiProvider),
      fbHelper(o.fbHelper) {}

// Null before the first Awake and after the registered component's OnDestroy, so callers have to
// check it.
QuorvixWebService* QuorvixWebService::Instance() {
    return g_instance;
}

void QuorvixWebService::Awake() {
    if (!g_instance) g_instance = this;
    // A helper that is already set, such as one taken over by the copy constructor, is kept; the
    // factory only fills the gap.
    if (!fbHelper && fbHelperFactory) fbHelper = fbHelperFactory();
}

void QuorvixWebService::OnDestroy() {
    if (g_instance == this) g_instance = nullptr;
}

std::shared_ptr<HttpSystem> QuorvixWebService::Http() {
    // The cached reference is weak. If the system has been dropped since the last call, it is
    // looked up again, or created, in the current runtime.
    if (auto h = http_.lock()) return h;
    auto h = HttpSystem::For(engine::Runtime::Current());
    http_ = h;
    return h;
}

std::string QuorvixWebService::GetBearerToken() {
    // The qualification is needed: inside the class the plain name would find this method itself
    // and recurse.
    return ::platform::GetBearerToken();
}

std::string QuorvixWebService::Authenticate(std::string_view username, std::string_view password) {
    return ::platform::Authenticate(username, password);
}

// Reads the first run of digits in an error text: "401 Unauthorized" gives 401, and a text without
// digits gives 0. Later numbers are not looked at.
long QuorvixWebService::StatusOf(std::string_view errorText) {
    size_t i = 0;
    while (i < errorText.size() && !std::isdigit(static_cast<unsigned char>(errorText[i]))) ++i;
    long status = 0;
    // Stopping at nine digits keeps the value at 999999999 or below, which fits even a 32-bit
    // long.
    int digits = 0;
    for (; i < errorText.size() && std::isdigit(static_cast<unsigned char>(errorText[i])) && digits < 9;
         ++i, ++digits)
        status = status * 10 + (errorText[i] - '0');
    return status;
}

std::string QuorvixWebService::ForLog(std::string_view text) {
    // Masking comes before shortening, so the cut is made in text whose secrets are already
    // replaced.
    std::string out = engine::MaskSecrets(text);
    for (std::string_view key :
         {"password", "oldPassword", "newPassword", "secret_token", "otp", "fb_assertion"})
        MaskMember(out, key);
    if (out.size() > kMaxLoggedChars) {
        // The size is taken before the resize. A masked text of 5000 characters is logged as its
        // first 4000 followed by "... (5000 characters)".
        const size_t total = out.size();
        out.resize(kMaxLoggedChars);
        out += "... (" + std::to_string(total) + " characters)";
    }
    return out;
}

// ---- admission and the request task ----

void QuorvixWebService::Admit(Exchange ex) {
    // isRefreshingToken tells whether the latest admitted exchange was a refresh: admitting any
    // other request clears it, admitting a refresh sets it. It is separate from refreshInFlight_,
    // which covers the time from StartRefresh to its callback.
    if (ex.url != ServerBaseUrl() + "/refresh") {
        isRefreshingToken = false;
    } else if (!isRefreshingToken) {
        isRefreshingToken = true;
    } else {
        // A second refresh while one is in flight: the session cannot be recovered.
        EndSession(false);
        // The exchange is dropped here without a call to its failure callback.
        return;
    }
    StartTask(RequestTask(std::move(ex)));
}

// Tells the player, then clears the stored prefs. Only with openLanding does it show the landing
// window and reset isRefreshingToken; otherwise the flag stays as it is until Admit next takes an
// ordinary request.
void QuorvixWebService::EndSession(bool openLanding) {
    if (auto* ui = UI()) ui->ShowPopup(std::string(kUnauthorizedHeading), std::string(kUnauthorizedText));
    QuorvixPrefs::ClearPrefs();
    if (openLanding) {
        if (auto* ui = UI()) ui->ShowLandingWindow(true, false);
        isRefreshingToken = false;
    }
}

void QuorvixWebService::Fail(const Exchange& ex, const std::string& text) {
    if (!ex.onFailure) return;
    // The callback is the caller's code. An exception from it is logged here so that it does not
    // escape into the request coroutine.
    try {
        ex.onFailure(text);
    } catch (const std::exception& e) {
        Log::Error("Web service: failure callback of {} threw: {}", ex.url, e.what());
    }
}

engine::Task QuorvixWebService::RequestTask(Exchange ex) {
    Log::Info("Api url for tournament is :{}", ForLog(ex.url));
    if (!ex.isSilent)
        if (auto* ui = UI()) ui->ShowLoadingBar();

    ex.sentToken = QuorvixPrefs::AccessToken();
    engine::net::HttpRequest request = ex.record->GetWWW(ex.url);
    ExchangeRecord record{std::string(engine::net::MethodName(request.method)),
                          ForLog(request.url),
                          0,
                          "",
                          ex.isSilent,
                          ex.isRepeat};
    HttpAwait reply(Http(), std::move(request));
    co_await reply.Wait();

    if (!ex.isSilent)
        if (auto* ui = UI()) ui->HideLoadingBar();

    const HttpResponse& r = reply.response();
    record.status = r.statusCode;
    record.error = r.error;
    OnExchangeCompleted.Raise(record);

    if (r.Ok()) {
        Log::Info("RESPONSE:{}", ForLog(r.body));
        try {
            ex.deliver(r.body);
        } catch (const std::exception& e) {
            Log::Warning("Web service: reply of {} not usable: {}", record.url, e.what());
            // Said at once, as any other failed exchange is (the refresh's own callbacks judge it).
            if (!ex.isSilent && !ex.isRefresh)
                if (auto* ui = UI()) ui->ShowPopup(std::string(kErrorHeading), std::string(kSomethingWentWrong));
            Fail(ex, std::string(kSomethingWentWrong));
        }
        co_return;
    }

    Log::Warning("ERROR RESPONSE:{}", ForLog(r.error));
    const long status = StatusOf(r.error);
    if (ex.isRefresh) {
        // The refresh's own callback tells a refusal from a failure on the way.
    } else if (status == 401 && !ex.isRepeat) {
        // The session has expired: refresh it and send the request once more. No popup.
        if (QuorvixPrefs::AccessToken().empty() || QuorvixPrefs::RefreshToken().empty())
            Log::Info("No access or refresh token found");
        else
            AwaitRefresh(ex);
    } else if (!ex.isSilent) {
        std::string why;
        auto body = QuorvixJsonHelper::FromJson<Response>(r.body, &why);
        if (!body) Log::Info("Web service: error reply of {} not readable: {}", record.url, why);
        if (auto* ui = UI())
            ui->ShowPopup(std::string(kErrorHeading), body ? body->message : std::string(kNoConnectionText));
    }
    Fail(ex, r.error);
}

// Several requests may meet the expired session at once: they all wait for one refresh and are
// repeated with its token. A second refresh would present the refresh token the first one has
// just used up, be refused, and log the player out while the session is alive.
void QuorvixWebService::AwaitRefresh(Exchange failed) {
    failed.isRepeat = true;
    failed.isSilent = false;  // the repeat always shows the loading bar and its errors
    if (!refreshInFlight_ && QuorvixPrefs::AccessToken() != failed.sentToken) {
        Admit(std::move(failed));  // refreshed since it went out: the new token may do
        return;
    }
    awaitingRefresh_.push_back(std::move(failed));
    if (!refreshInFlight_) {
        refreshInFlight_ = true;
        refreshFailures_ = 0;
        StartRefresh();
    }
}

namespace {
// The server's word that the refresh token is no good: only this ends a session. Everything else
// (no reply, a reply lost or cut, a server error, a reply that does not read) says nothing about
// the session.
bool RefreshRefused(long status) {
    return status == 401 || status == 403;
}
}  // namespace

void QuorvixWebService::StartRefresh() {
    engine::Ref<QuorvixWebService> self(this);
    auto call = endpoints::RefreshAccessToken(GameUID());
    Exchange ex;
    ex.record = std::move(call.request);
    ex.url = ServerBaseUrl() + call.path;
    ex.isSilent = call.isSilent;
    ex.isRefresh = true;
    ex.deliver = [self](const std::string& body) {
        std::string why;
        auto reply = QuorvixJsonHelper::FromJson<RefreshAccessTokenResponse>(body, &why);
        if (!reply) throw JsonDecodeError(why);
        QuorvixWebService* s = self.get();
        if (!s) return;
        if (reply->success == "false") {  // refused in so many words
            s->refreshInFlight_ = false;
            s->awaitingRefresh_.clear();
            s->EndSession(false);
            return;
        }
        // A reply without both new tokens cannot continue the session, nor does it end it.
        if (!reply->IsSuccess() || !reply->data || reply->data->token.empty() || reply->data->refresh.empty())
            throw JsonDecodeError("the reply holds no new tokens");
        s->refreshInFlight_ = false;
        auto waiting = std::move(s->awaitingRefresh_);
        s->awaitingRefresh_.clear();
        QuorvixPrefs::SetAccessToken(reply->data->token);
        QuorvixPrefs::SetRefreshToken(reply->data->refresh);
        for (auto& w : waiting) s->Admit(std::move(w));
    };
    ex.onFailure = [self](const std::string& error) {
        Log::Info("Web service: token refresh failed: {}", ForLog(error));
        QuorvixWebService* s = self.get();
        if (!s) return;
        if (RefreshRefused(StatusOf(error))) {
            s->refreshInFlight_ = false;
            s->awaitingRefresh_.clear();
            s->EndSession(false);  // the refresh itself was refused: the session is gone
            return;
        }
        s->RefreshFailed(error);
    };
    Admit(std::move(ex));
}

void QuorvixWebService::RefreshFailed(const std::string& error) {
    isRefreshingToken = false;  // the next try is no second refresh running beside this one
    if (refreshFailures_ < refreshRetrySeconds.size()) {
        const float pause = refreshRetrySeconds[refreshFailures_++];
        Log::Warning("Web service: the session is kept; the token refresh is tried again in {} s", pause);
        StartTask(RetryRefreshAfter(pause));
        return;
    }
    // Given up for now: the waiting requests fail as their network failed, the session stays and
    // the next request that meets the expired token starts a new round of tries.
    refreshInFlight_ = false;
    auto waiting = std::move(awaitingRefresh_);
    awaitingRefresh_.clear();
    Log::Warning("Web service: the token refresh did not get through; the session is kept");
    bool shown = false;
    for (auto& w : waiting) {
        if (!w.isSilent && !shown)
            if (auto* ui = UI()) {
                ui->ShowPopup(std::string(kErrorHeading), std::string(kNoConnectionText));
                shown = true;
            }
        Fail(w, error);
    }
}

engine::Task QuorvixWebService::RetryRefreshAfter(float seconds) {
    co_await engine::WaitWallClock(seconds);
    StartRefresh();
}

// ---- catalogue ----

void QuorvixWebService::RegisterNewUser(OnSuccess<RegisterFirstTimeResponse> ok, OnFailure fail) {
    // The pattern of the whole catalogue: the endpoint function fixes the record, path, silence
    // and reply type, and Send takes the callbacks over. GameUID() is supplied here, so callers do
    // not pass it.
    Send(endpoints::RegisterNewUser(GameUID()), std::move(ok), std::move(fail));
}
void QuorvixWebService::RegisterEmail(std::string_view email, std::string_view password,
                                      OnSuccess<RegisterResponse> ok, OnFailure fail) {
    Send(endpoints::RegisterEmail(email, password), std::move(ok), std::move(fail));
}
void QuorvixWebService::RegisterPhone(std::string_view username, std::string_view phoneNumber,
                                      OnSuccess<RegisterResponse> ok, OnFailure fail) {
    Send(endpoints::RegisterPhone(username, phoneNumber), std::move(ok), std::move(fail));
}
void QuorvixWebService::LoginEmail(std::string_view email, std::string_view password,
                                   OnSuccess<LoginResponse> ok, OnFailure fail) {
    Send(endpoints::LoginEmail(GameUID(), email, password), std::move(ok), std::move(fail));
}
void QuorvixWebService::LoginPhone(std::string_view phoneNumber, OnSuccess<LoginResponse> ok,
                                   OnFailure fail) {
    Send(endpoints::LoginPhone(GameUID(), phoneNumber), std::move(ok), std::move(fail));
}
void QuorvixWebService::VerifyOtp(std::string_view otp, std::string_view phoneNumber, bool /*isRegistering*/,
                                  OnSuccess<LoginResponse> ok, OnFailure fail) {
    // The unnamed isRegistering argument has no effect; the request is the same for registration
    // and login.
    Send(endpoints::VerifyOtp(GameUID(), otp, phoneNumber), std::move(ok), std::move(fail));
}
void QuorvixWebService::ResetPassword(std::string_view email, OnSuccess<Response> ok, OnFailure fail) {
    Send(endpoints::ResetPassword(email), std::move(ok), std::move(fail));
}
void QuorvixWebService::UpdatePassword(std::string_view oldPassword, std::string_view updatedPassword,
                                       OnSuccess<UpdatePasswordResponse> ok, OnFailure fail) {
    Send(endpoints::UpdatePassword(oldPassword, updatedPassword), std::move(ok), std::move(fail));
}
void QuorvixWebService::ResendEmailVerification(OnSuccess<Response> ok, OnFailure fail) {
    Send(endpoints::ResendEmailVerification(), std::move(ok), std::move(fail));
}
void QuorvixWebService::ViewProfile(std::string_view code, OnSuccess<ViewProfileResponse> ok,
                                    OnFailure fail) {
    Send(endpoints::ViewProfile(GameUID(), code), std::move(ok), std::move(fail));
}
void QuorvixWebService::EditProfile(std::string_view username, std::string_view addPhoneNumber,
                                    std::string_view addEmailAddress, OnSuccess<EditProfileResponse> ok,
                                    OnFailure fail) {
    Send(endpoints::EditProfile(username, addPhoneNumber, addEmailAddress), std::move(ok), std::move(fail));
}
void QuorvixWebService::RefreshAccessToken(OnSuccess<RefreshAccessTokenResponse> ok, OnFailure fail) {
    // Unlike StartRefresh, this leaves refreshInFlight_ and the waiting queue alone and stores no
    // tokens here; handling the reply is up to ok.
    Send(endpoints::RefreshAccessToken(GameUID()), std::move(ok), std::move(fail));
}
void QuorvixWebService::Logout(OnSuccess<LogoutResponse> ok, OnFailure fail) {
    Send(endpoints::Logout(GameUID()), std::move(ok), std::move(fail));
}

// Returns true with the loading bar left showing for the sign-in. On false the bar is hidden again
// and fail has been called, so the caller just returns.
bool QuorvixWebService::BeginFacebookSignIn(const OnFailure& fail) {
    if (auto* ui = UI()) ui->ShowLoadingBar();
    if (fbHelper) return true;
    if (auto* ui = UI()) ui->HideLoadingBar();
    if (fail) fail("Facebook sign-in is not available");
    return false;
}

// Builds the error handler shared by the three sign-in flows. If the service is gone by then, only
// the loading bar is skipped; the caller's fail still runs.
std::function<void(const std::string&)> QuorvixWebService::FacebookSignInFailed(OnFailure fail) {
    return [self = engine::Ref<QuorvixWebService>(this), fail](const std::string& error) {
        if (QuorvixWebService* s = self.get())
            if (auto* ui = s->UI()) ui->HideLoadingBar();
        if (fail) fail(error);
    };
}

void QuorvixWebService::RegisterFB(OnSuccess<RegisterResponse> ok, OnFailure fail) {
    if (!BeginFacebookSignIn(fail)) return;
    // Ends any earlier Facebook sign-in before registering; LoginFB and LinkFB do not do this.
    fbHelper->Logout();
    engine::Ref<QuorvixWebService> self(this);
    fbHelper->Register(
        [self, ok, fail](const FacebookIdentity& fb) {
            QuorvixWebService* s = self.get();
            if (!s) return;
            Log::Info("Register Facebook id={} name={} email={}", fb.id, fb.name, fb.email);
            // The identity is stored as soon as Facebook returns it, before the server has
            // answered the registration, so it remains stored if that request fails.
            QuorvixPrefs::SetEmail(fb.email);
            QuorvixPrefs::SetUsername(fb.name);
            QuorvixPrefs::SetProfilePic(fb.pictureBase64Png);
            auto call = endpoints::RegisterFB(fb.id, fb.name, fb.email, fb.assertion);
            Log::Info("Making facebook sign up request {}",
                      ForLog(call.request->GetWWW(s->ServerBaseUrl()).body));
            s->Send(std::move(call), ok, fail);
        },
        FacebookSignInFailed(fail));
}

// Signs in, then hides the loading bar and sends the call `make` builds from the identity.
template <class T, class Make>
void QuorvixWebService::SendAsFacebookUser(OnSuccess<T> ok, OnFailure fail, Make make) {
    if (!BeginFacebookSignIn(fail)) return;
    engine::Ref<QuorvixWebService> self(this);
    fbHelper->Login(
        [self, ok, fail, make](const FacebookIdentity& fb) {
            QuorvixWebService* s = self.get();
            if (!s) return;
            if (auto* ui = s->UI()) ui->HideLoadingBar();
            s->Send(make(*s, fb), ok, fail);
        },
        FacebookSignInFailed(fail));
}

void QuorvixWebService::LoginFB(OnSuccess<LoginResponse> ok, OnFailure fail) {
    SendAsFacebookUser(std::move(ok), std::move(fail), [](QuorvixWebService& s, const FacebookIdentity& fb) {
        auto call = endpoints::LoginFB(s.GameUID(), fb.id, fb.assertion);
        Log::Info("Making facebook request {}", ForLog(call.request->GetWWW(s.ServerBaseUrl()).body));
        return call;
    });
}

void QuorvixWebService::LinkFB(OnSuccess<EditProfileResponse> ok, OnFailure fail) {
    SendAsFacebookUser(std::move(ok), std::move(fail), [](QuorvixWebService&, const FacebookIdentity& fb) {
        return endpoints::LinkFB(fb.id, fb.email, fb.assertion);
    });
}

void QuorvixWebService::FBLogout() {
    if (fbHelper) fbHelper->Logout();
}

void QuorvixWebService::GetLevels(std::string_view appGameId, GameType gameType, OnSuccess<LevelsResponse> ok,
                                  OnFailure fail) {
    Send(endpoints::GetLevels(appGameId, gameType), std::move(ok), std::move(fail));
}
void QuorvixWebService::JoinTournament(int tournamentId, OnSuccess<JoinMatchResponse> ok, OnFailure fail) {
    Send(endpoints::JoinTournament(tournamentId), std::move(ok), std::move(fail));
}
void QuorvixWebService::PracticeTournament(std::string_view appGameId, OnSuccess<JoinMatchResponse> ok,
                                           OnFailure fail) {
    Send(endpoints::PracticeTournament(appGameId), std::move(ok), std::move(fail));
}
void QuorvixWebService::GetCheckPassword(int tournamentId, std::string_view password,
                                         OnSuccess<GetPasswordCheckResponse> ok, OnFailure fail) {
    Send(endpoints::GetCheckPassword(tournamentId, password), std::move(ok), std::move(fail));
}
void QuorvixWebService::GetTournamentRules(int tournamentId, OnSuccess<TournamentRulesResponse> ok,
                                           OnFailure fail) {
    Send(endpoints::GetTournamentRules(tournamentId), std::move(ok), std::move(fail));
}
void QuorvixWebService::SaveScore(std::string_view token, float score, OnSuccess<SaveScoreResponse> ok,
                                  OnFailure fail) {
    // Leaves the endpoint's replayBase64 argument at its empty default; this method offers no way
    // to send a replay.
    Send(endpoints::SaveScore(token, score), std::move(ok), std::move(fail));
}
void QuorvixWebService::ViewLeaderboard(std::string_view appGameId, int tournamentId,
                                        std::string_view leaderboardpage, std::string_view leaderboardsize,
                                        GameType gameType, OnSuccess<ViewLeaderboardResponse> ok,
                                        OnFailure fail) {
    Send(endpoints::ViewLeaderboard(appGameId, tournamentId, leaderboardpage, leaderboardsize, gameType),
         std::move(ok), std::move(fail));
}
void QuorvixWebService::ViewScoreboard(std::string_view appGameId, bool currentUserScores, GameType gameType,
                                       std::string_view userCode, OnSuccess<ViewScoreboardResponse> ok,
                                       OnFailure fail) {
    Send(endpoints::ViewScoreboard(appGameId, currentUserScores, gameType, userCode), std::move(ok),
         std::move(fail));
}
void QuorvixWebService::ViewLastTournamentResult(std::string_view leaderboardpage,
                                                 std::string_view leaderboardsize,
                                                 OnSuccess<LastTournamentResultResponse> ok, OnFailure fail) {
    Send(endpoints::ViewLastTournamentResult(leaderboardpage, leaderboardsize), std::move(ok),
         std::move(fail));
}
void QuorvixWebService::GetCredits(std::string_view userId, OnSuccess<CheckCreditsResponse> ok,
                                   OnFailure fail) {
    Send(endpoints::GetCredits(userId), std::move(ok), std::move(fail));
}
void QuorvixWebService::GetFreeTokensCount(OnSuccess<GetFreeTokensCountResponse> ok, OnFailure fail) {
    Send(endpoints::GetFreeTokensCount(), std::move(ok), std::move(fail));
}
void QuorvixWebService::BuyTokens(std::string_view appGameId, int numberOfTokens,
                                  std::string_view transactionNumber, std::string_view productId,
                                  std::string_view receipt, OnSuccess<BuyTokensResponse> ok, OnFailure fail) {
    Send(endpoints::BuyTokens(appGameId, numberOfTokens, transactionNumber, productId, receipt),
         std::move(ok), std::move(fail));
}
void QuorvixWebService::OfferwallAddTokens(std::string_view appUserId, int numberOfTokens,
                                           OnSuccess<OfferwallTokensResponse> ok, OnFailure fail) {
    Send(endpoints::OfferwallAddTokens(appUserId, numberOfTokens), std::move(ok), std::move(fail));
}
void QuorvixWebService::GetTermsOfUse(OnSuccess<TermsOrPrivacyPolicyResponse> ok, OnFailure fail) {
    Send(endpoints::GetTermsOfUse(), std::move(ok), std::move(fail));
}
void QuorvixWebService::GetPrivacyInfo(OnSuccess<TermsOrPrivacyPolicyResponse> ok, OnFailure fail) {
    Send(endpoints::GetPrivacyInfo(), std::move(ok), std::move(fail));
}

// ---- pictures ----

void QuorvixWebService::FetchImage(const std::string& url, OnImage onSuccess, OnFailure onFailure,
                                   bool isSilent) {
    // An empty URL ends quietly: neither callback is called and no loading bar appears.
    if (url.empty()) return;
    StartTask(FetchImageTask(url, std::move(onSuccess), std::move(onFailure), isSilent));
}

engine::Task QuorvixWebService::FetchImageTask(std::string url, OnImage onSuccess, OnFailure onFailure,
                                               bool isSilent) {
    if (!isSilent)
        if (auto* ui = UI()) ui->ShowLoadingBar();
    engine::net::HttpRequest request;
    request.method = engine::net::HttpMethod::Get;
    request.url = url;
    HttpAwait reply(Http(), std::move(request));
    co_await reply.Wait();
    if (!isSilent)
        if (auto* ui = UI()) ui->HideLoadingBar();
    const HttpResponse& r = reply.response();
    if (!r.Ok()) {
        if (onFailure) onFailure(r.error);
        co_return;
    }
    OffMainThread<std::shared_ptr<engine::render::Texture>> decode(
        [bytes = r.body](std::string& error) { return DecodeImage(bytes, &error); });
    co_await decode.Wait();
    const std::string why = decode.error();
    auto tex = std::move(decode.result());
    if (!tex) {
        Log::Warning("Web service: picture {} not readable: {}", ForLog(url), why);
        if (onFailure) onFailure("Picture could not be read: " + why);
        co_return;
    }
    if (onSuccess) onSuccess(std::move(tex));
}

namespace {

// A free coroutine that owns all it needs through its parameters and does not touch the service
// object. It shows no loading bar and hands the reply body on undecoded.
engine::Task UploadTask(std::shared_ptr<HttpSystem> http, engine::net::HttpRequest request,
                        std::function<void(const std::string&)> onSuccess,
                        QuorvixWebService::OnFailure onFailure) {
    HttpAwait reply(std::move(http), std::move(request));
    co_await reply.Wait();
    const HttpResponse& r = reply.response();
    if (r.Ok()) {
        Log::Info("Form upload complete!");
        if (onSuccess) onSuccess(r.body);
    } else {
        Log::Warning("{}", QuorvixWebService::ForLog(r.error));
        Log::Warning("Form upload complete with Error!");
        if (onFailure) onFailure(r.error);
    }
}

// Gives an encoding failure the same form as a real upload, a Task that reports through onFailure.
// The co_return is what makes this a coroutine, though it never waits.
engine::Task FailedUpload(std::string error, QuorvixWebService::OnFailure onFailure) {
    Log::Warning("{}", error);
    Log::Warning("Form upload complete with Error!");
    if (onFailure) onFailure(error);
    co_return;
}

}  // namespace

engine::Task QuorvixWebService::UploadProfilePic(std::shared_ptr<const engine::render::Texture> imageTex,
                                                 std::function<void(const std::string&)> responseCallback,
                                                 OnFailure failureCallback) {
    std::string why = "no picture";
    std::string png = imageTex ? EncodePNG(*imageTex, &why) : std::string();
    if (png.empty())
        return FailedUpload("Profile picture could not be encoded: " + why, std::move(failureCallback));
    return UploadProfilePicPng(std::move(png), std::move(responseCallback), std::move(failureCallback));
}

engine::Task QuorvixWebService::UploadProfilePicPng(std::string png,
                                                    std::function<void(const std::string&)> responseCallback,
                                                    OnFailure failureCallback) {
    if (png.rfind("\x89PNG\r\n\x1a\n", 0) != 0 || ImageHeaderSize(png).first == 0)
        return FailedUpload("Profile picture is not a PNG", std::move(failureCallback));
    auto call = endpoints::UploadProfilePic(std::move(png));
    return UploadTask(Http(), call.request->GetWWW(ServerBaseUrl() + call.path), std::move(responseCallback),
                      std::move(failureCallback));
}

}  // namespace platform
