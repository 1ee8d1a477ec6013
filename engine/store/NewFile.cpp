/*
 * Tries the given ways of putting a finished file under a new name, in order, until one succeeds
 * or fails for a reason that another way could not cure. errno carries the outcome between the
 * steps: each way leaves its cause there, and Unsupported reads it to choose between going on and
 * giving up.
 */
#include "engine/store/NewFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine::storedetail {

namespace {

// An error that says this way does not exist on this file system (another way may).
bool Unsupported(int err) {
    return err == EMLINK || err == EPERM || err == ENOSYS || err == EOPNOTSUPP || err == EINVAL ||
           err == EXDEV;
}

bool Copy(const std::filesystem::path& from, const std::filesystem::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        // Kept because close may change errno, which the caller reads to tell EEXIST from other
        // failures.
        const int e = errno;
        ::close(in);
        errno = e;
        return false;
    }
    // The umask can take bits away from the mode given to open; fchmod sets exactly 0600.
    bool ok = ::fchmod(out, 0600) == 0;
    char buf[4096];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write may take fewer bytes than asked: after 1000 of 4096, the next one starts at buf
        // + 1000 with 3096 left.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
    }
    ok = ok && ::fsync(out) == 0;
    // Read before close and unlink can change errno. EIO covers a failure that set none, such as a
    // write that took 0 bytes.
    const int e = ok ? 0 : (errno ? errno : EIO);
    ::close(in);
    ::close(out);
    if (!ok) {
        ::unlink(to.c_str());  // ours: created exclusively above
        errno = e;
    }
    return ok;
}

}  // namespace

std::vector<PublishWay> PublishWays() {
#ifdef __EMSCRIPTEN__
    return {PublishWay::ExclusiveCopy};
#else
    return {PublishWay::HardLink, PublishWay::NoReplaceRename};
#endif
}

bool PublishNoClobber(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::span<const PublishWay> ways) {
    // The answer for an empty list of ways, where the loop sets nothing.
    errno = ENOSYS;
    for (const PublishWay way : ways) {
        bool done = false;
        switch (way) {
            case PublishWay::HardLink:
                done = ::link(from.c_str(), to.c_str()) == 0;
                break;
            case PublishWay::NoReplaceRename:
#ifdef __EMSCRIPTEN__
                errno = ENOSYS;
#else
                done = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#endif
                break;
            case PublishWay::ExclusiveCopy:
                done = Copy(from, to);
                break;
        }
        if (done) return true;
        if (!Unsupported(errno)) return false;  // EEXIST, or a real failure: no other way helps
    }
    return false;
}

}  // namespace engine::storedetail
