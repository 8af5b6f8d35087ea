#include "platform/run/options.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/key_table.h"
#include "platform/input/script.h"
#include "platform/run/option_table.h"

#ifndef WHIRLBEAK_VERSION
#error "WHIRLBEAK_VERSION (the project's version in CMakeLists.txt) must be defined"
#endif

namespace plat {
namespace {

using namespace options;

constexpr const char* kHelp =
    R"(Usage: whirlbeak [OPTION]...
Fly a helicopter over a cyan sky; drop bombs on the green ground.

Keys:
  arrows        fly (left, right, up, down)
  ENTER         drop a bomb (one at a time)
  F1            show the help page until the next key
  ESC           quit

Options (each also as --name VALUE):
@OPTIONS@A repeated option takes its last value.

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

// The help's list of the options, from the table.
std::string options_help(std::span<const VideoChoice> video) {
    std::string out;
    for (Index i : kHelpOrder) {
        const Option& o = kTable[i];
        if (i == Index::video) {
            out += video_help(video);
            continue;
        }
        const std::string usage = std::string(o.name) + o.usage;
        out += "  " + usage + std::string(usage.size() + 2 < 20 ? 20 - usage.size() : 2, ' ');
        for (const char* c = o.help; *c; ++c)
            out += *c == '\n' ? "\n" + std::string(22, ' ') : std::string(1, *c);
        out += "\n";
    }
    return out;
}

// Why value is refused as the whole line's text, or empty when it passes (see refusal()).
std::string refusal(const options::Option& option, std::string& value,
                    std::span<const VideoChoice> video) {
    using options::Kind;
    const std::string name = option.name;
    const auto refused = [&](const std::string& why, const std::string& accepted) {
        return name + ": " + value + " " + why + "; accepted: " + accepted;
    };
    switch (option.kind) {
        case Kind::flag:
            // A flag takes no value; the one a reader hands over for a flag given none is "true".
            if (value != "true") return name + " takes no value" + kSeeHelp;
            return "";
        case Kind::yes_no: {
            // Alone, or with one of the usual words for yes and no (=no turns it off again).
            std::string w;
            for (char c : value)
                w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (const char* ok : {"yes", "no", "on", "off", "true", "false", "1", "0"}) {
                if (w == ok) {
                    value = w;
                    return "";
                }
            }
            return refused("is not a yes or a no", option.accepted);
        }
        case Kind::choice: {
            if (value.empty() || (value == "auto" && option.choices[0] == nullptr)) return "";
            bool known = false;
            if (option.choices[0] == nullptr) {
                for (const VideoChoice& v : video) known = known || value == v.name;
            } else {
                for (const char* c : option.choices) known = known || (c && value == c);
            }
            if (known) return "";
            const std::string accepted =
                option.choices[0] == nullptr ? video_modes(video) : option.accepted;
            return refused(std::string("is not ") + option.what, accepted);
        }
        case Kind::whole: {
            // Written as the key scripts write numbers (parse_number: digits only, decimal, so
            // neither +5 nor 0x10, and 010 is ten); a minus sign before digits is out of range.
            if (value.empty()) return "";
            const bool negative = value.size() > 1 && value[0] == '-';
            std::int64_t n = 0;
            const Number r =
                parse_number(std::string_view(value).substr(negative ? 1 : 0), option.hi, n);
            if (r == Number::not_number) return refused("is not a whole number", option.accepted);
            if (negative || r == Number::too_big || n < option.lo)
                return refused("is out of range", option.accepted);
            return "";
        }
        case Kind::text:
            return "";
    }
    return "";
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

namespace options {

ParseResult finish(Given given, Options& out, std::span<const VideoChoice> video) {
    out = Options{};
    // Every value in the table's order, up to the first refused one; a flag counts once its
    // values passed.
    std::optional<std::string> failed;
    std::array<bool, kCount> passed{};
    for (std::size_t i = 0; i < kCount && !failed; ++i) {
        for (std::string& v : given.values[i]) {
            std::string why = refusal(kTable[i], v, video);
            if (!why.empty()) {
                failed = std::move(why);
                break;
            }
        }
        passed[i] = !failed && !given.values[i].empty();
    }

    // Whatever the reader could not place: unknown options and positional arguments.
    if (!given.extras.empty()) {
        const std::string& first = given.extras.front();
        if (first == "--") {
            if (given.extras.size() > 1)
                return {ParseResult::error, error_line(unexpected(given.extras[1]) + kSeeHelp)};
        } else if (first.size() > 1 && first[0] == '-') {
            return {ParseResult::error,
                    error_line("unknown option " + first.substr(0, first.find('=')) + kSeeHelp)};
        } else {
            return {ParseResult::error, error_line(unexpected(first) + kSeeHelp)};
        }
    }
    if (passed[help]) {
        std::string text = kHelp;
        text.replace(text.find("@OPTIONS@"), 9, options_help(video));
        text.replace(text.find("@KEYS@"), 6, keys::script_tokens_help());
        return {ParseResult::exit_ok, text};
    }
    if (passed[version])
        return {ParseResult::exit_ok, std::string("whirlbeak ") + WHIRLBEAK_VERSION + "\n"};
    if (failed) return {ParseResult::error, error_line(*failed)};

    // A repeated option takes its last value.
    std::array<const std::string*, kCount> last{};
    for (std::size_t i = 0; i < kCount; ++i)
        if (!given.values[i].empty()) last[i] = &given.values[i].back();
    for (std::size_t i = 0; i < kCount; ++i) {
        if (kTable[i].kind != Kind::flag && kTable[i].kind != Kind::yes_no && last[i] &&
            last[i]->empty()) {
            const std::string accepted =
                i == Index::video ? video_modes(video) : kTable[i].accepted;
            return {ParseResult::error, error_line(std::string(kTable[i].name) +
                                                   " needs a value; accepted: " + accepted)};
        }
    }
    if (last[keys] && last[keys_file]) {
        return {
            ParseResult::error,
            error_line("--keys and --keys-file cannot be used together; accepted: one of them")};
    }
    if (last[fullscreen])
        out.fullscreen = *last[fullscreen] == "yes" || *last[fullscreen] == "on" ||
                         *last[fullscreen] == "true" || *last[fullscreen] == "1";
    if (last[Index::video]) out.video = *last[Index::video];
    if (last[Index::audio])
        out.audio = *last[Index::audio] == "on"    ? AudioMode::on
                    : *last[Index::audio] == "off" ? AudioMode::off
                                                   : AudioMode::auto_;
    if (last[gamepad]) out.gamepad = *last[gamepad] == "on";
    // Checked above: each fits.
    if (last[Index::scale]) out.scale = std::stoi(*last[Index::scale]);
    if (last[volume]) out.volume = std::stoi(*last[volume]);
    if (last[gif_scale]) out.gif_scale = std::stoi(*last[gif_scale]);
    const std::pair<Index, std::optional<std::string>*> texts[] = {
        {Index::keys, &out.keys}, {keys_file, &out.keys_file},   {trace, &out.trace},
        {wav, &out.wav},          {screenshot, &out.screenshot}, {record, &out.record},
        {gif, &out.gif}};
    for (const auto& [i, dest] : texts)
        if (last[i]) *dest = *last[i];
    return {ParseResult::run, ""};
}

}  // namespace options

ParseResult parse_options(int argc, char** argv, Options& out,
                          std::span<const VideoChoice> video_choices) {
#ifdef WHIRLBEAK_OPTIONS_CLI11
    return options::parse_with_cli11(argc, argv, out, video_choices);
#else
    return options::parse_plain(argc, argv, out, video_choices);
#endif
}

}  // namespace plat
