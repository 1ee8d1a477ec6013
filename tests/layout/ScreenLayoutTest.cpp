// Every screen of the game and every window of the platform, laid out at the window shapes the
// game meets (phones both ways up, a tall phone, a tablet), checked by the toolkit's layout check:
// taps inside the window, no overlapping or covered controls, no cut or overflowing text, nothing
// over the screen's subject (the car on the start screen, in the run and in the chooser; the
// picture on the share screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <cmath>
#include <string>
#include <vector>

#include "content/game/GameScenes.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/LayoutCheck.h"
#include "engine/ui/LayoutMarks.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/run/CoinManager.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerController.h"
#include "game/run/ScoreManager.h"
#include "game/shell/CharacterScroller.h"
#include "game/shell/UIManager.h"
#include "platform/ads/AdsManager.h"
#include "sdk/ads/AdMediation.h"
#include "platform/ui/shell/ScreenContainers.h"
#include "tests/platform/ui/ScreenFixture.h"

namespace {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using engine::ui::LayoutSubject;

struct WindowSize {
    int w, h;
};

void PrintTo(const WindowSize& s, std::ostream* os) {
    *os << s.w << "x" << s.h;
}

std::string SizeName(const ::testing::TestParamInfo<WindowSize>& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
}

// Where a 3D object shows through a camera: the box around its meshes' projected vertices, in
// window pixels from the top-left corner. See-through parts (the soft shadow) are left out.
Rect ScreenBox(const engine::GameObject& go, const engine::Camera& cam) {
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    std::vector<const engine::GameObject*> stack{&go};
    while (!stack.empty()) {
        const engine::GameObject* g = stack.back();
        stack.pop_back();
        if (!g->activeInHierarchy()) continue;
        if (auto* mr = g->GetComponent<engine::MeshRenderer>();
            mr && mr->enabled() && mr->mesh &&
            !(mr->sharedMaterial && mr->sharedMaterial->blend == engine::BlendMode::Alpha))
            for (const Vector3& v : mr->mesh->vertices) {
                const Vector3 p = cam.WorldToScreenPoint(g->transform().TransformPoint(v));
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
        for (int i = 0; i < g->transform().childCount(); ++i) stack.push_back(&g->transform().GetChild(i).gameObject());
    }
    if (x1 < x0) return {};
    return {x0, static_cast<float>(engine::Screen::height()) - y1, x1 - x0, y1 - y0};
}

// Faults found in windows another area owns, reported to it and tolerated here until it fixes
// them: the window size, the end of the object's path, the kind. Anything else fails the test.
struct KnownFault {
    WindowSize size;
    const char* pathEnd;
    engine::ui::LayoutFaultKind kind;
};
// Two faults of the run's own camera, which cannot follow the banner: where enemies spawn is
// worked out from its view, so moving it would change runs (and the replays that check them).
// On a 4:3 tablet held upright the car stands low in the view, behind the daily reward; on a
// 915 x 412 phone held sideways the banner strip reaches the car's wheels.
const std::vector<KnownFault> kKnownFaults = {
    {{1536, 2048}, "MainCanvas/DailyReward", engine::ui::LayoutFaultKind::HidesSubject},
    {{915, 412}, "RefreshCanvas/Banner", engine::ui::LayoutFaultKind::HidesSubject},
};

class ScreenLayout : public platformtest::ScreenFixture, public ::testing::WithParamInterface<WindowSize> {
  protected:
    // The configuration is left as it ships: the program picks the template for the window.
    ScreenLayout() { engine::Screen::Set(GetParam().w, GetParam().h); }
    void SetUp() override {
        ScreenFixture::SetUp();
        rt_->AddSystem(std::make_shared<engine::InputSystem>());  // the chooser reads the pointer
        rt_->AddSystem(std::make_shared<engine::RenderSystem>(engine::CreateNullBackend()));
        ::game::GameManager::isRestart = false;
        ::game::GameManager::SetGameCount(0);
    }
    void TearDown() override {
        engine::Input::SimulatePointer({0, 0}, false);
        ScreenFixture::TearDown();
        engine::Screen::Set(540, 960);
    }

    // A banner, shown as while the game has the screen: the mediation banner when the program
    // shows it, else the own ad server's (the platform's windows hide it themselves).
    void ShowBanner() {
        if (auto* ads = platform::AdsManager::Instance())
            if (auto* banner = ads->redirectionButtonBanner.get();
                banner && !platform::QuorvixUI::Instance()->isUIenabled() && !sdk::AdMediation::Current().IsBannerShown()) {
                banner->SetActive(true);
                rt_->RunFrames(1);
            }
    }

    // Checks what is on screen now and files its faults under `screen`.
    void Check(const std::string& screen, std::vector<LayoutSubject> subjects = {}) {
        ShowBanner();
        rt_->RunFrames(2);  // what sizes itself to its room (a card above a banner that just came) settles
        engine::ui::LayoutCheckOptions o;
        o.width = GetParam().w, o.height = GetParam().h;
        o.subjects = std::move(subjects);
        o.primaryInFirstView = o.width > o.height;  // sideways every window opens with its main action in view
        for (const auto& f : engine::ui::CheckLayout(o)) {
            const bool known = std::any_of(std::begin(kKnownFaults), std::end(kKnownFaults), [&](const KnownFault& k) {
                const std::string end = k.pathEnd;
                return k.size.w == o.width && k.size.h == o.height && k.kind == f.kind && f.path.size() >= end.size() &&
                       f.path.compare(f.path.size() - end.size(), end.size(), end) == 0;
            });
            (known ? known_ : report_) += screen + ": " + engine::ui::Describe(f) + "\n";
        }
        ++checked_;
    }
    // Taps a control as a player would; a control the player cannot reach (covered, off screen)
    // is a fault of the screen, and the walk goes on by pressing the button from code.
    bool Tap(const std::string& path) {
        engine::ui::UiTestDriver driver;
        bool ok = driver.Click(path);
        if (!ok)
            if (engine::GameObject* go = driver.Find(path))
                if (auto* b = go->GetComponent<engine::ui::Button>(); b && go->activeInHierarchy()) {
                    report_ += "cannot tap " + path + ": the player cannot reach it\n";
                    b->Press();
                    ok = true;
                }
        rt_->RunFrames(2);
        return ok;
    }
    void Seconds(double s) {
        const double end = engine::Time::unscaledTime() + s;
        while (engine::Time::unscaledTime() < end) rt_->Step();
    }
    static void SetCoins(int n) { ::game::CoinManager::Instance()->AddCoins(n - ::game::CoinManager::Instance()->Coins()); }

    // Where an object is drawn now, in window pixels (its canvas laid out at the window's size).
    Rect PixelRect(const std::string& path) {
        engine::ui::UiTestDriver driver;
        engine::GameObject* go = driver.Find(path);
        if (!go) return {};
        auto* canvas = engine::ui::CanvasOf(*go);
        if (!canvas) return {};
        canvas->UpdateLayout(GetParam().w, GetParam().h);
        const Rect r = go->GetComponent<engine::ui::RectTransform>()->worldRect();
        const float s = canvas->scale();
        return {r.x * s, r.y * s, r.width * s, r.height * s};
    }
    ::game::GameManager& gm() { return *::game::GameManager::Instance(); }
    LayoutSubject Car() {
        engine::Camera* cam = engine::Camera::main();
        return {"car", cam && gm().PlayerObject() ? ScreenBox(*gm().PlayerObject(), *cam) : Rect{}, nullptr};
    }
    LayoutSubject ChosenCar() {
        auto* s = ::game::CharacterScroller::Instance();
        if (!s || !s->currentCharacter || !s->characterScrollerCamera) return {};
        return {"chosen car", ScreenBox(*s->currentCharacter, *s->characterScrollerCamera), nullptr};
    }
    // Drags the chooser one car at a time until the car at `index` is centred.
    bool ChooseCar(int index) {
        auto* s = ::game::CharacterScroller::Instance();
        for (int tries = 0; s && tries < 12; ++tries) {
            if (s->currentCharacter == s->listCharacter[static_cast<size_t>(index)]) return true;
            int at = 0;
            while (at < static_cast<int>(s->listCharacter.size()) &&
                   !(s->currentCharacter == s->listCharacter[static_cast<size_t>(at)]))
                ++at;
            const float h = static_cast<float>(GetParam().h), w = static_cast<float>(GetParam().w);
            // The row moves a tenth of scrollSpeedFactor units per pixel dragged.
            const float carPixels = s->characterSpace * 10 / s->scrollSpeedFactor;
            const float step = (at < index ? -1.0f : 1.0f) * carPixels / 10;
            const Vector2 from{w / 2, h * 0.55f};
            engine::Input::SimulatePointer(from, true);
            rt_->Step();
            for (int i = 1; i <= 10; ++i) {
                engine::Input::SimulatePointer(from + Vector2(step * static_cast<float>(i), 0), true);
                rt_->Step();
            }
            engine::Input::SimulatePointer(from + Vector2(step * 10, 0), false);
            Seconds(0.6);  // the snap
        }
        return s && s->currentCharacter == s->listCharacter[static_cast<size_t>(index)];
    }

    std::string report_, known_;
    int checked_ = 0;
};

TEST_P(ScreenLayout, GameScreens) {
    // The menu first: it brings up the platform (and with it the banner) as the program does.
    ASSERT_TRUE(rt_->LoadSceneNow(content::game::kMenuScene));
    rt_->RunFrames(1);
    // The banner comes a moment after the first frame: its strip is kept from the start, so
    // nothing on the menu moves when it arrives.
    const Rect playAtFirst = PixelRect("MenuCanvas/Play");
    rt_->RunFrames(2);
    Seconds(3);  // the banner loads
    ShowBanner();
    rt_->RunFrames(2);
    const Rect playLater = PixelRect("MenuCanvas/Play");
    EXPECT_TRUE(playAtFirst.x == playLater.x && playAtFirst.y == playLater.y && playAtFirst.height == playLater.height)
        << "PLAY moved from " << playAtFirst.y << " to " << playLater.y << " when the banner came";
    Check("menu");
    ASSERT_TRUE(rt_->LoadSceneNow(content::game::kMainScene));
    rt_->RunFrames(3);
    auto* ui = engine::FindObjectOfType<::game::UIManager>();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->dailyRewardBtn->activeInHierarchy());
    Check("start", {Car()});

    ASSERT_TRUE(Tap("MainCanvas/MenuButtons/Settings"));
    Check("settings");
    ASSERT_TRUE(Tap("MainCanvas/Settings/Panel/Close"));
    ASSERT_TRUE(Tap("MainCanvas/MenuButtons/Store"));
    Check("store");
    ASSERT_TRUE(Tap("MainCanvas/Store/Panel/Close"));

    ASSERT_TRUE(Tap("MainCanvas/DailyReward"));
    Check("reward (opening)");
    Seconds(8);  // the gift box, the count and the applause
    Check("reward");
    ASSERT_TRUE(Tap("MainCanvas/Reward/Close"));

    ASSERT_TRUE(Tap("MainCanvas/MenuButtons/Cars"));
    Seconds(0.5);
    Check("chooser (free car)", {ChosenCar()});
    SetCoins(2000);
    ASSERT_TRUE(ChooseCar(2));
    ASSERT_TRUE(::game::CharacterScroller::Instance()->unlockButton->activeSelf());
    Check("chooser (priced car)", {ChosenCar()});
    SetCoins(0);
    ASSERT_TRUE(ChooseCar(7));
    ASSERT_TRUE(::game::CharacterScroller::Instance()->lockButton->activeSelf());
    Check("chooser (locked car)", {ChosenCar()});
    ASSERT_TRUE(Tap("CharacterSelection/ChooserCanvas/Back"));

    SetCoins(57);
    ASSERT_TRUE(Tap("MainCanvas/Play"));
    Seconds(1);
    ASSERT_TRUE(gm().CountingDown());
    Check("game (countdown)", {Car()});
    Seconds(1 + gm().startCountdown);
    ASSERT_TRUE(::game::GameManager::Driving());
    Check("game", {Car()});

    auto* car = gm().PlayerObject()->GetComponent<::game::PlayerController>();
    car->TakeDamage(car->currentHealth);
    Seconds(2.3);
    ASSERT_TRUE(ui->revivalUI->activeInHierarchy());
    Check("revival");
    ASSERT_TRUE(Tap("MainCanvas/Revival/Card/NoThanks"));
    Seconds(2.5);
    ASSERT_TRUE(ui->restartBtn->activeInHierarchy());
    ASSERT_TRUE(::game::ScoreManager::Instance()->HasNewHighScore());
    Check("game over (new best)");

    ASSERT_TRUE(Tap("MainCanvas/ShareRun"));
    Seconds(0.5);
    ASSERT_TRUE(ui->shareUI->activeInHierarchy());
    Check("share", {{"picture", {}, ui->shareUI->transform().Find("Container") ? &ui->shareUI->transform().Find("Container")->gameObject() : nullptr}});
    ASSERT_TRUE(Tap("MainCanvas/Share/Toolbar/Close"));

    // A second run, wrecked at once: no new best this time.
    SetCoins(0);
    ASSERT_TRUE(Tap("MainCanvas/Restart"));
    Seconds(1 + gm().startCountdown);
    ASSERT_TRUE(::game::GameManager::Driving());
    car = gm().PlayerObject()->GetComponent<::game::PlayerController>();
    car->TakeDamage(car->currentHealth);
    Seconds(2.5);
    ui = engine::FindObjectOfType<::game::UIManager>();
    ASSERT_TRUE(ui->restartBtn->activeInHierarchy());
    ASSERT_FALSE(::game::ScoreManager::Instance()->HasNewHighScore());
    Check("game over");

    EXPECT_EQ(report_, "") << report_;
}

// Every window of the platform canvas: each window and overlay of the screen containers, and the
// windows that stand alone under UIParent, shown one at a time.
TEST_P(ScreenLayout, PlatformWindows) {
    Open();
    ASSERT_NE(platform::QuorvixUI::Instance(), nullptr);
    engine::GameObject* parent = UI().uiParent.get();
    ASSERT_NE(parent, nullptr);
    std::vector<platform::ScreenContainer*> containers;
    std::vector<engine::GameObject*> loose;
    for (int i = 0; i < parent->transform().childCount(); ++i) {
        engine::GameObject& child = parent->transform().GetChild(i).gameObject();
        if (auto* c = child.GetComponent<platform::ScreenContainer>())
            containers.push_back(c);
        else
            loose.push_back(&child);
    }
    ASSERT_EQ(containers.size(), 3u);
    const auto hideAll = [&] {
        for (auto* c : containers) c->HideAllWindows();
        for (auto* g : loose) g->SetActive(false);
    };
    const auto windowNamed = [&](const std::string& name) -> engine::GameObject* {
        for (auto* c : containers) {
            for (const auto& w : c->windows)
                if (w->name == name) return w.get();
            for (const auto& o : c->overlays)
                if (o->name == name) return o.get();
        }
        for (auto* g : loose)
            if (g->name == name) return g;
        return nullptr;
    };
    const auto show = [&](const std::string& name) {
        rt_->RunFrames(3);
        flow().WaitIdle(10);  // the window's requests answered: no loading bar over it
        Check(name);
        // Sideways the store shows its free-tokens entry in the first view (a short window).
        if (name == "StoreWindow" && GetParam().w > GetParam().h) {
            engine::GameObject* window = windowNamed("StoreWindow");
            ASSERT_NE(window, nullptr);
            auto* view = window->transform().Find("Body/Viewport");
            auto* free = window->transform().Find("Body/Viewport/Content/List/FreeTokens");
            ASSERT_TRUE(view && free);
            const Rect v = view->gameObject().GetComponent<engine::ui::RectTransform>()->worldRect();
            const Rect f = free->gameObject().GetComponent<engine::ui::RectTransform>()->worldRect();
            EXPECT_TRUE(f.y >= v.y - 1 && f.yMax() <= v.yMax() + 1)
                << "the free-tokens entry [" << f.y << ", " << f.yMax() << "] is out of the view [" << v.y << ", "
                << v.yMax() << "]";
        }
        // The lobby fills a tall phone: no empty band under its last row of buttons.
        if (name == "TournamentLobbyWindow" && GetParam().h > GetParam().w) {
            engine::GameObject* window = windowNamed("TournamentLobbyWindow");
            ASSERT_NE(window, nullptr);
            auto* view = window->transform().Find("Body/Viewport");
            auto* last = window->transform().Find("Body/Viewport/Content/More");
            ASSERT_TRUE(view && last);
            const float band = last->gameObject().GetComponent<engine::ui::RectTransform>()->worldRect().y -
                               view->gameObject().GetComponent<engine::ui::RectTransform>()->worldRect().y;
            EXPECT_LE(band, 60.0f) << "an empty band of " << band << " units under the lobby's buttons";
        }
    };
    for (auto* c : containers) {
        for (const auto& w : c->windows) {
            hideAll();
            c->ShowWindow(w.get());
            show(w->name);
        }
        for (const auto& o : c->overlays) {
            hideAll();
            c->ShowOverlay(o->name);
            show(o->name);
        }
    }
    for (auto* g : loose) {
        hideAll();
        g->SetActive(true);
        show(g->name);
    }
    EXPECT_GE(checked_, 26);
    EXPECT_EQ(report_, "") << report_;
    if (!known_.empty()) std::cout << "known faults of other areas' windows (tolerated):\n" << known_;
}

// The full-screen ads over the platform: the mediation network's interstitial, rewarded video and
// offerwall, and the own ad server's full-screen picture.
TEST_P(ScreenLayout, AdViews) {
    Open();
    auto& med = sdk::AdMediation::Current();
    const auto waitFor = [&](const auto& ready) {
        for (int i = 0; i < 2000 && !ready(); ++i) rt_->Step();
        return ready();
    };
    med.LoadInterstitial();
    ASSERT_TRUE(waitFor([&] { return med.IsInterstitialReady(); }));
    med.ShowInterstitial();
    rt_->RunFrames(3);
    Check("interstitial");
    // The ad's card keeps clear of the window's sides (a tall phone is narrow in canvas units).
    const auto cardClear = [&](const char* card) {
        const Rect r = PixelRect(card);
        const float margin = 12 * engine::ui::CanvasOf(*engine::ui::UiTestDriver().Find(card))->scale();
        EXPECT_TRUE(r.width > 0 && r.x >= margin - 1 && r.xMax() <= GetParam().w - margin + 1)
            << card << " spans " << r.x << " to " << r.xMax() << " of " << GetParam().w;
    };
    cardClear("AdMediationSandbox/Interstitial/Card");
    Seconds(21);
    Check("interstitial (closable)");
    ASSERT_TRUE(Tap("AdMediationSandbox/Interstitial/Close"));

    ASSERT_TRUE(waitFor([&] { return med.IsRewardedVideoAvailable(); }));
    med.ShowRewardedVideo();
    rt_->RunFrames(3);
    Check("rewarded video");
    cardClear("AdMediationSandbox/RewardedVideo/Card");
    Seconds(40);
    Check("rewarded video (ended)");
    ASSERT_TRUE(Tap("AdMediationSandbox/RewardedVideo/Close"));

    ASSERT_TRUE(waitFor([&] { return med.IsOfferwallAvailable(); }));
    med.ShowOfferwall();
    rt_->RunFrames(3);
    Check("offerwall");
    ASSERT_TRUE(waitFor([&] { return med.showing() == sdk::AdMediation::Showing::Offerwall; }));
    ASSERT_TRUE(Tap("AdMediationSandbox/Offerwall/Close"));
    rt_->RunFrames(3);

    auto* ads = platform::AdsManager::Instance();
    ASSERT_NE(ads, nullptr);
    ads->background->SetActive(true);
    rt_->RunFrames(3);
    Check("own full-screen ad");
    ads->CrossButton();
    rt_->RunFrames(2);
    Check("own full-screen ad (closable)");
    EXPECT_EQ(report_, "") << report_;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenLayout,
                         ::testing::Values(WindowSize{540, 960}, WindowSize{960, 540}, WindowSize{1080, 1920},
                                           WindowSize{1920, 1080}, WindowSize{1080, 2400}, WindowSize{1536, 2048},
                                           WindowSize{915, 412}, WindowSize{412, 915}),
                         SizeName);

}  // namespace
