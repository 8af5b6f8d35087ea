#include "platform/render/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "platform/render/font8x8.h"
#include "platform/render/hershey.h"

namespace plat {

namespace {

constexpr int kMaxX = kWidth - 1;
constexpr int kMaxY = kHeight - 1;
// Stroked glyphs are drawn size / 3 pixels per font unit: size 8 makes the 21-unit capital
// about 56 pixels tall.
constexpr int kStrokeDen = 3;

using i64 = long long;

// Arguments come as the old calls' 16-bit values; anything wider is pinned to that range, so
// that the arithmetic below cannot overflow.
int c16(int v) {
    return std::clamp(v, -32768, 32767);
}

i64 floor_div(i64 a, i64 b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
i64 ceil_div(i64 a, i64 b) {
    return -floor_div(-a, b);
}

int mod360(int a) {
    a %= 360;
    return a < 0 ? a + 360 : a;
}

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

// The pages' byte runs are short (a span of a shape, a row of a sprite): a few 16-byte moves,
// two to a step and the last overlapping the one before, cost less than a call of memset or
// memcpy. op(i) handles the 16 bytes from i; n >= 16.
template <class Op>
inline void sixteens(int n, Op op) {
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        op(i);
        op(i + 16);
    }
    if (i + 16 <= n) {
        op(i);
        i += 16;
    }
    if (i < n) op(n - 16);
}

// n bytes of colour c at p, n > 0.
inline void fill(std::uint8_t* p, int n, std::uint8_t c) {
    if (n >= 16) {
        Bytes16 v;
        std::memset(&v, c, sizeof v);
        sixteens(n, [&](int i) { std::memcpy(p + i, &v, 16); });
    } else if (n >= 4) {
        const std::uint64_t v = 0x0101010101010101ULL * c;
        if (n >= 8) {
            std::memcpy(p, &v, 8);
            std::memcpy(p + n - 8, &v, 8);
        } else {
            std::memcpy(p, &v, 4);
            std::memcpy(p + n - 4, &v, 4);
        }
    } else {
        p[0] = p[n / 2] = p[n - 1] = c;
    }
}

// n bytes from src to dst, n > 0; the two do not overlap.
inline void copy(std::uint8_t* dst, const std::uint8_t* src, int n) {
    if (n < 16) {
        std::memcpy(dst, src, static_cast<std::size_t>(n));
        return;
    }
    sixteens(n, [&](int i) {
        Bytes16 v;
        std::memcpy(&v, src + i, 16);
        std::memcpy(dst + i, &v, 16);
    });
}

// A span of row y from x0 to x1, clipped to the page's width. y must be on the page.
inline void span(Page& pg, int y, int x0, int x1, std::uint8_t c) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, kMaxX);
    if (x0 <= x1) fill(&pg.px[static_cast<std::size_t>(y) * kWidth + x0], x1 - x0 + 1, c);
}

// The largest d with (2d)^2 (2ry+1)^2 + (2dy)^2 (2rx+1)^2 <= (2rx+1)^2 (2ry+1)^2: the pixel
// centres inside the ellipse whose radii reach half a pixel beyond rx and ry, so that the
// extreme pixels lie exactly rx and ry from the centre. -1 for rows outside.
int half_width(int rx, int ry, int dy) {
    dy = std::abs(dy);
    if (dy > ry) return -1;
    using u128 = unsigned __int128;
    const u128 a = static_cast<u128>(2 * rx + 1) * static_cast<u128>(2 * rx + 1);
    const u128 b = static_cast<u128>(2 * ry + 1) * static_cast<u128>(2 * ry + 1);
    const u128 lim = a * b - static_cast<u128>(4) * static_cast<u128>(dy) * dy * a;
    const auto inside = [&](i64 d) { return static_cast<u128>(4) * d * d * b <= lim; };
    i64 d = static_cast<i64>(std::sqrt(static_cast<double>(lim) / (4.0 * static_cast<double>(b))));
    d = std::clamp<i64>(d, 0, rx);
    while (d < rx && inside(d + 1)) ++d;
    while (d > 0 && !inside(d)) --d;
    return static_cast<int>(d);
}

