/*
 * Drives a QuorvixWebService through a chain of calls and judges the answers. RunCheckServer
 * normalises the address and hands it to a Checker, whose Run puts scratch preferences and a
 * made-up device in place of the process-wide ones while the steps run. The calls are
 * asynchronous: Steps starts one, Pump steps the runtime until the callback has come and the
 * traffic has ended, and Line prints and counts the result. Order matters: the guest's session,
 * the tournament id and the match token come from earlier replies and feed later calls.
 */
#include "platform/facade/CheckServer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"
#include "platform/core/DeviceInfo.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/net/QuorvixWebService.h"

#include <fmt/format.h>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Popups the transport shows, kept for the step's detail.
class CheckUI : public WebServiceUI {
  public:
    void ShowLoadingBar() override {}
    void HideLoadingBar() override {}
    void ShowPopup(const std::string& heading, const std::string& msg) override {
        popups.push_back(heading + ": " + msg);
    }
    void ShowLandingWindow(bool, bool) override { popups.push_back("(landing window)"); }
    std::vector<std::string> popups;
};

// Two lower-case hex digits per random byte, so RandomHex(6) gives 12 characters. libsodium has to
// be initialised first, which Run does before anything else.
std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> b(bytes);
    randombytes_buf(b.data(), b.size());
    std::string out;
    for (unsigned char c : b) out += fmt::format("{:02x}", c);
    return out;
}

class Checker {
  public:
    // Options are copied, but the output stream is held by reference and has to outlive the
    // Checker.
    Checker(const std::string& url, const CheckServerOptions& options)
        : url_(url), options_(options), out_(options.out ? *options.out : std::cout) {}

