#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/store/NewFile.h"
#include "tests/engine/store/StoreTestUtil.h"

using engine::storedetail::PublishNoClobber;
using engine::storedetail::PublishWay;
using namespace storetest;

namespace {

unsigned Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

}  // namespace

// Every way a finished file is published, the WebAssembly build's exclusive copy included: the
// name gets the whole file, owner-only; a file, a link or a dangling link already there is never
// replaced nor followed.
TEST(NewFile, PublishingNeverReplacesNorFollowsWhatIsThere) {
    const struct {
        const char* name;
        std::vector<PublishWay> ways;
    } wayCases[] = {
        {"hard link", {PublishWay::HardLink}},
        {"rename that does not replace", {PublishWay::NoReplaceRename}},
        {"exclusive copy", {PublishWay::ExclusiveCopy}},
        {"this build's ways", engine::storedetail::PublishWays()},
    };
    const std::string bytes(100000, 'k');  // more than one copy buffer
    for (const auto& w : wayCases) {
        SCOPED_TRACE(w.name);
        const fs::path dir = FreshDir() / w.name;
        fs::create_directories(dir);
        const fs::path tmp = dir / "key.tmp", key = dir / "key";
        WriteAll(tmp, bytes);
        ASSERT_EQ(::chmod(tmp.c_str(), 0600), 0);

        ASSERT_TRUE(PublishNoClobber(tmp, key, w.ways)) << std::strerror(errno);
        EXPECT_TRUE(ReadAll(key) == bytes);
        EXPECT_EQ(Mode(key), 0600u);

        // Taken names: a file, a link to a file, a link to nowhere (whose target must not appear).
        fs::remove(tmp);  // after a hard link it is the key itself
        WriteAll(tmp, "new");
        const fs::path victim = dir / "victim", nowhere = dir / "nowhere";
        WriteAll(victim, "theirs");
        fs::create_symlink(victim, dir / "link");
        fs::create_symlink(nowhere, dir / "dangling");
        for (const char* taken : {"key", "link", "dangling"}) {
            SCOPED_TRACE(taken);
            errno = 0;
            EXPECT_FALSE(PublishNoClobber(tmp, dir / taken, w.ways));
            EXPECT_EQ(errno, EEXIST);
        }
        EXPECT_TRUE(ReadAll(key) == bytes);
        EXPECT_EQ(ReadAll(victim), "theirs");
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
    }
}
