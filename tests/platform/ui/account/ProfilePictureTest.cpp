// The profile picture: the gallery stand-in's loading (size limit, what is not a picture), the
// pick through the path field or a configured choice, the upload, and the remove button.
#include "engine/core/OffLoopWork.h"
#include "engine/render/Image.h"
#include "platform/core/QuorvixPrefs.h"
#include "platform/core/QuorvixUtils.h"
#include "platform/net/ImageCodec.h"
#include "sdk/gallery/GalleryPicker.h"
#include "tests/platform/ui/account/ProfileTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <string>

namespace {

using platform::QuorvixPrefs;
namespace gallery = sdk::gallery;

// Saves a PNG whose red grows from left to right and green from top to bottom, and returns its
// path. Pixels are four bytes each, row by row, so pixel (2, 1) of a 64-pixel-wide picture starts
// at byte (1 * 64 + 2) * 4 = 264. A failed save is reported as a test failure, but the path is
// still returned.
std::string WritePicture(const std::filesystem::path& dir, const std::string& name, int w, int h) {
    engine::render::Texture tex(w, h);
    auto& px = tex.MutablePixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            // x ends at w - 1, so the last column gets exactly 255. The max keeps a picture one
            // pixel wide from dividing by zero, and the next line does the same for height.
            p[0] = uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = 90;
            p[3] = 255;
        }
    const std::string path = (dir / name).string();
    std::string error;
    EXPECT_TRUE(engine::render::SavePNG(tex, path, &error)) << error;
    return path;
}

