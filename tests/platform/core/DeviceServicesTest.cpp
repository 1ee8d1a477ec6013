// The device services of the platform client on a headless runtime: the one-shot location, the
// support-chat plug-in calls, and the services the facade reaches at start and after a login
// once InstallDeviceServices has run. Scripted device services stand in for the phone's.
#include "content/platform/PlatformTemplates.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/device/DeviceIdentity.h"
#include "platform/core/DeviceInfo.h"
#include "platform/facade/DeviceServices.h"
#include "platform/facade/PlatformServices.h"
#include "platform/facade/Quorvix.h"
#include "platform/facade/QuorvixGPS.h"
#include "platform/facade/QuorvixManager.h"
#include "platform/core/QuorvixNativeWrapper.h"
#include "platform/ui/shell/QuorvixUI.h"
#include "sdk/push/PushNotifications.h"
#include "tests/platform/PlatformTestStores.h"
#include "tests/platform/core/DeviceFakes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Quorvix;
using platform::QuorvixGPS;
using platform::QuorvixNativeWrapper;
using platformtest::LogTap;

constexpr double kFrame = 0.25;  // seconds per virtual frame: one-second waits end on a frame
// Held as a std::string so that the expected call texts can be put together with +, as in kPlugin
// + ".ShowIntercom()".
const std::string kPlugin(QuorvixNativeWrapper::m_NativeAndroidClassName);

// Fixture that puts scripted location, plug-in, advertising-id and push services behind the
// process-wide installation points, then runs the platform on a virtual clock. A test scripts the
// fakes, calls CreatePlatform, lets frames pass with RunSeconds or Step, and then reads the
// counters and call lists of the fakes.
class DeviceServicesTest : public platformtest::StoresFixture {
  protected:
    // Order matters here. The current services and the support-chat hook are copied before
    // InstallDeviceServices runs, so that TearDown can put back what stood before the test. The
    // runtime exists before any platform object is instantiated.
    void SetUp() override {
        StoresFixture::SetUp();
        // Points the data directory into the test's own folder, so the device identity is created
        // there and not in a real installation.
        setenv("VANTO_DATA_DIR", (dir_ / "data").c_str(), 1);
        savedServices_ = platform::PlatformServices::Current();
        savedSupportChat_ = platform::QuorvixUI::openSupportChat;
        engine::LocationService::Install(location_);
        engine::NativePluginBridge::Install(bridge_);
        engine::AdvertisingIdProvider::Install(adid_);
        sdk::PushNotifications::Install(push_);
        // With the virtual clock time moves only as frames are run, 0.25 s for each, so a
        // 25-second wait costs 100 frames and no real waiting.
        rt_ = std::make_unique<engine::Runtime>(engine::RuntimeOptions{engine::ClockKind::Virtual, kFrame});
        platform::InstallDeviceServices();
    }
    // Undoes SetUp. The runtime goes first, while the fakes are still installed, so that whatever
    // is torn down with it still finds them. The installation points are process-wide, so a fake
    // left behind would leak into the next test.
    void TearDown() override {
        rt_.reset();
        platform::PlatformServices::Current() = savedServices_;
        platform::QuorvixUI::openSupportChat = savedSupportChat_;
        engine::LocationService::Install(nullptr);
        engine::NativePluginBridge::Install(nullptr);
        engine::AdvertisingIdProvider::Install(nullptr);
        sdk::PushNotifications::Install(nullptr);
        unsetenv("VANTO_DATA_DIR");
        StoresFixture::TearDown();
    }

