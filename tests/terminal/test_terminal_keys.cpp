// Terminal key sequences, as libtermkey decodes them for the backend, give the console's codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backends/terminal/terminal_keys.h"

namespace {

using plat::term::KeyAction;

struct Decoded {
    std::vector<int> codes;  // every keystroke as getch would return it (extended: 0, scan)
    bool stop = false;
    int redraws = 0;
    bool suspend = false;
};

// Feeds bytes to a libtermkey instance for a terminal type, as the backend configures it, and
// forces whatever is left pending (as the backend does after the wait time).
Decoded decode(const char* term, const std::string& bytes) {
    TermKey* tk = termkey_new_abstract(term, plat::term::termkey_flags(true));
    plat::term::configure_termkey(tk, 25);
    plat::term::KeyDecoder decoder;
    termkey_push_bytes(tk, bytes.data(), bytes.size());
    Decoded out;
    TermKeyKey key;
    auto take = [&](const TermKeyKey& k) {
        const KeyAction a = decoder.decode(tk, k);
        if (a.kind == KeyAction::stop) out.stop = true;
        if (a.kind == KeyAction::redraw) ++out.redraws;
        if (a.kind == KeyAction::suspend) out.suspend = true;
        if (a.kind != KeyAction::key) return;
        out.codes.push_back(a.stroke.code);
        if (a.stroke.scan >= 0) out.codes.push_back(a.stroke.scan);
    };
    TermKeyResult r;
    while ((r = termkey_getkey(tk, &key)) == TERMKEY_RES_KEY) take(key);
    if (r == TERMKEY_RES_AGAIN)
        while (termkey_getkey_force(tk, &key) == TERMKEY_RES_KEY) take(key);
    termkey_destroy(tk);
    return out;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
};

const Case kCases[] = {
    {"up normal", "\x1b[A", {0, 72}},
    {"up application", "\x1bOA", {0, 72}},
    {"down", "\x1b[B", {0, 80}},
    {"right", "\x1b[C", {0, 77}},
    {"left application", "\x1bOD", {0, 75}},
    {"F1 SS3", "\x1bOP", {0, 59}},
    {"F1 CSI 11~", "\x1b[11~", {0, 59}},
    {"F1 Linux console", "\x1b[[A", {0, 59}},
    {"F5 Linux console", "\x1b[[E", {0, 63}},
    {"F2", "\x1bOQ", {0, 60}},
    {"F5", "\x1b[15~", {0, 63}},
    {"F10", "\x1b[21~", {0, 68}},
    {"Shift+F1", "\x1b[1;2P", {0, 84}},
    {"Ctrl+F1", "\x1b[1;5P", {0, 94}},
    {"Home", "\x1b[H", {0, 71}},
    {"Home editing keypad", "\x1b[1~", {0, 71}},
    {"End", "\x1b[F", {0, 79}},
    {"End editing keypad", "\x1b[4~", {0, 79}},
    {"PgUp", "\x1b[5~", {0, 73}},
    {"PgDn", "\x1b[6~", {0, 81}},
    {"Ins", "\x1b[2~", {0, 82}},
    {"Del", "\x1b[3~", {0, 83}},
    {"Enter", "\r", {13}},
    {"keypad Enter", "\x1bOM", {13}},
    {"Backspace DEL", "\x7f", {8}},
    {"Backspace BS", "\x08", {8}},
    {"Tab", "\t", {9}},
    {"Shift+Tab", "\x1b[Z", {0, 15}},
    {"letters as typed", "kK", {'k', 'K'}},
    {"digits and signs", "7!~ ", {'7', '!', '~', ' '}},
    {"Ctrl+A", "\x01", {1}},
    {"Ctrl+backslash", "\x1c", {28}},
    {"Ctrl+underscore", "\x1f", {31}},
    {"Alt+F1", "\x1b[1;3P", {0, 104}},
    {"Alt+F10", "\x1b[21;3~", {0, 113}},
    // The keypad in application mode gives what its keys show.
    {"keypad digits", "\x1bOp\x1bOy", {'0', '9'}},
    {"keypad signs",
     "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn\x1bOl\x1bOX",
     {'+', '-', '*', '/', '.', ',', '='}},
    {"lone ESC", "\x1b", {27}},
    {"arrow then letter then ESC", "\x1b[Dx\x1b", {0, 75, 'x', 27}},
    {"unknown CSI then letter", "\x1b[99xq", {'q'}},
};

TEST(TerminalKeys, SequencesGiveConsoleCodes) {
    for (const char* term : {"xterm-256color", "tmux-256color", "linux"}) {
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
