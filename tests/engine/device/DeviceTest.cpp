#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/device/AdvertisingId.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/device/LocationService.h"
#include "engine/device/NativePlugin.h"
#include "engine/device/UrlLauncher.h"
#include "engine/store/SettingsStore.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

fs::path FreshDir(const std::string& name) {
    const char* base = std::getenv("VANTO_TEST_TMP");
    fs::path dir = fs::path(base ? base : "/tmp") / "device" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct LogTap {
    LogTap() {
        id = Log::AddSink([this](LogLevel, std::string_view line) { lines.emplace_back(line); });
    }
    ~LogTap() { Log::RemoveSink(id); }
    bool Has(std::string_view text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    int id;
    std::vector<std::string> lines;
};

// Addresses whose characters a shell would act on: they must arrive as one argument, unchanged.
const std::vector<std::string> kAwkwardUrls = {
    "https://example.com/a?q=1;rm -rf ~",
    "https://example.com/$(touch /tmp/vanto-pwned)",
    "http://example.com/`id`?x='y'&z=\"w\"",
    "mailto:help@example.com?subject=Vanto%20[0.1]%20Support&body= a b ",
    "HTTPS://Example.com/with space|pipe>redirect",
};

}  // namespace

TEST(OpenUrl, AcceptsOnlyWebAndMailAddresses) {
    struct Case {
        std::string url;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"https://quorvix.example/withdraw", true},
        {"http://localhost:8080/", true},
        {"mailto:support@example.com", true},
        {"MailTo:x@y.z", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"https:example.com", false},
        {"https:///path", false},
        {"mailto:", false},
        {"example.com", false},
        {"-h", false},
        {" https://example.com", false},
        {"https://example.com/\nInjected line", false},
        {std::string("https://a.b/\0x", 14), false},
    };
    auto fake = std::make_shared<RecordingUrlLauncher>();
    UrlLauncher::Install(fake);
    LogTap tap;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        EXPECT_EQ(CheckUrl(c.url).empty(), c.ok) << c.url;
        EXPECT_EQ(OpenURL(c.url), c.ok) << c.url;
        if (c.ok) expected.push_back(c.url);
    }
    EXPECT_EQ(fake->opened, expected);  // refused addresses never reach the launcher
    EXPECT_TRUE(tap.Has("OpenURL refused: scheme 'file' is not http, https or mailto"));
    for (const auto& line : tap.lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;  // escaped

    // Credentials in an address are passed on but never logged.
    EXPECT_TRUE(OpenURL("https://player:hunter22@example.com/withdraw"));
    EXPECT_FALSE(OpenURL("gopher://player:hunter22@example.com/"));
    for (const auto& line : tap.lines) EXPECT_EQ(line.find("hunter22"), std::string::npos) << line;
    EXPECT_EQ(fake->opened.back(), "https://player:hunter22@example.com/withdraw");

    for (const auto& url : kAwkwardUrls) EXPECT_TRUE(OpenURL(url)) << url;
    EXPECT_EQ(std::vector<std::string>(fake->opened.end() - kAwkwardUrls.size(), fake->opened.end()),
              kAwkwardUrls);
    UrlLauncher::Install(nullptr);
}