    // The platform's core objects as the game's bridge creates them.
    void CreatePlatform() {
        platform::PlatformConfig c;
        // A loopback address, so a request made by the platform objects stays on this machine.
        c.customDeployment = "http://127.0.0.1:9";
        c.androidIntercomAppId = "chat-app";
        c.androidIntercomAppKey = "chat-key";
        c.pushNotificationKey = "push-app";
        sdk_ = content::QuorvixSdkTemplate(c);
        engine::Instantiate(*sdk_);
        // Creation has to set both singletons at once, without a frame being run, because the
        // tests use them right after this call.
        ASSERT_NE(Quorvix::Instance(), nullptr);
        ASSERT_NE(QuorvixGPS::Instance(), nullptr);
    }
    // Adding 0.5 before the cast rounds to the nearest whole frame: 3 s gives 12.5, cut to 12
    // frames. Without it a quotient just under a whole number would lose a frame.
    void RunSeconds(double seconds) { rt_->RunFrames(static_cast<int>(seconds / kFrame + 0.5)); }
    // Facade and GPS dereference the singletons unchecked, so CreatePlatform must have succeeded
    // first.
    Quorvix& Facade() { return *Quorvix::Instance(); }
    QuorvixGPS& GPS() { return *QuorvixGPS::Instance(); }

    // The fakes are shared with the installation points, so a test can change the script or read
    // the counters after SetUp has handed them over.
    std::shared_ptr<platformtest::ScriptedLocationService> location_ =
        std::make_shared<platformtest::ScriptedLocationService>();
    std::shared_ptr<platformtest::RecordingNativeBridge> bridge_ =
        std::make_shared<platformtest::RecordingNativeBridge>();
    std::shared_ptr<platformtest::ScriptedAdvertisingId> adid_ =
        std::make_shared<platformtest::ScriptedAdvertisingId>();
    std::shared_ptr<sdk::ScriptedPushNotifications> push_ =
        std::make_shared<sdk::ScriptedPushNotifications>();
    std::unique_ptr<engine::Runtime> rt_;
    std::shared_ptr<engine::Template> sdk_;
    platform::PlatformServices savedServices_;
    std::function<void()> savedSupportChat_;
    // A member, so it collects log lines before CreatePlatform runs and the lines of the facade's
    // start are caught too.
    LogTap log_;
};

