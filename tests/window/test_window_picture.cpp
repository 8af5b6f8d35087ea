// The window picture's geometry (4:3 letterbox, whole-number prescale), the sharp scaler, the
// changed rectangles and the colour conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/backends/window/window_picture.h"
#include "platform/render/palette.h"

using namespace plat;
using namespace plat::window;

namespace {

struct FitCase {
    int w, h;
    Box want;
};

TEST(Fit4x3, LetterboxesOrPillarboxesCentred) {
    const FitCase cases[] = {
        {1280, 960, {0, 0, 1280, 960}},      // exactly 4:3
        {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
        {1000, 1000, {0, 125, 1000, 750}},   // tall: bars above and below
        {641, 480, {0, 0, 640, 480}},        // one spare column goes to the bar
        {100, 1, {49, 0, 1, 1}},             // the box never vanishes while the window exists
        {0, 480, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Box b = fit_4x3(c.w, c.h);
        EXPECT_EQ(b.x, c.want.x) << c.w << "x" << c.h;
        EXPECT_EQ(b.y, c.want.y) << c.w << "x" << c.h;
        EXPECT_EQ(b.w, c.want.w) << c.w << "x" << c.h;
        EXPECT_EQ(b.h, c.want.h) << c.w << "x" << c.h;
    }
}

TEST(Prescale, SmallestWholeFactorCoveringTheBox) {
    // 1280 x 960: 2 across, 960 / 200 = 4.8 rows, so 5 down.
    EXPECT_EQ(prescale_for({0, 0, 1280, 960}, 0, 0).x, 2);
    EXPECT_EQ(prescale_for({0, 0, 1280, 960}, 0, 0).y, 5);
    // 640 x 480: 1 across, 3 down.
    EXPECT_EQ(prescale_for({0, 0, 640, 480}, 0, 0).x, 1);
    EXPECT_EQ(prescale_for({0, 0, 640, 480}, 0, 0).y, 3);
    // A window smaller than the page still gets factor 1.
    EXPECT_EQ(prescale_for({0, 0, 320, 240}, 0, 0).x, 1);
    // Limits: the factor cap and the renderer's largest texture.
    EXPECT_EQ(prescale_for({0, 0, 5120, 3840}, 0, 0).y, 8);
    EXPECT_EQ(prescale_for({0, 0, 5120, 3840}, 4096, 1000).x, 6);
    EXPECT_EQ(prescale_for({0, 0, 5120, 3840}, 4096, 1000).y, 5);
}

TEST(ArgbPalette, HoldsTheInterfacesColours) {
    // Cyan is 00AAAA, yellow FFFF55; any colour number reads as its low four bits.
    EXPECT_EQ(argb_palette()[3], 0xFF00AAAAu);
    EXPECT_EQ(argb_palette()[14], 0xFFFFFF55u);
    for (int i = 0; i < 256; ++i) {
        const auto* c = kPalette[i & 15];
        ASSERT_EQ(argb_palette()[i], 0xFF000000u | (c[0] << 16) | (c[1] << 8) | c[2]) << i;
    }
}

// The page as colour numbers: a checkered field of 8 x 8 squares with single-pixel lines.
Page pattern() {
    Page page;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            page.px[y * kWidth + x] = static_cast<std::uint8_t>(
                x % 37 == 0 || y % 23 == 0 ? 15 : ((x / 8 + y / 8) % 2 ? 3 : 2));
    return page;
}

std::vector<std::uint32_t> scale_whole(const Scaler& sc, const Page& page) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(sc.width()) * sc.height(), 0);
    sc.draw(page, Rect{0, 0, kWidth - 1, kHeight - 1}, out.data(), sc.width());
    return out;
}

// Window boxes: 4:3 exact at scales 1 and 2, what wide and tall windows leave, and tiny ones.
const int kBoxes[][2] = {{640, 480}, {1280, 960}, {1440, 1080}, {1000, 750}, {800, 600},
                         {161, 120}, {1, 1},      {0, 0},       {0, 480},    {640, 0}};

TEST(AxisTaps, WholeFactorThenLinear) {
    // 200 rows at 5 each (1000) filtered to 960: every tap reads one row or two neighbours,
    // and a blend happens only where two rows meet.
    const std::vector<Tap> t = axis_taps(kHeight, 5, 960);
    ASSERT_EQ(t.size(), 960u);
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_TRUE(t[i].b == t[i].a || t[i].b == t[i].a + 1) << i;
        EXPECT_EQ(t[i].w == 0, t[i].a == t[i].b) << i;
        EXPECT_LT(t[i].w, 256) << i;
        if (i > 0) {
            EXPECT_GE(t[i].a, t[i - 1].a) << i;
        }
    }
    EXPECT_EQ(t.front().a, 0);
    EXPECT_EQ(t.back().a, kHeight - 1);
    // An exact whole multiple needs no filtering at all.
    for (const Tap& x : axis_taps(kWidth, 2, 1280)) EXPECT_EQ(x.w, 0);
    EXPECT_TRUE(axis_taps(kWidth, 1, 0).empty());
}