// Applies f to a run of n pixels, 16 at a time; the result keeps to colour numbers 0..15.
// pure: f does not read the destination, so that the last 16 may overlap the ones before.
template <bool pure, class F>
inline void blend(std::uint8_t* dst, const std::uint8_t* src, int n, F f) {
    const Bytes16 mask = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
    auto chunk = [&](int i) {
        Bytes16 d, s;
        std::memcpy(&d, dst + i, 16);
        std::memcpy(&s, src + i, 16);
        d = f(d, s) & mask;
        std::memcpy(dst + i, &d, 16);
    };
    if (pure && n >= 16) {
        sixteens(n, chunk);
        return;
    }
    int i = 0;
    for (; i + 16 <= n; i += 16) chunk(i);
    for (; i < n; ++i) dst[i] = static_cast<std::uint8_t>(f(dst[i], src[i]) & 15);
}

// Font units to pixels, rounded to nearest.
i64 stroke_px(i64 units, int size) {
    return floor_div(2 * units * size + kStrokeDen, 2 * kStrokeDen);
}

}  // namespace

int aspect_radius(int r) {
    return (r * kAspectNum * 2 + kAspectDen) / (2 * kAspectDen);
}

void Rect::add(int ax0, int ay0, int ax1, int ay1) {
    if (empty()) {
        *this = {ax0, ay0, ax1, ay1};
        return;
    }
    x0 = std::min(x0, ax0);
    y0 = std::min(y0, ay0);
    x1 = std::max(x1, ax1);
    y1 = std::max(y1, ay1);
}

Screen::Screen() {
    reset();
}
Screen::~Screen() = default;

void Screen::reset() {
    for (Page& pg : pages_) {
        pg.px.fill(0);
        pg.dirty = {0, 0, kMaxX, kMaxY};
    }
    active_ = visual_ = 0;
    color_ = fill_ = 15;
    font_ = 0;
    direction_ = 0;
    size_ = 1;
    hjust_ = 0;
    vjust_ = 2;
}

void Screen::setactivepage(int p) {
    if (p >= 0 && p < kPages) active_ = p;
}
void Screen::setvisualpage(int p) {
    if (p >= 0 && p < kPages) visual_ = p;
}

Rect Screen::take_dirty(int p) {
    if (p < 0 || p >= kPages) return {};
    return std::exchange(pages_[p].dirty, Rect{});
}

void Screen::setcolor(int c) {
    color_ = c & 15;
}
void Screen::setfillstyle(int /*pattern*/, int c) {
    fill_ = c & 15;
}

// ---------------------------------------------------------------------------------------------
// Text

void Screen::set_stroke_font(std::unique_ptr<const StrokeFont> font) {
    triplex_ = std::move(font);
}

void Screen::settextstyle(int font, int direction, int size) {
    font_ = font;
    direction_ = direction;
    size_ = std::clamp(size, 1, 10);
}

void Screen::settextjustify(int h, int v) {
    if (h >= 0 && h <= 2) hjust_ = h;
    if (v >= 0 && v <= 2) vjust_ = v;
}

void Screen::outtextxy(int x, int y, const char* s) {
    if (s == nullptr) return;
    x = c16(x);
    y = c16(y);
    if (font_ == 1 && triplex_) {
        text_stroked(x, y, s);
        return;
    }
    text8x8(x, y, s);
}

void Screen::text8x8(int x, int y, const char* s) {
    const i64 n = static_cast<i64>(std::strlen(s));
    const int px = size_, cell = 8 * size_;
    const i64 w = n * cell;
    i64 x0 = x, y0 = y;
    if (hjust_ == 1) x0 -= w / 2;
    if (hjust_ == 2) x0 -= w;
    if (vjust_ == 1) y0 -= cell / 2;
    if (vjust_ == 0) y0 -= cell;
    if (y0 > kMaxY || y0 + cell <= 0 || x0 > kMaxX || x0 + w <= 0 || n == 0) return;

    Page& pg = act();
    const auto c = static_cast<std::uint8_t>(color_);
    // Only the characters that reach the page.
    const i64 first = x0 >= 0 ? 0 : (-x0) / cell;
    const i64 last = std::min(n - 1, (kMaxX - x0) / cell);
    for (i64 i = first; i <= last; ++i) {
        const auto& rows = glyph8x8(static_cast<unsigned char>(s[i]));
        const int cx = static_cast<int>(x0 + i * cell);
        for (int r = 0; r < 8; ++r) {
            if (rows[r] == 0) continue;
            const int ya = std::max<i64>(y0 + r * px, 0);
            const int yb = std::min<i64>(y0 + r * px + px - 1, kMaxY);
            for (int b = 0; b < 8; ++b) {
                if (!(rows[r] & (0x80 >> b))) continue;
                for (int yy = ya; yy <= yb; ++yy)
                    span(pg, yy, cx + b * px, cx + b * px + px - 1, c);
            }
        }
    }
    pg.dirty.add(static_cast<int>(std::max<i64>(x0 + first * cell, 0)),
                 static_cast<int>(std::max<i64>(y0, 0)),
                 static_cast<int>(std::min<i64>(x0 + (last + 1) * cell - 1, kMaxX)),
                 static_cast<int>(std::min<i64>(y0 + cell - 1, kMaxY)));
}

