// The command line, as the manual page docs/whirlbeak.6 describes it.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace plat {

enum class AudioMode { auto_, on, off };

struct Options {
    std::string video = "auto";  // a backend's name, or auto
    AudioMode audio = AudioMode::auto_;
    int scale = 2;
    bool fullscreen = false;
    int volume = 50;
    bool gamepad = true;                   // --gamepad=on|off: controllers type the game's keys
    std::optional<std::string> keys;       // --keys
    std::optional<std::string> keys_file;  // --keys-file ("-" is standard input)
    std::optional<std::string> trace;
    std::optional<std::string> wav;
    std::optional<std::string> screenshot;
    std::optional<std::string> record;  // --record: the live keystrokes as a key script
    std::optional<std::string> gif;     // --gif: the run as an animated GIF
    int gif_scale = 1;
};

struct ParseResult {
    enum Kind { run, exit_ok, error } kind = run;
    std::string output;  // text for stdout (help/version) or the one error line for stderr
};

// A value of --video other than auto: a backend's name, and for --help what --video=auto needs
// to pick it ("a window when a display opens"; empty when auto never picks it).
struct VideoChoice {
    std::string name;
    std::string auto_help;
};

// One line for the user: "whirlbeak: " and text, its control characters (of a file name, say)
// and its bytes that are not UTF-8 shown as \xNN, so that it stays one line and cannot drive the
// terminal; the rest of what the user wrote (café) is shown as it is. Every message goes
// through it.
std::string error_line(const std::string& text);

// Reads argv[1..argc-1] into out (reset to the defaults first); prints nothing and never exits.
//   run:     out holds the options.
//   exit_ok: output is the --help or --version text for stdout, ending in a newline.
//   error:   output is one line for stderr, no newline, starting "whirlbeak: ", naming the
//            problem and what is accepted, e.g.
//            whirlbeak: --scale: 9 is out of range; accepted: a whole number from 1 to 8
// Every option is --name=VALUE or --name VALUE; a repeated option takes its last value;
// positional arguments, unknown options and --keys with --keys-file are errors. --help and
// --version win over bad values, but not over unknown options or arguments.
ParseResult parse_options(int argc, char** argv, Options& out, std::span<const VideoChoice> video);

}  // namespace plat
