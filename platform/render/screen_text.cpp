// Text in the 8 x 8 font and in the stroked font.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/render/font8x8.h"
#include "platform/render/hershey.h"
#include "platform/render/screen.h"
#include "platform/render/screen_runs.h"

namespace plat {

namespace {

// Stroked glyphs are drawn size / 3 pixels per font unit: size 8 makes the 21-unit capital
// about 56 pixels tall.
constexpr int kStrokeDen = 3;

// Font units to pixels, rounded to nearest.
i64 stroke_px(i64 units, int size) {
    // Adding half the divisor before the floor gives the rounding: 21 units at size 8 make (336 +
    // 3) / 6, so 56 pixels.
    return floor_div(2 * units * size + kStrokeDen, 2 * kStrokeDen);
}

}  // namespace

// Takes ownership of the font; with a null one, outtextxy() draws font 1 in the 8 x 8 font.
void Screen::set_stroke_font(std::unique_ptr<const StrokeFont> font) {
    triplex_ = std::move(font);
}

void Screen::settextstyle(int font, int direction, int size) {
    font_ = font;
    direction_ = direction;
    // text8x8() divides by the cell size and text_stroked() bounds a glyph's reach for size 10, so
    // both rely on this range.
    size_ = std::clamp(size, 1, 10);
}

void Screen::settextjustify(int h, int v) {
    // An out-of-range value keeps the earlier setting, separately for each axis.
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
    // With "AB" at size 2, w is 32, so centring on x = 100 starts the text at 84. Vertical setting
    // 0 puts the last pixel row at y - 1, and 2 puts the first one at y.
    if (hjust_ == 1) x0 -= w / 2;
    if (hjust_ == 2) x0 -= w;
    if (vjust_ == 1) y0 -= cell / 2;
    if (vjust_ == 0) y0 -= cell;
    if (y0 > kMaxY || y0 + cell <= 0 || x0 > kMaxX || x0 + w <= 0 || n == 0) return;

    Page& pg = act();
    const Splat c(static_cast<std::uint8_t>(color_));
    // Only the characters that reach the page.
    const i64 first = x0 >= 0 ? 0 : (-x0) / cell;
    // At size 1 with x0 = -20, first is 2, the character that starts at -4 and is still partly
    // visible.
    const i64 last = std::min(n - 1, (kMaxX - x0) / cell);
    for (i64 i = first; i <= last; ++i) {
        const auto& rows = glyph8x8(static_cast<unsigned char>(s[i]));
        const int cx = static_cast<int>(x0 + i * cell);
        for (int r = 0; r < 8; ++r) {
            if (rows[r] == 0) continue;
            // Rows are clamped here, and one wholly off the page leaves ya > yb and draws nothing;
            // columns go to span() unclamped.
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
    // y is the baseline for setting 0. For h = 21 at size 8, setting 2 moves the baseline down 56
    // pixels and setting 1 moves it 28.
    if (vjust_ == 2) base += stroke_px(h, size);
    if (vjust_ == 1) base += floor_div(h * size + kStrokeDen, 2 * kStrokeDen);
    // A glyph's strokes stay within 64 font units of its origin, at most 214 pixels.
    constexpr i64 kReach = 64 * 10 / kStrokeDen + 1;
    if (base - kReach > kMaxY || base + kReach < 0) return;

    i64 pen = 0;
    for (char ch : text) {
        const StrokeGlyph& g = f.glyph(static_cast<unsigned char>(ch));
        // The pen stays in font units, so rounding errors don't add up along the text. It advances
        // before the visibility tests, so that a skipped glyph still takes its width.
        const i64 origin = pen - g.left;
        pen += g.advance();
        const i64 opx = ox + stroke_px(origin, size);
        // Glyphs past the right edge end the loop, but one left of the page is only skipped, as
        // later ones may reach it.
        if (opx - kReach > kMaxX) break;
        if (opx + kReach < 0) continue;
        for (const auto& stroke : g.strokes) {
            const auto pt = [&](std::size_t i) {
                return std::pair<int, int>(
                    static_cast<int>(ox + stroke_px(origin + stroke[i][0], size)),
                    static_cast<int>(base + stroke_px(stroke[i][1] - f.baseline(), size)));
            };
            // A stroke needs at least one point; a single point is drawn as a line onto itself.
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

}  // namespace plat
