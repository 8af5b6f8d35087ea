// The renderer's primitives, images and dirty boxes, checked pixel by pixel on small scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/screen.h"

namespace {

using plat::kHeight;
using plat::kWidth;
using plat::Rect;
using plat::Screen;

constexpr int kW = kWidth, kH = kHeight;

// The pixels of colour c on the active page, as (x, y) pairs.
std::vector<std::pair<int, int>> pixels_of(const Screen& s, int c) {
    std::vector<std::pair<int, int>> v;
    const plat::Page& pg = s.page(s.active());
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (pg.at(x, y) == c) v.emplace_back(x, y);
    return v;
}

// The bounding box of the pixels that are not colour 0.
Rect ink_box(const Screen& s, int p) {
    Rect r;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (s.page(p).at(x, y) != 0) r.add(x, y, x, y);
    return r;
}

int count_ink(const Screen& s) {
    int n = 0;
    for (auto v : s.page(s.active()).px) n += v != 0;
    return n;
}

bool covers(const Rect& outer, const Rect& inner) {
    return inner.empty() || (!outer.empty() && outer.x0 <= inner.x0 && outer.y0 <= inner.y0 &&
                             outer.x1 >= inner.x1 && outer.y1 >= inner.y1);
}

std::string show(const Rect& r) {
    return "(" + std::to_string(r.x0) + "," + std::to_string(r.y0) + ")-(" + std::to_string(r.x1) +
           "," + std::to_string(r.y1) + ")";
}

// A screen with both pages black and nothing marked changed.
struct Clean : ::testing::Test {
    Screen s;
    Clean() {
        s.take_dirty(0);
        s.take_dirty(1);
    }
};

// ---------------------------------------------------------------------------------------------

TEST_F(Clean, ResetStateIsInitgraphs) {
    EXPECT_EQ(s.color(), 15);
    EXPECT_EQ(s.fillcolor(), 15);
    EXPECT_EQ(s.active(), 0);
    EXPECT_EQ(s.visual(), 0);
    s.setactivepage(1);
    s.setvisualpage(1);
    s.setactivepage(2);
    s.setvisualpage(-1);
    EXPECT_EQ(s.active(), 1);
    EXPECT_EQ(s.visual(), 1);
    s.setcolor(0x1F4);  // masked to 4
    s.setfillstyle(7, -1);
    EXPECT_EQ(s.color(), 4);
    EXPECT_EQ(s.fillcolor(), 15);
    s.reset();
    EXPECT_EQ(s.active(), 0);
    EXPECT_EQ(s.color(), 15);
    EXPECT_EQ(count_ink(s), 0);
}

TEST_F(Clean, DrawingGoesToTheActivePageOnly) {
    s.setactivepage(1);
    s.putpixel(5, 5, 9);
    EXPECT_EQ(s.page(1).at(5, 5), 9);
    EXPECT_EQ(s.page(0).at(5, 5), 0);
    EXPECT_TRUE(s.take_dirty(0).empty());
    EXPECT_FALSE(s.take_dirty(1).empty());
}

struct LineCase {
    int x1, y1, x2, y2;
    std::vector<std::pair<int, int>> want;
};

TEST_F(Clean, LinesDrawBothEnds) {
    const std::vector<LineCase> cases = {
        {3, 4, 3, 4, {{3, 4}}},
        {2, 1, 5, 1, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {5, 1, 2, 1, {{2, 1}, {3, 1}, {4, 1}, {5, 1}}},
        {1, 3, 1, 1, {{1, 1}, {1, 2}, {1, 3}}},
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {3, 0, 0, 3, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        // Shallow: each column once, the row nearest the ideal line.
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        // Steep: each row once.
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
    };
    for (const LineCase& c : cases) {
        s.reset();
        s.setcolor(6);
        s.line(c.x1, c.y1, c.x2, c.y2);
        auto got = pixels_of(s, 6);
        auto want = c.want;
        std::sort(got.begin(), got.end(), [](auto a, auto b) {
            return a.second < b.second || (a.second == b.second && a.first < b.first);
        });
        std::sort(want.begin(), want.end(), [](auto a, auto b) {
            return a.second < b.second || (a.second == b.second && a.first < b.first);
        });
        EXPECT_EQ(got, want) << "line " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

// A clipped line lights exactly the pixels of the same line drawn on a page large enough to
// hold it: checked against a plain unclipped walk of the same rule.
TEST_F(Clean, ClippedLinesKeepTheirPixels) {
    struct C {
        int x1, y1, x2, y2;
    };
    const std::vector<C> cases = {{-50, -20, 700, 230},
                                  {-300, 100, 900, 37},
                                  {320, -500, 300, 700},
                                  {639, 199, -10, -3},
                                  {-1, 5, 640, 6},
                                  {100, 250, 700, -60},
                                  {-32768, -32768, 32767, 32767},
                                  {32767, -32768, -32768, 32767}};
    for (const C& c : cases) {
        s.reset();
        s.line(c.x1, c.y1, c.x2, c.y2);
        // The reference: every k on the major axis, no clipping, the same rounding.
        const long long dx = c.x2 - c.x1, dy = c.y2 - c.y1;
        const bool xm = std::llabs(dx) >= std::llabs(dy);
        const long long big = xm ? std::llabs(dx) : std::llabs(dy),
                        small = xm ? std::llabs(dy) : std::llabs(dx);
        std::vector<std::uint8_t> want(kW * kH, 0);
        for (long long k = 0; k <= big; ++k) {
            const long long q = (2 * k * small + big) / (2 * big);
            const long long mx = xm ? c.x1 + (dx > 0 ? k : -k) : c.x1 + (dx > 0 ? q : -q);
            const long long my = xm ? c.y1 + (dy > 0 ? q : -q) : c.y1 + (dy > 0 ? k : -k);
            if (mx >= 0 && mx < kW && my >= 0 && my < kH) want[my * kW + mx] = 15;
        }
        EXPECT_TRUE(std::equal(want.begin(), want.end(), s.page(0).px.begin()))
            << "line " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(Clean, BarFillsBetweenCornersInEitherOrder) {
    const int corners[][4] = {{2, 3, 5, 7}, {5, 7, 2, 3}, {2, 7, 5, 3}, {5, 3, 2, 7}};
    for (const auto& c : corners) {
        s.reset();
        s.setcolor(1);
        s.setfillstyle(1, 0x23);  // colour 3
        s.bar(c[0], c[1], c[2], c[3]);
        EXPECT_EQ(count_ink(s), 4 * 5);
        EXPECT_EQ(show(ink_box(s, 0)), "(2,3)-(5,7)");
        EXPECT_TRUE(pixels_of(s, 1).empty()) << "a bar has no outline";
    }
}

// Every primitive, thrown far outside and at the page's edges, stays on its page. The two
// pages lie side by side in memory, so a write past either end of page 1 (the one drawn on
// here) would show as ink on page 0, and any stray write trips the sanitizer builds.
TEST_F(Clean, ExtremeArgumentsClipToThePage) {
    const int v[] = {SHRT_MIN, -1000, -1, 0, 1, 199, 200, 639, 640, 5000, SHRT_MAX};
    s.setactivepage(1);
    s.setfillstyle(1, 9);
    for (int a : v) {
        for (int b : v) {
            s.line(a, b, b, a);
            s.line(a, a, b, b);
            s.bar(a, b, b, a);
            s.putpixel(a, b, 2);
            s.circle(a, b, SHRT_MAX);
            s.circle(a, b, 300);
            s.fillellipse(a, b, SHRT_MAX, 150);
            s.fillellipse(a, b, 700, SHRT_MAX);
            s.pieslice(a, b, 0, 180, SHRT_MAX);
            s.pieslice(a, b, 45, 300, 700);
            s.outtextxy(a, b, "clip");
        }
    }
    EXPECT_GT(count_ink(s), 0);
    for (auto p : s.page(1).px) ASSERT_LE(p, 15);
    EXPECT_TRUE(ink_box(s, 0).empty()) << "page 0 was written";
    EXPECT_TRUE(s.take_dirty(0).empty());
}

TEST_F(Clean, ShapesEntirelyOffThePageDrawNothing) {
    s.setfillstyle(1, 5);
    s.line(-10, -10, -1, -50);
    s.line(640, 0, 2000, 199);
    s.bar(640, 0, 700, 199);
    s.bar(-5, 200, 10, 300);
    s.circle(-30, 100, 20);
    s.circle(100, 215, 20);  // vertical radius 8: rows 207..223
    s.fillellipse(700, 100, 50, 50);
    s.pieslice(100, -1, 0, 180, 10);   // the upper half lies above row 0
    s.pieslice(320, 205, 0, 180, 12);  // vertical radius 5: rows 200..205
    s.putpixel(-1, 0, 4);
    s.putpixel(0, 200, 4);
    EXPECT_EQ(count_ink(s), 0);
    EXPECT_TRUE(s.take_dirty(0).empty());
}

TEST_F(Clean, EdgeClippingKeepsTheOnPagePart) {
    s.setfillstyle(1, 5);
    s.bar(-3, -3, 1, 1);        // top left
    s.bar(638, 198, 700, 300);  // bottom right
    EXPECT_EQ(count_ink(s), 4 + 4);
    EXPECT_EQ(s.page(0).at(0, 0), 5);
    EXPECT_EQ(s.page(0).at(639, 199), 5);
    s.reset();
    s.setcolor(4);
    s.circle(0, 100, 10);  // half on the page, the left half clipped
    const auto px = pixels_of(s, 4);
    ASSERT_FALSE(px.empty());
    for (auto [x, y] : px) EXPECT_GE(x, 0);
    EXPECT_EQ(s.page(0).at(10, 100), 4);
}

TEST_F(Clean, RadiusZeroAndNegative) {
    s.setcolor(4);
    s.circle(10, 10, 0);
    EXPECT_EQ(pixels_of(s, 4), (std::vector<std::pair<int, int>>{{10, 10}}));
    s.reset();
    s.setcolor(4);
    s.setfillstyle(1, 4);
    s.circle(10, 10, -1);
    s.pieslice(10, 10, 0, 180, -5);
    s.fillellipse(10, 10, -2, 3);
    s.fillellipse(10, 10, 2, -3);
    EXPECT_EQ(count_ink(s), 0);
    // A flat or thin ellipse is a line in the outline colour.
    s.setcolor(1);
    s.setfillstyle(1, 2);
    s.fillellipse(20, 20, 3, 0);
    s.fillellipse(40, 20, 0, 2);
    s.fillellipse(60, 20, 0, 0);
    EXPECT_EQ(pixels_of(s, 2).size(), 0u);
    EXPECT_EQ(pixels_of(s, 1).size(), 7u + 5u + 1u);
    EXPECT_EQ(s.page(0).at(17, 20), 1);
    EXPECT_EQ(s.page(0).at(23, 20), 1);
    EXPECT_EQ(s.page(0).at(40, 18), 1);
    EXPECT_EQ(s.page(0).at(40, 22), 1);
}

// For each row of a shape, the leftmost and rightmost column of each colour.
struct RowSpan {
    int lo = INT_MAX, hi = INT_MIN;
};

TEST_F(Clean, FillellipseHasItsRadiiAndAnOutline) {
    const int sizes[][2] = {{10, 4}, {10, 5}, {8, 3}, {6, 1}, {2, 2}, {3, 2}, {40, 30}};
    for (const auto& r : sizes) {
        s.reset();
        const int cx = 100, cy = 100, rx = r[0], ry = r[1];
        s.setcolor(8);
        s.setfillstyle(1, 7);
        s.fillellipse(cx, cy, rx, ry);
        const Rect box = ink_box(s, 0);
        EXPECT_EQ(show(box), show({cx - rx, cy - ry, cx + rx, cy + ry})) << rx << "x" << ry;
        for (int y = cy - ry; y <= cy + ry; ++y) {
            int lo = INT_MAX, hi = INT_MIN;
            for (int x = cx - rx; x <= cx + rx; ++x) {
                const int v = s.page(0).at(x, y);
                if (v == 0) continue;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
                // Mirror symmetry both ways.
                EXPECT_EQ(v, s.page(0).at(2 * cx - x, y));
                EXPECT_EQ(v, s.page(0).at(x, 2 * cy - y));
                // The fill never touches the outside.
                if (v == 7) {
                    EXPECT_NE(s.page(0).at(x - 1, y), 0);
                    EXPECT_NE(s.page(0).at(x + 1, y), 0);
                    EXPECT_NE(s.page(0).at(x, y - 1), 0);
                    EXPECT_NE(s.page(0).at(x, y + 1), 0);
                }
            }
            // Each row is one solid run that ends in the outline colour.
            ASSERT_LE(lo, hi) << "row " << y;
            for (int x = lo; x <= hi; ++x) EXPECT_NE(s.page(0).at(x, y), 0);
            EXPECT_EQ(s.page(0).at(lo, y), 8);
            EXPECT_EQ(s.page(0).at(hi, y), 8);
        }
        EXPECT_EQ(s.page(0).at(cx, cy), ry > 0 && rx > 0 ? 7 : 8);
        EXPECT_EQ(s.page(0).at(cx, cy - ry), 8);
        EXPECT_EQ(s.page(0).at(cx - rx, cy), 8);
    }
}

TEST_F(Clean, HalfDiscStandsOnItsCentreRow) {
    for (int r : {1, 2, 5, 10, 12, 24, 100}) {
        s.reset();
        const int cx = 300, cy = 150;
        s.setcolor(15);
        s.setfillstyle(1, 3);
        s.pieslice(cx, cy, 0, 180, r);
        const int ry = plat::aspect_radius(r);
        EXPECT_EQ(show(ink_box(s, 0)), show({cx - r, cy - ry, cx + r, cy})) << "r " << r;
        // The flat foot is outline colour across its whole width.
        for (int x = cx - r; x <= cx + r; ++x) EXPECT_EQ(s.page(0).at(x, cy), 15) << "r " << r;
        for (int y = cy - ry; y < cy; ++y) {
            int lo = INT_MAX, hi = INT_MIN;
            for (int x = cx - r; x <= cx + r; ++x) {
                const int v = s.page(0).at(x, y);
                EXPECT_EQ(v, s.page(0).at(2 * cx - x, y))
                    << "r " << r << " asymmetric at " << x << "," << y;
                if (v != 0) lo = std::min(lo, x), hi = std::max(hi, x);
            }
            ASSERT_LE(lo, hi);
            for (int x = lo; x <= hi; ++x)
                EXPECT_NE(s.page(0).at(x, y), 0) << "a hole at " << x << "," << y;
            EXPECT_EQ(s.page(0).at(lo, y), 15);
        }
        if (r >= 5) {
            EXPECT_EQ(s.page(0).at(cx, cy - 1), 3) << "filled inside";
        }
    }
}

TEST(Aspect, VerticalRadiusRoundsToNearest) {
    const int cases[][2] = {{0, 0},  {1, 0},  {2, 1},   {10, 4},       {12, 5},
                            {18, 8}, {20, 8}, {24, 10}, {32767, 13653}};
    for (const auto& c : cases) EXPECT_EQ(plat::aspect_radius(c[0]), c[1]) << "r " << c[0];
}

TEST_F(Clean, CircleIsASymmetricOutlineAndRepeatsExactly) {
    const int cx = 320, cy = 100;
    s.setcolor(4);
    for (int r = 0; r <= 20; ++r) s.circle(cx, cy, r);
    const auto red = pixels_of(s, 4);
    for (auto [x, y] : red) {
        EXPECT_EQ(s.page(0).at(2 * cx - x, y), 4);
        EXPECT_EQ(s.page(0).at(x, 2 * cy - y), 4);
    }
    EXPECT_EQ(show(ink_box(s, 0)), show({cx - 20, cy - 8, cx + 20, cy + 8}));
    s.setcolor(3);
    for (int r = 20; r >= 0; --r) s.circle(cx, cy, r);
    EXPECT_TRUE(pixels_of(s, 4).empty()) << "the cyan run covers every red pixel";
    EXPECT_EQ(pixels_of(s, 3), red);

    // One circle is an outline: its inside stays untouched.
    s.reset();
    s.setcolor(4);
    s.circle(cx, cy, 20);
    EXPECT_EQ(s.page(0).at(cx, cy), 0);
    EXPECT_EQ(s.page(0).at(cx + 20, cy), 4);
    EXPECT_EQ(s.page(0).at(cx, cy - 8), 4);
    EXPECT_EQ(s.page(0).at(cx + 19, cy), 0);
}

TEST_F(Clean, PiesliceOtherAnglesStayInTheirSector) {
    const int cx = 300, cy = 100, r = 48, ry = plat::aspect_radius(r);
    struct C {
        int a0, a1;
        int x0, y0, x1, y1;  // the quadrant box the slice must stay within
    };
    const std::vector<C> cases = {
        {0, 90, cx, cy - ry, cx + r, cy},         // upper right
        {90, 180, cx - r, cy - ry, cx, cy},       // upper left
        {180, 360, cx - r, cy, cx + r, cy + ry},  // lower half
        {-90, 0, cx, cy, cx + r, cy + ry},        // lower right, negative start
        {270, 360, cx, cy, cx + r, cy + ry},
    };
    for (const C& c : cases) {
        s.reset();
        s.setcolor(1);
        s.setfillstyle(1, 2);
        s.pieslice(cx, cy, c.a0, c.a1, r);
        const Rect box = ink_box(s, 0);
        EXPECT_TRUE(covers({c.x0, c.y0, c.x1, c.y1}, box))
            << c.a0 << ".." << c.a1 << " " << show(box);
        EXPECT_GT(pixels_of(s, 2).size(), 100u) << "filled";
    }
    // A wide slice: everything but the lower right quadrant.
    s.reset();
    s.setfillstyle(1, 2);
    s.pieslice(cx, cy, 0, 270, r);
    EXPECT_EQ(s.page(0).at(cx + r / 2, cy + ry / 2), 0);
    EXPECT_NE(s.page(0).at(cx - r / 2, cy + ry / 2), 0);
    EXPECT_NE(s.page(0).at(cx + r / 2, cy - ry / 2), 0);
    // A whole turn is the full ellipse; equal angles only a radius.
    s.reset();
    s.pieslice(cx, cy, 0, 360, r);
    EXPECT_EQ(show(ink_box(s, 0)), show({cx - r, cy - ry, cx + r, cy + ry}));
    s.reset();
    s.pieslice(cx, cy, 0, 0, r);
    EXPECT_EQ(show(ink_box(s, 0)), show({cx, cy, cx + r, cy}));
}

// ---------------------------------------------------------------------------------------------
// Images

TEST(ImageSize, CountsTheHeaderAndBothCorners) {
    EXPECT_EQ(Screen::imagesize(0, 0, 0, 0), 5u);
    EXPECT_EQ(Screen::imagesize(279, 84, 359, 114), 4u + 81 * 31);
    EXPECT_EQ(Screen::imagesize(359, 114, 279, 84), 4u + 81 * 31);
    EXPECT_EQ(Screen::imagesize(-20, -15, 20, 15), 4u + 41 * 31);
    EXPECT_EQ(Screen::imagesize(SHRT_MIN, 0, SHRT_MAX, 0), 4u + 65536);
    EXPECT_EQ(Screen::imagesize(SHRT_MIN, SHRT_MIN, SHRT_MAX, SHRT_MAX), 0xFFFFFFFFu);
}

// A page with a different colour number at every pixel of the region used.
void pattern(Screen& s) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) s.putpixel(x, y, (x * 7 + y * 3) & 15);
}

TEST_F(Clean, GetimageStoresHeaderAndRows) {
    pattern(s);
    std::vector<std::uint8_t> buf(Screen::imagesize(10, 20, 12, 21));
    s.getimage(12, 21, 10, 20, buf.data(), buf.size());  // corners in the other order
    const std::vector<std::uint8_t> want = {2,
                                            0,
                                            1,
                                            0,
                                            (10 * 7 + 20 * 3) & 15,
                                            (11 * 7 + 20 * 3) & 15,
                                            (12 * 7 + 20 * 3) & 15,
                                            (10 * 7 + 21 * 3) & 15,
                                            (11 * 7 + 21 * 3) & 15,
                                            (12 * 7 + 21 * 3) & 15};
    EXPECT_EQ(buf, want);
}

TEST_F(Clean, GetPutRoundTripsAnyBox) {
    struct Box {
        int l, t, r, b;
    };
    const std::vector<Box> boxes = {{279, 84, 359, 114},  {0, 0, 639, 199}, {-20, -15, 20, 15},
                                    {620, 190, 660, 220}, {-5, 50, 3, 52},  {600, -10, 700, 5}};
    for (const Box& bx : boxes) {
        s.reset();
        pattern(s);
        const std::vector<std::uint8_t> before(s.page(0).px.begin(), s.page(0).px.end());
        std::vector<std::uint8_t> buf(Screen::imagesize(bx.l, bx.t, bx.r, bx.b));
        s.getimage(bx.l, bx.t, bx.r, bx.b, buf.data(), buf.size());
        // Off-page parts read as 0.
        const int w = bx.r - bx.l + 1;
        for (int j = 0; j <= bx.b - bx.t; ++j)
            for (int i = 0; i < w; ++i) {
                const int x = bx.l + i, y = bx.t + j;
                const int want = (x < 0 || x >= kW || y < 0 || y >= kH) ? 0 : s.page(0).at(x, y);
                ASSERT_EQ(buf[4 + j * w + i], want) << x << "," << y;
            }
        s.setfillstyle(1, 0);
        s.bar(bx.l, bx.t, bx.r, bx.b);
        s.putimage(bx.l, bx.t, buf.data(), buf.size(), 0);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), s.page(0).px.begin()))
            << "box " << bx.l << "," << bx.t << " - " << bx.r << "," << bx.b;
    }
}

TEST_F(Clean, ImageCallsRefuseNullAndShortBuffers) {
    pattern(s);
    std::vector<std::uint8_t> buf(Screen::imagesize(0, 0, 9, 9) - 1, 0xAA);
    s.getimage(0, 0, 9, 9, buf.data(), buf.size());
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](auto v) { return v == 0xAA; }));
    s.getimage(0, 0, 9, 9, nullptr, 1000);

    const std::vector<std::uint8_t> before(s.page(0).px.begin(), s.page(0).px.end());
    s.take_dirty(0);
    // A header that claims more pixels than the buffer holds, a buffer shorter than a header,
    // null, an unknown operation.
    std::vector<std::uint8_t> img = {9, 0, 9, 0};
    img.resize(4 + 100 - 1, 5);
    s.putimage(0, 0, img.data(), img.size(), 0);
    s.putimage(0, 0, img.data(), 3, 0);
    s.putimage(0, 0, nullptr, 1000, 0);
    img.resize(4 + 100, 5);
    s.putimage(0, 0, img.data(), img.size(), 5);
    s.putimage(0, 0, img.data(), img.size(), -1);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), s.page(0).px.begin()));
    EXPECT_TRUE(s.take_dirty(0).empty());
    // The same image with the right size is drawn.
    s.putimage(0, 0, img.data(), img.size(), 0);
    EXPECT_EQ(s.page(0).at(9, 9), 5);
}

