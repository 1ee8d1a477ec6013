/*
 * Drives the game's screens in a small run scene and checks what is visible after each change of
 * state. The fixture registers a scene whose extra step builds the UI objects, loads it, and keeps
 * a pointer to the UIManager. Game calls and raised events go in, and active flags, texts, coins
 * and platform reports are read back, mostly after some frames. Going to the main screen or
 * restarting calls for a fresh lookup of the UIManager. The store screen is tested apart, with a
 * runtime of its own.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/ui/Selectable.h"
#include "game/run/PlatformLink.h"
#include "game/run/PlayerEvents.h"
#include "game/shell/RewardUIController.h"
#include "game/shell/StoreUIController.h"
#include "game/shell/UIManager.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/RunSceneSupport.h"

using namespace game;
using namespace std::chrono;

namespace {

// Without a parent the object is created at the root of the scene.
engine::GameObject& Obj(const char* name, engine::Transform* parent = nullptr) {
    return parent ? engine::GameObject::Create(name, *parent) : engine::GameObject::Create(name);
}

class Screens : public gametest::StoreFixture {
  protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // The restart flag and the game count are static and survive a test. The count decides
        // whether the daily reward is offered, so it must begin at 0.
        GameManager::isRestart = false;
        GameManager::SetGameCount(0);
        PlatformLink::ResetHooks();
        now = sys_days{year{2026} / 12 / 23} + hours(9);
        // Rewards read this fixed time, which frames do not advance, so the countdown text can be
        // compared exactly.
        DailyRewardController::SetClock([this] { return now; });
        gametest::RunSceneOptions opt;
        // Captures nothing and creates all its objects anew, so the same function serves each load
        // of the scene.
        opt.extra = [] {
            auto& ui = engine::GameObject::Create("UI").AddComponent<UIManager>();
            auto& canvas = Obj("Canvas");
            ui.mainCanvas = canvas;
            for (auto* o : {&ui.characterSelectionUI, &ui.header, &ui.title, &ui.newBestScore, &ui.playBtn,
                            &ui.toMainMenuBtn, &ui.restartBtn, &ui.menuButtons, &ui.dailyRewardBtn,
                            &ui.settingsUI, &ui.soundOnBtn, &ui.soundOffBtn, &ui.musicOnBtn, &ui.musicOffBtn,
                            &ui.revivalUI, &ui.watchRewardedAdBtn, &ui.shareBtn, &ui.storeUI, &ui.shareUI})
                *o = Obj("Screen", &canvas.transform());
            ui.score = Obj("Score", &canvas.transform()).AddComponent<engine::ui::Text>();
            ui.bestScore = Obj("Best", &canvas.transform()).AddComponent<engine::ui::Text>();
            ui.coinText = Obj("Coins", &canvas.transform()).AddComponent<engine::ui::Text>();
            ui.dailyRewardBtnText =
                Obj("Caption", &ui.dailyRewardBtn->transform()).AddComponent<engine::ui::Text>();
            // Two hearts, so the index of the last one left starts at 1.
            for (int i = 0; i < 2; ++i) ui.hearts.emplace_back(Obj("Heart", &canvas.transform()));
            auto& rewardUI = Obj("Reward", &canvas.transform());
            ui.rewardUI = rewardUI;
            auto& r = rewardUI.AddComponent<RewardUIController>();
            r.animatedGiftBox = Obj("Gift", &rewardUI.transform());
            r.congratsText = Obj("Congrats", &rewardUI.transform());
            r.sunburst = Obj("Sunburst", &rewardUI.transform());
            r.reward = Obj("Count", &rewardUI.transform());
            // The text sits on the same object as the count, so showing or hiding that object
            // affects both.
            r.rewardText = r.reward->AddComponent<engine::ui::Text>();
        };
        gametest::RegisterRunScene("ScreensTest", opt);
        ASSERT_TRUE(rt.LoadSceneNow("ScreensTest"));
        rt.RunFrames(2);
        ui = engine::FindObjectOfType<UIManager>();
        ASSERT_NE(ui, nullptr);
    }
    // The clock reads now through this fixture, and a test's hooks refer to its local variables.
    // Both are dropped before those can be used after their lifetime.
    void TearDown() override {
        DailyRewardController::SetClock({});
        PlatformLink::ResetHooks();
        StoreFixture::TearDown();
    }
    // The extra frame lets the screens follow the change of state.
    void Play() {
        GameManager::Instance()->StartGame();
        rt.RunFrames(1);
    }
    static bool On(const UIManager::Obj& o) { return o->activeSelf(); }

    engine::Runtime rt;
    system_clock::time_point now;
    UIManager* ui = nullptr;
};

}  // namespace

TEST_F(Screens, StartScreenOffersTheDailyRewardOnlyBeforeTheFirstRunEnded) {
    EXPECT_TRUE(On(ui->playBtn));
    EXPECT_TRUE(On(ui->title));
    EXPECT_TRUE(On(ui->dailyRewardBtn));
    EXPECT_EQ(ui->dailyRewardBtnText->text(), "GRAB YOUR REWARD!");
    EXPECT_FALSE(ui->score->gameObject().activeSelf());
    Play();
    EXPECT_FALSE(On(ui->playBtn));
    EXPECT_TRUE(ui->score->gameObject().activeSelf());
    EXPECT_TRUE(On(ui->hearts[0]) && On(ui->hearts[1]));
    GameManager::Instance()->GoToMainScreen();
    rt.RunFrames(3);
    // The old pointer belongs to the screen that was left, so the manager is looked up again.
    ui = engine::FindObjectOfType<UIManager>();
    EXPECT_TRUE(On(ui->dailyRewardBtn));  // no run has ended yet
    // Stands in for a finished run; with a count above 0 the reward is no longer offered.
    GameManager::SetGameCount(1);
    GameManager::Instance()->GoToMainScreen();
    rt.RunFrames(3);
    ui = engine::FindObjectOfType<UIManager>();
    EXPECT_FALSE(On(ui->dailyRewardBtn));
}

TEST_F(Screens, GameOverScreenReportsAPlatformMatchOnceAndOffersTheMainMenu) {
    struct Case {
        bool match;
    };
    // match is captured by reference, so setOffline changes what inPlatformMatch answers from then
    // on. That makes it visible that the link is taken offline after the report.
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.match ? "platform match" : "offline");
        bool match = c.match;
        std::vector<std::pair<int, std::string>> reports;
        PlatformLink::Hooks hooks;
        hooks.inPlatformMatch = [&] { return match; };
        hooks.matchOver = [&](int s, const std::string& meta) { reports.emplace_back(s, meta); };
        hooks.setOffline = [&] { match = false; };
        PlatformLink::SetHooks(hooks);
        GameManager::Instance()->RestartGame(0);
        rt.RunFrames(3);
        ui = engine::FindObjectOfType<UIManager>();
        ASSERT_EQ(GameManager::Instance()->State(), GameState::Playing);
        ScoreManager::Instance()->AddScore(77);
        GameManager::Instance()->GameOver();
        // The buttons and the report come about 2 s after the game over. At 30 frames a second 59
        // frames fall just short of that and 61 are past it.
        rt.RunFrames(59);  // 59/30 s: not yet
        EXPECT_TRUE(reports.empty());
        EXPECT_FALSE(On(ui->menuButtons));
        rt.RunFrames(2);
        EXPECT_TRUE(On(ui->menuButtons));
        // Exactly one of the two buttons shows: restart offline, main menu after a platform match.
        EXPECT_EQ(On(ui->restartBtn), !c.match);
        EXPECT_EQ(On(ui->toMainMenuBtn), c.match);
        if (c.match) {
            EXPECT_EQ(reports, (std::vector<std::pair<int, std::string>>{{77, "1"}}));
            EXPECT_FALSE(match);  // back to OFFLINE: the next game over reports nothing
        } else {
            EXPECT_TRUE(reports.empty());
        }
    }
}

TEST_F(Screens, HeartsHideOnePerDamageAndStopAtZero) {
    Play();
    // The index of the last heart still showing, not a count.
    EXPECT_EQ(ui->currentHeartIndex, 1);
    PlayerEvents::PlayerTakeDamage().Raise(1);
    EXPECT_FALSE(On(ui->hearts[1]));
    EXPECT_TRUE(On(ui->hearts[0]));
    PlayerEvents::PlayerTakeDamage().Raise(2);  // 2 with one heart left
    EXPECT_FALSE(On(ui->hearts[0]));
    // The second point of damage finds no heart, and the index stays at 0 instead of going to -1.
    EXPECT_EQ(ui->currentHeartIndex, 0);
}

TEST_F(Screens, DailyRewardCountsUpThenCreditsAMultipleOfFiveAndCannotBeTakenTwice) {
    struct Case {
        int draw, credited;
    };
    // The draw is cut down to a multiple of five: 24 gives 20, where rounding to the nearest would
    // give 25, and 50 stays 50.
    const Case cases[] = {{24, 20}, {50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        // The row before stored the time of the next reward, which would block this one.
        store().DeleteKey(DailyRewardController::NextRewardTimePPK);
        auto* daily = DailyRewardController::Instance();
        // Equal limits leave only one value to draw, so the result is fixed.
        daily->minRewardValue = daily->maxRewardValue = c.draw;
        const int before = CoinManager::Instance()->Coins();
        ui->GrabDailyReward();
        ui->GrabDailyReward();  // the next time is stored: nothing
        auto* reward = ui->rewardUI->GetComponent<RewardUIController>();
        EXPECT_TRUE(reward->isRewarding);
        rt.RunFrames(1);
        // The clock stands still, so the full six hours remain even after a frame.
        EXPECT_EQ(ui->dailyRewardBtnText->text(), "REWARD IN 06:00:00");
        // 2 s of shaking and 0.15 s of burst, then the count: 1 ... v at 0.03 s steps.
        std::vector<std::string> shown;
        // Collects each new text until the coins change. The credit comes with the end of the
        // count, so the last text collected must be the credited amount.
        while (CoinManager::Instance()->Coins() == before && shown.size() < 200) {
            rt.RunFrames(1);
            const std::string t = reward->rewardText->text();
            if (!t.empty() && (shown.empty() || shown.back() != t)) shown.push_back(t);
        }
        EXPECT_EQ(CoinManager::Instance()->Coins(), before + c.credited);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.front(), "1");
        EXPECT_EQ(shown.back(), std::to_string(c.credited));
        ui->HideRewardUI();  // ignored while the sequence runs
        EXPECT_TRUE(ui->rewardUI->activeSelf());
        // 105 frames, or 3.5 s, cover the rest of the sequence.
        rt.RunFrames(3 * 30 + 15);
        EXPECT_FALSE(reward->isRewarding);
        EXPECT_TRUE(reward->congratsText->activeSelf());
        ui->HideRewardUI();
        EXPECT_FALSE(ui->rewardUI->activeSelf());
        // Puts the screen back for the next row. The text is emptied so that the old amount is not
        // collected as the first step of the new count.
        ui->rewardUI->SetActive(true);
        reward->rewardText->SetText("");
    }
}

TEST_F(Screens, SettingsTogglesFollowThePreferences) {
    ui->ShowSettingsUI();
    rt.RunFrames(1);
    EXPECT_TRUE(On(ui->soundOnBtn));
    EXPECT_FALSE(On(ui->soundOffBtn));
    // Both preferences start on, so one toggle each turns them off and swaps the visible button of
    // each pair.
    ui->ToggleSound();
    ui->ToggleMusic();
    rt.RunFrames(1);
    EXPECT_FALSE(On(ui->soundOnBtn));
    EXPECT_TRUE(On(ui->soundOffBtn));
    EXPECT_TRUE(On(ui->musicOffBtn));
    EXPECT_FALSE(On(ui->musicOnBtn));
}

TEST(StoreScreen, OneRowPerCoinPackWithItsValueAndPrice) {
    engine::Runtime rt;
    auto& services = engine::GameObject::Create("Catalogue");
    auto& catalogue = services.AddComponent<InAppPurchaser>();
    catalogue.coinPacks = {{"coins_small", "0.99 USD", 100}, {"coins_big", "4.99 USD", 750}};
    // The child names matter: the values are read back below under the paths CoinValue and
    // Button/PriceString.
    auto row = engine::Template::Create("Row");
    row->root().AddChild("CoinValue").AddComponent<engine::ui::Text>();
    auto& button = row->root().AddChild("Button");
    button.AddComponent<engine::ui::Button>();
    button.AddChild("PriceString").AddComponent<engine::ui::Text>();
    auto& list = engine::GameObject::Create("ProductList");
    auto& store = engine::GameObject::Create("Store").AddComponent<StoreUIController>();
    store.coinPackPrefab = row;
    store.productList = list;
    // The rows are made during this step, so the packs, the template and the list are assigned
    // before it.
    rt.Step();
    ASSERT_EQ(list.transform().childCount(), 2);
    const auto text = [&](int i, const char* path) {
        // Find must succeed: the path is relative to the row, and a wrong name would leave nothing
        // to read.
        return list.transform().GetChild(i).Find(path)->gameObject().GetComponent<engine::ui::Text>()->text();
    };
    EXPECT_EQ(text(0, "CoinValue"), "100");
    EXPECT_EQ(text(0, "Button/PriceString"), "0.99 USD");
    EXPECT_EQ(text(1, "CoinValue"), "750");
    EXPECT_EQ(text(1, "Button/PriceString"), "4.99 USD");
    // Placing a row under the list must not change its scale.
    EXPECT_EQ(list.transform().GetChild(1).localScale(), engine::Vector3::one());
}
