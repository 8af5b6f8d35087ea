// The window picture's geometry (4:3 letterbox, whole-number prescale) and colour conversion.
#include <gtest/gtest.h>

#include "platform/capture.h"
#include "platform/window/picture.h"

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

TEST(ConvertBox, WritesThePaletteColoursOfTheBoxOnly) {
    Page page;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) page.px[y * kWidth + x] = (x + y) & 15;
    const std::uint32_t sentinel = 0x12345678;
    std::vector<std::uint32_t> out(kWidth * kHeight, sentinel);
    convert_box(page, Rect{10, 20, 29, 24}, out.data());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t got = out[y * kWidth + x];
            if (x >= 10 && x <= 29 && y >= 20 && y <= 24) {
                const auto* c = kPalette[(x + y) & 15];
                const std::uint32_t want = 0xFF000000u | (c[0] << 16) | (c[1] << 8) | c[2];
                ASSERT_EQ(got, want) << x << "," << y;
            } else {
                ASSERT_EQ(got, sentinel) << x << "," << y;
            }
        }
    }
    // The interface's palette: cyan is 00AAAA, yellow FFFF55.
    EXPECT_EQ(argb_palette()[3], 0xFF00AAAAu);
    EXPECT_EQ(argb_palette()[14], 0xFFFFFF55u);
}

TEST(ConvertBox, ClipsToThePageAndIgnoresAnEmptyBox) {
    Page page;
    page.px.fill(15);
    std::vector<std::uint32_t> out(kWidth * kHeight, 0);
    convert_box(page, Rect{}, out.data());
    EXPECT_EQ(out[0], 0u);
    convert_box(page, Rect{630, 195, 700, 300}, out.data());
    EXPECT_EQ(out[kWidth * kHeight - 1], 0xFFFFFFFFu);
    EXPECT_EQ(out[195 * kWidth + 629], 0u);
}

}  // namespace
