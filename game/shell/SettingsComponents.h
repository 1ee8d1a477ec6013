#pragma once
// Components that only carry settings for services this game does not run itself: the rating
// prompt's cadence, the score leaderboard, score achievements and the Android back-button dialog.
// The game scene carries them with these values; nothing reads them during a run.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace game {

enum class RatingRequestMode { GameBased = 0, TimeBased = 1 };

class RatingRequester : public engine::ComponentT<RatingRequester> {
  public:
    RatingRequestMode requestMode = RatingRequestMode::GameBased;
    int gamesPlayedAfterInstall = 2;
    int gamesPlayedBetweenRequests = 10;
    int daysAfterInstall = 14;
    int daysBetweenRequests = 14;
};

class ScoreReporter : public engine::ComponentT<ScoreReporter> {
  public:
    bool disable = false;
    std::string leaderboardName = "Score";
};

struct ScoreAchievement {
    std::string achievementName;
    int scoreToUnlock = 0;
};

class AchievementUnlocker : public engine::ComponentT<AchievementUnlocker> {
  public:
    bool disable = false;
    std::vector<ScoreAchievement> achievements;
};

class AndroidBackButtonHandler : public engine::ComponentT<AndroidBackButtonHandler> {
  public:
    std::string title = "Exit Game";
    std::string message = "Are you sure you want to exit?";
    std::string yesButton = "Yes";
    std::string noButton = "No";
};

}  // namespace game
