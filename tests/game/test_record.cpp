// --record on headless runs: the recorded script replays to the same run, event for event and
// to the sample, whatever the keys and whenever they come.
#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "tests/support/test_case.h"

namespace wbt {
namespace {

struct Session : wbt::NamedCase {
    Script script;
};

Script keys_during_pauses() {
    // Keys every 37 ms from before a bomb's burst to after it: most land inside the engine's
    // tone pauses and the burst's 10 ms pauses, and are read frames later.
    Script s;
    // The first ENTER starts the flight and the second, 100 ms later, drops the bomb; the wait
    // then brings the script close to the burst before the stream of keys begins.
    s.key("ENTER").wait(100).key("ENTER").wait(3400);
    // Even i sends RIGHT and odd i LEFT, 40 keys over 1480 ms. Multiples of 37 end in 0, 7, 4, 1,
    // 8 and so on through all ten digits, so the presses shift against the 10 ms pauses instead of
    // keeping step with them.
    for (int i = 0; i < 40; ++i) s.key(i % 2 ? "LEFT" : "RIGHT").wait(37);
    return s.wait(500).key("ESC");
}

// Built once, on the first call. The last session sends no ESC, so its replay must also end where
// the script runs out.
const std::vector<Session>& sessions() {
    static const std::vector<Session> s = {
        {"ExtendedKeysAndTheHelpPage",
         Script()
             .wait(300)
             .key("ENTER")
             .wait(400)
             .key("LEFT")
             .key("UP")
             .wait(500)
             .key("F1")
             .wait(600)
             .key("text:a")
             .wait(200)
             .key("F1")
             .wait(300)
             .key("ESC")
             .wait(300)
             .key("RIGHT DOWN HOME END PGUP PGDN INS DEL F10 TAB BACKSPACE code:200 code:44")
             .wait(1500)
             .key("ESC")},
        {"ABurstBeyondTheBuffer",
         Script().key("ENTER").wait(200).key("text:aaaaaaaaaaKKKKKKKKKK").wait(2500).key("ESC")},
        {"KeysDuringPausesAndTheBurst", keys_during_pauses()},
        {"AnEndByTheScript", Script().key("ENTER").wait(1500).key("UP").wait(1000)},
    };
    return s;
}

class Replay : public ::testing::TestWithParam<Session> {};

TEST_P(Replay, TheRecordingReplaysToTheSameRun) {
    const Result live = run(GetParam().script, {"--record=rec.txt", "--wav=run.wav"});
    ASSERT_EQ(live.status, 0) << live.err;
    const std::string& recorded = live.raw.at("rec.txt");
    EXPECT_EQ(recorded.rfind("# whirlbeak ", 0), 0u) << "opens with a comment line:\n" << recorded;

    // The whole recording, comment line included, goes in as one script. The sound is captured
    // again under the same name so that the two files can be compared.
    const Result replay = run(Script().key(recorded), {"--wav=run.wav"});
    ASSERT_EQ(replay.status, 0) << replay.err;
    // Equal lengths are required first, since the loop indexes both traces with one counter.
    ASSERT_EQ(replay.trace.size(), live.trace.size()) << "recorded:\n" << recorded;
    for (std::size_t i = 0; i < live.trace.size(); ++i) {
        // Stops at the first line that differs in time or event, which is where the runs part.
        ASSERT_EQ(replay.trace[i].t, live.trace[i].t) << "line " << i + 1;
        ASSERT_EQ(replay.trace[i].what, live.trace[i].what) << "line " << i + 1;
    }
    // Compared inside EXPECT_TRUE so that a failure doesn't print the binary contents.
    EXPECT_TRUE(replay.raw.at("screen.png") == live.raw.at("screen.png")) << "final picture";
    EXPECT_TRUE(replay.raw.at("run.wav") == live.raw.at("run.wav")) << "sound";
}

INSTANTIATE_TEST_SUITE_P(Record, Replay, ::testing::ValuesIn(sessions()), wbt::case_name);

}  // namespace
}  // namespace wbt

namespace wbt {
namespace {

TEST(RecordAndGif, AnOutputThatCannotBeCreatedStopsTheRunBeforeItStarts) {
    for (const char* opt :
         {"--record=/nonexistent/dir/run.keys", "--gif=/nonexistent/dir/run.gif"}) {
        const Result r = run(Script().key("ENTER").wait(500).key("ESC"), {opt});
        EXPECT_EQ(r.status, 2) << opt;
        // The text stops at "run." because that is as far as the two paths agree.
        EXPECT_NE(r.err.find("cannot create /nonexistent/dir/run."), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.trace.empty() && r.raw.count("screen.png") == 0)
            << opt << ": no other capture is left behind";
    }
}

}  // namespace
}  // namespace wbt
