// The animated GIF: frames, their delays, their boxes, the palette and the scales, read back
// with giflib and played as a viewer plays them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/capture/gif.h"
#include "platform/render/palette.h"
#include "tests/support/gif_read.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_case.h"

namespace {

// Picture k: a cyan sky with a box of colour k + 1 whose place depends on k; -1 is black.
plat::Page picture(int k) {
    plat::Page p;
    if (k < 0) return p;
    p.px.fill(3);
    // The box is 25 columns by 14 rows, and each step of k moves it 13 columns right and 7 rows
    // down, so neighbouring boxes overlap. Picture 0 fills rows 20..33 of columns 100..124,
    // picture 1 rows 27..40 of columns 113..137. The changed-box test below depends on these
    // numbers.
    for (int y = 20 + 7 * k; y < 34 + 7 * k; ++y)
        for (int x = 100 + 13 * k; x < 125 + 13 * k; ++x)
            p.px[static_cast<std::size_t>(y) * plat::kWidth + x] = static_cast<std::uint8_t>(k + 1);
    return p;
}

std::vector<std::uint8_t> pixels(const plat::Page& p) {
    return {p.px.begin(), p.px.end()};
}

using GifTest = ScratchDir;

struct Timeline : wbt::NamedCase {
    std::vector<std::pair<double, int>> shows;  // time in ms, picture
    double end_ms;
    int final_picture;
    std::vector<std::pair<int, int>> frames;  // picture, delay in hundredths
};

// Times round to hundredths on the running clock, not per picture: 0, 33, 66, 100 and 1000 ms fall
// on 0, 3, 7, 10 and 100, hence the delays 3, 4, 3 and 90. A picture before the last that would
// stand for less than two hundredths gives its time away. In the short last frame 1005 ms rounds
// to 101, so that frame starts at 99 to get its 2. A GIF delay is a 16-bit number, so 70000
// hundredths split into 65535 and 4465.
const Timeline kTimelines[] = {
    {"DelaysCarryTheRounding",
     {{0, 0}, {33, 1}, {66, 2}, {100, 3}},
     1000,
     3,
     {{0, 3}, {1, 4}, {2, 3}, {3, 90}}},
    {"PicturesShorterThanTwoHundredthsGiveTheirTimeToTheNext",
     {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {40, 4}},
     45,
     4,
     {{1, 2}, {3, 2}, {4, 1}}},
    {"APictureShownAgainLengthensItsFrame",
     {{0, 0}, {50, 0}, {100, 1}, {105, 0}, {300, 2}},
     400,
     2,
     {{0, 30}, {2, 10}}},
    {"AShortLastFrameStartsEarlier", {{0, 0}, {1000, 1}}, 1005, 1, {{0, 99}, {1, 2}}},
    {"TheFinalPictureReplacesOneShownForNoTime", {{0, 0}, {500, 1}}, 500, 2, {{0, 48}, {2, 2}}},
    // No time left for the final picture, nor any to spare before it: the frame before shows it.
    {"TheFrameBeforeEndsOnAFinalPictureWithNoTime", {{0, 0}, {20, 1}}, 20, 2, {{2, 2}}},
    {"APictureLongerThanOneDelayGoesOnInFramesThatChangeNothing",
     {{0, 0}, {700000, 1}},
     700100,
     1,
     {{0, 65535}, {0, 4465}, {1, 10}}},
    {"TheScreenIsBlackBeforeTheFirstPicture", {{300, 1}}, 600, 1, {{-1, 30}, {1, 30}}},
};

class GifTimeline : public GifTest, public ::testing::WithParamInterface<Timeline> {};

TEST_P(GifTimeline, FramesShowThePicturesForTheirTime) {
    const Timeline& tl = GetParam();
    plat::GifWriter gif;
    std::string err;
    ASSERT_TRUE(gif.open(at("run.gif"), 1, err)) << err;
    for (const auto& [t, k] : tl.shows) gif.show(t, picture(k));
    ASSERT_TRUE(gif.finish(tl.end_ms, picture(tl.final_picture), err)) << err;

    testgif::Movie m;
    ASSERT_TRUE(testgif::read_gif_file(at("run.gif"), m, err)) << err;
    // This is an assertion because the loop uses one index for both lists.
    ASSERT_EQ(m.frames.size(), tl.frames.size());
    for (std::size_t i = 0; i < tl.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(m.frames[i].delay_cs, tl.frames[i].second);
        std::vector<std::uint8_t> page;
        ASSERT_TRUE(testgif::page_of(m, m.frames[i].picture, 1, 2, page));
        EXPECT_TRUE(page == pixels(picture(tl.frames[i].first)))
            << "not picture " << tl.frames[i].first;
    }
    // llround takes halves away from zero, so 45 ms must give 5 in total and 1005 ms must give
    // 101.
    EXPECT_EQ(m.total_cs(), std::llround(tl.end_ms / 10));
}

INSTANTIATE_TEST_SUITE_P(Gif, GifTimeline, ::testing::ValuesIn(kTimelines), wbt::case_name);

TEST_F(GifTest, ALoopingGifOfTheSixteenColoursWithTheSameBytesEveryTime) {
    std::string bytes[2];
    // Both rounds write the same path, so the bytes are read before the next round replaces them.
    // The checks after the loop read the file of the second round.
    for (std::string& b : bytes) {
        plat::GifWriter gif;
        std::string err;
        ASSERT_TRUE(gif.open(at("run.gif"), 1, err)) << err;
        gif.show(0, picture(0));
        gif.show(100, picture(1));
        ASSERT_TRUE(gif.finish(200, picture(1), err)) << err;
        b = slurp(at("run.gif"));
    }
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_EQ(bytes[0].substr(0, 6), "GIF89a");

    testgif::Movie m;
    std::string err;
    ASSERT_TRUE(testgif::read_gif_file(at("run.gif"), m, err)) << err;
    EXPECT_TRUE(m.loops);
    EXPECT_EQ(m.width, 640);
    EXPECT_EQ(m.height, 400);
    // Sixteen colours of three bytes each make the 48 bytes.
    const std::vector<std::uint8_t> palette(&plat::kPalette[0][0], &plat::kPalette[0][0] + 48);
    EXPECT_EQ(m.palette, palette);
    for (const testgif::Frame& f : m.frames) EXPECT_EQ(f.disposal, 1) << "frames stay in place";
}

TEST_F(GifTest, FramesHoldOnlyTheChangedBoxAtEveryScale) {
    // The expected values agree with 2.4 times the scale, rounded: 2 gives 4.8 and so 5, 8 gives
    // 19.2 and so 19. Scales 0 and 9 give the results of 1 and 8.
    const std::pair<int, int> rows[] = {{1, 2}, {2, 5}, {3, 7}, {4, 10}, {8, 19}, {0, 2}, {9, 19}};
    for (const auto& [scale, r] : rows)
        EXPECT_EQ(plat::GifWriter::rows_per_row(scale), r) << "scale " << scale;

    plat::GifWriter gif;
    std::string err;
    ASSERT_TRUE(gif.open(at("run.gif"), 2, err)) << err;
    gif.show(0, picture(0));
    plat::Page moved = picture(0);
    moved.px[50 * plat::kWidth + 300] = 15;  // one pixel, and the box moves by one step
    // This area covers the old box and the new one together. Copying it from picture 1 both draws
    // the new box and puts sky back where the old one stood.
    for (int y = 20; y < 41; ++y)
        for (int x = 100; x < 138; ++x) moved.px[y * plat::kWidth + x] = picture(1).at(x, y);
    gif.show(100, moved);
    // The final picture equals the one already shown, so it adds time but no third frame.
    ASSERT_TRUE(gif.finish(150, moved, err)) << err;

    testgif::Movie m;
    ASSERT_TRUE(testgif::read_gif_file(at("run.gif"), m, err)) << err;
    EXPECT_EQ(m.width, 1280);
    EXPECT_EQ(m.height, 1000);
    ASSERT_EQ(m.frames.size(), 2u);
    EXPECT_EQ(m.frames[0].width, 1280);
    EXPECT_EQ(m.frames[0].transparent, -1) << "the first frame paints the whole screen";
    const testgif::Frame& f = m.frames[1];
    // Changed: rows 20..40 of columns 100..137, and the pixel at (300, 50).
    EXPECT_EQ(f.left, 100 * 2);
    EXPECT_EQ(f.top, 20 * 5);
    EXPECT_EQ(f.width, (300 - 100 + 1) * 2);
    EXPECT_EQ(f.height, (50 - 20 + 1) * 5);
    EXPECT_GE(f.transparent, 0) << "unchanged pixels of the box show through";
    std::vector<std::uint8_t> page;
    ASSERT_TRUE(testgif::page_of(m, f.picture, 2, 5, page)) << "each pixel a sharp 2 x 5 block";
    EXPECT_TRUE(page == pixels(moved));
}

}  // namespace
