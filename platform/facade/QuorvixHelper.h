#pragma once
// The one place where the game and the platform meet. The first bridge survives scene loads and
// creates the platform's core objects once; it opens the platform when the game asks, turns the
// platform's tournament start into a seeded fresh run and hands the final score back.
//
// The platform never includes game code: the game installs its restart through SetRestartGame
// (from its PlatformLink), and the bridge calls it.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class QuorvixHelper : public engine::ComponentT<QuorvixHelper> {
  public:
    static QuorvixHelper* Instance();

    // The platform's core objects (QuorvixManager, facade, web service, ads manager).
    std::shared_ptr<engine::Template> m_QuorvixSDK;
    // One-shot request to open the platform when the game scene starts.
    bool m_ShoudlOpenQuorvix = false;

    // The game's immediate restart (GameManager::RestartGame). It returns false when the game
    // has no GameManager at the moment; the restart then does not happen.
    using RestartGameHook = std::function<bool(float delay)>;
    static void SetRestartGame(RestartGameHook hook);

    void OpenQuorvix();
    // The match's final score; `replay` is the recording of its run (empty without one), sent with
    // the score for the server's check.
    void TournamentMatchOver(int _Score, const std::string& _MetaString, const std::string& replay = {});
    void QuorvixManager_OnTournamentStart(bool _PlayAgain);
    void QuorvixManager_OnUpdateUIToFitBanner(bool) {}
    void QuorvixManager_OnMuteAudio(bool) {}

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void Unsubscribe();
    engine::EventHandle startHandle_ = 0, bannerHandle_ = 0, muteHandle_ = 0;
    bool subscribed_ = false;
};

}  // namespace platform
