/*
 * Turns timed pictures into GIF frames, running behind the screen: show replaces shown_, end_shown
 * moves the ended picture to held_frame_, and write_frame encodes the held one once a different
 * picture has ended after it. The delay lets equal neighbours merge and lets finish still shift
 * the last boundary. base_ mirrors what a decoder displays, so put_image can leave out what has
 * not changed. Encoder errors are kept by fail until finish reports them.
 */
#include "platform/capture/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/render/palette.h"

namespace plat {
namespace {

// UserData is the &file_ that open gave EGifOpen. The encoder is told that all n bytes were taken,
// so finish hears of file trouble only from commit.
int write_out(GifFileType* gif, const GifByteType* data, int n) {
    static_cast<AtomicFile*>(gif->UserData)->write(data, static_cast<std::size_t>(n));
    return n;
}

// The box of the pixels in which a and b differ; empty when they are equal.
template <class Pixels>
Rect changed_box(const Pixels& a, const Pixels& b) {
    const std::uint8_t* pa = a.data();
    const std::uint8_t* pb = b.data();
    int y0 = 0, y1 = kHeight - 1;
    auto row_differs = [&](int y) {
        const std::size_t at = static_cast<std::size_t>(y) * kWidth;
        return std::memcmp(pa + at, pb + at, kWidth) != 0;
    };
    while (y0 < kHeight && !row_differs(y0)) ++y0;
    if (y0 == kHeight) return Rect{};
    while (!row_differs(y1)) --y1;
    // Each row is searched only outside the columns found so far: with x0 at 5, the next row is
    // checked in columns 0 to 4. Row y0 differs, so both bounds end up valid.
    int x0 = kWidth, x1 = -1;
    for (int y = y0; y <= y1; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * kWidth;
        for (int x = 0; x < x0; ++x)
            if (pa[at + x] != pb[at + x]) x0 = x;
        for (int x = kWidth - 1; x > x1; --x)
            if (pa[at + x] != pb[at + x]) x1 = x;
    }
    return Rect{x0, y0, x1, y1};
}

}  // namespace

GifWriter::~GifWriter() {
    abandon();
}

// Rounds to the nearest hundredth, halves up: 24 ms gives 2 and 25 ms gives 3. Zero and negative
// times give 0.
std::int64_t GifWriter::centis(double t_ms) {
    return t_ms > 0 ? std::llround(t_ms / 10.0) : 0;
}

void GifWriter::set_pixels(Pixels& dst, const Page& page) const {
    // The mask keeps each value within 0 to 15, which indexing used[16] in write_frame relies on.
    for (std::size_t i = 0; i < dst.size(); ++i) dst[i] = page.px[i] & 15;
}

void GifWriter::fail(const char* what, int code) {
    if (failed_) return;
    failed_ = true;
    const char* why = GifErrorString(code);
    error_ = std::string("the GIF encoder failed to ") + what + ": " + (why ? why : "error");
}

bool GifWriter::open(const std::string& path, int scale, std::string& err) {
    abandon();
    scale_ = std::clamp(scale, 1, kMaxScale);
    rows_ = rows_per_row(scale_);
    failed_ = false;
    error_.clear();
    written_any_ = false;
    held_ = false;
    shown_ = Frame{};  // black from time 0
    base_.fill(0);
    if (!file_.open(path, err)) return false;

    int code = 0;
    gif_ = EGifOpen(&file_, write_out, &code);
    if (gif_ == nullptr) {
        file_.abandon();
        err = "cannot write " + path + ": " + (GifErrorString(code) ? GifErrorString(code) : "");
        return false;
    }
    EGifSetGifVersion(gif_, true);
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    if (map == nullptr || EGifPutScreenDesc(gif_, width(), height(), 8, 0, map) == GIF_ERROR)
        fail("start", gif_->Error);
    GifFreeMapObject(map);
    // Loop for ever.
    static const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof app, app) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR)
        fail("start", gif_->Error);
    // A failed start still returns true: put_image then writes nothing and finish reports the kept
    // error.
    return true;
}

void GifWriter::show(double t_ms, const Page& page) {
    if (gif_ == nullptr) return;
    set_pixels(scratch_, page);
    if (scratch_ == shown_.px) return;
    const std::int64_t at = std::max(centis(t_ms), shown_.start_cs);
    // With start_cs 10, a new picture at 120 ms gives 12 and ends the old one; at 110 ms it gives
    // 11, and only the pixels are replaced, start_cs staying 10.
    if (at - shown_.start_cs >= kMinDelayCs) {
        end_shown(at);
        shown_.start_cs = at;
    }
    // else the picture on the screen was too short-lived for a frame of its own: the new one
    // takes its place from its start.
    shown_.px = scratch_;
}

void GifWriter::end_shown(std::int64_t end_cs) {
    // Take A from 0, B from 10 and A again at 11: A replaces B, and when it ends at 20 the held A
    // is stretched to 20 instead of a second frame following.
    if (held_ && held_frame_.px == shown_.px) {
        held_end_cs_ = end_cs;
        return;
    }
    if (held_) write_frame(held_frame_.px, held_end_cs_ - held_frame_.start_cs);
    held_frame_ = shown_;
    held_end_cs_ = end_cs;
    held_ = true;
}

