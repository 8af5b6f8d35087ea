/*
 * Turns the command line into Options, or into the text to print instead: help, version or one
 * error line. CLI11 only splits the words and stores the values as strings; the checks of modes,
 * ranges and combinations are made afterwards in parse_options, which returns at the first fault
 * it meets. A table of Valued entries ties each option that takes a value to its wording for
 * errors, and the same table drives registration, error lookup and the test for missing values.
 * The list of video modes comes from the caller, so the help and the error texts are built from
 * it.
 */
#include "platform/options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#ifndef WHIRLBEAK_VERSION
#error "WHIRLBEAK_VERSION (the project's version in CMakeLists.txt) must be defined"
#endif

namespace plat {
namespace {

// @VIDEO@ is replaced by the result of video_help, which ends in its own newline; that is why
// --audio follows it on the same line here.
constexpr const char* kHelp =
    R"(Usage: whirlbeak [OPTION]...
Fly a helicopter over a cyan sky; drop bombs on the green ground.

Keys:
  arrows        fly (left, right, up, down)
  ENTER         drop a bomb (one at a time)
  F1            show the help page until the next key
  ESC           quit

Options (each also as --name VALUE):
@VIDEO@  --audio=MODE        on, off or auto (default auto; off with --video=headless)
  --scale=N           first window size 640*N by 480*N, N from 1 to 8 (default 2)
  --fullscreen        start full screen; Alt+Enter and F11 toggle it in the window
  --volume=N          speaker loudness, 0 to 100 (default 50)
  --keys=SCRIPT       type the keys of a key script
  --keys-file=FILE    read the key script from FILE (- for standard input)
  --trace=FILE        write the event log to FILE
  --wav=FILE          write the speaker's sound to FILE (WAV, 48 kHz, 16-bit mono)
  --screenshot=FILE   write the visual page to FILE (PNG) when the program ends
  --record=FILE       write the keystrokes of the session to FILE as a key script that
                      replays it exactly with --video=headless --keys-file=FILE
  --gif=FILE          write the run to FILE as an animated GIF, one frame per picture shown
  --gif-scale=N       each pixel of the GIF N wide and round(2.4*N) tall, for a 4:3 picture
                      (1 to 8; default 1: 640 by 400)
  --help              print this help and exit
  --version           print the version and exit
A repeated option takes its last value.

Key scripts: tokens separated by blanks, commas or line breaks; # starts a comment.
  ENTER ESC TAB BACKSPACE UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL F1..F10
  text:STRING  code:N  wait:N (ms)  shot:FILE (a PNG at the script's time)
Example: whirlbeak --video=headless --keys="ENTER wait:2000 UP UP ENTER wait:3000 ESC"

Exit status: 0 after a normal end, 1 when a capture could not be written, 2 for bad
options, 255 when graphics could not start.

The manual page (man 6 whirlbeak) describes all of it in full: the options, key scripts,
captures, environment and exit statuses.
)";

const std::string kSeeHelp = "; see whirlbeak --help";

// "window, terminal, headless or auto"
std::string video_modes(std::span<const VideoChoice> video) {
    // Each name brings a ", " and the last of these becomes " or ", ready for the closing "auto".
    // With no choices the result is just "auto".
    std::string s;
    for (const VideoChoice& v : video) s += v.name + ", ";
    if (!s.empty()) s.replace(s.size() - 2, 2, " or ");
    return s + "auto";
}

// An option that takes a value. CLI11 writes into value through a reference, so the object must
// stay where it is until parsing is over; accepted is a borrowed pointer whose text must live as
// long.
struct Valued {
    Valued(const char* n, const char* a) : name(n), accepted(a) {}
    const char* name;
    const char* accepted;  // what the value may be, for error lines
    std::string value;
    CLI::Option* opt = nullptr;
};

// Control characters in what the user typed are shown as \xNN, so the message stays one line
// and cannot drive the terminal.
std::string error_line(const std::string& text) {
    std::string line = "whirlbeak: ";
    // The bytes are taken as unsigned so that those from 0x80 up, as in UTF-8 names, pass
    // unchanged; as negative chars they would count as below 0x20. A tab comes out as \x09.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            static const char hex[] = "0123456789abcdef";
            line += "\\x";
            line += hex[c >> 4];
            line += hex[c & 15];
        } else {
            line += static_cast<char>(c);
        }
    }
    return line;
}

