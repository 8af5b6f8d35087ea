// Terminal key sequences, as libtermkey decodes them for the backend, give the console's codes:
// the terminal's own ways to send a key (the one key table test has each key's usual one).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/terminal/terminal_keys.h"
#include "tests/terminal/termkey_feed.h"

namespace {

using plat::term::KeyAction;

using termfeed::decode;
using termfeed::Decoded;

struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
};

const Case kCases[] = {
    {"up application", "\x1bOA", {0, 72}},
    {"left application", "\x1bOD", {0, 75}},
    {"F1 CSI 11~", "\x1b[11~", {0, 59}},
    {"F1 Linux console", "\x1b[[A", {0, 59}},
    {"F5 Linux console", "\x1b[[E", {0, 63}},
    {"Home editing keypad", "\x1b[1~", {0, 71}},
    {"End editing keypad", "\x1b[4~", {0, 79}},
    {"Backspace BS", "\x08", {8}},
    {"letters as typed", "kK", {'k', 'K'}},
    {"digits and signs", "7!~ ", {'7', '!', '~', ' '}},
    {"Ctrl+backslash", "\x1c", {28}},
    {"Ctrl+underscore", "\x1f", {31}},
    // Alt with what is not a letter or a digit: the character as typed.
    {"Alt+semicolon", "\x1b;", {';'}},
    // The keypad in application mode gives what its keys show.
    {"keypad digits", "\x1bOp\x1bOy", {'0', '9'}},
    {"keypad signs",
     "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn\x1bOl\x1bOX",
     {'+', '-', '*', '/', '.', ',', '='}},
    {"arrow then letter then ESC", "\x1b[Dx\x1b", {0, 75, 'x', 27}},
    {"unknown CSI then letter", "\x1b[99xq", {'q'}},
};

TEST(TerminalKeys, SequencesGiveConsoleCodes) {
    for (const char* term : termfeed::kTerms) {
        for (const Case& c : kCases) {
            const Decoded d = decode(term, c.bytes);
            EXPECT_EQ(d.codes, c.codes) << c.name << " under TERM=" << term;
            EXPECT_FALSE(d.stop) << c.name;
            EXPECT_FALSE(d.suspend) << c.name;
        }
    }
}

// Ctrl+C, Ctrl+L and Ctrl+Z act as in other full-screen programs (stop, redraw, suspend) and
// type nothing.
TEST(TerminalKeys, CtrlCStopsCtrlLRedrawsCtrlZSuspendsNoneIsAKey) {
    struct {
        const char* bytes;
        bool stop;
        int redraws;
        bool suspend;
    } const cases[] = {{"a\x03"
                        "b",
                        true, 0, false},
                       {"a\x0c"
                        "b",
                        false, 1, false},
                       {"a\x1a"
                        "b",
                        false, 0, true}};
    for (const char* term : {"xterm-256color", "linux"}) {
        for (const auto& c : cases) {
            const Decoded d = decode(term, c.bytes);
            EXPECT_EQ(d.stop, c.stop) << term;
            EXPECT_EQ(d.redraws, c.redraws) << term;
            EXPECT_EQ(d.suspend, c.suspend) << term;
            EXPECT_EQ(d.codes, (std::vector<int>{'a', 'b'})) << term;
        }
    }
}

TEST(TerminalKeys, LoneEscapeWaitsForTheWaitTime) {
    TermKey* tk = termkey_new_abstract("xterm-256color", plat::term::termkey_flags(true));
    plat::term::configure_termkey(tk, 25);
    EXPECT_EQ(termkey_get_waittime(tk), 25);
    termkey_push_bytes(tk, "\x1b", 1);
    TermKeyKey key;
    // Not yet a key: it may begin a sequence.
    EXPECT_EQ(termkey_getkey(tk, &key), TERMKEY_RES_AGAIN);
    ASSERT_EQ(termkey_getkey_force(tk, &key), TERMKEY_RES_KEY);
    const KeyAction a = plat::term::translate_key(key);
    EXPECT_EQ(a.kind, KeyAction::key);
    EXPECT_EQ(a.stroke.code, 27);
    termkey_destroy(tk);
}

}  // namespace
