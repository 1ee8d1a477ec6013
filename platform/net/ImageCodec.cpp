/*
 * Turns PNG, JPEG and GIF bytes into RGBA textures, and textures back into PNG bytes. DecodeImage
 * identifies the format and checks the header's size before a decoder runs, then uses SDL_image
 * for PNG and JPEG and DecodeGifFrames for the first frame of a GIF. DecodeGifFrames draws
 * successive frames onto one shared canvas and stores a full picture per frame, under limits on
 * pixels, frames and bytes. EncodePNG writes through an SDL stream backed by a string. Failures
 * return an empty result and put the reason in the error string if the caller passed one.
 */
#include "platform/net/ImageCodec.h"

#include "engine/core/OffLoopWork.h"
#include "engine/render/PictureHeader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace platform {
namespace {

// An SDL stream that appends what is written to a string.
struct StringSink {
    static Sint64 Size(SDL_RWops* rw) { return static_cast<Sint64>(Out(rw).size()); }
    // A position past the end is allowed; the string grows at the next write, and the gap is
    // filled with zeros. A negative position is refused and leaves the old one in place.
    static Sint64 Seek(SDL_RWops* rw, Sint64 offset, int whence) {
        auto& pos = Pos(rw);
        const Sint64 size = static_cast<Sint64>(Out(rw).size());
        Sint64 next = whence == RW_SEEK_SET ? offset : whence == RW_SEEK_CUR ? pos + offset : size + offset;
        if (next < 0) return -1;
        pos = next;
        return pos;
    }
    static size_t Read(SDL_RWops*, void*, size_t, size_t) { return 0; }
    // Overwrites at the current position and grows the string only as needed: 4 bytes written at
    // position 8 of a 10-byte string make it 12 long. The return value counts items of the given
    // size, not bytes, as SDL 2 streams do.
    static size_t Write(SDL_RWops* rw, const void* data, size_t size, size_t n) {
        auto& out = Out(rw);
        auto& pos = Pos(rw);
        const size_t bytes = size * n;
        if (static_cast<size_t>(pos) + bytes > out.size()) out.resize(static_cast<size_t>(pos) + bytes);
        std::memcpy(out.data() + pos, data, bytes);
        pos += static_cast<Sint64>(bytes);
        return n;
    }
    // Frees just the stream object; the string and the position are locals of EncodePNG.
    static int Close(SDL_RWops* rw) {
        SDL_FreeRW(rw);
        return 0;
    }
    static std::string& Out(SDL_RWops* rw) { return *static_cast<std::string*>(rw->hidden.unknown.data1); }
    static Sint64& Pos(SDL_RWops* rw) { return *static_cast<Sint64*>(rw->hidden.unknown.data2); }
};

using engine::render::PictureFormat;
using engine::render::PictureHeaderSize;
using engine::render::SniffPicture;

}  // namespace

namespace {

// Feeds giflib from memory. The view does not own its bytes, so they must outlive the decode. `at`
// never passes the end, which keeps the subtraction in Read from wrapping, and a short count tells
// giflib that the data has run out.
struct GifSource {
    std::string_view bytes;
    size_t at = 0;
    static int Read(GifFileType* gif, GifByteType* out, int n) {
        auto* src = static_cast<GifSource*>(gif->UserData);
        const size_t take = std::min(static_cast<size_t>(std::max(n, 0)), src->bytes.size() - src->at);
        std::memcpy(out, src->bytes.data() + src->at, take);
        src->at += take;
        return static_cast<int>(take);
    }
};

}  // namespace

