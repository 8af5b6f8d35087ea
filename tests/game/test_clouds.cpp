// The clouds: drift, the jump to the far side at both edges, and the shape.
#include <string>
#include <vector>

#include "harness.h"

namespace wbt {
namespace {

struct CloudsAt {
    int frame;
    int x[4];  // c1..c4
};

TEST(Clouds, DriftAndJumpToTheFarSideAtBothEdges) {
    // c1 left 1 px, c2 right 2 px, c3 left 2 px, c4 right 1 px per frame from 89, 248, 407, 566;
    // below 45 a cloud jumps to 594, above 594 to 45.
    const CloudsAt table[] = {
        {1, {88, 250, 405, 567}},  {28, {61, 304, 351, 594}}, {29, {60, 306, 349, 45}},
        {44, {45, 336, 319, 60}},  {45, {594, 338, 317, 61}}, {173, {466, 594, 61, 189}},
        {174, {465, 45, 59, 190}}, {181, {458, 59, 45, 197}}, {182, {457, 61, 594, 198}},
    };
    std::vector<int> frames;
    for (const CloudsAt& row : table) frames.push_back(row.frame);
    const Result r = run_with_frame_shots(Script().key("ENTER").wait(182 * 106), frames);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const CloudsAt& row : table) {
        const Image& img = r.shot("f" + std::to_string(row.frame));
        for (int track = 1; track <= 4; ++track) {
            const int x = row.x[track - 1];
            EXPECT_EQ(cloud_span(img, track), std::make_pair(x - 40, x + 40))
                << "cloud " << track << " after frame " << row.frame;
        }
    }
}

TEST(Clouds, ShapeMatchesItsGolden) {
    const Result r = run(Script().key("ENTER"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(matches_golden("cloud", r.screen.crop(89 - 40, 20 - 15, 89 + 40, 20 + 15)));
}

}  // namespace
}  // namespace wbt
