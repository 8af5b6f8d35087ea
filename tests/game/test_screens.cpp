// The title card, the scene as set up, the help page, the end by ESC, and repeatability.
#include <string>
#include <vector>

#include "harness.h"

namespace wbt {
namespace {

// Both corners belong to the box: {299, 84, 339, 114} covers 41 columns and 31 rows.
struct Box {
    int x0, y0, x1, y1;
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Every pixel outside `boxes` must be sky (rows 0..147) or ground (148..199).
::testing::AssertionResult sky_and_ground(const Image& img, const std::vector<Box>& boxes,
                                          std::uint8_t also_allowed = kNotInPalette) {
    int wrong = 0;
    std::string first;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            bool boxed = false;
            for (const Box& b : boxes) boxed = boxed || b.holds(x, y);
            const std::uint8_t want = y <= 147 ? kCyan : kGreen;
            const std::uint8_t got = img.at(x, y);
            if (boxed || got == want || got == also_allowed) continue;
            // Every wrong pixel is counted, but only the first three are described, so a badly
            // wrong picture still gives a short message.
            if (++wrong <= 3)
                first += " (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                         colour_name(got) + ", not " + colour_name(want) + ";";
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels are neither sky nor ground:" << first;
}

TEST(TitleCard, RedTitleCentredOverSkyAndGround) {
    // No key at all: the title card's wait ends the run, and the screenshot is the card.
    const Result r = run(Script().wait(5));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_FALSE(r.trace.empty());
    EXPECT_EQ(r.trace.back().what, "end script");
    const Image& s = r.screen;
    ASSERT_EQ(s.w, 640);
    ASSERT_EQ(s.h, 200);

    // The bounds start inside out, so the first red pixel sets all four. With no red at all x1
    // stays -1, which the check after the loops catches.
    int x0 = s.w, x1 = -1, y0 = s.h, y1 = -1;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.at(x, y) == kRed) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0) << "no red title";
    // Dividing by 2.0 keeps the half: a title on columns 100 to 539 has its centre at 319.5,
    // within the tolerance of 2.
    EXPECT_NEAR((x0 + x1) / 2.0, 319.0, 2.0) << "title spans columns " << x0 << ".." << x1;
    EXPECT_NEAR((y0 + y1) / 2.0, 66.0, 2.0) << "title spans rows " << y0 << ".." << y1;
    // Both end rows count, hence the + 1: rows 39 to 93 make 55 rows, with their centre at 66.
    EXPECT_GE(y1 - y0 + 1, 50);
    EXPECT_LE(y1 - y0 + 1, 60);
    // There are no boxes here, so red is the one extra colour accepted, anywhere on the card.
    EXPECT_TRUE(sky_and_ground(s, {}, kRed));
    EXPECT_TRUE(matches_golden("title", s));
}

// ENTER is there from the start, so the title card takes no time and all six lines carry time 0.
// The "key 13" among them is that ENTER leaving the card.
TEST(StartUp, TraceOpensAsTheInterfaceShows) {
    const Result r = run(Script().key("ENTER"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> want = {"mode 13", "visual 0", "active 0",
                                           "key 13",  "active 1", "active 0"};
    ASSERT_GE(r.trace.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(r.trace[i].t, 0) << "line " << i;
        EXPECT_EQ(r.trace[i].what, want[i]) << "line " << i;
    }
}

TEST(StartUp, CloudsAndHelicopterAtTheirStartPlacesOverSkyAndGround) {
    // The script ends at the first frame's key test: the picture is the scene as set up.
    const Result r = run(Script().key("ENTER"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.frames.empty());
    // The clouds start 159 columns apart, one to a track, and track n has its centre on row 20 *
    // n.
    const int start_x[] = {89, 248, 407, 566};
    std::vector<Box> boxes;
    for (int track = 1; track <= 4; ++track) {
        // Track 1 gives x = 89 and y = 20, so its cloud must span columns 49 to 129 and its box
        // covers rows 5 to 35.
        const int x = start_x[track - 1], y = track * 20;
        EXPECT_EQ(cloud_span(r.screen, track), std::make_pair(x - 40, x + 40)) << "cloud " << track;
        boxes.push_back({x - 40, y - 15, x + 40, y + 15});
    }
    EXPECT_EQ(find_chopper(r.screen), (Found{319, 99, 2}));
    // This is the helicopter's place, (319, 99), with 20 columns and 15 rows to each side.
    boxes.push_back({299, 84, 339, 114});
    EXPECT_TRUE(sky_and_ground(r.screen, boxes));
    EXPECT_EQ(r.screen.count(kRed), 0);
}

// ---- The help page ----

struct HelpLine {
    // The top pixel row of the line. The characters are cells of 8 x 8 pixels starting at column
    // 50, so 13 of them reach from column 50 to 153.
    int y;
    int chars;
};
constexpr HelpLine kHelpLines[] = {{50, 13}, {70, 18}, {90, 17}, {110, 12}};

TEST(HelpPage, F1ShowsTheFourRedLinesOfPage1UntilTheNextKey) {
    // Frame 1 reads the prefix 0, frame 2 the scan code 59; the help page's wait then finds
    // no key left and ends the run with page 1 on view.
    const Result r = run(Script().key("ENTER").key("F1"));
    ASSERT_EQ(r.status, 0) << r.err;
    // Only frame 1 completes. Frame 2 is still inside the help page when the script ends, so its
    // lines are found in r.after and not among the frames.
    ASSERT_EQ(r.frames.size(), 1u);
    std::vector<std::string> tail;
    for (const TraceLine& l : r.after) tail.push_back(l.what);
    EXPECT_EQ(tail, (std::vector<std::string>{"key 59", "visual 1", "end script"}));

    const Image& s = r.screen;
    for (const HelpLine& line : kHelpLines) {
        // x0 and y0 end as the leftmost column and topmost row of red in the line's cells, and n
        // as the number of red pixels, so a blank line is told from a misplaced one.
        int x0 = s.w, y0 = s.h, n = 0;
        for (int y = line.y; y < line.y + 8; ++y)
            for (int x = 50; x < 50 + 8 * line.chars; ++x)
                if (s.at(x, y) == kRed) x0 = std::min(x0, x), y0 = std::min(y0, y), ++n;
        EXPECT_GT(n, 0) << "line at row " << line.y;
        // '[' has two blank columns of its own in the 8 x 8 font.
        EXPECT_LE(x0 - 50, 2) << "line at row " << line.y << " starts at column " << x0;
        EXPECT_LE(y0 - line.y, 1) << "line at row " << line.y << " starts at row " << y0;
    }
    // Nothing but the lines: red inside their cells, black everywhere else.
    int stray = 0;
    // The first pass looks only inside the cells. This one covers the whole screen, so text beyond
    // a line's expected length shows up as stray pixels.
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            bool in_line = false;
            for (const HelpLine& line : kHelpLines)
                in_line = in_line ||
                          (y >= line.y && y < line.y + 8 && x >= 50 && x < 50 + 8 * line.chars);
            const std::uint8_t c = s.at(x, y);
            if (!(c == kBlack || (in_line && c == kRed))) ++stray;
        }
    EXPECT_EQ(stray, 0) << "pixels that are neither black nor the lines' red";
    EXPECT_TRUE(matches_golden("help", s));
}

// F1 read in frame 2 at 106 ms; `dismiss` comes at 300 ms while the help page waits.
Script help_then(const std::string& dismiss, long then_ms = 500) {
    // then_ms runs on from the dismissal at 300 ms, so by default the script ends at 800 ms.
    return Script().key("ENTER").key("F1").wait_until(300).key(dismiss).wait(then_ms);
}

// One frame of flight at row 99 with no key read. Its pauses add up to 29 + 57 + 20 = 106 ms,
// which is why frame 2 starts at 106 ms.
const std::vector<std::string> kFlight99 = {"sound 40", "delay 29", "sound 20",
                                            "delay 57", "nosound",  "delay 20"};

// The whole of frame 2: it reads F1's scan code, shows page 1, takes the dismissing key, shows
// page 0 and then goes on as a normal frame. The help page takes just one code, so for an arrow or
// function key dismiss_code is the prefix "0" and the scan code is left for frame 3.
std::vector<std::string> help_frame(const std::string& dismiss_code) {
    std::vector<std::string> v = {"key 59", "visual 1", "key " + dismiss_code, "visual 0"};
    v.insert(v.end(), kFlight99.begin(), kFlight99.end());
    return v;
}

TEST(HelpPage, EscapeThereBringsTheGameBackWithoutEndingIt) {
    const Result r = run(help_then("ESC"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.frame(2).events, help_frame("27"));
    // A trace line carries the time at which its pause begins, so the frame's end is the start of
    // its closing 20 ms pause: 300 + 29 + 57 = 386.
    EXPECT_EQ(r.frame(2).end, 300 + 86) << "the frame goes on from the dismissal";
    EXPECT_GE(r.frames.size(), 4u);
    // "end script" rather than "end esc" shows that the ESC was used up by the help page.
    EXPECT_EQ(r.trace.back().what, "end script");
}

TEST(HelpPage, EnterThereDropsNoBomb) {
    // Control: the same timing with the idle code dismissing and ENTER read by a frame.
    Script control =
        Script().key("ENTER").key("F1").wait_until(300).key("code:64").key("ENTER").wait(1000);
    const Result dropped = run(control);
    ASSERT_EQ(dropped.status, 0) << dropped.err;
    // Without a bomb in the control run, finding none in the real run would prove nothing, so the
    // test stops here.
    ASSERT_GT(find_bomb(dropped.screen, 319), 0) << "control run shows no bomb";

    const Result r = run(help_then("ENTER", 1000));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.frame(2).events, help_frame("13"));
    EXPECT_EQ(find_bomb(r.screen, 319), -1);
}

// LEFT arrives as 0 and then 75. The help page takes the 0, so the helicopter has not moved in the
// shot of frame 2. Frame 3 reads the 75 and moves it 10 columns, from 319 to 309, with the facing
// changed to 1.
TEST(HelpPage, ArrowThereDismissesAndMovesInTheNextFrame) {
    const Result r = run_with_frame_shots(help_then("LEFT"), {2, 3});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.frame(2).events, help_frame("0"));
    EXPECT_EQ(r.frame(3).count("key 75"), 1) << r.frame(3).joined();
    EXPECT_EQ(find_chopper(r.shot("f2")), (Found{319, 99, 2}));
    EXPECT_EQ(find_chopper(r.shot("f3")), (Found{309, 99, 1}));
}

// The second F1 is split the same way: its 0 dismisses the page, frame 2 completes, and the next
// frame reads 59 and opens the page again. That frame never completes, so two frames are counted.
TEST(HelpPage, F1ThereGivesOneFrameOfGameThenTheHelpAgain) {
    const Result r = run(help_then("F1"));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frame(2).events, help_frame("0"));
    std::vector<std::string> tail;
    for (const TraceLine& l : r.after) tail.push_back(l.what);
    EXPECT_EQ(tail, (std::vector<std::string>{"key 59", "visual 1", "end script"}));
    EXPECT_TRUE(matches_golden("help", r.screen));
}

TEST(HelpPage, AKeyAlreadyWaitingDismissesItAtOnce) {
    const Result r = run(Script().key("ENTER").key("F1").key("text:x").wait(500));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.frame(2).events, help_frame("120"));
    // The different start values make sure that a page never shown or never hidden cannot pass for
    // one hidden at once.
    long shown = -1, hidden = -2;
    for (const TraceLine& l : r.trace) {
        if (l.what == "visual 1") shown = l.t;
        // Start-up also writes a "visual 0", so only the first one after page 1 came on view
        // counts.
        if (l.what == "visual 0" && shown >= 0 && hidden < 0) hidden = l.t;
    }
    // Frame 1 takes 106 ms reading F1's prefix, and the page opens as frame 2 begins. Equal times
    // mean that the page waited for nothing.
    EXPECT_EQ(shown, 106);
    EXPECT_EQ(hidden, 106);
}