// GIFs decode through giflib, frame by frame onto a canvas of the logical screen that the header
// states (and DecodeImage checks): what a frame has outside the screen is read and dropped, so no
// frame descriptor sizes an allocation beyond one row. Frames are composed as the format says
// (transparency, disposal to the background or to the previous frame).
std::optional<GifFrames> DecodeGifFrames(std::string_view bytes, std::string* error, int maxFrames) {
    engine::NoteOffLoopWork("GIF frames");
    auto fail = [&](std::string why) -> std::optional<GifFrames> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (SniffPicture(bytes) != PictureFormat::Gif) return fail("not a picture: not a GIF");
    GifSource src{bytes};
    int err = 0;
    GifFileType* gif = DGifOpen(&src, &GifSource::Read, &err);
    if (!gif) return fail(std::string("not a picture: ") + GifErrorString(err));
    // Closes the decoder on every return path below. It is declared after src, so it runs while
    // the source that the decoder points to still exists.
    struct Closer {
        GifFileType* g;
        ~Closer() {
            int e = 0;
            DGifCloseFile(g, &e);
        }
    } closer{gif};
    const int sw = gif->SWidth, sh = gif->SHeight;
    if (sw <= 0 || sh <= 0) return fail("not a picture: no size in its header");
    // The factors are widened to size_t before multiplying, so the product is not computed in int.
    // frameBytes below relies on these limits having passed.
    if (sw > static_cast<int>(kMaxImageSide) || sh > static_cast<int>(kMaxImageSide) ||
        static_cast<size_t>(sw) * static_cast<size_t>(sh) > kMaxImagePixels)
        return fail("picture too large: " + std::to_string(sw) + " x " + std::to_string(sh));
    const size_t frameBytes = static_cast<size_t>(sw) * static_cast<size_t>(sh) * 4;
    size_t decodedPixels = 0;  // what the frames so far (and the next) make the decoder produce

    GifFrames out;
    // Made at the first frame: a GIF whose frames never come costs no canvas.
    std::vector<uint8_t> canvas, previous;
    std::vector<GifByteType> line;
    std::vector<int> rows;
    // A graphics control block applies to the one image that follows it. These defaults serve
    // frames without a block and are put back after each frame that the loop continues past.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) break;  // cut short: keep the frames read
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) break;
            // ext[0] is the length of the data block and the data starts at ext + 1; a graphics
            // control block needs 4 bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &gcb);
            // The remaining sub-blocks must be read even when unused, or the next record type
            // would be taken from the middle of this extension. giflib sets ext to null at the
            // terminator.
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return fail("not a picture: damaged GIF");
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) break;
        const GifImageDesc& d = gif->Image;
        // The canvas offsets and the row buffer below depend on a non-negative position and a
        // positive size.
        if (d.Left < 0 || d.Top < 0 || d.Width <= 0 || d.Height <= 0) return fail("not a picture: damaged GIF");
        // The budget, checked on the frame's descriptor before any of its pixels is decoded.
        decodedPixels += static_cast<size_t>(d.Width) * static_cast<size_t>(d.Height);
        // Sums the frames' own rectangles, including parts outside the screen, because those
        // pixels are decoded too.
        if (decodedPixels > kMaxDecodedPixels)
            return fail("picture too large: its frames hold more than " + std::to_string(kMaxDecodedPixels) +
                        " pixels");
        if (out.frames.size() + 1 > kMaxGifFrames)
            return fail("picture too large: more than " + std::to_string(kMaxGifFrames) + " frames");
        // Each stored frame is a whole canvas, however small its rectangle: a 1 x 1 frame on a
        // 1000 x 1000 screen still costs 4,000,000 bytes.
        if ((out.frames.size() + 1) * frameBytes > kMaxComposedBytes)
            return fail("picture too large: " + std::to_string(out.frames.size() + 1) + " frames of " +
                        std::to_string(sw) + " x " + std::to_string(sh));
        // A frame's own colour table takes precedence over the one shared by the file.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (!map) return fail("not a picture: no colours");
        if (canvas.empty()) canvas.assign(frameBytes, 0);
        // Saved before this frame is drawn, since the disposal step below restores the canvas from
        // it.
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) previous = canvas;
        line.resize(static_cast<size_t>(d.Width));
        // Interlaced frames come in four passes of rows.
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        rows.clear();
        // Maps the order in which rows arrive to their place in the frame. For an interlaced
        // height of 10, the passes give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        if (d.Interlace)
            for (int pass = 0; pass < 4; ++pass)
                for (int r = kStart[pass]; r < d.Height; r += kStep[pass]) rows.push_back(r);
        else
            for (int r = 0; r < d.Height; ++r) rows.push_back(r);
        bool ok = true;
        for (const int r : rows) {
            if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
                ok = false;
                break;
            }
            const int y = d.Top + r;
            // The row has been read already: the compressed pixels form one sequential stream, so
            // rows below the screen cannot be skipped unread.
            if (y >= sh) continue;
            uint8_t* px = canvas.data() + (static_cast<size_t>(y) * sw + d.Left) * 4;
            for (int x = 0; x < d.Width && d.Left + x < sw; ++x, px += 4) {
                const int index = line[static_cast<size_t>(x)];
                // A transparent pixel keeps what the canvas held before. An index beyond the
                // colour table is treated the same way, which keeps the lookup inside the table.
                if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
                const GifColorType& c = map->Colors[index];
                px[0] = c.Red, px[1] = c.Green, px[2] = c.Blue, px[3] = 255;
            }
        }
        // Damage in the first frame fails the whole decode. In a later frame, the rows drawn so
        // far are kept as the last picture and the loop ends below.
        if (!ok && out.frames.empty()) return fail("not a picture: damaged GIF");
        out.frames.push_back(std::make_shared<engine::render::Texture>(sw, sh, canvas));
        // GIF delays are in hundredths of a second, so a DelayTime of 5 becomes 50 ms. A delay of
        // 0 stays 0.
        out.delaysMs.push_back(gcb.DelayTime * 10);
        // A maxFrames of 0 or less sets no limit here. Leaving before the disposal step is fine
        // because no further frame will be drawn on this canvas.
        if (!ok || (maxFrames > 0 && static_cast<int>(out.frames.size()) >= maxFrames)) break;
        // Clears the frame's rectangle to transparent zeros rather than to the file's background
        // colour, clipped to the screen. A frame at Left 90 with Width 20 on a 100-wide screen
        // clears 10 pixels, or 40 bytes, per row.
        if (gcb.DisposalMode == DISPOSE_BACKGROUND && d.Left < sw)
            for (int y = d.Top; y < std::min(sh, d.Top + d.Height); ++y)
                std::memset(canvas.data() + (static_cast<size_t>(y) * sw + d.Left) * 4, 0,
                            static_cast<size_t>(std::min(d.Width, sw - d.Left)) * 4);
        else if (gcb.DisposalMode == DISPOSE_PREVIOUS && !previous.empty())
            canvas = previous;
        gcb = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
    if (out.frames.empty()) return fail("not a picture: a GIF without frames");
    return out;
}