TEST(QuorvixGPSFormat, TwoGeneralFormatFloatsJoinedByAComma) {
    struct Case {
        double lat, lon;
        const char* text;
    };
    // The text follows the float's seven digits, without trailing zeros. -179.99999 needs eight
    // digits, so it rounds to -180.0000 and is written as -180. 0.00001 switches to the exponent
    // form with a capital E and a two-digit exponent.
    const Case cases[] = {
        {51.5, -0.12, "51.5,-0.12"},
        {-33.8688, 151.2093, "-33.8688,151.2093"},
        {48.858370, 2.294481, "48.85837,2.294481"},  // 7 significant digits of a 32-bit float
        {0, -179.99999, "0,-180"},
        {0.00001, 90, "1E-05,90"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuorvixGPS::FormatLocation(c.lat, c.lon), c.text);
}

TEST_F(DeviceServicesTest, FacadeStartTakesTheFixWithoutPrompting) {
    // Set before CreatePlatform, because the facade starts its own location task as part of its
    // creation.
    location_->granted = true;
    CreatePlatform();
    // Still empty, since the task does its work on later frames.
    EXPECT_EQ(Facade().GPSLocation, "");
    RunSeconds(3);
    EXPECT_EQ(Facade().GPSLocation, "51.5,-0.12");
    EXPECT_EQ(platform::DeviceInfo::GPSLocation(), "51.5,-0.12");  // the request header's value
    EXPECT_EQ(location_->prompts, 0);
    // One start matched by one stop: the service is switched off again once the fix has been
    // taken.
    EXPECT_EQ(location_->starts, 1);
    EXPECT_EQ(location_->stops, 1);
    EXPECT_EQ(log_.Count("CheckPermition"), 1);
    EXPECT_EQ(log_.StartingWith("GPSLocation - "), std::vector<std::string>{"GPSLocation - 51.5,-0.12"});
}

TEST_F(DeviceServicesTest, WithoutPermissionNoTaskRunsAndTheLocationStays) {
    CreatePlatform();
    Facade().GPSLocation = "1,2";
    // A second task beside the facade's own. The argument false means that a missing permission
    // must not lead to a prompt.
    GPS().Init(false);
    EXPECT_EQ(log_.Count("CheckPermition"), 0);  // on the next frame
    // Longer than the 20 one-second waits a task can make, so a task that had wrongly gone on to
    // wait would be finished and would show in the log.
    RunSeconds(25);
    EXPECT_EQ(log_.Count("CheckPermition"), 2);  // the facade's start and ours
    EXPECT_EQ(location_->prompts, 0);
    EXPECT_EQ(location_->starts, 0);
    // Without permission a task ends before the line that reports the location, whereas a timeout
    // or a failure still writes it.
    EXPECT_TRUE(log_.StartingWith("GPSLocation - ").empty());
    EXPECT_EQ(Facade().GPSLocation, "1,2");
}

TEST_F(DeviceServicesTest, PromptAnsweredLaterWaitsForTheNextInit) {
    CreatePlatform();
    // Lets the facade's own start run out without permission, so that what follows comes from the
    // explicit Init calls.
    RunSeconds(1);
    GPS().Init(true);
    // The prompt is shown inside Init itself, before another frame is run.
    EXPECT_EQ(location_->prompts, 1);
    RunSeconds(1);
    location_->AnswerPrompts(true);
    // The answer alone starts nothing: even after 25 s the service has not been started, because
    // the task that prompted does not wait for the user.
    RunSeconds(25);
    EXPECT_EQ(location_->starts, 0);
    EXPECT_EQ(Facade().GPSLocation, "");

    GPS().Init(true);  // granted now: no second prompt
    RunSeconds(3);
    EXPECT_EQ(location_->prompts, 1);
    EXPECT_EQ(location_->starts, 1);
    EXPECT_EQ(Facade().GPSLocation, "51.5,-0.12");
}

TEST_F(DeviceServicesTest, TimeoutsAndFailuresLeaveTheLocationAsItWas) {
    struct Case {
        const char* name;
        double initialisingSeconds;
        bool fails;
        bool hasFix;
        const char* expected;
    };
    // The limit is 20 waits of one second. Ready at 18.5 s is noticed when the 19th wait ends at
    // 19 s, and the fix is taken. Ready at 19.5 s is noticed only when the 20th wait ends, which
    // already counts as a timeout, so 10,20 stays. A negative time stands for a service that never
    // becomes ready.
    const Case cases[] = {
        {"ready within the 19th wait", 18.5, false, true, "51.5,-0.12"},
        {"ready only after the 20th wait", 19.5, false, true, "10,20"},
        {"never ready", -1, false, true, "10,20"},
        {"failed", 1.5, true, true, "10,20"},
        {"running without a fix", 1.5, false, false, "10,20"},
    };
    location_->granted = true;
    // Without a fix the facade's start cannot write a location. Its task is over before the loop,
    // so each case sees just the task it begins itself.
    location_->fix.reset();
    CreatePlatform();
    RunSeconds(3);  // the facade's start: no fix
    // Read after the facade's own stop, so the count goes up by exactly one for each case.
    int stops = location_->stops;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A value that no fix in the table produces, so a kept location can be told from a fresh
        // one.
        Facade().GPSLocation = "10,20";
        location_->initialisingSeconds = c.initialisingSeconds;
        location_->fails = c.fails;
        location_->fix = c.hasFix ? std::optional(engine::LocationFix{51.5, -0.12}) : std::nullopt;
        log_.lines.clear();
        GPS().Init(false);
        // Outlasts the 20 waits, so the task is over before the next case changes the script.
        RunSeconds(25);
        EXPECT_EQ(Facade().GPSLocation, c.expected);
        // The closing line is logged on failure too, and then it carries the old location.
        EXPECT_EQ(log_.StartingWith("GPSLocation - "),
                  std::vector<std::string>{std::string("GPSLocation - ") + c.expected});
        EXPECT_EQ(location_->stops, ++stops);  // stopped whatever came of it
    }
}

