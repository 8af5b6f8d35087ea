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
    const char* name;  // as typed: --scale
    Kind kind;
    const char* accepted;                  // after "accepted: " in the lines that refuse a value
    const char* what = "";                 // a choice's kind, as in "tty is not a video mode"
    std::array<const char*, 3> choices{};  // a choice's accepted words (--video: the backends)
    int lo = 0, hi = 0;                    // a whole number's range
};

// In the order the values are checked: the flags first, so that --help and --version win over a
// bad value given with them.
inline constexpr Option kTable[] = {
    {"--help", Kind::flag, ""},
    {"--version", Kind::flag, ""},
    {"--fullscreen", Kind::yes_no, "none, or one of yes, no, on, off, true, false, 1, 0"},
    {"--video", Kind::choice, "", "a video mode"},
    {"--audio", Kind::choice, "on, off or auto", "an audio mode", {"on", "off", "auto"}},
    {"--scale", Kind::whole, "a whole number from 1 to 8", "", {}, 1, 8},
    {"--volume", Kind::whole, "a whole number from 0 to 100", "", {}, 0, 100},
    {"--gamepad", Kind::choice, "on or off", "a gamepad mode", {"on", "off"}},
    {"--keys", Kind::text, "a key script (see whirlbeak --help)"},
    {"--keys-file", Kind::text, "a file name, or - for standard input"},
    {"--trace", Kind::text, "a file name"},
    {"--wav", Kind::text, "a file name"},
    {"--screenshot", Kind::text, "a file name"},
    {"--record", Kind::text, "a file name"},
    {"--gif", Kind::text, "a file name"},
    {"--gif-scale", Kind::whole, "a whole number from 1 to 8", "", {}, 1, 8},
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
