#include "platform/run/options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/key_table.h"
#include "platform/input/script.h"

#ifndef WHIRLBEAK_VERSION
#error "WHIRLBEAK_VERSION (the project's version in CMakeLists.txt) must be defined"
#endif

namespace plat {
namespace {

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
  --fullscreen[=yes|no]  start full screen; Alt+Enter and F11 toggle it in the window
  --volume=N          speaker loudness, 0 to 100 (default 50)
  --gamepad=MODE      on or off (default on): in the window and the browser a gamepad
                      plays, its d-pad and left stick the arrows, A ENTER, Start F1, Back ESC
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
@KEYS@Example: whirlbeak --video=headless --keys="ENTER wait:2000 UP UP ENTER wait:3000 ESC"

Exit status: 0 after a normal end, 1 when a capture could not be written or the display
was lost, 2 for bad options, 128 + the signal's number after SIGINT, SIGTERM or SIGHUP
(130, 143, 129; Ctrl+C in the terminal as SIGINT), 255 when graphics could not start.

The manual page (man 6 whirlbeak) describes all of it in full: the options, key scripts,
captures, environment and exit statuses.
)";

const std::string kSeeHelp = "; see whirlbeak --help";

// "window, terminal, headless or auto"
std::string video_modes(std::span<const VideoChoice> video) {
    std::string s;
    for (const VideoChoice& v : video) s += v.name + ", ";
    if (!s.empty()) s.replace(s.size() - 2, 2, " or ");
    return s + "auto";
}

// The --video line of the help: the backends' names, and what auto picks.
std::string video_help(std::span<const VideoChoice> video) {
    std::string picks;
    for (const VideoChoice& v : video) {
        if (v.auto_help.empty()) continue;
        picks += (picks.empty() ? "" : ", else ") + v.auto_help;
    }
    // A build with no backend that auto can pick says only the default.
    std::string text =
        video_modes(video) + " (default auto" + (picks.empty() ? "" : ": ") + picks + ")";
    // Words wrapped into the help's second column.
    constexpr std::size_t kIndent = 22, kWidth = 92;
    std::string out = "  --video=MODE" + std::string(kIndent - 14, ' ');
    std::size_t col = kIndent;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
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

// A valued option: its text, and what it accepts, for the error lines.
struct Valued {
    Valued(const char* n, std::string a) : name(n), accepted(std::move(a)) {}
    const char* name;
    std::string accepted;
    std::string value;
    CLI::Option* opt = nullptr;
};

// One of CLI11's checks, saying in our words what is wrong: "VALUE WHY; accepted: ACCEPTED"
// (CLI11 puts the option's name in front). An empty value is not checked: that it needs one is
// said once the parse is over.
CLI::Validator explained(const CLI::Validator& check, const std::string& why,
                         const std::string& accepted) {
    return CLI::Validator(
        [check, why, accepted](std::string& v) {
            std::string copy = v;
            if (check(copy).empty()) return std::string();
            return v + " " + why + "; accepted: " + accepted;
        },
        "");
}

// A whole number from lo to hi, written as the key scripts write numbers (parse_number: digits
// only, decimal; CLI11's own conversion would also take +5 and 0x10, and read 010 as octal):
// "VALUE is not a whole number" or, for one outside the range (a minus sign before digits
// included), "VALUE is out of range". An empty value is not checked, as in explained().
CLI::Validator whole_number(int lo, int hi, const std::string& accepted) {
    return CLI::Validator(
        [lo, hi, accepted](std::string& v) {
            if (v.empty()) return std::string();
            const bool negative = v.size() > 1 && v[0] == '-';
            std::int64_t n = 0;
            const Number r = parse_number(std::string_view(v).substr(negative ? 1 : 0), hi, n);
            if (r == Number::not_number) return v + " is not a whole number; accepted: " + accepted;
            if (negative || r == Number::too_big || n < lo)
                return v + " is out of range; accepted: " + accepted;
            return std::string();
        },
        "");
}

// A flag takes no value: --fullscreen=maybe is one line of ours rather than CLI11's failed
// conversion. The value CLI11 hands over for a flag given none is "true".
CLI::Validator takes_no_value(const std::string& name) {
    return CLI::Validator(
        [name](std::string& v) {
            if (v != "true") throw CLI::ArgumentMismatch(name + " takes no value" + kSeeHelp);
            return std::string();
        },
        "");
}

// --fullscreen alone, or with one of the usual words for yes and no (=no turns it off again).
const char* const kYesNo = "none, or one of yes, no, on, off, true, false, 1, 0";
CLI::Validator yes_or_no(const std::string& name) {
    return CLI::Validator(
        [name](std::string& v) {
            std::string w;
            for (char c : v) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (const char* ok : {"yes", "no", "on", "off", "true", "false", "1", "0"}) {
                if (w == ok) {
                    v = w;
                    return std::string();
                }
            }
            throw CLI::ArgumentMismatch(name + ": " + v +
                                        " is not a yes or a no; accepted: " + kYesNo);
        },
        "");
}

}  // namespace

namespace {

// The length of the valid UTF-8 sequence at s[i] (1 to 4), or 0 when its bytes are not one.
std::size_t utf8_length(const std::string& s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;  // no overlong forms
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (i + n > s.size() || at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

// The character of the valid n-byte UTF-8 sequence at s[i].
char32_t code_point(const std::string& s, std::size_t i, std::size_t n) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    if (n == 1) return at(i);
    char32_t c = at(i) & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (at(i + k) & 0x3F);
    return c;
}

// Characters that show nothing or change how the line around them is shown, and so hide what
// was typed: the format characters (the bidirectional controls, the byte-order mark, zero-width
// ones), the line and paragraph separators, and the spaces other than the blank.
bool invisible(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> kRanges[] = {
        {0x00A0, 0x00A0},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
        {0x1680, 0x1680},   {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},
        {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},   {0xFEFF, 0xFEFF},
        {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}};
    for (const auto& [lo, hi] : kRanges)
        if (c >= lo && c <= hi) return true;
    return false;
}

// What a word that is not an option is called in the line that refuses it.
std::string unexpected(const std::string& word) {
    return (word.empty() ? std::string("an empty argument") : "unexpected argument " + word) +
           "; whirlbeak takes only options";
}

}  // namespace

std::string error_line(const std::string& text) {
    std::string line = "whirlbeak: ";
    auto escape = [&](unsigned char c) {
        static const char hex[] = "0123456789abcdef";
        line += "\\x";
        line += hex[c >> 4];
        line += hex[c & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = utf8_length(text, i);
        // Control characters (C0, DEL and C1: U+0080 to U+009F), invisible ones and bytes that
        // are not UTF-8 are escaped one byte at a time; other characters are shown as they are.
        const bool control =
            c < 0x20 || c == 0x7f ||
            (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) ||
            (n > 1 && invisible(code_point(text, i, n)));
        if (n == 0 || control) {
            for (std::size_t k = 0; k < (n == 0 ? 1 : n); ++k)
                escape(static_cast<unsigned char>(text[i + k]));
            i += n == 0 ? 1 : n;
        } else {
            line.append(text, i, n);
            i += n;
        }
    }
    return line;
}

ParseResult parse_options(int argc, char** argv, Options& out,
                          std::span<const VideoChoice> video_choices) {
    out = Options{};
    CLI::App app{"whirlbeak"};
    app.set_help_flag();
    app.allow_extras();
    // Every error becomes one line of ours; the checks below already name the option.
    app.failure_message([](const CLI::App*, const CLI::Error& e) { return error_line(e.what()); });

    // The flags come first: their callbacks run before the other options' checks, so that
    // --help and --version win over bad values.
    bool help = false, version = false;
    app.add_flag("--help", help)->check(takes_no_value("--help"));
    app.add_flag("--version", version)->check(takes_no_value("--version"));
    app.add_flag("--fullscreen", out.fullscreen)->check(yes_or_no("--fullscreen"));

    std::vector<std::string> video_names{"auto"};
    for (const VideoChoice& v : video_choices) video_names.push_back(v.name);
    Valued video{"--video", video_modes(video_choices)};
    Valued audio{"--audio", "on, off or auto"};
    Valued scale{"--scale", "a whole number from 1 to 8"};
    Valued volume{"--volume", "a whole number from 0 to 100"};
    Valued gamepad{"--gamepad", "on or off"};
    Valued keys{"--keys", "a key script (see whirlbeak --help)"};
    Valued keys_file{"--keys-file", "a file name, or - for standard input"};
    Valued trace{"--trace", "a file name"};
    Valued wav{"--wav", "a file name"};
    Valued screenshot{"--screenshot", "a file name"};
    Valued record{"--record", "a file name"};
    Valued gif{"--gif", "a file name"};
    Valued gif_scale{"--gif-scale", "a whole number from 1 to 8"};
    Valued* valued[] = {&video, &audio, &scale,      &volume, &gamepad, &keys,     &keys_file,
                        &trace, &wav,   &screenshot, &record, &gif,     &gif_scale};
    for (Valued* v : valued) {
        // At most one word each time, and none that is an option: --trace --wav=x leaves
        // --trace without a value, while --trace=--x names the file --x.
        v->opt = app.add_option(v->name, v->value)
                     ->expected(0, 1)
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    video.opt->check(explained(CLI::IsMember(video_names), "is not a video mode", video.accepted));
    audio.opt->check(
        explained(CLI::IsMember({"on", "off", "auto"}), "is not an audio mode", audio.accepted));
    gamepad.opt->check(
        explained(CLI::IsMember({"on", "off"}), "is not a gamepad mode", gamepad.accepted));
    struct Ranged {
        Valued& v;
        int lo, hi;
        int& dest;
    };
    const Ranged ranged[] = {
        {scale, 1, 8, out.scale}, {volume, 0, 100, out.volume}, {gif_scale, 1, 8, out.gif_scale}};
    for (const Ranged& r : ranged) {
        r.v.opt->check(whole_number(r.lo, r.hi, r.v.accepted));
    }

    std::optional<ParseResult> failed;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream none, line;
        app.exit(e, none, line);
        std::string text = line.str();
        while (!text.empty() && text.back() == '\n') text.pop_back();
        failed = ParseResult{ParseResult::error, text};
    }

    // Whatever CLI11 could not place: unknown options and positional arguments.
    const std::vector<std::string> extras = app.remaining();
    if (!extras.empty()) {
        const std::string& first = extras.front();
        if (first == "--") {
            if (extras.size() > 1)
                return {ParseResult::error, error_line(unexpected(extras[1]) + kSeeHelp)};
        } else if (first.size() > 1 && first[0] == '-') {
            return {ParseResult::error,
                    error_line("unknown option " + first.substr(0, first.find('=')) + kSeeHelp)};
        } else {
            return {ParseResult::error, error_line(unexpected(first) + kSeeHelp)};
        }
    }
    if (help) {
        std::string text = kHelp;
        text.replace(text.find("@VIDEO@"), 7, video_help(video_choices));
        text.replace(text.find("@KEYS@"), 6, keys::script_tokens_help());
        return {ParseResult::exit_ok, text};
    }
    if (version)
        return {ParseResult::exit_ok, std::string("whirlbeak ") + WHIRLBEAK_VERSION + "\n"};
    if (failed) return *failed;

    for (Valued* v : valued) {
        if (v->opt->count() > 0 && v->value.empty())
            return {ParseResult::error,
                    error_line(std::string(v->name) + " needs a value; accepted: " + v->accepted)};
    }
    if (keys.opt->count() && keys_file.opt->count()) {
        return {
            ParseResult::error,
            error_line("--keys and --keys-file cannot be used together; accepted: one of them")};
    }
    if (video.opt->count()) out.video = video.value;
    if (audio.opt->count())
        out.audio = audio.value == "on"    ? AudioMode::on
                    : audio.value == "off" ? AudioMode::off
                                           : AudioMode::auto_;
    if (gamepad.opt->count()) out.gamepad = gamepad.value == "on";
    for (const Ranged& r : ranged)
        if (r.v.opt->count()) r.dest = std::stoi(r.v.value);  // checked above: it fits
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
