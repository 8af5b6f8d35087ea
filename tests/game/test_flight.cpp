// The helicopter in flight: moves and bounds, the sprite's facings, the rotor, the engine, the
// keys that steer it.
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "tests/support/test_case.h"

namespace wbt {
namespace {

using Keys = std::vector<std::pair<std::string, int>>;

// ENTER leaves the title card; then each key, 300 ms apart: more than the two frames that an
// extended keystroke takes, so none waits behind another.
Script flight(const Keys& keys, long then_ms = 600) {
    Script s = Script().key("ENTER");
    // The gap also follows the last key, so the script ends 300 + then_ms after it.
    for (const auto& [token, times] : keys) s.key(token, times, 300);
    return s.wait(then_ms);
}

// Events of a key-less frame in the air at row y, in trace order. The divisions drop remainders: y
// = 99 gives delays 24 + 5 = 29 and 49 + 8 = 57.
std::vector<std::string> flight_frame(int y) {
    return {"sound 40", "delay " + std::to_string(y / 4 + 5),
            "sound 20", "delay " + std::to_string(y / 2 + 8),
            "nosound",  "delay 20"};
}

// Events of a key-less frame on the floor while the engine counter is i. Half is rounded down: i =
// 75 gives delays 37, 37, 75 and the closing 20.
std::vector<std::string> floor_frame(int i) {
    const std::string half = "delay " + std::to_string(i / 2);
    return {
        "sound 40", half,      "nosound", "sound 20", half, "nosound", "delay " + std::to_string(i),
        "nosound",  "delay 20"};
}

// A frame reads its key before it makes any sound, so the key line goes in front. The list is
// taken by value and the caller's copy stays as it was.
std::vector<std::string> with_key(int code, std::vector<std::string> v) {
    v.insert(v.begin(), "key " + std::to_string(code));
    return v;
}

// ---- Moves and bounds ----

struct MoveCase : wbt::NamedCase {
    Keys keys;
    Found want;
};

class Moves : public ::testing::TestWithParam<MoveCase> {};

// Checks the end of a flight twice, by the picture and by the engine's delays, so a sprite drawn
// at the wrong height can't pass on its own.
TEST_P(Moves, EndWhereAndFacingAsExpected) {
    const MoveCase& c = GetParam();
    const Result r = run(flight(c.keys));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(find_chopper(r.screen), c.want);
    // The engine of the last frame tells the height independently of the picture.
    ASSERT_FALSE(r.frames.empty());
    const Frame& last = r.frames.back();
    // 143 is the floor row; anything above it must sound like flight at exactly that height.
    if (c.want.y < 143)
        EXPECT_EQ(last.without_keys(), flight_frame(c.want.y)) << last.joined();
    else {
        // The counter depends on how many floor frames went by before the script ended, so it is
        // read from the third delay and the rest of the frame is checked against it. The size
        // check must come first, as d[2] needs it.
        const std::vector<int> d = last.delays();
        ASSERT_EQ(d.size(), 4u) << "not a floor frame: " << last.joined();
        EXPECT_EQ(last.without_keys(), floor_frame(d[2])) << last.joined();
    }
}

// A sideways move is 10 pixels, a vertical one 4 rows, from (319, 99). So 29 moves reach 29 or
// 609, 21 reach row 15 and 11 reach row 143; the cases with one more key press against the bound.
// In RefusedLeftDoesNotTurn the UP turns the sprite to the front first, so that a turn by the
// refused LEFT would show.
INSTANTIATE_TEST_SUITE_P(
    Flight, Moves,
    ::testing::Values(
        MoveCase{"LeftStopsAt29", {{"LEFT", 30}}, {29, 99, 1}},
        MoveCase{"RightStopsAt609", {{"RIGHT", 30}}, {609, 99, 3}},
        MoveCase{"UpStopsAt15", {{"UP", 22}}, {319, 15, 2}},
        MoveCase{"DownLandsAt143FacingLeftAndStays", {{"DOWN", 12}}, {319, 143, 1}},
        MoveCase{"RefusedLeftDoesNotTurn", {{"LEFT", 29}, {"UP", 1}, {"LEFT", 1}}, {29, 95, 2}},
        MoveCase{"UpFromTheFloorFacesFront", {{"DOWN", 11}, {"UP", 1}}, {319, 139, 2}},
        MoveCase{"SidewaysAlongTheFloor", {{"DOWN", 11}, {"RIGHT", 2}}, {339, 143, 3}}),
    wbt::case_name);

// ---- The sprite ----

TEST(Sprite, ThreeFacingsMatchTheirGoldens) {
    // Front: as drawn at start-up, rotor all white. Left and right: after one move, in the
    // frame's rotor phase 1 (dark grey).
    const Result start = run(Script().key("ENTER"));
    ASSERT_EQ(find_chopper(start.screen), (Found{319, 99, 2}));
    // The crops reach 20 columns and 15 rows to each side of the helicopter's position, and move
    // along with it by 10 in the two below.
    EXPECT_TRUE(matches_golden("chopper_front", start.screen.crop(299, 84, 339, 114)));

    // Frame 2, because an arrow key's first code is read in frame 1 and the move comes with the
    // second.
    const Result left = run_with_frame_shots(Script().key("ENTER").key("LEFT").wait(300), {2});
    ASSERT_EQ(find_chopper(left.shot("f2")), (Found{309, 99, 1}));
    EXPECT_TRUE(matches_golden("chopper_left", left.shot("f2").crop(289, 84, 329, 114)));

    const Result right = run_with_frame_shots(Script().key("ENTER").key("RIGHT").wait(300), {2});
    ASSERT_EQ(find_chopper(right.shot("f2")), (Found{329, 99, 3}));
    EXPECT_TRUE(matches_golden("chopper_right", right.shot("f2").crop(309, 84, 349, 114)));
}

// ---- The rotor ----

struct RotorPhase {
    int frame;  // 0: as set up, before the first frame
    std::uint8_t left, middle, right;
};

TEST(Rotor, CyclesThroughItsThreePhases) {
    // Frame 4 repeats frame 1, which shows that the cycle has three steps; the all-white start is
    // not one of them.
    const RotorPhase phases[] = {{0, kWhite, kWhite, kWhite},
                                 {1, kWhite, kLightGrey, kLightGrey},
                                 {2, kDarkGrey, kDarkGrey, kDarkGrey},
                                 {3, kLightGrey, kWhite, kWhite},
                                 {4, kWhite, kLightGrey, kLightGrey}};
    // Frame shots begin with frame 1, so the picture for frame 0 comes from a second run whose
    // script ends at ENTER.
    const Result r = run_with_frame_shots(Script().key("ENTER").wait(500), {1, 2, 3, 4});
    const Result start = run(Script().key("ENTER"));
    // The rotor row lies 5 rows above the helicopter's y.
    const int x = 319, y = 99 - 5;
    for (const RotorPhase& p : phases) {
        const Image& img = p.frame == 0 ? start.screen : r.shot("f" + std::to_string(p.frame));
        for (int dx = -10; dx <= 10; ++dx) {
            const std::uint8_t want = dx < 0 ? p.left : dx == 0 ? p.middle : p.right;
            EXPECT_EQ(img.at(x + dx, y), want)
                << "frame " << p.frame << ", column x" << (dx < 0 ? "" : "+") << dx << ": "
                << colour_name(img.at(x + dx, y)) << " instead of " << colour_name(want);
        }
        EXPECT_EQ(img.at(x, y + 1), kDarkGrey) << "hub, frame " << p.frame;
        // Sky right beside both ends proves that the rotor is no wider than its 21 pixels.
        EXPECT_EQ(img.at(x - 11, y), kCyan) << "frame " << p.frame;
        EXPECT_EQ(img.at(x + 11, y), kCyan) << "frame " << p.frame;
    }
}

// ---- The engine ----

struct EngineCase : wbt::NamedCase {
    Keys keys;
    int key_code;  // of the move that reaches the height, 0 for none
    int y;
};

class Engine : public ::testing::TestWithParam<EngineCase> {};

// Checks the frame whose key reaches the height, then the one after it, which must sound the same
// without a key. With no key, frame 1 is checked alone.
TEST_P(Engine, DroneLastsWithTheHeight) {
    const EngineCase& c = GetParam();
    const Result r = run(flight(c.keys));
    ASSERT_EQ(r.status, 0) << r.err;
    int k = 1;
    if (c.key_code != 0) {
        k = r.last_frame_with("key " + std::to_string(c.key_code));
        ASSERT_GT(k, 0);
        EXPECT_EQ(r.frame(k).events, with_key(c.key_code, flight_frame(c.y)));
        ++k;
    }
    EXPECT_EQ(r.frame(k).events, flight_frame(c.y)) << "frame " << k;
    // A frame's end is taken at its closing delay 20, so those 20 ms are not in the sum: at height
    // 99 it is 29 + 57 = 86.
    EXPECT_EQ(r.frame(k).end - r.frame(k).start, c.y / 4 + 5 + c.y / 2 + 8);
}

// 21 moves up give 99 - 84 = 15; 10 down give 99 + 40 = 139, the last height before the floor.
INSTANTIATE_TEST_SUITE_P(Flight, Engine,
                         ::testing::Values(EngineCase{"Start99", {}, 0, 99},
                                           EngineCase{"Top15", {{"UP", 21}}, 72, 15},
                                           EngineCase{"Lowest139", {{"DOWN", 10}}, 80, 139}),
                         wbt::case_name);

// The eleventh DOWN lands, and its own frame already sounds like the floor, with the counter at
// 75. The six frames after it must count 76 to 81.
TEST(Engine, TouchdownFrameWindsDownAndTheCounterGrowsByOnePerFloorFrame) {
    const Result r = run(flight({{"DOWN", 11}}, 3000));
    ASSERT_EQ(r.status, 0) << r.err;
    const int t = r.last_frame_with("key 80");
    ASSERT_GT(t, 0);
    EXPECT_EQ(r.frame(t).events, with_key(80, floor_frame(75)));
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(r.frame(t + n).without_keys(), floor_frame(75 + n)) << "floor frame " << n + 1;
}

TEST(Engine, UpFromTheFloorIsAFlightFrameAndTheNextTouchdownStartsAt75Again) {
    const Result r = run(flight({{"DOWN", 11}, {"UP", 1}, {"DOWN", 1}}, 1000));
    ASSERT_EQ(r.status, 0) << r.err;
    const int up = r.last_frame_with("key 72");
    ASSERT_GT(up, 0);
    // The frame before the move reads the first code of UP, hence without_keys; the helicopter is
    // still on the floor there.
    EXPECT_EQ(r.frame(up - 1).without_keys(), floor_frame(76));  // 300 ms after touchdown
    EXPECT_EQ(r.frame(up).events, with_key(72, flight_frame(139)));
    const int down = r.last_frame_with("key 80");
    ASSERT_GT(down, up);
    // A counter that ran on from the first landing would be above 75 here.
    EXPECT_EQ(r.frame(down).events, with_key(80, floor_frame(75)));
}

// ---- Keys ----

struct AliasCase : wbt::NamedCase {
    std::string key;
    // The frame whose closing picture is checked, 1-based.
    int frame;
    Found want;
};

class Aliases : public ::testing::TestWithParam<AliasCase> {};

TEST_P(Aliases, MoveTheHelicopterInTheirFrame) {
    const AliasCase& c = GetParam();
    const Result r = run_with_frame_shots(Script().key("ENTER").key(c.key).wait(300), {c.frame});
    EXPECT_EQ(find_chopper(r.shot("f" + std::to_string(c.frame))), c.want);
}

// A capital letter is a single code, equal to the second code of an arrow key (H is 72 like UP, P
// is 80 like DOWN), so it acts one frame sooner than the arrow.
INSTANTIATE_TEST_SUITE_P(
    Keys, Aliases,
    ::testing::Values(AliasCase{"CapitalK", "text:K", 1, {309, 99, 1}},
                      AliasCase{"CapitalM", "text:M", 1, {329, 99, 3}},
                      AliasCase{"CapitalH", "text:H", 1, {319, 95, 2}},
                      AliasCase{"CapitalP", "text:P", 1, {319, 103, 2}},
                      AliasCase{"LeftPrefixDoesNothing", "LEFT", 1, {319, 99, 2}},
                      AliasCase{"LeftActsInTheNextFrame", "LEFT", 2, {309, 99, 1}},
                      AliasCase{"UpActsInTheNextFrame", "UP", 2, {319, 95, 2}}),
    wbt::case_name);

// The character ; has code 59. The page opens and closes within frame 1, so both visual lines come
// before that frame's engine sounds; only this head of the frame is compared.
TEST(Keys, SemicolonShowsTheHelpPageLikeF1) {
    const Result r = run(Script().key("ENTER").key("text:;").wait(300).key("code:64").wait(300));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> head = {"key 59", "visual 1", "key 64", "visual 0"};
    const std::vector<std::string>& ev = r.frame(1).events;
    // Keeps std::equal from reading past the end of a shorter frame.
    ASSERT_GE(ev.size(), head.size()) << r.frame(1).joined();
    EXPECT_TRUE(std::equal(head.begin(), head.end(), ev.begin())) << r.frame(1).joined();
}

// Each letter's run is held against an idle run of the same length, by events without their times
// and by the final picture.
TEST(Keys, LowerCaseLettersAndTheHelpPagesKeysDoNothing) {
    const Result idle = run(Script().key("ENTER").wait(1500));
    ASSERT_EQ(idle.status, 0) << idle.err;
    for (const char* letter : {"h", "k", "m", "p", "e", "d"}) {
        const Result r = run(Script().key("ENTER").key(std::string("text:") + letter).wait(1500));
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> ev;
        // Drops the letter's own key line, which the idle run can't have, but keeps ENTER's key
        // 13, which both have.
        for (const std::string& e : r.events())
            if (e.rfind("key ", 0) != 0 || e == "key 13") ev.push_back(e);
        EXPECT_EQ(ev, idle.events()) << letter;
        EXPECT_TRUE(r.screen.px == idle.screen.px) << letter << " changed the picture";
    }
}

}  // namespace
}  // namespace wbt
