#pragma once
// The score of the current run and the best score ever. A persistent service: the first instance
// survives scene loads; a later one removes its own object at once.
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/SingleInstance.h"

namespace game {

class ScoreManager : public engine::ComponentT<ScoreManager> {
  public:
    static constexpr const char* HIGHSCORE = "HIGHSCORE";

    static ScoreManager* Instance() { return instance_.get(); }
    static engine::Event<int>& ScoreUpdated();
    static engine::Event<int>& HighscoreUpdated();

    int Score() const { return score_; }
    int HighScore() const { return highScore_; }
    bool HasNewHighScore() const { return hasNewHighScore_; }

    void Reset();
    void AddScore(int amount);
    void UpdateHighScore(int n);

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    static inline thread_local engine::SingleInstance<ScoreManager> instance_;
    int score_ = 0;
    int highScore_ = 0;
    bool hasNewHighScore_ = false;
};

}  // namespace game