TEST_F(Clean, PutimageOperations) {
    // One row of 11 pixels: page colours d, image colours v (including bits above 15).
    const std::uint8_t d = 0b1010;
    const std::vector<std::uint8_t> vals = {0, 1, 3, 6, 9, 12, 15, 0x35, 0xF0, 7, 10};
    std::vector<std::uint8_t> img = {static_cast<std::uint8_t>(vals.size() - 1), 0, 0, 0};
    img.insert(img.end(), vals.begin(), vals.end());
    struct Op {
        int op;
        int (*f)(int d, int v);
    };
    const Op ops[] = {{0, [](int, int v) { return v & 15; }},
                      {1, [](int d, int v) { return (d ^ v) & 15; }},
                      {2, [](int d, int v) { return (d | v) & 15; }},
                      {3, [](int d, int v) { return d & v & 15; }},
                      {4, [](int, int v) { return ~v & 15; }}};
    for (const Op& o : ops) {
        s.setfillstyle(1, d);
        s.bar(0, 0, 639, 0);
        s.putimage(3, 0, img.data(), img.size(), o.op);
        for (std::size_t i = 0; i < vals.size(); ++i)
            EXPECT_EQ(s.page(0).at(3 + static_cast<int>(i), 0), o.f(d, vals[i]))
                << "op " << o.op << " pixel " << i;
        EXPECT_EQ(s.page(0).at(2, 0), d);
        EXPECT_EQ(s.page(0).at(3 + static_cast<int>(vals.size()), 0), d);
    }
}

