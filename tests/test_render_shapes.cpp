// Ellipses, circles and pie slices: their radii, outlines, halves and sectors.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "render_scene.h"

namespace {

using namespace render_test;

// For each row of a shape, the leftmost and rightmost column of each colour.
struct RowSpan {
    int lo = INT_MAX, hi = INT_MIN;
};

// Both radii are passed in pixels, so no aspect correction enters here, unlike the circle and pie
// tests below.
TEST_F(Clean, FillellipseHasItsRadiiAndAnOutline) {
    const int sizes[][2] = {{10, 4}, {10, 5}, {8, 3}, {6, 1}, {2, 2}, {3, 2}, {40, 30}};
    for (const auto& r : sizes) {
        // The page must be blank before each size, since the box and the row scans count any
        // non-zero pixel, whatever drew it.
        s.reset();
        const int cx = 100, cy = 100, rx = r[0], ry = r[1];
        s.setcolor(8);
        s.setfillstyle(1, 7);
        s.fillellipse(cx, cy, rx, ry);
        const Rect box = ink_box(s, 0);
        EXPECT_EQ(show(box), show({cx - rx, cy - ry, cx + rx, cy + ry})) << rx << "x" << ry;
        for (int y = cy - ry; y <= cy + ry; ++y) {
            // Starting with lo above hi makes a row without ink fail the ASSERT_LE below instead
            // of passing as an empty run.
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
                    // Only the four direct neighbours count, so an outline whose pixels meet just
                    // at their corners still encloses the fill.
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
        // Even 6x1 must show fill here: rows 99 and 101 are all outline, which leaves row 100 as
        // the only one with an inside.
        EXPECT_EQ(s.page(0).at(cx, cy), ry > 0 && rx > 0 ? 7 : 8);
        // Top and left are enough, because the mirror checks above carry the result to the bottom
        // and right.
        EXPECT_EQ(s.page(0).at(cx, cy - ry), 8);
        EXPECT_EQ(s.page(0).at(cx - rx, cy), 8);
    }
}

TEST_F(Clean, HalfDiscStandsOnItsCentreRow) {
    // Radius 1 is the flat case: its vertical radius rounds to 0, so the shape is the foot alone
    // and the row loop below runs no times.
    for (int r : {1, 2, 5, 10, 12, 24, 100}) {
        s.reset();
        const int cx = 300, cy = 150;
        s.setcolor(15);
        s.setfillstyle(1, 3);
        s.pieslice(cx, cy, 0, 180, r);
        const int ry = plat::aspect_radius(r);
        // The box ends at cy, so nothing may be drawn below the centre row.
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
        // Radius 5 gives a vertical radius of 2, so row 149 lies between the top outline and the
        // foot. Radius 2 gives 1, and no row is left to fill.
        if (r >= 5) {
            EXPECT_EQ(s.page(0).at(cx, cy - 1), 3) << "filled inside";
        }
    }
}

TEST(Aspect, VerticalRadiusRoundsToNearest) {
    // The rows fit a ratio of 5/12. 18 gives exactly 7.5 and must go up to 8, while 20 gives 8.33
    // and stays at 8. The last row checks that the largest 16-bit signed radius does not overflow
    // on the way.
    const int cases[][2] = {{0, 0},  {1, 0},  {2, 1},   {10, 4},       {12, 5},
                            {18, 8}, {20, 8}, {24, 10}, {32767, 13653}};
    for (const auto& c : cases) EXPECT_EQ(plat::aspect_radius(c[0]), c[1]) << "r " << c[0];
}

TEST_F(Clean, CircleIsASymmetricOutlineAndRepeatsExactly) {
    const int cx = 320, cy = 100;
    s.setcolor(4);
    for (int r = 0; r <= 20; ++r) s.circle(cx, cy, r);
    // Taken before the second run, which paints over these pixels.
    const auto red = pixels_of(s, 4);
    for (auto [x, y] : red) {
        EXPECT_EQ(s.page(0).at(2 * cx - x, y), 4);
        EXPECT_EQ(s.page(0).at(x, 2 * cy - y), 4);
    }
    EXPECT_EQ(show(ink_box(s, 0)), show({cx - 20, cy - 8, cx + 20, cy + 8}));
    s.setcolor(3);
    // The opposite order shows that a circle's pixels depend on neither the colour nor what was
    // drawn before.
    for (int r = 20; r >= 0; --r) s.circle(cx, cy, r);
    EXPECT_TRUE(pixels_of(s, 4).empty()) << "the cyan run covers every red pixel";
    // The empty red set only proves that nothing was missed; this also rules out extra pixels.
    EXPECT_EQ(pixels_of(s, 3), red);

    // One circle is an outline: its inside stays untouched.
    s.reset();
    s.setcolor(4);
    s.circle(cx, cy, 20);
    EXPECT_EQ(s.page(0).at(cx, cy), 0);
    EXPECT_EQ(s.page(0).at(cx + 20, cy), 4);
    EXPECT_EQ(s.page(0).at(cx, cy - 8), 4);
    // One column inside the rightmost pixel is already blank, so the outline is a single pixel
    // thick there.
    EXPECT_EQ(s.page(0).at(cx + 19, cy), 0);
}

TEST_F(Clean, PiesliceOtherAnglesStayInTheirSector) {
    const int cx = 300, cy = 100, r = 48, ry = plat::aspect_radius(r);
    struct C {
        int a0, a1;
        // Angles run counter-clockwise from the right while y grows downwards, so 0..90 lies
        // between cy - ry and cy. The boxes include the centre row and column, where the straight
        // edges are drawn.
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
        // Staying within the box does not show that the slice was filled. A quarter here covers
        // roughly 750 pixels, so 100 leaves ample room for the outline.
        EXPECT_GT(pixels_of(s, 2).size(), 100u) << "filled";
    }
    // A wide slice: everything but the lower right quadrant.
    s.reset();
    s.setfillstyle(1, 2);
    s.pieslice(cx, cy, 0, 270, r);
    // Half of each radius is well inside the ellipse, so a blank pixel here means the sector was
    // left out, not that the point missed the shape.
    EXPECT_EQ(s.page(0).at(cx + r / 2, cy + ry / 2), 0);
    EXPECT_NE(s.page(0).at(cx - r / 2, cy + ry / 2), 0);
    EXPECT_NE(s.page(0).at(cx + r / 2, cy - ry / 2), 0);
    // A whole turn is the full ellipse; equal angles only a radius.
    s.reset();
    // 360 must not be reduced to 0 here, or the whole turn would shrink to the single radius that
    // 0..0 draws below.
    s.pieslice(cx, cy, 0, 360, r);
    EXPECT_EQ(show(ink_box(s, 0)), show({cx - r, cy - ry, cx + r, cy + ry}));
    s.reset();
    s.pieslice(cx, cy, 0, 0, r);
    EXPECT_EQ(show(ink_box(s, 0)), show({cx, cy, cx + r, cy}));
}

}  // namespace
