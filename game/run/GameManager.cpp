/*
 * Moves a run through its states and puts the player's car in the scene. State changes pass
 * through SetState, which tells the listeners. Starting, restarting and placing a car are tasks
 * that finish at the end of the frame or after a delay, so a caller does not see the result at
 * once. A restart reloads the scene, and the static `isRestart` carries the wish to play again
 * over to the next manager.
 */
#include "game/run/GameManager.h"

#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/run/PlatformLink.h"
#include "game/run/PlayerEvents.h"
#include "game/run/ScoreManager.h"
#include "game/shell/CharacterEvents.h"
#include "game/shell/CharacterManager.h"
#include "game/shell/RevivalUIController.h"
#include "game/shell/SoundManager.h"

namespace game {

namespace {
constexpr const char* kCarModelName = "Car";
}

engine::Event<GameState, GameState>& GameManager::GameStateChanged() {
    thread_local engine::Event<GameState, GameState> e;
    return e;
}

engine::Event<>& GameManager::RevivalGameEvent() {
    thread_local engine::Event<> e;
    // The comma expression adds the empty handler once per thread, when the static is first
    // initialised; later calls skip it.
    thread_local bool init = (e.Add([] {}), true);
    (void)init;
    return e;
}

void GameManager::Awake() {
    // The old object is destroyed while the pointer still leads to it. Its OnDestroy may clear the
    // pointer, so the new instance is stored afterwards.
    if (instance_ && instance_ != this) engine::DestroyImmediate(instance_->gameObject());
    instance_ = this;
    currentRevivalAmount = revivalAmount;
    CharacterManager* characters = CharacterManager::Instance();
    CreateNewCharacter(characters ? characters->CurrentCharacterIndex() : 0);
}

// The countdown counts physics steps, so that the recording and the server's check end it at the
// same step whatever the frames were.
void GameManager::FixedUpdate() {
    if (gameState_ == GameState::Playing && countdownSteps_ > 0) --countdownSteps_;
}

float GameManager::CountdownLeft() const {
    // Steps turned back into seconds: 75 steps of 0.02 s give 1.5.
    return CountingDown() ? static_cast<float>(countdownSteps_) * engine::Time::fixedDeltaTime() : 0.0f;
}

void GameManager::OnEnable() {
    // Awake comes before the component may run tasks: the car it asked for is placed from here.
    if (pendingCharacter_ >= 0) StartTask(CR_DelayCreateNewCharacter(std::exchange(pendingCharacter_, -1)));
    diedHandler_ = PlayerEvents::PlayerDied().Add([this] { PlayerController_PlayerDied(); });
    changeHandler_ = CharacterEvents::ChangeCharacter().Add([this](int i) { CreateNewCharacter(i); });
}

void GameManager::OnDisable() {
    PlayerEvents::PlayerDied().Remove(diedHandler_);
    CharacterEvents::ChangeCharacter().Remove(changeHandler_);
}

void GameManager::OnDestroy() {
    // A replaced manager may be destroyed after its successor took over, and must not clear the
    // successor's pointer.
    if (instance_ == this) instance_ = nullptr;
}

void GameManager::Start() {
    if (PlatformLink::TakeOpenRequest()) PlatformLink::OpenPlatform();
    engine::Application::SetTargetFrameRate(targetFrameRate);
    if (ScoreManager* score = ScoreManager::Instance()) score->Reset();
    PrepareGame();
}

void GameManager::SetState(GameState s) {
    // Setting the current state again raises nothing. A new manager already begins in Prepare, so
    // its first PrepareGame is silent.
    if (s == gameState_) return;
    const GameState old = gameState_;
    // Stored before the event, so handlers that ask State() get the new value.
    gameState_ = s;
    GameStateChanged().Raise(s, old);
}

void GameManager::PrepareGame() {
    SetState(GameState::Prepare);
    if (isRestart) {
        // Used up here; otherwise every later load would start a run by itself.
        isRestart = false;
        StartTask(DelayStartGame(true));
    }
}

void GameManager::StartGame() {
    StartTask(DelayStartGame(true));
}

engine::Task GameManager::DelayStartGame(bool countdown) {
    co_await engine::EndOfFrame();
    // Set before Playing is announced, so handlers already find CountingDown() true. Part of a
    // step rounds up to a whole one, and the small subtraction absorbs float error: 3 s at 0.02 s
    // might divide to 150.0001, which must give 150 steps, not 151.
    if (countdown && startCountdown > 0)
        countdownSteps_ = static_cast<int>(std::ceil(startCountdown / engine::Time::fixedDeltaTime() - 1e-3f));
    SetState(GameState::Playing);
    SoundManager* sound = SoundManager::Instance();
    if (sound && sound->background) sound->PlayMusic(sound->background, true);
}

void GameManager::GameOver() {
    if (SoundManager* sound = SoundManager::Instance()) {
        if (sound->background) sound->StopMusic();
        sound->PlaySound(sound->gameOver, false, true, 1.0f);
    }
    SetState(GameState::GameOver);
    // Counted after the announcement, so GameOver handlers still read the number of runs finished
    // before this one.
    gameCount_ += 1;
}

void GameManager::PreGameOver() {
    if (PlatformLink::InPlatformMatch()) {
        GameOver();
        return;
    }
    SetState(GameState::PreGameOver);
    SoundManager* sound = SoundManager::Instance();
    if (sound && sound->background) sound->StopMusic();
}

void GameManager::RevivalGame() {
    currentRevivalAmount -= 1;
    // No countdown after a revival. The event below is raised while the state is still the old
    // one, as Playing only follows at the end of the frame.
    StartTask(DelayStartGame(false));
    RevivalGameEvent().Raise();
}

void GameManager::RestartGame(float delay) {
    isRestart = true;
    StartTask(CRRestartGame(delay));
}

void GameManager::GoToMainScreen() {
    isRestart = false;
    StartTask(CRRestartGame(0));
}

engine::Task GameManager::CRRestartGame(float delay) {
    co_await engine::Wait(delay);
    engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name());
}

