// Pixels, lines, ellipses, pie slices and bars.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "platform/render/screen.h"
#include "platform/render/screen_runs.h"

namespace plat {

namespace {

int mod360(int a) {
    a %= 360;
    return a < 0 ? a + 360 : a;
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

// Rows ya..yb of the shape centred on (x, y) whose half widths w holds by distance from y, each
// row whole on the page and in one colour: one run a row, the rows as far above the centre as
// below it together. The game's shapes are at most 31 pixels wide (half widths up to 15), their
// runs two overlapping moves of 16, 8 or 4 bytes.
void solid_rows(Page& pg, int x, int y, int ya, int yb, const int* w, const Splat& s) {
    const Bytes16 v16 = s.v16;
    const std::uint64_t v8 = s.v8;
    // The run of half width h about the centre of the row at c.
    const auto one = [&](std::uint8_t* c, int h) {
        if (h >= 8 && h < 16) {
            store16(c - h, v16);
            store16(c + h - 15, v16);
        } else if (h >= 4 && h < 8) {
            std::memcpy(c - h, &v8, 8);
            std::memcpy(c + h - 7, &v8, 8);
        } else {
            fill(c - h, 2 * h + 1, s);
        }
    };
    // The same on the rows at a and b.
    const auto two = [&](std::uint8_t* a, std::uint8_t* b, int h) {
        if (h >= 8 && h < 16) {
            store16(a - h, v16);
            store16(a + h - 15, v16);
            store16(b - h, v16);
            store16(b + h - 15, v16);
        } else {
            one(a, h);
            one(b, h);
        }
    };
    const auto at = [&](int row) { return &pg.px[static_cast<std::size_t>(row) * kWidth + x]; };
    if (y < ya || y > yb) {  // the centre row off the page
        for (int yy = ya; yy <= yb; ++yy) one(at(yy), w[std::abs(yy - y)]);
        return;
    }
    std::uint8_t *up = at(y), *down = up;
    one(up, w[0]);
    const int above = y - ya, below = yb - y;
    int d = 1;
    for (; d <= std::min(above, below); ++d) two(up -= kWidth, down += kWidth, w[d]);
    for (int e = d; e <= above; ++e) one(up -= kWidth, w[e]);
    for (int e = d; e <= below; ++e) one(down += kWidth, w[e]);
}

// The half widths of the ellipse with radii (rx, ry) into e.
void work_out_rows(Screen::EllipseRows& e, int rx, int ry) {
    e.rx = rx;
    e.ry = ry;
    e.w.resize(static_cast<std::size_t>(ry) + 2);
    for (int d = 0; d <= ry; ++d) e.w[d] = half_width(rx, ry, d);
    e.w[ry + 1] = -1;
}

}  // namespace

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
        span(pg, y1, a, b, Splat(c));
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

inline const Screen::EllipseRows* Screen::ellipse_rows(int rx, int ry) {
    // Tables for the small shapes a frame draws again and again; tall ones are worked out row
    // by row, for the rows on the page only.
    if (ry > kTabledRy) return nullptr;
    EllipseRows& e = ellipse_cache_[static_cast<unsigned>(rx * 31 + ry) % ellipse_cache_.size()];
    if (e.rx != rx || e.ry != ry) work_out_rows(e, rx, ry);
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
    const Splat oc(static_cast<std::uint8_t>(outline)), fc(static_cast<std::uint8_t>(fill));
    for (int yy = ya; yy <= yb; ++yy) {
        const int w = row_width(rows, rx, ry, yy - y);
        if (fill >= 0 && fc.c == oc.c) {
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

inline bool Screen::solid_fits(int x, int rx, int ry) const {
    return fill_ == color_ && rx >= 0 && ry >= 0 && ry <= kTabledRy && x - rx >= 0 &&
           x + rx <= kMaxX;
}

void Screen::solid(int x, int y, int rx, int ry, bool whole) {
    const EllipseRows* rows = ellipse_rows(rx, ry);
    const int ya = std::max(y - ry, 0), yb = std::min(whole ? y + ry : y, kMaxY);
    if (ya > yb) return;
    Page& pg = act();
    solid_rows(pg, x, y, ya, yb, rows->w.data(), Splat(static_cast<std::uint8_t>(fill_)));
    pg.dirty.add(x - rx, ya, x + rx, yb);
}

void Screen::circle(int x, int y, int r) {
    r = c16(r);
    if (r < 0) return;
    ellipse(c16(x), c16(y), r, aspect_radius(r), color_, -1);
}

void Screen::fillellipse(int x, int y, int rx, int ry) {
    if (!fits16(x, y, rx, ry)) {
        x = c16(x);
        y = c16(y);
        rx = c16(rx);
        ry = c16(ry);
    }
    if (solid_fits(x, rx, ry)) return solid(x, y, rx, ry, true);
    ellipse(x, y, rx, ry, color_, fill_);
}

void Screen::pieslice(int x, int y, int stangle, int endangle, int r) {
    if (!fits16(x, y, r)) {
        x = c16(x);
        y = c16(y);
        r = c16(r);
    }
    if (r < 0) return;
    // The upper half disc in one colour, the clouds' domes.
    if (stangle == 0 && endangle == 180 && solid_fits(x, r, aspect_radius(r)))
        return solid(x, y, r, aspect_radius(r), false);
    pie(x, y, stangle, endangle, r);
}

void Screen::pie(int x, int y, int stangle, int endangle, int r) {
    const int rx = r, ry = aspect_radius(r);
    int a0 = 0, span_deg = 180;  // the upper half, the common case
    if (stangle != 0 || endangle != 180) {
        a0 = mod360(stangle);
        span_deg = mod360(endangle - stangle);
    }
    if (span_deg == 0 && stangle != endangle) {
        ellipse(x, y, rx, ry, color_, fill_);  // a whole turn or more
        return;
    }
    if (a0 == 0 && span_deg == 180) {
        // The upper half disc: the ellipse's upper rows and its flat foot.
        const int ya = std::max(y - ry, 0), yb = std::min(y, kMaxY);
        const int xa = std::max(x - rx, 0), xb = std::min(x + rx, kMaxX);
        if (ya > yb || xa > xb) return;
        const EllipseRows* rows = ellipse_rows(rx, ry);
        Page& pg = act();
        const Splat oc(static_cast<std::uint8_t>(color_)), fc(static_cast<std::uint8_t>(fill_));
        for (int yy = ya; yy <= yb; ++yy) {
            const int d = y - yy;
            const int w = row_width(rows, rx, ry, d);
            if (d == 0 || fc.c == oc.c) {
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
    const Splat c(static_cast<std::uint8_t>(fill_));
    for (int yy = ya; yy <= yb; ++yy) span(pg, yy, xa, xb, c);
    pg.dirty.add(xa, ya, xb, yb);
}

}  // namespace plat
