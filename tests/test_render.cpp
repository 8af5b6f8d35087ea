// The renderer's state, lines, bars, clipping and dirty boxes, checked pixel by pixel on small
// scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "render_scene.h"

namespace {

using namespace render_test;

// ---------------------------------------------------------------------------------------------

TEST_F(Clean, ResetStateIsInitgraphs) {
    EXPECT_EQ(s.color(), 15);
    EXPECT_EQ(s.fillcolor(), 15);
    EXPECT_EQ(s.active(), 0);
    EXPECT_EQ(s.visual(), 0);
    s.setactivepage(1);
    s.setvisualpage(1);
    // There are only pages 0 and 1. A page number outside them is ignored, so both selections stay
    // at 1 instead of being clamped or wrapped.
    s.setactivepage(2);
    s.setvisualpage(-1);
    EXPECT_EQ(s.active(), 1);
    EXPECT_EQ(s.visual(), 1);
    s.setcolor(0x1F4);  // masked to 4
    s.setfillstyle(7, -1);
    EXPECT_EQ(s.color(), 4);
    EXPECT_EQ(s.fillcolor(), 15);
    // After a reset the active page is 0 again and the colour 15. Tests that reset inside a loop
    // therefore have to set their colours again each time.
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
    // Each page has its own dirty box, so drawing on the hidden page gives no reason to refresh
    // the other one.
    EXPECT_TRUE(s.take_dirty(0).empty());
    EXPECT_FALSE(s.take_dirty(1).empty());
}

// The two ends of a line and the complete set of pixels it must light. The order of the pixels
// does not matter, since the test sorts both sides.
struct LineCase {
    int x1, y1, x2, y2;
    std::vector<std::pair<int, int>> want;
};

// Compares small lines pixel by pixel, including a single point and lines given in reverse. Ties
// are fixed too: from 0,0 to 4,2 the ideal row in column 1 is 0.5 and the line takes row 1, and in
// column 3 it is 1.5 and the line takes row 2.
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
        // Both lists are put in order of row and then column, because the tables are written in
        // whatever order reads best, such as by column for the falling diagonal.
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
    // Lines that cross the page with ends outside it, in different directions and slopes. The last
    // two span the full range of a 16-bit coordinate, where the differences reach 65535.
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
        // The major axis is the one with the greater distance, and a tie goes to x. The reference
        // takes one step per pixel along it.
        const bool xm = std::llabs(dx) >= std::llabs(dy);
        const long long big = xm ? std::llabs(dx) : std::llabs(dy),
                        small = xm ? std::llabs(dy) : std::llabs(dx);
        std::vector<std::uint8_t> want(kW * kH, 0);
        // Both ends are included, so a line has big + 1 pixels before clipping.
        for (long long k = 0; k <= big; ++k) {
            // This is k * small / big rounded to the nearest whole number, with halves going up,
            // in integers only. For big 4 and small 2, k = 1 gives (4 + 4) / 8 = 1. With
            // differences of 65535 the product passes the range of 32 bits, hence long long. A
            // single point would divide by zero, so none may be added to the cases.
            const long long q = (2 * k * small + big) / (2 * big);
            // The offset q is rounded as a positive number and gets its sign afterwards, so halves
            // move away from the starting point in both directions.
            const long long mx = xm ? c.x1 + (dx > 0 ? k : -k) : c.x1 + (dx > 0 ? q : -q);
            const long long my = xm ? c.y1 + (dy > 0 ? q : -q) : c.y1 + (dy > 0 ? k : -k);
            if (mx >= 0 && mx < kW && my >= 0 && my < kH) want[my * kW + mx] = 15;
        }
        // Compares the whole page, so a pixel too many fails just like one missing. The reference
        // uses 15 because that is the drawing colour after the reset.
        EXPECT_TRUE(std::equal(want.begin(), want.end(), s.page(0).px.begin()))
            << "line " << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(Clean, BarFillsBetweenCornersInEitherOrder) {
    // The same box named by each of its four corners in turn. Columns 2 to 5 and rows 3 to 7 are
    // inclusive, which makes 4 * 5 pixels.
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
    // The values on both sides of each page edge (-1 and 0, 199 and 200, 639 and 640), some well
    // outside, and the ends of the 16-bit range. Used in pairs they make 121 positions for each
    // shape.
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
    // Guards against a test that passes because nothing was drawn at all.
    EXPECT_GT(count_ink(s), 0);
    // Colours are four bits wide, so no byte of the page may exceed 15. It is an assertion so that
    // a damaged page gives one failure, not thousands.
    for (auto p : s.page(1).px) ASSERT_LE(p, 15);
    EXPECT_TRUE(ink_box(s, 0).empty()) << "page 0 was written";
    EXPECT_TRUE(s.take_dirty(0).empty());
}

// Each shape lies just past an edge or further out, where an error of one in the clipping would
// leave ink. Column 640 and row 200 are the first ones off the page.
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
    // Shapes that are clipped away completely must not mark anything as changed either.
    EXPECT_TRUE(s.take_dirty(0).empty());
}