    int Run() {
        // sodium_init returns 1 when the library was already initialised, so only a negative
        // result is a failure.
        if (sodium_init() < 0) {
            out_ << "FAIL setup: libsodium unavailable\n";
            return 1;
        }
        // Scratch stores and a fresh device: the check is a new player, never the real one.
        const auto dir = std::filesystem::temp_directory_path() / ("vanto-check-" + RandomHex(6));
        std::filesystem::create_directories(dir);
        engine::Prefs::Install(engine::SettingsStore::Open(dir / "settings.db"),
                               engine::ProtectedStore::Open(dir / "secure"));
        // Kept so that the process-wide source can be put back after the steps.
        auto previousSource = DeviceInfo::Source();
        auto device = std::make_shared<StaticDeviceSource>();
        device->deviceIdentifier = "check-" + RandomHex(8);
        device->packageIdentifier = "com.vanto.check";
        DeviceInfo::SetSource(device);

        int failures = 0;
        {
            // The runtime lives in a scope of its own: it and the web service on it are gone
            // before the preferences are reset and the folder that holds their files is deleted.
            engine::Runtime runtime;
            auto& go = engine::GameObject::Create("CheckServer");
            ws_ = &go.AddComponent<QuorvixWebService>();
            ws_->baseUrlProvider = [this] { return url_; };
            ws_->gameUidProvider = [this] { return options_.gameUid; };
            ws_->uiProvider = [this]() -> WebServiceUI* { return &ui_; };
            http_ = HttpSystem::For(runtime);
            // Records each completed exchange, repeats and token refreshes included. The callbacks
            // give only the final answer, so the expired-token step depends on this list.
            ws_->OnExchangeCompleted.Add([this](const ExchangeRecord& r) { exchanges_.push_back(r); });
            runtime_ = &runtime;
            failures = Steps();
            // Both point at objects that end with this scope.
            runtime_ = nullptr;
            ws_ = nullptr;
        }
        engine::Prefs::Reset();
        DeviceInfo::SetSource(previousSource);
        // With an error code, a folder that cannot be deleted neither throws nor changes the
        // result of the check.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        out_ << (failures == 0 ? "check-server: all steps passed\n"
                               : fmt::format("check-server: {} step(s) failed\n", failures));
        return failures == 0 ? 0 : 1;
    }

  private:
    // What the callbacks of one Step report. `called` ends the wait, `succeeded` tells the two
    // callbacks apart, and `error` is filled by the failure callback alone.
    struct Outcome {
        bool called = false, succeeded = false;
        std::string error;
    };

    // Steps the loop until `done` holds and nothing is left in flight, or the time is up.
    bool Pump(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(options_.stepTimeoutSeconds);
        while (Clock::now() < deadline) {
            runtime_->Step();
            // The callback alone is not enough. Waiting for open requests and tasks to finish as
            // well keeps the tail of one step from adding exchanges or popups to the next.
            if (done() && http_->client().InFlight() == 0 && runtime_->taskCount() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Status of the newest exchange since the list had `from` entries, or 0 when there was none.
    // With from = 3 and five entries it is that of entry 4; with three entries it is 0.
    long LastStatus(size_t from) const { return exchanges_.size() > from ? exchanges_.back().status : 0; }

    // The only place that raises failures_, so a step counts as failed exactly when its line says
    // FAIL. The SKIP line is written directly and leaves the count alone.
    void Line(bool pass, std::string_view op, long status, const std::string& detail) {
        out_ << fmt::format("{} {:<28} {:>3}  {}\n", pass ? "PASS" : "FAIL", op, status, detail);
        if (!pass) ++failures_;
    }

    // Joins the collected popups into one suffix, such as " [popup Error: no network; Login: try
    // again]", or gives an empty string. It also empties the list, so a popup is reported only
    // with the step that caused it.
    std::string Popups() {
        std::string s;
        for (auto& p : ui_.popups) s += (s.empty() ? " [popup " : "; ") + p;
        if (!s.empty()) s += "]";
        ui_.popups.clear();
        return s;
    }

    // Runs one operation: `start` is given the two callbacks; `check` judges the reply record.
    template <class T>
    std::optional<T> Step(
        std::string_view op,
        const std::function<void(QuorvixWebService::OnSuccess<T>, QuorvixWebService::OnFailure)>& start,
        const std::function<std::string(const T&)>& check) {
        const size_t from = exchanges_.size();
        // The callbacks share ownership of these two, because one may still arrive after Step has
        // timed out and returned.
        auto outcome = std::make_shared<Outcome>();
        auto reply = std::make_shared<std::optional<T>>();
        start(
            [outcome, reply](const T& r) {
                outcome->called = outcome->succeeded = true;
                *reply = r;
            },
            [outcome](const std::string& e) {
                outcome->called = true;
                outcome->error = e;
            });
        if (!Pump([outcome] { return outcome->called; })) {
            Line(false, op, LastStatus(from), "no answer in time" + Popups());
            return std::nullopt;
        }
        if (!outcome->succeeded) {
            Line(false, op, LastStatus(from),
                 "failed: " + QuorvixWebService::ForLog(outcome->error) + Popups());
            return std::nullopt;
        }
        // The first dereference is the shared pointer, the second the optional. The optional is
        // filled here, since the callback that sets `succeeded` also stores the reply.
        const std::string problem = check(**reply);
        Line(problem.empty(), op, LastStatus(from),
             (problem.empty() ? std::string("ok") : problem) + Popups());
        // A reply that fails its check is withheld like a missing one, so a caller that gets a
        // value may rely on what the check tested, such as guest->data being present.
        if (!problem.empty()) return std::nullopt;
        return *reply;
    }

    // Follows the convention of the check functions: an empty string means no problem, any other
    // text becomes the detail of the FAIL line.
    static std::string Refused(const Response& r) {
        return r.IsSuccess() ? std::string() : "refused: " + r.message;
    }

    int Steps() {
        // 1. guest registration, as the onboarding does it
        auto guest = Step<RegisterFirstTimeResponse>(
            "RegisterNewUser", [&](auto ok, auto fail) { ws_->RegisterNewUser(ok, fail); },
            [](const RegisterFirstTimeResponse& r) {
                if (!r.IsSuccess()) return Refused(r);
                if (!r.data || r.data->token.empty() || r.data->refresh.empty())
                    return std::string("no session tokens");
                return std::string();
            });
        // Without a guest there is no session for the later steps, so the run ends here with the
        // one failure already counted.
        if (!guest) return failures_;
        // The check stores the session itself. Step 7 reads the user id back, and step 8 compares
        // the access token before and after the refresh.
        QuorvixPrefs::SetAccessToken(guest->data->token);
        QuorvixPrefs::SetRefreshToken(guest->data->refresh);
        QuorvixPrefs::SetUserId(guest->data->userId);
        QuorvixPrefs::SetUsername(guest->data->username);

        // 2. profile
        Step<ViewProfileResponse>(
            "ViewProfile", [&](auto ok, auto fail) { ws_->ViewProfile("", ok, fail); },
            [](const ViewProfileResponse& r) {
                if (!r.IsSuccess()) return Refused(r);
                return r.data ? std::string() : std::string("no profile data");
            });

        // 3. tournaments, and a free one that is open
        int freeId = 0;
        // The first tournament with no fee, time left and no password is taken; a free one with
        // secondsLeft = 0 is passed over. The check may write to freeId by reference because Step
        // runs it before returning. An id of 0 stands for none found.
        Step<LevelsResponse>(
            "GetLevels",
            [&](auto ok, auto fail) { ws_->GetLevels(options_.gameUid, GameType::OFFLINE, ok, fail); },
            [&](const LevelsResponse& r) {
                if (!r.IsSuccess()) return Refused(r);
                for (const auto& t : r.data)
                    if (t.entryFee == 0.0f && t.secondsLeft > 0 && !t.askPassword) {
                        freeId = t.id;
                        break;
                    }
                return freeId ? std::string()
                              : fmt::format("{} tournaments, none free and open", r.data.size());
            });

        // 4. entering it, 5. saving a score, 6. the leaderboard
        std::string matchToken;
        if (freeId) {
            auto joined = Step<JoinMatchResponse>(
                "JoinTournament", [&](auto ok, auto fail) { ws_->JoinTournament(freeId, ok, fail); },
                [](const JoinMatchResponse& r) {
                    if (!r.IsSuccess()) return Refused(r);
                    return r.data && !r.data->token.empty() ? std::string() : std::string("no match token");
                });
            if (joined) matchToken = joined->data->token;
        } else {
            // Steps that cannot run for want of an earlier result are printed as failures with
            // status 0, so a server without a free tournament does not pass.
            Line(false, "JoinTournament", 0, "no free tournament to enter");
        }
        if (!matchToken.empty()) {
            Step<SaveScoreResponse>(
                "SaveScore", [&](auto ok, auto fail) { ws_->SaveScore(matchToken, 1234.0f, ok, fail); },
                [](const SaveScoreResponse& r) { return Refused(r); });
            Step<ViewLeaderboardResponse>(
                "ViewLeaderboard",
                [&](auto ok, auto fail) {
                    ws_->ViewLeaderboard(options_.gameUid, freeId, "", "", GameType::FREE, ok, fail);
                },
                [](const ViewLeaderboardResponse& r) {
                    if (!r.IsSuccess()) return Refused(r);
                    // The player's own entry is tried first, then the listed players. The whole
                    // number 1234 is exact in a float, so the score sent as 1234.0f can be
                    // compared for equality.
                    const auto& me = r.data ? r.data->me : std::nullopt;
                    if (me && me->score && *me->score == 1234) return std::string();
                    if (r.data)
                        for (const auto& p : r.data->players)
                            if (p.score && *p.score == 1234) return std::string();
                    return std::string("the saved score 1234 is not on the leaderboard");
                });
        } else {
            Line(false, "SaveScore", 0, "no match to save a score for");
            Line(false, "ViewLeaderboard", 0, "no match to show");
        }

        // 7. credits
        Step<CheckCreditsResponse>(
            "GetCredits",
            [&](auto ok, auto fail) { ws_->GetCredits(std::to_string(QuorvixPrefs::UserId()), ok, fail); },
            [](const CheckCreditsResponse& r) {
                if (!r.IsSuccess()) return Refused(r);
                return r.data ? std::string() : std::string("no credits data");
            });

        // 8. an expired access token: 401, refresh, the request repeated and answered
        if (!options_.expireAccessToken) {
            out_ << fmt::format("SKIP {:<28} {:>3}  {}\n", "expired token refresh", 0,
                                "the check cannot age this server's tokens");
        } else {
            options_.expireAccessToken();
            // Taken before the request is sent, so that a changed token afterwards shows that the
            // refresh stored a new one.
            const std::string before = QuorvixPrefs::AccessToken();
            const size_t from = exchanges_.size();
            auto failures = std::make_shared<int>(0);
            auto successes = std::make_shared<int>(0);
            ws_->GetCredits(
                "", [successes](const CheckCreditsResponse& r) { *successes += r.IsSuccess() ? 1 : 0; },
                [failures](const std::string&) { ++*failures; });
            // Waits for a success only. A failure callback does not end the wait, so without a
            // successful answer the step lasts until the timeout and `settled` is false.
            const bool settled = Pump([successes] { return *successes > 0; });
            std::vector<std::string> seen;
            bool saw401 = false, refreshed = false, repeated = false;
            for (size_t i = from; i < exchanges_.size(); ++i) {
                const auto& e = exchanges_[i];
                // Cuts the base address off, leaving status and path, as in "401 /show_credit".
                // This relies on each recorded URL beginning with url_; substr throws when the URL
                // is shorter than that.
                seen.push_back(fmt::format("{} {}", e.status, e.url.substr(url_.size())));
                if (!e.isRepeat && e.status == 401 && e.url.find("/show_credit") != std::string::npos)
                    saw401 = true;
                if (e.url.find("/refresh") != std::string::npos && e.status == 200) refreshed = true;
                if (e.isRepeat && e.status == 200) repeated = true;
            }
            // A success alone would not prove a refresh, as a server that ignored the expiry also
            // gives one. Hence the 401 on the first attempt, the refresh and the repeat must each
            // have been seen, the caller answered exactly once, and the stored token replaced by
            // another non-empty one.
            const bool pass = settled && saw401 && refreshed && repeated && *successes == 1 &&
                              QuorvixPrefs::AccessToken() != before && !QuorvixPrefs::AccessToken().empty();
            std::string trail;
            for (auto& s : seen) trail += (trail.empty() ? "" : ", ") + s;
            Line(pass, "expired token refresh", exchanges_.size() > from ? exchanges_.back().status : 0,
                 (pass ? "401, refreshed, repeated: " : "expected 401, /refresh 200, repeat 200: ") + trail +
                     Popups());
        }

        // 9. a wrong password is refused
        const std::string email = "check-" + RandomHex(6) + "@example.com";
        const std::string password = "Check-" + RandomHex(8);
        auto registered = Step<RegisterResponse>(
            "RegisterEmail", [&](auto ok, auto fail) { ws_->RegisterEmail(email, password, ok, fail); },
            [](const RegisterResponse& r) { return Refused(r); });
        {
            // Step is not used here because it prints FAIL when the failure callback runs, while
            // in this case a refusal is the result wanted.
            const size_t from = exchanges_.size();
            auto succeeded = std::make_shared<bool>(false);
            auto refusedInReply = std::make_shared<bool>(false);
            auto failed = std::make_shared<bool>(false);
            ws_->LoginEmail(
                email, password + "-wrong",
                [succeeded, refusedInReply](const LoginResponse& r) {
                    *succeeded = *succeeded || r.IsSuccess();
                    *refusedInReply = *refusedInReply || !r.IsSuccess();
                },
                [failed](const std::string&) { *failed = true; });
            const bool settled = Pump(
                [failed, succeeded, refusedInReply] { return *failed || *succeeded || *refusedInReply; });
            // Searches for the last /login exchange instead of taking the newest of all, so that
            // another request made after the login cannot supply the status.
            long status = 0;
            for (size_t i = from; i < exchanges_.size(); ++i)
                if (exchanges_[i].url.find("/login") != std::string::npos) status = exchanges_[i].status;
            // Refused means: the server said no to the credentials (401/403, or a refusal in the
            // reply), not that the operation is missing or broken.
            const bool refused = (*failed && (status == 401 || status == 403)) || *refusedInReply;
            const bool pass = settled && refused && !*succeeded;
            Line(pass, "LoginEmail (wrong password)", status,
                 (pass         ? std::string("refused")
                  : *succeeded ? std::string("a wrong password was accepted")
                               : std::string("no refusal of the credentials")) +
                     Popups());
        }
        (void)registered;
        return failures_;
    }

    std::string url_;
    CheckServerOptions options_;
    std::ostream& out_;
    // runtime_ and ws_ are set only while Run is inside its runtime scope; Pump and Steps must not
    // be called outside it.
    engine::Runtime* runtime_ = nullptr;
    QuorvixWebService* ws_ = nullptr;
    std::shared_ptr<HttpSystem> http_;
    CheckUI ui_;
    // Grows over the whole run and is never cleared, so each step remembers the size at its start
    // and looks only past it.
    std::vector<ExchangeRecord> exchanges_;
    int failures_ = 0;
};

}  // namespace

int RunCheckServer(const std::string& url, const CheckServerOptions& options) {
    std::string base = url;
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.rfind("http://", 0) != 0 && base.rfind("https://", 0) != 0) {
        (options.out ? *options.out : std::cout)
            << "check-server: \"" << url << "\" is not an http:// or https:// address\n";
        return 2;
    }
    return Checker(base, options).Run();
}

int RunCheckServer(const std::string& url) {
    return RunCheckServer(url, CheckServerOptions{});
}

}  // namespace platform