TEST(Scaler, UniformAreasExactEdgesCrispRowsEven) {
    const Page page = pattern();
    for (const auto& size : kBoxes) {
        const int w = size[0], h = size[1];
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Scaler sc;
        sc.configure(w, h, argb_palette());
        const std::vector<std::uint32_t> out = scale_whole(sc, page);
        if (w < kWidth || h < kHeight) continue;  // smaller than the page: only no crash
        const double fx = w / double(kWidth), fy = h / double(kHeight);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int sx = static_cast<int>((x + 0.5) / fx),
                          sy = static_cast<int>((y + 0.5) / fy);
                // Inside a uniform 3 x 3 neighbourhood: the exact palette colour.
                const std::uint8_t c = page.at(sx, sy);
                bool uniform = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = std::clamp(sx + dx, 0, kWidth - 1);
                        const int ny = std::clamp(sy + dy, 0, kHeight - 1);
                        uniform = uniform && page.at(nx, ny) == c;
                    }
                if (uniform) {
                    ASSERT_EQ(out[y * w + x], argb_palette()[c]) << x << "," << y;
                }
            }
        }
        // Each page row keeps a like share of output rows in its exact colour, and a row edge
        // is blended over at most one output row: down the column of a one-pixel line.
        const int col = static_cast<int>((37 * 3 + 0.5) * fx);  // on the line x = 111
        const int xcol = static_cast<int>((20 + 0.5) * fx);     // off every line
        int exact_min = h, exact_max = 0, run = 0, blended_run = 0;
        for (int y = 0; y < h; ++y) {
            const std::uint32_t p = out[y * w + xcol];
            const bool white = p == argb_palette()[15];
            const bool plain = p == argb_palette()[2] || p == argb_palette()[3];
            blended_run = white || plain ? 0 : blended_run + 1;
            ASSERT_LE(blended_run, 1) << "row " << y;
            if (white) ++run;
            if (!white && run > 0) {
                exact_min = std::min(exact_min, run);
                exact_max = std::max(exact_max, run);
                run = 0;
            }
        }
        EXPECT_LE(exact_max - exact_min, 1);
        EXPECT_GE(exact_min, static_cast<int>(fy) - 1);
        EXPECT_EQ(out[0 * w + col], argb_palette()[15]);  // the line's column at the top
    }
}

TEST(Scaler, RedrawingWhatChangedGivesTheWholePicture) {
    const Rect changes[] = {{300, 90, 340, 120}, {0, 0, 0, 0},       {639, 199, 639, 199},
                            {100, 5, 180, 35},   {0, 150, 639, 199}, {-5, -5, 3, 3}};
    for (const auto& size : kBoxes) {
        const int w = size[0], h = size[1];
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Scaler sc;
        sc.configure(w, h, argb_palette());
        Page page = pattern();
        std::vector<std::uint32_t> out = scale_whole(sc, page);
        for (const Rect& r : changes) {
            for (int y = std::max(r.y0, 0); y <= r.y1; ++y)
                for (int x = std::max(r.x0, 0); x <= r.x1; ++x)
                    page.px[y * kWidth + x] = static_cast<std::uint8_t>((x * 3 + y) % 16);
            const Box o = sc.draw(page, r, out.data(), w);
            const Box reach = sc.reach(r);
            EXPECT_EQ(o.x, reach.x);
            EXPECT_EQ(o.w, reach.w);
            ASSERT_EQ(out, scale_whole(sc, page));
            // Every change shows when the box is at least the page's size (a smaller one may
            // sample none of a change's pixels).
            if (w >= kWidth && h >= kHeight) {
                EXPECT_FALSE(o.empty());
                EXPECT_GE(o.x, 0);
                EXPECT_LE(o.x + o.w, w);
                EXPECT_LE(o.y + o.h, h);
            }
        }
        EXPECT_TRUE(sc.reach(Rect{}).empty());
    }
}

TEST(ChangedRects, RunsPerBandAndTheCopyCaughtUp) {
    Page shown = pattern();
    Page page = shown;
    // Two changes far apart in one band, two close together in another, one outside the box.
    page.px[20 * kWidth + 10] = 4;
    page.px[22 * kWidth + 400] = 4;
    page.px[70 * kWidth + 100] = 4;
    page.px[75 * kWidth + 110] = 4;
    page.px[190 * kWidth + 5] = 4;
    std::vector<Rect> rects;
    changed_rects(page, shown, Rect{0, 0, 639, 120}, rects);
    ASSERT_EQ(rects.size(), 3u);
    auto is = [](const Rect& r, int x0, int y0, int x1, int y1) {
        return r.x0 == x0 && r.y0 == y0 && r.x1 == x1 && r.y1 == y1;
    };
    EXPECT_TRUE(is(rects[0], 10, 20, 10, 22));
    EXPECT_TRUE(is(rects[1], 400, 20, 400, 22));
    EXPECT_TRUE(is(rects[2], 100, 70, 110, 75));
    for (int y = 0; y <= 120; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(shown.at(x, y), page.at(x, y)) << x << "," << y;
    EXPECT_NE(shown.at(5, 190), page.at(5, 190));  // outside the box: not looked at
    // Nothing left to show; an empty or off-page box gives nothing.
    rects.clear();
    changed_rects(page, shown, Rect{0, 0, 639, 199 - 10}, rects);
    changed_rects(page, shown, Rect{}, rects);
    changed_rects(page, shown, Rect{700, 0, 800, 10}, rects);
    EXPECT_TRUE(rects.empty());
}

}  // namespace