// ---- The end ----

TEST(Escape, TheFrameThatReadsItCompletesThenTheSpeakerIsSwitchedOff) {
    const Result r = run(Script().key("ENTER").key("ESC").wait(5000));
    ASSERT_EQ(r.status, 0) << r.err;
    // Each time is the sum of the pauses before it: 29, then 29 + 57 = 86, then 86 + 20 = 106. The
    // last "nosound" comes after the frame's own, as part of the ending.
    const std::vector<std::pair<long, std::string>> want = {
        {0, "key 27"},   {0, "sound 40"},  {0, "delay 29"},  {29, "sound 20"}, {29, "delay 57"},
        {86, "nosound"}, {86, "delay 20"}, {106, "nosound"}, {106, "end esc"}};
    // The size is checked first because the subtraction below is unsigned and would wrap round on
    // a shorter trace.
    ASSERT_GE(r.trace.size(), want.size());
    const std::size_t from = r.trace.size() - want.size();
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(r.trace[from + i].t, want[i].first) << "line " << from + i;
        EXPECT_EQ(r.trace[from + i].what, want[i].second) << "line " << from + i;
    }
}

TEST(Escape, AtTheTitleCardItOnlyLeavesTheCard) {
    const Result r = run(Script().key("ESC").wait(1000));
    ASSERT_EQ(r.status, 0) << r.err;
    // At 106 ms a frame, 1000 ms holds nine complete frames (954 ms), so the game ran on for the
    // whole wait.
    EXPECT_GE(r.frames.size(), 9u);
    EXPECT_EQ(r.trace.back().what, "end script");
}

TEST(Repeatability, TwoIdenticalRunsGiveIdenticalCaptures) {
    // The script mixes flight, a bomb key, the help page and its dismissal, a screenshot in
    // mid-run and a long descent, so the comparison reaches many parts of the game.
    Script s = Script().key("ENTER").key("RIGHT").key("ENTER").key("UP").key("F1").wait(2000);
    s.key("text:q").shot_at(2500, "mid.png").key("DOWN", 12, 300).wait(3000);
    const Result a = run(s, {"--wav=sound.wav"});
    const Result b = run(s, {"--wav=sound.wav"});
    ASSERT_EQ(a.status, 0) << a.err;
    for (const char* name : {"trace.txt", "screen.png", "sound.wav", "mid.png"}) {
        ASSERT_TRUE(a.raw.count(name)) << name << " was not written";
        // Two empty files would compare equal, so each capture must also hold something.
        EXPECT_GT(a.raw.at(name).size(), 0u) << name;
        EXPECT_TRUE(a.raw.at(name) == b.raw.at(name)) << name << " differs between the runs";
    }
}

}  // namespace
}  // namespace wbt
