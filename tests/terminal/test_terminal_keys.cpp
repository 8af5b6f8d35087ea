// Terminal key sequences, as libtermkey decodes them for the backend, give the console's codes:
// the terminal's own ways to send a key (the one key table test has each key's usual one).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/terminal/terminal_input.h"
#include "tests/terminal/termkey_feed.h"

namespace {

using plat::term::KeyAction;

using termfeed::decode;
using termfeed::Decoded;

// The codes of all keystrokes in bytes run together in one list, so a case may hold several keys:
// "kK" expects two numbers, and an arrow followed by a letter expects three.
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
    // The literals are split because a hex escape swallows every hex digit after it: "\x03b" would
    // be the single character 0x3b, not Ctrl+C and then b.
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
            // The letters on both sides show that the control key adds nothing and that decoding
            // carries on after it.
            EXPECT_EQ(d.codes, (std::vector<int>{'a', 'b'})) << term;
        }
    }
}

// Works on libtermkey directly because decode() forces pending bytes at once and would hide the
// waiting state. No time passes here: the wait time is only set and read back, and the forced call
// stands for its running out.
TEST(TerminalKeys, LoneEscapeWaitsForTheWaitTime) {
    TermKey* tk = termkey_new_abstract("xterm-256color", plat::term::termkey_flags(true));
    plat::term::configure_termkey(tk, 25);
    EXPECT_EQ(termkey_get_waittime(tk), 25);
    termkey_push_bytes(tk, "\x1b", 1);
    TermKeyKey key;
    // Not yet a key: it may begin a sequence.
    EXPECT_EQ(termkey_getkey(tk, &key), TERMKEY_RES_AGAIN);
    // An assertion that ends the test, since key holds nothing to translate unless the forced read
    // delivered one.
    ASSERT_EQ(termkey_getkey_force(tk, &key), TERMKEY_RES_KEY);
    const KeyAction a = plat::term::translate_key(key);
    EXPECT_EQ(a.kind, KeyAction::key);
    EXPECT_EQ(a.stroke.code, 27);
    termkey_destroy(tk);
}

// What terminals, pastes and line noise may send that is no key: left out whole (libtermkey 0.22
// would read out of bounds on many of them), the keys around it kept, never a stop.
TEST(TerminalKeys, SequencesThatAreNoKeysAreLeftOut) {
    const std::string csi300 = "\x1b[" + std::string(300, '1') + "A";
    const std::string osc300 = "\x1b]" + std::string(300, 'x') + "\x07";
    std::string params17 = "\x1b[1";
    for (int i = 0; i < 17; ++i) params17 += ";1";
    params17 += "A";
    struct {
        const char* name;
        std::string bytes;
        bool utf8;
        std::vector<int> codes;
    } const cases[] = {
        {"CSI star D", "a\x1b[*Db", true, {'a', 'b'}},
        {"CSI space D", "a\x1b[ Db", true, {'a', 'b'}},
        {"CSI dollar D", "a\x1b[$Db", true, {'a', 'b'}},
        {"CSI 1 star D", "a\x1b[1*Db", true, {'a', 'b'}},
        {"CSI star A", "a\x1b[*Ab", true, {'a', 'b'}},
        {"CSI question A", "a\x1b[?Ab", true, {'a', 'b'}},
        {"CSI less-than A", "a\x1b[<1;2Ab", true, {'a', 'b'}},
        {"meta CSI star D", "a\x1b\x1b[*Db", true, {'a', 'b'}},
        {"8-bit CSI star D, UTF-8", "a\x9b*Db", true, {'a', '*', 'D', 'b'}},
        {"8-bit CSI star D, 8-bit", "a\x9b*Db", false, {'a', '*', 'D', 'b'}},
        {"ESC then 8-bit CSI", "a\x1b\x9b*Db", false, {'a', '*', 'D', 'b'}},
        {"C1 CSI in UTF-8", "a\xc2\x9b*Db", true, {'a', '*', 'D', 'b'}},
        {"17 parameters", "a" + params17 + "b", true, {'a', 'b'}},
        {"a number too long", "a\x1b[123456789012~b", true, {'a', 'b'}},
        {"CSI tilde without a number", "a\x1b[~b", true, {'a', 'b'}},
        {"CSI u without a number", "a\x1b[ub", true, {'a', 'b'}},
        {"CSI 27 tilde short", "a\x1b[27;5~b", true, {'a', 'b'}},
        {"X10 mouse", "a\x1b[Mb", true, {'a', 'b'}},
        {"SGR mouse", "a\x1b[<0;3;4Mb", true, {'a', 'b'}},
        {"CSI of 300 parameter bytes", "a" + csi300 + "b", true, {'a', 'b'}},
        {"OSC ended by BEL", "a" + osc300 + "b", true, {'a', 'b'}},
        {"OSC ended by ST", "a\x1b]11;rgb:0/0/0\x1b\\b", true, {'a', 'b'}},
        {"DCS ended by ST", "a\x1bP1$r0m\x1b\\b", true, {'a', 'b'}},
        {"OSC cut off by an arrow", "a\x1b]11;rgb\x1b[Db", true, {'a', 0, 75, 'b'}},
        {"CSI cut off by a line feed", "a\x1b[1\nb", true, {'a', 10, 'b'}},
        // Typed, not sent: Alt+] and Alt+Shift+P are keys once the wait shows nothing follows.
        {"Alt+] alone", "\x1b]", true, {']'}},
    };
    for (const char* term : termfeed::kTerms) {
        for (const auto& c : cases) {
            const Decoded d = decode(term, c.bytes, c.utf8);
            EXPECT_EQ(d.codes, c.codes) << c.name << " under TERM=" << term;
            EXPECT_FALSE(d.stop) << c.name;
            EXPECT_FALSE(d.suspend) << c.name;
        }
    }
}