enum class Int { ok, not_number, out_of_range };
// Reads an optional sign and decimal digits, with both bounds included. The out parameter is
// written only on Int::ok, so a refused value leaves the default in place.
Int parse_int(const std::string& s, int lo, int hi, int& out) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i == s.size()) return Int::not_number;
    std::int64_t v = 0;
    bool big = false;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return Int::not_number;
        // Once v has passed 1,000,000,000 it stops growing, so no number of digits can overflow
        // it. The loop still runs on to check the rest: 99999999999 is out of range, but
        // 99999999999x is not a number.
        if (!big) v = v * 10 + (s[i] - '0');
        if (v > 1'000'000'000) big = true;
    }
    if (negative) v = -v;
    if (big || v < lo || v > hi) return Int::out_of_range;
    out = static_cast<int>(v);
    return Int::ok;
}

// The option of ours that a CLI11 message names first ("--scale: 1 required TEXT missing").
std::string named_option(const std::string& what, const std::vector<std::string>& names) {
    // Gives an empty string when the message holds none of the names. The earliest match wins, and
    // of two at the same place the longer.
    std::string best;
    std::size_t best_at = std::string::npos;
    for (const std::string& n : names) {
        std::size_t at = what.find(n);
        while (at != std::string::npos) {
            const std::size_t end = at + n.size();
            // A name counts only where it ends as a word: --gif is not found in "--gif-scale:
            // ...", because a '-' follows it, and the search goes on from the next character.
            const bool whole =
                end == what.size() ||
                !(std::isalnum(static_cast<unsigned char>(what[end])) || what[end] == '-');
            if (whole) break;
            at = what.find(n, at + 1);
        }
        if (at != std::string::npos && (at < best_at || (at == best_at && n.size() > best.size())))
            best = n, best_at = at;
    }
    return best;
}

// The --video line of the help: the backends' names, and what auto picks.
std::string video_help(std::span<const VideoChoice> video) {
    std::string text = video_modes(video) + " (default auto: ";
    bool first = true;
    for (const VideoChoice& v : video) {
        // A mode without auto_help is still listed among the accepted values but left out of what
        // auto tries.
        if (v.auto_help.empty()) continue;
        text += (first ? "" : ", else ") + v.auto_help;
        first = false;
    }
    text += ")";
    // Words wrapped into the help's second column.
    constexpr std::size_t kIndent = 22, kWidth = 92;
    // The option's own text is 14 columns wide, so 8 blanks bring the description to column 22.
    std::string out = "  --video=MODE" + std::string(kIndent - 14, ' ');
    std::size_t col = kIndent;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the blank before the word: at column 80 a word of 11 characters just fits in
        // 92, one of 12 wraps. A word at the start of a line is placed whatever its length, so the
        // loop always moves on.
        if (col > kIndent && col + 1 + word.size() > kWidth) {
            out += "\n" + std::string(kIndent, ' ');
            col = kIndent;
        } else if (col > kIndent) {
            out += ' ';
            ++col;
        }
        out += word;
        col += word.size();
        at = end + 1;
    }
    return out + "\n";
}

}  // namespace

