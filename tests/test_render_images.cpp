// Images: their size, the boxes getimage saves and putimage puts back under each operation, and
// the row movers beneath them, checked against a byte-by-byte reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/screen_rows.h"
#include "render_scene.h"

namespace {

using namespace render_test;
using plat::RowPass;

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

// Rows of every width the movers split differently (below one piece, whole pieces, a piece and
// a byte, past the unrolled widths), a few rows each, between buffers whose rows lie farther
// apart than their width or right after one another: the 16-byte, the 32-byte and the chosen
// movers give the bytes a byte-by-byte pass gives, and touch nothing else.
TEST(RowMovers, EveryWidthMatchesTheBytewisePass) {
    constexpr int kApart = 300, kRows = 3, kSize = kApart * kRows;
    std::vector<std::uint8_t> src(kSize);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<std::uint8_t>(i * 37 + (i >> 5) * 11 + 0x5A);
    const RowPass passes[] = {RowPass::copy, RowPass::low4, RowPass::inverted_low4};
    for (const RowPass pass : passes) {
        for (int w = 1; w <= 280; ++w) {
            for (const int step : {kApart, w}) {
                std::vector<std::uint8_t> want(kSize, 0xEE);
                for (int j = 0; j < kRows; ++j)
                    for (int i = 0; i < w; ++i) {
                        const int v = src[j * step + i];
                        want[j * step + i] =
                            static_cast<std::uint8_t>(pass == RowPass::copy   ? v
                                                      : pass == RowPass::low4 ? v & 15
                                                                              : ~v & 15);
                    }
                const auto where = [&](const char* movers) {
                    return std::string(movers) + ", pass " + std::to_string(int(pass)) +
                           ", width " + std::to_string(w) + ", rows " + std::to_string(step) +
                           " apart";
                };
                std::vector<std::uint8_t> got(kSize, 0xEE);
                plat::move_rows16(pass, got.data(), step, src.data(), step, w, kRows);
                ASSERT_EQ(got, want) << where("16-byte moves");
                std::fill(got.begin(), got.end(), 0xEE);
                if (plat::move_rows32(pass, got.data(), step, src.data(), step, w, kRows)) {
                    ASSERT_EQ(got, want) << where("32-byte moves");
                }
                std::fill(got.begin(), got.end(), 0xEE);
                plat::move_rows(pass, got.data(), step, src.data(), step, w, kRows);
                ASSERT_EQ(got, want) << where("chosen moves");
            }
        }
    }
}

}  // namespace
