#pragma once
// The run's state machine: owns the GameState and announces its changes, places the player's car,
// ends the run when the car is destroyed (or offers a revival first, see RevivalUIController),
// restarts the scene, and holds the scoring constants.
// The newest instance wins (the previous one's object is destroyed); the statics survive reloads.
#include <memory>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "game/run/GameState.h"

namespace game {

class GameManager : public engine::ComponentT<GameManager> {
  public:
    static GameManager* Instance() { return instance_; }
    // The state of the current run; Prepare while there is no game manager.
    static GameState CurrentState() { return instance_ ? instance_->State() : GameState::Prepare; }
    // (newState, oldState); no handler at start.
    static engine::Event<GameState, GameState>& GameStateChanged();
    // Created with one empty handler.
    static engine::Event<>& RevivalGameEvent();
    static inline thread_local bool isRestart = false;
    static int GameCount() { return gameCount_; }
    static void SetGameCount(int n) { gameCount_ = n; }

    int targetFrameRate = 30;
    float increasingDiffValue = 0;
    int revivalAmount = 1;
    float movingDistancePerScore = 10.0f;
    int scorePerLoop = 15;
    int scorePerCar = 30;
    engine::Vector3 startPlayerPosition;
    // Seconds of game time a run counts down before the car moves: the car stays parked and nothing
    // spawns meanwhile. Part of the run's rules (the server's check plays it too).
    float startCountdown = 0;
    std::shared_ptr<engine::Template> playerToSpawn;  // the car body with its PlayerController

    int currentRevivalAmount = 0;

    GameState State() const { return gameState_; }
    // Playing and the start's countdown is not over yet.
    bool CountingDown() const { return gameState_ == GameState::Playing && countdownSteps_ > 0; }
    // The countdown's seconds still to go (0 once the car drives).
    float CountdownLeft() const;
    // Playing and past the countdown: the car drives, the road fills.
    static bool Driving() { return instance_ && instance_->State() == GameState::Playing && !instance_->CountingDown(); }
    void SetState(GameState s);
    float IncreasingDiffValue() const { return 12.0f - increasingDiffValue; }
    float MovingDistancePerScore() const { return movingDistancePerScore; }
    int ScorePerLoop() const { return scorePerLoop; }
    int ScorePerCar() const { return scorePerCar; }
    engine::Vector3 StartPlayerPosition() const { return startPlayerPosition; }

    // The car body now in the scene (carries the PlayerController), or null.
    engine::GameObject* PlayerObject() const { return player_.get(); }

    void PrepareGame();
    void StartGame();
    void GameOver();
    void PreGameOver();
    void RevivalGame();
    void RestartGame(float delay);
    void GoToMainScreen();
    void CreateNewCharacter(int curChar);
    void HidePlayer();
    void ShowPlayer();
    void PlayerController_PlayerDied();

  protected:
    void Awake() override;
    void FixedUpdate() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Task DelayStartGame(bool countdown);
    engine::Task CRRestartGame(float delay);
    engine::Task CR_DelayCreateNewCharacter(int curChar);

    static inline thread_local GameManager* instance_ = nullptr;
    static inline thread_local int gameCount_ = 0;
    GameState gameState_ = GameState::Prepare;
    engine::Ref<engine::GameObject> player_;
    engine::EventHandle diedHandler_ = 0;
    engine::EventHandle changeHandler_ = 0;
    int pendingCharacter_ = -1;
    int countdownSteps_ = 0;  // physics steps of the countdown still to go
};

}  // namespace game
