/*
 * Fits a 4:3 picture into the window and turns the page's colour numbers into 32-bit output
 * pixels. The rectangles changed_rects yields can go to Scaler::draw, which asks Scaler::reach for
 * the output pixels they affect and fills those row by row. Both read tables that
 * Scaler::configure builds for one output size and palette, so it must run again when either
 * changes. Before its first call reach is empty and draw writes nothing.
 */
#include "platform/backends/window/window_picture.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/render/palette.h"

namespace plat::window {

Box fit_4x3(int w, int h) {
    Box b;
    if (w <= 0 || h <= 0) return b;
    // Cross-multiplied to compare the shapes without dividing. For 1366 x 768, 4098 >= 3072, so
    // the height stays 768, the width becomes 3073 / 3 = 1024 and x is 171.
    if (static_cast<long>(w) * 3 >= static_cast<long>(h) * 4) {
        b.h = h;
        b.w = std::min(w, static_cast<int>((static_cast<long>(h) * 4 + 1) / 3));
    } else {
        b.w = w;
        b.h = std::min(h, static_cast<int>((static_cast<long>(w) * 3 + 2) / 4));
    }
    b.x = (w - b.w) / 2;
    b.y = (h - b.h) / 2;
    return b;
}

Prescale prescale_for(const Box& dest, int max_texture_w, int max_texture_h, int max_factor) {
    auto factor = [&](int size, int logical, int max_texture) {
        // Rounded up: 1000 output pixels over 320 logical ones give 1319 / 320 = 4.
        int f = (size + logical - 1) / logical;
        f = std::min(f, max_factor);
        if (max_texture > 0) f = std::min(f, max_texture / logical);
        return std::max(f, 1);
    };
    return {factor(dest.w, kWidth, max_texture_w), factor(dest.h, kHeight, max_texture_h)};
}

const std::uint32_t* argb_palette() {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const auto* c = kPalette[i & 15];
            t[i] = 0xFF000000u | (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2];
        }
        return t;
    }();
    return table.data();
}

// Works in exact integers. With logical 2, prescale 2 and out 3, size is 4, den is 6 and num takes
// the values 1, 9 and 17. Outputs 0 and 2 lie within one source pixel each and are not blended;
// output 1 has i0 = 1 and rem = 3, giving a = 0, b = 1, w = 128.
std::vector<Tap> axis_taps(int logical, int prescale, int out) {
    std::vector<Tap> taps;
    if (logical <= 0 || prescale <= 0 || out <= 0) return taps;
    taps.resize(static_cast<std::size_t>(out));
    const std::int64_t size = std::int64_t{logical} * prescale;  // the prescaled axis
    const std::int64_t den = 2 * std::int64_t{out};
    for (int i = 0; i < out; ++i) {
        // The centre of output pixel i in prescaled pixels, less half a pixel: num / den.
        const std::int64_t num = (2 * std::int64_t{i} + 1) * size - out;
        // Floor division, as C++ rounds toward zero: num is negative at the first pixels when out
        // exceeds size.
        std::int64_t i0 = num >= 0 ? num / den : -((-num + den - 1) / den);
        std::int64_t rem = num - i0 * den;
        if (i0 < 0) i0 = 0, rem = 0;
        if (i0 >= size - 1) i0 = size - 1, rem = 0;
        Tap& t = taps[static_cast<std::size_t>(i)];
        const std::int64_t w = (rem * 512 + den) / (2 * den);
        t.a = static_cast<std::uint16_t>(i0 / prescale);
        t.b = static_cast<std::uint16_t>(std::min<std::int64_t>((i0 + 1) / prescale, logical - 1));
        t.w = static_cast<std::uint16_t>(w);
        // w is rounded and can reach 256, which means b alone. Folding that case and a == b into w
        // = 0 keeps every weight within 0..255, and w = 0 then implies b == a.
        if (t.w >= 256) t.a = t.b;
        if (t.a == t.b || t.w == 0 || t.w >= 256) t.b = t.a, t.w = 0;
    }
    return taps;
}