TEST_F(DeviceServicesTest, ARunningTaskIsNotStoppedByTheNextOne) {
    location_->granted = true;
    // Ready after 3 s, while the second task begins at 2 s, so the two overlap. Each must make its
    // own start and stop and write its own closing line, giving two of each.
    location_->initialisingSeconds = 3;
    CreatePlatform();
    RunSeconds(2);  // the facade's task waits
    GPS().Init(false);
    RunSeconds(10);
    EXPECT_EQ(location_->starts, 2);
    EXPECT_EQ(location_->stops, 2);
    EXPECT_EQ(log_.StartingWith("GPSLocation - ").size(), 2u);
    EXPECT_EQ(Facade().GPSLocation, "51.5,-0.12");
}

TEST(QuorvixNativeWrapper, EachOperationCallsItsPluginMethodWithItsArguments) {
    auto bridge = std::make_shared<platformtest::RecordingNativeBridge>();
    engine::NativePluginBridge::Install(bridge);
    struct Case {
        std::function<void()> call;
        std::string expected;
    };
    // The recorder marks arguments by type: s for text, i for a whole number, f for a float. The
    // plug-in's method names are not always those of the wrapper: RegisterUserWithUserId calls
    // RegisterIntercomUserWithId and LogoutFromIntercom calls LogOut. A wrong name would only show
    // on a device, since the call is looked up by text.
    const std::vector<Case> cases = {
        {[] { QuorvixNativeWrapper::InitIntercom("app", "key"); }, R"(InitIntercom(s:"app", s:"key"))"},
        {[] { QuorvixNativeWrapper::RegisterUserWithUserId("42", "vanto", "Vanto"); },
         R"(RegisterIntercomUserWithId(s:"42", s:"vanto", s:"Vanto"))"},
        {[] { QuorvixNativeWrapper::UpdateUsernameToIntercom("Ann"); },
         R"(UpdateUsernameToIntercom(s:"Ann"))"},
        {[] { QuorvixNativeWrapper::ShowIntercom(); }, "ShowIntercom()"},
        {[] { QuorvixNativeWrapper::HideIntercom(); }, "HideIntercom()"},
        {[] { QuorvixNativeWrapper::ShowIntercomIfUnreadMessages(); }, "ShowIntercomIfUnreadMessages()"},
        {[] { QuorvixNativeWrapper::LogTournamentToIntercom(12, 3.5f, "vanto", "Vanto"); },
         R"(LogTournamentToIntercom(i:12, f:3.5, s:"vanto", s:"Vanto"))"},
        {[] { QuorvixNativeWrapper::LogoutFromIntercom(); }, "LogOut()"},
    };
    for (const auto& c : cases) {
        bridge->calls.clear();
        c.call();
        EXPECT_EQ(bridge->calls, std::vector<std::string>{kPlugin + "." + c.expected});
    }
    bridge->calls.clear();
    // The third argument replaces the class name that the operations above use.
    QuorvixNativeWrapper::StaticCall("Ping", {7}, "other.Plugin");
    EXPECT_EQ(bridge->calls, std::vector<std::string>{"other.Plugin.Ping(i:7)"});
    // This test has no fixture to clean up after it, so it removes the bridge itself.
    engine::NativePluginBridge::Install(nullptr);
}