ParseResult parse_options(int argc, char** argv, Options& out,
                          std::span<const VideoChoice> video_choices) {
    // Starts from the defaults, so that options not given keep them. After an error, out may
    // already hold some of the values.
    out = Options{};
    CLI::App app{"whirlbeak"};
    // Removes CLI11's own help flag, so that --help below is a plain flag and its text is returned
    // to the caller.
    app.set_help_flag();
    // Unknown words are kept for app.remaining() instead of raising a parse error, so that they
    // can be reported in the wording used below.
    app.allow_extras();

    // Kept in a named string because the Valued for --video holds only a pointer into it.
    const std::string video_accepted = video_modes(video_choices);
    Valued video{"--video", video_accepted.c_str()};
    Valued audio{"--audio", "on, off or auto"};
    Valued scale{"--scale", "a whole number from 1 to 8"};
    Valued volume{"--volume", "a whole number from 0 to 100"};
    Valued keys{"--keys", "a key script (see whirlbeak --help)"};
    Valued keys_file{"--keys-file", "a file name, or - for standard input"};
    Valued trace{"--trace", "a file name"};
    Valued wav{"--wav", "a file name"};
    Valued screenshot{"--screenshot", "a file name"};
    Valued record{"--record", "a file name"};
    Valued gif{"--gif", "a file name"};
    Valued gif_scale{"--gif-scale", "a whole number from 1 to 8"};
    Valued* valued[] = {&video, &audio, &scale,      &volume, &keys, &keys_file,
                        &trace, &wav,   &screenshot, &record, &gif,  &gif_scale};

    std::vector<std::string> names;
    for (Valued* v : valued) {
        v->opt = app.add_option(v->name, v->value)
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        names.emplace_back(v->name);
    }
    bool help = false, version = false;
    app.add_flag("--help", help);
    app.add_flag("--version", version);
    app.add_flag("--fullscreen", out.fullscreen);
    names.insert(names.end(), {"--help", "--version", "--fullscreen"});

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const std::string what = e.what();
        // Only the option's name is taken from CLI11's message; the line shown is worded here.
        // Without a known name the message is passed on as it stands.
        const std::string name = named_option(what, names);
        if (name.empty()) return {ParseResult::error, error_line(what + kSeeHelp)};
        for (Valued* v : valued) {
            if (name == v->name) {
                return {ParseResult::error,
                        error_line(name + " needs a value; accepted: " + v->accepted)};
            }
        }
        // A name not in the table belongs to one of the three flags.
        return {ParseResult::error, error_line(name + " takes no value" + kSeeHelp)};
    }

    // Whatever CLI11 could not place: unknown options and positional arguments.
    std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
        const std::string& first = extras.front();
        if (first == "--") {
            // A "--" with nothing after it is accepted and ignored.
            if (extras.size() > 1)
                return {ParseResult::error,
                        error_line("unexpected argument " + extras[1] +
                                   "; whirlbeak takes only options" + kSeeHelp)};
        } else if (first.size() > 1 && first[0] == '-') {
            // The value is cut off, so --foo=3 is reported as --foo.
            return {ParseResult::error,
                    error_line("unknown option " + first.substr(0, first.find('=')) + kSeeHelp)};
        } else {
            return {ParseResult::error, error_line("unexpected argument " + first +
                                                   "; whirlbeak takes only options" + kSeeHelp)};
        }
    }

    // Help and version come before the values are checked, so --scale=99 --help still prints the
    // help. Parse errors and unknown words have been reported by then.
    if (help) {
        std::string text = kHelp;
        text.replace(text.find("@VIDEO@"), 7, video_help(video_choices));
        return {ParseResult::exit_ok, text};
    }
    if (version)
        return {ParseResult::exit_ok, std::string("whirlbeak ") + WHIRLBEAK_VERSION + "\n"};

    for (Valued* v : valued) {
        if (v->opt->count() == 0) continue;
        // CLI11 takes the next word as the value even when it is an option.
        if (v->value.empty() || v->value.rfind("--", 0) == 0) {
            // This also refuses a value joined by '=', as in --trace=--x; a file of such a name
            // can be given as ./--x. A single dash passes, so that "-" and negative numbers reach
            // their own checks.
            return {ParseResult::error,
                    error_line(std::string(v->name) + " needs a value; accepted: " + v->accepted)};
        }
    }
    // Builds lines such as "whirlbeak: --scale: 9 is out of range; accepted: a whole number from 1
    // to 8".
    auto bad = [](const Valued& v, const std::string& why) {
        return ParseResult{ParseResult::error, error_line(std::string(v.name) + ": " + v.value +
                                                          " " + why + "; accepted: " + v.accepted)};
    };

    if (video.opt->count()) {
        // "auto" is accepted whatever the caller's choices are, as it is not one of them.
        bool known = video.value == "auto";
        for (const VideoChoice& v : video_choices) known = known || v.name == video.value;
        if (!known) return bad(video, "is not a video mode");
        out.video = video.value;
    }
    if (audio.opt->count()) {
        if (audio.value == "auto")
            out.audio = AudioMode::auto_;
        else if (audio.value == "on")
            out.audio = AudioMode::on;
        else if (audio.value == "off")
            out.audio = AudioMode::off;
        else
            return bad(audio, "is not an audio mode");
    }
    // Holds references, so parse_int stores a good number straight into out.
    struct Ranged {
        Valued& v;
        int lo, hi;
        int& dest;
    };
    for (const Ranged& r : {Ranged{scale, 1, 8, out.scale}, Ranged{volume, 0, 100, out.volume},
                            Ranged{gif_scale, 1, 8, out.gif_scale}}) {
        if (!r.v.opt->count()) continue;
        switch (parse_int(r.v.value, r.lo, r.hi, r.dest)) {
            case Int::not_number:
                return bad(r.v, "is not a whole number");
            case Int::out_of_range:
                return bad(r.v, "is out of range");
            case Int::ok:
                break;
        }
    }
    // Tested after the single values, so a bad value is reported before this conflict.
    if (keys.opt->count() && keys_file.opt->count()) {
        return {
            ParseResult::error,
            error_line("--keys and --keys-file cannot be used together; accepted: one of them")};
    }
    // An option not given leaves its optional empty. One that was given has a non-empty value
    // here, since empty ones were refused above.
    auto take = [](const Valued& v, std::optional<std::string>& dest) {
        if (v.opt->count()) dest = v.value;
    };
    take(keys, out.keys);
    take(keys_file, out.keys_file);
    take(trace, out.trace);
    take(wav, out.wav);
    take(screenshot, out.screenshot);
    take(record, out.record);
    take(gif, out.gif);
    return {ParseResult::run, ""};
}

}  // namespace plat
