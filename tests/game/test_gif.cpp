// --gif on headless runs: one frame per picture shown, timed to the run, ending on the picture
// the screenshot shows.
#include <string>
#include <vector>

#include "harness.h"
#include "tests/support/gif_read.h"
#include "tests/support/test_case.h"

namespace wbt {
namespace {

struct GifRun : wbt::NamedCase {
    Script script;
    int scale;
    // Pictures besides one per frame of the loop (title card, help page); -1: not counted, as
    // when the burst's 10 ms pictures are joined in twos.
    int extra_pictures;
};

const std::vector<GifRun>& runs() {
    static const std::vector<GifRun> r = {
        {"TitleFlightAndHelpPage",
         Script()
             .wait(500)
             .key("ENTER")
             .wait(1500)
             .key("F1")
             .wait(700)
             .key("text:a")
             .wait(1500)
             .key("ESC"),
         1, 2},
        {"StraightIntoFlightAtScaleTwo", Script().key("ENTER").wait(2000).key("ESC"), 2, 0},
        {"BombBurst", Script().key("ENTER UP UP UP ENTER").wait(6000).key("ESC"), 1, -1},
    };
    return r;
}

class Gif : public ::testing::TestWithParam<GifRun> {};

TEST_P(Gif, FramesFollowThePicturesShown) {
    const GifRun& g = GetParam();
    const Result r = run(g.script, {"--gif=run.gif", "--gif-scale=" + std::to_string(g.scale)});
    ASSERT_EQ(r.status, 0) << r.err;
    testgif::Movie m;
    std::string err;
    ASSERT_TRUE(testgif::read_gif(r.raw.at("run.gif"), m, err)) << err;
    const int rows = g.scale == 1 ? 2 : 5;
    ASSERT_EQ(m.width, 640 * g.scale);
    ASSERT_EQ(m.height, 200 * rows);
    ASSERT_FALSE(m.frames.empty());

    if (g.extra_pictures >= 0) {
        EXPECT_EQ(m.frames.size(), r.frames.size() + g.extra_pictures);
    }
    const long length = r.trace.back().t;
    EXPECT_NEAR(m.total_cs() * 10, length, 10) << "the delays add up to the run";
    for (std::size_t i = 0; i + 1 < m.frames.size(); ++i)
        EXPECT_GE(m.frames[i].delay_cs, 2) << "frame " << i << " is too short for a browser";

    std::vector<std::uint8_t> last;
    ASSERT_TRUE(testgif::page_of(m, m.frames.back().picture, g.scale, rows, last));
    EXPECT_TRUE(last == r.screen.px) << "the last frame is the screenshot";
}

INSTANTIATE_TEST_SUITE_P(Gif, Gif, ::testing::ValuesIn(runs()), wbt::case_name);

}  // namespace
}  // namespace wbt