TEST(QuorvixNativeWrapper, WithoutTheAndroidBridgeEveryCallIsALoggedNoOp) {
    engine::NativePluginBridge::Install(nullptr);
    LogTap log;
    // The exception raised for the missing bridge is caught in the wrapper and becomes one log
    // line for each call, so callers need no platform check.
    EXPECT_NO_THROW(QuorvixNativeWrapper::InitIntercom("app", "secret-app-key"));
    EXPECT_NO_THROW(QuorvixNativeWrapper::LogoutFromIntercom());
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], ".InitIntercom Exception:no Android bridge on this platform (class " + kPlugin +
                                ", method InitIntercom)");
    EXPECT_EQ(log.lines[1],
              ".LogOut Exception:no Android bridge on this platform (class " + kPlugin + ", method LogOut)");
    // The line names the class and the method but not the arguments, which keeps the app key out
    // of the log.
    for (const auto& l : log.lines) EXPECT_EQ(l.find("secret-app-key"), std::string::npos);
}

TEST_F(DeviceServicesTest, FacadeStartAndLoginHandOverReachTheInstalledServices) {
    push_->subscriptionUserId = "sub-1";
    CreatePlatform();
    // Facade creation: support chat initialised with the configured credentials, push
    // initialised, advertising id asked for (answered on a later frame).
    EXPECT_EQ(bridge_->calls,
              std::vector<std::string>{kPlugin + R"(.InitIntercom(s:"chat-app", s:"chat-key"))"});
    EXPECT_EQ(push_->appIds, std::vector<std::string>{"push-app"});
    EXPECT_EQ(adid_->requests, 1);
    EXPECT_EQ(Facade().AdvertisingID, "");
    // One frame is enough to deliver the advertising id that was asked for at creation.
    rt_->Step();
    EXPECT_EQ(Facade().AdvertisingID, "ad-1");

    // Drops the InitIntercom call of the start, so the comparison below sees the login alone.
    bridge_->calls.clear();
    Facade().ReportUserLoggedIn("42");
    EXPECT_EQ(push_->prompts, 1);
    EXPECT_EQ(push_->externalUserIds, std::vector<std::string>{"42"});
    EXPECT_EQ(bridge_->calls, std::vector<std::string>{
                                  kPlugin + R"(.RegisterIntercomUserWithId(s:"42", s:"vanto", s:"Vanto"))"});
    // Registration hands the new id to push just as a login does, but the permission prompt is not
    // repeated.
    Facade().ReportUserRegistered("43");  // prompted once already
    EXPECT_EQ(push_->prompts, 1);
    EXPECT_EQ(push_->externalUserIds, (std::vector<std::string>{"42", "43"}));

    bridge_->calls.clear();
    platform::QuorvixUI::Instance()->OpenIntercom();  // the support button
    EXPECT_EQ(bridge_->calls, std::vector<std::string>{kPlugin + ".ShowIntercom()"});
}

TEST_F(DeviceServicesTest, RequestHeadersReadTheInstalledSource) {
    push_->subscriptionUserId = "sub-1";
    location_->granted = true;
    CreatePlatform();
    RunSeconds(3);
    EXPECT_EQ(platform::DeviceInfo::NotificationID(), "");  // not prompted yet, though it has an id
    // Login shows the push prompt, and from then on the subscription id is given out.
    Facade().ReportUserLoggedIn("42");
    EXPECT_EQ(platform::DeviceInfo::NotificationID(), "sub-1");
    EXPECT_EQ(platform::DeviceInfo::AdvertisingID(), "ad-1");
    EXPECT_EQ(platform::DeviceInfo::GPSLocation(), "51.5,-0.12");
    const std::string deviceId = platform::DeviceInfo::DeviceToken();
    EXPECT_EQ(deviceId.size(), 32u);
    // Loading from the directory that VANTO_DATA_DIR names must return the same 32 characters,
    // which shows that the token is the stored identity and not a fresh value.
    EXPECT_EQ(deviceId, engine::DeviceIdentity::LoadOrCreate(dir_ / "data"));
    EXPECT_EQ(platform::DeviceInfo::PackageIdentifier(), "com.vanto.game");
    EXPECT_EQ(platform::DeviceInfo::Platform(), "Android");
}