namespace {

// p and q mixed, q weighing w / 256, on each of the four 8-bit channels.
inline std::uint32_t mix(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
    // Two channels share each multiplication. Since v + w is 256, a channel's sum is at most 255 *
    // 256 = 65280 and never carries into the next one; mixing equal colours returns them exactly.
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = ((p & 0x00FF00FFu) * v + (q & 0x00FF00FFu) * w) >> 8 & 0x00FF00FFu;
    const std::uint32_t ag =
        (((p >> 8) & 0x00FF00FFu) * v + ((q >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// For each source index, the first and last output index whose tap reads it.
void reach_table(const std::vector<Tap>& taps, int logical, std::vector<int>& first,
                 std::vector<int>& last) {
    // A source index that no tap reads, as happens when the output is smaller than the page, keeps
    // first above last and has no effect in span.
    first.assign(static_cast<std::size_t>(logical), std::numeric_limits<int>::max());
    last.assign(static_cast<std::size_t>(logical), -1);
    for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
        const Tap& t = taps[static_cast<std::size_t>(i)];
        for (int s : {int{t.a}, t.w != 0 ? int{t.b} : int{t.a}}) {
            first[static_cast<std::size_t>(s)] = std::min(first[static_cast<std::size_t>(s)], i);
            last[static_cast<std::size_t>(s)] = std::max(last[static_cast<std::size_t>(s)], i);
        }
    }
}

// The output range read by source indices lo..hi, as [first, last].
std::pair<int, int> span(const std::vector<int>& first, const std::vector<int>& last, int lo,
                         int hi) {
    int f = std::numeric_limits<int>::max(), l = -1;
    for (int s = lo; s <= hi; ++s) {
        f = std::min(f, first[static_cast<std::size_t>(s)]);
        l = std::max(l, last[static_cast<std::size_t>(s)]);
    }
    return {f, l};
}

}  // namespace

void Scaler::configure(int w, int h, const std::uint32_t* palette) {
    w_ = std::max(w, 0);
    h_ = std::max(h, 0);
    for (int i = 0; i < 256; ++i) pal_[static_cast<std::size_t>(i)] = palette[i & 15];
    // The prescale is virtual (no texture holds it), so the cap is only a bound on the taps.
    const Prescale p = prescale_for(Box{0, 0, w_, h_}, 0, 0, 64);
    xt_ = axis_taps(kWidth, p.x, w_);
    yt_ = axis_taps(kHeight, p.y, h_);
    reach_table(xt_, kWidth, x_first_, x_last_);
    reach_table(yt_, kHeight, y_first_, y_last_);
    row_repeats_.assign(yt_.size(), 0);
    for (std::size_t y = 1; y < yt_.size(); ++y) {
        const Tap &t = yt_[y], &u = yt_[y - 1];
        row_repeats_[y] = t.a == u.a && t.b == u.b && t.w == u.w;
    }
}

Box Scaler::reach(const Rect& r) const {
    const int x0 = std::max(r.x0, 0), x1 = std::min(r.x1, kWidth - 1);
    const int y0 = std::max(r.y0, 0), y1 = std::min(r.y1, kHeight - 1);
    if (w_ == 0 || h_ == 0 || x0 > x1 || y0 > y1) return {};
    const auto [fx, lx] = span(x_first_, x_last_, x0, x1);
    const auto [fy, ly] = span(y_first_, y_last_, y0, y1);
    if (fx > lx || fy > ly) return {};
    return {fx, fy, lx - fx + 1, ly - fy + 1};
}

Box Scaler::draw(const Page& page, const Rect& r, std::uint32_t* dst, int pitch) const {
    const Box o = reach(r);
    const std::size_t row_bytes = static_cast<std::size_t>(o.w) * sizeof(std::uint32_t);
    for (int y = o.y; y < o.y + o.h; ++y) {
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(y) * pitch;
        // The first row is always computed, as the one above it lies outside this call's area and
        // may hold an older picture. Later rows may be read back from dst.
        if (y > o.y && row_repeats_[static_cast<std::size_t>(y)]) {
            std::memcpy(out + o.x, out - pitch + o.x, row_bytes);
        } else {
            draw_row(page, yt_[static_cast<std::size_t>(y)], o.x, o.x + o.w - 1, out);
        }
    }
    return o;
}

void Scaler::draw_row(const Page& page, const Tap& ty, int x0, int x1, std::uint32_t* out) const {
    const std::uint8_t* ra = page.px.data() + static_cast<std::size_t>(ty.a) * kWidth;
    const std::uint8_t* rb = page.px.data() + static_cast<std::size_t>(ty.b) * kWidth;
    const Tap* xt = xt_.data();
    const std::uint32_t* pal = pal_.data();
    // One page row is enough, as ty.b equals ty.a here. Comparing colour numbers, not taps, skips
    // the blend inside uniform areas too.
    if (ty.w == 0) {
        for (int x = x0; x <= x1; ++x) {
            const Tap t = xt[x];
            const std::uint8_t c0 = ra[t.a], c1 = ra[t.b];
            out[x] = c0 == c1 ? pal[c0] : mix(pal[c0], pal[c1], t.w);
        }
        return;
    }
    for (int x = x0; x <= x1; ++x) {
        const Tap t = xt[x];
        const std::uint8_t c00 = ra[t.a], c01 = ra[t.b], c10 = rb[t.a], c11 = rb[t.b];
        if (c00 == c01 && c00 == c10 && c00 == c11) {
            out[x] = pal[c00];
        } else {
            out[x] = mix(mix(pal[c00], pal[c01], t.w), mix(pal[c10], pal[c11], t.w), ty.w);
        }
    }
}

void changed_rects(const Page& page, Page& shown, const Rect& box, std::vector<Rect>& out) {
    const int x0 = std::max(box.x0, 0), x1 = std::min(box.x1, kWidth - 1);
    const int y0 = std::max(box.y0, 0), y1 = std::min(box.y1, kHeight - 1);
    if (x0 > x1 || y0 > y1) return;
    const std::size_t n = static_cast<std::size_t>(x1 - x0 + 1);
    std::array<std::uint8_t, kWidth> changed{};
    // Bands are counted from the top of the page, not of the box: y0 = 20 starts at band 16, and
    // b0 cuts it to 20.
    for (int band = y0 / kBandRows * kBandRows; band <= y1; band += kBandRows) {
        const int b0 = std::max(band, y0), b1 = std::min(band + kBandRows - 1, y1);
        int first_row = -1, last_row = -1;
        for (int y = b0; y <= b1; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * kWidth + x0;
            const std::uint8_t* p = page.px.data() + at;
            std::uint8_t* s = shown.px.data() + at;
            if (std::memcmp(p, s, n) == 0) continue;
            if (first_row < 0) {
                first_row = y;
                // The column flags gather over the rows of one band; clearing them at its first
                // changed row costs nothing for unchanged bands.
                std::fill_n(changed.begin() + x0, n, std::uint8_t{0});
            }
            last_row = y;
            std::size_t i = 0;
            for (; i + 8 <= n; i += 8) {
                std::uint64_t a, b;
                std::memcpy(&a, p + i, 8);
                std::memcpy(&b, s + i, 8);
                if (a == b) continue;
                for (std::size_t k = i; k < i + 8; ++k) changed[x0 + k] |= p[k] != s[k];
            }
            for (; i < n; ++i) changed[x0 + i] |= p[i] != s[i];
            // Only after the flags are set: this erases the difference they are taken from.
            std::memcpy(s, p, n);
        }
        if (first_row < 0) continue;
        // The runs of changed columns, those less than kMergeGap apart joined.
        int run0 = -1, run1 = -1;
        for (int x = x0; x <= x1; ++x) {
            if (!changed[static_cast<std::size_t>(x)]) continue;
            // With columns 10 and 34 changed the distance is 24 and they join; with 10 and 35 the
            // first run is pushed and a new one starts at 35.
            if (run0 >= 0 && x - run1 > kMergeGap) {
                out.push_back(Rect{run0, first_row, run1, last_row});
                run0 = -1;
            }
            if (run0 < 0) run0 = x;
            run1 = x;
        }
        // A changed row sets at least one flag, so a run is always open here.
        out.push_back(Rect{run0, first_row, run1, last_row});
    }
}

}  // namespace plat::window