TEST(OpenUrl, DesktopLauncherPassesTheAddressAsOneArgumentWithoutAShell) {
    // A stand-in xdg-open first on PATH writes each argument it gets on a line of its own.
    const fs::path dir = FreshDir("xdg");
    const fs::path record = dir / "argv.txt";
    const fs::path script = dir / "xdg-open";
    // A descriptor of ours that is not close-on-exec (as a database or socket may be) must not
    // reach the opener.
    const int ours = ::open((dir / "ours").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(ours, 3);
    {
        std::ofstream s(script);
        s << "#!/bin/sh\nprintf '%s\\n' \"$#\" >> '" << record.string()
          << "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << record.string() << "'; done\n"
          << "[ -e /proc/$$/fd/" << ours << " ] && echo inherited >> '" << record.string() << "'\nexit 0\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    fs::remove("/tmp/vanto-pwned");

    DesktopUrlLauncher launcher;
    std::string expected;
    for (const auto& url : kAwkwardUrls) {
        ASSERT_TRUE(launcher.Open(url)) << url;
        ASSERT_TRUE(launcher.WaitForChildren(5.0));
        expected += "1\n" + url + "\n";
    }
    EXPECT_FALSE(launcher.Open("file:///etc/passwd"));
    {
        LogTap quiet;
        ASSERT_TRUE(launcher.Open("https://player:hunter22@example.com/"));
        ASSERT_TRUE(launcher.WaitForChildren(5.0));
        expected += "1\nhttps://player:hunter22@example.com/\n";
        EXPECT_TRUE(quiet.Has("OpenURL: xdg-open https://********@example.com/"));
        for (const auto& line : quiet.lines) EXPECT_EQ(line.find("hunter22"), std::string::npos) << line;
    }
    setenv("PATH", oldPath.c_str(), 1);

    ::close(ours);
    EXPECT_EQ(ReadAll(record), expected);
    EXPECT_FALSE(fs::exists("/tmp/vanto-pwned"));

    LogTap tap;
    DesktopUrlLauncher missing("vanto-no-such-opener");
    EXPECT_FALSE(missing.Open("https://example.com"));
    EXPECT_TRUE(tap.Has("cannot start vanto-no-such-opener"));
}

TEST(DeviceIdentity, StablePerDataFolderAndRepairedWhenDamaged) {
    const fs::path a = FreshDir("id-a"), b = FreshDir("id-b");
    const std::string first = DeviceIdentity::LoadOrCreate(a);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(DeviceIdentity::LoadOrCreate(a), first);  // a second open reads the same one
    EXPECT_NE(DeviceIdentity::LoadOrCreate(b), first);

    // Through the data folder setting, as the platform reads it.
    setenv("VANTO_DATA_DIR", a.c_str(), 1);
    EXPECT_EQ(DeviceIdentity::DeviceId(), first);
    setenv("VANTO_DATA_DIR", b.c_str(), 1);
    EXPECT_EQ(DeviceIdentity::DeviceId(), DeviceIdentity::LoadOrCreate(b));
    unsetenv("VANTO_DATA_DIR");

    // Processes racing to create the id all end with the one that was stored.
    const fs::path c = FreshDir("id-race");
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s, c] { s = DeviceIdentity::LoadOrCreate(c); });
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, seen[0]);

    // Garbage in the file is moved aside, not trusted and not lost.
    { std::ofstream(a / "device-id", std::ios::trunc) << "not an id; $(evil)"; }
    LogTap tap;
    const std::string repaired = DeviceIdentity::LoadOrCreate(a);
    EXPECT_EQ(repaired.size(), 32u);
    EXPECT_EQ(DeviceIdentity::LoadOrCreate(a), repaired);
    EXPECT_TRUE(tap.Has("does not hold an identifier"));
    int aside = 0;
    for (const auto& e : fs::directory_iterator(a))
        if (e.path().filename().string().starts_with("device-id.invalid-")) {
            ++aside;
            EXPECT_EQ(ReadAll(e.path()), "not an id; $(evil)");
        }
    EXPECT_EQ(aside, 1);

    EXPECT_EQ(DeviceIdentity::kProductName, "Vanto");
    EXPECT_EQ(DeviceIdentity::kPackageIdentifier, "com.vanto.game");
    EXPECT_FALSE(DeviceIdentity::Version().empty());
}

TEST(DeviceIdentity, UnwritableFolderStillGivesAnIdentifier) {
    // A data folder that cannot be made (a file stands in its way), whoever runs the test.
    const fs::path dir = FreshDir("id-blocked");
    std::ofstream(dir / "file") << "x";
    LogTap tap;
    const std::string id = DeviceIdentity::LoadOrCreate(dir / "file" / "data");
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(tap.Has("for this run only"));
}

