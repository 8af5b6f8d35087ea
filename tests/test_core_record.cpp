// Recording: keystrokes as script tokens, and the recording clock that places them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/capture/record.h"
#include "platform/input/script.h"
#include "tests/support/scratch_dir.h"

namespace {

// The key codes getch returns for the keystrokes of a script.
std::vector<int> codes_of(const std::string& text) {
    plat::Script s;
    plat::ScriptError err;
    EXPECT_TRUE(plat::parse_script(text, s, err)) << err.message;
    std::vector<int> out;
    for (const plat::ScriptEvent& e : s.events) {
        e.each_keystroke([&](plat::Keystroke k) {
            out.push_back(k.code);
            if (k.scan >= 0) out.push_back(k.scan);
        });
    }
    return out;
}

TEST(RecordTokens, EveryKeystrokeBecomesATokenThatTypesItsCodes) {
    using plat::Keystroke;
    const struct {
        Keystroke k;
        const char* token;
    } cases[] = {
        {Keystroke::ch(13), "ENTER"},
        {Keystroke::ch(27), "ESC"},
        {Keystroke::ch(9), "TAB"},
        {Keystroke::ch(8), "BACKSPACE"},
        {Keystroke::extended(72), "UP"},
        {Keystroke::extended(59), "F1"},
        {Keystroke::extended(83), "DEL"},
        {Keystroke::ch('H'), "text:H"},
        {Keystroke::ch(';'), "text:;"},
        {Keystroke::ch(':'), "text::"},
        {Keystroke::ch(','), "code:44"},
        {Keystroke::ch('#'), "code:35"},
        {Keystroke::ch(' '), "code:32"},
        {Keystroke::ch(0), "code:0"},
        {Keystroke::ch(200), "code:200"},
        {Keystroke::ch(127), "code:127"},
        {Keystroke::extended(133), "scan:133"},
        {Keystroke::extended(15), "scan:15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(plat::keystroke_token(c.k), c.token);
        std::vector<int> want{c.k.code};
        if (c.k.scan >= 0) want.push_back(c.k.scan);
        EXPECT_EQ(codes_of(plat::keystroke_token(c.k)), want);
    }
}

class RecorderTest : public ScratchDir {
  protected:
    std::string path() const { return at("keys.txt"); }
    std::string text() const { return slurp(path()); }
};

TEST_F(RecorderTest, KeystrokesArePlacedOnPausesAndKeyWaitsWhenFirstSeen) {
    plat::Recorder rec;
    plat::KeyBuffer keys;
    std::string err;
    ASSERT_TRUE(rec.open(path(), "recorded by a test", err)) << err;
    rec.look(keys);  // the title card's getch finds nothing and waits 1234.4 ms for ENTER
    rec.waited(1234.4);
    keys.push(plat::Keystroke::ch(13));
    rec.look(keys);
    keys.pop_code();
    rec.pause(20);
    rec.pause(25);
    // Typed during the pauses, first seen by the next kbhit: the order of the buffer is kept,
    // the keystroke still waiting from before is not recorded again.
    keys.push(plat::Keystroke::extended(75));
    keys.push(plat::Keystroke::ch('x'));
    rec.look(keys);
    rec.look(keys);
    keys.pop_code();
    rec.pause(20);
    // A burst beyond the buffer's 15: what the buffer refused is not recorded.
    for (int i = 0; i < 20; ++i) keys.push(plat::Keystroke::ch('a'));
    rec.look(keys);
    rec.pause(500);
    ASSERT_TRUE(rec.finish(err)) << err;

    const std::string want =
        "# recorded by a test\n"
        "wait:1234 ENTER\n"
        "wait:45 LEFT text:x\n"
        "wait:20 text:a text:a text:a text:a text:a text:a text:a text:a text:a text:a text:a "
        "text:a text:a\n"
        "wait:500\n";
    EXPECT_EQ(text(), want);
    plat::Script s;
    plat::ScriptError serr;
    ASSERT_TRUE(plat::parse_script(text(), s, serr)) << serr.message;
    EXPECT_EQ(s.end_ms, 1234 + 45 + 20 + 500) << "the replay runs on to the end of the run";
}

}  // namespace
