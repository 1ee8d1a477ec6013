#pragma once
// The phone's gallery picker as the platform client uses it: pick one picture (a media filter and
// a title), then load it from its path as a picture no larger than a given size.
//
// On the desktop a pick is one of: a configured choice (VANTO_GALLERY_PICK=path, for scripted
// runs), the zenity file chooser when the program installed the desktop picker and a display is
// there, or no dialog at all, in which case the caller asks for the path in its own UI.
#include "engine/render/Texture.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace sdk::gallery {

// Loads a PNG or JPEG file as RGBA pixels (sRGB, no mipmaps), scaled down so that its larger side
// is at most `maxSize` pixels (`maxSize` <= 0: no limit). Null with a reason the player can read
// in `error` when the file is missing, too big to be a picture, or not a PNG or JPEG picture.
std::shared_ptr<engine::render::Texture> LoadPicture(const std::string& path, int maxSize,
                                                     std::string* error = nullptr);

// Files above this many bytes are refused before they are read; pictures whose header states a
// side above kMaxPictureSide or more than kMaxPicturePixels ("That picture is too large") before
// their pixels are made (a phone's photo of 50 Mpx is taken; at 64 Mpx the decoded copies come to
// about 0.8 GB).
inline constexpr long long kMaxFileBytes = 32LL * 1024 * 1024;
inline constexpr unsigned kMaxPictureSide = 16384;
inline constexpr size_t kMaxPicturePixels = size_t{64} << 20;

// One pick at a time.
class Picker {
  public:
    virtual ~Picker() = default;
    // Starts a pick. False when this picker has no dialog of its own: the caller asks for the
    // path in its own UI.
    virtual bool Begin(const std::string& title, const std::string& mediaFilter) = 0;
    // Asked every frame after a successful Begin: nullopt while the player is still choosing,
    // then the chosen path, or "" when the pick was cancelled.
    virtual std::optional<std::string> Poll() = 0;
    // Gives up a running pick (its dialog closes); Poll answers nothing more.
    virtual void Cancel() {}

    // The configured choice when VANTO_GALLERY_PICK is set, else the installed picker, else no
    // dialog (NoDialogPicker).
    static Picker& Current();
    static void Install(std::shared_ptr<Picker> picker);  // nullptr: back to the default
};

// No dialog: the caller's own path field.
class NoDialogPicker : public Picker {
  public:
    bool Begin(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> Poll() override { return std::string(); }
};

// Always picks the same path (scripted runs and tests).
class ConfiguredPicker : public Picker {
  public:
    explicit ConfiguredPicker(std::string path) : path_(std::move(path)) {}
    bool Begin(const std::string&, const std::string&) override {
        pending_ = true;
        return true;
    }
    std::optional<std::string> Poll() override {
        if (!pending_) return std::string();
        pending_ = false;
        return path_;
    }

  private:
    std::string path_;
    bool pending_ = false;
};

// The zenity file chooser, started as a child process (no shell; the title is one argument) and
// read without blocking the frame. Begin is false when zenity cannot be started.
class ZenityPicker : public Picker {
  public:
    explicit ZenityPicker(std::string program = "zenity") : program_(std::move(program)) {}
    ~ZenityPicker() override;
    bool Begin(const std::string& title, const std::string& mediaFilter) override;
    std::optional<std::string> Poll() override;
    void Cancel() override;

  private:
    void Finish(bool kill);
    std::string program_;
    pid_t child_ = -1;
    int out_ = -1;
    std::string read_;
};

// The picker the interactive program installs: zenity when it is on PATH and a display is
// there, else no dialog.
std::shared_ptr<Picker> DesktopPicker();

}  // namespace sdk::gallery