void GifWriter::write_frame(const Pixels& px, std::int64_t delay_cs) {
    Rect box{0, 0, kWidth - 1, kHeight - 1};
    int transparent = -1;
    if (written_any_) {
        box = changed_box(base_, px);
        // An image needs at least one pixel to carry a delay; this one comes out transparent.
        if (box.empty()) box = Rect{0, 0, 0, 0};
        // The unchanged pixels of the box let the frame before show through: they take a
        // colour number that no changed pixel has, which compresses to almost nothing.
        bool used[16] = {};
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
                if (px[i] != base_[i]) used[px[i]] = true;
            }
        // Should the changed pixels use all 16 colours, transparent stays -1 and the unchanged
        // ones are written in their own colours.
        for (int c = 0; c < 16 && transparent < 0; ++c)
            if (!used[c]) transparent = c;
    }
    // A delay of 150000 goes out as 65535, 65535 and 18930.
    put_image(px, box, transparent, std::min(delay_cs, kMaxDelayCs));
    // Only now, because put_image compares px with the old base_.
    base_ = px;
    written_any_ = true;
    // A picture shown longer than one GIF delay can say goes on in frames that change nothing.
    for (delay_cs -= kMaxDelayCs; delay_cs > 0; delay_cs -= kMaxDelayCs)
        put_image(px, Rect{0, 0, 0, 0}, px[0] == 0 ? 1 : 0, std::min(delay_cs, kMaxDelayCs));
}

void GifWriter::put_image(const Pixels& px, Rect box, int transparent, std::int64_t delay_cs) {
    if (failed_) return;
    GraphicsControlBlock gcb{};
    // Leaving each image in place is what makes transparent pixels show the frame before.
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = static_cast<int>(std::max<std::int64_t>(delay_cs, 0));
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    const std::size_t n = EGifGCBToExtension(&gcb, ext);
    const int w = box.x1 - box.x0 + 1, h = box.y1 - box.y0 + 1;
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_ERROR ||
        EGifPutImageDesc(gif_, box.x0 * scale_, box.y0 * rows_, w * scale_, h * rows_, false,
                         nullptr) == GIF_ERROR)
        return fail("write a frame", gif_->Error);
    std::vector<GifPixelType> line(static_cast<std::size_t>(w * scale_));
    for (int y = box.y0; y <= box.y1; ++y) {
        GifPixelType* out = line.data();
        for (int x = box.x0; x <= box.x1; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
            const GifPixelType v = transparent >= 0 && px[i] == base_[i]
                                       ? static_cast<GifPixelType>(transparent)
                                       : px[i];
            out = std::fill_n(out, scale_, v);
        }
        for (int r = 0; r < rows_; ++r)
            if (EGifPutLine(gif_, line.data(), static_cast<int>(line.size())) == GIF_ERROR)
                return fail("write a frame", gif_->Error);
    }
}

bool GifWriter::finish(double t_ms, const Page& page, std::string& err) {
    if (gif_ == nullptr) {
        err = "cannot write the GIF: it is not open";
        return false;
    }
    show(t_ms, page);
    const std::int64_t end = std::max(centis(t_ms), shown_.start_cs);
    if (held_ && end - shown_.start_cs < kMinDelayCs) {
        // Too short a last frame: it starts earlier, as far as the one before it can spare.
        const std::int64_t start = std::max(end - kMinDelayCs, held_frame_.start_cs + kMinDelayCs);
        // Held from 0 to 10, shown from 10, end 11: start is 9, so the last frame gets 2
        // hundredths and the held one ends at 9. Had the held one begun at 8, start would be 10
        // and nothing would move.
        if (start < shown_.start_cs) {
            shown_.start_cs = start;
            held_end_cs_ = start;
        }
        if (end == shown_.start_cs) {
            // Nothing left to show it for: the frame before ends showing the final picture.
            held_frame_.px = shown_.px;
            shown_ = held_frame_;
            held_ = false;
        }
    }
    // Leaves the final picture held, with any different one before it written, so a single write
    // remains.
    end_shown(end);
    write_frame(held_frame_.px, held_end_cs_ - held_frame_.start_cs);
    held_ = false;

    int code = 0;
    const bool closed = EGifCloseFile(gif_, &code) != GIF_ERROR;
    // Cleared whether or not the close worked, so abandon cannot close it again.
    gif_ = nullptr;
    if (!closed) fail("finish", code);
    if (failed_) {
        file_.abandon();
        err = "cannot write " + file_.path() + ": " + error_;
        return false;
    }
    return file_.commit(err);
}

void GifWriter::abandon() {
    // The encoder is closed first because closing still writes through file_.
    if (gif_ != nullptr) {
        int code = 0;
        EGifCloseFile(gif_, &code);
        gif_ = nullptr;
    }
    file_.abandon();
}

}  // namespace plat
