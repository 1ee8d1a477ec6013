#pragma once
// The platform client's one path to the game API. Every operation fills a request record and hands
// it to Request<T>, which admits it (one token refresh at a time), runs the exchange as a task of
// this component, decodes the reply by member name and reports failures to the player. A 401 with
// a stored session refreshes the tokens once and repeats the request once.
//
// The HTTP client is stepped once per frame by HttpSystem (an engine system), so replies and
// callbacks arrive on the main loop.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Texture.h"
#include "platform/core/QuorvixJsonHelper.h"
#include "platform/net/QuorvixEndpoints.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

namespace platform {

// Polls the engine's HTTP client once per frame, before the frame's Updates and tasks.
class HttpSystem : public engine::EngineSystem, public std::enable_shared_from_this<HttpSystem> {
  public:
    explicit HttpSystem(engine::net::HttpClientSettings settings = {}) : client_(std::move(settings)) {}
    void BeginFrame() override { client_.Poll(); }
    engine::net::HttpClient& client() { return client_; }

    // The runtime's HTTP system, added with these settings when it has none yet.
    static std::shared_ptr<HttpSystem> For(engine::Runtime& runtime,
                                           const engine::net::HttpClientSettings& settings = {});

  private:
    engine::net::HttpClient client_;
};

// What the transport shows the player; the window manager implements it.
class WebServiceUI {
  public:
    virtual ~WebServiceUI() = default;
    virtual void ShowLoadingBar() = 0;
    virtual void HideLoadingBar() = 0;
    virtual void ShowPopup(const std::string& heading, const std::string& msg) = 0;
    virtual void ShowLandingWindow(bool isLogin, bool isLinking) = 0;
};

// The player's Facebook identity as the sign-in gives it.
struct FacebookIdentity {
    std::string id, name, email;
    std::string pictureBase64Png;  // "" when the sign-in gave no picture
    std::string assertion;         // the signed sign-in assertion the server checks ("" when none)
};

// The Facebook sign-in the web service asks for an identity. The account screens provide it
// (QuorvixFBHelper, through `QuorvixWebService::fbHelperFactory`); without one the three
// Facebook-backed operations fail with an error text and send nothing.
class FacebookSignIn {
  public:
    using OnIdentity = std::function<void(const FacebookIdentity&)>;
    using OnError = std::function<void(const std::string&)>;
    virtual ~FacebookSignIn() = default;
    virtual void Login(OnIdentity onSuccess, OnError onFailure) = 0;
    // Sign-in plus name, e-mail and picture.
    virtual void Register(OnIdentity onSuccess, OnError onFailure) = 0;
    virtual void Logout() = 0;
};

// One finished exchange, for diagnostics and tools (never carries headers or bodies).
struct ExchangeRecord {
    std::string method, url;  // url with its query
    long status = 0;          // 0: no HTTP status arrived
    std::string error;        // "" on success
    bool isSilent = false;
    bool isRepeat = false;
};

class QuorvixWebService : public engine::ComponentT<QuorvixWebService> {
  public:
    template <class T>
    using OnSuccess = std::function<void(const T&)>;
    using OnFailure = std::function<void(const std::string&)>;

    static constexpr std::string_view kUnauthorizedHeading = "Unauthorized";
    static constexpr std::string_view kUnauthorizedText =
        "You current session is unauthorized.  Please log back into Quorvix.";
    static constexpr std::string_view kErrorHeading = "ERROR";
    static constexpr std::string_view kNoConnectionText =
        "There was an error. Please check your internet connection.";
    static constexpr std::string_view kSomethingWentWrong = "Something went wrong. Please try later.";

    QuorvixWebService() = default;
    QuorvixWebService(const QuorvixWebService& o);

    // The first service created; later ones do not replace it.
    static QuorvixWebService* Instance();

    // Wiring, set by whoever creates the service (the platform manager, a tool, a test). Each is
    // asked anew for every request.
    std::function<std::string()> baseUrlProvider;  // ServerBaseUrl()
    std::function<std::string()> gameUidProvider;  // GameUID
    std::function<WebServiceUI*()> uiProvider;     // nullptr: nothing is shown
    std::shared_ptr<FacebookSignIn> fbHelper;
    // Makes the sign-in of a service created without one (set by whoever builds the platform,
    // above the account screens and this service); asked once, when the service wakes.
    static inline std::function<std::shared_ptr<FacebookSignIn>()> fbHelperFactory;

    bool isRefreshingToken = false;
    // Pauses (wall-clock seconds) before the refresh is tried again after a failure that is no
    // refusal (no reply, a lost or unreadable one, a server error); when they are used up the
    // waiting requests fail with the transport's error and the session is kept.
    std::vector<float> refreshRetrySeconds{1, 2, 4, 8, 16};

    // Raised after every exchange has completed (before its callbacks run).
    engine::Event<const ExchangeRecord&> OnExchangeCompleted;

