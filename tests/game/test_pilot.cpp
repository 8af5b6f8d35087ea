// The stall at the flight floor and the pilot: his creation, his steps, bounds and facings.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "tests/support/test_case.h"

namespace wbt {
namespace {

using Keys = std::vector<std::pair<std::string, int>>;

// Down to the floor (touchdown at about 3.3 s), then the engine winds down for good.
Script to_the_floor() {
    return Script().key("ENTER").key("DOWN", 11, 300);
}

constexpr long kLongEnough = 170000;  // past the stall, at about 158 s

// The run to the stall, and the number of its first grounded frame (only its 20 ms pause).
const Result& stalled() {
    static const Result r = run(to_the_floor().wait_until(kLongEnough));
    return r;
}

int first_grounded(const Result& r) {
    for (std::size_t k = 0; k < r.frames.size(); ++k)
        if (r.frames[k].events == std::vector<std::string>{"delay 20"})
            return static_cast<int>(k) + 1;
    return 0;
}

std::vector<std::string> floor_frame(int i) {
    const std::string half = "delay " + std::to_string(i / 2);
    return {
        "sound 40", half,      "nosound", "sound 20", half, "nosound", "delay " + std::to_string(i),
        "nosound",  "delay 20"};
}

TEST(Stall, The326thFloorFrameInARowGroundsTheHelicopterAndSilencesIt) {
    const Result& r = stalled();
    ASSERT_EQ(r.status, 0) << r.err;
    const int touchdown = r.last_frame_with("key 80");
    const int g = first_grounded(r);
    ASSERT_GT(touchdown, 0);
    ASSERT_GT(g, 0) << "the helicopter never stalled";
    EXPECT_EQ(g - touchdown, 326) << "floor frames before the stall";
    EXPECT_EQ(r.frame(touchdown).without_keys(), floor_frame(75));
    EXPECT_EQ(r.frame(g - 2).events, floor_frame(399));
    EXPECT_EQ(r.frame(g - 1).events, floor_frame(400));
    for (int k = g; k < static_cast<int>(r.frames.size()); ++k)
        ASSERT_EQ(r.frame(k).events, std::vector<std::string>{"delay 20"}) << "frame " << k;
    EXPECT_GT(r.frames.size() - static_cast<std::size_t>(g), 100u);
}

// After the stall: `keys`, 100 ms apart (a grounded frame takes 20 ms).
Script walk(const Keys& keys, long then_ms = 300) {
    const Result& s = stalled();
    const int g = first_grounded(s);
    Script script = to_the_floor().wait_until(s.frame(g).end + 1000);
    for (const auto& [token, times] : keys) script.key(token, times, 100);
    return script.wait(then_ms);
}

TEST(Pilot, AppearsAtTheHelicoptersPlaceWhichThenStaysStill) {
    const Result& s = stalled();
    const int g = first_grounded(s);
    ASSERT_GT(g, 0);
    Script script = to_the_floor();
    script.shot_at(s.frame(g - 1).end + 10, "before.png")
        .shot_at(s.frame(g).end + 10, "first.png")
        .shot_at(s.frame(g + 5).end + 10, "later.png");
    const Result r = run(script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(find_pilot(r.shot("before")).x, -1) << "a pilot before the stall";
    EXPECT_EQ(find_pilot(r.shot("first")), (Found{319, 143, 2}));
    EXPECT_EQ(find_chopper(r.shot("first")), (Found{319, 143, 1}));
    EXPECT_TRUE(matches_golden("pilot_front", r.shot("first").crop(313, 148, 325, 159)));
    // No rotor, no move: the helicopter's box is the same picture frames later.
    EXPECT_TRUE(r.shot("first").crop(299, 128, 339, 147).px ==
                r.shot("later").crop(299, 128, 339, 147).px);
}

struct StepCase : wbt::NamedCase {
    Keys keys;
    Found want;
};

class PilotSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(PilotSteps, WalkWithinTheBounds) {
    const StepCase& c = GetParam();
    const Result r = run(walk(c.keys));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(find_pilot(r.screen), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Pilot, PilotSteps,
    ::testing::Values(
        StepCase{"LeftBy6", {{"LEFT", 1}}, {313, 143, 1}},
        StepCase{"RightBy6", {{"RIGHT", 1}}, {325, 143, 3}},
        StepCase{"DownBy2", {{"DOWN", 1}}, {319, 145, 2}},
        StepCase{"UpRefusedAt143KeepsTheFacing", {{"LEFT", 1}, {"UP", 1}}, {313, 143, 1}},
        StepCase{"UpAgainOnceDownAt149", {{"DOWN", 3}, {"RIGHT", 1}, {"UP", 1}}, {325, 147, 2}},
        StepCase{"UpRefusedAt147", {{"DOWN", 3}, {"UP", 1}, {"LEFT", 1}, {"UP", 1}}, {313, 147, 1}},
        StepCase{"DownTakenAt177RefusedAt179", {{"DOWN", 19}}, {319, 179, 2}},
        StepCase{"LeftTakenAt31RefusedAt25", {{"LEFT", 50}}, {25, 143, 1}},
        StepCase{"RightTakenAt607RefusedAt613", {{"RIGHT", 50}}, {613, 143, 3}}),
    wbt::case_name);

TEST(Pilot, SideFacingsMatchTheirGoldens) {
    const Result left = run(walk({{"LEFT", 1}}));
    ASSERT_EQ(find_pilot(left.screen), (Found{313, 143, 1}));
    EXPECT_TRUE(matches_golden("pilot_left", left.screen.crop(307, 148, 319, 159)));
    const Result right = run(walk({{"RIGHT", 1}}));
    ASSERT_EQ(find_pilot(right.screen), (Found{325, 143, 3}));
    EXPECT_TRUE(matches_golden("pilot_right", right.screen.crop(319, 148, 331, 159)));
}

TEST(Pilot, EscOnFootEndsTheRunAsInFlight) {
    // The frame that reads ESC completes, the speaker goes off and the pilot is let go with
    // the game (his saved background block freed).
    const Result r = run(walk({{"LEFT", 1}}, 100).key("ESC").wait(500));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    const std::vector<std::string> ev = r.events();
    ASSERT_GE(ev.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(ev.end() - 4, ev.end()),
              (std::vector<std::string>{"key 27", "delay 20", "nosound", "end esc"}));
    EXPECT_EQ(find_pilot(r.screen), (Found{313, 143, 1})) << "the pilot was not on foot";
}

TEST(Pilot, EnterDropsNoBombWhileGroundedThoughItDoesAtTheFloorBefore) {
    // At the floor (y = 143) a bomb starts at row 151 and bursts in the frame of the drop.
    Script s = to_the_floor().wait_until(6000).key("ENTER").wait_until(kLongEnough).key("ENTER");
    const Result r = run(s.wait(500));
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int> enter_frames;
    for (std::size_t k = 0; k < r.frames.size(); ++k)
        if (r.frames[k].count("key 13")) enter_frames.push_back(static_cast<int>(k) + 1);
    ASSERT_EQ(enter_frames.size(), 2u);
    EXPECT_EQ(r.frame(enter_frames[0]).count("delay 10"), 42) << "no burst at the floor";
    EXPECT_EQ(r.frame(enter_frames[1]).events, (std::vector<std::string>{"key 13", "delay 20"}));
    EXPECT_EQ(r.frame(enter_frames[1] + 1).events, std::vector<std::string>{"delay 20"});
}

}  // namespace
}  // namespace wbt
