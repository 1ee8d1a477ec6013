#pragma once
// Publishing a finished file under its name without ever replacing what is there: the stores'
// way to create a file (the protected store's key) that is either absent or whole, where a file
// another process created first wins. Internal to engine/store.
#include <filesystem>
#include <span>
#include <vector>

namespace engine::storedetail {

enum class PublishWay {
    HardLink,         // link(): atomic, never replaces
    NoReplaceRename,  // renameat2(RENAME_NOREPLACE): the same, on file systems without hard links
    ExclusiveCopy,    // a copy into a file created with O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600
};

// The ways this build tries, in order. Natively a hard link, else a rename that never replaces.
// WebAssembly has neither (emscripten's link() always fails with EMLINK, its rename replaces):
// there it is the exclusive copy, which still never replaces nor follows a link, but which a
// crash can leave short: a reader then finds a damaged file (the protected store moves it aside
// and makes a new key).
std::vector<PublishWay> PublishWays();

// Gives the whole file `from` the name `to` only when `to` is free, by the first of `ways` this
// file system supports. True when it did; false with errno set otherwise (EEXIST when something,
// a dangling link included, is at `to`). `from` is left for the caller to remove (a rename has
// moved it already).
bool PublishNoClobber(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::span<const PublishWay> ways);

}  // namespace engine::storedetail