class LocationTest : public testing::Test {
  protected:
    void SetUp() override {
        store = SettingsStore::Open(FreshDir(testing::UnitTest::GetInstance()->current_test_info()->name()) /
                                    "settings.db");
    }
    DesktopLocationService Make(std::optional<bool> answer, std::optional<LocationFix> fix,
                                float fixSeconds = 1.5f) {
        DesktopLocationOptions o;
        o.promptAnswer = answer;
        o.fix = fix;
        o.fixSeconds = fixSeconds;
        return DesktopLocationService(o, store.get());
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Step();
    }
    Runtime rt;  // 60 frames per virtual second
    std::unique_ptr<SettingsStore> store;
};

TEST_F(LocationTest, GrantedPromptThenAFixAfterInitialising) {
    auto gps = Make(true, LocationFix{51.5, -0.12});
    EXPECT_FALSE(gps.HasPermission());
    EXPECT_EQ(gps.permission(), LocationPermission::NotAsked);
    std::vector<bool> answers;
    gps.RequestPermission([&](bool granted) { answers.push_back(granted); });
    gps.RequestPermission([&](bool granted) { answers.push_back(granted); });  // same open prompt
    EXPECT_TRUE(answers.empty());  // the answer comes later, like the phone's dialog
    Frames(40);
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_TRUE(gps.HasPermission());

    gps.Start();
    EXPECT_EQ(gps.status(), LocationServiceStatus::Initializing);
    EXPECT_FALSE(gps.lastFix());
    Frames(60);  // 1 s
    EXPECT_EQ(gps.status(), LocationServiceStatus::Initializing);
    Frames(40);
    ASSERT_EQ(gps.status(), LocationServiceStatus::Running);
    ASSERT_TRUE(gps.lastFix());
    EXPECT_DOUBLE_EQ(gps.lastFix()->latitude, 51.5);
    EXPECT_DOUBLE_EQ(gps.lastFix()->longitude, -0.12);
    gps.Stop();
    EXPECT_EQ(gps.status(), LocationServiceStatus::Stopped);

    // The answer is stored: a new service (a later run) has the permission without a prompt.
    auto later = Make(false, LocationFix{1, 2});
    EXPECT_TRUE(later.HasPermission());
    bool answered = false;
    later.RequestPermission([&](bool granted) { answered = granted; });
    Frames(1);
    EXPECT_TRUE(answered);
}

TEST_F(LocationTest, DeniedNoFixAndNeverReady) {
    LogTap tap;
    auto denied = Make(std::nullopt, LocationFix{10, 20});  // unset answer: denied
    bool answer = true;
    denied.RequestPermission([&](bool granted) { answer = granted; });
    Frames(40);
    EXPECT_FALSE(answer);
    EXPECT_EQ(denied.permission(), LocationPermission::Denied);
    EXPECT_TRUE(tap.Has("permission prompt for android.permission.ACCESS_FINE_LOCATION"));
    denied.Start();
    EXPECT_EQ(denied.status(), LocationServiceStatus::Failed);
    EXPECT_FALSE(denied.lastFix());

    denied.SetPermission(LocationPermission::Granted);
    auto noFix = Make(true, std::nullopt);
    noFix.Start();
    Frames(100);
    EXPECT_EQ(noFix.status(), LocationServiceStatus::Failed);

    auto never = Make(true, LocationFix{1, 1}, -1.0f);
    never.Start();
    Frames(25 * 60);
    EXPECT_EQ(never.status(), LocationServiceStatus::Initializing);

    // A prompt answered after its service is gone does nothing.
    store->DeleteKey(DesktopLocationService::kPermissionKey);
    {
        auto gone = Make(true, std::nullopt);
        gone.RequestPermission([&](bool) { ADD_FAILURE() << "answer after destruction"; });
    }
    Frames(40);
    EXPECT_EQ(store->GetInt(DesktopLocationService::kPermissionKey, 0), 0);
}