TEST_F(Clean, EdgeClippingKeepsTheOnPagePart) {
    s.setfillstyle(1, 5);
    s.bar(-3, -3, 1, 1);        // top left
    s.bar(638, 198, 700, 300);  // bottom right
    // Each bar keeps a 2 by 2 corner: columns and rows 0 to 1 of the first, and columns 638 to 639
    // with rows 198 to 199 of the second.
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
    // Radius 0 is still a circle, of one pixel. Only negative radii draw nothing, as the calls
    // below check for each shape, and for the ellipse in each of its two radii.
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
    // With one radius at 0 there is no inside, so the fill colour must not appear.
    EXPECT_EQ(pixels_of(s, 2).size(), 0u);
    // A radius r covers 2r + 1 pixels: 7 across for radius 3, 5 down for radius 2, and 1 for the
    // ellipse with both radii 0.
    EXPECT_EQ(pixels_of(s, 1).size(), 7u + 5u + 1u);
    EXPECT_EQ(s.page(0).at(17, 20), 1);
    EXPECT_EQ(s.page(0).at(23, 20), 1);
    EXPECT_EQ(s.page(0).at(40, 18), 1);
    EXPECT_EQ(s.page(0).at(40, 22), 1);
}

// ---------------------------------------------------------------------------------------------
// Dirty boxes

TEST_F(Clean, DirtyBoxCoversWhatChangedAndIsTakenOnce) {
    // Each primitive alone: the box covers every pixel it wrote, and is then empty.
    struct Draw {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing. Each
        // receives the screen as its argument.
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
             // An image of 5 by 3 pixels placed at -2,198, so only columns 0 to 2 and rows 198 to
             // 199 land on the page. Its dirty box has to come from the clipped part.
             std::vector<std::uint8_t> img = {4, 0, 2, 0};
             img.resize(4 + 15, 9);
             s.putimage(-2, 198, img.data(), img.size(), 0);
         }},
    };
    for (const Draw& d : draws) {
        s.reset();
        // A reset marks both pages as changed, so both boxes are emptied before the one drawing
        // under test.
        s.take_dirty(0);
        s.take_dirty(1);
        d.f(s);
        const Rect dirty = s.take_dirty(0);
        const Rect ink = ink_box(s, 0);
        // An empty ink box would count as covered by anything, so this has to hold for the next
        // check to mean something.
        EXPECT_FALSE(ink.empty()) << d.name;
        // The dirty box may be larger than the ink but not smaller, since a changed pixel outside
        // it would not be refreshed.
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
    // There is one box for each page, not a list, so two distant pixels mark everything between
    // them as well.
    EXPECT_EQ(show(s.take_dirty(0)), "(3,4)-(600,150)");
    // Drawing off the page, and a reset, are seen as such.
    s.line(-5, -5, -1, -9);
    EXPECT_TRUE(s.take_dirty(0).empty());
    s.reset();
    // Reset marks the whole of page 1 too, although nothing was drawn there since its box was last
    // taken.
    EXPECT_EQ(show(s.take_dirty(1)), "(0,0)-(639,199)");
}

}  // namespace