    std::string ServerBaseUrl() const { return baseUrlProvider ? baseUrlProvider() : std::string(); }
    std::string GameUID() const { return gameUidProvider ? gameUidProvider() : std::string(); }

    // The generic request: admission, then the exchange as a task of this component.
    template <class T>
    void Request(std::shared_ptr<const platform::Request> record, std::string url, OnSuccess<T> onSuccess,
                 OnFailure onFailure, bool isSilent) {
        Exchange ex;
        ex.record = std::move(record);
        ex.url = std::move(url);
        ex.isSilent = isSilent;
        ex.onFailure = std::move(onFailure);
        ex.deliver = [onSuccess = std::move(onSuccess)](const std::string& body) {
            std::string why;
            auto reply = QuorvixJsonHelper::FromJson<T>(body, &why);
            if (!reply) throw JsonDecodeError(why);
            if (onSuccess) onSuccess(*reply);
        };
        Admit(std::move(ex));
    }

    // A catalogue operation sent as the catalogue describes it.
    template <class T>
    void Send(ApiCall<T> call, OnSuccess<T> onSuccess, OnFailure onFailure) {
        Request<T>(std::move(call.request), ServerBaseUrl() + call.path, std::move(onSuccess),
                   std::move(onFailure), call.isSilent);
    }

    static std::string GetBearerToken();
    static std::string Authenticate(std::string_view username, std::string_view password);

    // ---- account and session ----
    void RegisterNewUser(OnSuccess<RegisterFirstTimeResponse> ok, OnFailure fail);
    void RegisterEmail(std::string_view email, std::string_view password, OnSuccess<RegisterResponse> ok,
                       OnFailure fail);
    void RegisterPhone(std::string_view username, std::string_view phoneNumber,
                       OnSuccess<RegisterResponse> ok, OnFailure fail);
    void RegisterFB(OnSuccess<RegisterResponse> ok, OnFailure fail);
    void LoginEmail(std::string_view email, std::string_view password, OnSuccess<LoginResponse> ok,
                    OnFailure fail);
    void LoginPhone(std::string_view phoneNumber, OnSuccess<LoginResponse> ok, OnFailure fail);
    void VerifyOtp(std::string_view otp, std::string_view phoneNumber, bool isRegistering,
                   OnSuccess<LoginResponse> ok, OnFailure fail);
    void LoginFB(OnSuccess<LoginResponse> ok, OnFailure fail);
    void LinkFB(OnSuccess<EditProfileResponse> ok, OnFailure fail);
    // The sign-in step shared by the Facebook operations: the loading bar shows while it runs;
    // without a sign-in helper, or when the sign-in fails, the bar goes and `fail` hears why.
    bool BeginFacebookSignIn(const OnFailure& fail);
    std::function<void(const std::string&)> FacebookSignInFailed(OnFailure fail);
    template <class T, class Make>
    void SendAsFacebookUser(OnSuccess<T> ok, OnFailure fail, Make make);
    void ResetPassword(std::string_view email, OnSuccess<Response> ok, OnFailure fail);
    void UpdatePassword(std::string_view oldPassword, std::string_view updatedPassword,
                        OnSuccess<UpdatePasswordResponse> ok, OnFailure fail);
    void ResendEmailVerification(OnSuccess<Response> ok, OnFailure fail);
    void ViewProfile(std::string_view code, OnSuccess<ViewProfileResponse> ok, OnFailure fail);
    void EditProfile(std::string_view username, std::string_view addPhoneNumber,
                     std::string_view addEmailAddress, OnSuccess<EditProfileResponse> ok, OnFailure fail);
    void RefreshAccessToken(OnSuccess<RefreshAccessTokenResponse> ok, OnFailure fail);
    void Logout(OnSuccess<LogoutResponse> ok, OnFailure fail);
    void FBLogout();

    // ---- tournaments, scores and leaderboards ----
    void GetLevels(std::string_view appGameId, GameType gameType, OnSuccess<LevelsResponse> ok,
                   OnFailure fail);
    void JoinTournament(int tournamentId, OnSuccess<JoinMatchResponse> ok, OnFailure fail);
    void PracticeTournament(std::string_view appGameId, OnSuccess<JoinMatchResponse> ok, OnFailure fail);
    void GetCheckPassword(int tournamentId, std::string_view password, OnSuccess<GetPasswordCheckResponse> ok,
                          OnFailure fail);
    void GetTournamentRules(int tournamentId, OnSuccess<TournamentRulesResponse> ok, OnFailure fail);
    void SaveScore(std::string_view token, float score, OnSuccess<SaveScoreResponse> ok, OnFailure fail);
    void ViewLeaderboard(std::string_view appGameId, int tournamentId, std::string_view leaderboardpage,
                         std::string_view leaderboardsize, GameType gameType,
                         OnSuccess<ViewLeaderboardResponse> ok, OnFailure fail);
    void ViewScoreboard(std::string_view appGameId, bool currentUserScores, GameType gameType,
                        std::string_view userCode, OnSuccess<ViewScoreboardResponse> ok, OnFailure fail);
    void ViewLastTournamentResult(std::string_view leaderboardpage, std::string_view leaderboardsize,
                                  OnSuccess<LastTournamentResultResponse> ok, OnFailure fail);