TEST_F(DeviceServicesTest, AdvertisingIdAnswersArriveOnALaterFrame) {
    struct Case {
        bool available;
        std::string error;
        std::string id, expectedError;
    };
    // Either the id or the error is filled, not both. In the second case the fake still has its
    // id, yet the error wins and the id arrives empty.
    const Case cases[] = {
        {true, "", "ad-1", ""},
        {true, "tracking limited", "", "tracking limited"},
        {false, "", "", "no advertising identifier on this platform"},
    };
    for (const auto& c : cases) {
        adid_->available = c.available;
        adid_->error = c.error;
        std::vector<std::string> answers;
        // The callback holds a reference to this iteration's answers, so the answer has to arrive
        // before the iteration ends. The Step below sees to that.
        platform::PlatformServices::Current().requestAdvertisingId(
            [&](const std::string& id, const std::string& error) { answers.push_back(id + "|" + error); });
        // Nothing may be answered inside the call itself, so a caller can finish its own setup
        // first.
        EXPECT_TRUE(answers.empty());
        rt_->Step();
        EXPECT_EQ(answers, std::vector<std::string>{c.id + "|" + c.expectedError});
    }
}

// The desktop stand-ins themselves, as the vanto program runs them: the support chat is only
// logged, push and location keep their state in the settings store, the advertising id is a
// per-installation one.
TEST_F(DeviceServicesTest, DesktopServicesOverAFacadeStartAndALogin) {
    // SetUp has already run InstallDeviceServices, so these replacements take effect only because
    // its services look up the installed provider when they are called. They must come before
    // CreatePlatform, which initialises support chat and push at once.
    engine::NativePluginBridge::Install(nullptr);
    engine::AdvertisingIdProvider::Install(nullptr);
    sdk::PushNotifications::Install(std::make_shared<sdk::DesktopPushNotifications>(nullptr, true));
    engine::DesktopLocationOptions where;
    where.fix = engine::LocationFix{-33.8688, 151.2093};
    auto desktopLocation = std::make_shared<engine::DesktopLocationService>(where);
    desktopLocation->SetPermission(engine::LocationPermission::Granted);  // answered on an earlier run
    engine::LocationService::Install(desktopLocation);

    CreatePlatform();
    RunSeconds(3);
    const std::string noBridge =
        " Exception:no Android bridge on this platform (class " + kPlugin + ", method ";
    EXPECT_TRUE(log_.Has(".InitIntercom" + noBridge + "InitIntercom)"));
    for (const auto& l : log_.lines) EXPECT_EQ(l.find("chat-key"), std::string::npos) << l;
    EXPECT_TRUE(log_.Has("Push: initialised with app id push-app"));
    EXPECT_EQ(Facade().AdvertisingID.size(), 36u);
    EXPECT_EQ(Facade().GPSLocation, "-33.8688,151.2093");
    // The second dash is the minus sign of the latitude.
    EXPECT_TRUE(log_.Has("GPSLocation - -33.8688,151.2093"));
    EXPECT_EQ(platform::DeviceInfo::NotificationID(), "");

    Facade().ReportUserLoggedIn("42");
    RunSeconds(1);
    EXPECT_TRUE(log_.Has("Push: permission prompt shown"));
    EXPECT_TRUE(log_.Has("Push: external user id 42"));
    EXPECT_TRUE(log_.Has(".RegisterIntercomUserWithId" + noBridge + "RegisterIntercomUserWithId)"));
    EXPECT_EQ(platform::DeviceInfo::NotificationID(), sdk::PushNotifications::Current().SubscriptionUserId());
    // The comparison above would also hold for two empty texts, so the id has to be checked for
    // content as well.
    EXPECT_FALSE(platform::DeviceInfo::NotificationID().empty());
    EXPECT_EQ(platform::DeviceInfo::AdvertisingID(), Facade().AdvertisingID);
}

}  // namespace
