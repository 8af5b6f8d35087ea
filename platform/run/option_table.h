// The options of the command line, each defined once: its name, what value it takes and what it
// accepts. Two readers walk the table: CLI11 on the native builds, and a small reader of its own
// in the browser page, where CLI11 would double the download. The readers only split the
// command line into each option's values; finish() checks them and makes the result, so that
// both accept and refuse alike (the unit tests run one table of command lines through both).
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/run/options.h"

namespace plat::options {

enum class Kind {
    flag,    // no value: given alone (--help; --help=true also passes)
    yes_no,  // alone, or =yes, =no and the other words for them
    choice,  // one of its choices (--video: the build's backends and auto)
    whole,   // a whole number from lo to hi, digits only
    text,    // any text: a key script or a file name
};

struct Option {
    const char* name;   // as typed: --scale
    const char* usage;  // after the name in the help: =N
    // The help's words for it, its lines after the first begun with \n (--video's are made from
    // the build's backends).
    const char* help;
    Kind kind;
    const char* accepted = "";             // after "accepted: " in the lines that refuse a value
    const char* what = "";                 // a choice's kind, as in "tty is not a video mode"
    std::array<const char*, 3> choices{};  // a choice's accepted words (--video: the backends)
    int lo = 0, hi = 0;                    // a whole number's range
};

// In the order the values are checked: the flags first, so that --help and --version win over a
// bad value given with them.
inline constexpr Option kTable[] = {
    {.name = "--help", .usage = "", .help = "print this help and exit", .kind = Kind::flag},
    {.name = "--version", .usage = "", .help = "print the version and exit", .kind = Kind::flag},
    {.name = "--fullscreen",
     .usage = "[=yes|no]",
     .help = "start full screen; Alt+Enter and F11 toggle it in the window",
     .kind = Kind::yes_no,
     .accepted = "none, or one of yes, no, on, off, true, false, 1, 0"},
    {.name = "--video", .usage = "=MODE", .help = "", .kind = Kind::choice, .what = "a video mode"},
    {.name = "--audio",
     .usage = "=MODE",
     .help = "on, off or auto (default auto; off with --video=headless)",
     .kind = Kind::choice,
     .accepted = "on, off or auto",
     .what = "an audio mode",
     .choices = {"on", "off", "auto"}},
    {.name = "--scale",
     .usage = "=N",
     .help = "first window size 640*N by 480*N, N from 1 to 8 (default 2)",
     .kind = Kind::whole,
     .accepted = "a whole number from 1 to 8",
     .lo = 1,
     .hi = 8},
    {.name = "--volume",
     .usage = "=N",
     .help = "speaker loudness, 0 to 100 (default 50)",
     .kind = Kind::whole,
     .accepted = "a whole number from 0 to 100",
     .lo = 0,
     .hi = 100},
    {.name = "--gamepad",
     .usage = "=MODE",
     .help = "on or off (default on): in the window and the browser a gamepad\n"
             "plays, its d-pad and left stick the arrows, A ENTER, Start F1, Back ESC",
     .kind = Kind::choice,
     .accepted = "on or off",
     .what = "a gamepad mode",
     .choices = {"on", "off"}},
    {.name = "--keys",
     .usage = "=SCRIPT",
     .help = "type the keys of a key script",
     .kind = Kind::text,
     .accepted = "a key script (see whirlbeak --help)"},
    {.name = "--keys-file",
     .usage = "=FILE",
     .help = "read the key script from FILE (- for standard input)",
     .kind = Kind::text,
     .accepted = "a file name, or - for standard input"},
    {.name = "--trace",
     .usage = "=FILE",
     .help = "write the event log to FILE",
     .kind = Kind::text,
     .accepted = "a file name"},
    {.name = "--wav",
     .usage = "=FILE",
     .help = "write the speaker's sound to FILE (WAV, 48 kHz, 16-bit mono)",
     .kind = Kind::text,
     .accepted = "a file name"},
    {.name = "--screenshot",
     .usage = "=FILE",
     .help = "write the visual page to FILE (PNG) when the program ends",
     .kind = Kind::text,
     .accepted = "a file name"},
    {.name = "--record",
     .usage = "=FILE",
     .help = "write the keystrokes of the session to FILE as a key script that\n"
             "replays it exactly with --video=headless --keys-file=FILE",
     .kind = Kind::text,
     .accepted = "a file name"},
    {.name = "--gif",
     .usage = "=FILE",
     .help = "write the run to FILE as an animated GIF, one frame per picture shown",
     .kind = Kind::text,
     .accepted = "a file name"},
    {.name = "--gif-scale",
     .usage = "=N",
     .help = "each pixel of the GIF N wide and round(2.4*N) tall, for a 4:3 picture\n"
             "(1 to 8; default 1: 640 by 400)",
     .kind = Kind::whole,
     .accepted = "a whole number from 1 to 8",
     .lo = 1,
     .hi = 8},
};
inline constexpr std::size_t kCount = std::size(kTable);
enum Index : std::size_t {
    help,
    version,
    fullscreen,
    video,
    audio,
    scale,
    volume,
    gamepad,
    keys,
    keys_file,
    trace,
    wav,
    screenshot,
    record,
    gif,
    gif_scale
};
static_assert(kTable[gif_scale].kind == Kind::whole && kCount == gif_scale + 1);
// The order of the help's list.
inline constexpr Index kHelpOrder[] = {video, audio,     scale, fullscreen, volume,     gamepad,
                                       keys,  keys_file, trace, wav,        screenshot, record,
                                       gif,   gif_scale, help,  version};
static_assert(std::size(kHelpOrder) == kCount);

// What a reader found on the command line: each option's values in the order given (a flag
// given alone has the value "true"; a valued option given without one, an empty value), and the
// words it could not place (unknown options, arguments, and "--" with what follows it).
struct Given {
    std::array<std::vector<std::string>, kCount> values;
    std::vector<std::string> extras;
};

// The result of a parse from what a reader found: every value checked, the options in the
// table's order and each one's values in the order given, the first refused one the error line
// (unless --help or --version, or an unknown option or argument, comes first).
ParseResult finish(Given given, Options& out, std::span<const VideoChoice> video);

// The two readers: CLI11's (on the native builds only) and the page's.
ParseResult parse_with_cli11(int argc, char** argv, Options& out,
                             std::span<const VideoChoice> video);
ParseResult parse_plain(int argc, char** argv, Options& out, std::span<const VideoChoice> video);

}  // namespace plat::options
