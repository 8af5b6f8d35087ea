// The key buffer and the key-script parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/keybuffer.h"
#include "platform/input/script.h"
#include "platform/run/options.h"

namespace {

using plat::KeyBuffer;
using plat::Keystroke;

// Keystrokes come out in the order they went in. The refused 'z' must leave the fifteen stored
// ones untouched, which the last loop checks by reading 'a' to 'o' back.
TEST(KeyBuffer, HoldsFifteenKeystrokesAndDropsTheSixteenth) {
    KeyBuffer kb;
    // Wrap the ring first so that the overflow happens across its end.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(kb.push(Keystroke::ch(1)));
    for (int i = 0; i < 10; ++i) ASSERT_EQ(kb.pop_code(), 1);
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(kb.push(Keystroke::ch(static_cast<uint8_t>('a' + i))));
    EXPECT_FALSE(kb.push(Keystroke::ch('z')));
    EXPECT_EQ(kb.size(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(kb.pop_code(), 'a' + i);
    EXPECT_TRUE(kb.empty());
}

// An extended keystroke is read as two codes, 0 and then the scan code, yet takes one slot. The
// buffer is filled to fifteen so that the refused push shows when the slot becomes free: after the
// 0 the size is still 15, after the 75 it is 14 and a new keystroke fits.
TEST(KeyBuffer, ExtendedKeystrokeKeepsItsSlotUntilTheScanCodeIsRead) {
    KeyBuffer kb;
    ASSERT_TRUE(kb.push(Keystroke::extended(75)));
    for (int i = 0; i < 14; ++i) ASSERT_TRUE(kb.push(Keystroke::ch(13)));
    EXPECT_EQ(kb.pop_code(), 0);
    EXPECT_EQ(kb.size(), 15);
    EXPECT_FALSE(kb.empty());
    EXPECT_FALSE(kb.push(Keystroke::ch(27))) << "the half-read keystroke still holds its slot";
    EXPECT_EQ(kb.pop_code(), 75);
    EXPECT_EQ(kb.size(), 14);
    EXPECT_TRUE(kb.push(Keystroke::ch(27)));
    for (int i = 0; i < 14; ++i) EXPECT_EQ(kb.pop_code(), 13);
    EXPECT_EQ(kb.pop_code(), 27);
    EXPECT_TRUE(kb.empty());
}

// Three different zeros are told apart here: a plain code 0, the first half of an extended
// keystroke, and the answer of an empty buffer. Since the returned code is the same, a caller has
// to ask empty() or size() to know which state it is in.
TEST(KeyBuffer, CodeZeroIsOneCodeAndClearForgetsAHalfReadKey) {
    KeyBuffer kb;
    kb.push(Keystroke::ch(0));
    kb.push(Keystroke::extended(59));
    EXPECT_EQ(kb.pop_code(), 0);
    EXPECT_EQ(kb.size(), 1) << "a plain code 0 leaves at once";
    // This 0 is the first half of the extended key, so scan code 59 is pending when clear() runs.
    // If clear() kept it, the last pop would give 59 instead of 13.
    EXPECT_EQ(kb.pop_code(), 0);
    kb.clear();
    EXPECT_TRUE(kb.empty());
    EXPECT_EQ(kb.pop_code(), 0) << "an empty buffer gives 0";
    EXPECT_EQ(kb.size(), 0);
    kb.push(Keystroke::ch(13));
    EXPECT_EQ(kb.pop_code(), 13) << "no scan code left pending from before clear()";
}

// Events as "TIME kCODE" (plain), "TIME xSCAN" (extended) or "TIME shot:FILE".
std::string describe(const plat::Script& s) {
    std::string out;
    for (const auto& e : s.events) {
        if (!out.empty()) out += ' ';
        out += std::to_string(e.time_ms);
        if (e.kind == plat::ScriptEvent::shot) out += " shot:" + std::string(e.file);
        // One event can hold several keystrokes. The first uses the time already written above,
        // and each later one repeats it, so "text:Ab1!" at time 0 gives "0 k65 0 k98 0 k49 0 k33".
        bool first = true;
        e.each_keystroke([&](plat::Keystroke k) {
            if (!first) out += ' ' + std::to_string(e.time_ms);
            first = false;
            // Scan code 0 is a valid extended key (SCAN:0 must give x0), so a negative scan marks
            // a plain keystroke and the test cannot be "greater than 0".
            if (k.scan >= 0) {
                EXPECT_EQ(k.code, 0);
                out += " x" + std::to_string(k.scan);
            } else {
                out += " k" + std::to_string(k.code);
            }
        });
    }
    // With no events the text is just " | end 0", with its leading space, as the empty scripts
    // below expect.
    return out + " | end " + std::to_string(s.end_ms);
}

struct GoodScript {
    const char* text;
    const char* events;
};

TEST(Script, ParsesGoodScripts) {
    // Waits add up on a clock that stamps the events after them: 100, then 50 more, puts the shot
    // at 150, wait:0 leaves ESC there too, and the trailing 25 moves just the end, to 175. Names
    // and prefixes ignore case, while file names keep theirs. Numbers are decimal even with
    // leading zeros, so Scan:015 is 15. The long wait reaches 10000000000, the largest time
    // accepted and too big for 32 bits. A literal is split after \xBF because the E of ENTER would
    // otherwise continue the hex escape.
    const GoodScript cases[] = {
        {"", " | end 0"},
        {"  \n\t, ", " | end 0"},
        {"ENTER", "0 k13 | end 0"},
        {"enter Esc TAB backspace", "0 k13 0 k27 0 k9 0 k8 | end 0"},
        {"up DOWN Left right home END pgup PGDN ins del",
         "0 x72 0 x80 0 x75 0 x77 0 x71 0 x79 0 x73 0 x81 0 x82 0 x83 | end 0"},
        {"f1 F2 f3 F4 f5 F6 f7 F8 f9 F10",
         "0 x59 0 x60 0 x61 0 x62 0 x63 0 x64 0 x65 0 x66 0 x67 0 x68 | end 0"},
        {"text:Ab1! TEXT:~", "0 k65 0 k98 0 k49 0 k33 0 k126 | end 0"},
        {"code:0 CODE:255 Code:007", "0 k0 0 k255 0 k7 | end 0"},
        {"scan:134 SCAN:0 Scan:015 scan:255", "0 x134 0 x0 0 x15 0 x255 | end 0"},
        {"wait:100 ENTER Wait:50,shot:Out.PNG wait:0 ESC WAIT:25",
         "100 k13 150 shot:Out.PNG 150 k27 | end 175"},
        {"SHOT:dir/a.png wait:1 shot:A.PNG", "0 shot:dir/a.png 1 shot:A.PNG | end 1"},
        {"ENTER # ESC is a comment\nTAB#ESC\r\nwait:5# trailing", "0 k13 0 k9 | end 5"},
        {"ENTER,,ESC\t\tTAB,\r\n", "0 k13 0 k27 0 k9 | end 0"},
        {"wait:9999999999 wait:1 ESC", "10000000000 k27 | end 10000000000"},
        // A byte-order mark at the start, as some editors save UTF-8.
        {"\xEF\xBB\xBF"
         "ENTER wait:5",
         "0 k13 | end 5"},
        {"\xEF\xBB\xBF", " | end 0"},
    };
    for (const auto& c : cases) {
        plat::Script s;
        plat::ScriptError err;
        ASSERT_TRUE(plat::parse_script(c.text, s, err)) << c.text << ": " << err.message;
        EXPECT_EQ(describe(s), c.events) << "script: " << c.text;
    }
}

struct BadScript {
    const char* text;
    // Tokens are counted from 1; separators and comments do not count. In "# BAD\nENTER\n  BAD #
    // BAD2" the bad token is therefore number 2.
    std::size_t position;
    const char* token;
    const char* says;  // part of the message after the token
};

TEST(Script, RejectsBadTokensWithPositionAndReason) {
    // The wait limit holds for the running total as well as for one number: 9999999999 is
    // accepted, and the wait:2 after it is the token refused. A comma ends a token even inside a
    // file name, so "shot:a,b" fails at "b". One byte-order mark is skipped at the very start; a
    // second one, or one further on, becomes part of the token.
    const BadScript cases[] = {
        {"ENTER FOO", 2, "FOO", "unknown key name; accepted: ENTER ESC"},
        {"F11", 1, "F11", "unknown key name"},
        {"F0", 1, "F0", "unknown key name"},
        {"ENTERX", 1, "ENTERX", "unknown key name"},
        {"foo:bar", 1, "foo:bar", "unknown token; accepted: ENTER"},
        {"text:", 1, "text:", "at least one character; accepted: text:STRING"},
        {"text:a\x01z", 1, "text:a\x01z", "character 2 of the text is not printable ASCII"},
        {"text:\xC3\xA9", 1, "text:\xC3\xA9", "character 1 of the text"},
        {"code:256", 1, "code:256",
         "out of range; accepted: code:N with N a whole number from 0 "
         "to 255"},
        {"code:-1", 1, "code:-1", "not a whole number"},
        {"scan:256", 1, "scan:256",
         "the scan code is out of range; accepted: scan:N with N a whole number from 0 to 255"},
        {"scan:", 1, "scan:", "the scan code is not a whole number"},
        {"code:", 1, "code:", "not a whole number"},
        {"code:1x", 1, "code:1x", "not a whole number"},
        {"wait:x", 1, "wait:x", "not a whole number; accepted: wait:N"},
        {"wait:-5", 1, "wait:-5", "not a whole number"},
        {"wait:+5", 1, "wait:+5", "not a whole number"},
        {"code:0x1B", 1, "code:0x1B", "not a whole number"},
        {"wait:", 1, "wait:", "not a whole number"},
        {"wait:10000000001", 1, "wait:10000000001",
         "too long; accepted: wait:N with N a whole "
         "number of milliseconds from 0 to 10000000000"},
        {"wait:99999999999999999999999", 1, "wait:99999999999999999999999", "too long"},
        {"wait:9999999999 wait:2", 2, "wait:2", "would pass 10000000000 ms"},
        {"shot:", 1, "shot:", "needs a file name; accepted: shot:FILE"},
        {"shot:a,b", 2, "b", "unknown key name"},
        {"# BAD\nENTER\n  BAD # BAD2", 2, "BAD", "unknown key name"},
        {"ENTER \xEF\xBB\xBF"
         "ESC",
         2,
         "\xEF\xBB\xBF"
         "ESC",
         "unknown key name"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "ESC",
         1,
         "\xEF\xBB\xBF"
         "ESC",
         "unknown key name"},
    };
    for (const auto& c : cases) {
        plat::Script s;
        plat::ScriptError err;
        ASSERT_FALSE(plat::parse_script(c.text, s, err)) << c.text;
        EXPECT_EQ(err.position, c.position) << c.text;
        EXPECT_EQ(err.token, c.token) << c.text;
        const std::string head = "key script token " + std::to_string(c.position) + " \"";
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test.
        EXPECT_EQ(err.message.rfind(head, 0), 0u) << err.message;
        EXPECT_NE(err.message.find(c.says), std::string::npos) << err.message;
        // The bytes are taken as unsigned so that those of UTF-8, 128 and up, pass the lower
        // bound. With a signed char they would be negative and fail it.
        for (unsigned char ch : plat::error_line(err.message))
            ASSERT_TRUE(ch >= 32 && ch != 127) << "not one line: " << err.message;
        // A failed parse must hand back no events, even when good tokens came first, as ENTER does
        // in "ENTER FOO".
        EXPECT_TRUE(s.events.empty()) << c.text;
    }
}

TEST(Script, ErrorLineIsCompleteAndShowsTheTokenAsWritten) {
    plat::Script s;
    plat::ScriptError err;
    ASSERT_FALSE(plat::parse_script("ENTER wait:10 FOO", s, err));
    EXPECT_EQ(err.message,
              "key script token 3 \"FOO\": unknown key name; accepted: ENTER ESC TAB BACKSPACE UP "
              "DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL F1..F10 text:STRING code:N scan:N "
              "wait:N shot:FILE");
    // As printed: UTF-8 as it is, control characters and invalid bytes as \xNN.
    ASSERT_FALSE(plat::parse_script("caf\xC3\xA9", s, err));
    EXPECT_EQ(
        plat::error_line(err.message).rfind("whirlbeak: key script token 1 \"caf\xC3\xA9\": ", 0),
        0u)
        << err.message;
    ASSERT_FALSE(plat::parse_script("a\x01\xFF", s, err));
    EXPECT_EQ(
        plat::error_line(err.message).rfind("whirlbeak: key script token 1 \"a\\x01\\xff\": ", 0),
        0u)
        << err.message;
    // A quote or a backslash of the token cannot end its quotes early.
    ASSERT_FALSE(plat::parse_script("A\"B\\C", s, err));
    // This checks the message itself, before error_line: the quote and the backslash each get a
    // backslash in front there.
    EXPECT_EQ(err.message.rfind("key script token 1 \"A\\\"B\\\\C\": ", 0), 0u) << err.message;
}

}  // namespace