// Binary mode keeps the bytes as given, which the cut PNG needs. The temporary stream closes at
// the end of its statement, so the file is complete before the path is returned.
std::string WriteBytes(const std::filesystem::path& dir, const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

class ProfilePictureTest : public platformtest::ProfileFixture {
  protected:
    void TearDown() override {
        gallery::Picker::Install(nullptr);
        ProfileFixture::TearDown();
    }
    // Through My Account's path dialog.
    void PickThroughTheField(const std::string& path) {
        TapControl("ChangePhotoButton");
        TypeControl("PicturePathPanel/Dialog/PathField/Field", path);
        TapControl("PicturePathPanel/Dialog/Buttons/ChooseButton");
    }
    bool PathDialogShown() { return flow().Visible("PicturePathPanel/Dialog"); }
    // What was decoded on the thread that runs the frames (the test's): nothing may be.
    std::vector<std::string> DecodedOnTheFrameLoop() const { return decodes_.RanOn(std::this_thread::get_id()); }
    size_t Decoded(const std::string& what) const {
        size_t n = 0;
        for (const auto& e : decodes_.entries()) n += e.what == what;
        return n;
    }
    engine::OffLoopWorkWatch decodes_;
};

TEST_F(ProfilePictureTest, LoadingKeepsTheLargerSideWithinTheLimit) {
    struct Case {
        int w, h, maxSize, outW, outH;
    };
    // The larger side is brought down to the limit and the other follows in proportion, rounded:
    // 1600x400 scales by 750/1600, which makes 400 into 187.5 and then 188. The 100x60 picture
    // already fits and is not enlarged, and 751x751 is just one pixel over.
    for (const Case& c : {Case{1600, 400, 750, 750, 188}, Case{300, 900, 750, 250, 750}, Case{100, 60, 750, 100, 60},
                          Case{751, 751, 750, 750, 750}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::string why;
        auto tex = gallery::LoadPicture(WritePicture(dir_, "p.png", c.w, c.h), c.maxSize, &why);
        ASSERT_TRUE(tex) << why;
        EXPECT_EQ(tex->width(), c.outW);
        EXPECT_EQ(tex->height(), c.outH);
        EXPECT_FALSE(tex->mipmaps);
    }
    // Scaling down averages what it covers: black and white become mid grey.
    engine::render::Texture two(2, 1);
    auto& px = two.MutablePixels();
    // Sets every byte of the first pixel to 0 and of the second to 255. The line after it makes
    // the first opaque too, so both pixels have the same alpha when they are averaged.
    for (int i = 0; i < 4; ++i) px[i] = 0, px[4 + i] = 255;
    px[3] = 255;
    const std::string path = (dir_ / "two.png").string();
    ASSERT_TRUE(engine::render::SavePNG(two, path));
    auto grey = gallery::LoadPicture(path, 1);
    ASSERT_TRUE(grey);
    // The exact mean of 0 and 255 is 127.5, so the tolerance accepts rounding either way.
    EXPECT_NEAR(grey->pixels()[0], 128, 1);
}

// A picture is refused on the size its header states, before its pixels are made: a PNG of a few
// bytes that states 20000 x 20000 (1.6 GB as RGBA) is "too large", not read and then "damaged".
TEST_F(ProfilePictureTest, LoadingRefusesAPictureTooLargeBeforeDecodingIt) {
    auto header = [](uint32_t w, uint32_t h) {
        std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        for (uint32_t v : {w, h})
            for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
        return png + std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0') + "cut short";
    };
    struct Case {
        uint32_t w, h;
        const char* reason;
    };
    for (const Case& c : {Case{20000, 20000, "That picture is too large (20000 x 20000)."},
                          Case{16385, 16, "That picture is too large (16385 x 16)."},
                          Case{2000, 2000, "That picture is damaged and cannot be read."}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        std::string why;
        EXPECT_FALSE(gallery::LoadPicture(WriteBytes(dir_, "big.png", header(c.w, c.h)), 750, &why));
        EXPECT_EQ(why, c.reason);
    }
}

// The desktop file chooser runs as a child process; a stand-in program plays it here.
TEST_F(ProfilePictureTest, TheDesktopChooserAnswersWithThePathOrNothing) {
    struct Case {
        const char* script;  // what the chooser does
        const char* answer;
    };
    // Printed text counts only with exit code 0, which is why the third script's path is dropped.
    // The first path contains spaces and must arrive in one piece, without the newline that echo
    // adds. The last script prints ok only if its second argument contains the full title.
    const Case cases[] = {
        {"echo \"/home/me/My Pictures/me.png\"; exit 0", "/home/me/My Pictures/me.png"},
        {"exit 1", ""},                  // closed without a choice
        {"echo /half/chosen; exit 5", ""},  // failed
        {"printf '%s\\n' \"$2\" | grep -q 'Select your profile photo' && echo ok", "ok"},  // the title arrives whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string program = WriteBytes(dir_, "chooser.sh", std::string("#!/bin/sh\n") + c.script + "\n");
        // A newly written file is not executable, and the picker has to start it as a program.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        gallery::ZenityPicker picker(program);
        ASSERT_TRUE(picker.Begin("Select your profile photo", "image/*"));
        std::optional<std::string> answer;
        // An unset optional means the chooser is still running, while an empty string is a
        // finished answer without a choice and ends the loop. The limit of 2000 tries with 2 ms
        // pauses gives the child at least about four seconds.
        for (int i = 0; i < 2000 && !answer; ++i) {
            answer = picker.Poll();
            if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.answer);
    }
    // A program that cannot be started is reported by Begin itself, so there is nothing to poll.
    EXPECT_FALSE(gallery::ZenityPicker((dir_ / "no-such-program").string()).Begin("t", "image/*"));
}

TEST_F(ProfilePictureTest, APictureFromThePathFieldIsShownStoredAndUploaded) {
    RegisteredAtMyAccount();
    const std::string png = WritePicture(dir_, "wide.png", 1600, 400);
    std::string pngBytes;
    {
        std::ifstream in(png, std::ios::binary);
        pngBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        std::string path;
        const char* reason;  // null: the picture is taken
    };
    const Case cases[] = {
        {WriteBytes(dir_, "notes.txt", "just some words, not a picture"), "That file is not a picture (PNG or JPEG)."},
        {(dir_ / "missing.png").string(), "There is no file at that path."},
        {WriteBytes(dir_, "cut.png", pngBytes.substr(0, 120)), "That picture is damaged and cannot be read."},
        {png, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t uploads = Count("/image_upload");
        PickThroughTheField(c.path);
        if (c.reason) {
            EXPECT_EQ(flow().DismissPopup("ERROR"), "Error uploading profile image.  Please try again.");
            EXPECT_TRUE(PathDialogShown()) << "the path stays to be corrected";
            EXPECT_EQ(flow().Text("PicturePathPanel/Dialog/Message"), c.reason);
            EXPECT_EQ(Count("/image_upload"), uploads);
            TapControl("PicturePathPanel/Dialog/Buttons/CancelButton");
            EXPECT_FALSE(PathDialogShown());
            continue;
        }
        EXPECT_EQ(flow().DismissPopup("SUCCESS"), "Successfully uploaded profile picture.");
        EXPECT_FALSE(PathDialogShown());
        auto shown = MyAccount().profilePicImg->texture;
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->width(), 750);
        EXPECT_EQ(shown->height(), 188);
        const auto stored = platform::QuorvixUtils::Base64Decode(QuorvixPrefs::ProfilePic());
        ASSERT_TRUE(stored);
        EXPECT_EQ(platform::ImageHeaderSize(*stored), std::make_pair(750u, 188u));
    }
    // The server has it: the next profile names the picture.
    AtMyAccount();
    EXPECT_NE(QuorvixPrefs::ProfilePicUrl().find("/images/"), std::string::npos);
    // Every pick was read (the missing file's is refused before), none of it on the frame loop.
    EXPECT_EQ(Decoded("gallery picture"), 4u);
    EXPECT_EQ(DecodedOnTheFrameLoop(), std::vector<std::string>{});
}

TEST_F(ProfilePictureTest, AConfiguredChoicePicksWithoutTheFieldAndACancelledPickDoesNothing) {
    RegisteredAtMyAccount();
    gallery::Picker::Install(std::make_shared<gallery::ConfiguredPicker>(WritePicture(dir_, "me.png", 64, 64)));
    TapControl("ChangePhotoButton");
    EXPECT_FALSE(PathDialogShown());
    EXPECT_EQ(flow().DismissPopup("SUCCESS"), "Successfully uploaded profile picture.");

    gallery::Picker::Install(std::make_shared<gallery::ConfiguredPicker>(""));  // the player cancels
    const size_t uploads = Count("/image_upload");
    TapControl("ChangePhotoButton");
    flow().Frames(5);
    EXPECT_FALSE(flow().PopupShown());
    EXPECT_FALSE(PathDialogShown());
    EXPECT_EQ(Count("/image_upload"), uploads);
    EXPECT_EQ(Decoded("gallery picture"), 1u);
    EXPECT_EQ(DecodedOnTheFrameLoop(), std::vector<std::string>{});
}

// Removing the picture holds against the download of the same visit, and only for that visit.
TEST_F(ProfilePictureTest, ARemovedPictureIsNotReplacedByTheLateDownload) {
    RegisteredAtMyAccount();
    gallery::Picker::Install(std::make_shared<gallery::ConfiguredPicker>(WritePicture(dir_, "me.png", 64, 64)));
    TapControl("ChangePhotoButton");
    flow().DismissPopup("SUCCESS");
    // Kept first: it shows how long the download takes to arrive.
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "removed" : "kept");
        UI().ShowTournamentLobby();
        UI().ShowMyAccountWindow();  // asks for the profile, then the picture
        auto& account = MyAccount();
        if (remove) account.RemovePicBtn_OnClick();
        if (!remove) {
            flow().WaitUntil("the download", [&] { return account.profilePicImg->texture != account.picPlaceholder; }, 5);
        } else {
            flow().Seconds(5);
            EXPECT_EQ(account.profilePicImg->texture, account.picPlaceholder);
        }
    }
    // The pick and the downloads, none decoded on the frame loop.
    EXPECT_EQ(Decoded("gallery picture"), 1u);
    EXPECT_GE(Decoded("picture"), 2u);
    EXPECT_EQ(DecodedOnTheFrameLoop(), std::vector<std::string>{});
}

}  // namespace
