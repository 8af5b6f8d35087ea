// The bomb: its fall row by row, the burst, and ENTER while one is in the air.
#include <ostream>
#include <string>
#include <vector>

#include "harness.h"
#include "tests/support/test_case.h"

namespace wbt {
namespace {

// ENTER leaves the title card, the second ENTER drops a bomb in frame 1 from (319, 99).
Script drop(long then_ms = 5500) {
    return Script().key("ENTER").key("ENTER").wait(then_ms);
}

int bursts(const Result& r) {
    int n = 0;
    for (const Frame& f : r.frames) n += f.count("delay 10") > 0;
    return n;
}

TEST(Bomb, FallsOneRowPerFrameFromBelowTheHelicopterAndBurstsInFrame43) {
    const Result r = run_with_frame_shots(drop(), {1, 2, 10, 42});
    ASSERT_EQ(r.status, 0) << r.err;
    // Released at y + 8 = 107 and first drawn one row lower, in the frame of the drop.
    for (int k : {1, 2, 10, 42})
        EXPECT_EQ(find_bomb(r.shot("f" + std::to_string(k)), 319), 107 + k) << "frame " << k;
    for (int k = 1; k <= 42; ++k) EXPECT_EQ(r.frame(k).count("delay 10"), 0) << "frame " << k;
    // Frame 43 reaches row 150, past the ground line 149.25: 21 red and 21 cyan circles.
    std::vector<std::string> want = {"sound 40", "delay 29", "sound 20", "delay 57", "nosound"};
    want.insert(want.end(), 42, "delay 10");
    want.push_back("delay 20");
    EXPECT_EQ(r.frame(43).events, want);
    EXPECT_EQ(bursts(r), 1);
}

TEST(Bomb, KeepsItsColumnWhenTheHelicopterMoves) {
    const Result r =
        run_with_frame_shots(Script().key("ENTER").key("ENTER").key("RIGHT", 2).wait(800), {6});
    EXPECT_EQ(find_chopper(r.shot("f6")), (Found{339, 99, 3}));
    EXPECT_EQ(find_bomb(r.shot("f6"), 319), 113);
}

TEST(Bomb, BurstsInRedRingsThatCyanRingsTakeBackLeavingNoRed) {
    const Result first = run(drop());
    long t0 = -1;  // the first circle is drawn at t0, the next one every 10 ms
    for (const TraceLine& l : first.trace)
        if (l.what == "delay 10") {
            t0 = l.t;
            break;
        }
    ASSERT_GT(t0, 0) << "no burst";
    ASSERT_EQ(first.frame(43).end, t0 + 420);
    Script s = drop();
    s.shot_at(t0 + 105, "mid.png")      // red radii 0..10
        .shot_at(t0 + 205, "red.png")   // red radii 0..20
        .shot_at(t0 + 215, "cyan.png")  // and the cyan ring of radius 20
        .shot_at(t0 + 430, "after.png");
    const Result r = run(s);
    ASSERT_EQ(r.status, 0) << r.err;

    const Image& before = r.shot("mid");
    EXPECT_TRUE(matches_golden("burst", before.crop(319 - 22, 150 - 22, 319 + 22, 150 + 22)));
    const int red_mid = r.shot("mid").count(kRed), red_all = r.shot("red").count(kRed),
              red_cyan = r.shot("cyan").count(kRed);
    EXPECT_GT(red_mid, 0);
    EXPECT_GT(red_all, red_mid) << "the red rings grow";
    EXPECT_LT(red_cyan, red_all) << "the first cyan ring covers the outer red one";
    EXPECT_EQ(r.shot("after").count(kRed), 0) << "red left after the burst";
    // On the ground strip the burst leaves cyan rings.
    int cyan_on_ground = 0;
    for (int y = 148; y <= 172; ++y)
        for (int x = 297; x <= 341; ++x) cyan_on_ground += r.shot("after").at(x, y) == kCyan;
    EXPECT_GT(cyan_on_ground, 0);
}

struct SecondEnter : wbt::NamedCase {
    long at_ms;
    int bursts;
};

class BombEnter : public ::testing::TestWithParam<SecondEnter> {};

TEST_P(BombEnter, WhileFallingIsLostAfterTheBurstDropsAgain) {
    const SecondEnter& c = GetParam();
    // The first bomb bursts at about 5 s; a second one would need 43 frames more.
    const Result r =
        run(Script().key("ENTER").key("ENTER").wait_until(c.at_ms).key("ENTER").wait_until(12500));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(bursts(r), c.bursts);
}

INSTANTIATE_TEST_SUITE_P(Bomb, BombEnter,
                         ::testing::Values(SecondEnter{"DuringTheFall", 1000, 1},
                                           SecondEnter{"AfterTheBurst", 6000, 2}),
                         wbt::case_name);

}  // namespace
}  // namespace wbt