TEST(LocationFixText, ParsesConfiguration) {
    struct Case {
        const char* text;
        bool ok;
        double lat, lon;
    };
    for (Case c : {Case{"51.5,-0.12", true, 51.5, -0.12}, Case{" -33.86 , 151.2 ", true, -33.86, 151.2},
                   Case{"+1,2", true, 1, 2}, Case{"91,0", false, 0, 0}, Case{"0,181", false, 0, 0},
                   Case{"nan,1", false, 0, 0}, Case{"1;2", false, 0, 0}, Case{"1,2x", false, 0, 0},
                   Case{"", false, 0, 0}}) {
        auto fix = ParseLocationFix(c.text);
        ASSERT_EQ(fix.has_value(), c.ok) << c.text;
        if (fix) {
            EXPECT_DOUBLE_EQ(fix->latitude, c.lat);
            EXPECT_DOUBLE_EQ(fix->longitude, c.lon);
        }
    }
}

TEST(NativePlugin, DesktopCallsFailAndAreOnlyLogged) {
    LogTap tap;
    NativePluginBridge::Install(nullptr);
    const std::string cls = "nativeplugin.tzk.com.nativeplagin.NativeWrapper";
    EXPECT_NO_THROW(NativeStaticCall("InitIntercom", {std::string("app"), std::string("key")}, "", cls));
    EXPECT_NO_THROW(NativeStaticCall("LogTournamentToIntercom",
                                     {12, 3.5f, std::string("g"), std::string("Vanto")}, "", cls));
    ASSERT_EQ(tap.lines.size(), 2u);
    EXPECT_TRUE(tap.lines[0].find(".InitIntercom Exception:") != std::string::npos) << tap.lines[0];
    EXPECT_TRUE(tap.lines[0].find("no Android bridge") != std::string::npos) << tap.lines[0];
    EXPECT_TRUE(tap.lines[1].find(".LogTournamentToIntercom Exception:") != std::string::npos)
        << tap.lines[1];
    EXPECT_THROW(NativePluginBridge::Current().CallStatic(cls, "ShowIntercom", {}), NativeCallError);

    // A bridge that works receives the default class, the method and the arguments in order;
    // one that raises anything at all is still only logged, with the class name as given.
    struct Recording : NativePluginBridge {
        std::vector<std::string> calls;
        void CallStatic(std::string_view c, std::string_view m, const std::vector<NativeArg>& args) override {
            if (m == "Boom") throw 42;
            std::string line = std::string(c) + "." + std::string(m);
            for (const auto& a : args)
                line += std::visit(
                    [](const auto& v) {
                        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::string>)
                            return " s:" + v;
                        else
                            return " n:" + std::to_string(v);
                    },
                    a);
            calls.push_back(line);
        }
    };
    auto rec = std::make_shared<Recording>();
    NativePluginBridge::Install(rec);
    NativeStaticCall("RegisterIntercomUserWithId",
                     {std::string("7"), std::string("uid"), std::string("Vanto")}, "", cls);
    NativeStaticCall("Boom", {}, "other.Class", cls);
    ASSERT_EQ(rec->calls.size(), 1u);
    EXPECT_EQ(rec->calls[0], cls + ".RegisterIntercomUserWithId s:7 s:uid s:Vanto");
    EXPECT_TRUE(tap.Has("other.Class.Boom Exception:unknown error"));
    NativePluginBridge::Install(nullptr);
}

TEST(AdvertisingId, AnsweredLaterAndStablePerInstallation) {
    const fs::path dir = FreshDir("adid");
    setenv("VANTO_DATA_DIR", dir.c_str(), 1);
    Runtime rt;
    std::vector<std::string> ids;
    auto ask = [&] {
        EXPECT_TRUE(AdvertisingIdProvider::Current().Request(
            [&](const std::string& id, bool tracking, const std::string& error) {
                EXPECT_TRUE(tracking);
                EXPECT_EQ(error, "");
                ids.push_back(id);
            }));
    };
    ask();
    EXPECT_TRUE(ids.empty());
    rt.Step();
    ask();
    rt.Step();
    unsetenv("VANTO_DATA_DIR");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0].size(), 36u);
    EXPECT_EQ(ids[0][8], '-');
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_NE(ids[0].substr(0, 8), DeviceIdentity::LoadOrCreate(dir).substr(0, 8));  // not the device id
}