void GameManager::CreateNewCharacter(int curChar) {
    if (auto* old = player_.get()) engine::DestroyImmediate(*old);
    // From here until the task has placed the new car, PlayerObject() is null, so callers have to
    // check it.
    player_.reset();
    if (isActiveAndEnabled())
        StartTask(CR_DelayCreateNewCharacter(curChar));
    else
        pendingCharacter_ = curChar;
}

engine::Task GameManager::CR_DelayCreateNewCharacter(int curChar) {
    co_await engine::EndOfFrame();
    CharacterManager* characters = CharacterManager::Instance();
    if (!characters || curChar < 0 || curChar >= static_cast<int>(characters->characters.size()) ||
        !characters->characters[curChar] || !playerToSpawn) {
        engine::Log::Error("GameManager: no car {} to place (check the car list and the player template)",
                           curChar);
        co_return;
    }
    const engine::Template& model = *characters->characters[curChar];
    // Read from the template and set again after parenting, so the model sits in the body at its
    // authored offset, wherever the body is placed.
    const engine::Vector3 modelLocal = model.root().transform().localPosition();
    engine::GameObject& modelCopy = engine::Instantiate(model);
    engine::GameObject& body = engine::Instantiate(*playerToSpawn);
    body.transform().SetPosition(startPlayerPosition);
    player_ = body;
    // The body's own "Car" child goes before the copy takes that name. With both present, a lookup
    // by name such as CarController::FindModel could return the wrong one.
    if (engine::Transform* stale = body.transform().Find(kCarModelName))
        engine::DestroyImmediate(stale->gameObject());
    modelCopy.name = kCarModelName;
    modelCopy.transform().SetParent(&body.transform());
    modelCopy.transform().SetLocalPosition(modelLocal);
}

void GameManager::HidePlayer() {
    if (auto* p = player_.get()) p->SetActive(false);
}

void GameManager::ShowPlayer() {
    if (auto* p = player_.get()) p->SetActive(true);
}

void GameManager::PlayerController_PlayerDied() {
    // A wreck with a revival left goes to the revival offer when the scene has one the player can
    // take; a platform match never offers it (PreGameOver ends the run there).
    if (currentRevivalAmount > 0 && RevivalUIController::OfferAvailable())
        PreGameOver();
    else
        GameOver();
}

}  // namespace game