// Runs of every length from one pixel to several 16-pixel blocks, as bars and as images under
// each operation: every pixel of the run is right and its neighbours are untouched.
TEST_F(Clean, RunsOfEveryLengthKeepToTheirPixels) {
    const std::uint8_t back = 0b0110;
    for (int n = 1; n <= 70; ++n) {
        std::vector<std::uint8_t> img = {static_cast<std::uint8_t>(n - 1), 0, 0, 0};
        for (int i = 0; i < n; ++i) img.push_back(static_cast<std::uint8_t>(i * 7 + 0x21));
        for (int op = -1; op <= 4; ++op) {  // -1: a bar of colour 9
            s.setfillstyle(1, back);
            s.bar(0, 0, 639, 2);
            if (op < 0) {
                s.setfillstyle(1, 9);
                s.bar(5, 1, 5 + n - 1, 1);
            } else {
                s.putimage(5, 1, img.data(), img.size(), op);
            }
            for (int x = 0; x < 5 + n + 5; ++x) {
                const bool in = x >= 5 && x < 5 + n;
                const int v = in ? img[4 + x - 5] : 0;
                const int want = !in       ? back
                                 : op < 0  ? 9
                                 : op == 0 ? v & 15
                                 : op == 1 ? (back ^ v) & 15
                                 : op == 2 ? (back | v) & 15
                                 : op == 3 ? back & v & 15
                                           : ~v & 15;
                ASSERT_EQ(s.page(0).at(x, 1), want) << "length " << n << " op " << op << " x " << x;
                ASSERT_EQ(s.page(0).at(x, 0), back);
                ASSERT_EQ(s.page(0).at(x, 2), back);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Dirty boxes

TEST_F(Clean, DirtyBoxCoversWhatChangedAndIsTakenOnce) {
    // Each primitive alone: the box covers every pixel it wrote, and is then empty.
    struct Draw {
        const char* name;
        void (*f)(Screen&);
    };
    const Draw draws[] = {
        {"line", [](Screen& s) { s.line(-20, 5, 30, 60); }},
        {"steep line", [](Screen& s) { s.line(600, 300, 630, -40); }},
        {"pixel", [](Screen& s) { s.putpixel(639, 199, 3); }},
        {"bar", [](Screen& s) { s.bar(600, 190, 700, 250); }},
        {"circle", [](Screen& s) { s.circle(5, 5, 20); }},
        {"fillellipse", [](Screen& s) { s.fillellipse(320, 100, 10, 5); }},
        {"pieslice", [](Screen& s) { s.pieslice(100, 100, 0, 180, 10); }},
        {"wide pieslice", [](Screen& s) { s.pieslice(100, 100, 30, 300, 40); }},
        {"text", [](Screen& s) { s.outtextxy(630, 195, "AB"); }},
        {"putimage",
         [](Screen& s) {
             std::vector<std::uint8_t> img = {4, 0, 2, 0};
             img.resize(4 + 15, 9);
             s.putimage(-2, 198, img.data(), img.size(), 0);
         }},
    };
    for (const Draw& d : draws) {
        s.reset();
        s.take_dirty(0);
        s.take_dirty(1);
        d.f(s);
        const Rect dirty = s.take_dirty(0);
        const Rect ink = ink_box(s, 0);
        EXPECT_FALSE(ink.empty()) << d.name;
        EXPECT_TRUE(covers(dirty, ink))
            << d.name << ": dirty " << show(dirty) << " ink " << show(ink);
        EXPECT_TRUE(s.take_dirty(0).empty()) << d.name;
        EXPECT_TRUE(s.take_dirty(1).empty()) << d.name;
    }
    // Two primitives: the box grows to cover both.
    s.reset();
    s.take_dirty(0);
    s.putpixel(3, 4, 1);
    s.putpixel(600, 150, 1);
    EXPECT_EQ(show(s.take_dirty(0)), "(3,4)-(600,150)");
    // Drawing off the page, and a reset, are seen as such.
    s.line(-5, -5, -1, -9);
    EXPECT_TRUE(s.take_dirty(0).empty());
    s.reset();
    EXPECT_EQ(show(s.take_dirty(1)), "(0,0)-(639,199)");
}

}  // namespace
