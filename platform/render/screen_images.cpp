// Images: boxes of the page saved into the game's buffers (4-byte header, then the rows) and
// put back with one of five operations.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/render/screen.h"
#include "platform/render/screen_rows.h"
#include "platform/render/screen_runs.h"

namespace plat {

namespace {

// Rows of n pixels combined with what the page holds by f(page, image), 16 at a time; the
// result keeps to colour numbers 0..15.
template <class F>
void blend_rows(std::uint8_t* dst, const std::uint8_t* src, std::ptrdiff_t src_step, int n, int h,
                F f) {
    // Here n may be less than src_step, since putimage clips the row but the image keeps its full
    // width. 40 pixels go as two pieces of 16 and 8 single bytes, so nothing past n is touched.
    for (; h > 0; --h, dst += kWidth, src += src_step) {
        int i = 0;
        for (; i + 16 <= n; i += 16) store16(dst + i, f(load16(dst + i), load16(src + i)) & 15);
        for (; i < n; ++i) dst[i] = static_cast<std::uint8_t>(f(dst[i], src[i]) & 15);
    }
}

}  // namespace

std::uint32_t Screen::imagesize(int l, int t, int r, int b) {
    // Pinned corners lie at most 65535 apart, so a side is at most 65536. The largest box needs
    // 65536 * 65536 + 4 = 4294967300 bytes, just past 32 bits, hence the 64-bit sum.
    const std::uint64_t w = static_cast<std::uint64_t>(std::abs(i64{c16(r)} - c16(l))) + 1;
    const std::uint64_t h = static_cast<std::uint64_t>(std::abs(i64{c16(b)} - c16(t))) + 1;
    const std::uint64_t n = kImageHeader + w * h;
    return n > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<std::uint32_t>(n);
}

void Screen::getimage(int l, int t, int r, int b, void* buf, std::size_t buf_size) {
    if (buf == nullptr) return;
    l = c16(l);
    t = c16(t);
    r = c16(r);
    b = c16(b);
    const int x0 = std::min(l, r), y0 = std::min(t, b);
    const int w = std::abs(r - l) + 1, h = std::abs(b - t) + 1;
    const std::uint64_t need = kImageHeader + std::uint64_t(w) * std::uint64_t(h);
    if (buf_size < need) return;
    auto* out = static_cast<std::uint8_t*>(buf);
    // The header holds each side less one, low byte first, so that even 65536 fits two bytes. A
    // width of 300 is stored as 299, the bytes 0x2B and 0x01.
    out[0] = static_cast<std::uint8_t>((w - 1) & 0xFF);
    out[1] = static_cast<std::uint8_t>((w - 1) >> 8);
    out[2] = static_cast<std::uint8_t>((h - 1) & 0xFF);
    out[3] = static_cast<std::uint8_t>((h - 1) >> 8);
    out += kImageHeader;
    // The part of each row on the page; the rest reads as colour 0.
    const int xa = std::max(x0, 0), xb = std::min(x0 + w - 1, kMaxX);
    const Page& pg = pages_[active_];
    if (xa == x0 && xb == x0 + w - 1 && y0 >= 0 && y0 + h - 1 <= kMaxY) {
        // All of it on the page, as the game's boxes are.
        move_rows(RowPass::copy, out, w, &pg.px[static_cast<std::size_t>(y0) * kWidth + x0], kWidth,
                  w, h);
        return;
    }
    for (int j = 0; j < h; ++j, out += w) {
        const int yy = y0 + j;
        // xa > xb means the box lies wholly left or right of the page; its rows are still written,
        // as zeros, so the image always has its full size.
        if (yy < 0 || yy > kMaxY || xa > xb) {
            std::memset(out, 0, static_cast<std::size_t>(w));
            continue;
        }
        if (xa > x0) std::memset(out, 0, static_cast<std::size_t>(xa - x0));
        // With x0 = -3 and w = 10, xa is 0 and xb is 6: three zeros come first, then seven page
        // bytes from out + 3.
        std::memcpy(out + (xa - x0), &pg.px[static_cast<std::size_t>(yy) * kWidth + xa],
                    static_cast<std::size_t>(xb - xa + 1));
        if (xb < x0 + w - 1)
            std::memset(out + (xb - x0 + 1), 0, static_cast<std::size_t>(x0 + w - 1 - xb));
    }
}

void Screen::putimage(int l, int t, const void* buf, std::size_t buf_size, int op) {
    if (buf == nullptr || buf_size < kImageHeader || op < 0 || op > 4) return;
    l = c16(l);
    t = c16(t);
    const auto* in = static_cast<const std::uint8_t*>(buf);
    // Adding one undoes what getimage took off, so neither side can be zero.
    const int w = (in[0] | in[1] << 8) + 1, h = (in[2] | in[3] << 8) + 1;
    // The sides come from the buffer itself, so they are checked against its size before a pixel
    // is read.
    if (buf_size < kImageHeader + std::uint64_t(w) * std::uint64_t(h)) return;
    in += kImageHeader;
    const int xa = std::max(l, 0), xb = std::min(l + w - 1, kMaxX);
    const int ya = std::max(t, 0), yb = std::min(t + h - 1, kMaxY);
    if (xa > xb || ya > yb) return;
    Page& pg = act();
    const int n = xb - xa + 1, rows = yb - ya + 1;
    std::uint8_t* const dst = &pg.px[static_cast<std::size_t>(ya) * kWidth + xa];
    // Skips the rows and columns cut off above and to the left: with t = -5 the copy starts five
    // image rows in. The step between source rows stays w, though only n bytes of each are drawn.
    const std::uint8_t* const src = in + static_cast<std::size_t>(ya - t) * w + (xa - l);
    switch (op) {
        case 0:
            // Keeps the low four bits, so the page holds colour numbers whatever bytes the buffer
            // has.
            move_rows(RowPass::low4, dst, kWidth, src, w, n, rows);
            break;
        case 1:
            blend_rows(dst, src, w, n, rows, [](auto d, auto s) { return d ^ s; });
            break;
        case 2:
            blend_rows(dst, src, w, n, rows, [](auto d, auto s) { return d | s; });
            break;
        case 3:
            blend_rows(dst, src, w, n, rows, [](auto d, auto s) { return d & s; });
            break;
        default:
            // Only op 4 gets here, after the range check at the top; a pixel of 3 is drawn as 12.
            move_rows(RowPass::inverted_low4, dst, kWidth, src, w, n, rows);
            break;
    }
    pg.dirty.add(xa, ya, xb, yb);
}

}  // namespace plat
