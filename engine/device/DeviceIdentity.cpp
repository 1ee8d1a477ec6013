/*
 * Keeps a random identifier in a small file of the data directory, so that later runs get the same
 * one. DeviceId caches what LoadOrCreate returns, and that relies on LoadOrCreateIdFile, which
 * takes the validity check and the generator as parameters and so serves the advertising id too.
 * When the file cannot be stored, the caller still gets an identifier, but the next run will not
 * find it.
 */
#include "engine/device/DeviceIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"

#ifndef VANTO_VERSION
#define VANTO_VERSION "0.0.0"
#endif

namespace fs = std::filesystem;

namespace engine {

namespace {

bool IsHexId(std::string_view s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string NewDeviceId() {
    return detail::RandomHex(16);
}

// Strips the newline stored after the identifier, which would otherwise fail the exact length
// checks.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// No value means the file could not be opened; an empty file gives an empty string, which the
// caller then rejects as invalid.
std::optional<std::string> ReadSmallFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(256, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

bool WriteFileDurably(const fs::path& p, const std::string& text) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // A short write counts as failure. Syncing here, before the caller links the file, keeps the
    // final name from appearing ahead of its content.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even after a failed
    // write.
    ok = (::close(fd) == 0) && ok;
    if (!ok) ::unlink(p.c_str());
    return ok;
}

}  // namespace

namespace detail {

std::string RandomHex(size_t bytes) {
    std::random_device rd;  // the kernel's random source on Linux
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    // Each 32-bit draw yields four bytes, lowest first, so 16 bytes take four draws and give 32
    // digits.
    for (size_t i = 0; i < bytes; i += 4) {
        uint32_t r = rd();
        for (size_t k = 0; k < 4 && i + k < bytes; ++k, r >>= 8) {
            out += kHex[(r >> 4) & 0xf];
            out += kHex[r & 0xf];
        }
    }
    return out;
}

std::string LoadOrCreateIdFile(const fs::path& dir, const std::string& name, bool (*valid)(std::string_view),
                               std::string (*make)()) {
    const fs::path file = dir / name;
    // Another pass happens only when the link finds the name already taken; that pass then reads
    // the identifier stored there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (auto text = ReadSmallFile(file)) {
            std::string id = Trimmed(*text);
            if (valid(id)) return id;
            const auto stamp = std::chrono::system_clock::now().time_since_epoch() / std::chrono::seconds(1);
            fs::path aside = file;
            aside += ".invalid-" + std::to_string(stamp);
            std::error_code ec;
            fs::rename(file, aside, ec);
            Log::Warning("{} does not hold an identifier; moved to {} and a new one is made", file.string(),
                         aside.string());
            // With the invalid file still in place every link would fail with EEXIST, so retrying
            // is pointless.
            if (ec) break;
        }
        // Written to a private file first, then linked into place: the link fails if another
        // process got there first, and its identifier is the one that stays.
        const std::string id = make();
        fs::path temp = file;
        temp += ".tmp-" + std::to_string(::getpid()) + "-" + RandomHex(4);
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (!WriteFileDurably(temp, id + "\n")) {
            Log::Error("cannot write {}: {}; the identifier holds for this run only", file.string(),
                       std::strerror(errno));
            return id;
        }
        const int linked = ::link(temp.c_str(), file.c_str());
        // Saved at once, because the unlink below may overwrite errno.
        const int linkError = errno;
        ::unlink(temp.c_str());
        if (linked == 0) return id;
        if (linkError != EEXIST) {
            Log::Error("cannot store {}: {}; the identifier holds for this run only", file.string(),
                       std::strerror(linkError));
            return id;
        }
    }
    Log::Error("cannot settle {}; using a fresh identifier for this run", file.string());
    return make();
}

}  // namespace detail

std::string_view DeviceIdentity::Version() {
    return VANTO_VERSION;
}

std::string DeviceIdentity::LoadOrCreate(const fs::path& dataDir) {
    return detail::LoadOrCreateIdFile(dataDir, "device-id", &IsHexId, &NewDeviceId);
}

std::string DeviceIdentity::DeviceId() {
    static std::mutex mutex;
    static fs::path cachedDir;
    static std::string cachedId;
    const fs::path dir = UserDataDir();
    std::lock_guard lock(mutex);
    // The cache holds for one directory and is reloaded when UserDataDir() changes. The lock stays
    // held during the load, so threads calling together get the same identifier, even one that
    // could not be stored.
    if (cachedId.empty() || dir != cachedDir) {
        cachedId = LoadOrCreate(dir);
        cachedDir = dir;
    }
    return cachedId;
}

}  // namespace engine