    // ---- tokens ----
    void GetCredits(std::string_view userId, OnSuccess<CheckCreditsResponse> ok, OnFailure fail);
    void GetFreeTokensCount(OnSuccess<GetFreeTokensCountResponse> ok, OnFailure fail);
    void BuyTokens(std::string_view appGameId, int numberOfTokens, std::string_view transactionNumber,
                   std::string_view productId, std::string_view receipt, OnSuccess<BuyTokensResponse> ok,
                   OnFailure fail);
    void OfferwallAddTokens(std::string_view appUserId, int numberOfTokens,
                            OnSuccess<OfferwallTokensResponse> ok, OnFailure fail);

    // ---- hosted texts ----
    void GetTermsOfUse(OnSuccess<TermsOrPrivacyPolicyResponse> ok, OnFailure fail);
    void GetPrivacyInfo(OnSuccess<TermsOrPrivacyPolicyResponse> ok, OnFailure fail);

    // ---- pictures ----
    using OnImage = std::function<void(std::shared_ptr<engine::render::Texture>)>;
    // GET of the address, decoded as a picture. "" does nothing at all.
    void FetchImage(const std::string& url, OnImage onSuccess, OnFailure onFailure, bool isSilent);
    // The upload as a task for the caller to start on its own component.
    engine::Task UploadProfilePic(std::shared_ptr<const engine::render::Texture> imageTex,
                                  std::function<void(const std::string&)> responseCallback,
                                  OnFailure failureCallback);
    // The same upload of a picture already encoded as PNG (the stored profile picture), sent as it
    // is: nothing decoded. Bytes that are not a PNG fail without a request.
    engine::Task UploadProfilePicPng(std::string png, std::function<void(const std::string&)> responseCallback,
                                     OnFailure failureCallback);

    // The status code of an HTTP client error text: its first run of decimal digits, or 0.
    static long StatusOf(std::string_view errorText);
    // A request or reply text as it may be logged: session tokens, the Authorization value,
    // passwords and one-time codes masked; very long texts shortened after masking.
    static std::string ForLog(std::string_view text);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    struct Exchange {
        std::shared_ptr<const platform::Request> record;
        std::string url;
        std::function<void(const std::string&)> deliver;  // decodes and calls back; throws on failure
        OnFailure onFailure;
        bool isSilent = false;
        bool isRepeat = false;
        bool isRefresh = false;  // the token refresh itself: its own callbacks judge its failure
        std::string sentToken;  // the access token the exchange went out with
    };

    void Admit(Exchange ex);
    engine::Task RequestTask(Exchange ex);
    engine::Task FetchImageTask(std::string url, OnImage onSuccess, OnFailure onFailure, bool isSilent);
    // A 401 with a session stored: the exchange waits for the one refresh (started now unless one
    // runs already, or repeated at once when the session was refreshed since it was sent).
    void AwaitRefresh(Exchange failed);
    void StartRefresh();
    // The refresh failed without a refusal: try again after the next pause, or give up waiting.
    void RefreshFailed(const std::string& error);
    engine::Task RetryRefreshAfter(float seconds);
    void EndSession(bool openLanding);
    void Fail(const Exchange& ex, const std::string& text);
    WebServiceUI* UI() const { return uiProvider ? uiProvider() : nullptr; }
    std::shared_ptr<HttpSystem> Http();

    std::weak_ptr<HttpSystem> http_;
    bool refreshInFlight_ = false;
    size_t refreshFailures_ = 0;  // failed tries of the refresh in flight
    std::vector<Exchange> awaitingRefresh_;
};

// Sends a request on the runtime's HTTP system and resumes the awaiting task on a later frame,
// once the exchange has completed. A task stopped while waiting cancels the exchange.
class HttpAwait {
  public:
    HttpAwait(std::shared_ptr<HttpSystem> http, engine::net::HttpRequest request);
    ~HttpAwait();
    HttpAwait(const HttpAwait&) = delete;
    HttpAwait& operator=(const HttpAwait&) = delete;
    bool done() const { return state_->done; }
    engine::detail::WaitAwaiter Wait() const;
    const engine::net::HttpResponse& response() const { return state_->response; }

  private:
    struct State {
        bool done = false;
        engine::net::HttpResponse response;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::weak_ptr<HttpSystem> http_;
    engine::net::HttpClient::RequestId id_ = 0;
};

// A GET of `url` (a picture, an own ad) on the running program's HTTP system, to `co_await
// Wait()` on; none outside a running program.
std::unique_ptr<HttpAwait> HttpGet(const std::string& url);

}  // namespace platform
