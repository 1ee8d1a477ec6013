#pragma once
// What the leaderboard and rankings tests share: the screen fixture with the match steps of the
// tournament flows, the two windows' screens, and a count of the exchanges the client finished.
#include "content/flows/TournamentSteps.h"
#include "platform/ads/AdsManager.h"
#include "platform/facade/Quorvix.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/tournaments/LeaderboardScreens.h"
#include "sdk/ads/AdMediation.h"
#include "tests/platform/ui/ScreenFixture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platformtest {

class LeaderboardFixture : public ScreenFixture {
  protected:
    void SetUp() override {
        sdk::AdMediation::Install(nullptr);  // a fresh mediation sandbox: videos fill
        ScreenFixture::SetUp();
    }
    void TearDown() override {
        if (auto* ws = platform::QuorvixWebService::Instance(); ws && exchangeHandler_)
            ws->OnExchangeCompleted.Remove(exchangeHandler_);
        ScreenFixture::TearDown();
    }

    // Lobby with a new guest, a free open tournament listed; exchanges counted from here on.
    int ToLobby() {
        content::flows::EnterLobby(flow());
        auto* ws = platform::QuorvixWebService::Instance();
        exchangeHandler_ = ws->OnExchangeCompleted.Add([this](const platform::ExchangeRecord& r) { exchanges_.push_back(r); });
        return content::flows::PickTournament(flow(), "");
    }

    // A whole match through the game: entry, a run the car ends by itself, the saved score's
    // leaderboard. Returns the run's score.
    int PlayToLeaderboard() {
        const int id = ToLobby();
        content::flows::JoinMatch(flow(), id);
        const int score = content::flows::PlayRun(flow(), 7, 0);
        content::flows::AtLeaderboard(flow());
        return score;
    }

    platform::LeaderboardWindowUI& Board() {
        return *UI().tournamentLobbyScreenUI->Window("LeaderboardWindow")->GetComponent<platform::LeaderboardWindowUI>();
    }
    platform::TournamentRankingAndHistoryWindowUI& Rankings() {
        return *UI()
                    .tournamentLobbyScreenUI->Window("SingleTournamentRankingAndHistoryWindow")
                    ->GetComponent<platform::TournamentRankingAndHistoryWindowUI>();
    }
    platform::Quorvix& Facade() { return *platform::Quorvix::Instance(); }
    platform::AdsManager& Ads() { return *platform::AdsManager::Instance(); }

    // Exchanges whose address contains `path` (and, when given, ended with that status).
    int Exchanges(std::string_view path, std::optional<long> status = std::nullopt) const {
        int n = 0;
        for (const auto& r : exchanges_)
            if (r.url.find(path) != std::string::npos && (!status || r.status == *status)) ++n;
        return n;
    }

    static bool Active(const engine::Ref<engine::GameObject>& go) { return go && go->activeInHierarchy(); }
    static std::string Text(const engine::Ref<platform::ShellText>& t) { return t ? t->text : std::string(); }

    // One server operation, waited for.
    template <class Reply, class Send>
    std::optional<Reply> Call(Send send, std::string* error = nullptr) {
        auto done = std::make_shared<bool>(false);
        auto reply = std::make_shared<std::optional<Reply>>();
        auto err = std::make_shared<std::string>();
        send([=](const Reply& r) { *reply = r, *done = true; }, [=](const std::string& e) { *err = e, *done = true; });
        flow().WaitUntil("server call", [&] { return *done; });
        if (error) *error = *err;
        return *reply;
    }

    std::vector<platform::ExchangeRecord> exchanges_;
    engine::EventHandle exchangeHandler_ = 0;
};

}  // namespace platformtest
