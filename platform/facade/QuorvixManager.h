#pragma once
// The platform's entry for the host game: it carries the configuration, creates the platform
// canvas, implements the join-game callback and re-publishes platform happenings to the game as
// three events (banner shown or gone, audio mute, tournament start).
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Task.h"
#include "platform/core/GameType.h"
#include "platform/core/PlatformConfig.h"

#include <map>
#include <optional>
#include <memory>
#include <string>

namespace platform {

// Account status ids as the server reports them.
enum class RegistationStatus {
    UNREGISTERED = 7,
    EMAILCONFIRMED = 1,
    PHONEREGISTERED = 11,
    FBREGISTERED = 13
};

using MetaData = std::map<std::string, std::string>;

class IJoinGameCallback {
  public:
    virtual ~IJoinGameCallback() = default;
    virtual void StartGame(GameType gameType, const MetaData& metaData, bool _PlayAgain) = 0;
};

class QuorvixManager : public engine::ComponentT<QuorvixManager>, public IJoinGameCallback {
  public:
    static QuorvixManager* Instance();

    // ---- configuration (from PlatformConfig; never written by the platform code) ----
    std::string m_GameName = "Vanto";
    // The configuration's forced orientation (none: the window's), and the template shown now.
    std::optional<bool> m_ForceLandscape;
    bool m_IsLandscape = false;
    std::shared_ptr<engine::Template> m_Portrait, m_Landscape;
    std::string gameUID = "vanto";
    std::string withdrawURL;
    Deployment deployment = Deployment::Custom;
    std::string customDeployment;
    std::string developmentOrigin, stagingOrigin, productionOrigin;
    std::string AndroidIntercomAppId, AndroidIntercomAppKey, IOSIntercomAppId, IOSIntercomAppKey;
    std::vector<IAPItem> IAP;
    std::string mediationIdIOS, mediationIdAndroid, AttributionID, PushNotificationKey;

    void ApplyConfig(const PlatformConfig& config);
    // Adds the runtime's HTTP client with the configured extra CA file; call it before the
    // platform sends its first request (a client that already exists keeps its settings).
    static void InstallHttpClient(engine::Runtime& runtime, const PlatformConfig& config);

    // ---- run-time state ----
    int m_LevelID = 0;
    bool m_IsPayedTournament = false;
    GameType m_GameType = GameType::OFFLINE;

    static inline engine::Event<bool> OnUpdateUIToFitBanner;  // _MoveUp
    static inline engine::Event<bool> OnMuteAudio;            // _On
    static inline engine::Event<bool> OnTournamentStart;      // _PlayAgain

    void ShowQuorvix();
    void ShowLandingScreen();
    void StartGame(GameType gameType, const MetaData& metaData, bool _PlayAgain) override;
    void GameOver(int _Score, const std::string& _MetaString, const std::string& replay = {});
    // The seed of the match's run: the server's for a tournament, else the tournament id.
    int GetSeed() const;
    // The entered match's secret: its replay carries it ("" without one).
    std::string GetMatchSecret() const;
    bool IsQuorvixUIOn() const;
    void MuteAudio(bool _On) { OnMuteAudio.Raise(_On); }
    void UpdateUIToFitBanner(bool _MoveUp) { OnUpdateUIToFitBanner.Raise(_MoveUp); }
    void OnUserLoggedIn(const std::string& userId);

    // The base URL of the game API for the configured deployment; std::out_of_range for a
    // deployment outside 0-3.
    std::string ServerBaseUrl() const;

    // The orientation the platform canvas should have now: the forced one, else the window's.
    bool WantsLandscape() const;
    // Puts up the other template when the window turned (or was resized across the square), and
    // carries what the player had open over to it: the windows, what they were opened with,
    // typed text, the dialogs. Runs every frame; a host that has just resized may call it at once.
    void FollowOrientation();
    engine::GameObject* Canvas() const { return m_Canvas.get(); }

    void RemapReferences(const engine::CloneMap&) override {}

    // ---- ads (from PlatformConfig) ----
    std::string adServerBaseUrl;  // "" : the game API's base URL followed by "/"
    std::string mediationPostbackKey;

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Ref<engine::GameObject> m_Canvas;
    void CreateCanvas();
    std::shared_ptr<IJoinGameCallback> Self();
    void ConfigureAds();
    void BeginRun(bool playAgain);
    engine::Task StartAfterAds(bool playAgain);
    engine::TaskHandle startWait_{};
};

}  // namespace platform
