/*
 * Checks the shell's links, shuffles, stored times, waits, ad defaults, screenshot capture and
 * share screen against an engine runtime stepped by hand. Services is the common base: it holds
 * the runtime and puts global settings back. Capture adds a null renderer, a camera and a sharer,
 * while ShareScreen adds a built but closed widget tree. Much of the work under test finishes
 * frames after it is asked for, so tests trigger it, run a stated number of frames and then check.
 * Component fields have to be filled before the frame or activation that uses them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/device/UrlLauncher.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "game/run/PlayerEvents.h"
#include "game/run/ScoreManager.h"
#include "game/shell/AdDisplayer.h"
#include "game/shell/AppInfo.h"
#include "game/shell/DailyRewardController.h"
#include "game/shell/ScreenshotSharer.h"
#include "game/shell/ShareUIController.h"
#include "game/shell/Utilities.h"
#include "tests/game/GameTestSupport.h"

using namespace game;
using engine::Color;
using engine::GameObject;
using engine::ui::RectTransform;

namespace {

// Records the engine log's info lines.
class LogTap {
  public:
    // The level is ignored, so a line is stored whatever its level. The sink holds this object's
    // address, so a LogTap must stay where it was built until it is destroyed.
    LogTap() {
        sink_ = engine::Log::AddSink([this](engine::LogLevel, std::string_view l) { lines.emplace_back(l); });
    }
    // Without this the log would go on writing into lines after the vector is gone.
    ~LogTap() { engine::Log::RemoveSink(sink_); }
    // Substring search over everything recorded since construction. Nothing is cleared in between,
    // so a text logged early in a test still matches later on.
    bool Has(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::vector<std::string> lines;

  private:
    int sink_ = 0;
};

// rt belongs to the derived part, so it is still alive during TearDown and is destroyed before the
// StoreFixture base.
class Services : public gametest::StoreFixture {
  protected:
    // Launcher, app version and screen size are set through static calls and would otherwise carry
    // over into the next test. The capture tests count on starting at 540 x 960.
    void TearDown() override {
        engine::UrlLauncher::Install(nullptr);
        Utilities::SetAppVersion("");
        engine::Screen::Set(540, 960);
        StoreFixture::TearDown();
    }
    engine::Runtime rt;
};

}  // namespace

TEST_F(Services, EscapeUrlEncodesLikeAQueryAndWritesSpacesAsPercent20) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Letters, digits and - _ . ~ pass unchanged. The other characters tried here become % and two
    // upper-case hex digits per byte: '[' is 0x5B, so %5B, and the two-byte é gives two such
    // groups.
    const Case cases[] = {
        {"", ""},
        {"abc-XYZ_0.9~", "abc-XYZ_0.9~"},
        {"My Game [1.0] Support", "My%20Game%20%5B1.0%5D%20Support"},
        {"a+b c", "a%2Bb%20c"},  // a '+' of the text stays a plus, only spaces become %20
        {"x&y=z?#/", "x%26y%3Dz%3F%23%2F"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},  // UTF-8 bytes one by one
        {"  ", "%20%20"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utilities::EscapeURL(c.in), c.out) << c.in;
}

TEST_F(Services, LinksGetTheirIdsOnTheFirstFrameAndOpenThroughTheLauncher) {
    // Records the addresses instead of opening them. It has to be installed before the first
    // Utilities call that opens something.
    auto launcher = std::make_shared<engine::RecordingUrlLauncher>();
    engine::UrlLauncher::Install(launcher);
    auto& info = GameObject::Create("AppInfo").AddComponent<AppInfo>();
    info.APP_NAME = "My Game";
    info.FACEBOOK_ID = "mygame";
    info.TWITTER_NAME = "mygame_hq";
    info.SUPPORT_EMAIL = "help@mygame.example";
    info.BUNDLE_ID = "com.example.mygame";
    // The links are completed during this frame, so the name, ids and address above are filled in
    // first.
    rt.RunFrames(1);
    EXPECT_EQ(info.FACEBOOK_LINK, "https://www.facebook.com/mygame");
    EXPECT_EQ(info.TWITTER_LINK, "https://twitter.com/mygame_hq");
    EXPECT_EQ(info.PLAYSTORE_LINK, "market://details?id=com.example.mygame");
    EXPECT_EQ(info.PLAYSTORE_SHARE_LINK, "https://play.google.com/store/apps/details?id=com.example.mygame");
    EXPECT_EQ(info.APPSTORE_LINK, "itms-apps://itunes.apple.com/app/id[YOUR_APPSTORE_ID");
    rt.RunFrames(2);
    EXPECT_EQ(info.FACEBOOK_LINK, "https://www.facebook.com/mygame");  // appended once

    // A second AppInfo removes itself; the first stays the instance.
    auto& second = GameObject::Create("AppInfo2");
    // A Ref turns false once its object is destroyed, so the removal can be checked without
    // touching the plain reference, which is invalid by then.
    engine::Ref<GameObject> secondRef(second);
    second.AddComponent<AppInfo>();
    rt.RunFrames(1);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(AppInfo::Instance(), &info);

    Utilities::OpenFacebookPage();
    Utilities::OpenTwitterPage();
    // The version ends up in the mail subject, "My Game [1.0] Support", so it is set before
    // ContactUs builds it.
    Utilities::SetAppVersion("1.0");
    Utilities::ContactUs();
    Utilities::RateApp();  // neither Android nor iOS: nothing opens
    Utilities::ShowMoreGames();
    // The whole list is compared, which fixes the order of the calls and also proves that the last
    // two added nothing.
    EXPECT_EQ(launcher->opened,
              (std::vector<std::string>{
                  "https://www.facebook.com/mygame", "https://twitter.com/mygame_hq",
                  "mailto:help@mygame.example?subject=My%20Game%20%5B1.0%5D%20Support&body="}));
}

TEST_F(Services, ShuffleIndicesArePermutationsDrawnFromTheEngineGenerator) {
    // Sorting the result and comparing it with 0 ... n-1 rules out duplicates, gaps and values out
    // of range in one step. For n = 0 an empty vector is expected.
    for (int n : {0, 1, 2, 7, 50}) {
        std::vector<int> v = Utilities::GenerateShuffleIndices(n);
        ASSERT_EQ(v.size(), static_cast<size_t>(n));
        std::sort(v.begin(), v.end());
        std::vector<int> want(static_cast<size_t>(n));
        std::iota(want.begin(), want.end(), 0);
        EXPECT_EQ(v, want);
    }
    // The same seed has to give the same order again; a shuffle drawing from another generator
    // would fail here.
    engine::Random::InitState(99);
    const auto a = Utilities::GenerateShuffleIndices(20);
    engine::Random::InitState(99);
    EXPECT_EQ(Utilities::GenerateShuffleIndices(20), a);
    std::vector<int> sorted(20);
    std::iota(sorted.begin(), sorted.end(), 0);
    // Guards against a shuffle that returns its input untouched, which would pass the permutation
    // and the reseeding checks.
    EXPECT_NE(a, sorted);
    // Every element can land anywhere: over many draws each position of 3 sees each value.
    int seen[3][3] = {};
    // A fair shuffle puts each value at each position about 600 / 3 = 200 times, with a spread of
    // roughly 12, so the bound of 120 leaves ample room. The draws continue from the seed set
    // above, so the counts repeat from run to run.
    for (int i = 0; i < 600; ++i) {
        const auto p = Utilities::GenerateShuffleIndices(3);
        // The first index is the position, the second the value found there.
        for (int k = 0; k < 3; ++k) seen[k][p[static_cast<size_t>(k)]]++;
    }
    for (auto& row : seen)
        for (int count : row) EXPECT_GT(count, 120);
}

TEST_F(Services, StoredTimesComeBackAndBadOrMissingOnesGiveTheDefault) {
    // A fixed offset of two hours makes the stored local time independent of the time zone of the
    // machine running the test.
    DailyRewardController::SetUtcOffsetForTests([](Ticks) { return 2 * 3600 * kTicksPerSecond; });
    // The extra 1234567 ticks show that the round trip keeps the full precision and does not cut
    // to whole seconds.
    const Ticks t = kUnixEpochTicks + 1'766'480'000LL * kTicksPerSecond + 1234567;
    Utilities::StoreTime("LAST_PLAYED", t);
    const std::string stored = store().GetString("LAST_PLAYED", "");
    EXPECT_EQ(stored.front(), '-');  // the local-time flag is the sign bit
    EXPECT_EQ(Utilities::GetTime("LAST_PLAYED", 5), t);
    // Each failing read below gets a different default, so a value left over from an earlier read
    // could not pass unnoticed.
    EXPECT_EQ(Utilities::GetTime("NEVER", 5), 5);
    store().SetString("EMPTY", "");
    EXPECT_EQ(Utilities::GetTime("EMPTY", 6), 6);
    // It starts with valid digits, so a parser that stops at the first bad character would return
    // 12 instead of the default.
    store().SetString("JUNK", "12abc");
    EXPECT_EQ(Utilities::GetTime("JUNK", 7), 7);
    EXPECT_EQ(WarningsContaining("JUNK"), 1);
    // The key exists but holds an integer where a string is expected; that counts as missing.
    store().SetInt("WRONG_TYPE", 3);
    EXPECT_EQ(Utilities::GetTime("WRONG_TYPE", 8), 8);
    // The offset function is static and Services::TearDown does not reset it, so it is removed
    // here. A failed EXPECT does not leave the test early, so this line is still reached.
    DailyRewardController::SetUtcOffsetForTests({});
}

TEST_F(Services, WaitForRealSecondsFollowsUnscaledTime) {
    struct Waiter : engine::ComponentT<Waiter> {
        bool done = false;
        // done is set only when the wait resumes the coroutine, so it marks the frame on which the
        // wait ended.
        engine::Task Run(float s) {
            co_await Utilities::CRWaitForRealSeconds(s);
            done = true;
        }
    };
    auto& w = GameObject::Create("W").AddComponent<Waiter>();
    rt.RunFrames(1);
    // A wait that counted scaled time would never end now, and RunUntil would give up at its
    // limit.
    engine::Time::SetTimeScale(0);  // scaled time stands still
    const double t0 = engine::Time::unscaledTimeAsDouble();
    const float scaled0 = engine::Time::time();
    w.StartTask(w.Run(0.5f));
    ASSERT_TRUE(rt.RunUntil([&] { return w.done; }, 100));
    const double waited = engine::Time::unscaledTimeAsDouble() - t0;
    EXPECT_GE(waited, 0.5);
    EXPECT_LT(waited, 0.5 + engine::Time::unscaledDeltaTime() + 1e-6);  // noticed on the first frame past it
    EXPECT_EQ(engine::Time::time(), scaled0);
    // The time scale is global, so it goes back to normal speed for whatever runs next.
    engine::Time::SetTimeScale(1);
}

TEST_F(Services, ConfigurationDefaults) {
    auto& ads = GameObject::Create("Ads").AddComponent<AdDisplayer>();
    // Instance is already set here, before a frame has run: adding the component is enough.
    EXPECT_EQ(AdDisplayer::Instance(), &ads);
    EXPECT_TRUE(ads.showBannerAd);
    EXPECT_EQ(ads.bannerAdPosition, BannerAdPos::Bottom);
    EXPECT_EQ(ads.gamesPerInterstitial, 3);
    EXPECT_FLOAT_EQ(ads.showInterstitialDelay, 2.0f);
    EXPECT_EQ(ads.rewardedCoins, 50);
    engine::Ref<GameObject> later(GameObject::Create("Ads2"));
    later->AddComponent<AdDisplayer>();
    // The later component takes its whole object with it within one frame, and the first one stays
    // the instance.
    rt.RunFrames(1);
    EXPECT_FALSE(later);
    EXPECT_EQ(AdDisplayer::Instance(), &ads);
}

// --- Screenshot on wreck -----------------------------------------------------------------------

namespace {

class Capture : public Services {
  protected:
    void SetUp() override {
        Services::SetUp();
        // The null backend lets captures be tested without a graphics device. It is added before
        // the camera and the sharer exist.
        rs = std::make_shared<engine::RenderSystem>(engine::CreateNullBackend());
        rt.AddSystem(rs);
        auto& camGo = GameObject::Create("Main Camera");
        camGo.SetTag("MainCamera");
        cam = &camGo.AddComponent<engine::Camera>();
        cam->backgroundColor = Color(1.0f, 0.0f, 0.0f, 1.0f);
        sharer = &GameObject::Create("Sharer").AddComponent<ScreenshotSharer>();
        rt.RunFrames(1);
    }
    // Reads one pixel of the captured image and scales its four bytes to 0 ... 1. Row 0 is the
    // top, so (0, 959) is the bottom-left corner of a 960-row image. Pixel (300, 959) at width 540
    // starts at byte (959 * 540 + 300) * 4 = 2072640. An image must already have been captured.
    engine::Color PixelAt(int x, int y) const {
        const auto& img = *sharer->CapturedScreenshot();
        const size_t i = (static_cast<size_t>(y) * img.width() + x) * 4;
        const auto& p = img.pixels();
        return Color(p[i] / 255.0f, p[i + 1] / 255.0f, p[i + 2] / 255.0f, p[i + 3] / 255.0f);
    }
    std::shared_ptr<engine::RenderSystem> rs;
    engine::Camera* cam = nullptr;
    ScreenshotSharer* sharer = nullptr;
};

}  // namespace

// The capture is spread over frames: on the first the camera draws into a target, on the second
// the target is detached, and by the third the image can be read.
TEST_F(Capture, WreckCapturesTheMainCameraAtScreenSizeOnceAndReusesTheImage) {
    EXPECT_EQ(sharer->CapturedScreenshot(), nullptr);
    PlayerEvents::PlayerDied().Raise();
    rt.RunFrames(1);  // drawn into the target at the end of this frame
    EXPECT_NE(cam->targetTexture, nullptr);
    EXPECT_EQ(cam->targetTexture->width(), 540);
    EXPECT_EQ(cam->targetTexture->depth(), 24);
    rt.RunFrames(1);
    EXPECT_EQ(cam->targetTexture, nullptr);  // detached before this frame's own pass
    EXPECT_EQ(sharer->CapturedScreenshot(), nullptr);
    rt.RunFrames(1);
    ASSERT_NE(sharer->CapturedScreenshot(), nullptr);
    // Kept so that the second capture can be shown to reuse this very object.
    const auto first = sharer->CapturedScreenshot();
    EXPECT_EQ(first->width(), 540);
    EXPECT_EQ(first->height(), 960);
    EXPECT_FALSE(first->mipmaps);
    EXPECT_EQ(PixelAt(0, 0), Color(1, 0, 0, 1));  // the null renderer gives the camera's clear colour
    // The last pixel of the image, so the capture reached the far corner and not only the start of
    // the buffer.
    EXPECT_EQ(PixelAt(539, 959), Color(1, 0, 0, 1));
    EXPECT_EQ(sharer->captureCount(), 1);

    // A later capture on a smaller, wider screen writes into the same image, bottom-left aligned.
    engine::Screen::Set(300, 200);
    // Blue instead of red tells the pixels of the second capture from those left by the first.
    cam->backgroundColor = Color(0, 0, 1, 1);
    PlayerEvents::PlayerDied().Raise();
    rt.RunFrames(4);
    EXPECT_EQ(sharer->captureCount(), 2);
    EXPECT_EQ(sharer->CapturedScreenshot(), first);
    EXPECT_EQ(first->width(), 540);
    EXPECT_EQ(first->height(), 960);
    // The 300 x 200 capture fills columns 0 ... 299 and rows 960 - 200 = 760 ... 959. The four
    // points below lie just inside and just outside that area.
    EXPECT_EQ(PixelAt(0, 959), Color(0, 0, 1, 1));    // bottom-left: the new capture
    EXPECT_EQ(PixelAt(299, 760), Color(0, 0, 1, 1));  // its top-right corner
    EXPECT_EQ(PixelAt(300, 959), Color(1, 0, 0, 1));  // beyond it: the old picture
    EXPECT_EQ(PixelAt(0, 759), Color(1, 0, 0, 1));
}

TEST_F(Capture, NothingIsCapturedWhenSharingIsOffOrTheFormatIsTheClip) {
    struct Case {
        bool disable;
        SharedImageType format;
        bool captures;
    };
    const Case cases[] = {{true, SharedImageType::PNG, false},
                          {false, SharedImageType::GIF, false},
                          {false, SharedImageType::Both, true}};
    // captureCount never goes back between rows, so it is compared with a running total: 0, 0,
    // then 1.
    int expected = 0;
    for (const Case& c : cases) {
        sharer->disableSharing = c.disable;
        sharer->sharedImageFormat = c.format;
        PlayerEvents::PlayerDied().Raise();
        // A capture needs three frames to finish; four make sure that an unwanted one would be
        // counted before the check.
        rt.RunFrames(4);
        expected += c.captures;
        EXPECT_EQ(sharer->captureCount(), expected);
    }
}

TEST_F(Services, WithoutARendererTheCaptureLogsAndLeavesNoImage) {
    LogTap log;
    engine::Runtime& bare = rt;  // no render system
    // Camera and tag are set up as usual, so the absent renderer is the one thing that can make
    // the capture fail.
    auto& camGo = GameObject::Create("Main Camera");
    camGo.SetTag("MainCamera");
    camGo.AddComponent<engine::Camera>();
    auto& s = GameObject::Create("Sharer").AddComponent<ScreenshotSharer>();
    bare.RunFrames(1);
    PlayerEvents::PlayerDied().Raise();
    bare.RunFrames(4);
    EXPECT_EQ(s.CapturedScreenshot(), nullptr);
    EXPECT_TRUE(log.Has("could not be read back"));
}

// --- Share screen --------------------------------------------------------------------------------

namespace {

class ShareScreen : public Services {
  protected:
    void SetUp() override {
        Services::SetUp();
        using engine::ui::UiFactory;
        auto& canvas = UiFactory::CreateCanvas("Canvas", 0, {540, 960}, 0.5f);
        auto& screen = UiFactory::CreateObject(canvas.transform(), "Share");
        screen.GetComponent<RectTransform>()->Stretch();
        auto& container = UiFactory::CreateObject(screen.transform(), "Container");
        // 300 x 400 is the starting size from which the fitted sizes in the picture test are
        // worked out.
        container.GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {300, 400});
        auto& img = UiFactory::CreatePanel(container.transform(), "StaticImage", Color::white(), false);
        auto mk = [&](const char* n) -> GameObject& {
            return UiFactory::CreateObject(container.transform(), n);
        };
        screenGo = &screen;
        ui.staticImage = img;
        ui.container = container;
        ui.clipPlayer = mk("Clip");
        ui.noImageMsg = mk("NoImage");
        ui.noClipMsg = mk("NoClip");
        ui.modal = mk("Modal");
        ui.toolbar = mk("Toolbar");
        ui.statusbar = mk("Status");
        ui.logo1 = mk("Logo1");
        ui.logo2 = mk("Logo2");
        // The buttons are panels because the colour checks read their Image. They hang on the
        // screen, not on the container, whose size changes with the picture.
        ui.gifButton = UiFactory::CreatePanel(screen.transform(), "Gif", Color::black()).gameObject();
        ui.pngButton = UiFactory::CreatePanel(screen.transform(), "Png", Color::black()).gameObject();
        // Closed until Open has filled in the controller, so that the controller is not enabled
        // with empty references.
        screen.SetActive(false);
    }
    // Opens the screen with its controller set up as `setup` says.
    ShareUIController& Open(ScaleMode mode, std::shared_ptr<engine::render::Texture> tex) {
        auto& c = screenGo->AddComponent<ShareUIController>();
        c.staticImage = ui.staticImage;
        // Copies the references by address from ui to the new controller. An object added to SetUp
        // needs a pair here too, or the controller will not know it.
        for (auto [dst, src] :
             std::initializer_list<std::pair<ShareUIController::Obj*, ShareUIController::Obj*>>{
                 {&c.container, &ui.container},
                 {&c.clipPlayer, &ui.clipPlayer},
                 {&c.noImageMsg, &ui.noImageMsg},
                 {&c.noClipMsg, &ui.noClipMsg},
                 {&c.modal, &ui.modal},
                 {&c.toolbar, &ui.toolbar},
                 {&c.statusbar, &ui.statusbar},
                 {&c.logo1, &ui.logo1},
                 {&c.logo2, &ui.logo2},
                 {&c.gifButton, &ui.gifButton},
                 {&c.pngButton, &ui.pngButton}})
            *dst = *src;
        c.scaleMode = mode;
        c.ImgTex = std::move(tex);
        // Last on purpose: enabling the controller is what shows the picture, so references, mode
        // and texture must be in place.
        screenGo->SetActive(true);
        return c;
    }
    RectTransform& Rt(const ShareUIController::Obj& o) { return *o->GetComponent<RectTransform>(); }
    // Brings the rects up to date at once, without running a frame.
    void Layout() { engine::ui::Canvas::UpdateAllLayouts(); }

    GameObject* screenGo = nullptr;
    ShareUIController ui;  // holds the references only
};

}  // namespace

TEST_F(ShareScreen, PictureFillsTheContainerWidthOrHeightAndTheContainerFollowsItsAspect) {
    struct Case {
        ScaleMode mode;
        engine::Vector2 container;  // laid-out size afterwards
        float scale;                // of the picture, drawn at its native 200 x 100 size
    };
    // The picture is 200 x 100, twice as wide as high, in a 300 x 400 container. AutoHeight keeps
    // 300, so the height is 300 / 2 = 150 and the scale 300 / 200 = 1.5. AutoWidth keeps 400, so
    // the width is 400 * 2 = 800 and the scale 400 / 100 = 4.
    const Case cases[] = {{ScaleMode::AutoHeight, {300, 150}, 1.5f},  // width 300 kept
                          {ScaleMode::AutoWidth, {800, 400}, 4.0f}};  // height 400 kept
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Builds a new screen, so this row starts from 300 x 400 and not from the size the row
        // before left.
        SetUp();
        auto& share = Open(c.mode, std::make_shared<engine::render::Texture>(200, 100));
        Layout();
        EXPECT_EQ(Rt(ui.container).rect().size(), c.container);
        engine::ui::Image& img = *share.staticImage;
        ASSERT_NE(img.sprite, nullptr);
        EXPECT_EQ(img.sprite->texture, share.ImgTex);
        // The rect stays at the native size; the fit is done by the scale alone.
        EXPECT_EQ(img.gameObject().GetComponent<RectTransform>()->rect().size(), engine::Vector2(200, 100));
        EXPECT_FLOAT_EQ(img.transform().localScale().x, c.scale);
        EXPECT_FLOAT_EQ(img.transform().localScale().y, c.scale);
        EXPECT_TRUE(img.gameObject().activeSelf());
        EXPECT_FALSE(ui.clipPlayer->activeSelf());
        EXPECT_FALSE(ui.noImageMsg->activeSelf());
        // Opening again with the same picture changes nothing.
        screenGo->SetActive(false);
        // A scale applied on top of the old one would show up here as 1.5 * 1.5 = 2.25.
        screenGo->SetActive(true);
        Layout();
        EXPECT_EQ(Rt(ui.container).rect().size(), c.container);
        EXPECT_FLOAT_EQ(img.transform().localScale().x, c.scale);
        TearDown();
    }
    // The last row ended with a TearDown and the test framework calls it once more after the body,
    // so the fixture is set up again.
    SetUp();
}

TEST_F(ShareScreen, FormatsSwitchViewsAndButtonColoursAndShareOnlyLogs) {
    LogTap log;
    auto& share = Open(ScaleMode::AutoHeight, nullptr);
    // Set up as created: only the toolbar shows of the extras; without a picture the message does.
    EXPECT_TRUE(ui.toolbar->activeSelf());
    for (auto* o : {&ui.modal, &ui.statusbar, &ui.logo1, &ui.logo2, &ui.noClipMsg})
        EXPECT_FALSE((*o)->activeSelf());
    EXPECT_TRUE(ui.noImageMsg->activeSelf());
    EXPECT_TRUE(share.staticImage->gameObject().activeSelf());
    rt.RunFrames(1);
    auto colour = [](const ShareUIController::Obj& o) { return o->GetComponent<engine::ui::Image>()->color; };
    EXPECT_EQ(colour(ui.pngButton), share.buttonEnableColor);
    EXPECT_EQ(colour(ui.gifButton), share.buttonDisableColor);
    share.Share();
    EXPECT_TRUE(log.Has("SharePNG failed: no captured screenshot."));

    share.SwitchFormat();
    EXPECT_EQ(share.ImageType, ImageFormat::GIF);
    EXPECT_FALSE(share.staticImage->gameObject().activeSelf());
    EXPECT_TRUE(ui.clipPlayer->activeSelf());
    EXPECT_FALSE(ui.noClipMsg->activeSelf());  // a frame later
    rt.RunFrames(1);
    EXPECT_TRUE(ui.noClipMsg->activeSelf());
    EXPECT_EQ(colour(ui.gifButton), share.buttonEnableColor);
    EXPECT_EQ(colour(ui.pngButton), share.buttonDisableColor);
    share.Share();
    EXPECT_TRUE(log.Has("Sharing feature requires Portkit Pro plugin."));

    // With a picture set, sharing gets past the check for a captured screenshot and reaches the
    // other message.
    share.ImgTex = std::make_shared<engine::render::Texture>(40, 80);
    share.SwitchFormat();
    EXPECT_TRUE(share.staticImage->gameObject().activeSelf());
    EXPECT_FALSE(ui.clipPlayer->activeSelf());
    share.Share();
    // This text is not part of the message logged for the clip, so the line recorded earlier
    // cannot satisfy the check.
    EXPECT_TRUE(log.Has("Sharing feature requires Portkit plugin."));

    // Starts from the opposite state, so both changes must come from ShowToolbar.
    ui.statusbar->SetActive(true);
    ui.toolbar->SetActive(false);
    share.ShowToolbar();
    EXPECT_TRUE(ui.toolbar->activeSelf());
    EXPECT_FALSE(ui.statusbar->activeSelf());
}

TEST_F(Services, ShareMessageNamesTheScoreAndTheAppWithItsTag) {
    auto& go = GameObject::Create("Services");
    auto& score = go.AddComponent<ScoreManager>();
    auto& info = go.AddComponent<AppInfo>();
    auto& sharer = go.AddComponent<ScreenshotSharer>();
    auto& share = GameObject::Create("Share").AddComponent<ShareUIController>();
    info.APP_NAME = "My Game";
    score.Reset();
    score.AddScore(120);
    EXPECT_EQ(share.ConstructShareMessage(), "Awesome! I've just scored 120 in My Game! #MyGame");
    // Placeholders are replaced wherever they occur, here the score twice. The tag drops all
    // spaces of the name, "A B  C" giving #ABC, while the plain name keeps them.
    sharer.shareMessage = "[score]/[score] [#AppName][AppName]";
    info.APP_NAME = "A B  C";
    EXPECT_EQ(share.ConstructShareMessage(), "120/120 #ABCA B  C");
}
