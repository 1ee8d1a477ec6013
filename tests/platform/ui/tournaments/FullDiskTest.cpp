// A full disk under the stores, for real: the data folder on a small file system of its own (a
// tmpfs in a mount namespace of this test's process) that is then filled to the last block, so
// the stores' writes fail with ENOSPC. The player is told in words, the match is played and its
// score saved all the same, and what the stores held before the disk filled is all still there.
#include "tests/platform/ui/tournaments/LeaderboardTestSupport.h"

#include "engine/store/SettingsStore.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/facade/EmbeddedServer.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace platformtest {
namespace {

namespace fs = std::filesystem;
using platform::QuorvixPrefs;

class FullDiskTest : public LeaderboardFixture {
  protected:
    FullDiskTest() {
        // No interstitial after a free match: the windows are what this is about.
        auto config = nlohmann::json::parse(platform::EmbeddedServer::DefaultConfigJson());
        config["gameAdSettings"]["f2pGamesPlayed"] = 0;
        serverOptions_.configJson = config.dump();
    }
    void SetUp() override {
        // Mounts made after this are seen by this process alone (and gone with it).
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "no mount namespace of its own here: " << std::strerror(errno);
        LeaderboardFixture::SetUp();
        fixtureUp_ = true;
        disk_ = dir_ / "disk";
        fs::create_directories(disk_);
        if (::mount("tmpfs", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0700") != 0)
            GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
        mounted_ = true;
        engine::Prefs::Install(engine::SettingsStore::Open(disk_ / "settings.db"),
                               engine::ProtectedStore::Open(disk_ / "secure"));
    }
    void TearDown() override {
        if (fixtureUp_) LeaderboardFixture::TearDown();  // closes the stores first
        if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
    }

    // Writes a file until the file system has no block left; true when it ended with ENOSPC.
    bool FillDisk() {
        const int fd = ::open((disk_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return false;
        std::vector<char> block(64 * 1024, 'f');
        int err = 0;
        for (size_t size = block.size(); size > 0; size /= 2)
            while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
            }
        err = errno;
        ::close(fd);
        return err == ENOSPC;
    }

    // What the stores on the disk hold, read through stores opened afresh on its files.
    struct Held {
        int userId;
        std::string username, access, refresh;
        bool operator==(const Held&) const = default;
    };
    Held OnDisk() const {
        auto settings = engine::SettingsStore::Open(disk_ / "settings.db");
        auto secrets = engine::ProtectedStore::Open(disk_ / "secure");
        return {settings->GetInt(QuorvixPrefs::Keys::UserId, 0),
                settings->GetString(QuorvixPrefs::Keys::Username, ""),
                secrets->Get(QuorvixPrefs::Keys::AccessToken, ""), secrets->Get(QuorvixPrefs::Keys::RefreshToken, "")};
    }
    std::vector<std::string> MovedAside() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(disk_))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path().string());
        return out;
    }

    fs::path disk_;
    bool fixtureUp_ = false, mounted_ = false;
};

TEST_F(FullDiskTest, WritesThatDoNotFitAreSaidInWordsTheMatchPlaysOnAndNothingStoredIsLost) {
    // A first match with room on the disk: the guest's session and name are stored.
    const int id = ToLobby();
    content::flows::JoinMatch(flow(), id);
    const int first = content::flows::PlayRun(flow(), 7, 0);
    content::flows::AtLeaderboard(flow());
    const Held before = OnDisk();
    ASSERT_NE(before.userId, 0);
    ASSERT_FALSE(before.access.empty());
    ASSERT_FALSE(flow().PopupShown());

    ASSERT_TRUE(FillDisk()) << "the file system did not fill";
    // A second match on the full disk: the entry's session, the unsent score's outbox and the
    // game's own settings are written as it goes, and none of that fits.
    flow().Tap(content::flows::PathIn(Board().gameObject(), Board().continueBtn->gameObject()));
    const int saved = Exchanges("/save_game_scores", 200);
    Board().PlayAgainBtn_Click();
    const int second = content::flows::PlayRun(flow(), 8, 0);
    const std::string told = flow().DismissPopup("ERROR");
    EXPECT_NE(told.find("Your progress cannot be saved on this device"), std::string::npos) << told;
    EXPECT_NE(told.find("(the device's storage is full)"), std::string::npos) << told;
    auto& board = content::flows::AtLeaderboard(flow());
    EXPECT_GT(Exchanges("/save_game_scores", 200), saved) << "the score of the match on the full disk is saved";
    EXPECT_NE(content::flows::OwnRow(*board.HighScoreView).find(" | " + std::to_string(std::max(first, second)) + " | "),
              std::string::npos);
    EXPECT_FALSE(QuorvixPrefs::AccessToken().empty()) << "the session goes on in memory";
    // Told once: the writes that fail after it bring no second popup.
    engine::Prefs::Settings().SetInt("AfterTheNotice", 1);
    flow().Frames(10);
    EXPECT_FALSE(flow().PopupShown());
    EXPECT_EQ(engine::Prefs::Settings().GetInt("AfterTheNotice", 0), 1);

    // On the disk: everything from before, and no store taken for damaged and moved aside.
    EXPECT_TRUE(OnDisk() == before);
    EXPECT_EQ(MovedAside(), std::vector<std::string>{});
    // With room again the same files take writes.
    fs::remove(disk_ / "filler");
    auto settings = engine::SettingsStore::Open(disk_ / "settings.db");
    settings->SetInt("AfterTheDiskFilled", 1);
    EXPECT_EQ(settings->GetInt(QuorvixPrefs::Keys::UserId, 0), before.userId);
}

}  // namespace
}  // namespace platformtest
