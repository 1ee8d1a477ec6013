/*
 * Gets the path of a picture and turns it into a texture. Picker::Current hands out the picker to
 * use; the caller starts it with Begin, asks Poll until it answers, and can pass the path to
 * LoadPicture, which checks the file in growing order of cost before decoding and shrinking it.
 * The zenity picker keeps its running dialog as a child process id and the read end of a pipe.
 * Begin sets both, and Poll or Finish puts them back to -1, which is how the other calls know that
 * no dialog is running.
 */
#include "sdk/gallery/GalleryPicker.h"

#include "engine/core/Log.h"
#include "engine/core/OffLoopWork.h"
#include "engine/render/PictureHeader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sdk::gallery {
namespace {

using engine::render::Texture;

// Area-averaged scale-down of RGBA pixels: every output pixel is the mean of the source pixels
// under it (weighted by coverage), so a large photo shrinks without aliasing.
std::vector<uint8_t> ScaleDown(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh) {
    std::vector<uint8_t> out(size_t(dw) * dh * 4);
    // Source pixels per output pixel, usually not whole. Shrinking 5 columns to 2 gives fx = 2.5:
    // output column 0 covers 0 to 2.5, so it takes source columns 0 and 1 fully and column 2 at
    // weight 0.5; output column 1 takes the other half of column 2 and all of 3 and 4.
    const double fx = double(sw) / dw, fy = double(sh) / dh;
    std::vector<double> acc(4);
    for (int y = 0; y < dh; ++y) {
        const double y0 = y * fy, y1 = (y + 1) * fy;
        for (int x = 0; x < dw; ++x) {
            const double x0 = x * fx, x1 = (x + 1) * fx;
            std::fill(acc.begin(), acc.end(), 0.0);
            double total = 0;
            // The cap at sh matters when rounding puts y1 a hair above the last row: ceil would
            // then step one row past the source buffer. The column loop is capped at sw for the
            // same reason.
            for (int sy = int(y0); sy < std::min(sh, int(std::ceil(y1))); ++sy) {
                const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                for (int sx = int(x0); sx < std::min(sw, int(std::ceil(x1))); ++sx) {
                    const double w = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
                    const uint8_t* p = &src[(size_t(sy) * sw + sx) * 4];
                    for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
                    total += w;
                }
            }
            uint8_t* o = &out[(size_t(y) * dw + x) * 4];
            // Dividing by the summed weights, rather than by fx * fy, keeps the mean exact when
            // the caps above cut a sliver off the covered area.
            for (int c = 0; c < 4; ++c) o[c] = uint8_t(std::clamp(std::lround(acc[c] / total), 0L, 255L));
        }
    }
    return out;
}

// A static inside a function is built on first use, so Install works even when called during
// static initialization.
std::shared_ptr<Picker>& Installed() {
    static std::shared_ptr<Picker> p;
    return p;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t start = 0;
    // The <= lets the last entry through, since it has no ':' after it. With "/usr/bin:/bin" (13
    // characters) start goes 0, 9, then 14, which ends the loop. Empty entries are skipped, not
    // taken as the current directory.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::shared_ptr<Texture> LoadPicture(const std::string& path, int maxSize, std::string* error) {
    engine::NoteOffLoopWork("gallery picture");
    auto fail = [&](std::string why) -> std::shared_ptr<Texture> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    struct stat st {};
    // stat follows symbolic links, so a link to a picture is accepted while a folder or a device
    // fails the next test.
    if (path.empty() || stat(path.c_str(), &st) != 0) return fail("There is no file at that path.");
    if (!S_ISREG(st.st_mode)) return fail("That is not a file.");
    if (st.st_size > kMaxFileBytes) return fail("That file is too large to be a profile picture.");
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail("That file cannot be read.");
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return fail("That file cannot be read.");
    }
    // The format comes from the bytes, not from the file name, so a JPEG named .png still goes to
    // the JPEG decoder.
    const auto format = engine::render::SniffPicture(bytes);
    if (format != engine::render::PictureFormat::Png && format != engine::render::PictureFormat::Jpeg)
        return fail("That file is not a picture (PNG or JPEG).");
    // Refused on the size its header states, before its pixels are made.
    const auto [sw, sh] = engine::render::PictureHeaderSize(bytes);
    if (sw == 0 || sh == 0) return fail("That picture is damaged and cannot be read.");
    // Both limits are needed: 16384 x 4097 has allowed sides but exceeds the 67,108,864 pixels
    // permitted, while 8192 x 8192 hits that number exactly and passes.
    if (sw > kMaxPictureSide || sh > kMaxPictureSide || size_t{sw} * sh > kMaxPicturePixels)
        return fail("That picture is too large (" + std::to_string(sw) + " x " + std::to_string(sh) + ").");
    // SDL reads straight from `bytes` without copying, so the string must stay alive and unchanged
    // until the decoder is done.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail("That file cannot be read.");
    SDL_Surface* loaded = format == engine::render::PictureFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    // The format-specific loaders leave the stream open, so it is closed here whether or not
    // decoding worked.
    SDL_RWclose(rw);
    if (!loaded) return fail("That picture is damaged and cannot be read.");
    // Whatever the file held (palette, grey, RGB), this yields four bytes per pixel in R, G, B, A
    // order, the layout ScaleDown and the copy below count on.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return fail("That picture cannot be read.");
    const int w = rgba->w, h = rgba->h;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface row may be padded: pitch can be larger than w * 4.
    for (int y = 0; y < h; ++y)
        std::memcpy(px.data() + size_t(y) * w * 4, static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                    size_t(w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    if (w <= 0 || h <= 0) return fail("That picture is empty.");
    int dw = w, dh = h;
    // Pictures already within the limit keep their size. For 4000 x 3000 and maxSize 512 the
    // result is 512 x 384; for 5000 x 2 the height would round to 0, so it is held at 1.
    if (maxSize > 0 && std::max(w, h) > maxSize) {
        if (w >= h) {
            dw = maxSize;
            dh = std::max(1, int(std::lround(double(h) * maxSize / w)));
        } else {
            dh = maxSize;
            dw = std::max(1, int(std::lround(double(w) * maxSize / h)));
        }
        px = ScaleDown(px, w, h, dw, dh);
    }
    auto tex = std::make_shared<Texture>(dw, dh, std::move(px));
    tex->mipmaps = false;
    tex->name = path;
    return tex;
}

Picker& Picker::Current() {
    if (const char* chosen = std::getenv("VANTO_GALLERY_PICK"); chosen && *chosen) {
        static std::shared_ptr<ConfiguredPicker> configured;
        static std::string configuredFor;
        // The same object is kept while the variable is unchanged, because its pending flag must
        // survive from Begin to Poll. A new value replaces it, so callers should not hold the
        // returned reference across such a change.
        if (!configured || configuredFor != chosen) {
            configured = std::make_shared<ConfiguredPicker>(chosen);
            configuredFor = chosen;
        }
        return *configured;
    }
    if (auto& p = Installed()) return *p;
    static NoDialogPicker none;
    return none;
}

void Picker::Install(std::shared_ptr<Picker> picker) {
    // Drops the reference to the previous picker; if it was the last one to a ZenityPicker, its
    // destructor closes the dialog.
    Installed() = std::move(picker);
}

// ---- zenity ----

ZenityPicker::~ZenityPicker() {
    Finish(true);
}

bool ZenityPicker::Begin(const std::string& title, const std::string& mediaFilter) {
    // Ends any earlier dialog first, so one child and one pipe are held at most, and a failure
    // below leaves both members at -1.
    Finish(true);
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end; its two original descriptors are
    // then closed as surplus.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string titleArg = "--title=" + title;
    // "image/*": the picture files the loader reads.
    const std::string filter = mediaFilter.rfind("image/", 0) == 0 ? "--file-filter=Pictures | *.png *.jpg *.jpeg *.PNG *.JPG *.JPEG"
                                                                  : "--file-filter=All files | *";
    // argv only points into program_, titleArg and filter, so these must outlive the spawn call.
    std::vector<char*> argv = {const_cast<char*>(program_.c_str()), const_cast<char*>("--file-selection"),
                               const_cast<char*>(titleArg.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end, or read would never report end of output and Poll
    // would wait forever after the dialog closed.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        engine::Log::Warning("Gallery: {} could not be started: {}", program_, std::strerror(rc));
        return false;
    }
    // Makes read in Poll return EAGAIN at once when there is no output yet, instead of stalling
    // the frame.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    child_ = pid;
    out_ = fds[0];
    read_.clear();
    return true;
}

std::optional<std::string> ZenityPicker::Poll() {
    if (child_ < 0) return std::string();
    char buf[1024];
    for (;;) {
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n > 0) {
            read_.append(buf, size_t(n));
            if (read_.size() > 64 * 1024) {  // no path is that long
                Finish(true);
                return std::string();
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::nullopt;
        if (n < 0 && errno == EINTR) continue;
        break;  // end of output: the dialog is closing
    }
    int status = 0;
    // Output can end shortly before the process exits. The answer is then nullopt, and the next
    // Poll meets the end of output again and retries, with read_ intact.
    if (waitpid(child_, &status, WNOHANG) == 0) return std::nullopt;
    child_ = -1;
    close(out_);
    out_ = -1;
    // Only a normal exit with status 0 counts as a choice; a cancelled or killed dialog gives ""
    // even if it printed something.
    const bool chosen = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string path = chosen ? read_ : std::string();
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path;
}

void ZenityPicker::Cancel() {
    Finish(true);
}

// Safe to repeat, as both members are reset to -1. The waitpid blocks until the child has gone and
// reaps it so that no zombie stays behind; without `kill` it would wait for the player to close
// the dialog.
void ZenityPicker::Finish(bool kill) {
    if (child_ >= 0) {
        if (kill) ::kill(child_, SIGTERM);
        int status = 0;
        waitpid(child_, &status, 0);
        child_ = -1;
    }
    if (out_ >= 0) {
        close(out_);
        out_ = -1;
    }
}

// Without a display zenity could not show anything, so the fallback is chosen up front and its
// Begin sends the caller to its own path field.
std::shared_ptr<Picker> DesktopPicker() {
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (display && OnPath("zenity")) return std::make_shared<ZenityPicker>();
    return std::make_shared<NoDialogPicker>();
}

}  // namespace sdk::gallery