// Releases the SDL thread-local data of the calling thread, so it has to run on the worker itself,
// after its last SDL call. SDL does this on its own only for threads it created.
void EndWorkerThread() {
    SDL_TLSCleanup();
}

std::pair<unsigned, unsigned> ImageHeaderSize(std::string_view bytes) {
    return PictureHeaderSize(bytes);
}

std::shared_ptr<engine::render::Texture> DecodeImage(std::string_view bytes, std::string* error) {
    engine::NoteOffLoopWork("picture");
    auto fail = [&](std::string why) -> std::shared_ptr<engine::render::Texture> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("empty image");
    // Only the three formats pictures come in reach a decoder (SDL_image would also try SVG, TGA,
    // XCF... on anything), and only up to a size whose pixels fit in memory comfortably.
    const PictureFormat format = SniffPicture(bytes);
    if (format == PictureFormat::Unknown) return fail("not a picture: not PNG, JPEG or GIF");
    const auto [w, h] = PictureHeaderSize(bytes);
    if (w == 0 || h == 0) return fail("not a picture: no size in its header");
    if (w > kMaxImageSide || h > kMaxImageSide || static_cast<size_t>(w) * h > kMaxImagePixels)
        return fail("picture too large: " + std::to_string(w) + " x " + std::to_string(h));
    if (format == PictureFormat::Gif) {
        // The limit of 1 stops after the first frame, and a successful result holds at least one,
        // so front() is valid.
        auto frames = DecodeGifFrames(bytes, error, 1);
        if (!frames) return nullptr;
        return frames->frames.front();
    }
    // SDL reads straight from the caller's bytes without copying them, so they must stay in place
    // until the loader returns.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return fail(SDL_GetError());
    SDL_Surface* loaded = format == PictureFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    // The format-specific loaders leave the stream open, so it is closed here whether or not
    // loading succeeded.
    SDL_RWclose(rw);
    if (!loaded) return fail(std::string("not a picture: ") + IMG_GetError());
    // Converted straight into the texture's pixels: one decoded copy beside the texture, no third.
    auto tex = std::make_shared<engine::render::Texture>(loaded->w, loaded->h);
    SDL_Surface* into = SDL_CreateRGBSurfaceWithFormatFrom(tex->MutablePixels().data(), loaded->w, loaded->h, 32,
                                                           loaded->w * 4, SDL_PIXELFORMAT_RGBA32);
    // Blending is switched off so that alpha is copied as it is; otherwise translucent pixels
    // would be mixed with the texture's existing contents.
    const bool copied = into && SDL_SetSurfaceBlendMode(loaded, SDL_BLENDMODE_NONE) == 0 &&
                        SDL_BlitSurface(loaded, nullptr, into, nullptr) == 0;
    // The message is copied before the surfaces are freed, since later SDL calls may replace it.
    const std::string why = copied ? "" : SDL_GetError();
    // This surface borrowed the texture's pixels, so freeing it leaves them in tex.
    if (into) SDL_FreeSurface(into);
    SDL_FreeSurface(loaded);
    if (!copied) return fail(why);
    return tex;
}

std::string EncodePNG(const engine::render::Texture& texture, std::string* error) {
    if (texture.width() <= 0 || texture.height() <= 0) {
        if (error) *error = "empty picture";
        return {};
    }
    // A copy, because SDL wants a mutable pixel pointer and the texture is const. The surface
    // borrows this buffer, which must live until the surface is freed.
    std::vector<uint8_t> pixels = texture.pixels();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), texture.width(), texture.height(), 32,
                                                        texture.width() * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        if (error) *error = SDL_GetError();
        return {};
    }
    std::string out;
    Sint64 pos = 0;
    SDL_RWops* rw = SDL_AllocRW();
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = StringSink::Size;
    rw->seek = StringSink::Seek;
    rw->read = StringSink::Read;
    rw->write = StringSink::Write;
    rw->close = StringSink::Close;
    rw->hidden.unknown.data1 = &out;
    rw->hidden.unknown.data2 = &pos;
    // The final 1 makes SDL_image close the stream, which frees rw through StringSink::Close. The
    // encoded bytes stay in `out`, and after a failure they are dropped in favour of an empty
    // string.
    const int rc = IMG_SavePNG_RW(s, rw, 1);
    SDL_FreeSurface(s);
    if (rc != 0) {
        if (error) *error = IMG_GetError();
        return {};
    }
    return out;
}

}  // namespace platform
