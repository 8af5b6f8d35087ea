// The command line: values in both forms, defaults, errors as one line, help and version; every
// case read by both readers of the option table, CLI11's (native) and the page's, alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/run/option_table.h"
#include "platform/run/options.h"

namespace {

// Declared ahead because parse() below compares options through their text.
std::string describe(const plat::Options& o);

using Reader = plat::ParseResult (*)(int, char**, plat::Options&,
                                     std::span<const plat::VideoChoice>);

// The arguments come by value because this function adds the program name in front and hands out
// writable pointers into the strings. The copy also keeps one reader from changing what the other
// one gets.
plat::ParseResult read_with(Reader reader, std::vector<std::string> args, plat::Options& out) {
    args.insert(args.begin(), "whirlbeak");
    std::vector<char*> argv;
    // The pointers are taken after the insertion, which may move the strings. From here on args
    // must not change until the reader returns.
    for (auto& a : args) argv.push_back(a.data());
    // The null pointer ends argv as it does for main. The count passed below comes from args, so
    // it is left out: for "--scale 3" argc is 3 and argv has four entries.
    argv.push_back(nullptr);
    // The backends of a full build, as the program's table lists them.
    static const plat::VideoChoice video[] = {
        {"window", "a window when a display opens"},
        {"terminal", "the terminal when stdin and stdout are terminals"},
        {"headless", ""}};
    return reader(static_cast<int>(args.size()), argv.data(), out,
                  std::span<const plat::VideoChoice>(video));
}

// The line as both readers read it, which must be the same result and the same options.
plat::ParseResult parse(const std::vector<std::string>& args, plat::Options& out) {
    // The copy is made before the first reader writes to out, so both start from the same options,
    // including any value a test has set beforehand.
    plat::Options page = out;
    const plat::ParseResult native = read_with(plat::options::parse_with_cli11, args, out);
    const plat::ParseResult plain = read_with(plat::options::parse_plain, args, page);
    // Brackets around each word keep empty words and spaces visible in a failure message.
    std::string line;
    for (const auto& a : args) line += "[" + a + "]";
    EXPECT_EQ(plain.kind, native.kind) << line;
    EXPECT_EQ(plain.output, native.output) << line;
    // The options are compared just for a line that leads to a run. After an error or a help text
    // the two readers may leave different values behind, and a caller of this helper should not
    // depend on them.
    if (native.kind == plat::ParseResult::run) {
        EXPECT_EQ(describe(page), describe(out)) << line;
    }
    // The caller gets the result of the CLI11 reader, and out holds that reader's options. A
    // difference between the readers has by then been recorded as a failure of the running test.
    return native;
}

// This text is what the tables compare, so a new option has to be added here before a test can
// notice its value.
std::string describe(const plat::Options& o) {
    // The names are picked by the number of the enum value, so their order has to follow the enum:
    // auto, on, off.
    const char* audio[] = {"auto", "on", "off"};
    // An option that was not given adds nothing, while one set to an empty string would still show
    // as "name=". In the same way the GIF scale and the gamepad appear just when they differ from
    // 1 and on, which keeps the expected lines short.
    auto opt = [](const char* name, const std::optional<std::string>& v) {
        return v ? std::string(" ") + name + "=" + *v : std::string();
    };
    return std::string("video=") + o.video + " audio=" + audio[static_cast<int>(o.audio)] +
           " scale=" + std::to_string(o.scale) + " fs=" + (o.fullscreen ? "1" : "0") +
           " volume=" + std::to_string(o.volume) + opt("keys", o.keys) +
           opt("keys-file", o.keys_file) + opt("trace", o.trace) + opt("wav", o.wav) +
           opt("screenshot", o.screenshot) + opt("record", o.record) + opt("gif", o.gif) +
           (o.gif_scale != 1 ? " gif-scale=" + std::to_string(o.gif_scale) : "") +
           (o.gamepad ? "" : " gamepad=off");
}

struct Good {
    std::vector<std::string> args;
    const char* options;
};

TEST(Options, AcceptsGoodCommandLinesInBothForms) {
    const char* defaults = "video=auto audio=auto scale=2 fs=0 volume=50";
    // When an option is repeated the last value wins, also across the two forms: "--scale=3
    // --scale 5" gives 5. Numbers are read as decimal with leading zeros allowed, so 010 is 10 and
    // a long run of zeros before 50 does not overflow. With the equals sign a value may look like
    // an option, as in "--trace=--x". For "--keys text:a=b" the equals sign inside the value stays
    // in it.
    const Good cases[] = {
        {{}, defaults},
        {{"--video=headless"}, "video=headless audio=auto scale=2 fs=0 volume=50"},
        {{"--video", "window"}, "video=window audio=auto scale=2 fs=0 volume=50"},
        {{"--video=terminal", "--video=auto"}, defaults},
        {{"--audio=off"}, "video=auto audio=off scale=2 fs=0 volume=50"},
        {{"--audio", "auto"}, "video=auto audio=auto scale=2 fs=0 volume=50"},
        {{"--audio", "on"}, "video=auto audio=on scale=2 fs=0 volume=50"},
        {{"--scale=8", "--volume", "0"}, "video=auto audio=auto scale=8 fs=0 volume=0"},
        {{"--scale", "1", "--volume=100"}, "video=auto audio=auto scale=1 fs=0 volume=100"},
        {{"--scale=3", "--scale", "5"}, "video=auto audio=auto scale=5 fs=0 volume=50"},
        {{"--volume=007"}, "video=auto audio=auto scale=2 fs=0 volume=7"},
        {{"--volume=010"}, "video=auto audio=auto scale=2 fs=0 volume=10"},  // decimal, not octal
        {{"--volume", "0000000000000000000050"}, "video=auto audio=auto scale=2 fs=0 volume=50"},
        {{"--trace=--x", "--keys=-"},
         "video=auto audio=auto scale=2 fs=0 volume=50 keys=- trace=--x"},
        {{"--fullscreen"}, "video=auto audio=auto scale=2 fs=1 volume=50"},
        {{"--gamepad=off"}, "video=auto audio=auto scale=2 fs=0 volume=50 gamepad=off"},
        {{"--gamepad=off", "--gamepad", "on"}, "video=auto audio=auto scale=2 fs=0 volume=50"},
        {{"--fullscreen=YES"}, "video=auto audio=auto scale=2 fs=1 volume=50"},
        {{"--fullscreen", "--fullscreen=off"}, "video=auto audio=auto scale=2 fs=0 volume=50"},
        {{"--fullscreen=0"}, "video=auto audio=auto scale=2 fs=0 volume=50"},
        {{"--keys=ENTER wait:10 ESC"},
         "video=auto audio=auto scale=2 fs=0 volume=50 keys=ENTER wait:10 ESC"},
        {{"--keys", "text:a=b"}, "video=auto audio=auto scale=2 fs=0 volume=50 keys=text:a=b"},
        {{"--keys-file", "-"}, "video=auto audio=auto scale=2 fs=0 volume=50 keys-file=-"},
        {{"--keys-file=k.txt"}, "video=auto audio=auto scale=2 fs=0 volume=50 keys-file=k.txt"},
        {{"--trace=t.txt", "--wav", "o.wav", "--screenshot", "s.png"},
         "video=auto audio=auto scale=2 fs=0 volume=50 trace=t.txt wav=o.wav screenshot=s.png"},
        {{"--record=r.keys", "--gif", "g.gif", "--gif-scale=8"},
         "video=auto audio=auto scale=2 fs=0 volume=50 record=r.keys gif=g.gif gif-scale=8"},
    };
    for (const auto& c : cases) {
        plat::Options o;
        // The value 7 appears in no expected line, so a reader that failed to reset the options
        // would show up as scale=7 wherever the case does not set a scale.
        o.scale = 7;  // parse_options starts from the defaults
        const plat::ParseResult r = parse(c.args, o);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        // The kind is asserted first, because after an error the options mean nothing and the
        // message in output says more.
        ASSERT_EQ(r.kind, plat::ParseResult::run) << line << "-> " << r.output;
        EXPECT_EQ(describe(o), c.options) << line;
    }
}

struct Bad {
    std::vector<std::string> args;
    const char* line;
};

TEST(Options, RejectsBadCommandLinesWithOneLine) {
    // A word after an option that needs a value is taken as that value even when it is a negative
    // number: "--volume -1" is out of range, not an unknown option. A word that looks like an
    // option is not taken, so "--trace --wav=x" leaves --trace without a value. After "--" nothing
    // is an option, which makes --help an unexpected argument. A minus sign followed by digits
    // counts as out of range, even for -0, whereas +50 and -x are not whole numbers.
    const Bad cases[] = {
        {{"--scale=9"},
         "whirlbeak: --scale: 9 is out of range; accepted: a whole number from 1 to 8"},
        {{"--scale", "0"},
         "whirlbeak: --scale: 0 is out of range; accepted: a whole number from 1 to 8"},
        {{"--scale=two"},
         "whirlbeak: --scale: two is not a whole number; accepted: a whole number from 1 to 8"},
        {{"--scale=99999999999"},
         "whirlbeak: --scale: 99999999999 is out of range; accepted: a whole number from 1 to 8"},
        {{"--scale="}, "whirlbeak: --scale needs a value; accepted: a whole number from 1 to 8"},
        {{"--scale"}, "whirlbeak: --scale needs a value; accepted: a whole number from 1 to 8"},
        {{"--volume=101"},
         "whirlbeak: --volume: 101 is out of range; accepted: a whole number from 0 to 100"},
        {{"--volume", "-1"},
         "whirlbeak: --volume: -1 is out of range; accepted: a whole number from 0 to 100"},
        {{"--scale=0x5"},
         "whirlbeak: --scale: 0x5 is not a whole number; accepted: a whole number from 1 to 8"},
        {{"--volume=5%"},
         "whirlbeak: --volume: 5% is not a whole number; accepted: a whole number from 0 to 100"},
        {{"--video=tty"},
         "whirlbeak: --video: tty is not a video mode; accepted: window, terminal, headless or "
         "auto"},
        {{"--video", "Window"},
         "whirlbeak: --video: Window is not a video mode; accepted: window, terminal, headless or "
         "auto"},
        {{"--audio=loud"},
         "whirlbeak: --audio: loud is not an audio mode; accepted: on, off or auto"},
        {{"--gamepad=auto"},
         "whirlbeak: --gamepad: auto is not a gamepad mode; accepted: on or off"},
        {{"--foo"}, "whirlbeak: unknown option --foo; see whirlbeak --help"},
        {{"--foo=bar"}, "whirlbeak: unknown option --foo; see whirlbeak --help"},
        {{"--scale=2", "-x"}, "whirlbeak: unknown option -x; see whirlbeak --help"},
        {{"--sc=2"}, "whirlbeak: unknown option --sc; see whirlbeak --help"},
        {{"extra"},
         "whirlbeak: unexpected argument extra; whirlbeak takes only options; see whirlbeak "
         "--help"},
        {{"--scale", "3", "4"},
         "whirlbeak: unexpected argument 4; whirlbeak takes only options; see whirlbeak --help"},
        {{"--", "--help"},
         "whirlbeak: unexpected argument --help; whirlbeak takes only options; see whirlbeak "
         "--help"},
        {{"--keys=ENTER", "--keys-file=f"},
         "whirlbeak: --keys and --keys-file cannot be used together; accepted: one of them"},
        {{"--trace", "--wav=x"}, "whirlbeak: --trace needs a value; accepted: a file name"},
        {{"--keys-file"},
         "whirlbeak: --keys-file needs a value; accepted: a file name, or - for standard input"},
        {{"--fullscreen=maybe"},
         "whirlbeak: --fullscreen: maybe is not a yes or a no; accepted: none, or one of yes, no, "
         "on, off, true, false, 1, 0"},
        {{"--gif-scale=0"},
         "whirlbeak: --gif-scale: 0 is out of range; accepted: a whole number from 1 to 8"},
        {{"--record"}, "whirlbeak: --record needs a value; accepted: a file name"},
        // Numbers as the key scripts write them: digits alone, no sign (wait:+5 is refused too).
        {{"--volume=+50"},
         "whirlbeak: --volume: +50 is not a whole number; accepted: a whole number from 0 to 100"},
        {{"--volume=-0"},
         "whirlbeak: --volume: -0 is out of range; accepted: a whole number from 0 to 100"},
        {{"--scale= 2"},
         "whirlbeak: --scale:  2 is not a whole number; accepted: a whole number from 1 to 8"},
        {{"--gif-scale=-x"},
         "whirlbeak: --gif-scale: -x is not a whole number; accepted: a whole number from 1 to 8"},
    };
    for (const auto& c : cases) {
        // Each case gets fresh options, so values set by an earlier line cannot affect this one.
        plat::Options o;
        const plat::ParseResult r = parse(c.args, o);
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(r.kind, plat::ParseResult::error) << line;
        // The whole line is compared, so changing the wording of a message, or of an option's
        // accepted values, means changing this table too.
        EXPECT_EQ(r.output, c.line) << line;
    }
}

// Every line of up to three words from these, each one's hard cases (an option's two forms,
// empty values, "--" and what follows it, words that look like options, values like -5, {}),
// read alike by both readers.
TEST(Options, BothReadersAcceptAndRefuseTheSameLines) {
    // The 31 entries make 29791 lines of three words and 961 of two, each read twice. An added
    // word raises the count by the cube, so new entries should be cases that the others do not
    // cover.
    const std::vector<std::string> words = {"--help",
                                            "--help=",
                                            "--help=x",
                                            "--version",
                                            "--fullscreen",
                                            "--fullscreen=No",
                                            "--fullscreen={}",
                                            "--fullscreen=maybe",
                                            "yes",
                                            "--video",
                                            "--video=",
                                            "window",
                                            "--video=tty",
                                            "--audio",
                                            "--audio=off",
                                            "--scale",
                                            "--scale=",
                                            "3",
                                            "-5",
                                            "--scale=9",
                                            "--keys",
                                            "--keys={}",
                                            "--keys-file",
                                            "-",
                                            "--",
                                            "-x",
                                            "--foo=1",
                                            "---x",
                                            "--=x",
                                            "-",
                                            ""};
    for (const auto& a : words) {
        for (const auto& b : words) {
            for (const auto& c : words) {
                plat::Options o;
                // The result is dropped on purpose: parse() itself records a failure when the
                // readers differ, and which result is right is left to the tables above.
                parse({a, b, c}, o);
                // Stopping at the first difference keeps one fault from printing thousands of
                // failures. The bracketed line in the message names the words that caused it.
                if (::testing::Test::HasFailure()) return;
            }
            plat::Options o;
            parse({a, b}, o);
        }
    }
}

// Every message shows what the user wrote as it is (UTF-8 included), but its control characters
// and the bytes that are not UTF-8 as \xNN: one line that cannot drive the terminal.
TEST(ErrorLine, EscapesControlAndInvisibleCharactersAndInvalidBytesOnly) {
    // The cases sit on the edges of valid UTF-8. F4 8F BF BF is U+10FFFF, the last code point, and
    // stays as it is; F4 90 80 80 is one beyond it and is escaped. C0 AF and E0 80 AF spell a
    // slash in too many bytes, ED A0 80 is a surrogate, and E2 82 stops before its third byte.
    // Escaping works byte by byte, so C2 9B, the valid form of control U+009B, becomes \xc2\x9b.
    // The byte-order mark literal is split so that the E of ESC does not join the hex escape.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"cannot read caf\xC3\xA9.txt", "whirlbeak: cannot read caf\xC3\xA9.txt"},
        {"\xF0\x9F\x9A\x81 \xE2\x82\xAC \xF4\x8F\xBF\xBF",
         "whirlbeak: \xF0\x9F\x9A\x81 \xE2\x82\xAC \xF4\x8F\xBF\xBF"},
        {"a\x1b[31m\nb\x7f", "whirlbeak: a\\x1b[31m\\x0ab\\x7f"},
        {"csi \xC2\x9B", "whirlbeak: csi \\xc2\\x9b"},  // C1 controls too
        // Characters that show nothing or reorder the line: a no-break space, a byte-order mark
        // within the text, a right-to-left override, a line separator, a zero-width space.
        {"nbsp\xC2\xA0", "whirlbeak: nbsp\\xc2\\xa0"},
        {"bom \xEF\xBB\xBF"
         "ESC",
         "whirlbeak: bom \\xef\\xbb\\xbfESC"},
        {"a\xE2\x80\xAEgnp.exe", "whirlbeak: a\\xe2\\x80\\xaegnp.exe"},
        {"one\xE2\x80\xA8two", "whirlbeak: one\\xe2\\x80\\xa8two"},
        {"zero\xE2\x80\x8Bwidth", "whirlbeak: zero\\xe2\\x80\\x8bwidth"},
        {"latin-1 caf\xE9", "whirlbeak: latin-1 caf\\xe9"},
        {"cut \xE2\x82", "whirlbeak: cut \\xe2\\x82"},
        {"overlong \xC0\xAF \xE0\x80\xAF", "whirlbeak: overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"surrogate \xED\xA0\x80", "whirlbeak: surrogate \\xed\\xa0\\x80"},
        {"too high \xF4\x90\x80\x80", "whirlbeak: too high \\xf4\\x90\\x80\\x80"},
        {"lone \x80 \xFF", "whirlbeak: lone \\x80 \\xff"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::error_line(c.text), c.line) << c.text;
}

// The --video line comes from the build's backends: what auto picks, or nothing to pick.
TEST(Options, HelpVideoLineFollowsTheBackendsOfTheBuild) {
    struct Case {
        // Each choice pairs a mode name with the words that help uses for it after "auto:". An
        // empty text, as headless has, adds nothing there, so a build with headless alone shows
        // "(default auto)" with no colon.
        std::vector<plat::VideoChoice> video;
        const char* line;
    };
    const Case cases[] = {
        {{{"terminal", "the terminal"}, {"headless", ""}},
         "  --video=MODE        terminal, headless or auto (default auto: the terminal)\n"},
        {{{"headless", ""}}, "  --video=MODE        headless or auto (default auto)\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"whirlbeak", "--help"};
        std::vector<char*> argv{args[0].data(), args[1].data(), nullptr};
        plat::Options o;
        // This calls parse_options directly because parse() above fixes the list at three
        // backends, and here the list is what varies. The count of 2 leaves out the closing null
        // pointer.
        const plat::ParseResult help = plat::parse_options(2, argv.data(), o, c.video);
        EXPECT_NE(help.output.find(c.line), std::string::npos) << c.line << help.output;
    }
}

TEST(Options, HelpListsEveryOptionTheKeysAndTheExitStatuses) {
    // The flag stands last in one line and first in the other. Together they show that the whole
    // line is read before help or version is answered: a bad value before the flag is forgiven,
    // while an unknown option after it is still an error.
    for (const char* flag : {"--help", "--version"}) {
        plat::Options o;
        // Help and version win over a bad value, but not over an unknown option.
        EXPECT_EQ(parse({"--scale=99", flag}, o).kind, plat::ParseResult::exit_ok) << flag;
        EXPECT_EQ(parse({flag, "--bogus"}, o).kind, plat::ParseResult::error) << flag;
    }
    plat::Options o;
    const plat::ParseResult help = parse({"--help"}, o);
    ASSERT_EQ(help.kind, plat::ParseResult::exit_ok);
    // These are plain substring searches, so they prove that a word occurs somewhere in the help
    // but not in which line. A new option should be added to the list along with its help text.
    for (const char* word : {"--video=MODE",
                             "window",
                             "terminal",
                             "headless",
                             "auto",
                             "--audio=MODE",
                             "--scale=N",
                             "--fullscreen",
                             "--volume=N",
                             "--gamepad=MODE",
                             "--keys=SCRIPT",
                             "--keys-file=FILE",
                             "--trace=FILE",
                             "--wav=FILE",
                             "--screenshot=FILE",
                             "--record=FILE",
                             "--gif=FILE",
                             "--gif-scale=N",
                             "--help",
                             "--version",
                             "arrows",
                             "ENTER",
                             "F1",
                             "ESC",
                             "Exit status",
                             "255",
                             "text:STRING",
                             "wait:N",
                             "shot:FILE"}) {
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
    }
    // The text brings its own line end, so whoever prints it need not add one.
    EXPECT_EQ(help.output.back(), '\n');
    const plat::ParseResult version = parse({"--version"}, o);
    EXPECT_EQ(version.kind, plat::ParseResult::exit_ok);
    // WHIRLBEAK_VERSION has to expand to a string literal, because it is joined with its
    // neighbours at compile time.
    EXPECT_EQ(version.output, "whirlbeak " WHIRLBEAK_VERSION "\n");
}

}  // namespace
