#pragma once
// The lobby tests' fixture: the screen fixture with the game server's clock held at a fixed
// moment (2026-06-01 12:10 UTC: every tournament of the default configuration is open except
// "Night Owl Cup", which opens at 03:00), and the lobby opened for a new guest.
#include "content/flows/LobbySteps.h"
#include "platform/facade/Quorvix.h"
#include "platform/net/QuorvixWebService.h"
#include "platform/ui/tournaments/TournamentLobby.h"
#include "tests/platform/ui/ScreenFixture.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platformtest {

inline constexpr std::int64_t kLobbyNow = 1780315800;  // 2026-06-01T12:10:00Z

class LobbyFixture : public ScreenFixture {
  protected:
    LobbyFixture() {
        serverOptions_.clock = [offset = clockOffset_] { return kLobbyNow + offset->load(); };
    }
    // Moves the server's clock on.
    void AdvanceServerClock(std::int64_t seconds) { *clockOffset_ += seconds; }
    std::shared_ptr<std::atomic<std::int64_t>> clockOffset_ = std::make_shared<std::atomic<std::int64_t>>(0);

    // The menu, PLAY, a new guest, the lobby with its cards.
    void OpenLobby() {
        content::flows::OpenLobbyAsNewGuest(flow());
        content::flows::WaitForLobbyCards(flow());
    }

    platform::TournamentLobbyUI& Lobby() {
        auto* lobby = engine::FindObjectOfType<platform::TournamentLobbyUI>();
        EXPECT_NE(lobby, nullptr);
        return *lobby;
    }
    platform::TournamentPager& Pager() { return *Lobby().m_TournamentList.get(); }
    platform::Quorvix& Facade() { return *platform::Quorvix::Instance(); }

    int IndexOf(std::string_view name) {
        const auto& list = *Facade().m_AllTournaments;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name) return static_cast<int>(i);
        ADD_FAILURE() << "no tournament " << name;
        return -1;
    }
    platform::TournamentCardItem& Card(std::string_view name) {
        return *Pager().Card(IndexOf(name))->GetComponent<platform::TournamentCardItem>();
    }
    int IdOf(std::string_view name) { return (*Facade().m_AllTournaments)[IndexOf(name)].id; }

    // The balance the server holds for the player, asked through the web service.
    float ServerBalance() {
        float credits = -1;
        bool done = false;
        platform::QuorvixWebService::Instance()->GetCredits(
            std::to_string(platform::QuorvixPrefs::UserId()),
            [&](const platform::CheckCreditsResponse& r) {
                done = true;
                if (r.IsSuccess() && r.data) credits = r.data->credits;
            },
            [&](const std::string&) { done = true; });
        flow().WaitUntil("ask the balance", [&] { return done; });
        return credits;
    }

    // The driver path of a scene object, for Flow::Tap and friends.
    static std::string PathOf(const engine::GameObject& go) {
        std::string path = go.name;
        for (const engine::Transform* t = go.transform().parent(); t; t = t->parent())
            path = t->gameObject().name + "/" + path;
        return "/" + path;
    }
    void TapObject(const engine::GameObject& go) { flow().Tap(PathOf(go)); }
    template <class C>
    void Tap(const engine::Ref<C>& control) {
        ASSERT_NE(control.get(), nullptr);
        TapObject(control->gameObject());
    }

    std::vector<std::string> exchanges_;

    // The URLs of the exchanges completed from now on.
    std::vector<std::string>& RecordExchanges() {
        platform::QuorvixWebService::Instance()->OnExchangeCompleted.Add(
            [this](const platform::ExchangeRecord& r) { exchanges_.push_back(r.url); });
        return exchanges_;
    }
    int CountExchanges(std::string_view path) const {
        int n = 0;
        for (const auto& url : exchanges_) n += url.find(path) != std::string::npos;
        return n;
    }

    // The default configuration of the embedded server with one text replaced.
    static std::string ConfigWith(const std::string& from, const std::string& to) {
        std::string json = platform::EmbeddedServer::DefaultConfigJson();
        const auto at = json.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) json.replace(at, from.size(), to);
        return json;
    }

    bool AlertShown() { return UI().alertDialogHandler->IsShown(); }
    std::string AlertHeading() { return UI().alertDialogHandler->headingTxt->text; }
};

}  // namespace platformtest