void Screen::text_stroked(int x, int y, const char* s) {
    const StrokeFont& f = *triplex_;
    const int size = size_;
    const std::string_view text(s);
    const i64 w = stroke_px(f.width(text), size);
    const i64 h = f.baseline() - f.top();
    i64 ox = x, base = y;
    if (hjust_ == 1) ox -= w / 2;
    if (hjust_ == 2) ox -= w;
    if (vjust_ == 2) base += stroke_px(h, size);
    if (vjust_ == 1) base += floor_div(h * size + kStrokeDen, 2 * kStrokeDen);
    // A glyph's strokes stay within 64 font units of its origin, at most 214 pixels.
    constexpr i64 kReach = 64 * 10 / kStrokeDen + 1;
    if (base - kReach > kMaxY || base + kReach < 0) return;

    i64 pen = 0;
    for (char ch : text) {
        const StrokeGlyph& g = f.glyph(static_cast<unsigned char>(ch));
        const i64 origin = pen - g.left;
        pen += g.advance();
        const i64 opx = ox + stroke_px(origin, size);
        if (opx - kReach > kMaxX) break;
        if (opx + kReach < 0) continue;
        for (const auto& stroke : g.strokes) {
            const auto pt = [&](std::size_t i) {
                return std::pair<int, int>(
                    static_cast<int>(ox + stroke_px(origin + stroke[i][0], size)),
                    static_cast<int>(base + stroke_px(stroke[i][1] - f.baseline(), size)));
            };
            auto [ax, ay] = pt(0);
            if (stroke.size() == 1) line(ax, ay, ax, ay);
            for (std::size_t i = 1; i < stroke.size(); ++i) {
                const auto [bx, by] = pt(i);
                line(ax, ay, bx, by);
                ax = bx;
                ay = by;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Lines and pixels

void Screen::putpixel(int x, int y, int c) {
    if (x < 0 || x > kMaxX || y < 0 || y > kMaxY) return;
    Page& pg = act();
    pg.px[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(c & 15);
    pg.dirty.add(x, y, x, y);
}

void Screen::line(int x1, int y1, int x2, int y2) {
    x1 = c16(x1);
    y1 = c16(y1);
    x2 = c16(x2);
    y2 = c16(y2);
    Page& pg = act();
    const auto c = static_cast<std::uint8_t>(color_);
    if (y1 == y2) {
        if (y1 < 0 || y1 > kMaxY) return;
        const int a = std::max(std::min(x1, x2), 0), b = std::min(std::max(x1, x2), kMaxX);
        if (a > b) return;
        span(pg, y1, a, b, c);
        pg.dirty.add(a, y1, b, y1);
        return;
    }
    if (x1 == x2) {
        if (x1 < 0 || x1 > kMaxX) return;
        const int a = std::max(std::min(y1, y2), 0), b = std::min(std::max(y1, y2), kMaxY);
        if (a > b) return;
        for (int yy = a; yy <= b; ++yy) pg.px[static_cast<std::size_t>(yy) * kWidth + x1] = c;
        pg.dirty.add(x1, a, x1, b);
        return;
    }

    // Walk the major axis m = m1 + sm k, k = 0..D; the minor axis moves by
    // q(k) = floor((2 k d + D) / (2 D)), the nearest row (or column) to the ideal line. The
    // range of k is cut to the page first, so a line far outside costs nothing.
    const bool xmajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
    const int m1 = xmajor ? x1 : y1, n1 = xmajor ? y1 : x1;
    const int m2 = xmajor ? x2 : y2, n2 = xmajor ? y2 : x2;
    const i64 big = std::abs(m2 - m1), small = std::abs(n2 - n1);
    const int sm = m2 > m1 ? 1 : -1, sn = n2 > n1 ? 1 : -1;
    const int max_m = xmajor ? kMaxX : kMaxY, max_n = xmajor ? kMaxY : kMaxX;

    i64 k0 = 0, k1 = big;
    if (sm > 0) {
        k0 = std::max<i64>(k0, -m1);
        k1 = std::min<i64>(k1, max_m - m1);
    } else {
        k0 = std::max<i64>(k0, m1 - max_m);
        k1 = std::min<i64>(k1, m1);
    }
    const i64 qlo = sn > 0 ? -n1 : n1 - max_n, qhi = sn > 0 ? max_n - n1 : n1;
    if (qhi < 0) return;
    if (qlo > 0) k0 = std::max(k0, ceil_div(2 * big * qlo - big, 2 * small));
    k1 = std::min(k1, floor_div(2 * big * (qhi + 1) - big - 1, 2 * small));
    if (k0 > k1) return;

    const i64 num = 2 * k0 * small + big;
    i64 rem = num % (2 * big);
    const i64 q0 = num / (2 * big), q1 = (2 * k1 * small + big) / (2 * big);
    const int ma = m1 + sm * static_cast<int>(k0), na = n1 + sn * static_cast<int>(q0);
    const int mb = m1 + sm * static_cast<int>(k1), nb = n1 + sn * static_cast<int>(q1);
    const std::ptrdiff_t step_m = xmajor ? sm : sm * kWidth, step_n = xmajor ? sn * kWidth : sn;
    std::ptrdiff_t at =
        xmajor ? std::ptrdiff_t{na} * kWidth + ma : std::ptrdiff_t{ma} * kWidth + na;
    std::uint8_t* const px = pg.px.data();
    for (i64 k = k0; k <= k1; ++k) {
        px[at] = c;
        at += step_m;
        rem += 2 * small;
        if (rem >= 2 * big) {
            rem -= 2 * big;
            at += step_n;
        }
    }
    const int xa = xmajor ? ma : na, ya = xmajor ? na : ma;
    const int xb = xmajor ? mb : nb, yb = xmajor ? nb : mb;
    pg.dirty.add(std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb));
}

// ---------------------------------------------------------------------------------------------
// Ellipses, circles and pie slices

const Screen::EllipseRows* Screen::ellipse_rows(int rx, int ry) {
    // Tables for the small shapes a frame draws again and again; tall ones are worked out row
    // by row, for the rows on the page only.
    if (ry > 256) return nullptr;
    EllipseRows& e = ellipse_cache_[static_cast<unsigned>(rx * 31 + ry) % ellipse_cache_.size()];
    if (e.rx != rx || e.ry != ry) {
        e.rx = rx;
        e.ry = ry;
        e.w.resize(static_cast<std::size_t>(ry) + 2);
        for (int d = 0; d <= ry; ++d) e.w[d] = half_width(rx, ry, d);
        e.w[ry + 1] = -1;
    }
    return &e;
}

int Screen::row_width(const EllipseRows* rows, int rx, int ry, int d) const {
    d = std::abs(d);
    if (d > ry) return -1;
    return rows ? rows->w[d] : half_width(rx, ry, d);
}

void Screen::ellipse(int x, int y, int rx, int ry, int outline, int fill) {
    if (rx < 0 || ry < 0) return;
    const int ya = std::max(y - ry, 0), yb = std::min(y + ry, kMaxY);
    const int xa = std::max(x - rx, 0), xb = std::min(x + rx, kMaxX);
    if (ya > yb || xa > xb) return;
    const EllipseRows* rows = ellipse_rows(rx, ry);
    Page& pg = act();
    const auto oc = static_cast<std::uint8_t>(outline);
    const auto fc = static_cast<std::uint8_t>(fill);
    if (fill >= 0 && fc == oc && rows && x - rx >= 0 && x + rx <= kMaxX) {
        // One colour, every row whole on the page (the clouds' puffs): one run a row.
        std::uint8_t* row = &pg.px[static_cast<std::size_t>(ya) * kWidth + x];
        for (int yy = ya; yy <= yb; ++yy, row += kWidth) {
            const int w = rows->w[static_cast<std::size_t>(std::abs(yy - y))];
            ::plat::fill(row - w, 2 * w + 1, oc);
        }
        pg.dirty.add(xa, ya, xb, yb);
        return;
    }
    for (int yy = ya; yy <= yb; ++yy) {
        const int w = row_width(rows, rx, ry, yy - y);
        if (fill >= 0 && fc == oc) {
            span(pg, yy, x - w, x + w, oc);
            continue;
        }
        // A pixel is on the outline when a neighbour is outside: the row's ends, and what
        // reaches past the next row out.
        const int in = std::min(w, row_width(rows, rx, ry, std::abs(yy - y) + 1) + 1);
        if (in == 0) {
            span(pg, yy, x - w, x + w, oc);
            continue;
        }
        if (fill >= 0) span(pg, yy, x - in + 1, x + in - 1, fc);
        span(pg, yy, x - w, x - in, oc);
        span(pg, yy, x + in, x + w, oc);
    }
    pg.dirty.add(xa, ya, xb, yb);
}

void Screen::circle(int x, int y, int r) {
    r = c16(r);
    if (r < 0) return;
    ellipse(c16(x), c16(y), r, aspect_radius(r), color_, -1);
}

void Screen::fillellipse(int x, int y, int rx, int ry) {
    ellipse(c16(x), c16(y), c16(rx), c16(ry), color_, fill_);
}

void Screen::pieslice(int x, int y, int stangle, int endangle, int r) {
    x = c16(x);
    y = c16(y);
    r = c16(r);
    if (r < 0) return;
    const int rx = r, ry = aspect_radius(r);
    const int a0 = mod360(stangle), span_deg = mod360(endangle - stangle);
    if (span_deg == 0 && stangle != endangle) {
        ellipse(x, y, rx, ry, color_, fill_);  // a whole turn or more
        return;
    }
    if (a0 == 0 && span_deg == 180) {
        // The upper half disc, the common case: the ellipse's upper rows and its flat foot.
        const int ya = std::max(y - ry, 0), yb = std::min(y, kMaxY);
        const int xa = std::max(x - rx, 0), xb = std::min(x + rx, kMaxX);
        if (ya > yb || xa > xb) return;
        const EllipseRows* rows = ellipse_rows(rx, ry);
        Page& pg = act();
        const auto oc = static_cast<std::uint8_t>(color_), fc = static_cast<std::uint8_t>(fill_);
        if (fc == oc && rows && x - rx >= 0 && x + rx <= kMaxX) {
            // One colour, every row whole on the page: one run a row.
            std::uint8_t* row = &pg.px[static_cast<std::size_t>(ya) * kWidth + x];
            for (int yy = ya; yy <= yb; ++yy, row += kWidth) {
                const int w = rows->w[static_cast<std::size_t>(y - yy)];
                fill(row - w, 2 * w + 1, oc);
            }
            pg.dirty.add(xa, ya, xb, yb);
            return;
        }
        for (int yy = ya; yy <= yb; ++yy) {
            const int d = y - yy;
            const int w = row_width(rows, rx, ry, d);
            if (d == 0 || fc == oc) {
                span(pg, yy, x - w, x + w, oc);
                continue;
            }
            const int in = std::min(w, row_width(rows, rx, ry, d + 1) + 1);
            if (in == 0) {
                span(pg, yy, x - w, x + w, oc);
                continue;
            }
            span(pg, yy, x - in + 1, x + in - 1, fc);
            span(pg, yy, x - w, x - in, oc);
            span(pg, yy, x + in, x + w, oc);
        }
        pg.dirty.add(xa, ya, xb, yb);
        return;
    }
    sector(x, y, a0, a0 + span_deg, rx, ry);
}

void Screen::sector(int x, int y, int a0, int a1, int rx, int ry) {
    // Angles are measured on the round shape the squashed ellipse stands for.
    constexpr double kRad = std::numbers::pi / 180.0;
    const double t0 = a0 * kRad, t1 = a1 * kRad;
    const i64 d0x = std::llround(std::cos(t0) * 16384), d0y = std::llround(std::sin(t0) * 16384);
    const i64 d1x = std::llround(std::cos(t1) * 16384), d1y = std::llround(std::sin(t1) * 16384);
    const bool convex = a1 - a0 <= 180;
    const i64 kx = std::max(ry, 1), ky = std::max(rx, 1);

    const int ya = std::max(y - ry, 0), yb = std::min(y + ry, kMaxY);
    const int xa = std::max(x - rx, 0), xb = std::min(x + rx, kMaxX);
    if (a1 > a0 && ya <= yb && xa <= xb) {
        const EllipseRows* rows = ellipse_rows(rx, ry);
        Page& pg = act();
        for (int yy = ya; yy <= yb; ++yy) {
            const int d = yy - y;
            const int w = row_width(rows, rx, ry, d);
            const int in = std::min(w, row_width(rows, rx, ry, std::abs(d) + 1) + 1);
            const i64 uy = -static_cast<i64>(d) * ky;
            std::uint8_t* row = &pg.px[static_cast<std::size_t>(yy) * kWidth];
            for (int xx = std::max(x - w, 0); xx <= std::min(x + w, kMaxX); ++xx) {
                const int dx = xx - x;
                const i64 ux = dx * kx;
                const i64 c0 = d0x * uy - d0y * ux;  // >= 0: at or past the start angle
                const i64 c1 = ux * d1y - uy * d1x;  // >= 0: at or before the end angle
                if (convex ? (c0 >= 0 && c1 >= 0) : (c0 >= 0 || c1 >= 0))
                    row[xx] = static_cast<std::uint8_t>(std::abs(dx) >= in ? color_ : fill_);
            }
        }
        pg.dirty.add(xa, ya, xb, yb);
    }
    // The two radii close the outline.
    line(x, y, x + static_cast<int>(std::lround(rx * std::cos(t0))),
         y - static_cast<int>(std::lround(ry * std::sin(t0))));
    line(x, y, x + static_cast<int>(std::lround(rx * std::cos(t1))),
         y - static_cast<int>(std::lround(ry * std::sin(t1))));
}

// ---------------------------------------------------------------------------------------------
// Bars and images

void Screen::bar(int l, int t, int r, int b) {
    const int xa = std::max(std::min(l, r), 0), xb = std::min(std::max(l, r), kMaxX);
    const int ya = std::max(std::min(t, b), 0), yb = std::min(std::max(t, b), kMaxY);
    if (xa > xb || ya > yb) return;
    Page& pg = act();
    for (int yy = ya; yy <= yb; ++yy) span(pg, yy, xa, xb, static_cast<std::uint8_t>(fill_));
    pg.dirty.add(xa, ya, xb, yb);
}

std::uint32_t Screen::imagesize(int l, int t, int r, int b) {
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
        const std::uint8_t* src = &pg.px[static_cast<std::size_t>(y0) * kWidth + x0];
        for (int j = 0; j < h; ++j, out += w, src += kWidth) copy(out, src, w);
        return;
    }
    for (int j = 0; j < h; ++j, out += w) {
        const int yy = y0 + j;
        if (yy < 0 || yy > kMaxY || xa > xb) {
            std::memset(out, 0, static_cast<std::size_t>(w));
            continue;
        }
        if (xa > x0) std::memset(out, 0, static_cast<std::size_t>(xa - x0));
        copy(out + (xa - x0), &pg.px[static_cast<std::size_t>(yy) * kWidth + xa], xb - xa + 1);
        if (xb < x0 + w - 1)
            std::memset(out + (xb - x0 + 1), 0, static_cast<std::size_t>(x0 + w - 1 - xb));
    }
}

void Screen::putimage(int l, int t, const void* buf, std::size_t buf_size, int op) {
    if (buf == nullptr || buf_size < kImageHeader || op < 0 || op > 4) return;
    l = c16(l);
    t = c16(t);
    const auto* in = static_cast<const std::uint8_t*>(buf);
    const int w = (in[0] | in[1] << 8) + 1, h = (in[2] | in[3] << 8) + 1;
    if (buf_size < kImageHeader + std::uint64_t(w) * std::uint64_t(h)) return;
    in += kImageHeader;
    const int xa = std::max(l, 0), xb = std::min(l + w - 1, kMaxX);
    const int ya = std::max(t, 0), yb = std::min(t + h - 1, kMaxY);
    if (xa > xb || ya > yb) return;
    Page& pg = act();
    const int n = xb - xa + 1;
    auto rows = [&]<bool pure>(auto f) {
        std::uint8_t* dst = &pg.px[static_cast<std::size_t>(ya) * kWidth + xa];
        const std::uint8_t* src = in + static_cast<std::size_t>(ya - t) * w + (xa - l);
        for (int yy = ya; yy <= yb; ++yy, dst += kWidth, src += w) blend<pure>(dst, src, n, f);
    };
    switch (op) {
        case 0:
            rows.template operator()<true>([](auto, auto s) { return s; });
            break;
        case 1:
            rows.template operator()<false>([](auto d, auto s) { return d ^ s; });
            break;
        case 2:
            rows.template operator()<false>([](auto d, auto s) { return d | s; });
            break;
        case 3:
            rows.template operator()<false>([](auto d, auto s) { return d & s; });
            break;
        default:
            rows.template operator()<true>([](auto, auto s) { return ~s; });
            break;
    }
    pg.dirty.add(xa, ya, xb, yb);
}

}  // namespace plat