// Letters of any locale are keys: the C1 bytes 0x80..0x9f (libtermkey's Ctrl+Alt+letter) never
// stop or suspend, in UTF-8 or not; only the terminal's own characters do.
TEST(TerminalKeys, NationalLettersNeverStopOrSuspend) {
    const std::string letters[] = {"\xd1\x83", "\x83",     "\x9a",     "\xcf\x83", "\xc3\x83",
                                   "\xc4\x83", "\xd0\x9a", "\xc5\x9a", "\xc3\x9a"};
    for (const std::string& l : letters) {
        for (const bool utf8 : {true, false}) {
            const Decoded d = decode("xterm-256color", "a" + l + "b", utf8);
            EXPECT_FALSE(d.stop) << testing::PrintToString(l) << " utf8 " << utf8;
            EXPECT_FALSE(d.suspend) << testing::PrintToString(l) << " utf8 " << utf8;
            EXPECT_EQ(d.codes, (std::vector<int>{'a', 'b'})) << testing::PrintToString(l);
        }
    }
}

// The interrupt and suspend characters are the terminal's: stty intr ^G makes BEL the stop and
// Ctrl+C a key; with signals off (stty -isig) neither stops.
TEST(TerminalKeys, SignalCharactersAreTheTerminals) {
    struct termios modes {};
    modes.c_lflag = ISIG;
    modes.c_cc[VINTR] = 0x07;
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    const plat::term::SignalChars bel = plat::term::SignalChars::of(modes);
    EXPECT_EQ(bel.interrupt, 0x07);
    EXPECT_EQ(bel.suspend, -1);
    modes.c_lflag = 0;
    const plat::term::SignalChars none = plat::term::SignalChars::of(modes);
    EXPECT_EQ(none.interrupt, -1);
    EXPECT_EQ(none.suspend, -1);

    struct Out final : plat::term::InputGuard::Out {
        void unit(const unsigned char* b, std::size_t n) override {
            units.emplace_back(reinterpret_cast<const char*>(b), n);
        }
        void signal(plat::term::InputGuard::Signal s) override {
            units.push_back(s == plat::term::InputGuard::Signal::interrupt ? "<intr>" : "<susp>");
        }
        std::vector<std::string> units;
    };
    const std::string typed = "a\x03\x1a\x07";
    auto cut = [&](plat::term::SignalChars chars) {
        plat::term::InputGuard guard(chars, true);
        Out out;
        guard.feed(reinterpret_cast<const unsigned char*>(typed.data()), typed.size(), out);
        return out.units;
    };
    EXPECT_EQ(cut(bel), (std::vector<std::string>{"a", "\x03", "\x1a", "<intr>"}));
    EXPECT_EQ(cut(none), (std::vector<std::string>{"a", "\x03", "\x1a", "\x07"}));
    EXPECT_EQ(cut(plat::term::SignalChars{}),
              (std::vector<std::string>{"a", "<intr>", "<susp>", "\x07"}));
}

// Bytes in pieces: a sequence split across reads is one key; one still open after the wait time
// is what it is so far, and what comes after is read as keys again.
TEST(TerminalKeys, SequencesAcrossReadsAndTheWait) {
    TermKey* tk = termkey_new_abstract("xterm-256color", plat::term::termkey_flags(true));
    plat::term::configure_termkey(tk, 25);
    plat::term::KeyReader reader(tk, plat::term::SignalChars{}, true);
    std::vector<int> codes;
    auto take = [&](const KeyAction& a) {
        if (a.kind != KeyAction::key) return;
        codes.push_back(a.stroke.code);
        if (a.stroke.scan >= 0) codes.push_back(a.stroke.scan);
    };
    for (const char* piece : {"\x1b", "[", "1;5", "D", "\xd1", "\x83"}) {
        reader.feed(piece, std::strlen(piece), take);
    }
    EXPECT_FALSE(reader.pending());
    const std::vector<int> after_arrow = codes;
    EXPECT_FALSE(after_arrow.empty());
    // An unterminated control string longer than typing gives: nothing, then keys again.
    const std::string osc = "\x1b]" + std::string(300, 'x');
    reader.feed(osc.data(), osc.size(), take);
    EXPECT_TRUE(reader.pending());
    reader.expire(take);
    EXPECT_FALSE(reader.pending());
    EXPECT_EQ(codes, after_arrow);
    reader.feed("\x1b", 1, take);
    reader.expire(take);
    reader.feed("q", 1, take);
    EXPECT_EQ(codes.size(), after_arrow.size() + 2);
    EXPECT_EQ(codes.back(), 'q');
    EXPECT_EQ(codes[codes.size() - 2], 27);
    termkey_destroy(tk);
}

}  // namespace
